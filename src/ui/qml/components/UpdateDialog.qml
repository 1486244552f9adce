import QtQuick
import QtQuick.Layouts
import "../styles"

// The version dialog: the running version and the check's state, a manual check, the release
// page, and the switch of the automatic check at start-up.
SliderDialogBase {
    id: root

    property var updateChecker

    readonly property string statusText: updateChecker ? updateChecker.statusText : ""
    readonly property bool failed: statusText === "failed"
    readonly property bool hasUpdate: !!updateChecker && updateChecker.hasUpdate

    hasOverlay: true
    title: qsTranslate("MainWindow", "版本更新")
    message: updateChecker ? qsTranslate("MainWindow", "当前版本 %1").arg(updateChecker.currentVersion)
                           : ""

    buttonSpecs: [
        {
            objectName: "dialogUpdateActionButton",
            text: root.failed ? qsTranslate("MainWindow", "重试")
                              : qsTranslate("MainWindow", "检查更新"),
            color: root.failed ? AppStyle.colors.warning : AppStyle.colors.primary,
            action: function() {
                if (root.updateChecker)
                    root.updateChecker.checkForUpdates()
            }
        },
        { isSeparator: true, visible: root.hasUpdate },
        {
            objectName: "dialogViewReleaseButton",
            visible: root.hasUpdate,
            text: qsTranslate("MainWindow", "打开 Release 页面"),
            color: AppStyle.colors.textSecondary,
            action: function() {
                if (root.updateChecker && root.updateChecker.releaseUrl !== "")
                    Qt.openUrlExternally(root.updateChecker.releaseUrl)
                root.close()
            }
        },
        { isSeparator: true, visible: root.failed },
        {
            objectName: "dialogOpenLatestReleaseButton",
            visible: root.failed,
            text: qsTranslate("MainWindow", "打开 Release 页面"),
            color: AppStyle.colors.textSecondary,
            action: function() {
                if (root.updateChecker) {
                    const address = root.updateChecker.releaseUrl !== ""
                                  ? root.updateChecker.releaseUrl
                                  : root.updateChecker.latestReleasePageUrl
                    Qt.openUrlExternally(address)
                }
                root.close()
            }
        },
        { isSeparator: true, visible: root.hasUpdate },
        {
            objectName: "closeUpdateDialogButton",
            text: qsTranslate("ExitDialog", "取消"),
            color: AppStyle.colors.textSecondary,
            action: function() { root.closeWithAnimation() }
        }
    ]

    mainContentSource: Component {
        ColumnLayout {
            spacing: AppStyle.spacing.md

            Text {
                objectName: "updateDialogStatusText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                font.pixelSize: AppStyle.fontSizes.md
                font.bold: true
                color: root.failed ? AppStyle.colors.dangerText : AppStyle.colors.textPrimary
                text: {
                    if (!root.updateChecker)
                        return ""
                    switch (root.statusText) {
                    case "checking":
                        return qsTranslate("MainWindow", "正在检查更新")
                    case "failed":
                        return qsTranslate("MainWindow", "更新检查失败，可稍后重试。")
                    case "up_to_date":
                        return qsTranslate("MainWindow", "已是最新版本")
                    case "ignored":
                        return qsTranslate("MainWindow", "已忽略当前版本")
                    case "update_available":
                        return qsTranslate("MainWindow", "发现新版本 %1").arg(
                            root.updateChecker.latestVersion)
                    default:
                        return qsTranslate("MainWindow", "尚未检查")
                    }
                }
            }

            Text {
                objectName: "updateDialogDetailText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                font.pixelSize: AppStyle.fontSizes.sm
                color: AppStyle.colors.textSecondary
                text: {
                    const checker = root.updateChecker
                    if (!checker)
                        return ""
                    if (checker.error !== "" && root.failed)
                        return checker.rateLimited
                            ? qsTranslate("MainWindow", "GitHub 暂时限制了更新检查，请稍后重试。")
                            : qsTranslate("MainWindow", "更新检查失败，请稍后重试。")
                    if (checker.releaseName !== "")
                        return qsTranslate("MainWindow", "当前版本 %1，最新发布：%2")
                            .arg(checker.currentVersion).arg(checker.releaseName)
                    return qsTranslate("MainWindow", "当前版本 %1，可前往 GitHub 查看发布说明。").arg(
                        checker.currentVersion)
                }
            }
        }
    }

    extraContentSource: Component {
        SidebarToggleRow {
            objectName: "autoCheckToggle"
            label: qsTranslate("MainWindow", "启动时自动检查")
            checked: root.updateChecker ? root.updateChecker.autoCheckEnabled : false
            onToggled: function(checked) {
                if (root.updateChecker)
                    root.updateChecker.setAutoCheckEnabled(checked)
            }
        }
    }
}
