import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// Says that an export stopped before writing anything, and why (the library is being written by
// another conversion, no part could be read...).
Dialog {
    id: exportFailedDialog

    property string reason: ""

    objectName: "exportFailedDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: qsTranslate("MainWindow", "导出未进行，未写入任何文件")
    width: Math.min(480, parent ? parent.width - 2 * AppStyle.spacing.lg : 480)
    standardButtons: Dialog.Ok

    onAccepted: close()

    // The title in the theme's ink: the default header keeps the style's own colours.
    header: Text {
        objectName: "exportFailedDialogTitle"
        text: exportFailedDialog.title
        font.pixelSize: AppStyle.fontSizes.lg
        font.bold: true
        color: AppStyle.colors.textPrimary
        wrapMode: Text.Wrap
        padding: AppStyle.spacing.lg
        bottomPadding: 0
    }

    // The OK button on the dialog's own surface in either theme.
    footer: DialogButtonBox {
        background: Item {}
    }

    contentItem: ColumnLayout {
        spacing: AppStyle.spacing.sm

        Text {
            objectName: "exportFailedDialogReason"
            Layout.fillWidth: true
            text: exportFailedDialog.reason
            // The reason comes from the export and may carry outside text.
            textFormat: Text.PlainText
            font.pixelSize: AppStyle.fontSizes.md
            color: AppStyle.colors.textPrimary
            wrapMode: Text.Wrap
        }

        Text {
            Layout.fillWidth: true
            text: qsTranslate("MainWindow", "结果列表已恢复为本次导出之前的状态，可以再次开始导出。")
            font.pixelSize: AppStyle.fontSizes.sm
            color: AppStyle.colors.textSecondary
            wrapMode: Text.Wrap
        }
    }

    background: Rectangle {
        color: AppStyle.colors.surface
        radius: AppStyle.radius.lg
        border.color: AppStyle.colors.border
        border.width: AppStyle.borderWidths.thin
    }
}
