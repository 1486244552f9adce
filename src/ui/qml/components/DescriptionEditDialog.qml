import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// Edits the description that the export writes into one component's symbol and footprint; an
// empty text exports none. The owner sets `descriptionText` before opening and stores what
// `accepted` delivers.
SliderDialogBase {
    id: root

    property string descriptionText: ""

    signal accepted(string description)
    signal rejected

    hasOverlay: true
    title: qsTr("元器件描述")
    message: qsTr("编辑当前元器件导出到符号和封装中的描述。")

    mainContentSource: Component {
        ColumnLayout {
            spacing: AppStyle.spacing.sm

            TextArea {
                id: descriptionInput

                objectName: "descriptionInput"
                Layout.fillWidth: true
                Layout.preferredHeight: 128
                text: root.descriptionText
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                font.pixelSize: AppStyle.fontSizes.sm
                color: AppStyle.colors.textPrimary
                placeholderText: qsTr("留空则不导出描述")
                placeholderTextColor: AppStyle.colors.textSecondary
                onTextChanged: root.descriptionText = text
                Component.onCompleted: Qt.callLater(descriptionInput.forceActiveFocus)

                background: Rectangle {
                    color: AppStyle.colors.surface
                    radius: AppStyle.radius.md
                    border.color: descriptionInput.activeFocus ? AppStyle.colors.borderFocus
                                                               : AppStyle.colors.border
                    border.width: descriptionInput.activeFocus ? 2 : 1
                }
            }
        }
    }

    buttonSpecs: [
        {
            text: qsTr("取消"),
            color: AppStyle.colors.textSecondary,
            action: function() {
                root.rejected()
                root.closeWithAnimation()
            }
        },
        { isSeparator: true },
        {
            text: qsTr("保存"),
            color: AppStyle.colors.primary,
            action: function() {
                root.accepted(root.descriptionText)
                root.close()
            }
        }
    ]

    Keys.onEscapePressed: function(event) {
        event.accepted = true
        root.rejected()
        root.closeWithAnimation()
    }

    // Opens with the slider resting on the first button (cancel) in the secondary text colour.
    function open() {
        visible = true
        dialogBoxTranslate.y = 0
        showAnimation.start()
        root.forceActiveFocus()
        for (let i = 0; i < buttonSpecs.length; ++i) {
            if (buttonSpecs[i].isSeparator)
                continue
            const button = buttonColLayout.children[i] ? buttonColLayout.children[i].actualButton
                                                       : null
            if (button)
                updateSlider(button, AppStyle.colors.textSecondary)
            break
        }
    }
}
