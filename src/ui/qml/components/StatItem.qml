import QtQuick
import QtQuick.Layouts
import "../styles"

// One figure of the statistics card: a small caption over a larger value.
Item {
    id: root

    property string label: ""
    property string value: ""
    property color valueColor: AppStyle.colors.textPrimary

    implicitWidth: statColumn.implicitWidth
    implicitHeight: statColumn.implicitHeight

    ColumnLayout {
        id: statColumn

        anchors.fill: parent
        spacing: 4

        Text {
            Layout.fillWidth: true
            text: root.label
            font.pixelSize: AppStyle.fontSizes.xs
            color: AppStyle.colors.textSecondary
            horizontalAlignment: Text.AlignLeft
        }

        Text {
            objectName: "statValue"
            Layout.fillWidth: true
            text: root.value
            font.pixelSize: AppStyle.fontSizes.md
            font.bold: true
            color: root.valueColor
            horizontalAlignment: Text.AlignLeft
        }
    }
}
