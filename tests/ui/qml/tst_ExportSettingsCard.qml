import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The compact layout's export settings card over the real settings view model and target
// model: target rules, the KiCad format chips and the disk cache limit.
Item {
    id: host

    readonly property var settings: exportSettingsViewModel
    readonly property var targets: exportTargetModel

    width: 700
    height: 2000

    // Follows the interface language; the texts below are compared in Chinese.
    Text {
        id: languageProbe

        visible: false
        text: qsTranslate("MainWindow", "开始导出")
    }

    ExportSettingsBaseCard {
        id: card

        width: 640
        exportSettingsController: host.settings
        exportTargetModel: host.targets
    }

    TestCase {
        id: testCase

        name: "ExportSettingsCard"
        when: windowShown

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true);
            tryCompare(languageProbe, "text", "开始导出", 5000);
        }

        function targetIndex(id) {
            const list = host.targets.availableTargets;
            for (let i = 0; i < list.length; ++i) {
                if (list[i].id === id)
                    return i;
            }
            return -1;
        }

        function chooseTarget(id) {
            const index = targetIndex(id);
            verify(index >= 0, "target " + id + " is offered");
            host.targets.currentIndex = index;
            compare(host.targets.currentTargetId, id);
        }

        function child(name) {
            const item = findChild(card, name);
            verify(item !== null, name + " exists");
            return item;
        }

        // Types into a field as the user does and ends the edit with Return.
        function typeInto(field, text) {
            field.forceActiveFocus();
            field.selectAll();
            keyClick(Qt.Key_Delete);
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i]);
            keyClick(Qt.Key_Return);
        }

        // Chooses a mode button as a keyboard user does: focus and Space. The buttons sit below
        // the options area, whose height animates when the target or the 3D options change, so
        // a mouse click could land where a button was a frame before.
        function chooseButton(button) {
            button.forceActiveFocus();
            verify(button.activeFocus, button.objectName + " takes the focus");
            keyClick(Qt.Key_Space);
        }

        // Waits until the options area shows its whole sub-card, so that clicks reach it.
        function loadedOptions() {
            const loader = child("targetOptionsLoader");
            tryVerify(function () {
                return loader.status === Loader.Ready && loader.item !== null;
            }, 5000);
            tryCompare(child("targetOptionsContainer"), "height", loader.item.implicitHeight, 5000);
            tryCompare(loader.item, "opacity", 1, 5000);
            return loader.item;
        }

        function init() {
            chooseTarget("kicad");
            host.settings.setExportMode(0);
            host.settings.setExportModel3D(true);
            host.settings.setExportModel3DFormat(3);
        }

        function cleanupTestCase() {
            chooseTarget("kicad");
            host.settings.setExportMode(0);
            host.settings.setDiskCacheLimitMB(5120);
        }

        function test_englishTexts() {
            chooseTarget("librepcb");
            LanguageManager.setLanguage("en", true);
            tryCompare(languageProbe, "text", "Start Export", 5000);
            compare(card.title, "Settings");
            compare(child("targetOptionsHeader").title, "LibrePCB Settings");
            compare(child("appendModeRadio").text, "Append (N/A)");
            compare(child("updateModeRadio").text, "Update Mode");
            compare(child("overwriteModeRadio").text, "Replace");
            compare(child("exportModeDescription").text,
                    "The selected target supports full replacement only; append and update are unavailable");
            chooseTarget("kicad");
            compare(child("targetOptionsHeader").title, "KiCad Settings");
            compare(child("appendModeRadio").text, "Append Mode");
            // The sidebar's word for the mode ("Overwrite"), as for the other two.
            compare(child("overwriteModeRadio").text, "Overwrite Mode");
            LanguageManager.setLanguage("zh_CN", true);
            tryCompare(languageProbe, "text", "开始导出", 5000);
            compare(child("targetOptionsHeader").title, "KiCad 设置");
        }

        function test_librePcbAllowsFullReplacementOnly() {
            chooseTarget("librepcb");

            const append = child("appendModeRadio");
            const update = child("updateModeRadio");
            const overwrite = child("overwriteModeRadio");
            compare(host.settings.exportMode, 2);
            verify(!append.enabled);
            verify(!update.enabled);
            verify(overwrite.enabled);
            compare(append.text, "追加模式（不支持）");
            compare(update.text, "更新模式");
            compare(overwrite.text, "完整覆盖");
            verify(overwrite.checked);
            verify(!append.checked);
            compare(child("exportModeDescription").text, "当前目标仅支持覆盖模式；追加和更新不可用");
            compare(child("targetOptionsHeader").title, "LibrePCB 设置");
            verify(child("librePcbNoteText").visible);
            tryCompare(child("targetOptionsContainer"), "height", 0, 5000);

            // Back on KiCad the buttons are offered again and the user's append mode is back.
            chooseTarget("kicad");
            verify(append.enabled);
            verify(update.enabled);
            compare(append.text, "追加模式");
            compare(overwrite.text, "覆盖模式");
            verify(append.checked);
            verify(!overwrite.checked);
            compare(host.settings.exportMode, 0);
            verify(!child("librePcbNoteText").visible);
        }

        function test_refusedModeClickShowsStoredMode() {
            chooseTarget("librepcb");
            const append = child("appendModeRadio");
            const overwrite = child("overwriteModeRadio");
            // Reach the button although the card disables it: the view model still refuses.
            append.enabled = true;
            chooseButton(append);
            compare(host.settings.exportMode, 2);
            verify(!append.checked);
            verify(overwrite.checked);
        }

        function test_modeClickStoresMode_data() {
            return [{ tag: "append", button: "appendModeRadio", mode: 0 },
                    { tag: "update", button: "updateModeRadio", mode: 1 },
                    { tag: "overwrite", button: "overwriteModeRadio", mode: 2 }];
        }

        function test_modeClickStoresMode(data) {
            host.settings.setExportMode(data.mode === 0 ? 1 : 0);
            chooseButton(child(data.button));
            compare(host.settings.exportMode, data.mode);
            verify(child(data.button).checked);
        }

        function test_kiCadFormatChips_data() {
            return [
                { tag: "both, WRL off", format: 3, chip: "wrlChip", format3D: 2, model3D: true },
                { tag: "both, STEP off", format: 3, chip: "stepChip", format3D: 1, model3D: true },
                { tag: "STEP only, STEP off switches 3D off", format: 2, chip: "stepChip", format3D: 2, model3D: false },
                { tag: "WRL only, WRL off switches 3D off", format: 1, chip: "wrlChip", format3D: 1, model3D: false },
                { tag: "WRL only, STEP on", format: 1, chip: "stepChip", format3D: 3, model3D: true },
                { tag: "STEP only, WRL on", format: 2, chip: "wrlChip", format3D: 3, model3D: true }
            ];
        }

        function test_kiCadFormatChips(data) {
            host.settings.setExportModel3DFormat(data.format);
            const kiCad = loadedOptions();
            const chip = findChild(kiCad, data.chip);
            verify(chip !== null);
            verify(chip.visible);
            mouseClick(chip);
            compare(host.settings.exportModel3DFormat, data.format3D);
            compare(host.settings.exportModel3D, data.model3D);
            compare(findChild(kiCad, "model3dCheckbox").checked, data.model3D);
            compare(findChild(kiCad, "formatChipRow").visible, data.model3D);
        }

        function test_pathModeChips() {
            host.settings.setExportModel3DPathMode(0);
            const kiCad = loadedOptions();
            mouseClick(findChild(kiCad, "relativePathChip"));
            compare(host.settings.exportModel3DPathMode, 0);
            mouseClick(findChild(kiCad, "absolutePathChip"));
            compare(host.settings.exportModel3DPathMode, 1);
            verify(findChild(kiCad, "absolutePathChip").active);
            verify(!findChild(kiCad, "relativePathChip").active);
            host.settings.setExportModel3DPathMode(0);
        }

        function test_targetSubCards() {
            compare(child("targetOptionsHeader").title, "KiCad 设置");
            verify(findChild(loadedOptions(), "symbolCheckbox") !== null);
            chooseTarget("altium");
            compare(child("targetOptionsHeader").title, "Altium Designer 设置");
            tryVerify(function () {
                return findChild(child("targetOptionsLoader").item, "altiumModel3dCheckbox") !== null;
            }, 5000);
            // The Altium card keeps 3D export on STEP only.
            compare(host.settings.exportModel3DFormat, 2);
            chooseTarget("horizon");
            tryCompare(child("targetOptionsContainer"), "height", 0, 5000);
            verify(child("appendModeRadio").enabled);
        }

        function test_diskCacheLimit_data() {
            return [{ tag: "above the maximum", typed: "2000000", limit: 1048576 },
                    { tag: "zero", typed: "0", limit: 1 },
                    { tag: "empty keeps the limit", typed: "", limit: 4321 },
                    { tag: "in range", typed: "2048", limit: 2048 }];
        }

        function test_diskCacheLimit(data) {
            host.settings.setDiskCacheLimitMB(4321);
            const field = child("diskCacheLimitInput");
            compare(field.text, "4321");
            typeInto(field, data.typed);
            compare(host.settings.diskCacheLimitMB, data.limit);
            compare(field.text, String(data.limit));
        }

        function test_diskCacheLimitTakesDigitsOnly() {
            host.settings.setDiskCacheLimitMB(4321);
            const field = child("diskCacheLimitInput");
            typeInto(field, "-12a3");
            compare(host.settings.diskCacheLimitMB, 123);
            compare(field.text, "123");
        }
    }
}
