import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import CorvaneUi
import "../styles"

// Asks what closing the window means when no export runs: minimise to the tray, exit, or
// cancel, with a box to remember the choice. The arrow keys move a keyboard selection over the
// buttons, Tab switches to the check box; exit plays a red fill from its button first.
//
// On a desktop without a system tray there is no tray to minimise to: the first button then
// minimises the window and says so, and the selection starts on exit, what closing a window
// means there.
SliderDialogBase {
    id: root

    // Whether the desktop shows a system tray; asked again at every opening unless the owner
    // sets it and turns followDesktopTray off.
    property bool trayAvailable: true
    property bool followDesktopTray: true
    property bool rememberChoice: false
    property string focusArea: "button"
    property bool exitAnimationRunning: false
    property bool cancelPending: false
    readonly property int exitFillDuration: AppStyle.durations.normal
    property real exitFillTargetSize: 0
    property real exitFillOriginX: 0
    property real exitFillOriginY: 0

    signal minimizeToTray(bool remember)
    signal exitApp(bool remember)
    signal canceled

    title: qsTr("关闭程序")
    message: trayAvailable ? qsTr("您可以选择最小化到系统托盘以保持后台运行，或者完全退出程序。")
                           : qsTr("您可以选择最小化窗口以保持后台运行，或者完全退出程序。")
    buttonSpecs: [
        {
            text: trayAvailable ? qsTr("最小化到托盘") : qsTr("最小化窗口"),
            color: AppStyle.colors.primary,
            action: function() { root.minimizeToTray(root.rememberChoice) }
        },
        { isSeparator: true },
        {
            text: qsTr("退出程序"),
            color: AppStyle.colors.danger,
            action: function() { root.playExitFillAndExit() }
        },
        { isSeparator: true },
        {
            text: qsTr("取消"),
            color: AppStyle.colors.textSecondary,
            action: function() {
                root.cancelPending = true
                root.closeWithAnimation()
            }
        }
    ]

    extraContentSource: Component {
        RowLayout {
            id: rememberLayout

            spacing: AppStyle.spacing.sm

            CheckBox {
                id: rememberCheckBox

                objectName: "rememberCheckBox"
                // Its focus is the dialog's virtual "checkbox" area, not the keyboard focus.
                focusPolicy: Qt.NoFocus
                checked: root.rememberChoice
                // The label is the Text beside it: the box is only as wide as its indicator.
                implicitWidth: leftPadding + indicator.implicitWidth + rightPadding
                onClicked: root.rememberChoice = checked

                indicator: Rectangle {
                    implicitWidth: 22
                    implicitHeight: 22
                    x: rememberCheckBox.leftPadding
                    y: (rememberCheckBox.height - height) / 2
                    radius: AppStyle.radius.xs
                    color: rememberCheckBox.checked ? AppStyle.colors.primary : "transparent"
                    border.color: rememberCheckBox.checked || root.focusArea === "checkbox"
                                  ? AppStyle.colors.primary : AppStyle.colors.textSecondary
                    border.width: root.focusArea === "checkbox" ? 2.5 : 1.5

                    Behavior on color {
                        ColorAnimation {
                            duration: AppStyle.durations.fast
                            easing.type: Easing.Linear
                        }
                    }
                    Behavior on border.color {
                        ColorAnimation {
                            duration: AppStyle.durations.fast
                            easing.type: Easing.Linear
                        }
                    }
                    Behavior on border.width {
                        NumberAnimation {
                            duration: AppStyle.durations.fast
                            easing.type: Easing.Linear
                        }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: "\u2713"
                        font.pixelSize: AppStyle.fontSizes.md
                        font.bold: true
                        color: AppStyle.colors.textOnPrimary
                        visible: rememberCheckBox.checked
                    }
                }
            }

            Text {
                text: qsTr("记住我的选择")
                font.pixelSize: AppStyle.fontSizes.sm
                color: AppStyle.colors.textSecondary
            }

            // Takes the rest of the row, so the box and its label stay together on the left.
            Item {
                Layout.fillWidth: true
            }
        }
    }

    // A disc of the danger colour that spreads from the exit button over the box; the box does
    // not clip it.
    Rectangle {
        id: exitFillOverlay

        objectName: "exitFillOverlay"
        parent: root.dialogBox ? root.dialogBox : root
        z: 30
        x: parent ? parent.width / 2 : 0
        y: parent ? parent.height / 2 : 0
        width: 0
        height: 0
        radius: width / 2
        color: AppStyle.colors.danger
        opacity: 0
        visible: opacity > 0 || root.exitAnimationRunning
    }

    ParallelAnimation {
        id: exitFillAnimation

        NumberAnimation {
            target: exitFillOverlay
            property: "opacity"
            from: 0
            to: 0.92
            duration: root.exitFillDuration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: exitFillOverlay
            property: "width"
            to: root.exitFillTargetSize
            duration: root.exitFillDuration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: exitFillOverlay
            property: "height"
            to: root.exitFillTargetSize
            duration: root.exitFillDuration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: exitFillOverlay
            property: "x"
            to: root.exitFillOriginX - root.exitFillTargetSize / 2
            duration: root.exitFillDuration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: exitFillOverlay
            property: "y"
            to: root.exitFillOriginY - root.exitFillTargetSize / 2
            duration: root.exitFillDuration
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: root.dialogBox
            property: "scale"
            to: 1.015
            duration: root.exitFillDuration
            easing.type: Easing.OutCubic
        }
    }

    Timer {
        id: exitFillCommitTimer

        interval: root.exitFillDuration
        repeat: false
        onTriggered: {
            root.exitAnimationRunning = false
            root.exitApp(root.rememberChoice)
        }
    }

    Connections {
        target: root

        function onCloseAnimationFinished() {
            if (root.cancelPending) {
                root.cancelPending = false
                root.canceled()
            }
        }
    }

    Component.onCompleted: {
        if (followDesktopTray)
            trayAvailable = DesktopTray.available()
    }

    function open() {
        if (followDesktopTray)
            trayAvailable = DesktopTray.available()
        // A changed answer makes the buttons again: they are laid out before one is selected.
        buttonColLayout.ensurePolished()
        cancelPending = false
        visible = true
        resetExitFill()
        dialogBox.rotation = 0
        dialogBox.scale = 1.0
        dialogBox.opacity = 1.0
        dialogBoxTranslate.y = 0
        // The first button (minimise), or exit where there is no tray.
        const specIndex = getSpecIndexForButton(trayAvailable ? 0 : 1)
        const button = buttonColLayout.children[specIndex]
                ? buttonColLayout.children[specIndex].actualButton : null
        if (button) {
            selectedButton = button
            updateSlider(button, buttonSpecs[specIndex].color)
        }
        focusArea = "button"
        root.forceActiveFocus()
    }

    // Record indices of the buttons (separators skipped), in order.
    function buttonSpecIndices() {
        const indices = []
        for (let i = 0; i < buttonSpecs.length; ++i) {
            if (!buttonSpecs[i].isSeparator)
                indices.push(i)
        }
        return indices
    }

    function getSpecIndexForButton(buttonIndex) {
        const indices = buttonSpecIndices()
        return buttonIndex >= 0 && buttonIndex < indices.length ? indices[buttonIndex] : -1
    }

    function getButtonSpecByIndex(index) {
        const specIndex = getSpecIndexForButton(index)
        return specIndex >= 0 ? buttonSpecs[specIndex] : null
    }

    function getButtonByIndex(index) {
        const specIndex = getSpecIndexForButton(index)
        if (specIndex < 0 || !buttonColLayout.children[specIndex])
            return null
        return buttonColLayout.children[specIndex].actualButton
    }

    function resetExitFill() {
        exitFillAnimation.stop()
        exitFillCommitTimer.stop()
        exitAnimationRunning = false
        exitFillOverlay.opacity = 0
        exitFillOverlay.width = 0
        exitFillOverlay.height = 0
        exitFillOverlay.x = (dialogBox ? dialogBox.width : root.width) / 2
        exitFillOverlay.y = (dialogBox ? dialogBox.height : root.height) / 2
    }

    function exitFillDiameterFromOrigin(originX, originY) {
        const w = dialogBox ? dialogBox.width : root.width
        const h = dialogBox ? dialogBox.height : root.height
        const corners = [[0, 0], [w, 0], [0, h], [w, h]]
        let farthest = 0
        for (let i = 0; i < corners.length; ++i)
            farthest = Math.max(farthest, Math.hypot(corners[i][0] - originX, corners[i][1] - originY))
        return farthest * 2 + AppStyle.spacing.xl
    }

    function playExitFillAndExit() {
        if (exitAnimationRunning)
            return
        const box = dialogBox ? dialogBox : root
        const exitButton = getButtonByIndex(1)
        const origin = exitButton ? exitButton.mapToItem(box, exitButton.width / 2,
                                                         exitButton.height / 2)
                                  : Qt.point(box.width / 2, box.height / 2)
        exitFillTargetSize = exitFillDiameterFromOrigin(origin.x, origin.y)
        exitFillOriginX = origin.x
        exitFillOriginY = origin.y
        exitFillOverlay.x = origin.x
        exitFillOverlay.y = origin.y
        exitFillOverlay.width = 0
        exitFillOverlay.height = 0
        exitFillOverlay.opacity = 0
        exitAnimationRunning = true
        exitFillAnimation.restart()
        exitFillCommitTimer.restart()
    }

    // Record index of the keyboard selection, or 0 when no button is selected.
    function selectedSpecIndex() {
        for (let i = 0; i < buttonSpecs.length; ++i) {
            if (!buttonSpecs[i].isSeparator && buttonColLayout.children[i]
                    && buttonColLayout.children[i].actualButton === selectedButton
                    && selectedButton !== null)
                return i
        }
        return 0
    }

    function selectSpec(index) {
        const button = buttonColLayout.children[index] ? buttonColLayout.children[index].actualButton
                                                       : null
        if (!button)
            return
        selectedButton = button
        updateSlider(button, buttonSpecs[index].color)
    }

    function selectPreviousButton() {
        for (let i = selectedSpecIndex() - 1; i >= 0; --i) {
            if (!buttonSpecs[i].isSeparator) {
                selectSpec(i)
                return
            }
        }
    }

    function selectNextButton() {
        for (let i = selectedSpecIndex() + 1; i < buttonSpecs.length; ++i) {
            if (!buttonSpecs[i].isSeparator) {
                selectSpec(i)
                return
            }
        }
    }

    function activateSelectedButton() {
        if (!selectedButton)
            return
        for (let i = 0; i < buttonSpecs.length; ++i) {
            if (buttonColLayout.children[i]
                    && buttonColLayout.children[i].actualButton === selectedButton) {
                if (typeof buttonSpecs[i].action === "function")
                    buttonSpecs[i].action()
                return
            }
        }
    }

    Keys.onPressed: function(event) {
        const inButtons = focusArea === "button"
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Left:
            if (inButtons)
                selectPreviousButton()
            event.accepted = true
            break
        case Qt.Key_Down:
        case Qt.Key_Right:
            if (inButtons)
                selectNextButton()
            event.accepted = true
            break
        case Qt.Key_Tab:
            if (inButtons) {
                focusArea = "checkbox"
                hideSlider()
            } else {
                focusArea = "button"
                if (selectedButton)
                    updateSlider(selectedButton, buttonSpecs[selectedSpecIndex()].color)
            }
            event.accepted = true
            break
        case Qt.Key_Space:
            if (!inButtons)
                rememberChoice = !rememberChoice
            event.accepted = !inButtons
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (inButtons)
                activateSelectedButton()
            else
                rememberChoice = !rememberChoice
            event.accepted = true
            break
        case Qt.Key_Escape:
            // Left to the window, whose Esc shortcut closes the dialog.
            event.accepted = false
            break
        default:
            event.accepted = true
            break
        }
    }
}
