# The QML module "CorvaneUi": the window's documents, the export target list and the
# application icons, embedded under ":/qt/qml/CorvaneUi/" with paths relative to the project
# root (":/qt/qml/CorvaneUi/src/ui/qml/Main.qml"). The program links it; so do the tests that
# start the window.
file(GLOB_RECURSE CORVANE_UI_QML_FILES CONFIGURE_DEPENDS
    RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src/ui/qml/*.qml")
# The few C++ helpers the documents call (types of the module, registered with it).
file(GLOB CORVANE_UI_CPP_FILES CONFIGURE_DEPENDS
    RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src/ui/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/ui/*.h")
file(GLOB_RECURSE CORVANE_UI_ICON_FILES CONFIGURE_DEPENDS
    RELATIVE "${PROJECT_SOURCE_DIR}"
    "${PROJECT_SOURCE_DIR}/resources/icons/*.png" "${PROJECT_SOURCE_DIR}/resources/icons/*.svg"
    "${PROJECT_SOURCE_DIR}/resources/imgs/*.jpg" "${PROJECT_SOURCE_DIR}/resources/imgs/*.png")
# The folders' own qmldir files: "styles" declares the two singletons, "components" the shared
# controls and dialogs, so directory imports ("../styles") and module imports
# ("CorvaneUi.src.ui.qml.styles", found on the import path "qrc:/qt/qml") read the same types.
file(GLOB_RECURSE CORVANE_UI_QMLDIR_FILES CONFIGURE_DEPENDS
    RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src/ui/qml/*/qmldir")
# The singletons are reached only through the styles folder's qmldir; an entry in the module's
# own qmldir would make a second, non-singleton type of the same name.
set(CORVANE_UI_STYLE_FILES ${CORVANE_UI_QML_FILES})
list(FILTER CORVANE_UI_STYLE_FILES INCLUDE REGEX "^src/ui/qml/styles/")
if(CORVANE_UI_STYLE_FILES)
    set_source_files_properties(${CORVANE_UI_STYLE_FILES} PROPERTIES QT_QML_SKIP_QMLDIR_ENTRY TRUE)
endif()

qt_add_library(corvane_ui STATIC)
qt_add_qml_module(corvane_ui
    URI CorvaneUi
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/CorvaneUi"
    NO_PLUGIN
    SOURCES ${CORVANE_UI_CPP_FILES}
    QML_FILES ${CORVANE_UI_QML_FILES}
    RESOURCES src/resources/export_plugins.json ${CORVANE_UI_ICON_FILES} ${CORVANE_UI_QMLDIR_FILES})
target_include_directories(corvane_ui PUBLIC "${PROJECT_SOURCE_DIR}/src"
    PRIVATE "${PROJECT_SOURCE_DIR}/src/ui")
# The helpers ask the library (the system tray's availability).
target_link_libraries(corvane_ui PUBLIC Qt6::Quick corvane_lib)
corvane_set_compile_options(corvane_ui)
# The documents' compiled code is one generated source per document, each reading the same QML
# engine headers: they are batched like the library's sources.
corvane_set_unity_build(corvane_ui)
# Nothing in a program calls the module's C++ types by name, so the linker would drop their
# registration from the static library: every program that links the module keeps it.
target_link_options(corvane_ui INTERFACE "LINKER:-u,_Z28qml_register_types_CorvaneUiv")

target_link_libraries(corvane PRIVATE corvane_ui)
