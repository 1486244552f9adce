import QtQuick
import QtTest
import CorvaneUi.src.ui.qml.styles 1.0
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

Item {
    id: host

    width: 800
    height: 700

    property bool thirdVisible: true
    property int clicksBeneath: 0

    // The window beneath the dialogs.
    MouseArea {
        anchors.fill: parent
        onClicked: ++host.clicksBeneath
    }
    // What each signal saw: was the dialog still shown when it arrived?
    property var seen: []

    SliderDialogBase {
        id: plainDialog

        title: "Plain"
        message: "Without overlay"
        buttonSpecs: [
            { text: "First", color: AppStyle.colors.primary, objectName: "plainFirst" },
            { isSeparator: true },
            { text: "Second", color: AppStyle.colors.danger, objectName: "plainSecond" },
            { text: "Third", color: AppStyle.colors.success, objectName: "plainThird", visible: host.thirdVisible }
        ]
    }

    ConfirmDialog {
        id: confirmDialog

        onAccepted: host.seen.push("accepted " + visible)
        onRejected: host.seen.push("rejected " + visible)
    }

    CacheDirectoryErrorDialog {
        id: cacheDialog

        onRetrySelection: host.seen.push("retry " + visible)
    }

    DescriptionEditDialog {
        id: descriptionDialog

        onAccepted: function(description) { host.seen.push("saved " + description + " " + visible) }
        onRejected: host.seen.push("rejected " + visible)
    }

    SignalSpy {
        id: plainFinished
        target: plainDialog
        signalName: "closeAnimationFinished"
    }
    SignalSpy {
        id: confirmFinished
        target: confirmDialog
        signalName: "closeAnimationFinished"
    }
    SignalSpy {
        id: cacheFinished
        target: cacheDialog
        signalName: "closeAnimationFinished"
    }
    SignalSpy {
        id: descriptionFinished
        target: descriptionDialog
        signalName: "closeAnimationFinished"
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function init() {
            for (const dialog of [plainDialog, confirmDialog, cacheDialog, descriptionDialog])
                dialog.close()
            for (const spy of [plainFinished, confirmFinished, cacheFinished, descriptionFinished])
                spy.clear()
            host.seen = []
            host.clicksBeneath = 0
            host.thirdVisible = true
            mouseMove(host, 2, 2)
        }

        // Clicks wait for the box to stand still: while it grows a press and its release may
        // land on different places.
        function openDialog(dialog) {
            dialog.open()
            tryCompare(dialog.dialogBox, "scale", 1)
            tryCompare(dialog.dialogBox, "opacity", 1)
        }

        function button(dialog, name) {
            const found = findChild(dialog.buttonColLayout, name)
            verify(found !== null, name)
            return found
        }

        function buttonAt(dialog, index) {
            return dialog.buttonColLayout.children[index].actualButton
        }

        // Without overlay the box stands at once; close() emits nothing.
        function test_baseOpenAndClose() {
            plainDialog.open()
            compare(plainDialog.visible, true)
            compare(plainDialog.dialogBox.opacity, 1.0)
            compare(plainDialog.dialogBox.width, 440)
            compare(plainDialog.sliderVisible, false)
            plainDialog.close()
            compare(plainDialog.visible, false)
            wait(300)
            compare(plainFinished.count, 0)
            plainDialog.open()
            plainDialog.closeWithAnimation()
            compare(plainDialog.visible, true)
            plainFinished.wait(5000)
            compare(plainDialog.visible, false)
        }

        // The veil keeps the pointer from the window and the dialog open; a dialog without one
        // lets clicks beside its box through.
        function test_pointerBesideTheBox() {
            openDialog(confirmDialog)
            mouseClick(host, 10, 10)
            compare(confirmDialog.visible, true)
            compare(host.clicksBeneath, 0)
            confirmDialog.close()
            plainDialog.open()
            mouseClick(host, 10, 10)
            compare(plainDialog.visible, true)
            compare(host.clicksBeneath, 1)
        }

        function test_overlayDialogFadesIn() {
            openDialog(confirmDialog)
            compare(confirmDialog.dialogBox.width, 400)
            tryCompare(confirmDialog.dialogBox, "opacity", 1)
            tryCompare(confirmDialog.dialogBox, "scale", 1)
        }

        function test_hiddenRecordTakesNoRoom() {
            plainDialog.open()
            const third = button(plainDialog, "plainThird")
            compare(third.visible, true)
            const heightWithThird = plainDialog.buttonColLayout.implicitHeight
            host.thirdVisible = false
            tryCompare(plainDialog.buttonColLayout, "implicitHeight", heightWithThird - plainDialog.buttonHeight)
            compare(findChild(plainDialog.buttonColLayout, "plainThird").visible, false)
        }

        // The slider follows the pointer after the hover intent and leaves with it.
        function test_sliderFollowsTheHover() {
            plainDialog.open()
            const first = button(plainDialog, "plainFirst")
            const started = Date.now()
            mouseMove(first, first.width / 2, first.height / 2)
            // Less than the 55 ms hover intent moves nothing.
            if (Date.now() - started < 40)
                compare(plainDialog.activeButton, null)
            tryVerify(function() { return plainDialog.activeButton === first })
            compare(plainDialog.sliderVisible, true)
            const second = button(plainDialog, "plainSecond")
            // On its way the slider stretches, by 24 pixels at most, and settles back.
            let maxStretch = 0
            const record = function() { maxStretch = Math.max(maxStretch, plainDialog.sliderStretch) }
            plainDialog.sliderStretchChanged.connect(record)
            mouseMove(second, second.width / 2, second.height / 2)
            tryVerify(function() { return plainDialog.activeButton === second })
            tryVerify(function() {
                return plainDialog.sliderVelocity === 0 && plainDialog.sliderStretch < 0.5
            })
            plainDialog.sliderStretchChanged.disconnect(record)
            verify(maxStretch > 0 && maxStretch <= 24, "stretched by " + maxStretch)
            tryCompare(plainDialog, "sliderTargetY", second.mapToItem(plainDialog.buttonColLayout.parent, 0, 0).y)
            mouseMove(host, 2, 2)
            tryCompare(plainDialog, "sliderVisible", false)
            compare(plainDialog.activeButton, null)
        }

        function test_mixColorAndCoverage() {
            const mixed = plainDialog.mixColor("#000000", "#ffffff", 0.5)
            verify(Math.abs(mixed.r - 0.5) < 0.01)
            verify(Qt.colorEqual(plainDialog.mixColor("#000000", "#ffffff", 7), "#ffffff"))
            compare(plainDialog.sliderCoverageForButton(null), 0)
        }

        function test_confirmOpensOnCancel() {
            openDialog(confirmDialog)
            const cancel = buttonAt(confirmDialog, 0)
            verify(confirmDialog.activeButton === cancel)
            compare(confirmDialog.selectedButton, null)
            compare(cancel.text, qsTranslate("ConfirmDialog", "取消"))
            // Under the slider, in the colour that reads on it (AA, 4.5:1).
            const expected = Qt.color(confirmDialog.readableOnSlider(AppStyle.colors.textSecondary))
            tryVerify(function() {
                const c = cancel.textColor
                return Math.abs(c.r - expected.r) < 0.01 && Math.abs(c.g - expected.g) < 0.01
                        && Math.abs(c.b - expected.b) < 0.01
            })
            const tinted = confirmDialog.mixColor(confirmDialog.dialogBox.color,
                                                  AppStyle.colors.textSecondary, 0.6)
            verify(AppStyle.contrastRatio(cancel.textColor, tinted) >= 4.5)
        }

        // Confirm: the signal while shown, then hidden at once.
        function test_confirmAccepts() {
            openDialog(confirmDialog)
            mouseClick(buttonAt(confirmDialog, 2))
            compare(host.seen, ["accepted true"])
            compare(confirmDialog.visible, false)
        }

        // Cancel: the signal while shown, then the close animation.
        function test_confirmRejects() {
            openDialog(confirmDialog)
            mouseClick(buttonAt(confirmDialog, 0))
            compare(host.seen, ["rejected true"])
            compare(confirmDialog.visible, true)
            confirmFinished.wait(5000)
            compare(confirmDialog.visible, false)
        }

        function test_confirmEscape() {
            openDialog(confirmDialog)
            keyClick(Qt.Key_Escape)
            compare(host.seen, ["rejected true"])
            confirmFinished.wait(5000)
        }

        function test_confirmLabelsRebuildTheButtons() {
            confirmDialog.confirmText = "Quit"
            confirmDialog.cancelText = "Stay"
            confirmDialog.confirmColor = AppStyle.colors.primary
            compare(buttonAt(confirmDialog, 0).text, "Stay")
            compare(buttonAt(confirmDialog, 2).text, "Quit")
            compare(buttonAt(confirmDialog, 2).sliderColor, AppStyle.colors.primary)
            confirmDialog.confirmText = qsTranslate("ConfirmDialog", "确定")
            confirmDialog.cancelText = qsTranslate("ConfirmDialog", "取消")
            confirmDialog.confirmColor = AppStyle.colors.danger
        }

        function test_cacheDialogRetries() {
            cacheDialog.selectedPath = "/tmp/<b>chosen</b>"
            cacheDialog.rejectionReason = "<img src=\"https://example.invalid/x.png\">"
            openDialog(cacheDialog)
            compare(cacheDialog.sliderVisible, false)
            const path = findChild(cacheDialog, "cacheErrorPathText")
            compare(path.text, "/tmp/<b>chosen</b>")
            compare(path.textFormat, Text.PlainText)
            compare(findChild(cacheDialog, "cacheErrorReasonText").textFormat, Text.PlainText)
            mouseClick(buttonAt(cacheDialog, 0))
            compare(host.seen, ["retry true"])
            cacheFinished.wait(5000)
            compare(cacheDialog.visible, false)
        }

        // A path longer than three lines keeps its head and tail around an ellipsis.
        function test_cacheDialogElidesLongPathsInTheMiddle_data() {
            return [{ tag: "latin", folder: "/folder" }, { tag: "chinese", folder: "/元器件缓存目录" },
                    { tag: "no separators", folder: "abcdefghij" }]
        }

        function test_cacheDialogElidesLongPathsInTheMiddle(data) {
            let longPath = "/home/user"
            for (let i = 0; i < 40; ++i)
                longPath += data.folder + i
            longPath += "/the-end"
            cacheDialog.selectedPath = longPath
            openDialog(cacheDialog)
            const path = findChild(cacheDialog, "cacheErrorPathText")
            verify(path.text.length < longPath.length)
            verify(path.text.indexOf("\u2026") > 0)
            verify(path.text.startsWith("/home/user"))
            verify(path.text.endsWith("/the-end"))
            compare(path.lineCount, 3)
            compare(path.truncated, false)
            // No more than a line's worth of the path is lost to the ellipsis.
            verify(path.text.length > 2 * longPath.length / 40)
        }

        function test_cacheDialogKeepsShortPaths() {
            cacheDialog.selectedPath = "/home/user/cache"
            openDialog(cacheDialog)
            compare(findChild(cacheDialog, "cacheErrorPathText").text, "/home/user/cache")
        }

        function test_descriptionEditing() {
            descriptionDialog.descriptionText = "10k resistor"
            openDialog(descriptionDialog)
            const input = findChild(descriptionDialog, "descriptionInput")
            compare(input.text, "10k resistor")
            verify(descriptionDialog.activeButton === buttonAt(descriptionDialog, 0))
            input.forceActiveFocus()
            input.cursorPosition = input.length
            keyClick(Qt.Key_X)
            compare(descriptionDialog.descriptionText, "10k resistorx")
            mouseClick(buttonAt(descriptionDialog, 2))
            compare(host.seen, ["saved 10k resistorx true"])
            compare(descriptionDialog.visible, false)
        }

        function test_descriptionCancelKeepsTheEdit() {
            descriptionDialog.descriptionText = ""
            openDialog(descriptionDialog)
            const input = findChild(descriptionDialog, "descriptionInput")
            input.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(descriptionDialog.descriptionText, "ab")
            mouseClick(buttonAt(descriptionDialog, 0))
            compare(host.seen, ["rejected true"])
            descriptionFinished.wait(5000)
            compare(descriptionDialog.descriptionText, "ab")
        }
    }
}
