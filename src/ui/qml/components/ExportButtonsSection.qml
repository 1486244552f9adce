import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// The run controls of the compact layout: open the export folder, start (or retry the failed
// parts) and stop. Every control keeps its place whether a run goes on or not (each is enabled
// when it can act), so that a control never comes under the pointer where another one was when
// a run starts or ends.
ColumnLayout {
    id: exportButtonsSection

    property var exportProgressController
    property var exportSettingsController
    property var exportTargetModel
    property var componentListController
    property string currentLanguage: ""
    property alias exportErrorDialog: errorDialog

    readonly property bool isExporting: starter.isExporting
    readonly property bool isStopping: exportProgressController ? exportProgressController.isStopping === true : false
    // A step of the window's own that may wait (Clear Cache, a cache trim...): Stop ends it.
    readonly property bool isWindowWorking: exportProgressController ? exportProgressController.isWindowWorking === true : false
    readonly property bool hasCompletedExport: exportProgressController ? exportProgressController.hasCompletedExport === true
                                                                        : false

    Layout.fillWidth: true
    spacing: AppStyle.spacing.md

    ExportStartHelper {
        id: starter

        exportProgressController: exportButtonsSection.exportProgressController
        exportSettingsController: exportButtonsSection.exportSettingsController
        exportTargetModel: exportButtonsSection.exportTargetModel
        componentListController: exportButtonsSection.componentListController
    }

    ExportFolderErrorDialog {
        id: errorDialog
    }

    ModernButton {
        objectName: "openExportFolderButton"
        Layout.fillWidth: true
        Layout.topMargin: AppStyle.spacing.sm
        enabled: exportButtonsSection.hasCompletedExport
        text: qsTranslate("MainWindow", "打开导出目录")
        iconName: "folder"
        backgroundColor: AppStyle.colors.primary
        hoverColor: AppStyle.colors.primaryHover
        pressedColor: AppStyle.colors.primaryPressed
        onClicked: {
            const progress = exportButtonsSection.exportProgressController;
            if (progress && !progress.openLastExportedFolder())
                errorDialog.open();
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: AppStyle.spacing.md

        ModernButton {
            id: startExportButton

            objectName: "startExportButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            iconName: "play"
            font.pixelSize: AppStyle.fontSizes.xxl
            enabled: starter.canStart
            text: {
                // Read so that a language switch works the text out again.
                exportButtonsSection.currentLanguage;
                if (starter.isExporting)
                    return qsTranslate("MainWindow", "正在转换...");
                if (starter.retries)
                    return qsTranslate("MainWindow", "重试失败项");
                return qsTranslate("MainWindow", "开始转换");
            }
            backgroundColor: starter.isExporting ? AppStyle.colors.textDisabled
                                                 : starter.retries ? AppStyle.colors.warning : AppStyle.colors.primary
            hoverColor: !starter.isExporting && starter.retries ? AppStyle.colors.warningDark
                                                                : AppStyle.colors.primaryHover
            pressedColor: !starter.isExporting && starter.retries ? AppStyle.colors.warningDark
                                                                  : AppStyle.colors.primaryPressed
            onClicked: starter.start()
        }

        ModernButton {
            objectName: "stopExportButton"
            Layout.preferredWidth: 180
            Layout.preferredHeight: 56
            enabled: (exportButtonsSection.isExporting || exportButtonsSection.isWindowWorking)
                     && !exportButtonsSection.isStopping
            iconName: "close"
            font.pixelSize: AppStyle.fontSizes.xl
            text: exportButtonsSection.isStopping ? qsTranslate("MainWindow", "正在停止...") : qsTranslate("MainWindow", "停止转换")
            backgroundColor: AppStyle.colors.danger
            hoverColor: AppStyle.colors.dangerDark
            pressedColor: AppStyle.colors.dangerDark
            onClicked: {
                if (exportButtonsSection.exportProgressController)
                    exportButtonsSection.exportProgressController.cancelExport();
            }
        }
    }
}
