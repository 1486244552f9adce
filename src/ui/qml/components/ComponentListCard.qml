import QtQuick

// Stand-in for the component list card until the workspace documents arrive.
Card {
    property var componentListController: null
    property var exportProgressController: null
    property bool isExporting: false
}
