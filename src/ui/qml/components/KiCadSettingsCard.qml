import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// KiCad's own export options: symbol, footprint and 3D switches, the 3D formats and model path
// mode, and the two library descriptions.
ColumnLayout {
    id: kiCadCard

    property var exportSettingsController

    readonly property int model3DFormat: exportSettingsController ? exportSettingsController.exportModel3DFormat : 0

    // Switches one 3D format bit; the last active format cannot be switched off, so clicking it
    // switches 3D export off instead and keeps the format.
    function toggleFormat(bit) {
        const controller = kiCadCard.exportSettingsController;
        if (!controller)
            return;
        const format = controller.exportModel3DFormat;
        if (format & bit) {
            const remaining = format & ~bit;
            if (remaining === 0)
                controller.setExportModel3D(false);
            else
                controller.setExportModel3DFormat(remaining);
        } else {
            controller.setExportModel3DFormat(format | bit);
        }
    }

    component OptionChip: Rectangle {
        id: chip

        property string label: ""
        property bool active: false

        signal clicked()

        implicitHeight: 26
        radius: AppStyle.radius.xs
        border.width: AppStyle.borderWidths.normal
        border.color: chip.active ? AppStyle.colors.primary : AppStyle.colors.textSecondary
        color: chip.active ? AppStyle.colors.primary : "transparent"

        Text {
            anchors.centerIn: parent
            text: chip.label
            font.pixelSize: AppStyle.fontSizes.xs
            color: chip.active ? AppStyle.colors.textOnPrimary : AppStyle.colors.textSecondary
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.clicked()
        }
    }

    component DescriptionField: TextField {
        id: descriptionField

        Layout.fillWidth: true
        Layout.preferredHeight: 36
        font.pixelSize: AppStyle.fontSizes.sm
        color: AppStyle.colors.textPrimary
        placeholderTextColor: AppStyle.colors.textSecondary
        leftPadding: AppStyle.spacing.sm
        rightPadding: AppStyle.spacing.sm

        background: Rectangle {
            color: AppStyle.colors.surface
            radius: AppStyle.radius.md
            border.color: descriptionField.activeFocus ? AppStyle.colors.borderFocus : AppStyle.colors.border
            border.width: descriptionField.activeFocus ? 2 : 1
        }
    }

    spacing: AppStyle.spacing.md

    Flow {
        Layout.fillWidth: true
        spacing: AppStyle.spacing.lg

        StyledCheckBox {
            id: symbolCheckbox

            objectName: "symbolCheckbox"
            text: qsTranslate("MainWindow", "符号库")
            ToolTip.text: qsTranslate("MainWindow", "导出 .kicad_sym 符号库文件")
            checked: kiCadCard.exportSettingsController ? kiCadCard.exportSettingsController.exportSymbol : false
            onCheckedChanged: {
                if (kiCadCard.exportSettingsController)
                    kiCadCard.exportSettingsController.setExportSymbol(checked);
            }
        }

        StyledCheckBox {
            id: footprintCheckbox

            objectName: "footprintCheckbox"
            text: qsTranslate("MainWindow", "封装库")
            ToolTip.text: qsTranslate("MainWindow", "导出 .kicad_mod 封装库文件")
            checked: kiCadCard.exportSettingsController ? kiCadCard.exportSettingsController.exportFootprint : false
            onCheckedChanged: {
                if (kiCadCard.exportSettingsController)
                    kiCadCard.exportSettingsController.setExportFootprint(checked);
            }
        }

        Flow {
            spacing: AppStyle.spacing.sm

            StyledCheckBox {
                id: model3dCheckbox

                objectName: "model3dCheckbox"
                text: qsTranslate("MainWindow", "3D模型")
                ToolTip.text: qsTranslate("MainWindow", "导出 WRL/STEP 3D 模型文件")
                checked: kiCadCard.exportSettingsController ? kiCadCard.exportSettingsController.exportModel3D : false
                onCheckedChanged: {
                    if (kiCadCard.exportSettingsController)
                        kiCadCard.exportSettingsController.setExportModel3D(checked);
                }
            }

            Row {
                objectName: "formatChipRow"
                visible: model3dCheckbox.checked
                spacing: AppStyle.spacing.xs

                OptionChip {
                    objectName: "wrlChip"
                    width: 46
                    label: "WRL"
                    active: (kiCadCard.model3DFormat & 1) !== 0
                    onClicked: kiCadCard.toggleFormat(1)
                }

                OptionChip {
                    objectName: "stepChip"
                    width: 50
                    label: "STEP"
                    active: (kiCadCard.model3DFormat & 2) !== 0
                    onClicked: kiCadCard.toggleFormat(2)
                }
            }

            Row {
                objectName: "pathModeChipRow"
                visible: model3dCheckbox.checked
                spacing: AppStyle.spacing.xs

                OptionChip {
                    objectName: "relativePathChip"
                    width: 56
                    label: qsTranslate("MainWindow", "相对")
                    active: kiCadCard.exportSettingsController ? kiCadCard.exportSettingsController.exportModel3DPathMode === 0
                                                               : true
                    onClicked: {
                        if (kiCadCard.exportSettingsController)
                            kiCadCard.exportSettingsController.setExportModel3DPathMode(0);
                    }
                }

                OptionChip {
                    objectName: "absolutePathChip"
                    width: 56
                    label: qsTranslate("MainWindow", "绝对")
                    active: kiCadCard.exportSettingsController ? kiCadCard.exportSettingsController.exportModel3DPathMode === 1
                                                               : false
                    onClicked: {
                        if (kiCadCard.exportSettingsController)
                            kiCadCard.exportSettingsController.setExportModel3DPathMode(1);
                    }
                }
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: ResponsiveHelper.isCompact ? 1 : 2
        columnSpacing: AppStyle.spacing.xl
        rowSpacing: AppStyle.spacing.md

        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.xs

            Text {
                Layout.fillWidth: true
                text: qsTranslate("MainWindow", "符号库描述")
                font.pixelSize: AppStyle.fontSizes.sm
                font.bold: true
                color: AppStyle.colors.textPrimary
                horizontalAlignment: Text.AlignHCenter
            }

            DescriptionField {
                id: symbolDescInput

                objectName: "symbolDescInput"
                placeholderText: qsTranslate("MainWindow", "输入符号库描述")
                text: kiCadCard.exportSettingsController ? kiCadCard.exportSettingsController.symbolLibraryDescription : ""
                onTextChanged: {
                    if (kiCadCard.exportSettingsController)
                        kiCadCard.exportSettingsController.setSymbolLibraryDescription(text);
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.xs

            Text {
                Layout.fillWidth: true
                text: qsTranslate("MainWindow", "封装库描述")
                font.pixelSize: AppStyle.fontSizes.sm
                font.bold: true
                color: AppStyle.colors.textPrimary
                horizontalAlignment: Text.AlignHCenter
            }

            DescriptionField {
                id: footprintDescInput

                objectName: "footprintDescInput"
                placeholderText: qsTranslate("MainWindow", "输入封装库描述")
                text: kiCadCard.exportSettingsController ? kiCadCard.exportSettingsController.footprintLibraryDescription : ""
                onTextChanged: {
                    if (kiCadCard.exportSettingsController)
                        kiCadCard.exportSettingsController.setFootprintLibraryDescription(text);
                }
            }
        }
    }
}
