import QtQuick

// Stand-in for the export results card until the workspace documents arrive.
Loader {
    id: resultsLoader

    property var exportProgressController: null
    readonly property bool shown: !!exportProgressController
                                  && (!!exportProgressController.isExporting
                                      || (!!exportProgressController.resultsList
                                          && exportProgressController.resultsList.length > 0))

    objectName: "exportResultsCard"
    active: shown
    visible: shown
    sourceComponent: Card {}
}
