import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import "../styles"

// The outcome of the running or last export, component by component, under a four-way status
// filter. The card exists only while an export runs or results exist.
Loader {
    id: exportResultsCard

    property var exportProgressController

    objectName: "exportResultsCard"
    active: !!exportProgressController
            && (exportProgressController.isExporting || resultCount(exportProgressController) > 0)
    visible: active

    // The number of published entries; a controller with a list model answers without
    // converting its whole list.
    function resultCount(controller) {
        if (!controller)
            return 0;
        return controller.resultsModel ? controller.resultsModel.count : controller.resultsList.length;
    }

    sourceComponent: Card {
        id: resultsCard

        readonly property var controller: exportResultsCard.exportProgressController
        readonly property string filterMode: controller ? controller.filterMode : "all"
        readonly property int entryCount: exportResultsCard.resultCount(controller)
        // Rows newly shown per frame: a long list appears over a few frames instead of making
        // every visible row in one.
        readonly property int revealChunk: 12

        // Whether an entry passes the filter mode.
        function passesFilter(entry, mode) {
            const status = entry && entry.status ? entry.status : "pending";
            switch (mode) {
            case "all":
                return true;
            case "exporting":
                return status === "pending" || status === "in_progress";
            case "success":
                return status === "success";
            case "failed":
                return status === "failed";
            default:
                return false;
            }
        }

        // Takes the published list and filters it before the grid shows it, so that rows
        // the filter hides never appear in between.
        function showResults() {
            const controller = resultsCard.controller;
            if (!controller)
                visualModel.model = [];
            else if (!controller.resultsModel)
                visualModel.model = controller.resultsList;
            else if (visualModel.model !== controller.resultsModel)
                // The model keeps its rows across publishes and changes only their entries.
                visualModel.model = controller.resultsModel;
            visualModel.updateFilter();
        }

        title: qsTranslate("MainWindow", "转换结果")

        resources: [
            Timer {
                id: revealTimer

                interval: 16
                repeat: false
                onTriggered: visualModel.updateFilter()
            },
            Timer {
                id: filterUpdateTimer

                interval: 50
                repeat: false
                onTriggered: visualModel.updateFilter()
            },
            Connections {
                target: resultsCard.controller
                ignoreUnknownSignals: true

                // A burst of mode changes runs one filter pass.
                function onFilterModeChanged() {
                    filterUpdateTimer.restart();
                }

                function onResultsListChanged() {
                    resultsCard.showResults();
                }
            },
            DelegateModel {
                id: visualModel

                // Hides the rows the filter rejects at once and shows at most one chunk of newly
                // passing rows, in list order; the rest follow on the next turns.
                function updateFilter() {
                    const mode = resultsCard.filterMode;
                    const count = visualModel.items.count;
                    let shown = 0;
                    let deferred = false;
                    for (let i = 0; i < count; ++i) {
                        const item = visualModel.items.get(i);
                        const passes = resultsCard.passesFilter(item.model.modelData, mode);
                        if (passes && !item.inDisplay) {
                            if (shown >= resultsCard.revealChunk) {
                                deferred = true;
                                continue;
                            }
                            ++shown;
                        }
                        item.inDisplay = passes;
                    }
                    if (deferred)
                        revealTimer.restart();
                    else
                        revealTimer.stop();
                }

                groups: [
                    DelegateModelGroup {
                        id: displayGroup

                        name: "display"
                        includeByDefault: false
                    }
                ]
                filterOnGroup: "display"

                delegate: ResultListItem {
                    id: resultRow

                    required property var modelData
                    required property int index
                    readonly property var entry: modelData || ({})
                    // False for a row left over from a replaced list until it goes.
                    readonly property bool inUse: index >= 0

                    objectName: "exportResultItem_" + (entry.componentId || "")
                    width: resultsGrid.cellWidth - AppStyle.spacing.md
                    componentId: entry.componentId || ""
                    status: entry.status || "pending"
                    // A failure's reason, else the note of a part written without its 3D model,
                    // in the interface language.
                    message: entry.message || entry.error || entry.warning || ""
                    exportSymbol: (entry.symbolStatus || "pending") !== "disabled"
                    exportFootprint: (entry.footprintStatus || "pending") !== "disabled"
                    exportModel3D: (entry.model3DStatus || "pending") !== "disabled"
                    exportPreviewImages: (entry.previewStatus || "pending") !== "disabled"
                    exportDatasheet: (entry.datasheetStatus || "pending") !== "disabled"
                    symbolSuccess: entry.symbolSuccess === true
                    footprintSuccess: entry.footprintSuccess === true
                    model3DSuccess: entry.model3DSuccess === true
                    previewSuccess: entry.previewSuccess === true
                    datasheetSuccess: entry.datasheetSuccess === true
                    symbolStatus: entry.symbolStatus || "pending"
                    footprintStatus: entry.footprintStatus || "pending"
                    model3DStatus: entry.model3DStatus || "pending"
                    previewStatus: entry.previewStatus || "pending"
                    datasheetStatus: entry.datasheetStatus || "pending"
                    symbolMessage: entry.symbolMessage || ""
                    footprintMessage: entry.footprintMessage || ""
                    model3DMessage: entry.model3DMessage || ""
                    previewMessage: entry.previewMessage || ""
                    datasheetMessage: entry.datasheetMessage || ""
                    // A retry clicked during a run would leave the row pending for good; a part
                    // the writer or the target refused fails the same way again.
                    retryEnabled: resultsCard.controller ? resultsCard.controller.retrySupported
                                                           && !resultsCard.controller.isExporting
                                                           && entry.refused !== true : false

                    onRetryClicked: {
                        if (resultsCard.controller)
                            resultsCard.controller.retryComponent(resultRow.componentId);
                    }
                    onDeleteClicked: {
                        if (resultsCard.controller)
                            resultsCard.controller.removeResult(resultRow.componentId);
                    }
                }
            }
        ]

        Component.onCompleted: showResults()

        ColumnLayout {
            id: resultsContent

            Layout.fillWidth: true
            spacing: AppStyle.spacing.md

            Rectangle {
                id: filterControl

                readonly property real step: (width - 8) / 4
                readonly property int currentSegment: ["all", "exporting", "success", "failed"].indexOf(resultsCard.filterMode)

                objectName: "exportResultsFilterSegmentedControl"
                Layout.fillWidth: true
                Layout.maximumWidth: 560
                Layout.preferredHeight: 40
                Layout.alignment: Qt.AlignLeft
                visible: resultsCard.entryCount > 0
                color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.05)
                radius: AppStyle.radius.lg
                clip: true

                Rectangle {
                    objectName: "exportResultsFilterIndicator"
                    width: filterControl.step
                    height: filterControl.height - 8
                    anchors.verticalCenter: parent.verticalCenter
                    radius: AppStyle.radius.md
                    visible: filterControl.currentSegment >= 0
                    x: 4 + Math.max(0, filterControl.currentSegment) * filterControl.step
                    color: [AppStyle.colors.primary, AppStyle.colors.warning, AppStyle.colors.success,
                        AppStyle.colors.danger][Math.max(0, filterControl.currentSegment)]

                    Behavior on x {
                        NumberAnimation { duration: 450; easing.type: AppStyle.easings.easeInOut }
                    }
                    Behavior on color {
                        ColorAnimation { duration: 450; easing.type: AppStyle.easings.easeInOut }
                    }
                }

                Row {
                    anchors.fill: parent
                    anchors.margins: 4

                    Repeater {
                        model: [
                            { name: "exportResultsFilterAllButton", mode: "all" },
                            { name: "exportResultsFilterExportingButton", mode: "exporting" },
                            { name: "exportResultsFilterSuccessButton", mode: "success" },
                            { name: "exportResultsFilterFailedButton", mode: "failed" }
                        ]

                        Item {
                            id: segment

                            required property var modelData
                            readonly property string mode: modelData.mode
                            readonly property int count: {
                                const controller = resultsCard.controller;
                                if (!controller)
                                    return 0;
                                switch (segment.mode) {
                                case "exporting":
                                    return controller.filteredPendingCount;
                                case "success":
                                    return controller.successCount;
                                case "failed":
                                    return controller.failureCount;
                                default:
                                    return resultsCard.entryCount;
                                }
                            }
                            readonly property bool selected: resultsCard.filterMode === segment.mode
                            readonly property alias label: segmentLabel.text

                            objectName: modelData.name
                            width: filterControl.step
                            height: parent.height
                            enabled: segment.mode === "all" || segment.count > 0
                            opacity: enabled ? 1.0 : 0.4

                            Text {
                                id: segmentLabel

                                anchors.centerIn: parent
                                text: {
                                    switch (segment.mode) {
                                    case "exporting":
                                        return qsTr("导出中 (%1)").arg(segment.count);
                                    case "success":
                                        return qsTr("成功 (%1)").arg(segment.count);
                                    case "failed":
                                        return qsTr("失败 (%1)").arg(segment.count);
                                    default:
                                        return qsTr("全部 (%1)").arg(segment.count);
                                    }
                                }
                                font.pixelSize: AppStyle.fontSizes.sm
                                font.bold: segment.selected
                                color: segment.selected ? "#ffffff" : AppStyle.colors.textSecondary

                                Behavior on color {
                                    ColorAnimation { duration: AppStyle.durations.fast }
                                }
                            }

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: segment.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: {
                                    if (resultsCard.controller)
                                        resultsCard.controller.setFilterMode(segment.mode);
                                }
                            }
                        }
                    }
                }
            }

            GridView {
                id: resultsGrid

                // Room for a failed row: glyph, whole part number, badges, its reason in words
                // and the two buttons.
                readonly property real minimumCellWidth: ResponsiveHelper.responsive(290, 290, 290, 300)
                readonly property real usableWidth: width - AppStyle.spacing.md
                readonly property int columnCount: Math.max(1, Math.floor(usableWidth / minimumCellWidth))

                objectName: "exportResultsList"
                Layout.fillWidth: true
                Layout.topMargin: AppStyle.spacing.md
                Layout.minimumHeight: visible ? 200 : 0
                Layout.preferredHeight: visible ? ResponsiveHelper.responsive(300, 400, 500, 560) : 0
                visible: resultsCard.entryCount > 0
                clip: true
                flow: GridView.FlowLeftToRight
                layoutDirection: Qt.LeftToRight
                cellHeight: 80
                cellWidth: usableWidth / columnCount
                cacheBuffer: 500
                // No reuse: Qt 6.4 hands a reused row the entry it showed before, after the list
                // was replaced, so a row would show another run's status.
                reuseItems: false
                model: visualModel

                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }
            }
        }
    }
}
