import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The sidebar's settings form over the real settings view model and target model.
Item {
    id: host

    readonly property var settings: exportSettingsViewModel
    readonly property var targets: exportTargetModel

    width: 420
    height: 1600

    // Follows the interface language; the texts below are compared in Chinese.
    Text {
        id: languageProbe

        visible: false
        text: qsTranslate("MainWindow", "开始导出")
    }

    SidebarSettingsView {
        id: view

        width: 380
        exportSettingsController: host.settings
        exportTargetModel: host.targets
    }

    TestCase {
        name: "SidebarSettingsView"
        when: windowShown

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true);
            tryCompare(languageProbe, "text", "开始导出", 5000);
        }

        function chooseTarget(id) {
            const list = host.targets.availableTargets;
            for (let i = 0; i < list.length; ++i) {
                if (list[i].id === id) {
                    host.targets.currentIndex = i;
                    return;
                }
            }
            fail("target " + id + " is not offered");
        }

        // The cell of the track's current labels; cells of the labels before are going away.
        function cell(trackName, index) {
            const track = findChild(view, trackName);
            verify(track !== null, trackName);
            const label = track.labels[index];
            const search = function (item) {
                if (item.objectName === "trackCell" + index && item.modelData === label)
                    return item;
                for (let i = 0; i < item.children.length; ++i) {
                    const found = search(item.children[i]);
                    if (found)
                        return found;
                }
                return null;
            };
            const found = search(track);
            verify(found !== null, trackName + " cell " + index);
            // New cells stand where the track's row puts them once it has laid them out.
            for (let above = found; above; above = above.parent) {
                if (isPolishScheduled(above))
                    waitForItemPolished(above);
            }
            return found;
        }

        function init() {
            chooseTarget("kicad");
            host.settings.setExportMode(0);
            host.settings.setExportModel3D(true);
            host.settings.setExportModel3DFormat(3);
            const panel = findChild(view, "model3dOptionsPanel");
            tryVerify(function () {
                return panel.height > 0 && Math.abs(panel.height - panel.targetHeight) < 0.5;
            }, 10000);
        }

        function cleanupTestCase() {
            chooseTarget("kicad");
            host.settings.setExportMode(0);
        }

        function test_formatTrackOnKiCad() {
            const track = findChild(view, "formatTrack");
            compare(track.selectedIndex, 2);
            mouseClick(cell("formatTrack", 0));
            compare(host.settings.exportModel3DFormat, 1);
            compare(track.selectedIndex, 0);
            mouseClick(cell("formatTrack", 1));
            compare(host.settings.exportModel3DFormat, 2);
            host.settings.setExportModel3DFormat(0);
            compare(track.selectedIndex, 0);
        }

        function test_stepOnlyTargetsPinTheFormat_data() {
            return [{ tag: "Altium", target: "altium" }, { tag: "Horizon EDA", target: "horizon" },
                    { tag: "LibrePCB", target: "librepcb" }];
        }

        function test_stepOnlyTargetsPinTheFormat(data) {
            chooseTarget(data.target);
            const track = findChild(view, "formatTrack");
            compare(track.selectedIndex, 1);
            compare(host.settings.exportModel3DFormat, 2);
            compare(cell("formatTrack", 0).opacity, 0.4);
            compare(cell("formatTrack", 2).opacity, 0.4);
            mouseClick(cell("formatTrack", 2));
            compare(host.settings.exportModel3DFormat, 2);
            // Back on KiCad the user's own choice (both formats) comes back.
            chooseTarget("kicad");
            compare(track.selectedIndex, 2);
            compare(host.settings.exportModel3DFormat, 3);
        }

        function test_librePcbModeCells() {
            chooseTarget("librepcb");
            const track = findChild(view, "exportModeTrack");
            compare(track.labels, ["追加（不支持）", "更新（不支持）", "完整覆盖"]);
            compare(track.selectedIndex, 2);
            compare(cell("exportModeTrack", 0).opacity, 0.45);
            mouseClick(cell("exportModeTrack", 0));
            compare(host.settings.exportMode, 2);
            compare(findChild(view, "sidebarModeDescription").text, "覆盖：重新生成完整库；当前目标不支持追加、更新或失败重试");
            verify(findChild(view, "sidebarLibrePcbText").visible);
            tryVerify(function () { return findChild(view, "librePcbInfoNote").height > 0; }, 10000);
            verify(!findChild(view, "libraryInfoSection").visible);

            chooseTarget("kicad");
            compare(track.labels, ["追加", "更新", "覆盖"]);
            mouseClick(cell("exportModeTrack", 1));
            compare(host.settings.exportMode, 1);
            compare(findChild(view, "sidebarModeDescription").text, "更新：在已有库基础上处理缺失或变化内容，并保留未参与本次导出的内容");
            verify(findChild(view, "libraryInfoSection").visible);
        }

        function test_cacheDirectoryIsWrittenWhenEditingEnds() {
            const field = findChild(findChild(view, "sidebarCacheDirField"), "sidebarTextFieldInput");
            const before = host.settings.cacheDir;
            field.forceActiveFocus();
            field.selectAll();
            keyClick(Qt.Key_Delete);
            for (const c of "relative/cache")
                keyClick(c);
            compare(host.settings.cacheDir, before);
            // Not an absolute path: refused, and the field returns to the directory in force.
            keyClick(Qt.Key_Return);
            compare(host.settings.cacheDir, before);
            compare(field.text, before);
        }

        function test_libraryNameIsWrittenOnEveryKey() {
            const field = findChild(findChild(view, "sidebarLibNameField"), "sidebarTextFieldInput");
            field.forceActiveFocus();
            field.selectAll();
            keyClick(Qt.Key_Delete);
            compare(host.settings.libName, "unnamed_component");
            compare(field.text, "unnamed_component");
            field.selectAll();
            keyClick("a");
            keyClick(":");
            compare(host.settings.libName, "a_");
            compare(field.text, "a_");
            keyClick(Qt.Key_Return);
        }

        function test_model3DToggleFoldsTheOptions() {
            const panel = findChild(view, "model3dOptionsPanel");
            mouseClick(findChild(findChild(view, "model3dToggle"), "sidebarToggleSwitch"));
            verify(!host.settings.exportModel3D);
            tryCompare(panel, "height", 0, 10000);
            verify(!panel.enabled);
            host.settings.setExportModel3D(true);
            tryVerify(function () { return panel.height > 0; }, 10000);
        }
    }
}
