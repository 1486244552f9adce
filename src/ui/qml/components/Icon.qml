import QtQuick
import "../styles"

// An SVG picture of the module's icon folder chosen by name, with a dark-theme variant and a
// text symbol when no picture can be shown. The picture keeps the file's own colours;
// `iconColor` colours only the symbol.
Item {
    id: root

    property string iconName: ""
    property string iconNameDark: ""
    property int size: 24
    property color iconColor: AppStyle.iconColors.primary
    readonly property string iconBasePath: Qt.resolvedUrl("../../../../resources/icons/")

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    function getIconSource() {
        if (iconName === "")
            return ""
        if (AppStyle.isDarkMode && iconNameDark !== "")
            return iconBasePath + iconNameDark + ".svg"
        return iconBasePath + iconName + ".svg"
    }

    function getIconSymbol(name) {
        switch (name) {
        case "play":
            return "\u25B6"
        case "folder":
            return "\uD83D\uDCC1"
        case "trash":
            return "\uD83D\uDDD1"
        case "upload":
            return "\u2191"
        case "add":
            return "+"
        case "loading":
            return "\u27F3"
        default:
            return "?"
        }
    }

    Image {
        id: iconImage

        anchors.fill: parent
        source: root.getIconSource()
        sourceSize: Qt.size(root.size, root.size)
        fillMode: Image.PreserveAspectFit
        cache: true
        smooth: true
        antialiasing: true
        visible: status === Image.Ready && root.iconName !== ""

        // A missing dark variant falls back to the light picture (for good: the source binding
        // is replaced).
        onStatusChanged: {
            if (status === Image.Error && root.iconName !== "")
                source = root.iconBasePath + root.iconName + ".svg"
        }
    }

    Text {
        anchors.centerIn: parent
        text: root.getIconSymbol(root.iconName)
        font.pixelSize: root.size * 0.6
        font.bold: true
        color: root.iconColor
        visible: !iconImage.visible
    }
}
