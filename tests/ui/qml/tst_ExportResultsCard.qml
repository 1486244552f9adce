import QtQuick
import QtQuick.Controls
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The export results card and its rows: filtering without showing hidden rows in between, rows
// of a real run with a failure, the row's buttons, the badges' tool tips and the copy of a part
// number.
Item {
    id: host

    width: 1000
    height: 1400

    // Follows the interface language; the texts below are compared in Chinese.
    Text {
        id: languageProbe

        visible: false
        text: qsTranslate("MainWindow", "开始导出")
    }

    // A results list held still, for publishing series that a real run passes too quickly.
    QtObject {
        id: heldResults

        property bool isExporting: true
        property var resultsList: []
        property string filterMode: "all"
        property int filteredPendingCount: 0
        property int successCount: 0
        property int failureCount: 0
        property bool retrySupported: true
        property var retried: []
        property var removed: []

        function publish(entries) {
            resultsList = entries;
            successCount = entries.filter(e => e.status === "success").length;
            failureCount = entries.filter(e => e.status === "failed").length;
            filteredPendingCount = entries.filter(e => e.status === "pending" || e.status === "in_progress").length;
        }
        function setFilterMode(mode) {
            if (mode === filterMode)
                return;
            filterMode = mode;
        }
        function retryComponent(id) { retried = retried.concat([id]); }
        function removeResult(id) { removed = removed.concat([id]); }
    }

    ExportResultsCard {
        id: heldCard

        width: 900
        exportProgressController: heldResults
    }

    ExportResultsCard {
        id: realCard

        y: 700
        width: 900
        exportProgressController: exportProgressViewModel
    }

    TestCase {
        name: "ExportResultsCard"
        when: windowShown

        // Waits until every layout above the item has placed it (it may have just appeared).
        function settle(item) {
            for (let above = item; above; above = above.parent) {
                if (isPolishScheduled(above))
                    waitForItemPolished(above);
            }
            tryVerify(function () { return item.width > 0 && item.height > 0; }, 5000);
        }

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true);
            tryCompare(languageProbe, "text", "开始导出", 5000);
        }

        function entry(id, status, error) {
            const typeStatus = status === "failed" ? "failed" : status;
            return { componentId: id, status: status, error: error || "", symbolStatus: typeStatus,
                     footprintStatus: typeStatus, model3DStatus: "disabled", previewStatus: "disabled",
                     datasheetStatus: "disabled", symbolSuccess: status === "success",
                     footprintSuccess: status === "success", model3DSuccess: true, previewSuccess: true,
                     datasheetSuccess: true };
        }

        function grid(card) {
            return findChild(card.item, "exportResultsList");
        }

        // The shown row of a part; rows of a replaced list linger a moment.
        function rowFor(card, id) {
            const cells = grid(card).contentItem.children;
            for (let i = 0; i < cells.length; ++i) {
                if (cells[i].inUse && cells[i].objectName === "exportResultItem_" + id)
                    return cells[i];
            }
            return null;
        }

        // Waits for the grid to lay out the row of a part.
        function shownRow(card, id) {
            tryVerify(function () { return rowFor(card, id) !== null; }, 5000, "row " + id + " shows");
            return rowFor(card, id);
        }

        function init() {
            heldResults.isExporting = true;
            heldResults.retrySupported = true;
            heldResults.retried = [];
            heldResults.removed = [];
            heldResults.setFilterMode("all");
            heldResults.publish([]);
        }

        function test_publishUnderAFilterShowsOnlyItsRows() {
            heldResults.publish([entry("C1001", "pending"), entry("C1002", "pending")]);
            verify(heldCard.item !== null);
            const view = grid(heldCard);
            heldResults.setFilterMode("failed");
            tryCompare(view, "count", 0, 10000);

            // Every publish of the run under "失败" shows the failed rows only, never all rows.
            let largest = 0;
            const watch = function () { largest = Math.max(largest, view.count); };
            view.countChanged.connect(watch);
            heldResults.publish([entry("C1001", "failed", "No result"), entry("C1002", "in_progress")]);
            compare(view.count, 1);
            heldResults.publish([entry("C1001", "failed", "No result"), entry("C1002", "success"),
                                 entry("C1003", "pending")]);
            compare(view.count, 1);
            wait(100);
            view.countChanged.disconnect(watch);
            compare(largest, 1);
            verify(shownRow(heldCard, "C1001") !== null);

            // The segment labels count per state.
            compare(findChild(heldCard.item, "exportResultsFilterAllButton").label, "全部 (3)");
            compare(findChild(heldCard.item, "exportResultsFilterExportingButton").label, "导出中 (1)");
            compare(findChild(heldCard.item, "exportResultsFilterSuccessButton").label, "成功 (1)");
            compare(findChild(heldCard.item, "exportResultsFilterFailedButton").label, "失败 (1)");
        }

        function test_modeBurstRunsOneFilterPass() {
            heldResults.publish([entry("C1001", "failed"), entry("C1002", "success"), entry("C1003", "pending")]);
            const view = grid(heldCard);
            compare(view.count, 3);
            mouseClick(findChild(heldCard.item, "exportResultsFilterSuccessButton"));
            mouseClick(findChild(heldCard.item, "exportResultsFilterFailedButton"));
            mouseClick(findChild(heldCard.item, "exportResultsFilterExportingButton"));
            compare(heldResults.filterMode, "exporting");
            tryCompare(view, "count", 1, 10000);
            verify(shownRow(heldCard, "C1003") !== null);
        }

        function test_segmentWithoutEntriesIgnoresClicks() {
            heldResults.publish([entry("C1001", "success")]);
            const failed = findChild(heldCard.item, "exportResultsFilterFailedButton");
            verify(!failed.enabled);
            compare(failed.opacity, 0.4);
            mouseClick(failed);
            compare(heldResults.filterMode, "all");
        }

        function test_retryIsInertWhileAnExportRuns() {
            heldResults.publish([entry("C1001", "failed", "No result")]);
            const row = shownRow(heldCard, "C1001");
            verify(row !== null);
            const retry = findChild(row, "retryResultButton");
            verify(retry.visible);
            verify(!row.retryEnabled);
            compare(retry.opacity, 0.45);
            mouseClick(retry);
            compare(heldResults.retried, []);

            heldResults.isExporting = false;
            verify(row.retryEnabled);
            mouseClick(retry);
            compare(heldResults.retried, ["C1001"]);

            heldResults.retrySupported = false;
            mouseClick(retry);
            compare(heldResults.retried, ["C1001"]);

            mouseClick(findChild(row, "deleteResultButton"));
            compare(heldResults.removed, ["C1001"]);
        }

        function test_rowTextsArePlain() {
            const message = "<img src=\"https://127.0.0.3/tracker.png\"><b>Export failed</b>";
            heldResults.publish([entry("C1001", "failed", message)]);
            const row = shownRow(heldCard, "C1001");
            const label = findChild(row, "resultMessage");
            compare(label.textFormat, Text.PlainText);
            compare(label.text, message);
            verify(label.visible);
            compare(row.overallIcon(), "❌");
            compare(row.statusText("pending", true), "已导出");
            compare(row.statusText("pending", false), "等待中");
            verify(!findChild(row, "model3DBadge").visible);
            verify(findChild(row, "symbolBadge").visible);
        }

        function test_rightClickCopiesThePartNumber() {
            heldResults.publish([entry("C1001", "success")]);
            const row = shownRow(heldCard, "C1001");
            mouseClick(row, 40, 20, Qt.RightButton);
            compare(exportTest.clipboardText(), "C1001");
            tryVerify(function () { return findChild(row, "copyFeedback").visible; }, 10000);
        }

        function test_englishTexts() {
            heldResults.isExporting = false;
            heldResults.publish([entry("C1001", "failed", "No result"), entry("C1002", "success")]);
            LanguageManager.setLanguage("en", true);
            tryCompare(languageProbe, "text", "Start Export", 5000);
            compare(heldCard.item.title, "Export Results");
            compare(findChild(heldCard.item, "exportResultsFilterAllButton").label, "All (2)");
            compare(findChild(heldCard.item, "exportResultsFilterExportingButton").label, "Exporting (0)");
            compare(findChild(heldCard.item, "exportResultsFilterSuccessButton").label, "Success (1)");
            compare(findChild(heldCard.item, "exportResultsFilterFailedButton").label, "Failed (1)");
            const row = shownRow(heldCard, "C1001");
            compare(row.statusText("success", false), "Exported");
            compare(row.statusText("failed", false), "Failed");
            compare(row.statusText("in_progress", false), "Processing");
            compare(row.statusText("skipped", false), "Skipped");
            compare(row.statusText("disabled", false), "Not Enabled");
            compare(row.statusText("pending", false), "Waiting");
            LanguageManager.setLanguage("zh_CN", true);
            tryCompare(languageProbe, "text", "开始导出", 5000);
            compare(findChild(heldCard.item, "exportResultsFilterAllButton").label, "全部 (2)");
        }

        // A badge's tool tip as it shows when the pointer rests on the badge.
        function shownTip(row, name) {
            const badge = findChild(row, name);
            verify(badge !== null, name);
            verify(badge.visible, name);
            settle(badge);
            // A move to where the pointer already is sends no event: it comes from elsewhere.
            // The grid may still move a row it has just made, so the pointer comes again until
            // the tip shows.
            for (let attempt = 0; attempt < 5 && !badge.ToolTip.visible; ++attempt) {
                mouseMove(row, 1, 1);
                mouseMove(badge, badge.width / 2, badge.height / 2);
                for (let waited = 0; waited < 2000 && !badge.ToolTip.visible; waited += 50)
                    wait(50);
            }
            verify(badge.ToolTip.visible, name + " tool tip shows");
            compare(badge.ToolTip.toolTip.text, badge.ToolTip.text);
            compare(badge.ToolTip.text, badge.tipText);
            const text = badge.ToolTip.text;
            mouseMove(row, 4, 4);
            tryVerify(function () { return !badge.ToolTip.visible; }, 5000);
            return text;
        }

        // Every failed type with a reason: the tip says the type, its state and the reason, in
        // the window's language, and follows a switch of the language.
        function test_badgeTipsSayTheReason() {
            failOnWarning(/Invalid arguments/);
            heldResults.isExporting = false;
            const failed = entry("C1001", "failed", "");
            failed.model3DStatus = "failed";
            failed.symbolMessage = "磁盘已满（设备上没有空间）：无法写入文件 /o/L.kicad_sym";
            failed.footprintMessage = "未写入：它的符号未能写入";
            failed.model3DMessage = "磁盘为只读（只读文件系统）：无法写入 STEP 3D 模型";
            failed.previewStatus = "failed";
            heldResults.publish([failed]);
            let row = shownRow(heldCard, "C1001");
            compare(shownTip(row, "symbolBadge"),
                    "符号: 失败：磁盘已满（设备上没有空间）：无法写入文件 /o/L.kicad_sym");
            compare(shownTip(row, "footprintBadge"), "封装: 失败：未写入：它的符号未能写入");
            compare(shownTip(row, "model3DBadge"),
                    "3D模型: 失败：磁盘为只读（只读文件系统）：无法写入 STEP 3D 模型");
            // A failure without a reason says its state alone.
            compare(shownTip(row, "previewBadge"), "预览图: 失败");

            LanguageManager.setLanguage("en", true);
            tryCompare(languageProbe, "text", "Start Export", 5000);
            row = shownRow(heldCard, "C1001");
            compare(shownTip(row, "symbolBadge"),
                    "Symbol: Failed: 磁盘已满（设备上没有空间）：无法写入文件 /o/L.kicad_sym");
            compare(shownTip(row, "previewBadge"), "Preview: Failed");
            LanguageManager.setLanguage("zh_CN", true);
            tryCompare(languageProbe, "text", "开始导出", 5000);
        }

        // A real run whose output folder cannot be made (a file stands in its way): the badges
        // of both libraries say why, in Chinese and, after a switch, in English.
        function test_realRunBadgeTipsSayWhyTheFolderIsNotMade() {
            failOnWarning(/Invalid arguments/);
            exportProgressViewModel.resetExport();
            componentListViewModel.clearComponentList();
            tryCompare(componentListViewModel, "componentCount", 0, 5000);
            exportTest.serveComponent("C2040");
            // Inside a temporary folder, which then goes whole.
            const blocker = exportTest.temporaryFolder() + "/blocker";
            verify(exportTest.replaceWithFile(blocker));
            const output = blocker + "/out";
            exportProgressViewModel.startExport(["C2040"], output, "results_lib", true, true, false,
                                                3, 0, false, false, false, false, false, "", "", "", 0);
            tryCompare(exportProgressViewModel, "isExporting", false, 60000);
            let row = shownRow(realCard, "C2040");
            compare(row.status, "failed");
            const chinese = "路径上有文件挡住了文件夹（不是目录）：无法创建文件夹 " + output;
            compare(row.message, chinese);
            compare(shownTip(row, "symbolBadge"), "符号: 失败：" + chinese);
            compare(shownTip(row, "footprintBadge"), "封装: 失败：" + chinese);

            LanguageManager.setLanguage("en", true);
            tryCompare(languageProbe, "text", "Start Export", 5000);
            const english = "A file is in the way (Not a directory): Cannot create the folder " + output;
            tryCompare(row, "message", english, 5000);
            row = shownRow(realCard, "C2040");
            compare(shownTip(row, "symbolBadge"), "Symbol: Failed: " + english);
            compare(shownTip(row, "footprintBadge"), "Footprint: Failed: " + english);
            LanguageManager.setLanguage("zh_CN", true);
            tryCompare(languageProbe, "text", "开始导出", 5000);
            exportProgressViewModel.resetExport();
        }

        function test_realRunWithAFailure() {
            exportProgressViewModel.resetExport();
            componentListViewModel.clearComponentList();
            tryCompare(componentListViewModel, "componentCount", 0, 5000);
            verify(!realCard.active);
            exportTest.serveComponent("C2040");
            exportTest.serveMissingComponent("C9999999");
            exportProgressViewModel.startExport(["C2040", "C9999999"], exportTest.temporaryFolder(), "results_lib",
                                                true, true, false, 3, 0, false, false, false, false, false, "", "",
                                                "", 0);
            verify(realCard.active);
            tryCompare(exportProgressViewModel, "isExporting", false, 60000);
            const view = grid(realCard);
            tryCompare(view, "count", 2, 5000);
            settle(findChild(realCard.item, "exportResultsFilterFailedButton"));
            mouseClick(findChild(realCard.item, "exportResultsFilterFailedButton"));
            tryCompare(view, "count", 1, 5000);
            const row = shownRow(realCard, "C9999999");
            verify(row !== null);
            compare(row.status, "failed");
            verify(row.message !== "");

            // Deleting the last failed row keeps the mode; the grid empties.
            settle(findChild(row, "deleteResultButton"));
            mouseClick(findChild(row, "deleteResultButton"));
            tryCompare(exportProgressViewModel, "failureCount", 0, 5000);
            tryCompare(view, "count", 0, 5000);
            compare(exportProgressViewModel.filterMode, "failed");
            exportProgressViewModel.resetExport();
            verify(!realCard.active);
        }
    }
}
