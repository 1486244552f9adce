import QtQuick

// Stand-in for the compact export settings card until the workspace documents arrive.
Card {
    property var exportSettingsController: null
    property var exportTargetModel: null

    signal openOutputFolderDialog
    signal openCacheFolderDialog
}
