import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/styles"

// The compact and sidebar run controls over the real view models: the enabling rule and its
// tooltips, the start call as the export service receives it, the retry after failures and the
// failed folder open.
Item {
    id: host

    readonly property var progress: exportProgressViewModel
    readonly property var settings: exportSettingsViewModel
    readonly property var targets: exportTargetModel
    readonly property var list: componentListViewModel

    width: 1200
    height: 800

    // Follows the interface language; the texts below are compared in Chinese.
    Text {
        id: languageProbe

        visible: false
        text: qsTranslate("MainWindow", "开始导出")
    }

    ExportButtonsSection {
        id: compact

        width: 800
        exportProgressController: host.progress
        exportSettingsController: host.settings
        exportTargetModel: host.targets
        componentListController: host.list
    }

    SidebarExportControls {
        id: sidebar

        y: 300
        width: 360
        exportProgressController: host.progress
        exportSettingsController: host.settings
        exportTargetModel: host.targets
        componentListController: host.list
    }

    // Its Clear List empties the list and the results, as in the window.
    ComponentToolbar {
        id: toolbar

        y: 600
        width: 1100
        componentListController: host.list
        exportProgressController: host.progress
    }

    // The list announces its count late (coalesced); the buttons follow the announcement.
    SignalSpy {
        id: countSpy

        target: componentListViewModel
        signalName: "componentCountChanged"
    }

    TestCase {
        name: "ExportButtons"
        when: windowShown

        readonly property var compactStart: findChild(compact, "startExportButton")
        readonly property var sidebarStart: findChild(sidebar, "sidebarStartExportButton")
        readonly property var sidebarStartWrapper: findChild(sidebar, "sidebarStartButtonWrapper")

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

        function chooseTarget(id) {
            const list = host.targets.availableTargets;
            for (let i = 0; i < list.length; ++i) {
                if (list[i].id === id) {
                    host.targets.currentIndex = i;
                    return;
                }
            }
            fail("target " + id + " is not offered");
        }

        function addParts(parts, missing) {
            for (const part of parts)
                exportTest.serveComponent(part);
            for (const part of missing || [])
                exportTest.serveMissingComponent(part);
            countSpy.clear();
            for (const part of parts.concat(missing || []))
                host.list.addComponent(part);
            const count = parts.length + (missing || []).length;
            tryVerify(function () { return countSpy.count > 0 && host.list.componentCount === count; }, 10000);
        }

        // Also waits out the moment after the end in which the start buttons take no click.
        function waitForRunEnd() {
            tryCompare(host.progress, "isExporting", false, 60000);
            tryCompare(host.progress, "startHeld", false, 10000);
        }

        function init() {
            host.progress.resetExport();
            // The buttons follow the (late) announcement of the emptied list.
            const listed = host.list.componentCount > 0;
            countSpy.clear();
            host.list.clearComponentList();
            tryCompare(host.list, "componentCount", 0, 5000);
            if (listed)
                tryVerify(function () { return countSpy.count > 0; }, 5000);
            chooseTarget("kicad");
            host.settings.setExportSymbol(true);
            host.settings.setExportFootprint(true);
            host.settings.setExportModel3D(false);
            host.settings.setExportPreviewImages(false);
            host.settings.setExportDatasheet(false);
            host.settings.setExportMode(0);
            host.settings.setOutputPath(exportTest.temporaryFolder());
        }

        function cleanup() {
            exportTest.setStartHoldMs(1000);
            if (LanguageManager.currentLanguage !== "zh_CN") {
                LanguageManager.setLanguage("zh_CN", true);
                tryCompare(languageProbe, "text", "开始导出", 5000);
            }
            if (host.progress.isExporting) {
                host.progress.cancelExport();
                waitForRunEnd();
            }
        }

        function test_emptyListDisablesStart() {
            verify(!compactStart.enabled);
            verify(!sidebarStart.enabled);
            compare(compactStart.text, "开始转换");
            compare(sidebarStart.text, "开始导出");
            compare(sidebarStartWrapper.disabledReason, "请先添加元器件");
        }

        function test_noExportTypeDisablesStart() {
            addParts(["C2040"]);
            verify(compactStart.enabled);
            verify(sidebarStart.enabled);
            compare(sidebarStartWrapper.disabledReason, "");

            host.settings.setExportSymbol(false);
            host.settings.setExportFootprint(false);
            host.settings.setExportPreviewImages(true);
            host.settings.setExportDatasheet(true);
            verify(!compactStart.enabled);
            verify(!sidebarStart.enabled);
            compare(sidebarStartWrapper.disabledReason, "请至少选择一种导出类型");

            host.settings.setExportModel3D(true);
            verify(compactStart.enabled);
            verify(sidebarStart.enabled);
        }

        function test_startHandsTheSettingsToTheExport_data() {
            return [
                { tag: "KiCad, overwrite mode", target: "kicad", mode: 2, format: 0, debug: false, keywords: "", overwrite: true, update: false, targetFormat: 0 },
                { tag: "KiCad, update mode", target: "kicad", mode: 1, format: 2, debug: true, keywords: "bench, parts", overwrite: false, update: true, targetFormat: 0 },
                { tag: "KiCad, append mode", target: "kicad", mode: 0, format: 1, debug: false, keywords: "", overwrite: false, update: false, targetFormat: 0 },
                { tag: "Horizon EDA", target: "horizon", mode: 1, format: 2, debug: false, keywords: "", overwrite: false, update: true, targetFormat: 10 },
                { tag: "LibrePCB", target: "librepcb", mode: 0, format: 2, debug: false, keywords: "", overwrite: true, update: false, targetFormat: 9 }
            ];
        }

        function test_startHandsTheSettingsToTheExport(data) {
            addParts(["C2040", "C14663"]);
            chooseTarget(data.target);
            const output = exportTest.temporaryFolder();
            host.settings.setOutputPath(output);
            host.settings.setLibName("bench_lib");
            host.settings.setExportSymbol(true);
            host.settings.setExportFootprint(false);
            host.settings.setExportModel3D(true);
            host.settings.setExportModel3DFormat(data.format);
            host.settings.setExportModel3DPathMode(1);
            host.settings.setExportPreviewImages(false);
            host.settings.setExportDatasheet(true);
            host.settings.setExportMode(data.mode);
            host.settings.setSymbolLibraryDescription("Symbols of the bench");
            host.settings.setFootprintLibraryDescription("Footprints of the bench");
            host.settings.setFootprintLibraryKeywords(data.keywords);
            host.settings.setDebugMode(data.debug);

            mouseClick(compactStart);
            verify(host.progress.isExporting);

            const options = exportTest.exportOptions();
            compare(options.outputPath, output);
            compare(options.libName, "bench_lib");
            compare(options.exportSymbol, true);
            compare(options.exportFootprint, false);
            compare(options.exportModel3D, true);
            // A stored format of 0 goes out as both formats.
            compare(options.exportModel3DFormat, data.format === 0 ? 3 : data.format);
            compare(options.exportModel3DPathMode, 1);
            compare(options.exportPreviewImages, false);
            compare(options.exportDatasheet, true);
            compare(options.overwriteExistingFiles, data.overwrite);
            compare(options.updateMode, data.update);
            compare(options.debugMode, data.debug);
            compare(options.symbolLibraryDescription, "Symbols of the bench");
            compare(options.footprintLibraryDescription, "Footprints of the bench");
            compare(options.footprintLibraryKeywords, data.keywords);
            compare(options.targetFormat, data.targetFormat);
            compare(options.retryMode, false);
            compare(host.progress.totalCount, 2);

            compare(compactStart.text, "正在转换...");
            verify(!compactStart.enabled);
            compare(sidebarStart.text, "导出中");
            compare(sidebarStartWrapper.disabledReason, "正在导出中...");
            verify(findChild(compact, "stopExportButton").visible);
            waitForRunEnd();

            host.settings.setSymbolLibraryDescription("");
            host.settings.setFootprintLibraryDescription("");
            host.settings.setFootprintLibraryKeywords("");
            host.settings.setDebugMode(false);
            host.settings.setExportModel3DPathMode(0);
        }

        function test_failuresWithoutRetryStartANewExport() {
            chooseTarget("librepcb");
            addParts(["C2040"], ["C9999999"]);
            mouseClick(sidebarStart);
            waitForRunEnd();
            tryVerify(function () { return host.progress.failureCount > 0; }, 10000);
            verify(!host.progress.retrySupported);

            // A library replaced as a whole takes no retry: the buttons start a new export.
            verify(compactStart.enabled);
            verify(sidebarStart.enabled);
            compare(compactStart.text, "开始转换");
            compare(sidebarStart.text, "开始导出");
            compare(sidebarStartWrapper.disabledReason, "");

            // Back to KiCad, the one button starts a KiCad export of the whole list.
            chooseTarget("kicad");
            verify(compactStart.enabled);
            verify(sidebarStart.enabled);
            compare(compactStart.text, "开始转换");
            mouseClick(compactStart);
            verify(host.progress.isExporting);
            const options = exportTest.exportOptions();
            compare(options.targetFormat, 0);
            compare(options.retryMode, false);
            compare(host.progress.totalCount, 2);
            waitForRunEnd();

            // That run can be retried as it was; another target on screen makes it a new run.
            tryVerify(function () { return host.progress.failureCount > 0; }, 10000);
            compare(compactStart.text, "重试失败项");
            compare(sidebarStart.text, "重试失败");
            chooseTarget("librepcb");
            verify(compactStart.enabled);
            compare(compactStart.text, "开始转换");
            compare(sidebarStart.text, "开始导出");
        }

        function test_failuresWithRetryRetryTheFailedParts() {
            addParts(["C2040"], ["C9999999"]);
            mouseClick(compactStart);
            waitForRunEnd();
            tryVerify(function () { return host.progress.failureCount > 0; }, 10000);
            verify(host.progress.retrySupported);
            verify(compactStart.enabled);
            compare(compactStart.text, "重试失败项");
            compare(sidebarStart.text, "重试失败");

            // With the settings as they were, the button retries the failed parts.
            const libName = host.settings.libName;
            mouseClick(sidebarStart);
            compare(exportTest.exportOptions().retryMode, true);
            compare(exportTest.exportOptions().libName, libName);
            waitForRunEnd();
            tryVerify(function () { return host.progress.failureCount > 0; }, 10000);

            // After a change it exports the whole list anew with the settings on screen, never
            // the previous run's choices.
            host.settings.setLibName("changed_after_the_run");
            mouseClick(sidebarStart);
            const options = exportTest.exportOptions();
            compare(options.retryMode, false);
            compare(options.libName, "changed_after_the_run");
            waitForRunEnd();
        }

        function test_clearListWithdrawsTheRetry_data() {
            return [{ tag: "Chinese, failed part", language: "zh_CN", stop: false, batch: false,
                      retry: "重试失败项", sidebarRetry: "重试失败", start: "开始转换", sidebarStartText: "开始导出" },
                    { tag: "English, stopped run", language: "en", stop: true, batch: false,
                      retry: "Retry Failed Items", sidebarRetry: "Retry Failed", start: "Start Export",
                      sidebarStartText: "Start Export" },
                    { tag: "Chinese, stopped run, added as a batch", language: "zh_CN", stop: true, batch: true,
                      retry: "重试失败项", sidebarRetry: "重试失败", start: "开始转换", sidebarStartText: "开始导出" },
                    { tag: "English, failed part, added as a batch", language: "en", stop: false, batch: true,
                      retry: "Retry Failed Items", sidebarRetry: "Retry Failed", start: "Start Export",
                      sidebarStartText: "Start Export" }];
        }

        // A run with failures, Clear List, the same parts again: nothing of the old run is left
        // to retry, and the one button starts a new export of the list (never a retry that does
        // nothing).
        function test_clearListWithdrawsTheRetry(data) {
            LanguageManager.setLanguage(data.language, true);
            const parts = data.stop ? ["C2040", "C8888888"] : ["C2040", "C9999999"];
            if (data.stop) {
                exportTest.serveHangingComponent("C8888888");
                exportTest.serveComponent("C2040");
                countSpy.clear();
                for (const part of parts)
                    host.list.addComponent(part);
                tryVerify(function () { return countSpy.count > 0 && host.list.componentCount === 2; }, 10000);
                mouseClick(compactStart);
                verify(host.progress.isExporting);
                const stop = findChild(compact, "stopExportButton");
                settle(stop);
                mouseClick(stop);
            } else {
                addParts(["C2040"], ["C9999999"]);
                mouseClick(compactStart);
            }
            waitForRunEnd();
            tryVerify(function () { return host.progress.failureCount > 0; }, 10000);
            compare(compactStart.text, data.retry);
            compare(sidebarStart.text, data.sidebarRetry);

            const clear = findChild(toolbar, "clearButton");
            settle(clear);
            countSpy.clear();
            mouseClick(clear);
            tryVerify(function () { return countSpy.count > 0 && host.list.componentCount === 0; }, 10000);
            compare(host.progress.failureCount, 0);
            verify(!host.progress.retryAvailable);
            verify(!compactStart.enabled);

            countSpy.clear();
            if (data.batch) {
                host.list.addComponentsBatch(parts);
            } else {
                for (const part of parts)
                    host.list.addComponent(part);
            }
            tryVerify(function () { return countSpy.count > 0 && host.list.componentCount === 2; }, 10000);
            verify(!host.progress.retryAvailable);
            verify(compactStart.enabled);
            verify(sidebarStart.enabled);
            compare(compactStart.text, data.start);
            compare(sidebarStart.text, data.sidebarStartText);
            compare(sidebarStart.backgroundColor, AppStyle.colors.primary);

            // The button does what it says: a new export of the whole list.
            mouseClick(sidebarStart);
            verify(host.progress.isExporting);
            compare(exportTest.exportOptions().retryMode, false);
            compare(host.progress.totalCount, 2);
            host.progress.cancelExport();
            waitForRunEnd();
        }

        function test_stopButtons() {
            // The part's data never comes, so the run waits in its preload until it is stopped.
            exportTest.serveHangingComponent("C8888888");
            countSpy.clear();
            host.list.addComponent("C8888888");
            tryVerify(function () { return countSpy.count > 0 && host.list.componentCount === 1; }, 10000);
            mouseClick(compactStart);
            verify(host.progress.isExporting);
            const stop = findChild(compact, "stopExportButton");
            const sidebarStop = findChild(sidebar, "sidebarStopExportButton");
            verify(stop.visible);
            verify(sidebarStop.visible);
            compare(stop.text, "停止转换");
            settle(stop);
            mouseClick(stop);
            verify(host.progress.isStopping || !host.progress.isExporting);
            if (host.progress.isExporting) {
                compare(stop.text, "正在停止...");
                verify(!stop.enabled);
                // The sidebar's stop button stays clickable and asks again.
                verify(sidebarStop.enabled);
                settle(sidebarStop);
                mouseClick(sidebarStop);
            }
            waitForRunEnd();
            // They stay in their places, and take no click.
            verify(stop.visible && !stop.enabled);
            verify(sidebarStop.visible && !sidebarStop.enabled);
            compare(host.progress.status, "Export cancelled");
        }

        function test_lateStopStartsNoRun_data() {
            return [{ tag: "Chinese", language: "zh_CN", retry: "重试失败项" },
                    { tag: "English", language: "en", retry: "Retry Failed Items" }];
        }

        // A Stop clicked just as the run ends lands on that Stop, which stays where it was and
        // takes no click: it starts nothing and opens nothing, whatever the start button offers
        // (a new run, or a retry of the failed parts), and without any hold of the start buttons
        // after the end. Neither start button ever reaches a Stop's place.
        function test_lateStopStartsNoRun(data) {
            LanguageManager.setLanguage(data.language, true);
            exportTest.setStartHoldMs(0);
            addParts(["C2040"], ["C9999999"]);
            const stop = findChild(compact, "stopExportButton");
            const sidebarStop = findChild(sidebar, "sidebarStopExportButton");
            const openFolder = findChild(compact, "openExportFolderButton");
            const sidebarOpenFolder = findChild(sidebar, "sidebarOpenExportFolderButton");
            mouseClick(compactStart);
            verify(host.progress.isExporting);
            verify(stop.visible && stop.enabled);
            settle(stop);
            settle(sidebarStop);
            const stopAt = stop.mapToItem(host, stop.width / 2, stop.height / 2);
            const sidebarStopAt = sidebarStop.mapToItem(host, sidebarStop.width / 2, sidebarStop.height / 2);
            tryCompare(host.progress, "isExporting", false, 60000);
            tryVerify(function () { return host.progress.failureCount > 0; }, 10000);
            verify(!host.progress.startHeld);
            verify(stop.visible && !stop.enabled);
            verify(sidebarStop.visible && !sidebarStop.enabled);
            compare(compactStart.text, data.retry);
            verify(compactStart.enabled);
            verify(sidebarStart.enabled);
            verify(openFolder.enabled && sidebarOpenFolder.enabled);

            // The Stops where they stood; every other control apart.
            settle(compactStart);
            settle(sidebarStart);
            settle(openFolder);
            compare(stop.mapToItem(host, stop.width / 2, stop.height / 2), stopAt);
            compare(sidebarStop.mapToItem(host, sidebarStop.width / 2, sidebarStop.height / 2), sidebarStopAt);
            for (const control of [compactStart, sidebarStart, openFolder, sidebarOpenFolder]) {
                for (const at of [stopAt, sidebarStopAt]) {
                    const local = control.mapFromItem(host, at.x, at.y);
                    verify(!control.contains(local), control.objectName);
                }
            }
            let started = 0;
            const count = function () { if (host.progress.isExporting) ++started; };
            host.progress.isExportingChanged.connect(count);
            let opened = 0;
            const countOpen = function () { ++opened; };
            openFolder.clicked.connect(countOpen);
            sidebarOpenFolder.clicked.connect(countOpen);
            mouseClick(host, stopAt.x, stopAt.y);
            mouseClick(host, sidebarStopAt.x, sidebarStopAt.y);
            compare(started, 0);
            compare(opened, 0);
            verify(!host.progress.isExporting);
            openFolder.clicked.disconnect(countOpen);
            sidebarOpenFolder.clicked.disconnect(countOpen);

            // The start button takes clicks at once.
            mouseClick(compactStart);
            compare(started, 1);
            compare(exportTest.exportOptions().retryMode, true);
            host.progress.isExportingChanged.disconnect(count);

            // A hold of its own length ends by itself. It is read as the run ends: a busy
            // machine may poll only after the hold is over.
            let heldAtTheEnd = false;
            const readHold = function () {
                if (!host.progress.isExporting)
                    heldAtTheEnd = host.progress.startHeld;
            };
            host.progress.isExportingChanged.connect(readHold);
            exportTest.setStartHoldMs(50);
            tryCompare(host.progress, "isExporting", false, 60000);
            host.progress.isExportingChanged.disconnect(readHold);
            verify(heldAtTheEnd);
            tryCompare(host.progress, "startHeld", false, 10000);
            verify(compactStart.enabled);
            compare(compactStart.text, data.retry);
        }

        function test_failedFolderOpenShowsTheError_data() {
            return [{ tag: "compact", button: "openExportFolderButton", controls: compact },
                    { tag: "sidebar", button: "sidebarOpenExportFolderButton", controls: sidebar }];
        }

        function test_failedFolderOpenShowsTheError(data) {
            const output = exportTest.temporaryFolder() + "/parent/library";
            host.settings.setOutputPath(output);
            addParts(["C2040"]);
            mouseClick(compactStart);
            waitForRunEnd();
            verify(host.progress.hasCompletedExport);

            // A file where the folder's parent was: the folder can be neither found nor made.
            verify(exportTest.replaceWithFile(output.substring(0, output.lastIndexOf("/"))));
            const button = findChild(data.controls, data.button);
            verify(button.visible);
            settle(button);
            const dialog = data.controls.exportErrorDialog;
            verify(!dialog.opened);
            mouseClick(button);
            tryVerify(function () { return dialog.opened; }, 5000);
            dialog.close();
            tryVerify(function () { return !dialog.visible; }, 5000);
        }
    }
}
