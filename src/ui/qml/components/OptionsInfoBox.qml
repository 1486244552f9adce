import QtQuick
import QtQuick.Layouts
import "../styles"

// The framed note under the switches of a target sub-card.
Rectangle {
    id: infoBox

    property alias text: note.text

    Layout.fillWidth: true
    implicitHeight: note.implicitHeight + 2 * AppStyle.spacing.md
    radius: AppStyle.radius.sm
    color: AppStyle.colors.surface
    border.color: AppStyle.colors.border
    border.width: 1

    Text {
        id: note

        anchors.fill: parent
        anchors.margins: AppStyle.spacing.md
        font.pixelSize: AppStyle.fontSizes.xs
        color: AppStyle.colors.textSecondary
        wrapMode: Text.WordWrap
        lineHeight: 1.4
    }
}
