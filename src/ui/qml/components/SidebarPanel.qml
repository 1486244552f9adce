import QtQuick

// Stand-in for the settings sidebar until the workspace documents arrive: same interface, an
// empty panel.
Rectangle {
    id: sidebarPanel

    property bool collapsed: false

    signal toggleCollapsed
    signal requestOutputFolderDialog
    signal requestCacheFolderDialog

    color: "transparent"
}
