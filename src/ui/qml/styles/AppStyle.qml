pragma Singleton
import QtQuick

// The design tokens of every document: colours for both themes, font sizes, spacing, radii,
// borders, shadows, durations, hover rhythm, easings, control sizes and opacities. The main
// window writes `isDarkMode`; every theme-dependent token follows it in the same turn.
QtObject {
    id: style

    property bool isDarkMode: false

    readonly property var colors: QtObject {
        // Dark enough that white labels on it reach 4.5:1.
        readonly property color primary: "#2563eb"
        readonly property color primaryHover: "#1d4ed8"
        readonly property color primaryPressed: "#1e40af"
        readonly property color success: "#22c55e"
        readonly property color successLight: "#dcfce7"
        readonly property color successDark: "#166534"
        readonly property color warning: "#f59e0b"
        readonly property color warningLight: "#fef3c7"
        readonly property color warningDark: "#92400e"
        // Dark enough that white labels on it reach 4.5:1.
        readonly property color danger: "#dc2626"
        readonly property color dangerLight: "#fee2e2"
        readonly property color dangerDark: "#991b1b"
        readonly property color info: "#3b82f6"
        readonly property color infoLight: style.isDarkMode ? "#1e3b60" : "#d4e6ff"
        readonly property color infoSurface: style.isDarkMode ? "#12243a" : "#e8f2ff"
        readonly property color infoBorder: style.isDarkMode ? "#29507d" : "#9bc0ff"
        readonly property color background: style.isDarkMode ? "#0f172a" : "#f8fafc"
        readonly property color surface: style.isDarkMode ? "#1e293b" : "#ffffff"
        readonly property color textPrimary: style.isDarkMode ? "#f1f5f9" : "#1e293b"
        // 4.5:1 on the surfaces and the tinted panels of either theme.
        readonly property color textSecondary: style.isDarkMode ? "#cbd5e1" : "#475569"
        readonly property color textDisabled: style.isDarkMode ? "#64748b" : "#cbd5e1"
        readonly property color border: style.isDarkMode ? "#334155" : "#e2e8f0"
        readonly property color borderHover: style.isDarkMode ? "#475569" : "#cbd5e1"
        readonly property color borderFocus: "#3b82f6"
        readonly property color textOnPrimary: "#ffffff"
        // The accents as text on the surface and the background of either theme (WCAG AA,
        // 4.5:1): the bright accents above are for fills, rings and pictures.
        readonly property color dangerText: style.isDarkMode ? "#f87171" : "#dc2626"
        readonly property color successText: style.isDarkMode ? "#4ade80" : "#15803d"
        readonly property color warningText: style.isDarkMode ? "#fbbf24" : "#b45309"
        // The same as small text on a panel tinted with its accent, over a translucent card
        // (4.5:1 and more there too).
        readonly property color successTextOnTint: style.isDarkMode ? "#4ade80" : "#166534"
        readonly property color dangerTextOnTint: style.isDarkMode ? "#f87171" : "#b91c1c"
        readonly property color primaryText: style.isDarkMode ? "#bfdbfe" : "#2563eb"
        readonly property color overlay: "#CC000000"
    }

    readonly property var fontSizes: QtObject {
        readonly property int xxs: 9
        readonly property int xs: 12
        readonly property int sm: 14
        readonly property int md: 16
        readonly property int lg: 18
        readonly property int xl: 20
        readonly property int xxl: 24
        readonly property int xxxl: 32
        readonly property int display: 48
    }

    readonly property var spacing: QtObject {
        readonly property int xs: 4
        readonly property int sm: 8
        readonly property int md: 12
        readonly property int lg: 16
        readonly property int xl: 20
        readonly property int xxl: 24
        readonly property int xxxl: 30
        readonly property int huge: 40
    }

    readonly property var radius: QtObject {
        readonly property int xs: 4
        readonly property int sm: 6
        readonly property int md: 8
        readonly property int lg: 12
        readonly property int xl: 16
        readonly property int xxl: 18
    }

    // The veil over the window's background picture; the reader picks the pair of its theme.
    readonly property var overlayMask: QtObject {
        readonly property color dark: "#000000"
        readonly property color light: "#ffffff"
        readonly property real opacityDark: 0.3
        readonly property real opacityLight: 0.5
    }

    readonly property var borderWidths: QtObject {
        readonly property real thin: 1
        readonly property real normal: 1.5
        readonly property real thick: 2
    }

    readonly property var shadows: QtObject {
        readonly property var sm: QtObject {
            readonly property int horizontalOffset: 0
            readonly property int verticalOffset: 1
            readonly property int radius: 4
            readonly property int samples: 9
            readonly property color color: style.isDarkMode ? "#4D000000" : "#0D000000"
        }
        readonly property var md: QtObject {
            readonly property int horizontalOffset: 0
            readonly property int verticalOffset: 2
            readonly property int radius: 8
            readonly property int samples: 17
            readonly property color color: style.isDarkMode ? "#66000000" : "#1A000000"
        }
        readonly property var lg: QtObject {
            readonly property int horizontalOffset: 0
            readonly property int verticalOffset: 4
            readonly property int radius: 12
            readonly property int samples: 25
            readonly property color color: style.isDarkMode ? "#80000000" : "#26000000"
        }
    }

    readonly property var durations: QtObject {
        readonly property int fast: 150
        readonly property int normal: 300
        readonly property int slow: 500
        readonly property int themeSwitch: 600
    }

    // Light feedback (colour, border) is immediate; heavy feedback (scaling, pop-ups, sliding
    // highlights) waits for the pointer to rest.
    readonly property var interactions: QtObject {
        readonly property int hoverIntentDelay: 180
        readonly property int sliderIntentDelay: 55
        readonly property int previewIntentDelay: 300
        readonly property int popupHideDelay: 100
        readonly property int safeCursorGap: 15
    }

    readonly property var easings: QtObject {
        readonly property int easeOut: Easing.OutCubic
        readonly property int easeIn: Easing.InCubic
        readonly property int easeInOut: Easing.InOutCubic
    }

    readonly property var sizes: QtObject {
        readonly property int checkbox: 22
        readonly property int radioButton: 20
        readonly property int radioButtonIndicator: 10
        readonly property int statusIcon: 26
    }

    readonly property var iconColors: QtObject {
        readonly property color primary: style.isDarkMode ? "#f1f5f9" : "#1e293b"
        readonly property color secondary: style.isDarkMode ? "#cbd5e1" : "#475569"
        readonly property color disabled: style.isDarkMode ? "#64748b" : "#cbd5e1"
    }

    readonly property var titleBar: QtObject {
        readonly property int fontSize: 13
        readonly property color hoverOverlayDark: "#1affffff"
        readonly property color hoverOverlayLight: "#1a000000"
        readonly property color closeButton: "#c42b1c"
    }

    readonly property var opacities: QtObject {
        readonly property real subtle: 0.3
        readonly property real light: 0.5
        readonly property real medium: 0.8
    }

    // WCAG 2 contrast of two opaque colours (1 to 21); AA asks 4.5 for text, 3 for pictures.
    function relativeLuminance(value) {
        const c = Qt.color(value)
        const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }

    function contrastRatio(first, second) {
        const a = relativeLuminance(first)
        const b = relativeLuminance(second)
        return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)
    }

    // The text colour that reads best on a background: white or the dark ink, else black.
    function readableOn(background) {
        const light = "#ffffff"
        const dark = "#0f172a"
        const best = contrastRatio(light, background) >= contrastRatio(dark, background) ? light : dark
        return contrastRatio(best, background) >= 4.5 ? best : "#000000"
    }

    // An accent used as text on a background: the accent where it reads (4.5:1), else the
    // theme's text colour.
    function accentTextOn(accent, background) {
        return contrastRatio(accent, background) >= 4.5 ? accent : colors.textPrimary
    }
}
