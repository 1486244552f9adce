import QtQuick
import QtQuick.Layouts
import "../styles"

// One stage of an export: a numbered circle (a tick once complete), its label and percentage.
Item {
    id: root

    property string label: ""
    property real progress: 0
    property int index: 1
    property color activeColor: AppStyle.colors.primary
    readonly property bool isCompleted: progress >= 100
    readonly property bool isActive: progress > 0 && progress < 100

    implicitWidth: 80
    implicitHeight: stepColumn.implicitHeight

    ColumnLayout {
        id: stepColumn

        anchors.centerIn: parent
        spacing: 4

        Rectangle {
            id: circle

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            radius: 16
            color: root.isCompleted ? AppStyle.colors.success : root.isActive ? "transparent" : AppStyle.colors.border
            border.width: root.isActive ? 2 : 0
            border.color: root.isActive ? root.activeColor : "transparent"

            Text {
                anchors.centerIn: parent
                text: root.isCompleted ? "✓" : String(root.index)
                font.pixelSize: AppStyle.fontSizes.sm
                font.bold: true
                color: root.isActive ? root.activeColor : AppStyle.colors.textOnPrimary
            }

            SequentialAnimation on scale {
                running: root.isActive
                loops: Animation.Infinite

                NumberAnimation { to: 1.1; duration: 800; easing.type: Easing.InOutQuad }
                NumberAnimation { to: 1.0; duration: 800; easing.type: Easing.InOutQuad }
            }
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.label
            font.pixelSize: AppStyle.fontSizes.xs
            font.bold: root.isActive
            color: root.isActive || root.isCompleted ? AppStyle.colors.textPrimary : AppStyle.colors.textSecondary
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            visible: root.progress > 0
            text: Math.round(root.progress) + "%"
            font.pixelSize: 10
            color: root.isCompleted ? AppStyle.colors.success : root.isActive ? root.activeColor : "transparent"
        }
    }
}
