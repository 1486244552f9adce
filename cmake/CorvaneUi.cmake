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
    RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/resources/icons/*.png")

qt_add_library(corvane_ui STATIC)
qt_add_qml_module(corvane_ui
    URI CorvaneUi
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/CorvaneUi"
    NO_PLUGIN
    SOURCES ${CORVANE_UI_CPP_FILES}
    QML_FILES ${CORVANE_UI_QML_FILES}
    RESOURCES src/resources/export_plugins.json ${CORVANE_UI_ICON_FILES})
target_include_directories(corvane_ui PUBLIC "${PROJECT_SOURCE_DIR}/src"
    PRIVATE "${PROJECT_SOURCE_DIR}/src/ui")
target_link_libraries(corvane_ui PUBLIC Qt6::Quick)
corvane_set_compile_options(corvane_ui)

target_link_libraries(corvane PRIVATE corvane_ui)
