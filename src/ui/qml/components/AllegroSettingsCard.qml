import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// Allegro's export options: the symbol and footprint import packages and STEP 3D data.
ColumnLayout {
    id: allegroCard

    property var exportSettingsController

    spacing: AppStyle.spacing.md

    RowLayout {
        Layout.fillWidth: true
        spacing: AppStyle.spacing.lg

        StyledCheckBox {
            id: allegroSymbolCheckbox

            objectName: "allegroSymbolCheckbox"
            text: qsTranslate("MainWindow", "符号 Import Package")
            ToolTip.text: qsTranslate("MainWindow", "将符号和引脚语义写入 Allegro Import Package")
            checked: allegroCard.exportSettingsController ? allegroCard.exportSettingsController.exportSymbol : false
            onCheckedChanged: {
                const controller = allegroCard.exportSettingsController;
                if (!controller)
                    return;
                controller.setExportSymbol(checked);
                // Symbol export stays off for this target: show what the settings hold.
                if (controller.exportSymbol !== checked) {
                    allegroSymbolCheckbox.checked = Qt.binding(function () {
                        return allegroCard.exportSettingsController ? allegroCard.exportSettingsController.exportSymbol
                                                                    : false;
                    });
                }
            }
        }

        StyledCheckBox {
            objectName: "allegroFootprintCheckbox"
            text: qsTranslate("MainWindow", "封装 Import Package")
            ToolTip.text: qsTranslate("MainWindow", "生成 Allegro 封装导入包，不直接生成 .dra/.psm/.pad")
            checked: allegroCard.exportSettingsController ? allegroCard.exportSettingsController.exportFootprint : false
            onCheckedChanged: {
                if (allegroCard.exportSettingsController)
                    allegroCard.exportSettingsController.setExportFootprint(checked);
            }
        }

        StyledCheckBox {
            objectName: "allegroModel3dCheckbox"
            text: qsTranslate("MainWindow", "3D模型 (STEP)")
            ToolTip.text: qsTranslate("MainWindow", "将 STEP 数据和坐标变换写入 Allegro Import Package")
            checked: allegroCard.exportSettingsController ? allegroCard.exportSettingsController.exportModel3D : false
            onCheckedChanged: {
                const controller = allegroCard.exportSettingsController;
                if (!controller)
                    return;
                controller.setExportModel3D(checked);
                if (checked)
                    controller.setExportModel3DFormat(2);
            }
        }
    }

    OptionsInfoBox {
        id: allegroInfo

        text: qsTranslate("MainWindow", "Allegro 导出说明：\n- Import Package 包含规范化 Symbol、Footprint、Pin-Pad 关联和 STEP 数据\n- 不生成原生 Allegro Symbol、OLB、.dra/.psm/.pad\n- 需要在 Cadence Allegro 环境中继续生成目标库\n- 不支持更新和重试模式\n- Place Bound 缺失时会在诊断中说明回退策略")
    }
}
