import QtQml

// What both start buttons share: whether a run can start, why not, and the start itself
// (a retry of the failed parts when the last run can be retried as it was, else a new run with
// the settings on screen). Whenever no run goes on and the list holds parts, one of the two is
// offered.
QtObject {
    id: startHelper

    property var exportProgressController
    property var exportSettingsController
    property var exportTargetModel
    property var componentListController

    readonly property bool isExporting: exportProgressController ? exportProgressController.isExporting === true : false
    // A run has just ended: the start buttons take no click yet.
    readonly property bool startHeld: exportProgressController ? exportProgressController.startHeld === true : false
    readonly property int failureCount: exportProgressController ? (exportProgressController.failureCount || 0) : 0
    readonly property bool hasFailures: failureCount > 0
    // The button retries the failed parts (and says so) only when that writes what a new run
    // with the settings on screen would.
    readonly property bool retries: exportProgressController ? exportProgressController.retryAvailable === true : false
    readonly property bool hasComponents: componentListController ? componentListController.componentCount > 0 : false
    readonly property bool hasExportType: exportSettingsController
                                          ? (exportSettingsController.exportSymbol
                                             || exportSettingsController.exportFootprint
                                             || exportSettingsController.exportModel3D)
                                          : false
    readonly property bool canStart: !isExporting && !startHeld && hasComponents && !!exportSettingsController && hasExportType

    // The reason a start button is disabled, in the order of the enabling rule ("" when none).
    function disabledReason() {
        if (isExporting)
            return qsTranslate("MainWindow", "正在导出中...");
        if (!hasComponents)
            return qsTranslate("MainWindow", "请先添加元器件");
        if (!exportSettingsController)
            return "";
        if (!hasExportType)
            return qsTranslate("MainWindow", "请至少选择一种导出类型");
        return "";
    }

    // The 17 arguments of a new run, in the order startExport takes them.
    function startArguments() {
        const settings = exportSettingsController;
        const ids = componentListController ? componentListController.getAllComponentIds() : [];
        const exportMode = settings.exportMode || 0;
        return [ids,
                settings.outputPath || "",
                settings.libName || "",
                settings.exportSymbol || false,
                settings.exportFootprint || false,
                settings.exportModel3D || false,
                settings.exportModel3DFormat || 3,
                settings.exportModel3DPathMode || 0,
                settings.exportPreviewImages || false,
                settings.exportDatasheet || false,
                settings.overwriteExistingFiles === true || exportMode === 2,
                exportMode === 1,
                settings.debugMode || false,
                settings.symbolLibraryDescription || "",
                settings.footprintLibraryDescription || "",
                settings.footprintLibraryKeywords || "",
                exportTargetModel ? (exportTargetModel.currentTargetFormat || 0) : 0];
    }

    // The click of a start button.
    function start() {
        const progress = exportProgressController;
        if (startHeld)
            return;
        if (progress && retries) {
            progress.retryFailedComponents();
            return;
        }
        if (!progress || !exportSettingsController)
            return;
        const args = startArguments();
        progress.startExport(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7],
                             args[8], args[9], args[10], args[11], args[12], args[13], args[14],
                             args[15], args[16]);
    }
}
