import QtQuick
import QtQuick.Layouts
import "../styles"

// A titled block of the sidebar form: a small heading, a faint rule, then the items declared
// inside it.
ColumnLayout {
    id: section

    property string title: ""

    Layout.fillWidth: true
    spacing: AppStyle.spacing.sm

    Text {
        Layout.leftMargin: AppStyle.spacing.xs
        text: section.title
        font.pixelSize: AppStyle.fontSizes.xs
        font.bold: true
        color: AppStyle.colors.primaryText
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: AppStyle.colors.border
        opacity: 0.3
    }
}
