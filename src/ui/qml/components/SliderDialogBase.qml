import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import "../styles"

// The base of every in-window dialog: an optional dimming overlay over the parent, a centred
// box with a title, a message, optional content above and below a column of buttons built from
// `buttonSpecs`, and a translucent highlight (the slider) that springs from button to button.
//
// A record of `buttonSpecs` is { text, color, action, objectName, visible } for a button or
// { isSeparator: true, visible } for a divider. Changing any value the list reads rebuilds every
// button.
FocusScope {
    id: root

    property bool hasOverlay: false
    property Component mainContentSource: null
    property Component extraContentSource: null
    readonly property int buttonHeight: 48
    readonly property real sliderOpacity: 0.25
    readonly property int hoverScaleDelay: AppStyle.interactions.sliderIntentDelay
    readonly property int sliderVelocitySettleDelay: 70
    property bool sliderVisible: false
    property real sliderTargetY: AppStyle.spacing.sm
    property real sliderPreviousY: AppStyle.spacing.sm
    property real sliderVelocity: 0
    readonly property real sliderStretch: Math.min(buttonHeight * 0.5,
                                                   Math.abs(sliderBackground.y - sliderTargetY) * 0.15
                                                   + sliderVelocity * 0.06)
    readonly property real sliderMotionAmount: Math.min(1, sliderStretch / (buttonHeight * 0.5))
    readonly property real sliderMovingOpacity: Math.max(0.2,
                                                         sliderOpacity - sliderMotionAmount * 0.05)
    property Item activeButton: null
    property Item selectedButton: null
    property string title: qsTr("对话框")
    property string message: qsTr("提示信息")
    property alias dialogBox: dialogBox
    property alias dialogBoxTranslate: dialogBoxTranslate
    property alias buttonColLayout: buttonColLayout
    property alias showAnimation: showAnim
    property var buttonSpecs: []

    signal closeAnimationFinished

    anchors.fill: parent
    visible: false
    z: 9999
    focus: visible

    function mixColor(fromColor, toColor, amount) {
        const t = Math.max(0, Math.min(1, amount))
        const from = Qt.color(fromColor)
        const to = Qt.color(toColor)
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                       from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t)
    }

    // The label colour that reads best on the slider where it rests: the slider and its glow
    // tint the dialog by about half of the slider's colour, so the choice holds for a tint of
    // 0.45 to 0.75.
    function readableOnSlider(sliderColor) {
        const base = dialogBox.color
        const candidates = [AppStyle.colors.textPrimary, "#ffffff", "#0f172a", "#000000"]
        let best = candidates[0]
        let bestRatio = -1
        for (let i = 0; i < candidates.length; ++i) {
            const ratio = Math.min(
                        AppStyle.contrastRatio(candidates[i], mixColor(base, sliderColor, 0.45)),
                        AppStyle.contrastRatio(candidates[i], mixColor(base, sliderColor, 0.75)))
            if (ratio > bestRatio + 0.01) {
                best = candidates[i]
                bestRatio = ratio
            }
        }
        return best
    }

    function sliderCoverageForButton(targetButton) {
        if (!targetButton || !buttonBox || sliderBackground.opacity <= 0)
            return 0
        const buttonY = targetButton.mapToItem(buttonBox, 0, 0).y
        const sliderTop = sliderBackground.y
        const sliderBottom = sliderBackground.y + sliderBackground.height
        const buttonBottom = buttonY + buttonHeight
        const overlap = Math.max(0, Math.min(sliderBottom, buttonBottom) - Math.max(sliderTop, buttonY))
        return Math.max(0, Math.min(1, overlap / buttonHeight))
    }

    // The trail and the ghost read the slider's current (perhaps still moving) place before the
    // slider is sent on.
    function updateSlider(targetButton, targetColor) {
        if (!buttonBox || !targetButton)
            return
        const buttonY = targetButton.mapToItem(buttonBox, 0, 0).y
        const currentY = sliderBackground.y
        const travel = Math.abs(buttonY - currentY)

        slotHighlight.y = buttonY
        slotHighlight.color = targetColor
        slotHighlight.opacity = 0.18

        sliderTrail.y = Math.min(buttonY, currentY)
        sliderTrail.height = Math.max(buttonHeight, travel + buttonHeight)
        sliderTrail.color = targetColor
        sliderTrail.opacity = travel > 1 ? 0.06 : 0.025

        sliderGhost.y = currentY
        sliderGhost.color = targetColor
        sliderGhost.opacity = travel > 1 ? 0.035 : 0

        sliderBackground.scale = 0.98
        sliderTargetY = buttonY
        sliderBackground.y = buttonY
        sliderBackground.color = targetColor
        sliderVisible = true
        sliderCompressionTimer.restart()
        activeButton = targetButton
    }

    function hideSlider() {
        sliderVisible = false
        sliderTrail.opacity = 0
        sliderGhost.opacity = 0
        slotHighlight.opacity = 0
        sliderCompressionTimer.stop()
        sliderVelocitySettleTimer.stop()
        sliderBackground.scale = 1.0
        sliderVelocity = 0
        activeButton = null
    }

    function open() {
        hideAnim.stop()
        showAnim.stop()
        visible = true
        overlay.opacity = 0
        dialogBox.opacity = hasOverlay ? 0 : 1.0
        dialogBox.scale = hasOverlay ? 0.9 : 1.0
        dialogBoxTranslate.y = 0
        hideSlider()
        if (hasOverlay) {
            showAnim.start()
        } else {
            dialogBox.rotation = 0
            dialogBox.scale = 1.0
            dialogBox.opacity = 1.0
            dialogBoxTranslate.y = 0
        }
        root.forceActiveFocus()
    }

    function close() {
        hideAnim.stop()
        showAnim.stop()
        visible = false
    }

    function closeWithAnimation() {
        hideAnim.start()
    }

    Timer {
        id: sliderCompressionTimer

        interval: 45
        repeat: false
        onTriggered: sliderBackground.scale = 1.0
    }

    Timer {
        id: sliderVelocitySettleTimer

        interval: root.sliderVelocitySettleDelay
        repeat: false
        onTriggered: {
            root.sliderVelocity = 0
            sliderTrail.opacity = 0
            sliderGhost.opacity = 0
        }
    }

    Rectangle {
        id: overlay

        anchors.fill: parent
        color: AppStyle.isDarkMode ? "#000000" : "#1e293b"
        opacity: 0
        visible: root.hasOverlay

        // Presses, clicks and hovers over the veil reach nothing beneath and keep the dialog open.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {}
        }
    }

    Rectangle {
        id: dialogBox

        anchors.centerIn: parent
        width: root.hasOverlay ? Math.min(root.width * 0.8, 400) : Math.min(root.width * 0.9, 440)
        height: contentCol.implicitHeight + 2 * AppStyle.spacing.xxxl
        color: AppStyle.isDarkMode ? "#1e293b" : "#ffffff"
        radius: AppStyle.radius.xl
        scale: root.hasOverlay ? 0.9 : 1.0
        opacity: root.hasOverlay ? 0 : 1.0
        transform: Translate {
            id: dialogBoxTranslate

            y: 0
        }

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: AppStyle.radius.xl
            border.color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
            border.width: AppStyle.borderWidths.thin
            z: 1
        }

        // The shadow is cast by a copy of the box's fill beneath it.
        Rectangle {
            anchors.fill: parent
            color: dialogBox.color
            radius: AppStyle.radius.xl
            z: -1
            layer.enabled: true
            layer.effect: DropShadow {
                transparentBorder: true
                horizontalOffset: AppStyle.shadows.lg.horizontalOffset
                verticalOffset: AppStyle.shadows.lg.verticalOffset
                radius: AppStyle.shadows.lg.radius
                samples: AppStyle.shadows.lg.samples
                color: AppStyle.shadows.lg.color
            }
        }

        ColumnLayout {
            id: contentCol

            anchors.fill: parent
            anchors.margins: AppStyle.spacing.xxxl
            spacing: AppStyle.spacing.lg

            Text {
                id: titleText

                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                font.pixelSize: AppStyle.fontSizes.xl
                font.bold: true
                color: AppStyle.colors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            Text {
                id: messageText

                Layout.fillWidth: true
                text: root.message
                textFormat: Text.PlainText
                font.pixelSize: AppStyle.fontSizes.md
                color: AppStyle.colors.textSecondary
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.3
            }

            Loader {
                id: mainContentLoader

                Layout.fillWidth: true
                Layout.topMargin: AppStyle.spacing.sm
                sourceComponent: root.mainContentSource
                visible: root.mainContentSource !== null
            }

            Rectangle {
                id: buttonBox

                Layout.fillWidth: true
                Layout.topMargin: AppStyle.spacing.md
                implicitHeight: buttonColLayout.implicitHeight + 2 * AppStyle.spacing.md
                color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.03)
                radius: AppStyle.radius.lg
                border.color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)
                border.width: AppStyle.borderWidths.thin

                Rectangle {
                    id: slotHighlight

                    x: AppStyle.spacing.sm
                    y: AppStyle.spacing.sm
                    z: 0
                    width: buttonBox.width - 2 * AppStyle.spacing.sm
                    height: root.buttonHeight
                    radius: AppStyle.radius.md
                    color: AppStyle.colors.primary
                    opacity: 0

                    Behavior on y {
                        SpringAnimation {
                            spring: 4.5
                            damping: 0.45
                            mass: 1.0
                            epsilon: 0.25
                        }
                    }
                    Behavior on color {
                        ColorAnimation {
                            duration: AppStyle.durations.fast
                            easing.type: AppStyle.easings.easeOut
                        }
                    }
                    Behavior on opacity {
                        NumberAnimation {
                            duration: AppStyle.durations.fast
                            easing.type: AppStyle.easings.easeOut
                        }
                    }
                }

                // The glows stand in for a blurred shadow: their radius follows the motion
                // without rebuilding a shader.
                RectangularGlow {
                    anchors.fill: sliderTrail
                    z: 0.9
                    visible: sliderTrail.opacity > 0
                    opacity: sliderTrail.opacity
                    color: sliderTrail.color
                    cornerRadius: sliderTrail.radius + glowRadius
                    glowRadius: Math.max(0.25, 0.6 - root.sliderMotionAmount * 0.35) * 16
                    spread: 0.1
                }

                Rectangle {
                    id: sliderTrail

                    x: AppStyle.spacing.sm
                    y: sliderBackground.y
                    z: 1
                    width: buttonBox.width - 2 * AppStyle.spacing.sm
                    height: root.buttonHeight
                    radius: AppStyle.radius.md
                    color: AppStyle.colors.primary
                    opacity: 0

                    Behavior on opacity {
                        NumberAnimation {
                            duration: 220
                            easing.type: AppStyle.easings.easeOut
                        }
                    }
                }

                Rectangle {
                    id: sliderGhost

                    x: AppStyle.spacing.sm
                    y: sliderBackground.y
                    z: 1.5
                    width: buttonBox.width - 2 * AppStyle.spacing.sm
                    height: sliderBackground.height
                    radius: AppStyle.radius.md
                    color: AppStyle.colors.primary
                    opacity: 0

                    Behavior on y {
                        NumberAnimation {
                            duration: 55
                            easing.type: Easing.OutCubic
                        }
                    }
                    Behavior on height {
                        NumberAnimation {
                            duration: 55
                            easing.type: Easing.OutCubic
                        }
                    }
                    Behavior on opacity {
                        NumberAnimation {
                            duration: 180
                            easing.type: AppStyle.easings.easeOut
                        }
                    }
                }

                RectangularGlow {
                    anchors.fill: sliderBackground
                    z: 1.9
                    visible: sliderBackground.opacity > 0
                    opacity: sliderBackground.opacity
                    scale: sliderBackground.scale
                    color: sliderBackground.color
                    cornerRadius: sliderBackground.radius + glowRadius
                    glowRadius: Math.max(0.45, 0.9 - root.sliderMotionAmount * 0.4) * 16
                    spread: 0.1
                }

                Rectangle {
                    id: sliderBackground

                    x: AppStyle.spacing.sm
                    y: AppStyle.spacing.sm
                    z: 2
                    width: buttonBox.width - 2 * AppStyle.spacing.sm
                    height: root.buttonHeight + root.sliderStretch
                    radius: AppStyle.radius.md
                    color: AppStyle.colors.primary
                    opacity: root.sliderVisible ? root.sliderMovingOpacity : 0

                    onYChanged: {
                        root.sliderVelocity = Math.min(root.buttonHeight * 2.2,
                                                       Math.abs(y - root.sliderPreviousY))
                        root.sliderPreviousY = y
                        sliderVelocitySettleTimer.restart()
                    }

                    Behavior on y {
                        enabled: root.visible
                        SpringAnimation {
                            spring: 12.0
                            damping: 0.95
                            mass: 1.0
                            epsilon: 0.1
                        }
                    }
                    Behavior on scale {
                        enabled: root.visible
                        NumberAnimation {
                            duration: 130
                            easing.type: Easing.OutBack
                        }
                    }
                    Behavior on color {
                        ColorAnimation {
                            duration: AppStyle.durations.fast
                            easing.type: Easing.OutCubic
                        }
                    }
                    Behavior on opacity {
                        NumberAnimation {
                            duration: 100
                            easing.type: Easing.OutCubic
                        }
                    }

                    Rectangle {
                        id: sliderShine

                        anchors.fill: parent
                        radius: parent.radius
                        color: "#ffffff"
                        opacity: 0

                        SequentialAnimation on opacity {
                            running: root.visible && root.activeButton !== null
                                     && root.selectedButton !== null
                                     && root.activeButton === root.selectedButton
                            loops: Animation.Infinite

                            NumberAnimation {
                                from: 0.04
                                to: 0.16
                                duration: 900
                                easing.type: Easing.InOutSine
                            }
                            NumberAnimation {
                                from: 0.16
                                to: 0.04
                                duration: 900
                                easing.type: Easing.InOutSine
                            }
                        }
                    }
                }

                // As tall as its rows: a taller column would spread the spare height over the
                // rows and move the buttons off the slots the slider rests on (the first at y 8).
                ColumnLayout {
                    id: buttonColLayout

                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.topMargin: AppStyle.spacing.sm
                    height: implicitHeight
                    spacing: 0
                    z: 3

                    Repeater {
                        model: root.buttonSpecs
                        delegate: buttonDelegate
                    }
                }
            }

            Loader {
                id: extraContentLoader

                Layout.fillWidth: true
                Layout.topMargin: AppStyle.spacing.md
                sourceComponent: root.extraContentSource
                visible: root.extraContentSource !== null
            }
        }
    }

    Component {
        id: buttonDelegate

        Loader {
            id: entryLoader

            required property var modelData
            readonly property var specData: modelData
            readonly property bool entryVisible: !specData || specData.visible !== false
            property Item actualButton: item

            Layout.fillWidth: true
            Layout.preferredHeight: !entryVisible ? 0
                                                  : (specData && specData.isSeparator ? 1
                                                                                      : root.buttonHeight)
            visible: entryVisible
            sourceComponent: specData && specData.isSeparator ? separatorComponent : buttonComponent

            onLoaded: {
                if (item.hasOwnProperty("spec"))
                    item.spec = Qt.binding(function() { return entryLoader.specData })
                if (specData && specData.objectName)
                    item.objectName = specData.objectName
            }
        }
    }

    Component {
        id: separatorComponent

        Rectangle {
            color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
        }
    }

    Component {
        id: buttonComponent

        ModernButton {
            id: btn

            property var spec: null
            readonly property bool isSliderButton: true
            readonly property color sliderColor: spec && spec.color !== undefined ? spec.color
                                                                                  : AppStyle.colors.primary
            readonly property string btnText: spec && spec.text !== undefined ? spec.text : ""

            text: btnText
            // The dialog keeps the keyboard itself: a clicked button must not take the focus
            // (and with it Tab, Space and Return) from the dialog's own key handling.
            focusPolicy: Qt.NoFocus
            backgroundColor: "transparent"
            hoverColor: "transparent"
            textColor: {
                // The coverage maps this button into the panel; reading the delegate's place
                // makes the colour follow the layout too (a rebuilt column places its buttons
                // after they are created).
                const placedAt = btn.parent ? btn.parent.y + btn.y : btn.y
                const coverage = placedAt >= 0 ? root.sliderCoverageForButton(btn) : 0
                // On the slider the label takes the colour that reads on the slider's own
                // (4.5:1); off it, the accent only where it reads on the dialog.
                if (coverage > 0.5)
                    return root.readableOnSlider(sliderColor)
                if (root.activeButton === btn || root.selectedButton === btn)
                    return AppStyle.accentTextOn(sliderColor, dialogBox.color)
                return AppStyle.colors.textPrimary
            }
            visualScale: pressed ? 0.95
                                 : ((root.activeButton === btn || root.selectedButton === btn) ? 1.05
                                                                                               : 1.0)

            Behavior on textColor {
                ColorAnimation {
                    duration: AppStyle.durations.fast
                    easing.type: Easing.OutCubic
                }
            }

            onHoveredChanged: {
                if (hovered) {
                    sliderHoverDelayTimer.restart()
                } else {
                    sliderHoverDelayTimer.stop()
                    if (root.activeButton === btn)
                        root.hideSlider()
                }
            }
            onClicked: {
                if (spec && typeof spec.action === "function")
                    spec.action()
            }

            Timer {
                id: sliderHoverDelayTimer

                interval: root.hoverScaleDelay
                repeat: false
                onTriggered: {
                    if (btn.hovered) {
                        root.activeButton = btn
                        root.updateSlider(btn, btn.sliderColor)
                    }
                }
            }
        }
    }

    ParallelAnimation {
        id: showAnim

        running: root.hasOverlay

        NumberAnimation {
            target: overlay
            property: "opacity"
            from: 0
            to: 0.6
            duration: 250
            easing.type: AppStyle.easings.easeOut
        }
        NumberAnimation {
            target: dialogBox
            property: "opacity"
            from: 0
            to: 1
            duration: 250
            easing.type: AppStyle.easings.easeOut
        }
        NumberAnimation {
            target: dialogBox
            property: "scale"
            from: 0.8
            to: 1
            duration: 300
            easing.type: Easing.OutBack
        }
    }

    SequentialAnimation {
        id: hideAnim

        ParallelAnimation {
            NumberAnimation {
                target: overlay
                property: "opacity"
                from: root.hasOverlay ? 0.6 : 0
                to: 0
                duration: 200
                easing.type: Easing.OutQuad
            }
            NumberAnimation {
                target: dialogBox
                property: "opacity"
                from: 1
                to: 0
                duration: 200
                easing.type: Easing.OutQuad
            }
            NumberAnimation {
                target: dialogBoxTranslate
                property: "y"
                from: 0
                to: root.height
                duration: 200
                easing.type: Easing.OutQuad
            }
            NumberAnimation {
                target: dialogBox
                property: "scale"
                from: 1
                to: 0.9
                duration: 200
                easing.type: Easing.OutQuad
            }
        }
        ScriptAction {
            script: {
                root.visible = false
                root.closeAnimationFinished()
            }
        }
    }
}
