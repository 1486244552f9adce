import QtQuick
import QtTest
import CorvaneUi.src.ui.qml.styles 1.0
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

Item {
    id: host

    width: 300
    height: 100

    Component {
        id: iconComponent

        Icon {}
    }

    TestCase {
        name: "Icon"
        when: windowShown

        function cleanup() {
            AppStyle.isDarkMode = false
        }

        function image(icon) {
            return icon.children[0]
        }

        function symbol(icon) {
            return icon.children[1]
        }

        function test_basePath() {
            const icon = createTemporaryObject(iconComponent, host)
            compare(icon.iconBasePath, "qrc:/qt/qml/CorvaneUi/resources/icons/")
        }

        function test_picture_data() {
            return [
                { tag: "add", name: "add" }, { tag: "trash", name: "trash" },
                { tag: "upload", name: "upload" }, { tag: "loading", name: "loading" },
                { tag: "folder", name: "folder" }, { tag: "play", name: "play" },
                { tag: "close", name: "close" }, { tag: "app_icon", name: "app_icon" }
            ]
        }

        // Every named picture loads (the SVG image plugin is present) and hides the symbol; a
        // one-colour picture is painted in iconColor, any other shown as it is.
        function test_picture(data) {
            const icon = createTemporaryObject(iconComponent, host,
                                               { iconName: data.name, iconColor: "#ff0000" })
            tryCompare(image(icon), "status", Image.Ready)
            const tint = icon.children[2]
            compare(icon.tinted, data.name !== "app_icon")
            compare(image(icon).visible, !icon.tinted)
            compare(tint.visible, icon.tinted)
            compare(tint.color, Qt.color("#ff0000"))
            compare(symbol(icon).visible, false)
        }

        function test_symbol_data() {
            return [
                { tag: "play", name: "play", symbol: "\u25B6" },
                { tag: "folder", name: "folder", symbol: "\uD83D\uDCC1" },
                { tag: "trash", name: "trash", symbol: "\uD83D\uDDD1" },
                { tag: "upload", name: "upload", symbol: "\u2191" },
                { tag: "add", name: "add", symbol: "+" },
                { tag: "loading", name: "loading", symbol: "\u27F3" },
                { tag: "empty", name: "", symbol: "?" },
                { tag: "unknown", name: "no-such-icon", symbol: "?" }
            ]
        }

        function test_symbol(data) {
            const icon = createTemporaryObject(iconComponent, host)
            compare(icon.getIconSymbol(data.name), data.symbol)
        }

        // A name without a file shows "?" in iconColor at 0.6 of the size.
        function test_missingPictureFallsBackToTheSymbol() {
            ignoreWarning(new RegExp("Cannot open: .*/resources/icons/no-such-icon\\.svg"))
            const icon = createTemporaryObject(iconComponent, host,
                                               { iconName: "no-such-icon", size: 40,
                                                 iconColor: "#ff0000" })
            tryCompare(image(icon), "status", Image.Error)
            compare(image(icon).visible, false)
            compare(symbol(icon).visible, true)
            compare(symbol(icon).text, "?")
            compare(symbol(icon).color, "#ff0000")
            compare(symbol(icon).font.pixelSize, 24)
        }

        function test_emptyNameShowsTheSymbol() {
            const icon = createTemporaryObject(iconComponent, host)
            compare(icon.getIconSource(), "")
            compare(image(icon).visible, false)
            compare(symbol(icon).text, "?")
            compare(symbol(icon).visible, true)
        }

        // A missing dark variant falls back to the light picture.
        function test_missingDarkVariantShowsTheLightPicture() {
            ignoreWarning(new RegExp("Cannot open: .*/resources/icons/add_missing_dark\\.svg"))
            AppStyle.isDarkMode = true
            const icon = createTemporaryObject(iconComponent, host,
                                               { iconName: "add", iconNameDark: "add_missing_dark" })
            tryCompare(image(icon), "status", Image.Ready)
            compare(String(image(icon).source), "qrc:/qt/qml/CorvaneUi/resources/icons/add.svg")
            // A one-colour picture: drawn through its tint.
            compare(image(icon).visible, false)
            compare(icon.children[2].visible, true)
        }

        function test_darkVariantInDarkModeOnly() {
            const icon = createTemporaryObject(iconComponent, host,
                                               { iconName: "github-mark", iconNameDark: "github-mark-white" })
            compare(icon.getIconSource(), "qrc:/qt/qml/CorvaneUi/resources/icons/github-mark.svg")
            AppStyle.isDarkMode = true
            compare(icon.getIconSource(), "qrc:/qt/qml/CorvaneUi/resources/icons/github-mark-white.svg")
            tryCompare(image(icon), "status", Image.Ready)
        }
    }
}
