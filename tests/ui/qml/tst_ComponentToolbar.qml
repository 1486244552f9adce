import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/styles"

// The component toolbar over the real list and export view models: counts and filter segments,
// dimmed segments at 0, the retry and copy commands, and the clear sequence.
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

    property var calls: []

    ComponentToolbar {
        id: toolbar

        width: 1100
        componentListController: componentListViewModel
        exportProgressController: exportProgressViewModel
    }

    ComponentToolbar {
        id: bareToolbar

        y: 100
        width: 1100
    }

    Connections {
        target: componentListViewModel
        function onListCleared() {
            host.calls.push("clearComponentList")
        }
    }

    Connections {
        target: exportProgressViewModel
        // resetExport always announces the emptied results list.
        function onResultsListChanged() {
            host.calls.push("resetExport")
        }
    }

    SignalSpy {
        id: searchSpy

        target: toolbar
        signalName: "searchChanged"
    }

    TestCase {
        name: "ComponentToolbar"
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
            toolbar.clearSearch()
            searchSpy.clear()
            host.calls = []
        }

        function cleanupTestCase() {
            componentListViewModel.clearComponentList()
            componentListViewModel.setFilterMode("all")
        }

        function segment(mode) {
            return findChild(toolbar, "filterSegment_" + mode)
        }

        function addAndSettle() {
            listTest.serveParts(["C2040"])
            listTest.serveNotFound("C911202")
            componentListViewModel.addComponent("C2040")
            componentListViewModel.addComponent("C911202")
            tryVerify(() => componentListViewModel.validCount === 1 && componentListViewModel.invalidCount === 1, 20000)
        }

        function test_emptyListShowsOnlyTheCountAndADimmedCopy() {
            tryCompare(findChild(toolbar, "componentCountLabel"), "text", "共 0 个元器件", 10000)
            verify(!findChild(toolbar, "filterSegmentedControl").visible)
            verify(!findChild(toolbar, "retryAllButton").visible)
            tryCompare(findChild(toolbar, "copyAllButtonBackground"), "opacity", 0.4, 10000)
            compare(findChild(toolbar, "copyAllButtonContent").opacity, 1)
            compare(findChild(toolbar, "copyAllButtonMouseArea").cursorShape, Qt.ArrowCursor)
            listTest.setClipboardText("before")
            mouseClick(findChild(toolbar, "copyAllButton"))
            compare(listTest.clipboardText(), "before")
            verify(!findChild(toolbar, "copyAllFeedback").visible)

            compare(findChild(bareToolbar, "componentCountLabel").text, "共 0 个元器件")
            verify(!findChild(bareToolbar, "filterSegmentedControl").visible)
        }

        function test_segmentsCountAndDimAtZero() {
            addAndSettle()
            compare(findChild(toolbar, "componentCountLabel").text, "共 2 个元器件")
            verify(findChild(toolbar, "filterSegmentedControl").visible)
            compare(segment("all").contentItem.text, "全部 (2)")
            compare(segment("validating").contentItem.text, "验证中 (0)")
            compare(segment("valid").contentItem.text, "有效 (1)")
            compare(segment("invalid").contentItem.text, "无效 (1)")
            verify(!segment("validating").enabled)
            compare(segment("validating").opacity, 0.4)
            verify(segment("valid").enabled)
            compare(segment("valid").opacity, 1.0)
            compare(segment("all").opacity, 1.0)
            // Only a part that may not be retried failed: no retry button.
            verify(!findChild(toolbar, "retryAllButton").visible)

            mouseClick(segment("validating"))
            compare(componentListViewModel.filterMode, "all")
            mouseClick(segment("valid"))
            compare(componentListViewModel.filterMode, "valid")
            verify(segment("valid").contentItem.font.bold)
            compare(segment("valid").contentItem.color, "#ffffff")
            const indicator = findChild(toolbar, "sliderIndicator")
            compare(indicator.width, 98)
            tryCompare(indicator, "x", 200, 10000)
            tryVerify(() => Qt.colorEqual(indicator.color, AppStyle.colors.success), 10000)
            mouseClick(segment("invalid"))
            tryCompare(indicator, "x", 298, 10000)
            tryVerify(() => Qt.colorEqual(indicator.color, AppStyle.colors.danger), 10000)
        }

        function test_retryAllShowsForARetryableFailure() {
            listTest.serveHttpError("C2961147", 400)
            componentListViewModel.addComponent("C2961147")
            tryCompare(findChild(toolbar, "retryAllButton"), "visible", true, 20000)
            compare(findChild(toolbar, "retryAllButtonContent").text, "重试所有")
            listTest.serveParts(["C2961147"])
            // The row places the button once it shows.
            waitForRendering(toolbar)
            mouseClick(findChild(toolbar, "retryAllButton"))
            tryCompare(componentListViewModel, "validCount", 1, 20000)
            tryCompare(findChild(toolbar, "retryAllButton"), "visible", false, 5000)
        }

        function test_narrowRowsKeepEveryCommandInside_data() {
            return [{ tag: "Chinese, 780 wide", language: "zh_CN", probe: "已复制", width: 780, wrapped: true },
                    { tag: "English, 780 wide", language: "en", probe: "Copied", width: 780, wrapped: true },
                    { tag: "English, 1500 wide", language: "en", probe: "Copied", width: 1500, wrapped: false }]
        }

        // With every command shown (a retryable failure offers Retry All), a row too narrow for
        // them puts the search field and the commands on a second row: Clear List stays inside
        // the toolbar, and nothing scrolls.
        function test_narrowRowsKeepEveryCommandInside(data) {
            LanguageManager.setLanguage(data.language, true)
            tryCompare(languageProbe, "text", data.probe, 5000)
            listTest.serveHttpError("C2961147", 400)
            addAndSettle()
            componentListViewModel.addComponent("C2961147")
            tryCompare(findChild(toolbar, "retryAllButton"), "visible", true, 20000)
            toolbar.width = data.width
            waitForRendering(toolbar)
            compare(toolbar.wrapped, data.wrapped)
            compare(toolbar.height, data.wrapped ? 100 : 50)
            const flickable = findChild(toolbar, "toolbarFlickable")
            compare(flickable.contentX, 0)
            verify(flickable.contentWidth <= data.width)
            const filter = findChild(toolbar, "filterSegmentedControl")
            for (const name of ["searchInput", "retryAllButton", "copyAllButton", "clearButton"]) {
                const control = findChild(toolbar, name)
                const at = control.mapToItem(toolbar, 0, 0)
                verify(at.x >= 0 && at.x + control.width <= toolbar.width, name + " at " + at.x)
                verify(at.y >= 0 && at.y + control.height <= toolbar.height, name)
                // On the filter's row, or on the one below it.
                compare(at.y > filter.mapToItem(toolbar, 0, 0).y + filter.height, data.wrapped)
            }
            toolbar.width = 1100
            LanguageManager.setLanguage("zh_CN", true)
            tryCompare(languageProbe, "text", "已复制", 5000)
        }

        function test_copyPutsEveryNumberOnTheClipboard() {
            addAndSettle()
            componentListViewModel.setFilterMode("invalid")
            toolbar.searchText = "911"
            tryCompare(findChild(toolbar, "copyAllButtonBackground"), "opacity", 1.0, 10000)
            mouseClick(findChild(toolbar, "copyAllButton"))
            compare(listTest.clipboardText(), "C2040\nC911202")
            const feedback = findChild(toolbar, "copyAllFeedback")
            verify(feedback.visible)
            compare(feedback.text, "已复制所有编号")
            tryCompare(feedback, "visible", false, 5000)
        }

        function test_clearEmptiesTheSearchThenClearsTheListThenResetsTheExport() {
            addAndSettle()
            componentListViewModel.setFilterMode("invalid")
            toolbar.searchText = "C20"
            searchSpy.clear()
            host.calls = []
            mouseClick(findChild(toolbar, "clearButton"))
            compare(searchSpy.count, 1)
            compare(toolbar.searchText, "")
            compare(host.calls, ["clearComponentList", "resetExport"])
            compare(componentListViewModel.getAllComponentIds(), [])
            // The mode stays.
            compare(componentListViewModel.filterMode, "invalid")
        }

        function test_clearOnAnEmptyListStillResetsTheExport() {
            exportProgressViewModel.startExport([], "", "lib", true, true, false, 3, 0, false, false, false, false, false)
            compare(exportProgressViewModel.status, "No components to export")
            host.calls = []
            mouseClick(findChild(toolbar, "clearButton"))
            compare(exportProgressViewModel.status, "Ready")
            compare(host.calls, ["resetExport"])
        }

        function test_wheelScrollsTheRowSideways() {
            const flickable = findChild(toolbar, "toolbarFlickable")
            toolbar.width = 300
            verify(flickable.contentWidth > 300)
            compare(flickable.contentX, 0)
            mouseWheel(toolbar, 150, 25, 0, -120)
            compare(flickable.contentX, 50)
            mouseWheel(toolbar, 150, 25, 0, 120)
            tryCompare(flickable, "contentX", 0, 10000)
            toolbar.width = 1100
        }
    }
}
