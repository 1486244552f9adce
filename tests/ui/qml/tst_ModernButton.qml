import QtQuick
import QtTest
import CorvaneUi.src.ui.qml.styles 1.0
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

Item {
    id: host

    width: 500
    height: 300

    ModernButton {
        id: button

        x: 100
        y: 100
        width: 200
        text: "Start"
        iconName: "add"
    }

    ModernButton {
        id: plain

        x: 100
        y: 200
        text: "Plain"
    }

    TestCase {
        name: "ModernButton"
        when: windowShown

        function init() {
            mouseMove(host, 5, 5)
            button.enabled = true
            tryCompare(button, "visualScale", 1.0)
        }

        function test_defaults() {
            compare(button.implicitHeight, 44)
            compare(button.backgroundColor, AppStyle.colors.primary)
            compare(button.hoverScaleDelay, 180)
            compare(button.font.pixelSize, 16)
            compare(button.font.bold, true)
            verify(plain.implicitWidth >= 40)
        }

        // The colour changes at once; the enlargement waits for 180 ms of hover.
        function test_growsOnlyAfterHoverIntent() {
            const started = Date.now()
            mouseMove(button, 50, 20)
            verify(button.hovered)
            if (Date.now() - started < 150) {
                compare(button.delayedHoverActive, false)
                compare(button.visualScale, 1.0)
            }
            tryCompare(button, "delayedHoverActive", true)
            // Coarse timers may fire up to 5 % early.
            verify(Date.now() - started >= 170, "enlarged after " + (Date.now() - started) + " ms")
            tryCompare(button, "visualScale", 1.02)
        }

        // A machine too busy to leave before the delay shows the enlargement come and go; the
        // button still ends at its size.
        function test_leavingEarlyKeepsTheSize() {
            const started = Date.now()
            mouseMove(button, 50, 20)
            mouseMove(host, 5, 5)
            const leftInTime = Date.now() - started < 150
            wait(300)
            if (leftInTime) {
                compare(button.delayedHoverActive, false)
                compare(button.visualScale, 1.0)
            }
            tryCompare(button, "delayedHoverActive", false)
            tryCompare(button, "visualScale", 1.0)
        }

        // Press and later hover enlargements scale about the last press point.
        function test_scalesAboutTheLastPressPoint() {
            compare(button.visualScaleOriginX, button.width / 2)
            mouseMove(button, 190, 10)
            mousePress(button, 190, 10)
            compare(button.visualScaleOriginX, 190)
            compare(button.visualScaleOriginY, 10)
            tryCompare(button, "visualScale", 0.95)
            mouseRelease(button, 190, 10)
            mouseMove(host, 5, 5)
            mouseMove(button, 20, 30)
            tryCompare(button, "visualScale", 1.02)
            compare(button.visualScaleOriginX, 190)
            compare(button.visualScaleOriginY, 10)
        }

        function test_disablingDropsTheEnlargement() {
            mouseMove(button, 50, 20)
            tryCompare(button, "delayedHoverActive", true)
            button.enabled = false
            compare(button.delayedHoverActive, false)
            tryCompare(button, "visualScale", 1.0)
        }

        function test_iconOnlyWithAName() {
            const icon = findIcon(plain)
            verify(icon !== null)
            compare(icon.visible, false)
            compare(findIcon(button).visible, true)
        }

        function findIcon(item) {
            const stack = [item.contentItem]
            while (stack.length > 0) {
                const it = stack.pop()
                if (it.hasOwnProperty("iconBasePath"))
                    return it
                for (let i = 0; i < it.children.length; ++i)
                    stack.push(it.children[i])
            }
            return null
        }
    }
}
