import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// The export settings form of the sidebar: target, output, what to export (with the 3D format
// and path mode), target notes, run strategy and the optional library descriptions. Every
// control shows a setting of the settings view model and writes through its setter.
Item {
    id: settingsView

    property var exportSettingsController
    property var exportTargetModel

    signal openOutputFolderDialog()
    signal openCacheFolderDialog()

    readonly property string targetId: exportTargetModel ? exportTargetModel.currentTargetId : ""
    readonly property bool hasTargetModel: !!exportTargetModel
    readonly property bool requiresFullReplacement: exportSettingsController ? exportSettingsController.requiresFullReplacement
                                                                            : false
    readonly property int exportMode: exportSettingsController ? exportSettingsController.exportMode : 0

    function isTarget(id) {
        return settingsView.hasTargetModel && settingsView.targetId === id;
    }

    implicitHeight: mainColumn.implicitHeight

    // A track of equal cells with a sliding indicator under the selected one.
    component SlidingTrack: Rectangle {
        id: track

        property var labels: []
        property int selectedIndex: 0
        property var cellEnabled: []
        property real disabledOpacity: 0.4
        property int labelPixelSize: AppStyle.fontSizes.xs - 1
        property alias indicator: trackIndicator

        signal cellClicked(int index)

        Layout.fillWidth: true
        implicitHeight: 30
        radius: AppStyle.radius.sm
        color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.06)

        Rectangle {
            id: trackIndicator

            width: track.width / Math.max(1, track.labels.length)
            height: track.height - 4
            anchors.verticalCenter: parent.verticalCenter
            radius: AppStyle.radius.sm - 1
            color: AppStyle.colors.surface
            border.width: AppStyle.borderWidths.thin
            border.color: AppStyle.colors.border
            x: track.selectedIndex * (track.width / Math.max(1, track.labels.length)) + 2

            Behavior on x {
                NumberAnimation { duration: 200; easing.type: Easing.OutQuart }
            }
        }

        Row {
            id: cellRow

            anchors.fill: parent
            anchors.margins: 2

            Repeater {
                model: track.labels

                Item {
                    id: cell

                    required property int index
                    required property var modelData
                    readonly property bool cellActive: track.cellEnabled.length > cell.index
                                                       ? track.cellEnabled[cell.index] : true

                    objectName: "trackCell" + cell.index
                    width: cellRow.width / Math.max(1, track.labels.length)
                    height: cellRow.height
                    opacity: cell.cellActive ? 1 : track.disabledOpacity

                    Text {
                        anchors.centerIn: parent
                        text: cell.modelData
                        font.pixelSize: track.labelPixelSize
                        font.bold: cell.index === track.selectedIndex
                        color: cell.index === track.selectedIndex ? AppStyle.colors.primaryText : AppStyle.colors.textPrimary

                        Behavior on color {
                            ColorAnimation { duration: 200 }
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        enabled: cell.cellActive
                        onClicked: track.cellClicked(cell.index)
                    }
                }
            }
        }
    }

    // A framed note for one target, unfolded while that target is current.
    component TargetNote: Item {
        id: note

        property bool current: false
        property alias text: noteText.text
        // "slide": fades, grows and rises into place; "fade": shows and hides at once;
        // "none": always opaque, only the height unfolds.
        property string appearance: "none"

        Layout.fillWidth: true
        clip: true
        Layout.preferredHeight: note.current ? noteBox.implicitHeight + 2 * AppStyle.spacing.md : 0

        Behavior on Layout.preferredHeight {
            NumberAnimation { duration: 400; easing.type: Easing.OutQuart }
        }

        Rectangle {
            id: noteBox

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: note.appearance === "slide" && !note.current ? 20 : 0
            implicitHeight: noteText.implicitHeight + 2 * AppStyle.spacing.md
            opacity: note.appearance === "none" || note.current ? 1 : 0
            scale: note.appearance === "slide" && !note.current ? 0.97 : 1
            radius: AppStyle.radius.sm
            color: AppStyle.colors.surface
            border.width: 1
            border.color: AppStyle.colors.border

            Behavior on opacity {
                enabled: note.appearance === "slide"
                NumberAnimation { duration: 500; easing.type: Easing.OutCubic }
            }
            Behavior on scale {
                NumberAnimation { duration: 500; easing.type: Easing.OutQuart }
            }
            Behavior on anchors.topMargin {
                NumberAnimation { duration: 500; easing.type: Easing.OutQuart }
            }

            Text {
                id: noteText

                anchors.fill: parent
                anchors.margins: AppStyle.spacing.md
                font.pixelSize: AppStyle.fontSizes.xs
                color: AppStyle.colors.textSecondary
                wrapMode: Text.WordWrap
                lineHeight: 1.4
            }
        }
    }

    component SideNote: Text {
        Layout.fillWidth: true
        Layout.leftMargin: AppStyle.spacing.lg
        color: AppStyle.colors.textSecondary
        font.pixelSize: AppStyle.fontSizes.xs
        wrapMode: Text.WordWrap
    }

    ColumnLayout {
        id: mainColumn

        width: settingsView.width
        spacing: AppStyle.spacing.lg

        TargetFormatSelector {
            Layout.fillWidth: true
            targetModel: settingsView.exportTargetModel
        }

        SidebarSection {
            title: qsTranslate("MainWindow", "输出配置")

            SidebarTextField {
                objectName: "sidebarOutputPathField"
                label: qsTranslate("MainWindow", "输出路径")
                text: settingsView.exportSettingsController ? settingsView.exportSettingsController.outputPath : ""
                placeholder: qsTranslate("MainWindow", "选择目录...")
                browseIcon: "folder"
                onTextEdited: function (text) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setOutputPath(text);
                }
                onBrowseClicked: settingsView.openOutputFolderDialog()
            }

            SideNote {
                objectName: "sidebarLibrePcbText"
                visible: settingsView.isTarget("librepcb")
                lineHeight: 1.25
                text: qsTranslate("MainWindow", "LibrePCB：选择项目根目录或项目的 library 目录可自动安装到项目和 Workspace 本地库；选择普通目录时，将生成 .lplib 目录，需手动复制到 Workspace/data/libraries/local/。")
            }

            SidebarTextField {
                objectName: "sidebarLibNameField"
                label: qsTranslate("MainWindow", "库名称")
                text: settingsView.exportSettingsController ? settingsView.exportSettingsController.libName : ""
                placeholder: "EasyEDA_Lib"
                onTextEdited: function (text) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setLibName(text);
                }
            }

            SidebarTextField {
                objectName: "sidebarCacheDirField"
                label: qsTranslate("MainWindow", "缓存目录")
                text: settingsView.exportSettingsController ? settingsView.exportSettingsController.cacheDir : ""
                placeholder: qsTranslate("MainWindow", "选择目录...")
                browseIcon: "folder"
                onEditingFinished: function (text) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setCacheDir(text);
                }
                onBrowseClicked: settingsView.openCacheFolderDialog()
            }
        }

        SidebarSection {
            title: qsTranslate("MainWindow", "导出内容")

            SidebarToggleRow {
                objectName: "sidebarSymbolToggle"
                label: qsTranslate("MainWindow", "符号库")
                enabled: !settingsView.isTarget("orcad")
                checked: settingsView.exportSettingsController ? settingsView.exportSettingsController.exportSymbol : false
                onToggled: function (checked) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setExportSymbol(checked);
                }
            }

            SidebarToggleRow {
                objectName: "sidebarFootprintToggle"
                label: qsTranslate("MainWindow", "封装库")
                enabled: !settingsView.isTarget("orcad")
                checked: settingsView.exportSettingsController ? settingsView.exportSettingsController.exportFootprint : false
                onToggled: function (checked) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setExportFootprint(checked);
                }
            }

            SideNote {
                objectName: "sidebarOrcadText"
                visible: settingsView.isTarget("orcad")
                text: qsTranslate("MainWindow", "OrCAD Capture XML 只保存符号和封装名称关联，PCB 封装几何需要单独导出")
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                SidebarToggleRow {
                    id: model3dToggle

                    objectName: "model3dToggle"
                    label: qsTranslate("MainWindow", "3D 模型")
                    checked: settingsView.exportSettingsController ? settingsView.exportSettingsController.exportModel3D
                                                                   : false
                    onToggled: function (checked) {
                        if (settingsView.exportSettingsController)
                            settingsView.exportSettingsController.setExportModel3D(checked);
                    }
                }

                Item {
                    id: model3dOptions

                    readonly property bool shown: model3dToggle.checked
                    readonly property real targetHeight: shown ? subOptionsContainer.implicitHeight + AppStyle.spacing.sm : 0

                    objectName: "model3dOptionsPanel"
                    Layout.fillWidth: true
                    clip: true
                    enabled: shown
                    Layout.preferredHeight: targetHeight

                    Behavior on Layout.preferredHeight {
                        NumberAnimation { duration: AppStyle.durations.fast; easing.type: Easing.OutQuart }
                    }

                    Item {
                        id: connectorLine

                        x: AppStyle.spacing.lg + 2
                        width: 16
                        height: model3dOptions.height

                        Rectangle {
                            id: connectorVert

                            x: 0
                            y: 0
                            width: 2
                            height: connectorLine.height
                            color: AppStyle.colors.border
                            opacity: 0.5
                        }

                        Rectangle {
                            id: connectorHoriz

                            x: 0
                            y: Math.min(0.35 * connectorLine.height, 28)
                            width: 12
                            height: 2
                            color: AppStyle.colors.border
                            opacity: 0.5
                        }
                    }

                    Item {
                        id: subOptionsContainer

                        anchors.left: connectorLine.right
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.topMargin: AppStyle.spacing.xs
                        anchors.rightMargin: AppStyle.spacing.xs
                        implicitHeight: subOptionsColumn.implicitHeight + AppStyle.spacing.sm
                        height: implicitHeight

                        Rectangle {
                            anchors.fill: parent
                            z: -1
                            radius: AppStyle.radius.sm
                            color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.04)
                            border.width: AppStyle.isDarkMode ? 1 : 0
                            border.color: Qt.rgba(1, 1, 1, 0.06)
                        }

                        ColumnLayout {
                            id: subOptionsColumn

                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: AppStyle.spacing.xs
                            spacing: AppStyle.spacing.sm

                            ColumnLayout {
                                Layout.fillWidth: true
                                // The layout places the group: its shift to the right is a margin.
                                Layout.leftMargin: AppStyle.spacing.sm + (model3dOptions.shown ? 0 : 12)
                                Layout.rightMargin: AppStyle.spacing.sm
                                spacing: 2
                                opacity: model3dOptions.shown ? 1 : 0

                                Behavior on opacity {
                                    NumberAnimation { duration: AppStyle.durations.fast }
                                }
                                Behavior on Layout.leftMargin {
                                    NumberAnimation { duration: AppStyle.durations.fast; easing.type: Easing.OutQuart }
                                }

                                Text {
                                    text: qsTranslate("MainWindow", "格式")
                                    color: AppStyle.colors.textSecondary
                                    font.pixelSize: AppStyle.fontSizes.xs
                                }

                                SlidingTrack {
                                    id: formatTrack

                                    readonly property bool isStepOnlyTarget: settingsView.isTarget("altium")
                                                                             || settingsView.isTarget("librepcb")
                                                                             || settingsView.isTarget("horizon")
                                    readonly property int currentFormatIndex: {
                                        const controller = settingsView.exportSettingsController;
                                        if (!controller)
                                            return 0;
                                        if (isStepOnlyTarget)
                                            return 1;
                                        if (controller.exportModel3DFormat === 3)
                                            return 2;
                                        if (controller.exportModel3DFormat === 2)
                                            return 1;
                                        return 0;
                                    }

                                    objectName: "formatTrack"
                                    labels: ["WRL", "STEP", "ALL"]
                                    selectedIndex: currentFormatIndex
                                    cellEnabled: isStepOnlyTarget ? [false, true, false] : [true, true, true]
                                    disabledOpacity: 0.4
                                    onCellClicked: function (index) {
                                        if (!settingsView.exportSettingsController)
                                            return;
                                        settingsView.exportSettingsController.setExportModel3DFormat([1, 2, 3][index]);
                                        connectorPulse.restart();
                                    }
                                }
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                // The layout places the group: its shift to the right is a margin.
                                Layout.leftMargin: AppStyle.spacing.sm + (model3dOptions.shown ? 0 : 12)
                                Layout.rightMargin: AppStyle.spacing.sm
                                spacing: 2
                                opacity: model3dOptions.shown ? 1 : 0

                                Behavior on opacity {
                                    NumberAnimation { duration: AppStyle.durations.fast }
                                }
                                Behavior on Layout.leftMargin {
                                    NumberAnimation { duration: AppStyle.durations.fast; easing.type: Easing.OutQuart }
                                }

                                Text {
                                    text: qsTranslate("MainWindow", "路径")
                                    color: AppStyle.colors.textSecondary
                                    font.pixelSize: AppStyle.fontSizes.xs
                                }

                                SlidingTrack {
                                    id: pathTrack

                                    readonly property int currentPathIndex: settingsView.exportSettingsController
                                                                            ? settingsView.exportSettingsController.exportModel3DPathMode
                                                                            : 0

                                    objectName: "pathModeTrack"
                                    labels: [qsTranslate("MainWindow", "相对"), qsTranslate("MainWindow", "绝对")]
                                    selectedIndex: currentPathIndex
                                    onCellClicked: function (index) {
                                        if (settingsView.exportSettingsController)
                                            settingsView.exportSettingsController.setExportModel3DPathMode(index);
                                        connectorPulse.restart();
                                    }
                                }
                            }
                        }
                    }
                }
            }

            SidebarToggleRow {
                objectName: "sidebarPreviewToggle"
                label: qsTranslate("MainWindow", "预览图")
                checked: settingsView.exportSettingsController ? settingsView.exportSettingsController.exportPreviewImages
                                                               : false
                onToggled: function (checked) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setExportPreviewImages(checked);
                }
            }

            SidebarToggleRow {
                objectName: "sidebarDatasheetToggle"
                label: qsTranslate("MainWindow", "数据手册")
                checked: settingsView.exportSettingsController ? settingsView.exportSettingsController.exportDatasheet
                                                               : false
                onToggled: function (checked) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setExportDatasheet(checked);
                }
            }
        }

        ColumnLayout {
            id: targetInfoStack

            Layout.fillWidth: true
            spacing: 0

            TargetNote {
                id: altiumNote

                objectName: "altiumInfoNote"
                current: settingsView.isTarget("altium")
                text: qsTranslate("MainWindow", "Altium 导出说明：\n- 符号库导出为 .SchLib 格式\n- 封装库导出为 .PcbLib 格式\n- 3D 模型以 STEP 格式嵌入封装\n- 生成的文件可直接在 Altium Designer 中打开")
                appearance: "slide"
            }

            TargetNote {
                id: xpeditionNote

                objectName: "xpeditionInfoNote"
                current: settingsView.isTarget("xpedition")
                text: qsTranslate("MainWindow", "Xpedition 导出说明：\n- 符号库导出为 _Symbols.zip\n- 封装库导出为 _Footprints.zip\n- 三维模型由独立阶段输出为 WRL/STEP 文件，不写入原生关联\n- 当前仅支持覆盖导出，不支持追加、更新或重试\n- 当前支持基础引脚、矩形、折线、圆形和圆弧图元")
                appearance: "slide"
            }

            TargetNote {
                objectName: "allegroInfoNote"
                current: settingsView.isTarget("allegro")
                text: qsTranslate("MainWindow", "Allegro 导出说明：\n- Import Package 包含规范化 Symbol、Footprint、Pin-Pad 关联和 STEP 数据\n- 不生成原生 Allegro Symbol、OLB、.dra/.psm/.pad\n- 需要在 Cadence Allegro 环境中继续生成目标库\n- 不支持更新和重试模式\n- Place Bound 缺失时会在诊断中说明回退策略")
                appearance: "fade"
            }

            TargetNote {
                objectName: "librePcbInfoNote"
                current: settingsView.isTarget("librepcb")
                text: qsTranslate("MainWindow", "LibrePCB 导出说明：\n- 原生库只支持完整覆盖导出\n- 不支持追加、更新或失败重试\n- 符号必须是单部件，缺失或重复引脚编号会拒绝导出\n- 不可表达的焊盘和图元会产生诊断或拒绝导出\n- 三维模型使用 IR 中的 STEP 数据，WRL 选项不可用")
            }
        }

        SidebarSection {
            title: qsTranslate("MainWindow", "运行策略")

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    text: qsTranslate("MainWindow", "导出模式")
                    font.pixelSize: AppStyle.fontSizes.xs
                    color: AppStyle.colors.textSecondary
                }

                SlidingTrack {
                    id: modeTrack

                    readonly property alias modeSlider: modeTrack.indicator

                    objectName: "exportModeTrack"
                    implicitHeight: 36
                    labelPixelSize: AppStyle.fontSizes.xs
                    labels: settingsView.requiresFullReplacement
                            ? [qsTranslate("MainWindow", "追加（不支持）"), qsTranslate("MainWindow", "更新（不支持）"),
                               qsTranslate("MainWindow", "完整覆盖")]
                            : [qsTranslate("MainWindow", "追加"), qsTranslate("MainWindow", "更新"),
                               qsTranslate("MainWindow", "覆盖")]
                    selectedIndex: settingsView.exportMode
                    cellEnabled: settingsView.requiresFullReplacement ? [false, false, true] : [true, true, true]
                    disabledOpacity: 0.45
                    onCellClicked: function (index) {
                        if (settingsView.exportSettingsController)
                            settingsView.exportSettingsController.setExportMode(index);
                    }
                }

                Text {
                    objectName: "sidebarModeDescription"
                    Layout.fillWidth: true
                    font.pixelSize: AppStyle.fontSizes.xs - 1
                    color: AppStyle.colors.textSecondary
                    opacity: 1
                    wrapMode: Text.WordWrap
                    lineHeight: 1.25
                    text: {
                        if (settingsView.requiresFullReplacement)
                            return qsTranslate("MainWindow", "覆盖：重新生成完整库；当前目标不支持追加、更新或失败重试");
                        if (settingsView.exportMode === 0)
                            return qsTranslate("MainWindow", "追加：保留已有库内容，只加入新的元器件；已有同名内容不会被覆盖");
                        if (settingsView.exportMode === 1)
                            return qsTranslate("MainWindow", "更新：在已有库基础上处理缺失或变化内容，并保留未参与本次导出的内容");
                        return qsTranslate("MainWindow", "覆盖：重新生成完整库并替换已有输出，请确认旧库可以被替换");
                    }
                }
            }

            SidebarToggleRow {
                objectName: "sidebarWeakNetworkToggle"
                label: qsTranslate("MainWindow", "弱网模式")
                checked: settingsView.exportSettingsController ? settingsView.exportSettingsController.weakNetworkSupport
                                                               : false
                onToggled: function (checked) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setWeakNetworkSupport(checked);
                }
            }
        }

        SidebarSection {
            objectName: "libraryInfoSection"
            title: qsTranslate("MainWindow", "库信息 (可选)")
            visible: !ResponsiveHelper.isShortWindow && (!settingsView.hasTargetModel || settingsView.targetId === "kicad")

            SidebarTextField {
                objectName: "sidebarSymbolDescField"
                label: qsTranslate("MainWindow", "符号库描述")
                text: settingsView.exportSettingsController ? settingsView.exportSettingsController.symbolLibraryDescription
                                                            : ""
                onTextEdited: function (text) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setSymbolLibraryDescription(text);
                }
            }

            SidebarTextField {
                objectName: "sidebarFootprintDescField"
                label: qsTranslate("MainWindow", "封装库描述")
                text: settingsView.exportSettingsController ? settingsView.exportSettingsController.footprintLibraryDescription
                                                            : ""
                onTextEdited: function (text) {
                    if (settingsView.exportSettingsController)
                        settingsView.exportSettingsController.setFootprintLibraryDescription(text);
                }
            }
        }
    }

    SequentialAnimation {
        id: connectorPulse

        PropertyAction { targets: [connectorVert, connectorHoriz]; property: "color"; value: AppStyle.colors.primary }
        PropertyAction { targets: [connectorVert, connectorHoriz]; property: "opacity"; value: 0.9 }
        PauseAnimation { duration: 120 }
        ColorAnimation { targets: [connectorVert, connectorHoriz]; property: "color"; to: AppStyle.colors.border; duration: 400; easing.type: Easing.OutQuart }
        NumberAnimation { targets: [connectorVert, connectorHoriz]; property: "opacity"; to: 0.5; duration: 400; easing.type: Easing.OutQuart }
    }
}
