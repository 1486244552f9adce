import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Dialogs
import QtQuick.Window
import QtQml.Models
import Qt5Compat.GraphicalEffects
import "styles"
import "components"
import CorvaneUi 1.0

// The whole visible content of the frameless window: the rounded body with its background, the
// title bar, and below it either the settings sidebar beside the workspace column (900 px and
// wider) or the workspace column alone with the settings inside it.
Item {
    id: window

    property var componentListController: typeof componentListViewModel !== "undefined"
                                          ? componentListViewModel : null
    property var exportSettingsController: typeof exportSettingsViewModel !== "undefined"
                                           ? exportSettingsViewModel : null
    property var exportProgressController: typeof exportProgressViewModel !== "undefined"
                                           ? exportProgressViewModel : null
    property var exportTargetController: typeof exportTargetModel !== "undefined"
                                         ? exportTargetModel : null
    property var themeController: typeof themeSettingsViewModel !== "undefined"
                                  ? themeSettingsViewModel : null
    property var updateChecker: typeof updateCheckerService !== "undefined"
                                ? updateCheckerService : null
    property alias outputFolderDialog: outputFolderDialog
    property alias cacheFolderDialog: cacheFolderDialog
    property alias bomFileDialog: bomFileDialog
    readonly property bool isMaximized: Window.window
                                        ? (Window.window.visibility === Window.Maximized
                                           || Window.window.visibility === Window.FullScreen)
                                        : false
    readonly property int windowRadius: isMaximized ? 0 : AppStyle.radius.lg
    readonly property int calculatedMinimumWindowWidth: ResponsiveHelper.minimumWindowWidth
    readonly property bool isSidebarMode: ResponsiveHelper.isAtLeastMedium
    property bool sidebarCollapsed: false
    property int inputMode: 0
    property bool compactScrolledPastThreshold: false
    property real stickyBarOpacity: 0
    readonly property bool compactStickyActive: !isSidebarMode && compactScrolledPastThreshold
                                                && !!exportProgressController
                                                && (!!exportProgressController.isExporting
                                                    || !!exportProgressController.hasCompletedExport)
    property string currentLanguage: LanguageManager ? LanguageManager.currentLanguage : "zh_CN"

    // The outcome of the last add or paste that did not simply succeed: "" (nothing to show),
    // "duplicate", "invalid", "noIds" or "partial", with the values its text names.
    property string inputFeedbackKind: ""
    property string inputFeedbackValue: ""
    property int inputFeedbackAdded: 0
    property int inputFeedbackSkipped: 0
    readonly property string inputFeedbackText: {
        switch (inputFeedbackKind) {
        case "duplicate":
            return qsTranslate("MainWindow", "元器件已在列表中：%1").arg(inputFeedbackValue)
        case "invalid":
            return qsTranslate("MainWindow", "无效的LCSC元件编号：%1").arg(inputFeedbackValue)
        case "noIds":
            return qsTranslate("MainWindow", "剪贴板中没有元器件编号")
        case "partial":
            return qsTranslate("MainWindow", "已添加 %1 个，跳过 %2 个").arg(inputFeedbackAdded)
                    .arg(inputFeedbackSkipped)
        }
        return ""
    }
    // Set when the floating bar could not open the export folder; cleared by the next export.
    property bool openFolderFailed: false
    // The last run stopped before writing: the sticky bar must not call it complete.
    readonly property bool exportRunFailed: !!exportProgressController
                                            && !!exportProgressController.failureReason
    // The last run was stopped, or ended with failed parts: nor may it be called complete.
    readonly property bool exportRunCancelled: !!exportProgressController
                                               && exportProgressController.hasCancelledExport === true
    readonly property int exportRunFailures: exportProgressController
                                             ? (exportProgressController.failureCount || 0) : 0

    focus: true

    function showInputFeedback(kind, value, added, skipped) {
        inputFeedbackValue = value
        inputFeedbackAdded = added
        inputFeedbackSkipped = skipped
        inputFeedbackKind = kind
    }

    function mainFlickable() {
        return workspaceFlickable
    }

    function clampScroll(targetY) {
        const flickable = mainFlickable()
        if (!flickable)
            return 0
        const maxY = Math.max(0, flickable.contentHeight - flickable.height)
        return Math.max(0, Math.min(targetY, maxY))
    }

    function scrollToTop() {
        const flickable = mainFlickable()
        if (!flickable)
            return
        releaseScrollAnchor()
        flickable.cancelFlick()
        flickable.contentY = 0
    }

    function scrollToBottom() {
        const flickable = mainFlickable()
        releaseScrollAnchor()
        if (flickable)
            flickable.contentY = clampScroll(flickable.contentHeight)
    }

    function scrollPage(deltaPages) {
        const flickable = mainFlickable()
        releaseScrollAnchor()
        if (flickable)
            flickable.contentY = clampScroll(flickable.contentY + flickable.height * deltaPages)
    }

    // When a run starts or ends, the progress, results and statistics cards appear or go (and
    // the controls around the run buttons change), and everything below would move by their
    // height: a click aimed at one control would land on another. The control under the pointer
    // (else the section first in view) is held where it is on screen until the user scrolls:
    // after every layout the view is scrolled by however far it moved. It is held together with
    // the items around it, so that when it goes (Stop, at the end of a run) the row or section it
    // was in is held instead.
    property var scrollAnchors: []

    function holdScrollAnchor() {
        const flickable = workspaceFlickable
        // The pointer's (else the view's top) place in the column's coordinates.
        const at = workspaceHover.hovered
                ? workspaceHover.parent.mapToItem(workspaceColumn, workspaceHover.point.position)
                : flickable.mapToItem(workspaceColumn, 0, 0)
        let section = null
        for (let i = 0; i < workspaceColumn.children.length; ++i) {
            const child = workspaceColumn.children[i]
            if (child.visible && child.height > 0 && child.y + child.height > at.y) {
                section = child
                break
            }
        }
        const chain = []
        let item = section
        while (item) {
            chain.unshift({ item: item, y: item.mapToItem(flickable, 0, 0).y })
            if (!workspaceHover.hovered)
                break
            const local = workspaceColumn.mapToItem(item, at.x, at.y)
            const inner = item.childAt(local.x, local.y)
            item = inner && inner.visible ? inner : null
        }
        scrollAnchors = chain
    }

    function releaseScrollAnchor() {
        if (scrollAnchors.length > 0)
            scrollAnchors = []
    }

    function followScrollAnchor() {
        for (let i = 0; i < scrollAnchors.length; ++i) {
            const held = scrollAnchors[i]
            if (!held.item || !held.item.visible)
                continue
            const moved = held.item.mapToItem(workspaceFlickable, 0, 0).y - held.y
            // Set even past the end for a moment: the content's height follows in the same
            // layout.
            if (Math.abs(moved) > 0.01)
                workspaceFlickable.contentY = Math.max(0, workspaceFlickable.contentY + moved)
            return
        }
    }

    function resetWorkspaceAfterSidebarRestore() {
        if (isSidebarMode && !sidebarCollapsed)
            Qt.callLater(scrollToTop)
    }

    function updateCompactScrollState() {
        const flickable = mainFlickable()
        if (!flickable || isSidebarMode) {
            compactScrolledPastThreshold = false
            stickyBarOpacity = 0
            return
        }
        const canScroll = flickable.contentHeight - flickable.height > 10
        const past = canScroll && flickable.contentY > 200
        if (past !== compactScrolledPastThreshold) {
            compactScrolledPastThreshold = past
            stickyBarOpacity = past ? 1 : 0
        }
    }

    function urlToLocalPath(url) {
        if (!url || url.toString() === "" || typeof fileUtils === "undefined" || !fileUtils)
            return ""
        return fileUtils.urlToLocalPath(url)
    }

    function localPathToFileUrl(path) {
        if (!path || typeof fileUtils === "undefined" || !fileUtils)
            return ""
        return fileUtils.localPathToFileUrl(path)
    }

    function addTypedComponent() {
        const text = componentInput.text
        if (text.length === 0)
            return
        if (componentListController)
            componentListController.addComponent(text)
        componentInput.text = ""
    }

    onIsSidebarModeChanged: resetWorkspaceAfterSidebarRestore()
    onSidebarCollapsedChanged: resetWorkspaceAfterSidebarRestore()

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_PageUp) {
            scrollPage(-1)
            event.accepted = true
        } else if (event.key === Qt.Key_PageDown) {
            scrollPage(1)
            event.accepted = true
        }
    }

    Connections {
        target: LanguageManager
        function onLanguageChanged(language) {
            window.currentLanguage = language
        }
    }

    Connections {
        target: window.exportProgressController
        ignoreUnknownSignals: true
        function onIsExportingChanged() {
            window.holdScrollAnchor()
        }
    }

    Connections {
        target: window.scrollAnchors.length > 0 ? window.Window.window : null
        function onAfterAnimating() {
            window.followScrollAnchor()
        }
    }

    Connections {
        target: window.componentListController
        ignoreUnknownSignals: true

        function onComponentAdded(componentId, success, message) {
            if (success)
                window.showInputFeedback("", "", 0, 0)
            else if (message === "Component already exists")
                window.showInputFeedback("duplicate", componentId, 0, 0)
            else
                window.showInputFeedback("invalid", componentId, 0, 0)
        }
        function onPasteCompleted(added, skipped) {
            if (added === 0 && skipped === 0)
                window.showInputFeedback("noIds", "", 0, 0)
            else if (skipped > 0)
                window.showInputFeedback("partial", "", added, skipped)
            else
                window.showInputFeedback("", "", 0, 0)
        }
    }

    Connections {
        target: window.exportProgressController
        ignoreUnknownSignals: true

        function onIsExportingChanged() {
            if (window.exportProgressController.isExporting)
                window.openFolderFailed = false
        }
        function onExportFailed(reason) {
            exportFailedDialog.open()
        }
    }

    ExportFailedDialog {
        id: exportFailedDialog
        // The run's reason in the window's language, after a switch too.
        reason: window.exportProgressController ? window.exportProgressController.failureReason : ""
    }

    Shortcut {
        sequence: "Home"
        context: Qt.ApplicationShortcut
        onActivated: window.scrollToTop()
    }
    Shortcut {
        sequence: "End"
        context: Qt.ApplicationShortcut
        onActivated: window.scrollToBottom()
    }
    Shortcut {
        sequence: "PageUp"
        context: Qt.ApplicationShortcut
        onActivated: window.scrollPage(-1)
    }
    Shortcut {
        sequence: "PgUp"
        context: Qt.ApplicationShortcut
        onActivated: window.scrollPage(-1)
    }
    Shortcut {
        sequence: "PageDown"
        context: Qt.ApplicationShortcut
        onActivated: window.scrollPage(1)
    }
    Shortcut {
        sequence: "PgDown"
        context: Qt.ApplicationShortcut
        onActivated: window.scrollPage(1)
    }

    Binding {
        target: AppStyle
        property: "isDarkMode"
        value: window.themeController ? !!window.themeController.isDarkMode : false
    }
    Binding {
        target: ResponsiveHelper
        property: "windowWidth"
        value: window.width
    }
    Binding {
        target: ResponsiveHelper
        property: "windowHeight"
        value: window.height
    }

    FileDialog {
        id: bomFileDialog
        title: qsTr("选择 BOM 文件")
        // The patterns in brackets choose the files; the words before them are shown.
        nameFilters: [qsTr("支持的文件") + " (*.txt *.csv *.xlsx *.xls)", qsTr("文本文件") + " (*.txt)",
            qsTr("CSV 文件") + " (*.csv)", qsTr("Excel 文件") + " (*.xlsx *.xls)",
            qsTr("所有文件") + " (*.*)"]
        onAccepted: {
            if (window.componentListController)
                window.componentListController.selectBomFile(selectedFile)
        }
    }

    FolderDialog {
        id: outputFolderDialog
        title: qsTr("选择输出目录")
        currentFolder: window.localPathToFileUrl(window.exportSettingsController
                                                 ? window.exportSettingsController.outputPath : "")
        onAccepted: {
            const localPath = window.urlToLocalPath(selectedFolder)
            console.log("[FolderDialog] output selectedFolder:", selectedFolder, "→ localPath:",
                        localPath)
            if (localPath !== "" && window.exportSettingsController)
                window.exportSettingsController.setOutputPath(localPath)
        }
    }

    FolderDialog {
        id: cacheFolderDialog
        title: qsTr("选择缓存目录")
        currentFolder: window.localPathToFileUrl(window.exportSettingsController
                                                 ? window.exportSettingsController.cacheDir : "")
        onAccepted: {
            const localPath = window.urlToLocalPath(selectedFolder)
            console.log("[FolderDialog] cache selectedFolder:", selectedFolder, "→ localPath:",
                        localPath)
            if (localPath !== "" && window.exportSettingsController)
                window.exportSettingsController.setCacheDir(localPath)
        }
    }

    Rectangle {
        id: mainContainer

        anchors.fill: parent
        color: "transparent"
        radius: AppStyle.radius.lg

        Image {
            id: bgSource
            visible: false
            source: "qrc:/qt/qml/CorvaneUi/resources/imgs/background.jpg"
            asynchronous: true
            cache: true
        }

        Image {
            id: backgroundImage
            anchors.fill: parent
            source: bgSource.source
            fillMode: Image.PreserveAspectCrop
            visible: bgSource.status === Image.Ready
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: bgMask
            }
        }

        // In the dark theme the photograph is dimmed, so that the light labels over its bright
        // parts (the header) stay readable.
        Rectangle {
            objectName: "darkBackgroundScrim"
            anchors.fill: parent
            radius: AppStyle.radius.lg
            color: AppStyle.colors.background
            opacity: AppStyle.isDarkMode ? 0.55 : 0
            visible: backgroundImage.visible && AppStyle.isDarkMode
        }

        ShaderEffectSource {
            id: bgMask
            visible: false
            sourceItem: bgMaskRect
            live: true
        }

        Rectangle {
            id: bgMaskRect
            visible: false
            width: mainContainer.width
            height: mainContainer.height
            radius: window.windowRadius
        }

        Rectangle {
            anchors.fill: parent
            color: AppStyle.colors.background
            radius: window.windowRadius
            z: -1
            Behavior on color {
                ColorAnimation {
                    duration: AppStyle.durations.themeSwitch
                    easing.type: AppStyle.easings.easeOut
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            color: AppStyle.isDarkMode ? AppStyle.overlayMask.dark : AppStyle.overlayMask.light
            opacity: AppStyle.isDarkMode ? AppStyle.overlayMask.opacityDark
                                         : AppStyle.overlayMask.opacityLight
            radius: window.windowRadius
            enabled: false
            Behavior on color {
                ColorAnimation {
                    duration: AppStyle.durations.themeSwitch
                    easing.type: AppStyle.easings.easeOut
                }
            }
            Behavior on opacity {
                NumberAnimation {
                    duration: AppStyle.durations.themeSwitch
                    easing.type: AppStyle.easings.easeOut
                }
            }
        }

        TitleBar {
            id: titleBar
            objectName: "titleBar"

            windowRadius: window.windowRadius
            windowController: window.Window.window && window.Window.window.windowController
                              ? window.Window.window.windowController : null
            appVersion: window.updateChecker ? window.updateChecker.currentVersion : ""
            onVersionClicked: updateDialog.open()
        }

        UpdateDialog {
            id: updateDialog
            objectName: "updateDialog"
            updateChecker: window.updateChecker
        }

        RowLayout {
            id: mainLayout

            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 0

            Loader {
                id: sidebarLoader
                objectName: "sidebarLoader"

                z: 1
                active: window.isSidebarMode
                Layout.fillHeight: true
                Layout.preferredWidth: !active ? 0 : (window.sidebarCollapsed
                                                      ? 48 : ResponsiveHelper.sidebarWidth)
                Behavior on Layout.preferredWidth {
                    NumberAnimation {
                        duration: 280
                        easing.type: Easing.OutQuart
                    }
                }

                sourceComponent: SidebarPanel {
                    collapsed: window.sidebarCollapsed
                    onToggleCollapsed: window.sidebarCollapsed = !window.sidebarCollapsed
                    onRequestOutputFolderDialog: outputFolderDialog.open()
                    onRequestCacheFolderDialog: cacheFolderDialog.open()
                }
            }

            Flickable {
                id: workspaceFlickable
                objectName: "workspaceFlickable"

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: workspaceContentItem.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOff
                }
                onContentYChanged: window.updateCompactScrollState()
                // The user's own scrolling decides what stays in view.
                onMovementStarted: window.releaseScrollAnchor()

                HoverHandler {
                    id: workspaceHover
                }

                Item {
                    id: workspaceContentItem

                    width: workspaceFlickable.width
                    implicitHeight: workspaceColumn.implicitHeight

                    ColumnLayout {
                        id: workspaceColumn
                        objectName: "workspaceColumn"

                        width: Math.max(0, Math.min(parent.width - 2 * ResponsiveHelper.contentMargin,
                                                    ResponsiveHelper.contentMaxWidth))
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: ResponsiveHelper.cardSpacing

                        HeaderSection {
                            Layout.fillWidth: true
                            themeController: window.themeController
                            componentListController: window.componentListController
                            exportTargetModel: window.exportTargetController
                        }

                        UpdateBanner {
                            Layout.fillWidth: true
                            updateChecker: window.updateChecker
                        }

                        Card {
                            id: componentInputCard
                            objectName: "componentInputCard"

                            Layout.fillWidth: true
                            title: qsTranslate("MainWindow", "元器件添加方式")

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: AppStyle.spacing.lg

                                Rectangle {
                                    id: modeSwitch

                                    Layout.fillWidth: true
                                    height: 36
                                    Layout.preferredHeight: 36
                                    radius: AppStyle.radius.sm
                                    color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.06)
                                                               : Qt.rgba(0, 0, 0, 0.06)

                                    Rectangle {
                                        width: modeSwitch.width / 2
                                        height: modeSwitch.height - 4
                                        anchors.verticalCenter: parent.verticalCenter
                                        radius: AppStyle.radius.sm - 1
                                        color: AppStyle.colors.surface
                                        border.width: AppStyle.borderWidths.thin
                                        border.color: AppStyle.colors.border
                                        x: window.inputMode === 0 ? 2 : modeSwitch.width / 2
                                        Behavior on x {
                                            NumberAnimation {
                                                duration: 200
                                                easing.type: Easing.OutQuart
                                            }
                                        }
                                    }

                                    Row {
                                        anchors.fill: parent
                                        anchors.margins: 2

                                        Repeater {
                                            model: [qsTranslate("MainWindow", "手动添加元器件"),
                                                qsTranslate("MainWindow", "通过BOM表导入元器件")]

                                            delegate: Item {
                                                required property string modelData
                                                required property int index

                                                width: parent.width / 2
                                                height: parent.height

                                                Text {
                                                    anchors.centerIn: parent
                                                    width: Math.min(implicitWidth, parent.width - 8)
                                                    text: modelData
                                                    elide: Text.ElideRight
                                                    font.pixelSize: AppStyle.fontSizes.xs
                                                    font.bold: index === window.inputMode
                                                    color: index === window.inputMode
                                                           ? AppStyle.colors.primaryText
                                                           : AppStyle.colors.textSecondary
                                                    Behavior on color {
                                                        ColorAnimation {
                                                            duration: 200
                                                        }
                                                    }
                                                }

                                                MouseArea {
                                                    objectName: "inputModeLabel" + index
                                                    anchors.fill: parent
                                                    cursorShape: Qt.PointingHandCursor
                                                    onClicked: window.inputMode = index
                                                }
                                            }
                                        }
                                    }
                                }

                                Item {
                                    id: inputArea

                                    Layout.fillWidth: true
                                    Layout.preferredHeight: window.inputMode === 0
                                                            ? singleInputColumn.implicitHeight
                                                            : bomImportColumn.implicitHeight
                                    clip: true
                                    Behavior on Layout.preferredHeight {
                                        NumberAnimation {
                                            duration: 200
                                            easing.type: Easing.OutQuart
                                        }
                                    }

                                    ColumnLayout {
                                        id: singleInputColumn

                                        width: inputArea.width
                                        spacing: AppStyle.spacing.sm
                                        opacity: window.inputMode === 0 ? 1 : 0
                                        x: window.inputMode === 0 ? 0 : -20
                                        visible: opacity > 0 || window.inputMode === 0
                                        Behavior on opacity {
                                            NumberAnimation {
                                                duration: AppStyle.durations.fast
                                            }
                                        }
                                        Behavior on x {
                                            NumberAnimation {
                                                duration: AppStyle.durations.fast
                                                easing.type: Easing.OutCubic
                                            }
                                        }

                                        RowLayout {
                                            Layout.fillWidth: true
                                            spacing: 12

                                            TextField {
                                                id: componentInput
                                                objectName: "componentInputField"

                                                Layout.fillWidth: true
                                                placeholderText: qsTranslate(
                                                                     "MainWindow",
                                                                     "输入LCSC元件编号 (例如: C2040)")
                                                font.pixelSize: AppStyle.fontSizes.md
                                                color: AppStyle.colors.textPrimary
                                                placeholderTextColor: AppStyle.colors.textSecondary
                                                background: Rectangle {
                                                    color: componentInput.enabled
                                                           ? AppStyle.colors.surface
                                                           : AppStyle.colors.background
                                                    border.color: componentInput.activeFocus
                                                                  ? AppStyle.colors.borderFocus
                                                                  : AppStyle.colors.border
                                                    border.width: componentInput.activeFocus ? 2 : 1
                                                    radius: AppStyle.radius.md
                                                    Behavior on border.color {
                                                        ColorAnimation {
                                                            duration: AppStyle.durations.fast
                                                        }
                                                    }
                                                    Behavior on border.width {
                                                        NumberAnimation {
                                                            duration: AppStyle.durations.fast
                                                        }
                                                    }
                                                }
                                                onAccepted: window.addTypedComponent()
                                                Component.onCompleted: Qt.callLater(
                                                                           function () {
                                                                               componentInput.forceActiveFocus()
                                                                           })
                                            }

                                            ModernButton {
                                                objectName: "addComponentButton"
                                                text: qsTranslate("MainWindow", "添加")
                                                iconName: "add"
                                                enabled: componentInput.text.length > 0
                                                onClicked: window.addTypedComponent()
                                            }

                                            ModernButton {
                                                objectName: "pasteComponentsButton"
                                                text: qsTranslate("MainWindow", "粘贴")
                                                iconName: "folder"
                                                backgroundColor: AppStyle.colors.textSecondary
                                                hoverColor: AppStyle.colors.textPrimary
                                                pressedColor: AppStyle.colors.textPrimary
                                                onClicked: {
                                                    if (window.componentListController)
                                                        window.componentListController.pasteFromClipboard()
                                                }
                                            }
                                        }

                                        Text {
                                            objectName: "componentInputFeedback"

                                            Layout.fillWidth: true
                                            visible: text !== ""
                                            text: window.inputFeedbackText
                                            textFormat: Text.PlainText
                                            wrapMode: Text.WrapAnywhere
                                            font.pixelSize: AppStyle.fontSizes.xs
                                            // The accents' text shades: readable on the card,
                                            // whose light tint takes the darker red (the plain
                                            // one stays just under 4.5:1 there).
                                            color: window.inputFeedbackKind === "partial"
                                                   ? AppStyle.colors.warningText
                                                   : AppStyle.colors.dangerTextOnTint
                                        }
                                    }

                                    ColumnLayout {
                                        id: bomImportColumn

                                        readonly property bool hasFile: !!window.componentListController
                                                                        && typeof window.componentListController.bomFilePath === "string"
                                                                        && window.componentListController.bomFilePath !== ""
                                        readonly property string fileName: {
                                            if (!hasFile)
                                                return ""
                                            return window.componentListController.bomFileName
                                        }
                                        // In the interface language.
                                        readonly property string bomResult: window.componentListController
                                                                            && window.componentListController.bomResultText
                                                                            ? window.componentListController.bomResultText
                                                                            : ""
                                        readonly property bool bomFailed: window.componentListController
                                                                          ? window.componentListController.bomFailed
                                                                          : false

                                        width: inputArea.width
                                        spacing: AppStyle.spacing.sm
                                        opacity: window.inputMode === 1 ? 1 : 0
                                        x: window.inputMode === 1 ? 0 : 20
                                        visible: opacity > 0 || window.inputMode === 1
                                        Behavior on opacity {
                                            NumberAnimation {
                                                duration: AppStyle.durations.fast
                                            }
                                        }
                                        Behavior on x {
                                            NumberAnimation {
                                                duration: AppStyle.durations.fast
                                                easing.type: Easing.OutCubic
                                            }
                                        }

                                        Rectangle {
                                            id: bomZone
                                            objectName: "bomZone"

                                            Layout.fillWidth: true
                                            Layout.minimumHeight: 100
                                            implicitHeight: bomZoneColumn.implicitHeight + 2
                                                            * AppStyle.spacing.lg
                                            radius: AppStyle.radius.md
                                            // Green for a file that was taken, red for one that
                                            // was refused.
                                            color: !bomImportColumn.hasFile
                                                   ? (AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.03)
                                                                          : Qt.rgba(0, 0, 0, 0.02))
                                                   : (bomImportColumn.bomFailed
                                                      ? Qt.rgba(0xef / 255, 0x44 / 255, 0x44 / 255,
                                                                AppStyle.isDarkMode ? 0.08 : 0.06)
                                                      : Qt.rgba(0x22 / 255, 0xc5 / 255, 0x5e / 255,
                                                                AppStyle.isDarkMode ? 0.08 : 0.06))
                                            border.width: bomImportColumn.hasFile ? 2 : 0
                                            border.color: !bomImportColumn.hasFile
                                                          ? "transparent"
                                                          : (bomImportColumn.bomFailed
                                                             ? AppStyle.colors.danger
                                                             : AppStyle.colors.success)
                                            Behavior on border.color {
                                                ColorAnimation {
                                                    duration: AppStyle.durations.fast
                                                }
                                            }
                                            Behavior on color {
                                                ColorAnimation {
                                                    duration: AppStyle.durations.fast
                                                }
                                            }

                                            Canvas {
                                                id: dashBorder

                                                anchors.fill: parent
                                                visible: !bomImportColumn.hasFile
                                                opacity: bomDropArea.containsMouse ? 0.8 : 0.4
                                                onWidthChanged: requestPaint()
                                                onHeightChanged: requestPaint()
                                                onPaint: {
                                                    const ctx = getContext("2d")
                                                    ctx.clearRect(0, 0, width, height)
                                                    ctx.strokeStyle = bomDropArea.containsMouse
                                                            ? AppStyle.colors.primary
                                                            : AppStyle.colors.textSecondary
                                                    ctx.lineWidth = 1.5
                                                    ctx.setLineDash([6, 4])
                                                    const r = AppStyle.radius.md
                                                    const w = width - 2
                                                    const h = height - 2
                                                    ctx.beginPath()
                                                    ctx.roundedRect(1, 1, w, h, r, r)
                                                    ctx.stroke()
                                                }
                                            }

                                            ColumnLayout {
                                                id: bomZoneColumn

                                                anchors.centerIn: parent
                                                spacing: AppStyle.spacing.sm

                                                Text {
                                                    Layout.alignment: Qt.AlignHCenter
                                                    text: bomImportColumn.hasFile ? "📄" : "📁"
                                                    font.pixelSize: 28
                                                }

                                                Text {
                                                    objectName: "bomFileNameText"

                                                    Layout.alignment: Qt.AlignHCenter
                                                    Layout.maximumWidth: Math.max(0, bomZone.width - 2 * AppStyle.spacing.xl)
                                                    text: bomImportColumn.hasFile
                                                          ? bomImportColumn.fileName
                                                          : qsTranslate("MainWindow",
                                                                        "点击选择 BOM 文件")
                                                    textFormat: Text.PlainText
                                                    elide: Text.ElideMiddle
                                                    font.pixelSize: AppStyle.fontSizes.sm
                                                    font.bold: bomImportColumn.hasFile
                                                    color: bomImportColumn.hasFile
                                                           ? AppStyle.colors.textPrimary
                                                           : AppStyle.colors.textSecondary
                                                }

                                                Text {
                                                    objectName: "bomResultText"

                                                    Layout.alignment: Qt.AlignHCenter
                                                    Layout.maximumWidth: Math.max(0, bomZone.width - 2 * AppStyle.spacing.xl)
                                                    text: bomImportColumn.bomResult !== ""
                                                          ? bomImportColumn.bomResult
                                                          : (bomImportColumn.hasFile
                                                             ? qsTranslate("MainWindow", "文件已就绪")
                                                             : qsTranslate("MainWindow",
                                                                           "支持格式: .xlsx, .csv, .txt"))
                                                    textFormat: Text.PlainText
                                                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                                    horizontalAlignment: Text.AlignHCenter
                                                    font.pixelSize: AppStyle.fontSizes.xs
                                                    // The accents' text shades, fully opaque: the
                                                    // result must read on the tinted zone.
                                                    color: bomImportColumn.bomFailed
                                                           ? AppStyle.colors.dangerTextOnTint
                                                           : (bomImportColumn.bomResult !== ""
                                                              || bomImportColumn.hasFile
                                                              ? AppStyle.colors.successTextOnTint
                                                              : AppStyle.colors.textSecondary)
                                                }
                                            }

                                            MouseArea {
                                                id: bomDropArea
                                                objectName: "bomDropArea"

                                                anchors.fill: parent
                                                hoverEnabled: true
                                                cursorShape: Qt.PointingHandCursor
                                                onClicked: bomFileDialog.open()
                                            }

                                            Connections {
                                                target: bomDropArea
                                                function onContainsMouseChanged() {
                                                    dashBorder.requestPaint()
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        ComponentListCard {
                            id: componentListCardItem
                            objectName: "componentListCard"

                            Layout.fillWidth: true
                            componentListController: window.componentListController
                            exportProgressController: window.exportProgressController
                            isExporting: window.exportProgressController
                                         ? !!window.exportProgressController.isExporting : false
                        }

                        ExportProgressCard {
                            Layout.fillWidth: true
                            exportProgressController: window.exportProgressController
                        }

                        ExportResultsCard {
                            Layout.fillWidth: true
                            exportProgressController: window.exportProgressController
                        }

                        ExportStatisticsCard {
                            Layout.fillWidth: true
                            exportProgressController: window.exportProgressController
                            exportSettingsController: window.exportSettingsController
                        }

                        Loader {
                            id: compactSettingsLoader
                            objectName: "compactSettingsLoader"

                            Layout.fillWidth: true
                            active: !window.isSidebarMode
                            visible: active
                            sourceComponent: ExportSettingsBaseCard {
                                exportSettingsController: window.exportSettingsController
                                exportTargetModel: window.exportTargetController
                            }
                        }

                        Connections {
                            target: compactSettingsLoader.item
                            ignoreUnknownSignals: true
                            function onOpenOutputFolderDialog() {
                                outputFolderDialog.open()
                            }
                            function onOpenCacheFolderDialog() {
                                cacheFolderDialog.open()
                            }
                        }

                        Loader {
                            id: compactButtonsLoader
                            objectName: "compactButtonsLoader"

                            Layout.fillWidth: true
                            active: !window.isSidebarMode
                            visible: active
                            sourceComponent: ExportButtonsSection {
                                exportProgressController: window.exportProgressController
                                exportSettingsController: window.exportSettingsController
                                exportTargetModel: window.exportTargetController
                                componentListController: window.componentListController
                                currentLanguage: window.currentLanguage
                            }
                        }

                        Item {
                            Layout.preferredHeight: window.compactStickyActive
                                                    ? 80 : ResponsiveHelper.contentMargin
                        }
                    }
                }
            }
        }

        Rectangle {
            id: stickyActionBar
            objectName: "stickyActionBar"

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 64
            z: 500
            visible: window.compactStickyActive
            opacity: window.stickyBarOpacity
            color: AppStyle.isDarkMode ? Qt.rgba(0x0f / 255, 0x17 / 255, 0x2a / 255, 0.95)
                                       : Qt.rgba(1, 1, 1, 0.95)
            Behavior on opacity {
                NumberAnimation {
                    duration: AppStyle.durations.fast
                    easing.type: AppStyle.easings.easeOut
                }
            }
            layer.enabled: true
            layer.effect: DropShadow {
                transparentBorder: true
                horizontalOffset: 0
                verticalOffset: -4
                radius: AppStyle.shadows.lg.radius
                samples: AppStyle.shadows.lg.samples
                color: AppStyle.isDarkMode ? "#80000000" : "#20000000"
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: AppStyle.colors.border
            }

            // The bar takes the clicks that fall on it (on its text, between its buttons, on a
            // disabled button): none goes through to the page scrolled beneath. The wheel
            // still scrolls the page.
            MouseArea {
                objectName: "stickyActionBarClickCatcher"

                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: function (wheel) {
                    wheel.accepted = false
                }
            }

            // Open Directory and Stop each have a place of their own, kept whether a run goes on
            // or not (each is enabled when it can act): when a run ends, the folder button never
            // comes under a pointer that was on Stop.
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: ResponsiveHelper.contentMargin
                anchors.rightMargin: ResponsiveHelper.contentMargin
                spacing: AppStyle.spacing.md

                Text {
                    objectName: "stickyStatusText"

                    Layout.alignment: Qt.AlignVCenter
                    Layout.fillWidth: !stickyProgressTrack.visible
                    Layout.maximumWidth: stickyActionBar.width / 2
                    text: window.currentLanguage, window.openFolderFailed
                          ? qsTranslate("MainWindow",
                                        "打开导出目录失败，请检查导出路径是否存在。")
                          : (window.exportProgressController
                             && window.exportProgressController.isExporting
                             ? qsTranslate("MainWindow", "正在转换...")
                             : (window.exportRunFailed
                                ? qsTranslate("MainWindow", "导出未进行，未写入任何文件")
                                : (window.exportRunCancelled
                                   ? qsTranslate("MainWindow", "转换已取消")
                                   : (window.exportRunFailures > 0
                                      ? qsTranslate("MainWindow", "转换结束，%1 个失败")
                                        .arg(window.exportRunFailures)
                                      : qsTranslate("MainWindow", "转换完成")))))
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: AppStyle.fontSizes.sm
                    color: window.openFolderFailed || window.exportRunFailed
                           || (!window.exportRunCancelled && window.exportRunFailures > 0)
                           ? AppStyle.colors.dangerText : AppStyle.colors.textSecondary
                }

                Rectangle {
                    id: stickyProgressTrack

                    Layout.fillWidth: true
                    Layout.preferredHeight: 6
                    Layout.alignment: Qt.AlignVCenter
                    radius: 3
                    color: AppStyle.colors.border
                    visible: !!window.exportProgressController
                             && !!window.exportProgressController.isExporting

                    Rectangle {
                        height: parent.height
                        radius: 3
                        color: AppStyle.colors.primary
                        width: window.exportProgressController
                               ? parent.width * window.exportProgressController.progress / 100 : 0
                        Behavior on width {
                            NumberAnimation {
                                duration: 100
                            }
                        }
                    }
                }

                ModernButton {
                    objectName: "stickyOpenFolderButton"

                    text: qsTranslate("MainWindow", "打开目录")
                    iconName: "folder"
                    font.pixelSize: AppStyle.fontSizes.sm
                    backgroundColor: AppStyle.colors.primary
                    hoverColor: AppStyle.colors.primaryHover
                    pressedColor: AppStyle.colors.primaryPressed
                    enabled: !!window.exportProgressController
                             && !!window.exportProgressController.hasCompletedExport
                    onClicked: {
                        if (!window.exportProgressController)
                            return
                        window.openFolderFailed = !window.exportProgressController.openLastExportedFolder()
                    }
                }

                ModernButton {
                    objectName: "stickyStopButton"

                    text: window.exportProgressController
                          && window.exportProgressController.isStopping
                          ? qsTranslate("MainWindow", "停止中") : qsTranslate("MainWindow", "停止")
                    iconName: "close"
                    font.pixelSize: AppStyle.fontSizes.sm
                    Layout.preferredHeight: 40
                    backgroundColor: AppStyle.colors.danger
                    hoverColor: AppStyle.colors.dangerDark
                    pressedColor: AppStyle.colors.dangerDark
                    enabled: !!window.exportProgressController
                             && (!!window.exportProgressController.isExporting
                                 || !!window.exportProgressController.isWindowWorking)
                             && !window.exportProgressController.isStopping
                    onClicked: {
                        if (window.exportProgressController)
                            window.exportProgressController.cancelExport()
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "bottomProgressLine"

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 2
        z: -1
        color: "transparent"
        visible: !!window.exportProgressController
                 && (!!window.exportProgressController.isExporting
                     || window.exportProgressController.progress > 0)

        Rectangle {
            height: parent.height
            width: window.exportProgressController
                   ? parent.width * window.exportProgressController.progress / 100 : 0
            color: window.exportProgressController && window.exportProgressController.isExporting
                   ? AppStyle.colors.warning
                   : (window.exportProgressController
                      && window.exportProgressController.failureCount > 0
                      ? AppStyle.colors.danger : AppStyle.colors.success)
            Behavior on width {
                NumberAnimation {
                    duration: 150
                }
            }
            Behavior on color {
                ColorAnimation {
                    duration: 300
                }
            }
        }
    }

    WindowResizeHandles {
        objectName: "windowResizeHandles"
        isMaximized: window.isMaximized
    }
}
