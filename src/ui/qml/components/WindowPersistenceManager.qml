import QtQuick
import QtQuick.Controls
import QtQuick.Window
import CorvaneUi

// Follows the window's normal geometry (its geometry while windowed), keeps the window inside
// its screen's available area, restores the normal geometry when the window leaves the maximised
// state, and saves the window state through the configuration service.
QtObject {
    id: persistence

    property ApplicationWindow window: null
    property var configService: null

    property real normalX: window ? window.x : 0
    property real normalY: window ? window.y : 0
    property real normalWidth: window ? window.width : 0
    property real normalHeight: window ? window.height : 0
    property bool stateTransitionInProgress: false
    property bool pendingNormalRestore: false

    property Connections windowConnections: Connections {
        target: persistence.window

        function onXChanged() {
            if (persistence.followsNormalGeometry())
                persistence.normalX = persistence.window.x
        }
        function onYChanged() {
            if (persistence.followsNormalGeometry())
                persistence.normalY = persistence.window.y
        }
        function onWidthChanged() {
            if (persistence.followsNormalGeometry())
                persistence.normalWidth = persistence.window.width
        }
        function onHeightChanged() {
            if (persistence.followsNormalGeometry())
                persistence.normalHeight = persistence.window.height
        }
        function onScreenChanged() {
            persistence.clampGeometry()
        }
        function onVisibilityChanged(visibility) {
            persistence.handleVisibilityChange(persistence.window.visibility)
        }
    }

    function followsNormalGeometry() {
        return window && window.visibility === Window.Windowed && !stateTransitionInProgress
    }

    function updateNormalGeometry(x, y, width, height) {
        normalX = x
        normalY = y
        normalWidth = width
        normalHeight = height
    }

    function captureNormalGeometry() {
        if (window)
            updateNormalGeometry(window.x, window.y, window.width, window.height)
    }

    // The available area of the window's screen, or null when it cannot be known.
    function screenBounds() {
        if (!window)
            return null
        const bounds = WindowScreen.availableGeometry(window)
        if (!bounds || bounds.width <= 0 || bounds.height <= 0)
            return null
        return bounds
    }

    function clampGeometry() {
        const bounds = screenBounds()
        if (!bounds)
            return
        if (window.width > bounds.width)
            window.width = bounds.width
        if (window.height > bounds.height)
            window.height = bounds.height
        if (window.x < bounds.x)
            window.x = bounds.x
        if (window.y < bounds.y)
            window.y = bounds.y
        if (window.x + window.width > bounds.x + bounds.width)
            window.x = bounds.x + bounds.width - window.width
        if (window.y + window.height > bounds.y + bounds.height)
            window.y = bounds.y + bounds.height - window.height
    }

    function persistGeometry() {
        if (!configService || !window)
            return
        const visibility = window.visibility
        const special = visibility === Window.Maximized || visibility === Window.FullScreen
                        || visibility === Window.Minimized
        configService.setWindowState({
            "x": Math.round(special ? normalX : window.x),
            "y": Math.round(special ? normalY : window.y),
            "width": Math.round(special ? normalWidth : window.width),
            "height": Math.round(special ? normalHeight : window.height),
            "maximized": visibility === Window.Maximized
        })
    }

    function beginStateTransition() {
        stateTransitionInProgress = true
    }

    function requestRestoreNormalWindow() {
        if (!window)
            return
        pendingNormalRestore = true
        beginStateTransition()
        window.showNormal()
    }

    function handleVisibilityChange(visibility) {
        // Closing hides the window: what was saved just before (by the exit itself) stays.
        if (visibility === Window.Hidden) {
            stateTransitionInProgress = false
            return
        }
        if (visibility === Window.Windowed && pendingNormalRestore) {
            window.x = Math.round(normalX)
            window.y = Math.round(normalY)
            window.width = Math.round(normalWidth)
            window.height = Math.round(normalHeight)
            clampGeometry()
            pendingNormalRestore = false
        } else if (visibility !== Window.Windowed) {
            pendingNormalRestore = false
        }
        stateTransitionInProgress = false
        persistGeometry()
    }
}
