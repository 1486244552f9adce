import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The component list's texts in English, switched live from Chinese: the tiles, the toolbar, the
// pop-up, the card titles and the stand-alone cards.
Item {
    id: host

    width: 1200
    height: 800

    ComponentListCard {
        id: card

        width: 1000
        componentListController: componentListViewModel
        exportProgressController: exportProgressViewModel
    }

    ComponentInputCard {
        id: inputCard

        y: 500
        width: 500
        componentListController: componentListViewModel
    }

    BomImportCard {
        id: bomCard

        x: 520
        y: 500
        width: 600
    }

    ComponentListItem {
        id: tile

        y: 720
        width: 300
        height: 64
        itemData: null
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

    TestCase {
        id: testCase

        name: "ComponentTranslations"
        when: windowShown

        function cleanupTestCase() {
            LanguageManager.setLanguage("zh_CN", true)
            componentListViewModel.clearComponentList()
        }

        function test_textsFollowTheLanguage() {
            listTest.resetServer()
            componentListViewModel.clearComponentList()
            listTest.holdPart("C46749")
            listTest.serveParts(["C2040"])
            componentListViewModel.addComponent("C46749")
            componentListViewModel.addComponent("C2040")
            tryVerify(() => host.tileFor("C2040") !== null && host.tileFor("C2040").itemData.validationPhase === "completed", 20000)

            LanguageManager.setLanguage("zh_CN", true)
            tryCompare(card, "title", "元器件列表", 10000)
            LanguageManager.setLanguage("en", true)
            tryCompare(card, "title", "Component List", 10000)

            const toolbar = findChild(card, "componentToolbar")
            tryCompare(findChild(toolbar, "componentCountLabel"), "text", "Total 2 Components", 10000)
            compare(findChild(toolbar, "filterSegment_all").contentItem.text, "All (2)")
            compare(findChild(toolbar, "filterSegment_validating").contentItem.text, "Validating (1)")
            compare(findChild(toolbar, "filterSegment_valid").contentItem.text, "Valid (1)")
            compare(findChild(toolbar, "filterSegment_invalid").contentItem.text, "Invalid (0)")
            compare(findChild(toolbar, "searchInput").placeholderText, "Search Components...")
            compare(findChild(toolbar, "copyAllButtonContent").text, "Copy All IDs")
            compare(findChild(toolbar, "retryAllButtonContent").text, "Retry All")
            compare(findChild(toolbar, "clearButton").text, "Clear List")
            compare(findChild(toolbar, "copyAllFeedback").text, "All IDs Copied")

            tryVerify(() => host.tileFor("C46749") !== null, 5000)
            compare(findChild(host.tileFor("C46749"), "statusText").text, "Validating CAD data...")
            const validTile = host.tileFor("C2040")
            compare(findChild(validTile, "editDescriptionButton").toolTipText, "Edit Component Description")
            mouseClick(findChild(validTile, "statusText"), 5, 5, Qt.RightButton)
            compare(findChild(findChild(validTile, "copyFeedback").contentItem, "copyFeedbackText").text, "Copied")

            compare(findChild(card.previewPopup.contentItem, "emptyStateText").text, "No Preview")

            compare(inputCard.title, "Add Component")
            compare(findChild(inputCard, "componentInputField").placeholderText, "Enter LCSC Component ID (e.g., C2040)")
            compare(findChild(inputCard, "addComponentButton").text, "Add")
            compare(findChild(inputCard, "pasteComponentsButton").text, "Paste")
            compare(bomCard.title, "Import BOM File")
            compare(findChild(bomCard, "selectBomFileButton").text, "Select BOM File")
            compare(findChild(bomCard, "bomFileLabel").text, "No File Selected")
            compare(findChild(bomCard, "weakNetworkCheckbox").text, "Client Weak Network Adaptation")

            // The export texts of a tile.
            tile.itemData = validTile.itemData
            tile.exportStatus = { status: "in_progress" }
            compare(findChild(tile, "statusText").text, "Exporting...")
            tile.exportStatus = { status: "success" }
            compare(findChild(tile, "statusText").text, "Export Complete")
            tile.exportStatus = { status: "failed" }
            compare(findChild(tile, "statusText").text, "Export Failed")
            tile.exportStatus = null
        }
    }
}
