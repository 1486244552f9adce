import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The sidebar panel over the context view models: collapsing through its host's flag, the
// scroll reset on expanding, and the folder-dialog requests of its settings view.
Item {
    id: host

    property bool sidebarCollapsed: false
    property int outputRequests: 0
    property int cacheRequests: 0

    width: 400
    height: 500

    SidebarPanel {
        id: panel

        width: host.sidebarCollapsed ? 48 : 360
        height: host.height
        collapsed: host.sidebarCollapsed
        onToggleCollapsed: host.sidebarCollapsed = !host.sidebarCollapsed
        onRequestOutputFolderDialog: host.outputRequests++
        onRequestCacheFolderDialog: host.cacheRequests++
    }

    TestCase {
        name: "SidebarPanel"
        when: windowShown

        function init() {
            host.sidebarCollapsed = false;
            host.outputRequests = 0;
            host.cacheRequests = 0;
        }

        function test_collapseAndExpand() {
            verify(findChild(panel, "sidebarExpandedColumn").visible);
            verify(!findChild(panel, "sidebarCollapsedStrip").visible);
            mouseClick(findChild(panel, "sidebarCollapseButton"));
            verify(host.sidebarCollapsed);
            verify(!findChild(panel, "sidebarExpandedColumn").visible);
            const strip = findChild(panel, "sidebarCollapsedStrip");
            verify(strip.visible);
            tryCompare(strip, "opacity", 1, 10000);
            mouseClick(findChild(panel, "sidebarExpandButton"));
            verify(!host.sidebarCollapsed);
            verify(findChild(panel, "sidebarExpandedColumn").visible);
            tryCompare(findChild(panel, "sidebarSettingsView"), "x", 0, 10000);
        }

        function test_expandingScrollsToTheTop() {
            const scroll = findChild(panel, "sidebarScrollArea");
            // The settings are taller than this window: the area scrolls.
            verify(scroll.contentHeight > scroll.height);
            scroll.contentY = scroll.contentHeight - scroll.height;
            verify(scroll.contentY > 0);
            host.sidebarCollapsed = true;
            host.sidebarCollapsed = false;
            tryCompare(scroll, "contentY", 0, 10000);
        }

        function test_browseButtonsAskForTheDialogs() {
            const output = findChild(findChild(panel, "sidebarOutputPathField"), "sidebarBrowseButton");
            const cache = findChild(findChild(panel, "sidebarCacheDirField"), "sidebarBrowseButton");
            mouseClick(output);
            compare(host.outputRequests, 1);
            findChild(panel, "sidebarScrollArea").contentY = 0;
            mouseClick(cache);
            compare(host.cacheRequests, 1);
        }

        function test_usesTheContextViewModels() {
            compare(panel.settingsController, exportSettingsViewModel);
            compare(panel.progressController, exportProgressViewModel);
            compare(panel.targetModel, exportTargetModel);
            compare(panel.listController, componentListViewModel);
        }
    }
}
