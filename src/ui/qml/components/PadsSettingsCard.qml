import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// PADS's export options: the PCB decal footprints.
ColumnLayout {
    id: padsCard

    property var exportSettingsController

    spacing: AppStyle.spacing.md

    StyledCheckBox {
        objectName: "padsFootprintCheckbox"
        text: qsTranslate("MainWindow", "PADS PCB Decal 封装")
        ToolTip.text: qsTranslate("MainWindow", "生成 PADS Parts Library ASCII .d 封装文件")
        checked: padsCard.exportSettingsController ? padsCard.exportSettingsController.exportFootprint : false
        onCheckedChanged: {
            if (padsCard.exportSettingsController)
                padsCard.exportSettingsController.setExportFootprint(checked);
        }
    }

    OptionsInfoBox {
        id: padsInfo

        text: qsTranslate("MainWindow", "PADS 导出说明：\n- 符号输出为 ASCII Schematic Decal（.c）和 Part Type（.p）\n- 封装输出为 ASCII PCB Decal（.d）\n- 3D 模型由独立阶段输出，不写入原生关联\n- 不支持更新、追加和重试模式\n- 无法无损表达的图元会在导出诊断中报告错误")
    }
}
