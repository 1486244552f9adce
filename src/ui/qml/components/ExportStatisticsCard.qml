import QtQuick

// Stand-in for the export statistics card until the workspace documents arrive.
Card {
    property var exportProgressController: null
    property var exportSettingsController: null

    visible: !!exportProgressController && !!exportProgressController.hasCompletedExport
}
