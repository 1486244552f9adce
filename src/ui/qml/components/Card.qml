import QtQuick
import QtQuick.Layouts
import "../styles"

// A titled, collapsible, translucent panel. Children declared inside a card go into its content
// column; `overlayContent` takes items laid over the whole card (dialogs, pop-ups, hints).
Rectangle {
    id: card

    property alias title: titleText.text
    default property alias content: contentLayout.children
    property alias overlayContent: overlayLayer.data
    property bool collapsible: true
    property bool isCollapsed: false
    property int hoverScaleDelay: AppStyle.interactions.hoverIntentDelay

    implicitHeight: contentColumn.implicitHeight + 48
    color: AppStyle.isDarkMode ? Qt.rgba(0, 0, 0, 0.5) : Qt.rgba(1, 1, 1, 0.5)
    border.width: AppStyle.borderWidths.thin
    border.color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(0, 0, 0, 0.08)
    radius: AppStyle.radius.lg
    opacity: 0
    scale: 0.95

    Behavior on color {
        ColorAnimation {
            duration: AppStyle.durations.themeSwitch
            easing.type: AppStyle.easings.easeOut
        }
    }
    Behavior on border.color {
        ColorAnimation {
            duration: AppStyle.durations.themeSwitch
            easing.type: AppStyle.easings.easeOut
        }
    }
    Behavior on opacity {
        NumberAnimation {
            duration: AppStyle.durations.normal
            easing.type: AppStyle.easings.easeOut
        }
    }

    states: [
        State {
            name: "normal"
            PropertyChanges {
                target: card
                scale: 1.0
            }
        },
        State {
            name: "hovered"
            PropertyChanges {
                target: card
                scale: 1.01
            }
        }
    ]
    transitions: Transition {
        NumberAnimation {
            property: "scale"
            duration: AppStyle.durations.fast
            easing.type: AppStyle.easings.easeOut
        }
    }

    Component.onCompleted: {
        opacity = 1
        state = "normal"
    }

    // Hover only: the card never takes a click from its content.
    MouseArea {
        id: cardMouseArea

        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onContainsMouseChanged: {
            if (containsMouse) {
                hoverScaleDelayTimer.restart()
            } else {
                hoverScaleDelayTimer.stop()
                card.state = "normal"
            }
        }
    }

    Timer {
        id: hoverScaleDelayTimer

        interval: card.hoverScaleDelay
        repeat: false
        onTriggered: {
            if (cardMouseArea.containsMouse)
                card.state = "hovered"
        }
    }

    Item {
        id: overlayLayer

        anchors.fill: parent
        z: 10
    }

    ColumnLayout {
        id: contentColumn

        anchors.fill: parent
        anchors.margins: AppStyle.spacing.xl
        spacing: AppStyle.spacing.lg

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: titleRow.implicitHeight

            RowLayout {
                id: titleRow

                anchors.fill: parent
                spacing: AppStyle.spacing.sm

                Text {
                    id: titleText

                    Layout.fillWidth: true
                    font.pixelSize: AppStyle.fontSizes.xl
                    font.bold: true
                    color: AppStyle.colors.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                }

                Text {
                    id: collapseIcon

                    text: "\u25BC"
                    color: AppStyle.colors.textSecondary
                    font.pixelSize: AppStyle.fontSizes.md
                    visible: card.collapsible && card.title !== ""
                    rotation: card.isCollapsed ? -90 : 0

                    Behavior on rotation {
                        NumberAnimation {
                            duration: AppStyle.durations.normal
                            easing.type: AppStyle.easings.easeOut
                        }
                    }
                }
            }

            MouseArea {
                anchors.fill: parent
                enabled: card.collapsible
                cursorShape: card.collapsible ? Qt.PointingHandCursor : Qt.ArrowCursor
                // Replaces a binding the card's user placed on isCollapsed.
                onClicked: card.isCollapsed = !card.isCollapsed
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppStyle.colors.border
            visible: card.title !== ""
            opacity: card.isCollapsed ? 0 : 1

            Behavior on opacity {
                NumberAnimation {
                    duration: AppStyle.durations.fast
                    easing.type: Easing.Linear
                }
            }
        }

        Item {
            id: contentWrapper

            objectName: "cardContent"
            Layout.fillWidth: true
            Layout.preferredHeight: card.isCollapsed ? 0 : contentLayout.implicitHeight
            clip: true

            Behavior on Layout.preferredHeight {
                NumberAnimation {
                    duration: AppStyle.durations.normal
                    easing.type: AppStyle.easings.easeOut
                }
            }

            ColumnLayout {
                id: contentLayout

                width: contentWrapper.width
                height: implicitHeight
                spacing: AppStyle.spacing.md
                opacity: card.isCollapsed ? 0 : 1

                Behavior on opacity {
                    NumberAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeIn
                    }
                }
            }
        }
    }
}
