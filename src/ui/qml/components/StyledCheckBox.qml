import QtQuick
import QtQuick.Controls
import "../styles"

// The check box of the export settings card and its target sub-cards. The host sets the text,
// the tooltip text, the checked state and what a change of it does.
CheckBox {
    id: control

    font.pixelSize: AppStyle.fontSizes.sm

    ToolTip.visible: control.hovered && ToolTip.text !== ""

    indicator: Rectangle {
        implicitWidth: AppStyle.sizes.checkbox
        implicitHeight: AppStyle.sizes.checkbox
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: AppStyle.radius.xs
        border.width: AppStyle.borderWidths.normal
        border.color: control.checked ? AppStyle.colors.primary : AppStyle.colors.textSecondary
        color: control.checked ? AppStyle.colors.primary : "transparent"

        Text {
            anchors.centerIn: parent
            visible: control.checked
            text: "✓"
            font.pixelSize: AppStyle.fontSizes.sm
            color: AppStyle.colors.textOnPrimary
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: AppStyle.colors.textPrimary
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }
}
