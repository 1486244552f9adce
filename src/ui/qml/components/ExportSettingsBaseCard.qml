import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// The export settings of the compact layout: target, output, cache, the current target's own
// options, general options and the export mode. Every control shows a setting of the settings
// view model and writes through its setter; the card keeps no setting of its own.
Card {
    id: exportSettingsCard

    property var exportSettingsController
    property var exportTargetModel

    signal openOutputFolderDialog()
    signal openCacheFolderDialog()

    readonly property bool requiresFullReplacement: exportSettingsController ? exportSettingsController.requiresFullReplacement
                                                                            : false
    readonly property int exportMode: exportSettingsController ? exportSettingsController.exportMode : 0
    readonly property string optionsDocument: exportTargetModel ? exportTargetModel.currentOptionsComponent : ""

    // Reads the typed disk limit: no number restores the limit in force, anything else is
    // clamped to the allowed range and stored.
    function applyDiskCacheLimit(text) {
        const controller = exportSettingsCard.exportSettingsController;
        if (!controller)
            return;
        const trimmed = String(text).trim();
        if (/^[0-9]+$/.test(trimmed)) {
            const maximum = controller.maxDiskCacheLimitMB;
            const value = Math.max(1, Math.min(maximum, parseInt(trimmed, 10)));
            controller.setDiskCacheLimitMB(value);
        }
        diskCacheLimitInput.text = Qt.binding(function () {
            return exportSettingsCard.exportSettingsController
                    ? String(exportSettingsCard.exportSettingsController.diskCacheLimitMB) : "5120";
        });
    }

    // Makes the three mode buttons show the stored mode again (after a refused choice).
    function showStoredExportMode() {
        appendModeRadio.checked = Qt.binding(function () {
            return exportSettingsCard.exportMode === 0;
        });
        updateModeRadio.checked = Qt.binding(function () {
            return exportSettingsCard.exportMode === 1;
        });
        overwriteModeRadio.checked = Qt.binding(function () {
            return exportSettingsCard.exportMode === 2;
        });
    }

    function chooseExportMode(mode) {
        if (exportSettingsCard.exportSettingsController)
            exportSettingsCard.exportSettingsController.setExportMode(mode);
        showStoredExportMode();
    }

    title: qsTranslate("MainWindow", "导出设置")

    component SettingsField: TextField {
        id: settingsField

        Layout.preferredHeight: 36
        font.pixelSize: AppStyle.fontSizes.sm
        color: AppStyle.colors.textPrimary
        placeholderTextColor: AppStyle.colors.textSecondary
        leftPadding: AppStyle.spacing.sm
        rightPadding: AppStyle.spacing.sm

        background: Rectangle {
            color: AppStyle.colors.surface
            radius: AppStyle.radius.md
            border.color: settingsField.activeFocus ? AppStyle.colors.borderFocus : AppStyle.colors.border
            border.width: settingsField.activeFocus ? 2 : 1
        }
    }

    component FieldLabel: Text {
        Layout.fillWidth: true
        font.pixelSize: AppStyle.fontSizes.sm
        font.bold: true
        color: AppStyle.colors.textPrimary
        horizontalAlignment: Text.AlignHCenter
    }

    component BrowseButton: ModernButton {
        font.pixelSize: AppStyle.fontSizes.sm
        text: qsTranslate("MainWindow", "浏览")
        iconName: "folder"
        backgroundColor: AppStyle.colors.textSecondary
        hoverColor: AppStyle.colors.textPrimary
        pressedColor: AppStyle.colors.textPrimary
    }

    component ModeRadio: RadioButton {
        id: modeRadio

        font.pixelSize: AppStyle.fontSizes.sm

        indicator: Rectangle {
            implicitWidth: AppStyle.sizes.radioButton
            implicitHeight: AppStyle.sizes.radioButton
            x: modeRadio.leftPadding
            y: (modeRadio.height - height) / 2
            radius: width / 2
            color: "transparent"
            border.width: AppStyle.borderWidths.normal
            border.color: !modeRadio.enabled ? AppStyle.colors.textDisabled
                                             : modeRadio.checked ? AppStyle.colors.primary : AppStyle.colors.textSecondary

            Rectangle {
                anchors.centerIn: parent
                width: AppStyle.sizes.radioButtonIndicator
                height: AppStyle.sizes.radioButtonIndicator
                radius: width / 2
                visible: modeRadio.checked
                color: modeRadio.enabled ? AppStyle.colors.primary : AppStyle.colors.textDisabled
            }
        }

        contentItem: Text {
            text: modeRadio.text
            font: modeRadio.font
            color: modeRadio.enabled ? AppStyle.colors.textPrimary : AppStyle.colors.textDisabled
            verticalAlignment: Text.AlignVCenter
            leftPadding: modeRadio.indicator.width + modeRadio.spacing
        }
    }

    ColumnLayout {
        id: rootLayout

        Layout.fillWidth: true
        spacing: AppStyle.spacing.lg

        TargetFormatSelector {
            Layout.fillWidth: true
            targetModel: exportSettingsCard.exportTargetModel
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppStyle.colors.border
        }

        SettingsSectionHeader {
            title: qsTranslate("MainWindow", "基础配置")
        }

        GridLayout {
            Layout.fillWidth: true
            columns: ResponsiveHelper.isCompact ? 1 : 2
            columnSpacing: AppStyle.spacing.xl
            rowSpacing: AppStyle.spacing.md

            ColumnLayout {
                Layout.fillWidth: true
                spacing: AppStyle.spacing.xs

                FieldLabel {
                    text: qsTranslate("MainWindow", "输出路径")
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: AppStyle.spacing.md

                    SettingsField {
                        id: outputPathInput

                        objectName: "outputPathInput"
                        Layout.fillWidth: true
                        placeholderText: qsTranslate("MainWindow", "选择输出目录")
                        text: exportSettingsCard.exportSettingsController ? exportSettingsCard.exportSettingsController.outputPath
                                                                          : ""
                        onTextChanged: {
                            if (exportSettingsCard.exportSettingsController)
                                exportSettingsCard.exportSettingsController.setOutputPath(text);
                        }
                    }

                    BrowseButton {
                        objectName: "outputPathBrowseButton"
                        onClicked: exportSettingsCard.openOutputFolderDialog()
                    }
                }

                Text {
                    objectName: "librePcbNoteText"
                    Layout.fillWidth: true
                    visible: exportSettingsCard.exportTargetModel
                             ? exportSettingsCard.exportTargetModel.currentTargetId === "librepcb" : false
                    text: qsTranslate("MainWindow", "LibrePCB：项目根目录或 project/library 可自动安装；普通目录需将生成的 .lplib 复制到 Workspace/data/libraries/local/。")
                    font.pixelSize: AppStyle.fontSizes.xs
                    color: AppStyle.colors.textSecondary
                    wrapMode: Text.WordWrap
                    lineHeight: 1.25
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: AppStyle.spacing.xs

                FieldLabel {
                    text: qsTranslate("MainWindow", "库名称")
                }

                SettingsField {
                    id: libNameInput

                    objectName: "libNameInput"
                    Layout.fillWidth: true
                    placeholderText: qsTranslate("MainWindow", "输入库名称")
                    text: exportSettingsCard.exportSettingsController ? exportSettingsCard.exportSettingsController.libName
                                                                      : ""
                    onTextChanged: {
                        if (exportSettingsCard.exportSettingsController)
                            exportSettingsCard.exportSettingsController.setLibName(text);
                    }
                }
            }
        }

        SettingsSectionHeader {
            title: qsTranslate("MainWindow", "缓存配置")
        }

        GridLayout {
            Layout.fillWidth: true
            columns: ResponsiveHelper.isCompact ? 1 : 2
            columnSpacing: AppStyle.spacing.xl
            rowSpacing: AppStyle.spacing.md

            ColumnLayout {
                Layout.fillWidth: true
                spacing: AppStyle.spacing.xs

                FieldLabel {
                    text: qsTranslate("MainWindow", "缓存目录")
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: AppStyle.spacing.md

                    SettingsField {
                        id: cacheDirInput

                        objectName: "cacheDirInput"
                        Layout.fillWidth: true
                        placeholderText: qsTranslate("MainWindow", "默认缓存目录")
                        text: exportSettingsCard.exportSettingsController ? exportSettingsCard.exportSettingsController.cacheDir
                                                                          : ""
                        onEditingFinished: {
                            if (!exportSettingsCard.exportSettingsController)
                                return;
                            exportSettingsCard.exportSettingsController.setCacheDir(text);
                            cacheDirInput.text = Qt.binding(function () {
                                return exportSettingsCard.exportSettingsController
                                        ? exportSettingsCard.exportSettingsController.cacheDir : "";
                            });
                        }
                    }

                    BrowseButton {
                        objectName: "cacheDirBrowseButton"
                        onClicked: exportSettingsCard.openCacheFolderDialog()
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: AppStyle.spacing.xs

                FieldLabel {
                    text: qsTranslate("MainWindow", "磁盘缓存上限 (MB)")
                }

                SettingsField {
                    id: diskCacheLimitInput

                    objectName: "diskCacheLimitInput"
                    Layout.fillWidth: true
                    // Digits only: the limit is clamped when editing ends, so a value outside
                    // the range must be accepted by the field to reach that step.
                    validator: RegularExpressionValidator {
                        regularExpression: /[0-9]{0,12}/
                    }
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: exportSettingsCard.exportSettingsController
                          ? String(exportSettingsCard.exportSettingsController.diskCacheLimitMB) : "5120"
                    onEditingFinished: exportSettingsCard.applyDiskCacheLimit(text)
                }
            }
        }

        SettingsSectionHeader {
            objectName: "targetOptionsHeader"
            title: exportSettingsCard.exportTargetModel
                   ? exportSettingsCard.exportTargetModel.currentDisplayName + qsTranslate("MainWindow", " 设置")
                   : qsTranslate("MainWindow", "导出选项")
        }

        Item {
            id: targetOptionsContainer

            objectName: "targetOptionsContainer"
            Layout.fillWidth: true
            clip: true
            Layout.preferredHeight: targetOptionsLoader.status === Loader.Ready && targetOptionsLoader.item
                                    ? targetOptionsLoader.item.implicitHeight : 0

            Behavior on Layout.preferredHeight {
                NumberAnimation { duration: 400; easing.type: Easing.OutQuart }
            }

            Loader {
                id: targetOptionsLoader

                objectName: "targetOptionsLoader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                active: exportSettingsCard.optionsDocument !== ""
                        && exportSettingsCard.optionsDocument !== "ExportSettingsBaseCard.qml"
                source: active ? "qrc:/qt/qml/CorvaneUi/src/ui/qml/components/" + exportSettingsCard.optionsDocument
                               : ""

                onStatusChanged: {
                    if (status !== Loader.Ready || !item)
                        return;
                    item.opacity = 0;
                    item.y = 20;
                    item.scale = 0.97;
                    enterAnimation.restart();
                }
            }

            Binding {
                target: targetOptionsLoader.item
                property: "exportSettingsController"
                value: exportSettingsCard.exportSettingsController
                when: targetOptionsLoader.status === Loader.Ready && targetOptionsLoader.item !== null
            }
        }

        SettingsSectionHeader {
            title: qsTranslate("MainWindow", "通用选项")
        }

        Flow {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.lg

            StyledCheckBox {
                objectName: "previewImagesCheckbox"
                text: qsTranslate("MainWindow", "预览图")
                ToolTip.text: qsTranslate("MainWindow", "导出元件预览图")
                checked: exportSettingsCard.exportSettingsController
                         ? exportSettingsCard.exportSettingsController.exportPreviewImages : false
                onCheckedChanged: {
                    if (exportSettingsCard.exportSettingsController)
                        exportSettingsCard.exportSettingsController.setExportPreviewImages(checked);
                }
            }

            StyledCheckBox {
                objectName: "datasheetCheckbox"
                text: qsTranslate("MainWindow", "数据手册")
                ToolTip.text: qsTranslate("MainWindow", "导出元件数据手册")
                checked: exportSettingsCard.exportSettingsController
                         ? exportSettingsCard.exportSettingsController.exportDatasheet : false
                onCheckedChanged: {
                    if (exportSettingsCard.exportSettingsController)
                        exportSettingsCard.exportSettingsController.setExportDatasheet(checked);
                }
            }
        }

        SettingsSectionHeader {
            title: qsTranslate("MainWindow", "导出模式")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppStyle.spacing.xl

            ButtonGroup {
                id: modeGroup

                exclusive: true
            }

            ModeRadio {
                id: appendModeRadio

                objectName: "appendModeRadio"
                ButtonGroup.group: modeGroup
                enabled: !exportSettingsCard.requiresFullReplacement
                text: exportSettingsCard.requiresFullReplacement ? qsTranslate("MainWindow", "追加模式（不支持）") : qsTranslate("MainWindow", "追加模式")
                checked: exportSettingsCard.exportMode === 0
                onToggled: {
                    if (checked)
                        exportSettingsCard.chooseExportMode(0);
                }
            }

            ModeRadio {
                id: updateModeRadio

                objectName: "updateModeRadio"
                ButtonGroup.group: modeGroup
                enabled: !exportSettingsCard.requiresFullReplacement
                text: qsTranslate("MainWindow", "更新模式")
                checked: exportSettingsCard.exportMode === 1
                onToggled: {
                    if (checked)
                        exportSettingsCard.chooseExportMode(1);
                }
            }

            ModeRadio {
                id: overwriteModeRadio

                objectName: "overwriteModeRadio"
                ButtonGroup.group: modeGroup
                text: exportSettingsCard.requiresFullReplacement ? qsTranslate("MainWindow", "完整覆盖") : qsTranslate("MainWindow", "覆盖模式")
                checked: exportSettingsCard.exportMode === 2
                onToggled: {
                    if (checked)
                        exportSettingsCard.chooseExportMode(2);
                }
            }
        }

        Text {
            objectName: "exportModeDescription"
            Layout.fillWidth: true
            font.pixelSize: AppStyle.fontSizes.xs
            color: AppStyle.colors.textSecondary
            wrapMode: Text.WordWrap
            text: {
                if (exportSettingsCard.requiresFullReplacement)
                    return qsTranslate("MainWindow", "当前目标仅支持覆盖模式；追加和更新不可用");
                if (!exportSettingsCard.exportSettingsController || exportSettingsCard.exportMode === 0)
                    return qsTranslate("MainWindow", "追加：保留已有库内容，只加入新的元器件；已有同名内容不会被覆盖");
                if (exportSettingsCard.exportMode === 1)
                    return qsTranslate("MainWindow", "更新：在已有库基础上处理缺失或变化内容，并保留未参与本次导出的内容");
                return qsTranslate("MainWindow", "覆盖：重新生成完整库并替换已有输出，请确认输出路径中的旧库可以被替换");
            }
        }
    }

    resources: [
        ParallelAnimation {
            id: enterAnimation

            NumberAnimation {
                target: targetOptionsLoader.item
                property: "opacity"
                from: 0
                to: 1
                duration: 500
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                target: targetOptionsLoader.item
                property: "y"
                from: 20
                to: 0
                duration: 500
                easing.type: Easing.OutQuart
            }
            NumberAnimation {
                target: targetOptionsLoader.item
                property: "scale"
                from: 0.97
                to: 1.0
                duration: 500
                easing.type: Easing.OutQuart
            }
        }
    ]
}
