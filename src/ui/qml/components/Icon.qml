import QtQuick
import Qt5Compat.GraphicalEffects
import "../styles"

// An SVG picture of the module's icon folder chosen by name, with a dark-theme variant and a
// text symbol when no picture can be shown. A one-colour picture (its file draws in
// "currentColor" or a plain grey, which the SVG renderer draws black) is painted in `iconColor`,
// as the label beside it, so that it stands out from its button in both themes; a picture of
// its own colours (the application's, a light bulb) keeps them.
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

    // The pictures drawn in one colour.
    readonly property bool tinted: ["add", "trash", "folder", "upload", "close", "play",
                                    "loading", "minimize", "maximize"].indexOf(iconName) >= 0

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
        visible: status === Image.Ready && root.iconName !== "" && !root.tinted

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
        visible: iconImage.status !== Image.Ready || root.iconName === ""
    }

    ColorOverlay {
        objectName: "iconTint"
        anchors.fill: iconImage
        source: iconImage
        color: root.iconColor
        visible: root.tinted && iconImage.status === Image.Ready
    }
}
