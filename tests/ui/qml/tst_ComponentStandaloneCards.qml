import QtQuick
import QtTest
import CorvaneUi
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/styles"

// The stand-alone input and BOM import cards over the real view models.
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

    ComponentInputCard {
        id: inputCard

        width: 800
        componentListController: componentListViewModel
    }

    BomImportCard {
        id: bomCard

        y: 300
        width: 800
        componentListController: componentListViewModel
        exportSettingsController: exportSettingsViewModel
    }

    BomImportCard {
        id: bareBomCard

        y: 550
        width: 800
    }

    Component {
        id: inputCardComponent

        ComponentInputCard {
            componentListController: componentListViewModel
        }
    }

    SignalSpy {
        id: dialogSpy

        target: bomCard
        signalName: "openBomFileDialog"
    }

    TestCase {
        name: "ComponentStandaloneCards"
        when: windowShown

        function initTestCase() {
            LanguageManager.setLanguage("zh_CN", true)
            tryCompare(languageProbe, "text", "已复制", 5000)
        }

        function init() {
            listTest.resetServer()
            componentListViewModel.clearComponentList()
        }

        function cleanupTestCase() {
            componentListViewModel.clearComponentList()
            exportSettingsViewModel.setWeakNetworkSupport(false)
        }

        function test_typedNumberIsAddedAndTheFieldEmptied() {
            listTest.serveParts(["C2040"])
            const field = findChild(inputCard, "componentInputField")
            const addButton = findChild(inputCard, "addComponentButton")
            // A new card takes the keyboard focus for its field.
            const fresh = createTemporaryObject(inputCardComponent, host, { y: 700, width: 400 })
            tryVerify(() => findChild(fresh, "componentInputField").activeFocus, 10000)
            field.forceActiveFocus()
            verify(!addButton.enabled)
            keyClick(Qt.Key_Enter)
            compare(componentListViewModel.getAllComponentIds(), [])
            field.text = " c2040 "
            verify(addButton.enabled)
            keyClick(Qt.Key_Return)
            compare(field.text, "")
            compare(componentListViewModel.getAllComponentIds(), ["C2040"])
            // Already listed: the field empties, nothing is added.
            field.text = "C2040"
            mouseClick(addButton)
            compare(field.text, "")
            compare(componentListViewModel.getAllComponentIds(), ["C2040"])
        }

        function test_pasteAddsTheNumbersOfTheClipboard() {
            listTest.setClipboardText("R1 C2040, c8545; C0603")
            mouseClick(findChild(inputCard, "pasteComponentsButton"))
            tryCompare(componentListViewModel, "componentCount", 2, 5000)
            compare(componentListViewModel.getAllComponentIds(), ["C2040", "C8545"])
        }

        function test_bomResultAndItsColour_data() {
            return [
                { tag: "numbers", content: "Designator,LCSC\nU1,C2040\nU2,C8545\n", file: "board.csv",
                  result: "BOM 文件已导入：新增 2 个元器件，跳过 0 个", colour: AppStyle.colors.successTextOnTint },
                { tag: "no numbers", content: "Designator,Value\nR1,10k\n", file: "empty.csv",
                  result: "BOM 文件中没有找到有效的元器件编号: empty.csv", colour: AppStyle.colors.dangerTextOnTint },
                // A control character of the name is shown escaped, a space as it is.
                { tag: "control character in the name", content: "LCSC\nC2040\n",
                  file: "my bom\u001b[2J.csv", label: "my bom\\u001B[2J.csv",
                  result: "BOM 文件已导入：新增 1 个元器件，跳过 0 个", colour: AppStyle.colors.successTextOnTint }
            ]
        }

        function test_bomResultAndItsColour(data) {
            mouseClick(findChild(bomCard, "selectBomFileButton"))
            compare(dialogSpy.count, 1)
            dialogSpy.clear()
            const path = listTest.writeTemporaryFile(data.file, data.content)
            componentListViewModel.selectBomFile("file://" + path)
            const shownName = data.label !== undefined ? data.label : data.file
            compare(findChild(bomCard, "bomFileLabel").text, shownName)
            const label = findChild(bomCard, "bomResultLabel")
            tryCompare(label, "text", data.result, 10000)
            verify(label.visible)
            compare(label.textFormat, Text.PlainText)
            compare(label.color, data.colour)
            // Clearing the list keeps the file and the result.
            componentListViewModel.clearComponentList()
            compare(findChild(bomCard, "bomFileLabel").text, shownName)
            compare(label.text, data.result)
        }

        function test_weakNetworkBoxFollowsAndWritesTheSetting() {
            exportSettingsViewModel.setWeakNetworkSupport(false)
            const box = findChild(bomCard, "weakNetworkCheckbox")
            verify(!box.checked)
            mouseClick(box)
            verify(exportSettingsViewModel.weakNetworkSupport)
            exportSettingsViewModel.setWeakNetworkSupport(false)
            verify(!box.checked)
            exportSettingsViewModel.setWeakNetworkSupport(true)
            verify(box.checked)
        }

        function test_withoutControllers() {
            compare(findChild(bareBomCard, "bomFileLabel").text, "未选择文件")
            verify(!findChild(bareBomCard, "bomResultLabel").visible)
            verify(!findChild(bareBomCard, "weakNetworkCheckbox").checked)
        }
    }
}
