import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The filtered grid over the real list view model: search by part number ignoring case and
// white space, the four filter modes, and the retry of a tile reaching its own row when rows
// before it are filtered out.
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

    SignalSpy {
        id: scrollingSpy

        target: componentListViewModel
        signalName: "isScrollingChanged"
    }

    function shownIds() {
        const grid = findChildGrid()
        let ids = []
        for (let i = 0; i < grid.count; ++i) {
            const cell = grid.itemAtIndex(i)
            if (cell && cell.children.length > 0 && cell.children[0].itemData)
                ids.push(cell.children[0].itemData.componentId)
        }
        return ids.sort()
    }

    function shownTiles() {
        const grid = findChildGrid()
        let tiles = []
        for (let i = 0; i < grid.count; ++i) {
            const cell = grid.itemAtIndex(i)
            if (cell && cell.children.length > 0)
                tiles.push(cell.children[0])
        }
        return tiles
    }

    function findChildGrid() {
        return testCase.findChild(listView, "componentGrid")
    }

    TestCase {
        id: testCase

        name: "ComponentListView"
        when: windowShown

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true)
            tryCompare(languageProbe, "text", "已复制", 5000)
        }

        function init() {
            listTest.resetServer()
            componentListViewModel.clearComponentList()
            componentListViewModel.setFilterMode("all")
            listView.searchText = ""
            listView.updateFilter()
        }

        function cleanupTestCase() {
            componentListViewModel.clearComponentList()
            componentListViewModel.setFilterMode("all")
        }

        function rowPhase(componentId) {
            const tiles = host.shownTiles()
            for (let i = 0; i < tiles.length; ++i) {
                if (tiles[i].itemData && tiles[i].itemData.componentId === componentId)
                    return tiles[i].itemData.validationPhase
            }
            return ""
        }

        function settle(ids, phases) {
            for (let i = 0; i < ids.length; ++i)
                tryVerify(() => rowPhase(ids[i]) === phases[i], 20000, ids[i] + " " + phases[i])
        }

        // The grid takes the new membership on its next layout pass.
        function filtered(mode, search, expected) {
            componentListViewModel.setFilterMode(mode)
            listView.searchText = search
            listView.updateFilter()
            tryVerify(() => JSON.stringify(host.shownIds()) === JSON.stringify(expected), 10000)
            return host.shownIds()
        }

        function test_searchIgnoresCaseAndWhiteSpace_data() {
            return [
                { tag: "c 2040", search: "c 2040", ids: ["C2040"] },
                { tag: "C\u30002040", search: "C\u30002040", ids: ["C2040"] },
                { tag: "204", search: "204", ids: ["C12040", "C2040"] },
                { tag: "spaces only", search: "   ", ids: ["C12040", "C2040", "C8545"] },
                { tag: "no match", search: "C9", ids: [] }
            ]
        }

        function test_searchIgnoresCaseAndWhiteSpace(data) {
            listTest.serveParts(["C2040", "C8545"])
            componentListViewModel.addComponent("C2040")
            componentListViewModel.addComponent("C12040")
            componentListViewModel.addComponent("C8545")
            settle(["C2040", "C12040", "C8545"], ["completed", "failed", "completed"])
            compare(filtered("all", data.search, data.ids), data.ids)
            compare(findChildGrid().count, data.ids.length)
        }

        function test_filterModes() {
            listTest.serveParts(["C2040", "C165948"])
            listTest.servePreviews(["C165948"], true)
            listTest.serveNotFound("C911202")
            componentListViewModel.addComponent("C2040")
            componentListViewModel.addComponent("C165948")
            componentListViewModel.addComponent("C911202")
            settle(["C2040", "C165948", "C911202"], ["completed", "completed", "failed"])
            componentListViewModel.fetchPreviewImages(["C165948"])
            settle(["C165948"], ["fetching_preview"])

            compare(filtered("valid", "", ["C165948", "C2040"]), ["C165948", "C2040"])
            compare(filtered("invalid", "", ["C911202"]), ["C911202"])
            compare(filtered("validating", "", []), [])
            compare(filtered("all", "", ["C165948", "C2040", "C911202"]), ["C165948", "C2040", "C911202"])
            compare(filtered("valid", "5948", ["C165948"]), ["C165948"])
            compare(filtered("unknown", "", []), [])
            // The held previews let go, the fetch ends.
            listTest.releasePreviews()
            filtered("all", "", ["C165948", "C2040", "C911202"])
            settle(["C165948"], ["completed"])
        }

        function test_retryOnTheFirstShownTileValidatesItsOwnRow() {
            listTest.serveParts(["C2040", "C8545"])
            listTest.serveHttpError("C25744", 400)
            componentListViewModel.addComponent("C2040")
            componentListViewModel.addComponent("C8545")
            componentListViewModel.addComponent("C25744")
            settle(["C2040", "C8545", "C25744"], ["completed", "completed", "failed"])
            compare(filtered("invalid", "", ["C25744"]), ["C25744"])
            const requestsBefore = listTest.componentRequests("C2040")

            listTest.serveParts(["C25744"])
            const tiles = host.shownTiles()
            compare(tiles.length, 1)
            const tile = tiles[0]
            compare(tile.itemData.componentId, "C25744")
            waitForRendering(tile)
            mouseClick(findChild(tile, "retryButton"))
            compare(tile.itemData.validationPhase, "validating")
            compare(filtered("all", "", ["C2040", "C25744", "C8545"]), ["C2040", "C25744", "C8545"])
            settle(["C25744"], ["completed"])
            compare(rowPhase("C2040"), "completed")
            compare(listTest.componentRequests("C2040"), requestsBefore)
            compare(listTest.componentRequests("C25744"), 2)
        }

        function test_scrollingIsReported() {
            let ids = []
            for (let i = 0; i < 120; ++i)
                ids.push("C" + (100000 + i))
            componentListViewModel.addComponentsBatch(ids)
            tryCompare(findChildGrid(), "count", 120, 10000)
            scrollingSpy.clear()
            const grid = findChildGrid()
            grid.flick(0, -3000)
            tryVerify(() => scrollingSpy.count >= 2, 10000)
            compare(componentListViewModel.isScrolling, false)
        }

        function test_cellsShareTheWidth() {
            const grid = findChildGrid()
            // 900 px at the default width of 1200 (medium): 888 / 220 gives 4 columns of 222.
            compare(grid.cellWidth, 222)
            listView.width = 5
            compare(grid.cellWidth, 1)
            listView.width = 900
        }
    }
}
