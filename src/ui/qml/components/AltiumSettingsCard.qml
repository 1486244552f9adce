import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// Altium's export options: symbol and footprint libraries and STEP 3D models.
ColumnLayout {
    id: altiumCard

    property var exportSettingsController

    spacing: AppStyle.spacing.md

    Flow {
        Layout.fillWidth: true
        spacing: AppStyle.spacing.lg

        StyledCheckBox {
            objectName: "altiumSymbolCheckbox"
            text: qsTranslate("MainWindow", "符号库 (.SchLib)")
            ToolTip.text: qsTranslate("MainWindow", "导出 Altium .SchLib 符号库文件")
            checked: altiumCard.exportSettingsController ? altiumCard.exportSettingsController.exportSymbol : false
            onCheckedChanged: {
                if (altiumCard.exportSettingsController)
                    altiumCard.exportSettingsController.setExportSymbol(checked);
            }
        }

        StyledCheckBox {
            objectName: "altiumFootprintCheckbox"
            text: qsTranslate("MainWindow", "封装库 (.PcbLib)")
            ToolTip.text: qsTranslate("MainWindow", "导出 Altium .PcbLib 封装库文件")
            checked: altiumCard.exportSettingsController ? altiumCard.exportSettingsController.exportFootprint : false
            onCheckedChanged: {
                if (altiumCard.exportSettingsController)
                    altiumCard.exportSettingsController.setExportFootprint(checked);
            }
        }

        StyledCheckBox {
            objectName: "altiumModel3dCheckbox"
            text: qsTranslate("MainWindow", "3D模型 (STEP)")
            ToolTip.text: qsTranslate("MainWindow", "导出 STEP 格式 3D 模型")
            checked: altiumCard.exportSettingsController ? altiumCard.exportSettingsController.exportModel3D : false
            onCheckedChanged: {
                const controller = altiumCard.exportSettingsController;
                if (!controller)
                    return;
                controller.setExportModel3D(checked);
                if (checked)
                    controller.setExportModel3DFormat(2);
            }
        }
    }

    OptionsInfoBox {
        id: altiumInfoText

        text: qsTranslate("MainWindow", "Altium 导出说明：\n- 符号库导出为 .SchLib 格式\n- 封装库导出为 .PcbLib 格式\n- 3D 模型以 STEP 格式嵌入封装\n- 生成的文件可直接在 Altium Designer 中打开")
    }
}
