import QtQuick
import QtQuick.Controls
import "../styles"

// The application's push button: an optional icon and a bold label on a rounded fill that
// follows the state. The colour changes on hover at once; the enlargement waits for the pointer
// to rest, and both the enlargement and the press shrink scale about the last press point.
Button {
    id: root

    property string iconName: ""
    property color backgroundColor: AppStyle.colors.primary
    property color hoverColor: AppStyle.colors.primaryHover
    property color pressedColor: AppStyle.colors.primaryPressed
    property color disabledColor: AppStyle.colors.textDisabled
    // The label (and a one-colour icon) in the colour that reads on the button's fill.
    property color textColor: AppStyle.readableOn(backgroundColor)
    property int hoverScaleDelay: AppStyle.interactions.hoverIntentDelay
    property bool delayedHoverActive: false
    property real visualScale: pressed ? 0.95 : (delayedHoverActive ? 1.02 : 1.0)
    property real visualScaleOriginX: width / 2
    property real visualScaleOriginY: height / 2
    property point lastPointerPosition: Qt.point(width / 2, height / 2)

    font.pixelSize: AppStyle.fontSizes.md
    font.bold: true
    implicitHeight: 44
    implicitWidth: implicitContentWidth + 2 * AppStyle.spacing.xl

    Behavior on visualScale {
        NumberAnimation {
            duration: AppStyle.durations.fast
            easing.type: AppStyle.easings.easeOut
        }
    }

    onPressedChanged: {
        if (pressed) {
            visualScaleOriginX = Math.max(0, Math.min(lastPointerPosition.x, width))
            visualScaleOriginY = Math.max(0, Math.min(lastPointerPosition.y, height))
        }
    }

    onHoveredChanged: updateHoverIntent()
    onEnabledChanged: updateHoverIntent()

    function updateHoverIntent() {
        if (hovered && enabled) {
            hoverScaleDelayTimer.restart()
        } else {
            hoverScaleDelayTimer.stop()
            delayedHoverActive = false
        }
    }

    HoverHandler {
        id: pointerTracker

        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onPointChanged: {
            if (!root.pressed && pointerTracker.hovered)
                root.lastPointerPosition = pointerTracker.point.position
        }
    }

    Timer {
        id: hoverScaleDelayTimer

        interval: root.hoverScaleDelay
        repeat: false
        onTriggered: root.delayedHoverActive = root.hovered && root.enabled
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: AppStyle.radius.md
            color: !root.enabled ? root.disabledColor
                                 : root.pressed ? root.pressedColor
                                                : root.hovered ? root.hoverColor
                                                               : root.backgroundColor
            transform: Scale {
                origin.x: root.visualScaleOriginX
                origin.y: root.visualScaleOriginY
                xScale: root.visualScale
                yScale: root.visualScale
            }

            Behavior on color {
                ColorAnimation {
                    duration: AppStyle.durations.fast
                    easing.type: AppStyle.easings.easeOut
                }
            }
        }
    }

    contentItem: Item {
        implicitWidth: contentRow.implicitWidth
        implicitHeight: contentRow.implicitHeight
        transform: Scale {
            // The content item sits inside the button's padding; the origin is the button's.
            origin.x: root.visualScaleOriginX - root.leftPadding
            origin.y: root.visualScaleOriginY - root.topPadding
            xScale: root.visualScale
            yScale: root.visualScale
        }

        Row {
            id: contentRow

            anchors.centerIn: parent
            spacing: AppStyle.spacing.sm

            Icon {
                id: iconItem

                anchors.verticalCenter: parent.verticalCenter
                iconName: root.iconName
                size: 28
                iconColor: root.textColor
                visible: root.iconName !== ""
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.font
                color: root.textColor
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter

                Behavior on color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: Easing.Linear
                    }
                }
            }
        }
    }
}
