import QtQuick
import QtQuick.Controls
import QtQuick.Window
import CorvaneUi

// Reads the saved window state once, places the window (centred where nothing was saved, always
// inside its screen), shows it and maximises it when it was saved maximised.
QtObject {
    id: startup

    property ApplicationWindow window: null
    property var configService: null
    property var persistenceManager: null
    property var windowState: configService ? configService.getWindowState() : {
        "x": -9999,
        "y": -9999,
        "width": -1,
        "height": -1,
        "maximized": false
    }
    property int _retryCount: 0

    function availableBounds() {
        if (window) {
            const bounds = WindowScreen.availableGeometry(window)
            if (bounds && bounds.width > 0 && bounds.height > 0)
                return bounds
        }
        return Qt.rect(0, 0, window ? window.defaultWidth : 0, window ? window.defaultHeight : 0)
    }

    function resolveStartupGeometry() {
        const bounds = availableBounds()
        const state = windowState || {}
        const width = state.width > 0 ? state.width : window.defaultWidth
        const height = state.height > 0 ? state.height : window.defaultHeight
        const x = state.x > 0 ? state.x : bounds.x + Math.round((bounds.width - width) / 2)
        const y = state.y > 0 ? state.y : bounds.y + Math.round((bounds.height - height) / 2)
        return {
            "x": x,
            "y": y,
            "width": width,
            "height": height
        }
    }

    function initializeWindow() {
        if (!window || !configService || !persistenceManager) {
            if (_retryCount < 20) {
                _retryCount += 1
                Qt.callLater(initializeWindow)
            } else {
                console.error("WindowStartupManager: 依赖在 20 次重试后仍未就绪, window=",
                              !!window, "configService=", !!configService,
                              "persistenceManager=", !!persistenceManager)
            }
            return
        }

        const geometry = resolveStartupGeometry()
        window.x = geometry.x
        window.y = geometry.y
        window.width = geometry.width
        window.height = geometry.height
        persistenceManager.clampGeometry()
        persistenceManager.updateNormalGeometry(window.x, window.y, window.width, window.height)

        window.visible = true
        window.show()
        window.raise()
        window.requestActivate()

        if (windowState && windowState.maximized) {
            persistenceManager.beginStateTransition()
            const target = window
            Qt.callLater(function () {
                if (target)
                    target.showMaximized()
            })
        } else {
            persistenceManager.persistGeometry()
        }
    }
}
