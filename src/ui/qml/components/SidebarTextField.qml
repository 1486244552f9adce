import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// A caption over a text field, with an optional square browse button. The field shows the
// host's `text`; the user's edits are reported through `textEdited` and `editingFinished`, and
// once an edit ends the field follows `text` again, so a refused value disappears.
ColumnLayout {
    id: textFieldRoot

    property string label: ""
    property string text: ""
    property string placeholder: ""
    property string browseIcon: ""

    signal browseClicked()
    signal textEdited(string text)
    signal editingFinished(string text)

    Layout.fillWidth: true
    spacing: 2

    function followHostText() {
        field.text = Qt.binding(function () {
            return textFieldRoot.text;
        });
    }

    Text {
        text: textFieldRoot.label
        font.pixelSize: AppStyle.fontSizes.xs
        color: AppStyle.colors.textSecondary
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: AppStyle.spacing.xs

        TextField {
            id: field

            objectName: "sidebarTextFieldInput"
            Layout.fillWidth: true
            text: textFieldRoot.text
            placeholderText: textFieldRoot.placeholder
            placeholderTextColor: AppStyle.colors.textSecondary
            leftPadding: AppStyle.spacing.sm
            rightPadding: AppStyle.spacing.sm
            font.pixelSize: AppStyle.fontSizes.sm
            color: AppStyle.colors.textPrimary

            background: Rectangle {
                color: AppStyle.colors.surface
                radius: AppStyle.radius.sm
                border.color: field.activeFocus ? AppStyle.colors.primary : AppStyle.colors.border
            }

            onTextChanged: {
                if (field.activeFocus && field.text !== textFieldRoot.text)
                    textFieldRoot.textEdited(field.text);
            }
            onEditingFinished: {
                textFieldRoot.editingFinished(field.text);
                textFieldRoot.followHostText();
            }
        }

        ModernButton {
            objectName: "sidebarBrowseButton"
            visible: textFieldRoot.browseIcon !== ""
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            iconName: textFieldRoot.browseIcon
            text: ""
            backgroundColor: AppStyle.colors.border
            onClicked: {
                textFieldRoot.followHostText();
                textFieldRoot.browseClicked();
            }
        }
    }
}
