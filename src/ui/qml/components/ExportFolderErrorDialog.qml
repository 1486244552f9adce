import QtQuick
import QtQuick.Controls
import "../styles"

// Says that the export folder could not be opened.
Dialog {
    id: exportErrorDialog

    objectName: "exportErrorDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: qsTranslate("MainWindow", "错误")
    implicitWidth: 400
    standardButtons: Dialog.Ok

    onAccepted: close()

    contentItem: Text {
        text: qsTranslate("MainWindow", "打开导出目录失败，请检查导出路径是否存在。")
        font.pixelSize: AppStyle.fontSizes.md
        color: AppStyle.colors.textPrimary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        padding: 20
    }

    background: Rectangle {
        color: AppStyle.colors.surface
        radius: AppStyle.radius.lg
        border.color: AppStyle.colors.border
        border.width: AppStyle.borderWidths.thin
    }
}
