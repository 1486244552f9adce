import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// The summary of the last completed or stopped export: counts, success rate, stage figures and
// the outputs per type, with buttons for the output folder and the component cache.
Card {
    id: exportStatisticsCard

    property var exportProgressController
    property var exportSettingsController

    readonly property int totalCount: exportProgressController ? exportProgressController.totalCount : 0
    readonly property int successCount: exportProgressController ? exportProgressController.successCount : 0
    readonly property int failureCount: exportProgressController ? exportProgressController.failureCount : 0

    // "0%" without exports, else the share of successes with one decimal place.
    function successRate(total, success) {
        if (total === 0)
            return "0%";
        return (success / total * 100).toFixed(1) + "%";
    }

    function stageText(figure) {
        return (figure || 0) + "%";
    }

    function openClearCacheDialog() {
        const count = exportStatisticsCard.exportProgressController
                ? exportStatisticsCard.exportProgressController.cacheEntryCount() : 0;
        clearCacheDialog.message = qsTranslate("MainWindow", "将处理 %1 个已验证的 Corvane 缓存条目，并移入系统回收站。未知文件、目录和无法验证的内容会保留；如果回收站不可用，原数据不会被删除。是否继续？").arg(count);
        clearCacheDialog.open();
    }

    objectName: "exportStatisticsCard"
    readonly property bool cancelled: exportProgressController ? exportProgressController.hasCancelledExport === true
                                                               : false

    title: cancelled ? qsTranslate("MainWindow", "导出统计（已取消）") : qsTranslate("MainWindow", "导出统计")
    visible: exportProgressController ? (exportProgressController.hasCompletedExport || cancelled) : false

    overlayContent: [
        ConfirmDialog {
            id: clearCacheDialog

            objectName: "clearCacheDialog"
            title: qsTranslate("MainWindow", "确认清空缓存")
            confirmText: qsTranslate("MainWindow", "移入回收站")
            cancelText: qsTranslate("MainWindow", "取消")
            onAccepted: {
                if (exportStatisticsCard.exportProgressController)
                    exportStatisticsCard.exportProgressController.clearCache();
            }
        },
        // A folder that cannot be opened is said so, as by the export buttons.
        ExportFolderErrorDialog {
            id: folderErrorDialog
        }
    ]

    component Heading: Text {
        font.pixelSize: AppStyle.fontSizes.md
        font.bold: true
        color: AppStyle.colors.textPrimary
    }

    component QuietButton: ModernButton {
        backgroundColor: AppStyle.colors.surface
        textColor: AppStyle.colors.textPrimary
        hoverColor: AppStyle.colors.border
        pressedColor: AppStyle.colors.borderFocus
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: AppStyle.spacing.md

        Heading {
            text: qsTranslate("MainWindow", "基本统计")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.lg

            StatItem {
                objectName: "totalStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "总数")
                value: exportStatisticsCard.totalCount
            }
            StatItem {
                objectName: "successStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "成功")
                value: exportStatisticsCard.successCount
                valueColor: AppStyle.colors.successText
            }
            StatItem {
                objectName: "failureStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "失败")
                value: exportStatisticsCard.failureCount
                valueColor: AppStyle.colors.dangerText
            }
            StatItem {
                objectName: "successRateStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "成功率")
                value: exportStatisticsCard.successRate(exportStatisticsCard.totalCount, exportStatisticsCard.successCount)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.lg

            StatItem {
                objectName: "fetchProgressStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "抓取进度")
                value: exportStatisticsCard.stageText(exportStatisticsCard.exportProgressController
                                                      ? exportStatisticsCard.exportProgressController.fetchProgress : 0)
            }
            StatItem {
                objectName: "processProgressStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "处理进度")
                value: exportStatisticsCard.stageText(exportStatisticsCard.exportProgressController
                                                      ? exportStatisticsCard.exportProgressController.processProgress : 0)
            }
            StatItem {
                objectName: "writeProgressStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "写入进度")
                value: exportStatisticsCard.stageText(exportStatisticsCard.exportProgressController
                                                      ? exportStatisticsCard.exportProgressController.writeProgress : 0)
            }
        }

        Heading {
            Layout.topMargin: AppStyle.spacing.sm
            text: qsTranslate("MainWindow", "导出详情")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.lg

            StatItem {
                objectName: "symbolStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "符号")
                value: exportStatisticsCard.exportProgressController
                       ? (exportStatisticsCard.exportProgressController.symbolSuccessCount || 0) : 0
            }
            StatItem {
                objectName: "footprintStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "封装")
                value: exportStatisticsCard.exportProgressController
                       ? (exportStatisticsCard.exportProgressController.footprintSuccessCount || 0) : 0
            }
            StatItem {
                objectName: "model3DStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "3D模型")
                value: exportStatisticsCard.exportProgressController
                       ? (exportStatisticsCard.exportProgressController.model3DSuccessCount || 0) : 0
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.lg

            StatItem {
                objectName: "previewStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "预览图")
                value: exportStatisticsCard.exportProgressController
                       ? (exportStatisticsCard.exportProgressController.previewSuccessCount || 0) : 0
            }
            StatItem {
                objectName: "datasheetStat"
                Layout.fillWidth: true
                label: qsTranslate("MainWindow", "手册")
                value: exportStatisticsCard.exportProgressController
                       ? (exportStatisticsCard.exportProgressController.datasheetSuccessCount || 0) : 0
            }
            Item {
                Layout.fillWidth: true
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: AppStyle.spacing.sm
            spacing: AppStyle.spacing.lg

            QuietButton {
                objectName: "openOutputFolderButton"
                text: qsTranslate("MainWindow", "打开输出目录")
                iconName: "folder"
                onClicked: {
                    const progress = exportStatisticsCard.exportProgressController;
                    if (progress && !progress.openLastExportedFolder())
                        folderErrorDialog.open();
                }
            }

            ModernButton {
                objectName: "clearCacheButton"
                text: qsTranslate("MainWindow", "清空缓存")
                iconName: "trash"
                backgroundColor: AppStyle.colors.danger
                hoverColor: AppStyle.colors.dangerDark
                pressedColor: AppStyle.colors.danger
                onClicked: exportStatisticsCard.openClearCacheDialog()
            }

            QuietButton {
                objectName: "openCacheFolderButton"
                visible: exportStatisticsCard.exportSettingsController
                         ? exportStatisticsCard.exportSettingsController.debugMode === true : false
                text: qsTranslate("MainWindow", "打开缓存目录")
                iconName: "folder"
                onClicked: {
                    const progress = exportStatisticsCard.exportProgressController;
                    if (progress && progress.cacheDirUrl)
                        Qt.openUrlExternally(progress.cacheDirUrl);
                }
            }
        }
    }
}
