import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import "../styles"

// The frameless window's own title bar: logo, name and version, a drag area that moves the
// window, and the minimise, maximise/restore and close buttons. Every change of the window's
// state goes through the window controller when one is given.
Rectangle {
    id: titleBar

    property int windowRadius: 0
    property var windowController: null
    property string appVersion: ""

    signal versionClicked
    // Emitted after each press on the drag area has asked the window system to move the window,
    // with what the window system answered (false where it offers no interactive move).
    signal systemMoveRequested(bool started)

    width: parent ? parent.width : 0
    height: 38
    color: AppStyle.colors.surface
    radius: windowRadius
    z: 1000

    function toggleMaximize() {
        if (windowController) {
            windowController.toggleMaximize()
            return
        }
        const window = titleBar.Window.window
        if (!window)
            return
        if (window.visibility === Window.Maximized)
            window.showNormal()
        else
            window.showMaximized()
    }

    // Only the two top corners are rounded: a square piece covers the lower half.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height / 2
        color: parent.color
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppStyle.colors.border
    }

    MouseArea {
        id: dragArea
        objectName: "titleBarDragArea"

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: {
            const window = titleBar.Window.window
            if (window)
                titleBar.systemMoveRequested(window.startSystemMove())
        }
        onDoubleClicked: titleBar.toggleMaximize()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Image {
            objectName: "titleBarLogo"

            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.leftMargin: 10
            Layout.alignment: Qt.AlignVCenter
            source: "qrc:/qt/qml/CorvaneUi/resources/icons/app_icon.svg"
            sourceSize: Qt.size(40, 40)
            fillMode: Image.PreserveAspectFit
            mipmap: true
        }

        Text {
            objectName: "titleBarName"

            Layout.leftMargin: 12
            Layout.alignment: Qt.AlignVCenter
            text: "Corvane"
            color: AppStyle.colors.textPrimary
            font.pixelSize: AppStyle.titleBar.fontSize
            font.bold: true
        }

        Text {
            id: versionText
            objectName: "versionText"

            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignVCenter
            visible: titleBar.appVersion !== ""
            text: titleBar.appVersion !== "" ? qsTr("v%1").arg(titleBar.appVersion) : ""
            textFormat: Text.PlainText
            color: versionMouseArea.containsMouse ? AppStyle.colors.primary
                                                  : AppStyle.colors.textSecondary
            font.pixelSize: AppStyle.fontSizes.xs

            ToolTip.visible: versionMouseArea.containsMouse
            ToolTip.delay: 500
            ToolTip.text: qsTranslate("MainWindow", "版本更新")

            MouseArea {
                id: versionMouseArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: titleBar.versionClicked()
            }
        }

        Item {
            objectName: "titleBarSpacer"

            Layout.fillWidth: true
        }

        Row {
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            spacing: 0

            Button {
                id: minimizeButton
                objectName: "minimizeButton"

                width: 46
                height: 38
                flat: true
                padding: 0
                icon.source: "qrc:/qt/qml/CorvaneUi/resources/icons/minimize.svg"
                icon.width: 10
                icon.height: 10
                icon.color: "transparent"
                background: Rectangle {
                    color: minimizeButton.hovered ? (AppStyle.isDarkMode
                                                     ? AppStyle.titleBar.hoverOverlayDark
                                                     : AppStyle.titleBar.hoverOverlayLight)
                                                  : "transparent"
                    Behavior on color {
                        ColorAnimation {
                            duration: 150
                        }
                    }
                }
                onClicked: {
                    if (titleBar.windowController)
                        titleBar.windowController.requestMinimize()
                    else if (titleBar.Window.window)
                        titleBar.Window.window.showMinimized()
                }
            }

            Button {
                id: maximizeButton
                objectName: "maximizeButton"

                width: 46
                height: 38
                flat: true
                padding: 0
                icon.source: "qrc:/qt/qml/CorvaneUi/resources/icons/maximize.svg"
                icon.width: 10
                icon.height: 10
                icon.color: "transparent"
                background: Rectangle {
                    color: maximizeButton.hovered ? (AppStyle.isDarkMode
                                                     ? AppStyle.titleBar.hoverOverlayDark
                                                     : AppStyle.titleBar.hoverOverlayLight)
                                                  : "transparent"
                    Behavior on color {
                        ColorAnimation {
                            duration: 150
                        }
                    }
                }
                onClicked: titleBar.toggleMaximize()
            }

            Button {
                id: closeButton
                objectName: "closeButton"

                width: 46
                height: 38
                flat: true
                padding: 0
                icon.source: "qrc:/qt/qml/CorvaneUi/resources/icons/close.svg"
                icon.width: 10
                icon.height: 10
                icon.color: closeButton.hovered ? AppStyle.colors.textOnPrimary : "transparent"
                background: Rectangle {
                    color: closeButton.hovered ? AppStyle.titleBar.closeButton : "transparent"
                    Behavior on color {
                        ColorAnimation {
                            duration: 150
                        }
                    }
                }
                onClicked: {
                    if (titleBar.windowController)
                        titleBar.windowController.requestClose()
                    else if (titleBar.Window.window)
                        titleBar.Window.window.close()
                }
            }
        }
    }
}
