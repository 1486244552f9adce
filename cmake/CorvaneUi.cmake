# The QML module "CorvaneUi": the window's documents, the export target list and the
# application icons, embedded under ":/qt/qml/CorvaneUi/" with paths relative to the project
# root (":/qt/qml/CorvaneUi/src/ui/qml/Main.qml"). The program links it; so do the tests that
# start the window.
file(GLOB_RECURSE CORVANE_UI_QML_FILES CONFIGURE_DEPENDS
    RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src/ui/qml/*.qml")
file(GLOB_RECURSE CORVANE_UI_ICON_FILES CONFIGURE_DEPENDS
    RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/resources/icons/*.png")

qt_add_library(corvane_ui STATIC)
qt_add_qml_module(corvane_ui
    URI CorvaneUi
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/CorvaneUi"
    NO_PLUGIN
    QML_FILES ${CORVANE_UI_QML_FILES}
    RESOURCES src/resources/export_plugins.json ${CORVANE_UI_ICON_FILES})
target_link_libraries(corvane_ui PRIVATE Qt6::Quick)

target_link_libraries(corvane PRIVATE corvane_ui)
