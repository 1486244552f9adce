import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The shared preview pop-up, opened through the component list card over the real list view
// model: its size by image count at a window width of 1200, its place beside the thumbnail and
// clear of the pointer, and the real hover road from a tile with three previews.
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

        x: 20
        y: 20
        width: 1000
        componentListController: componentListViewModel
        exportProgressController: exportProgressViewModel
    }

    SignalSpy {
        id: closedSpy

        target: card.previewPopup
        signalName: "closed"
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

        name: "ComponentPreviewPopup"
        when: windowShown

        property var row: null
        property var sources: []

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true)
            tryCompare(languageProbe, "text", "已复制", 5000)
            listTest.resetServer()
            componentListViewModel.clearComponentList()
            listTest.serveParts(["C2040"])
            listTest.servePreviews(["C2040"], false)
            componentListViewModel.addComponent("C2040")
            // The card asks for the previews once the validation round ends.
            tryVerify(() => {
                const tile = host.tileFor("C2040")
                return tile !== null && tile.itemData.previewImageCount === 3 && tile.itemData.validationPhase === "completed"
            }, 30000)
            row = host.tileFor("C2040").itemData
            sources = host.tileFor("C2040").previewImageSources()
            compare(sources.length, 3)
        }

        function cleanupTestCase() {
            card.previewPopup.close()
            componentListViewModel.clearComponentList()
        }

        function init() {
            card.previewPopup.close()
            tryCompare(card.previewPopup, "visible", false, 10000)
        }

        function open(imageSources, thumbX, thumbY, cursorX, cursorY) {
            card.showPreviewPopup(imageSources, row, thumbX, thumbY, 48, 48, cursorX, cursorY)
            tryCompare(card.previewPopup, "opened", true, 10000)
            return card.previewPopup
        }

        function test_heightByImageCount_data() {
            return [
                { tag: "no image", count: 0, width: 284, height: 184 },
                { tag: "one image", count: 1, width: 284, height: 318 },
                { tag: "three images", count: 3, width: 284, height: 368 }
            ]
        }

        function test_heightByImageCount(data) {
            const popup = open(sources.slice(0, data.count), 100, 300, 124, 324)
            compare(popup.parent.width, 1200)
            compare(popup.mainImageSize, 260)
            compare(popup.width, data.width)
            compare(popup.height, data.height)
            compare(findChild(popup.contentItem, "emptyState").visible, data.count === 0)
            compare(findChild(popup.contentItem, "galleryColumn").visible, data.count > 0)
            compare(findChild(popup.contentItem, "thumbnailStrip").visible, data.count > 1)
            compare(findChild(popup.contentItem, "imageCounter").text, data.count > 1 ? "1/" + data.count : "")
            if (data.count === 0)
                compare(findChild(popup.contentItem, "emptyStateText").text, "无预览图")
        }

        function test_placedBesideTheThumbnail() {
            // To the right of the thumbnail, centred on it vertically.
            let popup = open(sources, 100, 300, 124, 324)
            compare(popup.x, 100 + 48 + 24)
            compare(popup.y, 300 + (48 - 368) / 2)
            compare(popup.scaleOriginX, 0)
            compare(popup.scaleOriginY, 184)
            popup.close()
            tryCompare(popup, "visible", false, 10000)

            // 30 px from the right edge: to the left, `gap` away.
            popup = open(sources, 1200 - 30 - 48, 300, 1200 - 30 - 24, 324)
            compare(popup.x, 1200 - 30 - 48 - 24 - 284)
            compare(popup.scaleOriginX, 284)
        }

        function test_keptClearOfThePointer() {
            // Placed right of the thumbnail, the pop-up would lie under the pointer at (200, 320).
            const popup = open(sources, 100, 300, 200, 320)
            verify(!card.cursorOverPopup(popup.x, popup.y, popup.width, popup.height, 200, 320, 15),
                   "pop-up at " + popup.x + "," + popup.y)
            // The nearest clear place: right of the pointer, at the same height.
            compare(popup.x, 216)
            compare(popup.y, 140)
        }

        function test_placementHelpers() {
            compare(card.clampPopupCoordinate(-20, 100, 1200), 4)
            compare(card.clampPopupCoordinate(1150, 100, 1200), 1096)
            compare(card.clampPopupCoordinate(50, 900, 800), 4)
            compare(card.snapPopupCoordinate(10.4), 10)
            verify(!card.cursorOverPopup(0, 0, 10, 10, NaN, 5, 15))
            verify(!card.cursorOverPopup(0, 0, 10, 10, undefined, 5, 15))
            verify(card.cursorOverPopup(0, 0, 10, 10, 25, 25, 15))
            const unchanged = card.avoidCursorOverlap(100, 100, 50, 50, 1200, 800, NaN, NaN)
            compare(unchanged.x, 100)
            compare(unchanged.y, 100)
        }

        function test_lastShowInOneTurnWins() {
            card.showPreviewPopup(sources.slice(0, 1), row, 100, 300, 48, 48, 124, 324)
            card.showPreviewPopup([], row, 500, 300, 48, 48, 524, 324)
            tryCompare(card.previewPopup, "opened", true, 10000)
            compare(card.previewPopup.imageSources.length, 0)
            compare(card.previewPopup.x, 500 + 48 + 24)
        }

        function test_hoveringTheThumbnailOpensThePreview() {
            const tile = host.tileFor("C2040")
            const thumbnail = findChild(tile, "previewBackground")
            mouseMove(tile, tile.width - 10, tile.height / 2)
            mouseMove(thumbnail, 24, 24)
            const popup = card.previewPopup
            tryCompare(popup, "opened", true, 5000)
            compare(popup.imageSources.length, 3)
            compare(popup.height, 368)
            compare(popup.currentItemData, tile.itemData)
            const corner = thumbnail.mapToItem(popup.parent, 0, 0)
            fuzzyCompare(popup.anchorX, corner.x, 0.5)
            compare(popup.x, Math.round(popup.anchorX + 48 + 24))
            compare(findChild(popup.contentItem, "imageCounter").text, "1/3")

            // Leaving the thumbnail and coming back at once does not hide it. A machine too busy
            // to come back within the hide delay (100 ms) rightly hides it: it is opened again
            // for what follows.
            closedSpy.clear()
            const left = Date.now()
            mouseMove(tile, 2, tile.height / 2)
            mouseMove(thumbnail, 30, 30)
            const backInTime = Date.now() - left < 80
            wait(400)
            if (backInTime) {
                compare(closedSpy.count, 0)
                verify(popup.visible)
            } else if (!popup.visible) {
                mouseMove(tile, tile.width - 10, tile.height / 2)
                mouseMove(thumbnail, 30, 30)
            }
            tryCompare(popup, "opened", true, 10000)

            // Moving onto the pop-up keeps it open; hovering the second thumbnail selects it.
            const cell = findChild(popup.contentItem, "thumbnailCell1")
            mouseMove(cell, 20, 20)
            tryCompare(findChild(popup.contentItem, "imageCounter"), "text", "2/3", 10000)
            compare(findChild(popup.contentItem, "mainImage").source, sources[1])
            wait(400)
            verify(popup.visible)

            // Leaving both closes it; the next opening starts at the first image again.
            mouseMove(host, 1190, 790)
            tryCompare(popup, "visible", false, 10000)
            mouseMove(thumbnail, 20, 20)
            tryCompare(popup, "opened", true, 5000)
            compare(findChild(popup.contentItem, "imageCounter").text, "1/3")
            mouseMove(host, 1190, 790)
            tryCompare(popup, "visible", false, 10000)
        }
    }
}
