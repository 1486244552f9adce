import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// The run controls of the sidebar: start (or retry the failed parts), stop, and open the
// export folder. Every control keeps its place whether a run goes on or not (each is enabled
// when it can act): the start button neither moves nor narrows when a run starts, and no
// control comes under the pointer where another one was when a run ends.
Rectangle {
    id: sidebarExportControls

    property var exportProgressController
    property var exportSettingsController
    property var exportTargetModel
    property var componentListController

    readonly property bool isExporting: starter.isExporting
    readonly property int failureCount: starter.failureCount
    readonly property bool hasCompletedExport: exportProgressController ? exportProgressController.hasCompletedExport === true
                                                                        : false
    property alias exportErrorDialog: errorDialog

    color: AppStyle.isDarkMode ? Qt.rgba(30 / 255, 41 / 255, 59 / 255, 0.5) : Qt.rgba(241 / 255, 245 / 255, 249 / 255, 0.5)
    implicitHeight: controlsColumn.implicitHeight + 2 * AppStyle.spacing.lg

    ExportStartHelper {
        id: starter

        exportProgressController: sidebarExportControls.exportProgressController
        exportSettingsController: sidebarExportControls.exportSettingsController
        exportTargetModel: sidebarExportControls.exportTargetModel
        componentListController: sidebarExportControls.componentListController
    }

    ExportFolderErrorDialog {
        id: errorDialog
    }

    ColumnLayout {
        id: controlsColumn

        anchors.fill: parent
        anchors.margins: AppStyle.spacing.lg
        spacing: AppStyle.spacing.md

        RowLayout {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.md

            // A disabled button gets no hover events: the wrapper watches the pointer for the
            // tooltip that says why the button is disabled.
            Item {
                id: startButtonWrapper

                objectName: "sidebarStartButtonWrapper"
                readonly property string disabledReason: starter.disabledReason()

                Layout.fillWidth: true
                Layout.preferredHeight: 44
                ToolTip.delay: 600
                ToolTip.text: disabledReason
                ToolTip.visible: hoverArea.hovered && !sidebarStartButton.enabled && disabledReason !== ""

                ModernButton {
                    id: sidebarStartButton

                    objectName: "sidebarStartExportButton"
                    anchors.fill: parent
                    enabled: starter.canStart
                    text: starter.isExporting ? qsTranslate("MainWindow", "导出中") : starter.retries ? qsTranslate("MainWindow", "重试失败") : qsTranslate("MainWindow", "开始导出")
                    backgroundColor: starter.retries ? AppStyle.colors.warning : AppStyle.colors.primary
                    onClicked: starter.start()
                }

                HoverHandler {
                    id: hoverArea
                }
            }

            ModernButton {
                objectName: "sidebarStopExportButton"
                Layout.preferredWidth: 80
                Layout.preferredHeight: 44
                // A step of the window's own that may wait (Clear Cache...) is stopped here too.
                enabled: sidebarExportControls.isExporting
                         || (!!sidebarExportControls.exportProgressController
                             && sidebarExportControls.exportProgressController.isWindowWorking === true)
                iconName: "close"
                text: ""
                backgroundColor: AppStyle.colors.danger
                onClicked: {
                    if (sidebarExportControls.exportProgressController)
                        sidebarExportControls.exportProgressController.cancelExport();
                }
            }
        }

        ModernButton {
            objectName: "sidebarOpenExportFolderButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            enabled: sidebarExportControls.hasCompletedExport
            text: qsTranslate("MainWindow", "打开导出目录")
            iconName: "folder"
            backgroundColor: AppStyle.colors.textSecondary
            onClicked: {
                const progress = sidebarExportControls.exportProgressController;
                // A failed open is shown as in the compact layout.
                if (progress && !progress.openLastExportedFolder())
                    errorDialog.open();
            }
        }
    }
}
