import QtQuick
import QtQuick.Layouts

// Stand-in for the compact export buttons until the workspace documents arrive.
ColumnLayout {
    property var exportProgressController: null
    property var exportSettingsController: null
    property var exportTargetModel: null
    property var componentListController: null
    property string currentLanguage: ""
}
