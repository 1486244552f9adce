import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// A ready-made card that imports a bill of materials: it asks its host for a file dialog and
// shows the chosen file, the weak-network option and the result of the last import.
Card {
    id: bomImportCard

    property var componentListController
    property var exportSettingsController

    signal openBomFileDialog

    readonly property string bomFilePath: componentListController ? (componentListController.bomFilePath || "") : ""
    // The import result in the interface language.
    readonly property string bomResult: componentListController ? (componentListController.bomResultText || "") : ""
    // Whether the result says the file gave no part numbers (and why).
    readonly property bool bomFailed: componentListController ? componentListController.bomFailed : false

    title: qsTranslate("MainWindow", "导入BOM文件")

    function fileLabel() {
        if (!componentListController || bomFilePath.length === 0)
            return qsTranslate("MainWindow", "未选择文件")
        return componentListController.bomFileName
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ModernButton {
            objectName: "selectBomFileButton"
            text: qsTranslate("MainWindow", "选择BOM文件")
            iconName: "upload"
            backgroundColor: AppStyle.colors.success
            hoverColor: AppStyle.colors.successDark
            pressedColor: AppStyle.colors.successDark
            onClicked: bomImportCard.openBomFileDialog()
        }

        Text {
            id: bomFileLabel
            objectName: "bomFileLabel"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: bomImportCard.fileLabel()
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: AppStyle.fontSizes.sm
            color: AppStyle.colors.textSecondary
            elide: Text.ElideMiddle
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        CheckBox {
            id: weakNetworkCheckbox
            objectName: "weakNetworkCheckbox"
            Layout.fillWidth: false
            text: qsTranslate("MainWindow", "客户端弱网络适配")
            font.pixelSize: AppStyle.fontSizes.sm
            checked: bomImportCard.exportSettingsController ? bomImportCard.exportSettingsController.weakNetworkSupport : false

            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: qsTranslate("MainWindow", "仅影响本机网络请求策略，不代表服务器限流；开启后会使用更保守的并发、超时和重试配置")

            indicator: Rectangle {
                implicitWidth: 22
                implicitHeight: 22
                x: weakNetworkCheckbox.leftPadding
                y: (weakNetworkCheckbox.height - height) / 2
                radius: AppStyle.radius.xs
                border.width: AppStyle.borderWidths.normal
                color: weakNetworkCheckbox.checked ? AppStyle.colors.primary : "transparent"
                border.color: weakNetworkCheckbox.checked ? AppStyle.colors.primary : AppStyle.colors.textSecondary
                Behavior on color {
                    ColorAnimation {
                        duration: 150
                    }
                }
                Behavior on border.color {
                    ColorAnimation {
                        duration: 150
                    }
                }

                Text {
                    anchors.centerIn: parent
                    text: "✓"
                    font.pixelSize: AppStyle.fontSizes.sm
                    color: AppStyle.colors.textOnPrimary
                    visible: weakNetworkCheckbox.checked
                }
            }

            contentItem: Text {
                text: weakNetworkCheckbox.text
                font: weakNetworkCheckbox.font
                color: AppStyle.colors.textPrimary
                verticalAlignment: Text.AlignVCenter
                leftPadding: weakNetworkCheckbox.indicator.width + weakNetworkCheckbox.spacing
            }

            onCheckedChanged: {
                if (bomImportCard.exportSettingsController)
                    bomImportCard.exportSettingsController.setWeakNetworkSupport(checked)
            }
            // A click replaces the binding; put it back so the box keeps following the setting.
            onToggled: checked = Qt.binding(() => bomImportCard.exportSettingsController ? bomImportCard.exportSettingsController.weakNetworkSupport : false)
        }

        Text {
            Layout.fillWidth: true
            text: qsTranslate("MainWindow", "导入 BOM 前可先开启，验证和预览图加载也会使用该策略")
            font.pixelSize: AppStyle.fontSizes.xs
            color: AppStyle.colors.textSecondary
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    // The import result comes from the view model and is shown as plain text; the failure text
    // shows in the danger colour.
    Text {
        id: bomResultLabel
        objectName: "bomResultLabel"
        Layout.fillWidth: true
        Layout.topMargin: AppStyle.spacing.md
        textFormat: Text.PlainText
        text: bomImportCard.bomResult
        font.pixelSize: AppStyle.fontSizes.sm
        color: bomImportCard.bomFailed ? AppStyle.colors.dangerTextOnTint : AppStyle.colors.successTextOnTint
        horizontalAlignment: Text.AlignHCenter
        visible: bomImportCard.bomResult.length > 0
    }
}
