import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import "../styles"

// Chooses the export target. The combo box shows the target model's current target and writes
// its `currentIndex` when the user picks an entry; the line below describes the target.
ColumnLayout {
    id: targetSelector

    property var targetModel
    readonly property string currentDescription: targetModel ? descriptionFor(targetModel.currentTargetId)
                                                             : ""

    function descriptionFor(targetId) {
        switch (targetId) {
        case "kicad":
            return qsTranslate("MainWindow", ".kicad_sym / .kicad_mod");
        case "altium":
            return qsTranslate("MainWindow", ".SchLib / .PcbLib");
        case "horizon":
            return qsTranslate("MainWindow", "Horizon EDA 原生 Pool：导出后自动更新官方索引并注册到 Horizon；已运行的 Horizon 需要重新加载或重启。");
        case "xpedition":
            return qsTranslate("MainWindow", "_Symbols.zip / _Footprints.zip");
        case "pads":
            return qsTranslate("MainWindow", ".c/.p/.d 符号、器件和 PCB 封装");
        case "eagle":
            return qsTranslate("MainWindow", ".lbr 符号、封装和器件");
        case "pcad":
            return qsTranslate("MainWindow", ".lia 原理图和 PCB 库");
        case "cadstar":
            return qsTranslate("MainWindow", ".lib 符号、封装和器件");
        case "allegro":
            return qsTranslate("MainWindow", "符号、封装导入包和 3D 数据");
        case "orcad":
            return qsTranslate("MainWindow", "OrCAD XML 符号库（封装名称关联）");
        default:
            return "";
        }
    }

    Layout.fillWidth: true
    spacing: AppStyle.spacing.sm

    Text {
        Layout.fillWidth: true
        text: qsTranslate("MainWindow", "目标格式")
        font.pixelSize: AppStyle.fontSizes.sm
        font.bold: true
        color: AppStyle.colors.textPrimary
    }

    ComboBox {
        id: targetCombo

        objectName: "targetCombo"
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        font.pixelSize: AppStyle.fontSizes.sm
        model: targetSelector.targetModel ? targetSelector.targetModel.availableTargets : []
        textRole: "displayName"
        currentIndex: targetSelector.targetModel ? targetSelector.targetModel.currentIndex : -1

        onActivated: function (index) {
            if (targetSelector.targetModel)
                targetSelector.targetModel.currentIndex = index;
            // The model may refuse the index: show its current target again.
            targetCombo.currentIndex = Qt.binding(function () {
                return targetSelector.targetModel ? targetSelector.targetModel.currentIndex : -1;
            });
        }

        background: Rectangle {
            color: AppStyle.colors.surface
            radius: AppStyle.radius.md
            border.width: AppStyle.borderWidths.thin
            border.color: targetCombo.activeFocus || targetCombo.hovered ? AppStyle.colors.borderFocus
                                                                          : AppStyle.colors.border

            Behavior on border.color {
                ColorAnimation { duration: 150 }
            }
        }

        contentItem: Text {
            text: targetCombo.displayText
            font: targetCombo.font
            color: AppStyle.colors.textPrimary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            leftPadding: AppStyle.spacing.md
            rightPadding: targetCombo.indicator.width + AppStyle.spacing.md
        }

        indicator: Shape {
            width: 12
            height: 8
            x: targetCombo.width - 12 - targetCombo.rightPadding
            y: targetCombo.topPadding + (targetCombo.availableHeight - 8) / 2
            rotation: targetCombo.popup.visible ? 180 : 0

            Behavior on rotation {
                NumberAnimation { duration: 150 }
            }

            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillColor: AppStyle.colors.textSecondary
                startX: 0
                startY: 0
                PathLine { x: 6; y: 8 }
                PathLine { x: 12; y: 0 }
                PathLine { x: 0; y: 0 }
            }
        }

        delegate: ItemDelegate {
            id: targetEntry

            required property var modelData
            required property int index

            width: targetCombo.width
            height: 40
            highlighted: targetCombo.highlightedIndex === targetEntry.index

            contentItem: Text {
                text: targetEntry.modelData ? targetEntry.modelData.displayName : ""
                font.pixelSize: AppStyle.fontSizes.sm
                color: AppStyle.colors.textPrimary
                verticalAlignment: Text.AlignVCenter
                leftPadding: AppStyle.spacing.md
                elide: Text.ElideRight
            }

            background: Rectangle {
                color: targetEntry.highlighted ? (AppStyle.isDarkMode ? "#334155" : "#e2e8f0")
                                               : "transparent"
            }
        }

        popup: Popup {
            y: targetCombo.height - 1
            width: targetCombo.width
            padding: 0
            implicitHeight: Math.min(entryList.contentHeight, 360)

            contentItem: ListView {
                id: entryList

                clip: true
                implicitHeight: contentHeight
                model: targetCombo.popup.visible ? targetCombo.delegateModel : null
                currentIndex: targetCombo.highlightedIndex

                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }
            }

            background: Rectangle {
                color: AppStyle.colors.surface
                border.color: AppStyle.colors.border
                border.width: AppStyle.borderWidths.thin
                radius: AppStyle.radius.md
            }
        }
    }

    RowLayout {
        objectName: "targetDescriptionRow"
        Layout.fillWidth: true
        visible: targetSelector.currentDescription !== ""
        spacing: AppStyle.spacing.sm

        Rectangle {
            Layout.preferredWidth: 3
            Layout.fillHeight: true
            Layout.minimumHeight: 20
            radius: 2
            color: AppStyle.colors.primary
        }

        Text {
            objectName: "targetDescriptionText"
            Layout.fillWidth: true
            text: targetSelector.currentDescription
            font.pixelSize: AppStyle.fontSizes.xs
            color: AppStyle.colors.textSecondary
            wrapMode: Text.WordWrap
        }
    }
}
