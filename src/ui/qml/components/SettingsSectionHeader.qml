import QtQuick
import QtQuick.Layouts
import "../styles"

// A section title over a thin rule, between the sections of the export settings card.
ColumnLayout {
    id: sectionHeader

    property string title: ""

    Layout.fillWidth: true
    spacing: AppStyle.spacing.xs

    Text {
        Layout.fillWidth: true
        text: sectionHeader.title
        font.pixelSize: AppStyle.fontSizes.md
        font.bold: true
        color: AppStyle.colors.textPrimary
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: AppStyle.colors.border
    }
}
