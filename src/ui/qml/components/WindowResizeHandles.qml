import QtQuick
import QtQuick.Window

// Eight invisible grips along the edges and in the corners of the frameless window; a press
// hands the resize to the window system.
Item {
    id: resizeHandles

    property bool isMaximized: false
    property int gripSize: 8

    // Emitted after each press on a grip has asked the window system to resize the window by
    // those edges (Qt.Edges), with what the window system answered.
    signal systemResizeRequested(int edges, bool started)

    anchors.fill: parent
    z: 9999
    visible: !isMaximized

    function startResize(edges) {
        const window = resizeHandles.Window.window
        if (window)
            resizeHandles.systemResizeRequested(edges, window.startSystemResize(edges))
    }

    MouseArea {
        objectName: "resizeGripLeft"
        width: resizeHandles.gripSize
        height: resizeHandles.height - 2 * resizeHandles.gripSize
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        cursorShape: Qt.SizeHorCursor
        onPressed: resizeHandles.startResize(Qt.LeftEdge)
    }
    MouseArea {
        objectName: "resizeGripRight"
        width: resizeHandles.gripSize
        height: resizeHandles.height - 2 * resizeHandles.gripSize
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        cursorShape: Qt.SizeHorCursor
        onPressed: resizeHandles.startResize(Qt.RightEdge)
    }
    MouseArea {
        objectName: "resizeGripTop"
        width: resizeHandles.width - 2 * resizeHandles.gripSize
        height: resizeHandles.gripSize
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        cursorShape: Qt.SizeVerCursor
        onPressed: resizeHandles.startResize(Qt.TopEdge)
    }
    MouseArea {
        objectName: "resizeGripBottom"
        width: resizeHandles.width - 2 * resizeHandles.gripSize
        height: resizeHandles.gripSize
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        cursorShape: Qt.SizeVerCursor
        onPressed: resizeHandles.startResize(Qt.BottomEdge)
    }
    MouseArea {
        objectName: "resizeGripTopLeft"
        width: 2 * resizeHandles.gripSize
        height: 2 * resizeHandles.gripSize
        anchors.left: parent.left
        anchors.top: parent.top
        cursorShape: Qt.SizeFDiagCursor
        onPressed: resizeHandles.startResize(Qt.LeftEdge | Qt.TopEdge)
    }
    MouseArea {
        objectName: "resizeGripTopRight"
        width: 2 * resizeHandles.gripSize
        height: 2 * resizeHandles.gripSize
        anchors.right: parent.right
        anchors.top: parent.top
        cursorShape: Qt.SizeBDiagCursor
        onPressed: resizeHandles.startResize(Qt.RightEdge | Qt.TopEdge)
    }
    MouseArea {
        objectName: "resizeGripBottomLeft"
        width: 2 * resizeHandles.gripSize
        height: 2 * resizeHandles.gripSize
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        cursorShape: Qt.SizeBDiagCursor
        onPressed: resizeHandles.startResize(Qt.LeftEdge | Qt.BottomEdge)
    }
    MouseArea {
        objectName: "resizeGripBottomRight"
        width: 2 * resizeHandles.gripSize
        height: 2 * resizeHandles.gripSize
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        cursorShape: Qt.SizeFDiagCursor
        onPressed: resizeHandles.startResize(Qt.RightEdge | Qt.BottomEdge)
    }
}
