import QtQuick
import QtTest
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The update banner and the version dialog over the real update checker, whose release check
// goes to the loopback HTTPS server.
Item {
    id: host

    width: 1000
    height: 800

    property var checker: null

    UpdateBanner {
        id: banner

        width: 900
        updateChecker: host.checker
    }

    UpdateDialog {
        id: dialog

        updateChecker: host.checker
    }

    TestCase {
        name: "UpdateBanner"
        when: windowShown

        function init() {
            dialog.close()
            host.checker = uiTest.freshUpdateChecker()
            uiTest.clearOpenedUrls()
        }

        function cleanup() {
            host.checker = null
        }

        // Clicks wait for the box to stand still: while it grows a press and its release may
        // land on different places.
        function openDialog() {
            dialog.open()
            tryCompare(dialog.dialogBox, "scale", 1)
            tryCompare(dialog.dialogBox, "opacity", 1)
        }

        // The shown button of the dialog's column with this name, once the column has placed it.
        // A change of the checker's state rebuilds every button, and the old ones stay in the
        // tree until they are deleted: a search by name may find one of those, and a click on
        // the new one before the column has placed it lands on another button.
        function dialogButton(name) {
            let found = null
            tryVerify(function() {
                found = null
                const entries = dialog.buttonColLayout.children
                for (let i = 0; i < entries.length; ++i) {
                    const button = entries[i].actualButton
                    if (entries[i].visible && button && button.objectName === name)
                        found = button
                }
                return found !== null && found.height > 0
                        && !isPolishScheduled(dialog.buttonColLayout)
                        && !isPolishScheduled(dialog.buttonColLayout.parent.parent)
            }, 10000, "no placed button " + name)
            return found
        }

        // Opening an address is the click's own reaction; it is waited for like any other.
        function compareOpened(addresses) {
            tryVerify(function() { return uiTest.openedUrls().length >= addresses.length }, 10000)
            compare(uiTest.openedUrls(), addresses)
        }

        function tr(text) {
            return qsTranslate("MainWindow", text)
        }

        function bannerText(name) {
            return findChild(banner, name)
        }

        function runCheck() {
            const requests = uiTest.releaseRequests()
            host.checker.checkForUpdates()
            tryVerify(function() { return !host.checker.checking }, 20000)
            verify(uiTest.releaseRequests() > requests)
        }

        // Names of the shown buttons of the dialog's column, top to bottom; "|" for a shown
        // separator.
        function dialogColumn() {
            const column = []
            const entries = dialog.buttonColLayout.children
            for (let i = 0; i < entries.length; ++i) {
                const entry = entries[i]
                if (!entry.hasOwnProperty("specData") || !entry.visible)
                    continue
                column.push(entry.specData.isSeparator ? "|" : entry.actualButton.text)
            }
            return column
        }

        function test_notChecked() {
            compare(banner.visible, false)
            tryCompare(banner, "implicitHeight", 0)
            openDialog()
            compare(findChild(dialog, "updateDialogStatusText").text, tr("尚未检查"))
            compare(findChild(dialog, "updateDialogDetailText").text,
                    tr("当前版本 %1，可前往 GitHub 查看发布说明。").arg("3.1.13"))
            compare(dialog.message, tr("当前版本 %1").arg("3.1.13"))
            compare(dialogColumn(), [tr("检查更新"), qsTranslate("ExitDialog", "取消")])
        }

        function test_states_data() {
            return [
                { tag: "newer release", status: 200, release: "v9.9.0", body: "",
                  banner: true, bannerState: "new", dialogStatus: "update_available", rateLimited: false },
                { tag: "up to date", status: 200, release: "v3.1.13", body: "",
                  banner: false, dialogStatus: "up_to_date", rateLimited: false },
                { tag: "403", status: 403, release: "", body: "{\"message\":\"Forbidden\"}",
                  banner: true, bannerState: "failed", dialogStatus: "failed", rateLimited: true },
                { tag: "429", status: 429, release: "", body: "{\"message\":\"API rate limit exceeded\"}",
                  banner: true, bannerState: "failed", dialogStatus: "failed", rateLimited: true },
                { tag: "malformed answer", status: 200, release: "", body: "[1, 2",
                  banner: true, bannerState: "failed", dialogStatus: "failed", rateLimited: false }
            ]
        }

        function test_states(data) {
            if (data.release !== "")
                uiTest.serveRelease(data.release)
            else
                uiTest.serveReleaseAnswer(data.status, data.body)
            openDialog()
            runCheck()
            compare(host.checker.statusText, data.dialogStatus)
            compare(host.checker.rateLimited, data.rateLimited)
            compare(banner.visible, data.banner)
            tryVerify(function() {
                return banner.implicitHeight === (data.banner ? banner.children[0].implicitHeight + 32 : 0)
            })

            const headline = bannerText("updateBannerHeadline").text
            const detail = bannerText("updateBannerDetail").text
            const action = findChild(banner, "updateActionButton")
            const remind = findChild(banner, "remindLaterButton")
            const ignore = findChild(banner, "ignoreVersionButton")
            const status = findChild(dialog, "updateDialogStatusText").text
            const dialogDetail = findChild(dialog, "updateDialogDetailText").text
            const cancel = qsTranslate("ExitDialog", "取消")

            if (data.bannerState === "new") {
                compare(headline, tr("发现新版本 %1").arg("9.9.0"))
                compare(detail, tr("当前版本 %1，最新发布：%2").arg("3.1.13").arg("Corvane v9.9.0"))
                compare(action.text, tr("打开 Release 页面"))
                compare(remind.visible, true)
                compare(ignore.visible, true)
            } else if (data.bannerState === "failed") {
                compare(headline, tr("更新检查失败"))
                compare(detail, tr("更新检查失败，可稍后重试。"))
                compare(action.text, tr("重试"))
                compare(remind.visible, false)
                compare(ignore.visible, false)
            }

            if (data.dialogStatus === "update_available") {
                compare(status, tr("发现新版本 %1").arg("9.9.0"))
                compare(dialogDetail, tr("当前版本 %1，最新发布：%2").arg("3.1.13").arg("Corvane v9.9.0"))
                compare(dialogColumn(), [tr("检查更新"), "|", tr("打开 Release 页面"), "|", cancel])
            } else if (data.dialogStatus === "up_to_date") {
                compare(status, tr("已是最新版本"))
                compare(dialogColumn(), [tr("检查更新"), cancel])
            } else {
                compare(status, tr("更新检查失败，可稍后重试。"))
                compare(dialogDetail, data.rateLimited ? tr("GitHub 暂时限制了更新检查，请稍后重试。")
                                                       : tr("更新检查失败，请稍后重试。"))
                compare(dialogColumn(), [tr("重试"), "|", tr("打开 Release 页面"), cancel])
            }
        }

        // A failed check after one that found a newer release keeps offering that release.
        function test_failureAfterANewerRelease() {
            uiTest.serveRelease("v9.9.0")
            runCheck()
            uiTest.serveReleaseAnswer(429, "{\"message\":\"API rate limit exceeded\"}")
            runCheck()
            compare(host.checker.statusText, "failed")
            compare(banner.visible, true)
            compare(bannerText("updateBannerHeadline").text, tr("更新检查失败"))
            compare(findChild(banner, "remindLaterButton").visible, true)
            compare(findChild(banner, "ignoreVersionButton").visible, true)
            openDialog()
            const open = tr("打开 Release 页面")
            compare(dialogColumn(), [tr("重试"), "|", open, "|", open, "|",
                                     qsTranslate("ExitDialog", "取消")])
        }

        // The banner's retry is a forced check, whatever the automatic-check setting.
        function test_bannerRetryChecksAgain() {
            uiTest.serveReleaseAnswer(403, "{\"message\":\"Forbidden\"}")
            runCheck()
            uiTest.serveRelease("v9.9.0")
            const requests = uiTest.releaseRequests()
            mouseClick(findChild(banner, "updateActionButton"))
            tryVerify(function() { return uiTest.releaseRequests() > requests })
            tryCompare(host.checker, "statusText", "update_available", 20000)
            compare(bannerText("updateBannerHeadline").text, tr("发现新版本 %1").arg("9.9.0"))
        }

        // The release package for this processor, on the release host, opens before the page.
        function test_bannerOpensTheDownload() {
            uiTest.serveRelease("v9.9.0")
            runCheck()
            const asset = host.checker.assetUrl
            verify(asset.startsWith(uiTest.releaseWebOrigin() + "/"), asset)
            verify(host.checker.isTrustedAddress(asset))
            mouseClick(findChild(banner, "updateActionButton"))
            compareOpened([asset])
            compare(banner.releaseAddressToOpen(), asset)
        }

        function test_remindLaterAndIgnoreHideTheBanner_data() {
            return [{ tag: "remind later", button: "remindLaterButton" },
                    { tag: "ignore", button: "ignoreVersionButton" }]
        }

        function test_remindLaterAndIgnoreHideTheBanner(data) {
            uiTest.serveRelease("v9.9.0")
            runCheck()
            compare(banner.visible, true)
            mouseClick(findChild(banner, data.button))
            compare(host.checker.dismissed, true)
            compare(host.checker.statusText, "ignored")
            compare(banner.visible, false)
            openDialog()
            compare(findChild(dialog, "updateDialogStatusText").text, tr("已忽略当前版本"))
        }

        // Remind later holds across a restart while no newer release is published; ignore holds
        // until a newer one is.
        function test_choicesAcrossRestartsAndReleases_data() {
            return [{ tag: "remind later", button: "remindLaterButton" },
                    { tag: "ignore", button: "ignoreVersionButton" }]
        }

        function test_choicesAcrossRestartsAndReleases(data) {
            uiTest.serveRelease("v9.9.0")
            runCheck()
            mouseClick(findChild(banner, data.button))
            host.checker = uiTest.restartedUpdateChecker()
            compare(host.checker.hasUpdate, true)
            compare(banner.visible, false)
            runCheck()
            compare(banner.visible, false)
            uiTest.serveRelease("v9.10.0")
            runCheck()
            compare(banner.visible, true)
            compare(bannerText("updateBannerHeadline").text, tr("发现新版本 %1").arg("9.10.0"))
        }

        // The dialog's check runs with the automatic check off and leaves the dialog open.
        function test_dialogChecksAndOpensThePage() {
            uiTest.serveRelease("v9.9.0")
            openDialog()
            compare(host.checker.autoCheckEnabled, false)
            mouseClick(dialogButton("dialogUpdateActionButton"))
            tryCompare(host.checker, "statusText", "update_available", 20000)
            compare(dialog.visible, true)
            mouseClick(dialogButton("dialogViewReleaseButton"))
            compareOpened([host.checker.releaseUrl])
            compare(dialog.visible, false)
        }

        function test_failedDialogOpensTheLatestReleasePage() {
            uiTest.serveReleaseAnswer(403, "{\"message\":\"Forbidden\"}")
            runCheck()
            openDialog()
            const button = dialogButton("dialogOpenLatestReleaseButton")
            compare(button.visible, true)
            compare(host.checker.releaseUrl, "")
            mouseClick(button)
            compareOpened([host.checker.latestReleasePageUrl])
            compare(dialog.visible, false)
        }

        function test_autoCheckSwitch() {
            openDialog()
            const toggle = findChild(dialog, "autoCheckToggle")
            verify(toggle !== null)
            compare(toggle.checked, false)
            toggle.toggled(true)
            compare(host.checker.autoCheckEnabled, true)
            compare(toggle.checked, true)
            toggle.toggled(false)
            compare(host.checker.autoCheckEnabled, false)
            compare(uiTest.releaseRequests(), 0)
        }

        function test_cancelClosesWithAnimation() {
            openDialog()
            mouseClick(dialogButton("closeUpdateDialogButton"))
            compare(dialog.visible, true)
            tryCompare(dialog, "visible", false)
        }
    }
}
