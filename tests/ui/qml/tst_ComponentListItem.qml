import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/styles"

// The component tiles over the real list view model and the loopback server: one tile per
// validation phase, the export colouring, the search highlight, the copy on a right click and
// the catalogue page on Ctrl + click.
Item {
    id: host

    width: 1200
    height: 800

    // Follows the interface language; the texts below are compared in Chinese.
    Text {
        id: languageProbe

        visible: false
        text: qsTranslate("ComponentListItem", "已复制")
    }

    ComponentListView {
        id: listView

        width: 900
        componentListController: componentListViewModel
    }

    function tileFor(componentId) {
        const grid = testCase.findChild(listView, "componentGrid")
        for (let i = 0; i < grid.count; ++i) {
            const cell = grid.itemAtIndex(i)
            const tile = cell && cell.children.length > 0 ? cell.children[0] : null
            if (tile && tile.itemData && tile.itemData.componentId === componentId)
                return tile
        }
        return null
    }

    TestCase {
        id: testCase

        name: "ComponentListItem"
        when: windowShown

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true)
            tryCompare(languageProbe, "text", "已复制", 5000)
        }

        function init() {
            listTest.resetServer()
            componentListViewModel.clearComponentList()
            componentListViewModel.setFilterMode("all")
            listView.exportStatusMap = ({})
            listView.searchText = ""
            uiTest.clearOpenedUrls()
        }

        function cleanupTestCase() {
            componentListViewModel.clearComponentList()
        }

        function tileInPhase(componentId, phase) {
            tryVerify(() => {
                const tile = host.tileFor(componentId)
                return tile !== null && tile.itemData.validationPhase === phase
            }, 20000, componentId + " reaches " + phase)
            return host.tileFor(componentId)
        }

        function shown(tile, objectName) {
            const child = findChild(tile, objectName)
            verify(child !== null, objectName)
            return child.visible
        }

        function statusText(tile) {
            return findChild(tile, "statusText").text
        }

        function test_validatingShowsTheSpinner() {
            listTest.holdPart("C46749")
            componentListViewModel.addComponent("c46749")
            const tile = tileInPhase("C46749", "validating")
            verify(shown(tile, "validationSpinner"))
            verify(!shown(tile, "successRing"))
            verify(!shown(tile, "failureRing"))
            verify(!shown(tile, "retryButton"))
            verify(!shown(tile, "editDescriptionButton"))
            verify(shown(tile, "deleteButton"))
            compare(statusText(tile), "正在验证 CAD 数据...")
            compare(findChild(tile, "componentIdText").color, AppStyle.colors.textPrimary)
        }

        function test_validPartShowsTheCheckAndItsName() {
            listTest.serveParts(["C2040"])
            componentListViewModel.addComponent("C2040")
            const tile = tileInPhase("C2040", "completed")
            verify(shown(tile, "successRing"))
            verify(!shown(tile, "validationSpinner"))
            verify(!shown(tile, "failureRing"))
            verify(!shown(tile, "thumbnailImage"))
            verify(!shown(tile, "retryButton"))
            verify(shown(tile, "editDescriptionButton"))
            verify(tile.itemData.name.length > 0)
            compare(statusText(tile), tile.itemData.description.length > 0 ? tile.itemData.description : tile.itemData.name)
            compare(findChild(tile, "statusText").color, AppStyle.colors.textSecondary)
        }

        function test_unknownPartShowsTheCrossWithoutRetry() {
            listTest.serveNotFound("C911202")
            componentListViewModel.addComponent("C911202")
            const tile = tileInPhase("C911202", "failed")
            verify(shown(tile, "failureRing"))
            verify(!shown(tile, "successRing"))
            verify(!shown(tile, "validationSpinner"))
            verify(!shown(tile, "retryButton"))
            verify(!shown(tile, "editDescriptionButton"))
            compare(statusText(tile), "元器件不存在（404）")
            compare(findChild(tile, "statusText").color, AppStyle.colors.dangerText)
            compare(findChild(tile, "componentIdText").color, AppStyle.colors.dangerText)
        }

        function test_serverErrorOffersARetryThatValidatesAgain() {
            listTest.serveHttpError("C7728", 400)
            componentListViewModel.addComponent("C7728")
            let tile = tileInPhase("C7728", "failed")
            verify(tile.itemData.retryable)
            verify(shown(tile, "failureRing"))
            verify(shown(tile, "retryButton"))
            compare(statusText(tile), tile.itemData.errorMessage)
            verify(statusText(tile).length > 0)

            listTest.serveParts(["C7728"])
            waitForRendering(tile)
            mouseClick(findChild(tile, "retryButton"))
            tile = tileInPhase("C7728", "completed")
            verify(shown(tile, "successRing"))
            verify(!shown(tile, "retryButton"))
            compare(listTest.componentRequests("C7728"), 2)
        }

        function test_previewFetchShowsSpinnerOverTheCheckThenTheThumbnail() {
            listTest.serveParts(["C14663"])
            listTest.servePreviews(["C14663"], true)
            componentListViewModel.addComponent("C14663")
            tileInPhase("C14663", "completed")
            componentListViewModel.fetchPreviewImages(["C14663"])
            let tile = tileInPhase("C14663", "fetching_preview")
            verify(shown(tile, "validationSpinner"))
            verify(shown(tile, "successRing"))
            compare(statusText(tile), "正在获取预览图...")

            listTest.releasePreviews()
            tryVerify(() => host.tileFor("C14663").itemData.previewImageCount > 0, 20000)
            tile = tileInPhase("C14663", "completed")
            verify(shown(tile, "thumbnailImage"))
            verify(!shown(tile, "successRing"))
            verify(!shown(tile, "validationSpinner"))
            const thumbnail = findChild(tile, "thumbnailImage")
            verify(String(thumbnail.source).startsWith("data:image/jpeg;base64,/9j/"))
            tryCompare(thumbnail, "status", Image.Ready, 5000)
        }

        function test_exportEntryColoursTheTile_data() {
            return [
                { tag: "pending", entry: { status: "pending" }, text: null, colour: AppStyle.colors.warning, shimmer: true },
                { tag: "in progress", entry: { status: "in_progress" }, text: "正在导出...", colour: AppStyle.colors.warning, shimmer: true },
                { tag: "success", entry: { status: "success" }, text: "导出完成", colour: AppStyle.colors.success, shimmer: false },
                { tag: "failed without error", entry: { status: "failed" }, text: "导出失败", colour: AppStyle.colors.danger, shimmer: false },
                { tag: "failed with markup", entry: { status: "failed", error: "<b>Write failed</b> <img src='https://127.0.0.3/x.png'>" },
                  text: "<b>Write failed</b> <img src='https://127.0.0.3/x.png'>", colour: AppStyle.colors.danger, shimmer: false }
            ]
        }

        function test_exportEntryColoursTheTile(data) {
            listTest.serveParts(["C2040"])
            componentListViewModel.addComponent("C2040")
            const tile = tileInPhase("C2040", "completed")
            const validText = statusText(tile)
            listView.exportStatusMap = { "C2040": data.entry }
            tryVerify(() => Qt.colorEqual(tile.border.color, data.colour), 10000)
            compare(tile.border.width, 2)
            verify(shown(tile, "exportStatusBar"))
            compare(findChild(tile, "exportStatusBar").color, data.colour)
            compare(shown(tile, "shimmerEffect"), data.shimmer)
            compare(statusText(tile), data.text === null ? validText : data.text)
            compare(findChild(tile, "statusText").textFormat, Text.PlainText)

            listView.exportStatusMap = ({})
            tryVerify(() => Qt.colorEqual(tile.border.color, AppStyle.colors.border), 10000)
            compare(tile.border.width, AppStyle.borderWidths.thin)
            verify(!shown(tile, "exportStatusBar"))
        }

        function test_searchHighlightsTheMatchInThePartNumber_data() {
            return [
                { tag: "lower case prefix", search: "c20", text: "<font color='#3b82f6'><b>C20</b></font>40" },
                { tag: "inner space", search: "C 2040", text: "C2040" },
                { tag: "full stop", search: "C2040.", text: "C2040" },
                { tag: "spaces only", search: "   ", text: "C2040" }
            ]
        }

        function test_searchHighlightsTheMatchInThePartNumber(data) {
            listTest.serveParts(["C2040"])
            componentListViewModel.addComponent("C2040")
            const tile = tileInPhase("C2040", "completed")
            listView.searchText = data.search
            const idText = findChild(tile, "componentIdText")
            tryCompare(idText, "text", data.text, 10000)
            wait(250)
            compare(idText.text, data.text)
        }

        function test_rightClickCopiesThePartNumberAndShowsTheTip() {
            listTest.serveParts(["C2040"])
            listTest.setClipboardText("")
            componentListViewModel.addComponent("C2040")
            const tile = tileInPhase("C2040", "completed")
            const statusLine = findChild(tile, "statusText")
            mouseClick(statusLine, 5, 5, Qt.RightButton)
            compare(listTest.clipboardText(), "C2040")
            const tip = findChild(tile, "copyFeedback")
            tryCompare(tip, "visible", true, 10000)
            compare(findChild(tip.contentItem, "copyFeedbackText").text, "已复制")
            tryCompare(tip, "visible", false, 5000)

            // The thumbnail takes the left button only, so a right click there copies too.
            listTest.setClipboardText("")
            mouseClick(findChild(tile, "previewBackground"), 10, 10, Qt.RightButton)
            compare(listTest.clipboardText(), "C2040")
        }

        function test_ctrlClickOpensTheCatalogueSearch() {
            listTest.serveParts(["C2040"])
            componentListViewModel.addComponent("C2040")
            const tile = tileInPhase("C2040", "completed")
            mouseClick(findChild(tile, "statusText"), 5, 5, Qt.LeftButton)
            compare(uiTest.openedUrls().length, 0)
            mouseClick(findChild(tile, "statusText"), 5, 5, Qt.LeftButton, Qt.ControlModifier | Qt.ShiftModifier)
            compare(uiTest.openedUrls(), ["https://so.szlcsc.com/global.html?k=C2040"])
            mouseClick(findChild(tile, "previewBackground"), 10, 10, Qt.LeftButton, Qt.ControlModifier)
            compare(uiTest.openedUrls().length, 2)
            compare(uiTest.openedUrls()[1], "https://so.szlcsc.com/global.html?k=C2040")
        }

        function test_deleteRemovesTheRow() {
            listTest.serveParts(["C2040", "C8545"])
            componentListViewModel.addComponent("C2040")
            componentListViewModel.addComponent("C8545")
            const tile = tileInPhase("C8545", "completed")
            mouseClick(findChild(tile, "deleteButton"))
            compare(componentListViewModel.getAllComponentIds(), ["C2040"])
        }
    }

    // A layer whose number came from elsewhere than the list: every character is encoded into
    // the query, so it cannot add keys or change the address.
    ListItemInteraction {
        id: strayLayer

        x: 1000
        y: 600
        width: 100
        height: 50
        itemId: "C1 &k=x#frag"
    }

    ListItemInteraction {
        id: emptyLayer

        x: 1000
        y: 700
        width: 100
        height: 50
    }

    SignalSpy {
        id: emptyCopySpy

        target: emptyLayer
        signalName: "copyClicked"
    }

    TestCase {
        name: "ListItemInteraction"
        when: windowShown

        function init() {
            uiTest.clearOpenedUrls()
        }

        function test_theAddressEncodesThePartNumber() {
            mouseClick(strayLayer, 10, 10, Qt.LeftButton, Qt.ControlModifier)
            const opened = uiTest.openedUrls()
            compare(opened.length, 1)
            verify(opened[0].startsWith("https://so.szlcsc.com/global.html?k=C1"), opened[0])
            verify(opened[0].indexOf("%26k%3Dx%23frag") > 0, opened[0])
            compare(strayLayer.catalogueSearchUrl("C2040"), "https://so.szlcsc.com/global.html?k=C2040")
        }

        function test_anEmptyNumberDoesNothing() {
            mouseClick(emptyLayer, 10, 10, Qt.RightButton)
            mouseClick(emptyLayer, 10, 10, Qt.LeftButton, Qt.ControlModifier)
            compare(emptyCopySpy.count, 0)
            compare(uiTest.openedUrls().length, 0)
        }
    }
}
