import QtQuick
import QtQuick.Controls
import QtQuick.Window
import "styles"
import "components"

// The one top-level window: frameless and transparent, shown by its controller once it is placed.
// Everything visible is drawn by the workspace document loaded below.
ApplicationWindow {
    id: appWindow

    property alias windowController: appWindowController
    property int defaultWidth: Math.max(900, Screen.desktopAvailableWidth * 0.68)
    property int defaultHeight: Math.max(680, Screen.desktopAvailableHeight * 0.72)
    property int dynamicMinimumWidth: 855
    property var _configService: typeof configService !== "undefined" ? configService : null

    width: defaultWidth
    height: defaultHeight
    x: 0
    y: 0
    minimumWidth: dynamicMinimumWidth
    minimumHeight: 620
    visible: false
    title: qsTr("Corvane - 元器件转换工具")
    color: "transparent"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.CustomizeWindowHint
           | Qt.WindowMinimizeButtonHint | Qt.WindowMaximizeButtonHint

    Component.onCompleted: appWindowController.initializeWindow()
    onClosing: function (close) {
        appWindowController.handleClosing(close)
    }

    WindowController {
        id: appWindowController

        window: appWindow
        configService: appWindow._configService
        exportProgressController: typeof exportProgressViewModel !== "undefined"
                                  ? exportProgressViewModel : null
        closeConfirmDialog: closeConfirmDialog
        exitOptionDialog: exitOptionDialog
    }

    ConfirmDialog {
        id: closeConfirmDialog
        objectName: "closeConfirmDialog"

        title: qsTr("确认退出")
        message: qsTr("转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？")
        confirmText: qsTr("强制退出")
        cancelText: qsTr("继续转换")
        confirmColor: AppStyle.colors.danger

        onAccepted: appWindowController.confirmExit()
        onRejected: appWindowController.resumeExport()
    }

    ExitDialog {
        id: exitOptionDialog
        objectName: "exitOptionDialog"

        onMinimizeToTray: function (remember) {
            if (remember && appWindow._configService)
                appWindow._configService.setExitPreference("minimize")
            // The dialog must not stay open behind the minimised window: the controller ignores
            // every close request while it is visible.
            exitOptionDialog.close()
            appWindowController.requestMinimize()
        }
        onExitApp: function (remember) {
            if (remember && appWindow._configService)
                appWindow._configService.setExitPreference("exit")
            appWindowController.confirmExit()
        }
        onCanceled: appWindowController.resumeExport()
    }

    CacheDirectoryErrorDialog {
        id: cacheDirectoryErrorDialog
        objectName: "cacheDirectoryErrorDialog"

        property string pendingPath: ""
        property string pendingReason: ""

        selectedPath: pendingPath
        rejectionReason: pendingReason

        onRetrySelection: {
            const workspace = mainWindowLoader.item
            if (workspace && workspace.cacheFolderDialog)
                workspace.cacheFolderDialog.open()
        }
    }

    Connections {
        target: typeof exportSettingsViewModel !== "undefined" ? exportSettingsViewModel : null
        ignoreUnknownSignals: true

        function onCacheDirChangeRejected(path, reason) {
            cacheDirectoryErrorDialog.pendingPath = path
            cacheDirectoryErrorDialog.pendingReason = reason
            cacheDirectoryErrorDialog.open()
        }
    }

    Shortcut {
        sequence: "Esc"
        onActivated: appWindowController.handleEsc()
    }

    Item {
        anchors.fill: parent

        Loader {
            id: mainWindowLoader
            objectName: "mainWindowLoader"

            anchors.fill: parent
            asynchronous: false
            source: "qrc:/qt/qml/CorvaneUi/src/ui/qml/MainWindow.qml"

            onLoaded: {
                if (item && item.calculatedMinimumWindowWidth)
                    appWindow.dynamicMinimumWidth = item.calculatedMinimumWindowWidth
            }
        }

        Binding {
            target: appWindow
            property: "dynamicMinimumWidth"
            value: mainWindowLoader.item ? mainWindowLoader.item.calculatedMinimumWindowWidth : 855
            when: mainWindowLoader.status === Loader.Ready
            restoreMode: Binding.RestoreNone
        }
    }
}
