import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import CorvaneUi.src.ui.qml.styles 1.0

// The state of the release check under the header: shown while a check runs, while a newer
// release is known and not set aside, and after a failed check.
Rectangle {
    id: updateBanner

    property var updateChecker

    readonly property bool failed: !!updateChecker && updateChecker.statusText === "failed"
    readonly property bool checking: !!updateChecker && updateChecker.checking
    readonly property bool hasUpdate: !!updateChecker && updateChecker.hasUpdate

    // The address the action button opens: the download for this processor when it is an https
    // address on the release host (the checker's own test), else the release page.
    function releaseAddressToOpen() {
        if (!updateChecker)
            return ""
        const asset = updateChecker.assetUrl
        if (asset !== "" && updateChecker.isTrustedAddress(asset))
            return asset
        return updateChecker.releaseUrl
    }

    radius: AppStyle.radius.lg
    color: AppStyle.colors.surface
    border.width: AppStyle.borderWidths.thin
    border.color: AppStyle.colors.border
    visible: checking || (hasUpdate && !updateChecker.dismissed) || failed
    implicitHeight: visible ? bannerLayout.implicitHeight + 2 * AppStyle.spacing.lg : 0

    Behavior on implicitHeight {
        NumberAnimation {
            duration: 220
            easing.type: Easing.OutCubic
        }
    }

    RowLayout {
        id: bannerLayout

        anchors.fill: parent
        anchors.margins: AppStyle.spacing.lg
        spacing: AppStyle.spacing.lg

        Rectangle {
            Layout.preferredWidth: 4
            Layout.preferredHeight: 42
            radius: width / 2
            color: updateBanner.failed && !updateBanner.checking ? AppStyle.colors.danger
                                                                : AppStyle.colors.primary
        }

        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: width / 2
            color: AppStyle.colors.infoLight

            Text {
                anchors.centerIn: parent
                text: updateBanner.failed && !updateBanner.checking ? "!" : "i"
                color: AppStyle.colors.primary
                font.pixelSize: AppStyle.fontSizes.lg
                font.bold: true
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                objectName: "updateBannerHeadline"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                color: AppStyle.colors.textPrimary
                font.pixelSize: AppStyle.fontSizes.md
                font.bold: true
                wrapMode: Text.Wrap
                text: {
                    if (!updateBanner.updateChecker)
                        return ""
                    if (updateBanner.checking)
                        return qsTranslate("MainWindow", "正在检查更新")
                    if (updateBanner.failed)
                        return qsTranslate("MainWindow", "更新检查失败")
                    return qsTranslate("MainWindow", "发现新版本 %1").arg(
                        updateBanner.updateChecker.latestVersion)
                }
            }

            Text {
                objectName: "updateBannerDetail"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                color: AppStyle.colors.textSecondary
                font.pixelSize: AppStyle.fontSizes.sm
                wrapMode: Text.Wrap
                text: {
                    if (!updateBanner.updateChecker)
                        return ""
                    if (updateBanner.checking)
                        return qsTranslate("MainWindow", "正在从 GitHub 获取最新发布信息...")
                    if (updateBanner.failed)
                        return qsTranslate("MainWindow", "更新检查失败，可稍后重试。")
                    return qsTranslate("MainWindow", "当前版本 %1，最新发布：%2")
                        .arg(updateBanner.updateChecker.currentVersion)
                        .arg(updateBanner.updateChecker.releaseName)
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: AppStyle.spacing.xs

            ModernButton {
                objectName: "updateActionButton"
                Layout.preferredHeight: 36
                readonly property bool retry: updateBanner.failed && !updateBanner.checking
                text: retry ? qsTranslate("MainWindow", "重试")
                            : qsTranslate("MainWindow", "打开 Release 页面")
                backgroundColor: retry ? AppStyle.colors.warning : AppStyle.colors.primary
                hoverColor: retry ? AppStyle.colors.warningDark : AppStyle.colors.primaryHover
                onClicked: {
                    if (!updateBanner.updateChecker)
                        return
                    if (updateBanner.updateChecker.statusText === "failed") {
                        updateBanner.updateChecker.checkForUpdates()
                        return
                    }
                    const address = updateBanner.releaseAddressToOpen()
                    if (address !== "")
                        Qt.openUrlExternally(address)
                }
            }

            BannerTextButton {
                objectName: "remindLaterButton"
                text: qsTranslate("MainWindow", "稍后提醒")
                visible: updateBanner.hasUpdate
                onClicked: updateBanner.updateChecker.dismissUpdate()
            }

            BannerTextButton {
                objectName: "ignoreVersionButton"
                text: qsTranslate("MainWindow", "忽略此版本")
                visible: updateBanner.hasUpdate
                onClicked: updateBanner.updateChecker.ignoreUpdate()
            }
        }
    }

    component BannerTextButton: Button {
        id: textButton

        padding: AppStyle.spacing.sm

        contentItem: Text {
            text: textButton.text
            color: AppStyle.colors.textSecondary
            font.pixelSize: AppStyle.fontSizes.xs
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            color: textButton.hovered ? AppStyle.colors.background : "transparent"
            border.color: textButton.hovered ? AppStyle.colors.borderHover : "transparent"
            border.width: AppStyle.borderWidths.thin
            radius: AppStyle.radius.sm
        }
    }
}
