import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The close flow of the window controller over the real configuration service, the real export
// progress view model (a real run that waits on the loopback server keeps isExporting true) and
// the real confirmation and exit dialogs: what a close request and Esc do in each situation.
Item {
    id: host

    // Handed on under another name: inside the controller "configService" is its own property.
    property var configuration: configService

    width: 800
    height: 600

    ApplicationWindow {
        id: controlledWindow

        width: 900
        height: 640
        visible: true

        WindowController {
            id: controller

            window: controlledWindow
            configService: host.configuration
            exportProgressController: exportProgressViewModel
            closeConfirmDialog: confirmDialog
            exitOptionDialog: exitDialog
        }

        onClosing: function (close) {
            controller.handleClosing(close)
        }

        ConfirmDialog {
            id: confirmDialog
        }

        ExitDialog {
            id: exitDialog
        }
    }

    SignalSpy {
        id: acceptedSpy
        target: confirmDialog
        signalName: "accepted"
    }
    SignalSpy {
        id: rejectedSpy
        target: confirmDialog
        signalName: "rejected"
    }
    SignalSpy {
        id: canceledSpy
        target: exitDialog
        signalName: "canceled"
    }

    TestCase {
        id: testCase

        name: "WindowController"
        when: windowShown

        function startHangingExport() {
            exportTest.serveHangingComponent("C2040")
            exportProgressViewModel.startExport(["C2040"], exportTest.temporaryFolder(),
                                                "closeflow", true, true, false, 1, 0, false, false,
                                                false, false, false)
            tryCompare(exportProgressViewModel, "isExporting", true, 10000)
        }

        function stopExport() {
            if (exportProgressViewModel.isExporting) {
                exportProgressViewModel.cancelExport()
                tryCompare(exportProgressViewModel, "isExporting", false, 10000)
            }
        }

        function init() {
            configService.setExitPreference("")
            controller.forceExitRequested = false
            confirmDialog.close()
            exitDialog.close()
            controlledWindow.showNormal()
            tryCompare(controlledWindow, "visibility", Window.Windowed, 5000)
            acceptedSpy.clear()
            rejectedSpy.clear()
            canceledSpy.clear()
        }

        function cleanup() {
            stopExport()
            confirmDialog.close()
            exitDialog.close()
        }

        // One row per situation of the close-flow table, checked in its order: what the close
        // button (or a close from the window system) and Esc lead to.
        function test_closeFlow_data() {
            return [{
                    "tag": "confirmation open",
                    "setup": "confirmOpen",
                    "close": "confirmOpen",
                    "esc": "nothingOpen"
                }, {
                    "tag": "exit dialog open",
                    "setup": "exitOpen",
                    "close": "exitOpen",
                    "esc": "nothingOpen"
                }, {
                    "tag": "export running",
                    "setup": "exporting",
                    "close": "confirmOpen",
                    "esc": "confirmOpen"
                }, {
                    "tag": "export running with exit remembered",
                    "setup": "exportingExit",
                    "close": "confirmOpen",
                    "esc": "confirmOpen"
                }, {
                    "tag": "minimize remembered",
                    "setup": "minimize",
                    "close": "minimized",
                    "esc": "exitOpen"
                }, {
                    "tag": "exit remembered",
                    "setup": "exit",
                    "close": "exited",
                    "esc": "exitOpen"
                }, {
                    "tag": "nothing remembered",
                    "setup": "none",
                    "close": "exitOpen",
                    "esc": "exitOpen"
                }]
        }

        function arrange(setup) {
            if (setup === "confirmOpen")
                confirmDialog.open()
            else if (setup === "exitOpen")
                exitDialog.open()
            else if (setup === "exporting")
                startHangingExport()
            else if (setup === "exportingExit") {
                configService.setExitPreference("exit")
                startHangingExport()
            } else if (setup === "minimize" || setup === "exit")
                configService.setExitPreference(setup)
        }

        function verifyOutcome(outcome) {
            if (outcome === "confirmOpen") {
                tryCompare(confirmDialog, "visible", true, 5000)
                compare(exitDialog.visible, false)
                compare(controlledWindow.visible, true)
            } else if (outcome === "exitOpen") {
                tryCompare(exitDialog, "visible", true, 5000)
                compare(confirmDialog.visible, false)
                compare(controlledWindow.visible, true)
            } else if (outcome === "nothingOpen") {
                tryCompare(confirmDialog, "visible", false, 5000)
                tryCompare(exitDialog, "visible", false, 5000)
                compare(controlledWindow.visible, true)
            } else if (outcome === "minimized") {
                tryCompare(controlledWindow, "visibility", Window.Minimized, 5000)
                compare(exitDialog.visible, false)
                compare(confirmDialog.visible, false)
            } else if (outcome === "exited") {
                compare(controller.forceExitRequested, true)
                tryCompare(controlledWindow, "visible", false, 5000)
            }
        }

        function test_closeFlow(data) {
            // The close button.
            arrange(data.setup)
            controller.requestClose()
            verifyOutcome(data.close)
            compare(acceptedSpy.count, 0)
            compare(rejectedSpy.count, 0)

            // A close from the window system takes the same road.
            init()
            arrange(data.setup)
            controlledWindow.close()
            verifyOutcome(data.close)

            // Esc.
            init()
            arrange(data.setup)
            controller.handleEsc()
            verifyOutcome(data.esc)
            // Esc closes a dialog without any of its signals.
            compare(acceptedSpy.count, 0)
            compare(rejectedSpy.count, 0)
            compare(canceledSpy.count, 0)
        }

        function test_confirmingDuringAnExportCancelsIt() {
            startHangingExport()
            controller.requestClose()
            tryCompare(confirmDialog, "visible", true, 5000)
            controller.confirmExit()
            compare(controller.forceExitRequested, true)
            tryCompare(exportProgressViewModel, "isExporting", false, 10000)
            tryCompare(controlledWindow, "visible", false, 5000)
            compare(confirmDialog.visible, false)
        }

        function test_resumingKeepsTheExportRunning() {
            startHangingExport()
            controller.requestClose()
            tryCompare(confirmDialog, "visible", true, 5000)
            controller.resumeExport()
            compare(confirmDialog.visible, false)
            compare(controller.forceExitRequested, false)
            compare(exportProgressViewModel.isExporting, true)
            compare(controlledWindow.visible, true)
        }

        function test_confirmingAfterTheExportEndedCancelsNothing() {
            startHangingExport()
            controller.requestClose()
            tryCompare(confirmDialog, "visible", true, 5000)
            stopExport()
            controller.confirmExit()
            tryCompare(controlledWindow, "visible", false, 5000)
            compare(exportProgressViewModel.isExporting, false)
        }
    }
}
