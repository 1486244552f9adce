import QtQuick
import QtTest
import CorvaneUi
import CorvaneUi.src.ui.qml.styles 1.0
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

Item {
    id: host

    width: 800
    height: 600
    focus: true

    property int escapesReachingTheWindow: 0
    property int otherKeysReachingTheWindow: 0

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Escape)
            ++escapesReachingTheWindow
        else
            ++otherKeysReachingTheWindow
    }

    // Follows the interface language.
    Text {
        id: languageProbe

        visible: false
        text: qsTranslate("ExitDialog", "退出程序")
    }

    // On a desktop with a system tray, unless a test says otherwise.
    ExitDialog {
        id: dialog

        followDesktopTray: false
        trayAvailable: true
    }

    SignalSpy {
        id: minimizeSpy
        target: dialog
        signalName: "minimizeToTray"
    }
    SignalSpy {
        id: exitSpy
        target: dialog
        signalName: "exitApp"
    }
    SignalSpy {
        id: canceledSpy
        target: dialog
        signalName: "canceled"
    }

    TestCase {
        name: "ExitDialog"
        when: windowShown

        function setLanguage(language) {
            LanguageManager.setLanguage(language, true)
            tryCompare(languageProbe, "text", language === "en" ? "Exit Program" : "退出程序", 5000)
        }

        function initTestCase() {
            setLanguage("zh_CN")
        }

        function cleanup() {
            setLanguage("zh_CN")
        }

        function init() {
            dialog.close()
            dialog.followDesktopTray = false
            dialog.trayAvailable = true
            dialog.rememberChoice = false
            host.escapesReachingTheWindow = 0
            host.otherKeysReachingTheWindow = 0
            minimizeSpy.clear()
            exitSpy.clear()
            canceledSpy.clear()
            mouseMove(host, 2, 2)
            dialog.open()
            verify(dialog.activeFocus)
        }

        function colorsClose(a, b) {
            return Math.abs(a.r - b.r) < 0.01 && Math.abs(a.g - b.g) < 0.01
                    && Math.abs(a.b - b.b) < 0.01 && Math.abs(a.a - b.a) < 0.01
        }

        function selectedIndex() {
            for (let i = 0; i < 3; ++i) {
                if (dialog.getButtonByIndex(i) === dialog.selectedButton)
                    return i
            }
            return -1
        }

        function test_opensOnMinimize() {
            compare(dialog.visible, true)
            compare(dialog.dialogBox.opacity, 1.0)
            compare(dialog.focusArea, "button")
            compare(selectedIndex(), 0)
            verify(dialog.activeButton === dialog.selectedButton)
            compare(dialog.sliderVisible, true)
            tryCompare(dialog.getButtonByIndex(0), "visualScale", 1.05)
            // The label lies under the slider: in the colour that reads on it (AA, 4.5:1).
            tryVerify(function() {
                return colorsClose(dialog.getButtonByIndex(0).textColor,
                                   Qt.color(dialog.readableOnSlider(AppStyle.colors.primary)))
            })
            const tinted = dialog.mixColor(dialog.dialogBox.color, AppStyle.colors.primary, 0.6)
            verify(AppStyle.contrastRatio(dialog.getButtonByIndex(0).textColor, tinted) >= 4.5)
            compare(dialog.getButtonByIndex(3), null)
            compare(dialog.getSpecIndexForButton(2), 4)
            compare(dialog.getButtonSpecByIndex(1).color, AppStyle.colors.danger)
        }

        function test_keyboard_data() {
            return [
                { tag: "down", keys: [Qt.Key_Down], selected: 1, area: "button", remember: false },
                { tag: "right", keys: [Qt.Key_Right], selected: 1, area: "button", remember: false },
                { tag: "down down", keys: [Qt.Key_Down, Qt.Key_Down], selected: 2, area: "button", remember: false },
                { tag: "no wrap at the end", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down], selected: 2, area: "button", remember: false },
                { tag: "no wrap at the start", keys: [Qt.Key_Up], selected: 0, area: "button", remember: false },
                { tag: "down left", keys: [Qt.Key_Down, Qt.Key_Left], selected: 0, area: "button", remember: false },
                { tag: "tab", keys: [Qt.Key_Tab], selected: 0, area: "checkbox", remember: false, slider: false },
                { tag: "tab tab", keys: [Qt.Key_Tab, Qt.Key_Tab], selected: 0, area: "button", remember: false, slider: true },
                { tag: "arrows ignored on the box", keys: [Qt.Key_Tab, Qt.Key_Down, Qt.Key_Tab], selected: 0, area: "button", remember: false },
                { tag: "space on the buttons", keys: [Qt.Key_Space], selected: 0, area: "button", remember: false, otherKeys: 1 },
                { tag: "space on the box", keys: [Qt.Key_Tab, Qt.Key_Space], selected: 0, area: "checkbox", remember: true },
                { tag: "return on the box", keys: [Qt.Key_Tab, Qt.Key_Return], selected: 0, area: "checkbox", remember: true, minimized: 0 },
                { tag: "enter on the box twice", keys: [Qt.Key_Tab, Qt.Key_Enter, Qt.Key_Enter], selected: 0, area: "checkbox", remember: false },
                { tag: "return on minimise", keys: [Qt.Key_Return], selected: 0, area: "button", remember: false, minimized: 1 },
                { tag: "letters swallowed", keys: [Qt.Key_A, Qt.Key_F5], selected: 0, area: "button", remember: false, otherKeys: 0 },
                { tag: "escape left to the window", keys: [Qt.Key_Escape], selected: 0, area: "button", remember: false, escapes: 1 }
            ]
        }

        function test_keyboard(data) {
            for (let i = 0; i < data.keys.length; ++i)
                keyClick(data.keys[i])
            compare(selectedIndex(), data.selected)
            compare(dialog.focusArea, data.area)
            compare(dialog.rememberChoice, data.remember)
            if (data.slider !== undefined)
                compare(dialog.sliderVisible, data.slider)
            if (data.minimized !== undefined)
                compare(minimizeSpy.count, data.minimized)
            compare(host.otherKeysReachingTheWindow, data.otherKeys !== undefined ? data.otherKeys : 0)
            compare(host.escapesReachingTheWindow, data.escapes !== undefined ? data.escapes : 0)
            compare(exitSpy.count, 0)
            compare(dialog.visible, true)
        }

        // Minimise is reported at once and leaves the dialog open for its owner to close.
        function test_minimizeSignalsAndStaysOpen() {
            dialog.rememberChoice = true
            mouseClick(dialog.getButtonByIndex(0))
            compare(minimizeSpy.count, 1)
            compare(minimizeSpy.signalArguments[0][0], true)
            compare(dialog.visible, true)
        }

        // Return acts on the keyboard selection, not on the hovered button.
        function test_returnActsOnTheSelectionNotTheHover() {
            mouseMove(dialog.getButtonByIndex(2))
            tryVerify(function() { return dialog.activeButton === dialog.getButtonByIndex(2) })
            compare(selectedIndex(), 0)
            keyClick(Qt.Key_Return)
            compare(minimizeSpy.count, 1)
            compare(canceledSpy.count, 0)
        }

        function test_exitAfterTheFill() {
            dialog.rememberChoice = true
            const started = Date.now()
            mouseClick(dialog.getButtonByIndex(1))
            compare(dialog.exitAnimationRunning, true)
            compare(exitSpy.count, 0)
            // A second activation during the fill does nothing.
            mouseClick(dialog.getButtonByIndex(1))
            exitSpy.wait(5000)
            // Coarse timers may fire up to 5 % early.
            verify(Date.now() - started >= 285, "exit after " + (Date.now() - started) + " ms")
            compare(exitSpy.signalArguments[0][0], true)
            compare(dialog.exitAnimationRunning, false)
            const fill = findChild(dialog.dialogBox, "exitFillOverlay")
            verify(fill !== null)
            verify(fill.width >= dialog.dialogBox.width)
            wait(400)
            compare(exitSpy.count, 1)
        }

        function test_exitByKeyboard() {
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            exitSpy.wait(5000)
            compare(exitSpy.signalArguments[0][0], false)
        }

        function test_openStopsAFill() {
            mouseClick(dialog.getButtonByIndex(1))
            dialog.open()
            compare(dialog.exitAnimationRunning, false)
            wait(450)
            compare(exitSpy.count, 0)
        }

        // Cancel is reported once the box has slid away; the remembered choice stays.
        function test_cancelAfterTheCloseAnimation() {
            dialog.rememberChoice = true
            let visibleWhenCanceled = true
            const onCanceled = function() { visibleWhenCanceled = dialog.visible }
            dialog.canceled.connect(onCanceled)
            mouseClick(dialog.getButtonByIndex(2))
            compare(dialog.cancelPending, true)
            compare(canceledSpy.count, 0)
            compare(dialog.visible, true)
            canceledSpy.wait(5000)
            dialog.canceled.disconnect(onCanceled)
            compare(visibleWhenCanceled, false)
            compare(dialog.cancelPending, false)
            dialog.open()
            compare(dialog.rememberChoice, true)
        }

        function test_withoutATrayExitIsSelected_data() {
            return [
                { tag: "zh_CN", language: "zh_CN", minimise: "最小化窗口", exit: "退出程序",
                  message: "您可以选择最小化窗口以保持后台运行，或者完全退出程序。" },
                { tag: "en", language: "en", minimise: "Minimize Window", exit: "Exit Program",
                  message: "You can minimize the window to keep the program running in the background, or exit it completely." }
            ]
        }

        // Without a tray the first button minimises the window and says so, and the selection
        // starts on exit: Return closes the program.
        function test_withoutATrayExitIsSelected(data) {
            dialog.close()
            setLanguage(data.language)
            dialog.trayAvailable = false
            dialog.open()
            compare(selectedIndex(), 1)
            verify(dialog.activeButton === dialog.getButtonByIndex(1))
            // The slider on it, though the buttons were made again.
            const box = dialog.buttonColLayout.parent
            const exitY = dialog.getButtonByIndex(1).mapToItem(box, 0, 0).y
            verify(exitY > dialog.getButtonByIndex(0).mapToItem(box, 0, 0).y)
            compare(dialog.sliderTargetY, exitY)
            compare(dialog.getButtonByIndex(0).text, data.minimise)
            compare(dialog.getButtonByIndex(1).text, data.exit)
            compare(dialog.message, data.message)
            keyClick(Qt.Key_Return)
            exitSpy.wait(5000)
            compare(minimizeSpy.count, 0)
            // Minimising is still offered.
            dialog.open()
            compare(selectedIndex(), 1)
            mouseClick(dialog.getButtonByIndex(0))
            compare(minimizeSpy.count, 1)
        }

        // With a tray, as before: minimise to the tray is selected.
        function test_withATrayMinimiseIsSelected() {
            compare(selectedIndex(), 0)
            compare(dialog.getButtonByIndex(0).text, "最小化到托盘")
            compare(dialog.message, "您可以选择最小化到系统托盘以保持后台运行，或者完全退出程序。")
        }

        // Following the desktop, the dialog asks at every opening.
        function test_followsTheDesktop() {
            dialog.close()
            dialog.followDesktopTray = true
            dialog.trayAvailable = !DesktopTray.available()
            dialog.open()
            compare(dialog.trayAvailable, DesktopTray.available())
            compare(selectedIndex(), DesktopTray.available() ? 0 : 1)
        }

        // The check box's focus area shows only in its indicator's border.
        function test_tabMarksTheCheckBox() {
            const box = findChild(dialog, "rememberCheckBox")
            compare(box.indicator.border.width, 1.5)
            keyClick(Qt.Key_Tab)
            tryCompare(box.indicator.border, "width", 2.5)
            tryVerify(function() {
                return Qt.colorEqual(box.indicator.border.color, AppStyle.colors.primary)
            })
            keyClick(Qt.Key_Tab)
            tryCompare(box.indicator.border, "width", 1.5)
            compare(dialog.sliderVisible, true)
            verify(dialog.activeButton === dialog.getButtonByIndex(0))
        }

        function test_rememberCheckBoxClick() {
            const box = findChild(dialog, "rememberCheckBox")
            verify(box !== null)
            mouseClick(box)
            compare(dialog.rememberChoice, true)
            mouseClick(box)
            compare(dialog.rememberChoice, false)
        }
    }
}
