import QtQuick
import QtQuick.Window
import QtQuick.Controls

// Decides what closing, minimising, maximising and Esc do in the frameless window, and places
// and shows the window at start-up. The window refuses every close it did not ask for and hands
// it here; the program quits only through confirmExit().
QtObject {
    id: controller

    property ApplicationWindow window: null
    property var configService: null
    property var exportProgressController: null
    property var closeConfirmDialog: null
    property var exitOptionDialog: null
    property bool forceExitRequested: false

    readonly property WindowPersistenceManager persistenceManager: WindowPersistenceManager {
        window: controller.window
        configService: controller.configService
    }
    readonly property WindowStartupManager startupManager: WindowStartupManager {
        window: controller.window
        configService: controller.configService
        persistenceManager: controller.persistenceManager
    }

    function isExporting() {
        return !!exportProgressController && !!exportProgressController.isExporting
    }

    function initializeWindow() {
        startupManager.initializeWindow()
    }

    function toggleMaximize() {
        if (!window)
            return
        if (window.visibility === Window.Maximized || window.visibility === Window.FullScreen) {
            persistenceManager.requestRestoreNormalWindow()
            return
        }
        persistenceManager.captureNormalGeometry()
        persistenceManager.persistGeometry()
        persistenceManager.beginStateTransition()
        window.showMaximized()
    }

    function requestMinimize() {
        if (!window)
            return
        // A maximised or full-screen window keeps the normal geometry it had before: taking the
        // live geometry here would make the maximised size the one restored later.
        if (window.visibility === Window.Windowed)
            persistenceManager.captureNormalGeometry()
        persistenceManager.persistGeometry()
        persistenceManager.beginStateTransition()
        window.showMinimized()
    }

    function processCloseRequest() {
        if (closeConfirmDialog && closeConfirmDialog.visible)
            return
        if (exitOptionDialog && exitOptionDialog.visible)
            return
        if (isExporting()) {
            if (closeConfirmDialog)
                closeConfirmDialog.open()
            return
        }
        if (configService) {
            const preference = configService.getExitPreference()
            if (preference === "minimize") {
                requestMinimize()
                return
            }
            if (preference === "exit") {
                confirmExit()
                return
            }
        }
        if (exitOptionDialog)
            exitOptionDialog.open()
    }

    function requestClose() {
        processCloseRequest()
    }

    function resumeExport() {
        forceExitRequested = false
        if (closeConfirmDialog)
            closeConfirmDialog.close()
        if (window) {
            window.raise()
            window.requestActivate()
        }
    }

    function confirmExit() {
        forceExitRequested = true
        if (closeConfirmDialog)
            closeConfirmDialog.close()
        if (exitOptionDialog)
            exitOptionDialog.close()
        if (exportProgressController && exportProgressController.handleCloseRequest)
            exportProgressController.handleCloseRequest()
        persistenceManager.persistGeometry()
        if (window)
            window.close()
        Qt.callLater(Qt.quit)
    }

    function handleEsc() {
        if (closeConfirmDialog && closeConfirmDialog.visible) {
            closeConfirmDialog.close()
            return
        }
        if (exitOptionDialog && exitOptionDialog.visible) {
            exitOptionDialog.close()
            return
        }
        if (isExporting()) {
            if (closeConfirmDialog)
                closeConfirmDialog.open()
        } else if (exitOptionDialog) {
            exitOptionDialog.open()
        }
    }

    function handleClosing(close) {
        if (forceExitRequested) {
            close.accepted = true
            return
        }
        close.accepted = false
        processCloseRequest()
        // A remembered "exit" confirms the exit inside this very close event; its own close
        // request cannot start a second close while this one runs, so this one goes through.
        if (forceExitRequested)
            close.accepted = true
    }
}
