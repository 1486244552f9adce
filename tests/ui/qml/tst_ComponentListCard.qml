import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The component list card over the real list and export view models: collapse state, the
// attention rings, the debounced filter, the export results on the tiles, the description
// dialog and the reset when the list is cleared.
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

    ComponentListCard {
        id: card

        x: 40
        y: 40
        width: 1000
        componentListController: componentListViewModel
        exportProgressController: exportProgressViewModel
        isExporting: exportProgressViewModel.isExporting
    }

    function tileFor(componentId) {
        const grid = testCase.findChild(card, "componentGrid")
        for (let i = 0; i < grid.count; ++i) {
            const cell = grid.itemAtIndex(i)
            const tile = cell && cell.children.length > 0 ? cell.children[0] : null
            if (tile && tile.itemData && tile.itemData.componentId === componentId)
                return tile
        }
        return null
    }

    // Every change of the hints, for the message of a test that misses one.
    property var hintHistory: []

    Connections {
        target: componentListViewModel
        function onAttentionStateChanged() {
            host.hintHistory.push((componentListViewModel.validationReadyHint ? "V" : "-")
                                  + (componentListViewModel.previewReadyHint ? "P" : "-")
                                  + componentListViewModel.getAllComponentIds().length)
        }
    }

    TestCase {
        id: testCase

        name: "ComponentListCard"
        when: windowShown

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true)
            tryCompare(languageProbe, "text", "已复制", 5000)
        }

        function init() {
            listTest.resetServer()
            componentListViewModel.clearComponentList()
            componentListViewModel.setFilterMode("all")
            exportProgressViewModel.resetExport()
        }

        function cleanupTestCase() {
            componentListViewModel.clearComponentList()
        }

        function test_1_startsCollapsedAndOpensWithTheFirstRow() {
            compare(card.title, "元器件列表")
            verify(card.isCollapsed)
            listTest.serveParts(["C2040"])
            componentListViewModel.addComponent("C2040")
            tryCompare(card, "isCollapsed", false, 5000)
        }

        function test_ringsFollowTheHints() {
            listTest.serveParts(["C2040", "C8545"])
            listTest.servePreviews(["C2040", "C8545"], true)
            const inner = findChild(card, "attentionInnerRing")
            const outer = findChild(card, "attentionOuterRing")
            host.hintHistory = []
            componentListViewModel.addComponent("C2040")
            componentListViewModel.addComponent("C8545")
            // Every row valid: blue; the previews that the card then asks for: green.
            const blue = () => Qt.colorEqual(card.hintColor, "#2f7ef8")
            for (let waited = 0; !blue() && waited < 20000; waited += 50)
                wait(50)
            // What the list held, should the hint never come.
            verify(blue(), "hint " + card.hintColor + "; rows valid " + componentListViewModel.validCount
                   + ", invalid " + componentListViewModel.invalidCount + ", validating "
                   + componentListViewModel.validatingCount + "; hints " + host.hintHistory.join(" "))
            verify(inner.visible)
            verify(outer.visible)
            compare(inner.border.width, 4)
            compare(outer.border.width, 10)
            listTest.releasePreviews()
            tryCompare(card, "hintColor", "#31c36b", 20000)
            verify(card.showPreviewHint)
            verify(inner.visible)
            tryVerify(() => host.tileFor("C8545").itemData.previewImageCount === 3, 10000)

            componentListViewModel.dismissAttentionHints()
            verify(Qt.colorEqual(card.hintColor, "transparent"))
            tryCompare(inner, "visible", false, 10000)
            tryCompare(outer, "visible", false, 10000)
        }

        function test_searchAndModeFilterTheGridAfterTheDebounce() {
            listTest.serveParts(["C2040", "C8545"])
            componentListViewModel.addComponent("C2040")
            componentListViewModel.addComponent("C8545")
            const grid = findChild(card, "componentGrid")
            tryCompare(grid, "count", 2, 10000)
            findChild(card, "componentToolbar").searchText = "c 85"
            tryCompare(grid, "count", 1, 10000)
            tryVerify(() => host.tileFor("C8545") !== null, 10000)
            findChild(card, "componentToolbar").searchText = ""
            tryCompare(grid, "count", 2, 10000)
            componentListViewModel.setFilterMode("invalid")
            tryCompare(grid, "count", 0, 10000)
            componentListViewModel.setFilterMode("all")
            tryCompare(grid, "count", 2, 10000)
        }

        function test_descriptionDialogSavesThroughTheViewModel() {
            listTest.serveParts(["C2040"])
            componentListViewModel.addComponent("C2040")
            tryVerify(() => host.tileFor("C2040") !== null && host.tileFor("C2040").itemData.isValid, 20000)
            const tile = host.tileFor("C2040")
            const dialog = findChild(card, "descriptionEditDialog") || card.resources[card.resources.length - 1]
            const button = findChild(tile, "editDescriptionButton")
            // The card opens with a growing, clipping content area: a click on a button still
            // outside it goes nowhere, so click once the button lies wholly inside.
            const content = findChild(card, "cardContent")
            tryVerify(() => {
                const topLeft = button.mapToItem(content, 0, 0)
                return button.visible && button.width > 0 && topLeft.y >= 0
                        && topLeft.y + button.height <= content.height
            }, 5000)
            mouseClick(button)
            compare(card.editingDescriptionComponentId, "C2040")
            compare(dialog.descriptionText, tile.itemData.description)
            tryCompare(dialog, "visible", true, 10000)
            dialog.accepted("Quad op-amp, <b>low</b> power")
            compare(card.editingDescriptionComponentId, "")
            compare(tile.itemData.description, "Quad op-amp, <b>low</b> power")
            tryCompare(findChild(tile, "statusText"), "text", "Quad op-amp, <b>low</b> power", 10000)

            // Accepted after the number was forgotten: nothing is sent.
            dialog.accepted("ignored")
            compare(tile.itemData.description, "Quad op-amp, <b>low</b> power")
        }

        function test_exportResultsColourTheTilesAndClearingResetsThem() {
            listTest.serveParts(["C2040"])
            componentListViewModel.addComponent("C2040")
            tryVerify(() => host.tileFor("C2040") !== null && host.tileFor("C2040").itemData.isValid, 20000)
            // The first row opens the card when the counts are published, which may come after
            // the row's outcome.
            tryCompare(card, "isCollapsed", false, 5000)
            exportProgressViewModel.startExport(["C2040"], listTest.temporaryFolder(), "cardlib", true, true, false, 3, 0,
                                                false, false, false, false, false, "", "", "", 0)
            verify(exportProgressViewModel.isExporting, exportProgressViewModel.status)
            // Starting an export collapses the card and puts the entries on the tiles.
            verify(card.isCollapsed)
            compare(card.exportStatusMap["C2040"].status, "pending")
            tryCompare(exportProgressViewModel, "isExporting", false, 60000)
            tryCompare(card.exportStatusMap["C2040"], "status", "success", 5000)
            compare(host.tileFor("C2040").exportSuccess, true)

            // Clearing the list empties the search and the export results.
            findChild(card, "componentToolbar").searchText = "C20"
            componentListViewModel.clearComponentList()
            compare(findChild(card, "componentToolbar").searchText, "")
            compare(exportProgressViewModel.resultsList.length, 0)
            compare(Object.keys(card.exportStatusMap).length, 0)
        }
    }
}
