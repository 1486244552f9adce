import QtQuick

// Stand-in for the export progress card until the workspace documents arrive.
Card {
    property var exportProgressController: null

    objectName: "exportProgressCard"
    visible: !!exportProgressController
             && (!!exportProgressController.isExporting || exportProgressController.progress > 0)
}
