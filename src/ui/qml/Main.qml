import QtQuick

// The main window. Its contents come with the interface; for now it is a plain window that
// opens, shows the program's name and closes.
Window {
    id: mainWindow

    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 640
    visible: true
    title: qsTr("Corvane")
    color: themeSettingsViewModel && themeSettingsViewModel.isDarkMode ? "#0f172a" : "#f8fafc"

    Text {
        anchors.centerIn: parent
        text: qsTr("Corvane")
        font.pixelSize: 32
        color: themeSettingsViewModel && themeSettingsViewModel.isDarkMode ? "#e2e8f0" : "#0f172a"
    }
}
