import QtQuick
import QtTest
import CorvaneUi.src.ui.qml.styles 1.0
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/styles" as FolderStyles

TestCase {
    name: "ResponsiveHelper"

    function cleanup() {
        ResponsiveHelper.windowWidth = 1200
        ResponsiveHelper.windowHeight = 800
        AppStyle.isDarkMode = false
    }

    function test_defaults() {
        compare(AppStyle.isDarkMode, false)
        compare(ResponsiveHelper.windowWidth, 1200)
        compare(ResponsiveHelper.windowHeight, 800)
        compare(ResponsiveHelper.breakpoint, ResponsiveHelper.Breakpoint.Medium)
    }

    function test_breakpoint_data() {
        return [
            { tag: "899", width: 899, breakpoint: 0, compact: true, atLeastMedium: false, atLeastWide: false, columns: 3 },
            { tag: "900", width: 900, breakpoint: 1, compact: false, atLeastMedium: true, atLeastWide: false, columns: 4 },
            { tag: "1279", width: 1279, breakpoint: 1, compact: false, atLeastMedium: true, atLeastWide: false, columns: 4 },
            { tag: "1280", width: 1280, breakpoint: 2, compact: false, atLeastMedium: true, atLeastWide: true, columns: 6 },
            { tag: "1799", width: 1799, breakpoint: 2, compact: false, atLeastMedium: true, atLeastWide: true, columns: 6 },
            { tag: "1800", width: 1800, breakpoint: 3, compact: false, atLeastMedium: true, atLeastWide: true, columns: 6 }
        ]
    }

    function test_breakpoint(data) {
        ResponsiveHelper.windowWidth = data.width
        compare(ResponsiveHelper.breakpoint, data.breakpoint)
        compare(ResponsiveHelper.isCompact, data.compact)
        compare(ResponsiveHelper.isNarrowWindow(), data.compact)
        compare(ResponsiveHelper.isAtLeastMedium, data.atLeastMedium)
        compare(ResponsiveHelper.isAtLeastWide, data.atLeastWide)
        compare(ResponsiveHelper.isWideWindow(), data.atLeastWide)
        compare(ResponsiveHelper.exportOptionColumns, data.columns)
        compare(ResponsiveHelper.responsive("c", "m", "w", "x"), ["c", "m", "w", "x"][data.breakpoint])
        compare(ResponsiveHelper.getSpacingMultiplier(), data.breakpoint === 0 ? 0.75 : 1.0)
        compare(ResponsiveHelper.spacing.xl, [16, 20, 24, 24][data.breakpoint])
    }

    function test_sidebarWidth_data() {
        return [
            { tag: "740", width: 740, sidebar: 280 },
            { tag: "1080", width: 1080, sidebar: 280 },
            { tag: "1081", width: 1081, sidebar: 281 },
            { tag: "1200", width: 1200, sidebar: 312 },
            { tag: "1615", width: 1615, sidebar: 419 },
            { tag: "1616", width: 1616, sidebar: 420 },
            { tag: "2560", width: 2560, sidebar: 420 }
        ]
    }

    function test_sidebarWidth(data) {
        ResponsiveHelper.windowWidth = data.width
        compare(ResponsiveHelper.sidebarWidth, data.sidebar)
    }

    function test_contentMaxWidth_data() {
        return [
            { tag: "1200", width: 1200, maxWidth: 1320, ultraWide: false },
            { tag: "1920", width: 1920, maxWidth: 1320, ultraWide: false },
            { tag: "1921", width: 1921, maxWidth: 1248, ultraWide: true },
            { tag: "2031", width: 2031, maxWidth: 1320, ultraWide: true },
            { tag: "2560", width: 2560, maxWidth: 1664, ultraWide: true }
        ]
    }

    function test_contentMaxWidth(data) {
        ResponsiveHelper.windowWidth = data.width
        compare(ResponsiveHelper.contentMaxWidth, data.maxWidth)
        compare(ResponsiveHelper.isUltraWide, data.ultraWide)
    }

    function test_contentMargin_data() {
        return [
            { tag: "899", width: 899, margin: 8 },
            { tag: "900", width: 900, margin: 12 },
            { tag: "1279", width: 1279, margin: 12 },
            { tag: "1280", width: 1280, margin: 16 },
            { tag: "1400", width: 1400, margin: 16 },
            { tag: "1401", width: 1401, margin: 32 },
            { tag: "1799", width: 1799, margin: 32 },
            { tag: "1800", width: 1800, margin: 40 }
        ]
    }

    function test_contentMargin(data) {
        ResponsiveHelper.windowWidth = data.width
        compare(ResponsiveHelper.dynamicContentMargin, data.margin)
        compare(ResponsiveHelper.contentMargin, data.margin)
    }

    function test_smallAndShortWindows_data() {
        return [
            { tag: "999x800", width: 999, height: 800, small: true, short: false },
            { tag: "1000x649", width: 1000, height: 649, small: true, short: true },
            { tag: "1000x650", width: 1000, height: 650, small: false, short: true },
            { tag: "1000x699", width: 1000, height: 699, small: false, short: true },
            { tag: "1000x700", width: 1000, height: 700, small: false, short: false }
        ]
    }

    function test_smallAndShortWindows(data) {
        ResponsiveHelper.windowWidth = data.width
        ResponsiveHelper.windowHeight = data.height
        compare(ResponsiveHelper.isSmallScreen, data.small)
        compare(ResponsiveHelper.isShortWindow, data.short)
    }

    // The module import and the folder import reach one instance of each singleton.
    function test_oneInstanceForEveryImportForm() {
        AppStyle.isDarkMode = true
        compare(FolderStyles.AppStyle.isDarkMode, true)
        FolderStyles.ResponsiveHelper.windowWidth = 850
        compare(ResponsiveHelper.isCompact, true)
    }

    function test_darkModeTokens() {
        compare(AppStyle.colors.surface, "#ffffff")
        AppStyle.isDarkMode = true
        compare(AppStyle.colors.surface, "#1e293b")
        compare(AppStyle.colors.info, "#3b82f6")
        compare(AppStyle.colors.primary, "#2563eb")
        compare(AppStyle.iconColors.primary, "#f1f5f9")
        verify(Qt.colorEqual(AppStyle.shadows.lg.color, "#80000000"))
        AppStyle.isDarkMode = false
        verify(Qt.colorEqual(AppStyle.shadows.lg.color, "#26000000"))
        compare(AppStyle.easings.easeOut, Easing.OutCubic)
        compare(AppStyle.spacing.xxxl, 30)
    }
}
