import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// A ready-made card that adds components: a part-number field with an add button, and a paste
// button. The view model trims and checks what is typed.
Card {
    id: componentInputCard

    property var componentListController

    title: qsTranslate("MainWindow", "添加元器件")

    function addTypedComponent() {
        if (componentInput.text.length === 0)
            return
        componentListController.addComponent(componentInput.text)
        componentInput.text = ""
    }

    Component.onCompleted: Qt.callLater(() => componentInput.forceActiveFocus())

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        TextField {
            id: componentInput
            objectName: "componentInputField"
            Layout.fillWidth: true
            placeholderText: qsTranslate("MainWindow", "输入LCSC元件编号 (例如: C2040)")
            font.pixelSize: AppStyle.fontSizes.md
            color: AppStyle.colors.textPrimary
            placeholderTextColor: AppStyle.colors.textSecondary
            background: Rectangle {
                color: componentInput.enabled ? AppStyle.colors.surface : AppStyle.colors.background
                radius: AppStyle.radius.md
                border.width: componentInput.activeFocus ? 2 : 1
                border.color: componentInput.activeFocus ? AppStyle.colors.borderFocus : AppStyle.colors.border
                Behavior on border.color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                    }
                }
                Behavior on border.width {
                    NumberAnimation {
                        duration: AppStyle.durations.fast
                    }
                }
            }
            onAccepted: componentInputCard.addTypedComponent()
        }

        ModernButton {
            objectName: "addComponentButton"
            text: qsTranslate("MainWindow", "添加")
            iconName: "add"
            enabled: componentInput.text.length > 0
            onClicked: componentInputCard.addTypedComponent()
        }

        ModernButton {
            objectName: "pasteComponentsButton"
            text: qsTranslate("MainWindow", "粘贴")
            iconName: "folder"
            backgroundColor: AppStyle.colors.textSecondary
            hoverColor: AppStyle.colors.textPrimary
            pressedColor: AppStyle.colors.textPrimary
            onClicked: componentInputCard.componentListController.pasteFromClipboard()
        }
    }
}
