import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The export statistics card over the real progress view model: the success rate of a run
// with a failure, and the clear-cache dialog moving the real cache entries to the trash.
Item {
    id: host

    width: 900
    height: 900

    // Follows the interface language; the texts below are compared in Chinese.
    Text {
        id: languageProbe

        visible: false
        text: qsTranslate("MainWindow", "开始导出")
    }

    ExportStatisticsCard {
        id: card

        width: 800
        exportProgressController: exportProgressViewModel
        exportSettingsController: exportSettingsViewModel
    }

    TestCase {
        name: "ExportStatisticsCard"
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

        function stat(name) {
            const item = findChild(card, name);
            verify(item !== null, name);
            return item.value;
        }

        function runExport(parts, missing) {
            for (const part of parts)
                exportTest.serveComponent(part);
            for (const part of missing)
                exportTest.serveMissingComponent(part);
            const all = parts.concat(missing);
            for (const part of all)
                componentListViewModel.addComponent(part);
            tryCompare(componentListViewModel, "componentCount", all.length, 10000);
            exportProgressViewModel.startExport(componentListViewModel.getAllComponentIds(), exportTest.temporaryFolder(),
                                                "statistics_lib", true, true, false, 3, 0, false, false, false, false,
                                                false, "", "", "", 0);
            tryCompare(exportProgressViewModel, "hasCompletedExport", true, 60000);
        }

        // The first item below `item` whose text is `text`.
        function itemWithText(item, text) {
            if (item.text === text)
                return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = itemWithText(item.children[i], text);
                if (found)
                    return found;
            }
            return null;
        }

        function init() {
            exportProgressViewModel.resetExport();
            componentListViewModel.clearComponentList();
            tryCompare(componentListViewModel, "componentCount", 0, 5000);
        }

        function test_atRest() {
            verify(!card.visible);
            compare(stat("successRateStat"), "0%");
            compare(stat("totalStat"), "0");
            compare(stat("fetchProgressStat"), "0%");
        }

        function test_runWithOneFailure() {
            runExport(["C2040", "C14663"], ["C9999999"]);
            verify(card.visible);
            compare(stat("totalStat"), "3");
            compare(stat("successStat"), "2");
            compare(stat("failureStat"), "1");
            compare(stat("successRateStat"), "66.7%");
            compare(stat("symbolStat"), "2");
            compare(stat("footprintStat"), "2");
            compare(stat("model3DStat"), "0");
            compare(stat("writeProgressStat"), exportProgressViewModel.writeProgress + "%");
            compare(findChild(card, "openCacheFolderButton").visible, exportSettingsViewModel.debugMode);
        }

        function test_clearCacheMovesTheEntriesToTheTrash() {
            runExport(["C2040", "C14663"], []);
            const entries = exportProgressViewModel.cacheEntryCount();
            verify(entries >= 2, "the run cached its parts (" + entries + ")");

            const dialog = findChild(card, "clearCacheDialog");
            verify(!dialog.visible);
            settle(findChild(card, "clearCacheButton"));
            mouseClick(findChild(card, "clearCacheButton"));
            tryVerify(function () { return dialog.visible; }, 5000);
            verify(dialog.message.indexOf("将处理 " + entries + " 个已验证的 Corvane 缓存条目") === 0, dialog.message);
            compare(dialog.title, "确认清空缓存");
            compare(dialog.confirmText, "移入回收站");

            const confirm = itemWithText(dialog, "移入回收站");
            verify(confirm !== null);
            settle(confirm);
            mouseClick(confirm);
            tryVerify(function () { return exportProgressViewModel.cacheEntryCount() === 0; }, 10000);
            const trashed = exportTest.trashedEntries();
            // Each entry goes to the trash under a name of its own: the part's, the file's and
            // a suffix no other entry there has.
            const trashedOf = function (part) {
                return trashed.some(function (name) {
                    return name.indexOf(part + "-component.json.") === 0;
                });
            };
            verify(trashedOf("C2040"), JSON.stringify(trashed));
            verify(trashedOf("C14663"), JSON.stringify(trashed));

            // Opened again, the dialog counts anew.
            mouseClick(findChild(card, "clearCacheButton"));
            tryVerify(function () { return dialog.visible && dialog.message.indexOf("将处理 0 个") === 0; }, 5000);
        }
    }
}
