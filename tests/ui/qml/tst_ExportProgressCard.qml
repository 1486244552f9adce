import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The export progress card: over the real progress view model at rest and through a run, and
// over a stand-in for stage figures that a real run passes too quickly to catch.
Item {
    id: host

    width: 800
    height: 900

    // Follows the interface language; the texts below are compared in Chinese.
    Text {
        id: languageProbe

        visible: false
        text: qsTranslate("MainWindow", "开始导出")
    }

    // Stage figures held still: fetch done, processing half way, writing not begun.
    QtObject {
        id: heldFigures

        property bool isExporting: true
        property int progress: 55
        property int fetchProgress: 100
        property int processProgress: 50
        property int writeProgress: 0
        property string status: "Exporting components..."
        // The status as the window shows it.
        property string statusText: "正在导出元器件..."
    }

    ExportProgressCard {
        id: realCard

        width: 700
        exportProgressController: exportProgressViewModel
    }

    ExportProgressCard {
        id: heldCard

        y: 400
        width: 700
        exportProgressController: heldFigures
    }

    ExportProgressCard {
        id: bareCard

        y: 700
        width: 700
    }

    TestCase {
        name: "ExportProgressCard"
        when: windowShown

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true);
            tryCompare(languageProbe, "text", "开始导出", 5000);
        }

        function init() {
            exportProgressViewModel.resetExport();
            componentListViewModel.clearComponentList();
            tryCompare(componentListViewModel, "componentCount", 0, 5000);
        }

        function test_atRest() {
            verify(!realCard.visible);
            compare(findChild(realCard, "exportProgressPercentLabel").text, "0%");
            compare(findChild(realCard, "fetchSegment").visible, false);
            verify(!bareCard.visible);
            compare(findChild(bareCard, "exportProgressPercentLabel").text, "0%");
            verify(!findChild(bareCard, "exportStatusLabel").visible);
        }

        function test_heldStageFigures() {
            const bar = findChild(heldCard, "exportProgressBar");
            verify(bar.width > 0);
            tryCompare(findChild(heldCard, "fetchSegment"), "width", bar.width / 3, 10000);
            tryCompare(findChild(heldCard, "processSegment"), "width", bar.width / 6, 10000);
            verify(!findChild(heldCard, "writeSegment").visible);
            compare(findChild(heldCard, "processSegment").x, findChild(heldCard, "fetchSegment").width);
            compare(findChild(heldCard, "exportProgressPercentLabel").text, "55%");
            verify(findChild(heldCard, "fetchStep").isCompleted);
            verify(findChild(heldCard, "processStep").isActive);
            verify(!findChild(heldCard, "writeStep").isActive);
            compare(findChild(heldCard, "fetchConnector").done, true);
            compare(findChild(heldCard, "processConnector").done, false);
        }

        function test_throughARun() {
            exportTest.serveComponent("C2040");
            componentListViewModel.addComponent("C2040");
            tryCompare(componentListViewModel, "componentCount", 1, 10000);
            exportProgressViewModel.startExport(["C2040"], exportTest.temporaryFolder(), "progress_lib", true, true,
                                                false, 3, 0, false, false, false, false, false, "", "", "", 0);
            verify(realCard.visible);
            tryCompare(exportProgressViewModel, "hasCompletedExport", true, 60000);
            // A finished run keeps the card with its full bar.
            verify(realCard.visible);
            compare(findChild(realCard, "exportProgressPercentLabel").text, "100%");
            // The status in the window's language.
            compare(findChild(realCard, "exportStatusLabel").text, exportProgressViewModel.statusText);
            compare(exportProgressViewModel.statusText, "导出成功完成");

            exportProgressViewModel.resetExport();
            verify(!realCard.visible);
            compare(findChild(realCard, "exportProgressPercentLabel").text, "0%");
        }

        function test_refusedRunShowsItsReason() {
            exportTest.serveComponent("C2040");
            componentListViewModel.addComponent("C2040");
            tryCompare(componentListViewModel, "componentCount", 1, 10000);
            const folder = exportTest.temporaryFolder();
            verify(exportTest.lockLibrary(folder, "locked_lib"));
            exportProgressViewModel.startExport(["C2040"], folder, "locked_lib", true, true,
                                                false, 3, 0, false, false, false, false, false, "", "", "", 0);
            tryCompare(exportProgressViewModel, "isExporting", false, 60000);
            exportTest.unlockLibrary();

            // The card stays to say why nothing was written, in place of the status line.
            verify(realCard.visible);
            const box = findChild(realCard, "exportFailureBox");
            verify(box.visible);
            compare(findChild(realCard, "exportFailureTitle").text, "导出未进行，未写入任何文件");
            const reason = findChild(realCard, "exportFailureReason");
            compare(reason.text, exportProgressViewModel.failureReason);
            verify(reason.text.indexOf("正在被另一个转换写入") >= 0);
            verify(reason.text.indexOf("locked_lib") >= 0);
            compare(reason.textFormat, Text.PlainText);
            verify(!findChild(realCard, "exportStatusLabel").visible);
            compare(exportProgressViewModel.resultsList.length, 0);

            // A new start takes the reason away.
            exportProgressViewModel.startExport(["C2040"], folder, "locked_lib", true, true,
                                                false, 3, 0, false, false, false, false, false, "", "", "", 0);
            verify(!box.visible);
            tryCompare(exportProgressViewModel, "hasCompletedExport", true, 60000);
            verify(!box.visible);
            verify(findChild(realCard, "exportStatusLabel").visible);
        }

        function test_statusLineIsPlainText() {
            heldFigures.statusText = "导出失败：<img src=\"https://127.0.0.3/x.png\"><b>bold</b>";
            const label = findChild(heldCard, "exportStatusLabel");
            compare(label.textFormat, Text.PlainText);
            compare(label.text, heldFigures.statusText);
            heldFigures.statusText = "正在导出元器件...";
        }
    }
}
