import QtQuick
import QtQuick.Layouts
import "../styles"

// An optional caption over a row of equal segments, one of them selected. A click reports the
// segment's index; the host stores it and hands it back through `currentIndex`.
ColumnLayout {
    id: segmentedControl

    property string label: ""
    property var model: []
    property int currentIndex: 0

    signal indexChanged(int index)

    Layout.fillWidth: true
    spacing: 2

    Text {
        visible: segmentedControl.label !== ""
        text: segmentedControl.label
        font.pixelSize: AppStyle.fontSizes.xs
        color: AppStyle.colors.textSecondary
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 30
        color: AppStyle.colors.border
        radius: AppStyle.radius.sm
        opacity: 0.5

        Row {
            id: segmentRow

            anchors.fill: parent
            anchors.margins: 2

            Repeater {
                model: segmentedControl.model

                Rectangle {
                    id: segment

                    required property int index
                    required property var modelData

                    width: segmentRow.width / Math.max(1, segmentedControl.model.length)
                    height: segmentRow.height
                    radius: AppStyle.radius.xs - 1
                    color: segment.index === segmentedControl.currentIndex ? AppStyle.colors.surface
                                                                           : "transparent"

                    Text {
                        anchors.centerIn: parent
                        text: segment.modelData
                        font.pixelSize: AppStyle.fontSizes.xs
                        color: segment.index === segmentedControl.currentIndex
                               ? AppStyle.colors.primary : AppStyle.colors.textSecondary
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: segmentedControl.indexChanged(segment.index)
                    }
                }
            }
        }
    }
}
