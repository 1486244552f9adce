pragma Singleton
import QtQuick

// The window's size class. The main window writes its content size into `windowWidth` and
// `windowHeight`; documents read the breakpoint, the derived flags and sizes, and choose
// values per breakpoint with `responsive`.
QtObject {
    id: helper

    enum Breakpoint {
        Compact = 0,
        Medium = 1,
        Wide = 2,
        ExtraWide = 3
    }

    property int windowWidth: 1200
    property int windowHeight: 800

    readonly property int breakpoint: {
        if (windowWidth < 900)
            return ResponsiveHelper.Breakpoint.Compact
        if (windowWidth < 1280)
            return ResponsiveHelper.Breakpoint.Medium
        if (windowWidth < 1800)
            return ResponsiveHelper.Breakpoint.Wide
        return ResponsiveHelper.Breakpoint.ExtraWide
    }

    readonly property bool isCompact: breakpoint === ResponsiveHelper.Breakpoint.Compact
    readonly property bool isMedium: breakpoint === ResponsiveHelper.Breakpoint.Medium
    readonly property bool isWide: breakpoint === ResponsiveHelper.Breakpoint.Wide
    readonly property bool isExtraWide: breakpoint === ResponsiveHelper.Breakpoint.ExtraWide
    readonly property bool isAtLeastMedium: breakpoint >= ResponsiveHelper.Breakpoint.Medium
    readonly property bool isAtLeastWide: breakpoint >= ResponsiveHelper.Breakpoint.Wide

    readonly property bool isSmallScreen: windowWidth < 1000 || windowHeight < 650
    readonly property bool isUltraWide: windowWidth > 1920
    readonly property bool isShortWindow: windowHeight < 700
    readonly property real scaleFactor: 1.0

    readonly property int sidebarWidth: Math.max(280, Math.min(Math.floor(windowWidth * 0.26),
                                                                420))
    readonly property int dynamicContentMargin: windowWidth > 1400 ? responsive(16, 24, 32, 40)
                                                                   : responsive(8, 12, 16, 20)
    readonly property int contentMargin: dynamicContentMargin
    readonly property int cardSpacing: responsive(12, 16, 20, 24)
    readonly property int contentMaxWidth: isUltraWide ? Math.floor(windowWidth * 0.65) : 1320

    readonly property int exportOptionColumns: isCompact ? 3 : (isMedium ? 4 : 6)
    readonly property int exportOptionMinWidth: 100
    readonly property int exportModeOptionMinWidth: 140
    readonly property int exportOptionPreferredWidth: 120
    readonly property int exportModeOptionPreferredWidth: 140
    readonly property int minimumWindowWidth: 740
    readonly property int baseWindowWidth: windowWidth
    readonly property int minSpacing: 6
    readonly property int maxSpacing: 40
    readonly property int minWidthForMinSpacing: 800
    readonly property int maxWidthForMaxSpacing: 2000

    readonly property var spacing: QtObject {
        readonly property int xs: helper.responsive(2, 4, 4, 4)
        readonly property int sm: helper.responsive(4, 8, 8, 8)
        readonly property int md: helper.responsive(8, 12, 12, 12)
        readonly property int lg: helper.responsive(12, 16, 16, 16)
        readonly property int xl: helper.responsive(16, 20, 24, 24)
        readonly property int xxl: helper.responsive(20, 24, 30, 30)
        readonly property int huge: helper.responsive(24, 32, 40, 40)
    }

    readonly property var fontSizes: QtObject {
        readonly property int xs: 11
        readonly property int sm: 13
        readonly property int md: 14
        readonly property int lg: 15
        readonly property int xl: 16
    }

    // The argument of the current breakpoint; `medium` for any other value.
    function responsive(compact, medium, wide, extraWide) {
        switch (breakpoint) {
        case ResponsiveHelper.Breakpoint.Compact:
            return compact
        case ResponsiveHelper.Breakpoint.Medium:
            return medium
        case ResponsiveHelper.Breakpoint.Wide:
            return wide
        case ResponsiveHelper.Breakpoint.ExtraWide:
            return extraWide
        default:
            return medium
        }
    }

    function isNarrowWindow() {
        return isCompact
    }

    function isWideWindow() {
        return isAtLeastWide
    }

    function getSpacingMultiplier() {
        return responsive(0.75, 1.0, 1.0, 1.0)
    }
}
