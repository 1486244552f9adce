import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// The head of the component list: count, validation filter, search field and the bulk commands
// (retry all, copy all part numbers, clear). One row where it fits; where it does not (the compact
// layout), the search field and the commands go to a second row, so that Clear List is not cut
// off. Narrower still, the rows scroll sideways. The filter and the counts live in the list view
// model; the toolbar only shows them and forwards commands.
Item {
    id: componentToolbar

    property var componentListController
    property var exportProgressController
    property alias searchText: searchInput.text

    signal searchChanged

    readonly property int count: componentListController ? componentListController.componentCount : 0
    readonly property string mode: componentListController ? componentListController.filterMode : "all"
    readonly property int validatingCount: componentListController ? componentListController.validatingCount : 0
    readonly property int validCount: componentListController ? componentListController.validCount : 0
    readonly property int invalidCount: componentListController ? componentListController.invalidCount : 0
    readonly property bool retryable: componentListController ? componentListController.hasInvalidComponents : false

    readonly property int rowHeight: 50
    // The search field and the commands stand on a second row.
    readonly property bool wrapped: infoRow.implicitWidth + toolbarLayout.columnSpacing
                                    + commandsRow.implicitWidth > width

    readonly property var segmentModes: ["all", "validating", "valid", "invalid"]
    readonly property int modeIndex: segmentModes.indexOf(mode)

    function clearSearch() {
        searchInput.text = ""
    }

    function segmentCount(segmentMode) {
        switch (segmentMode) {
        case "validating":
            return validatingCount
        case "valid":
            return validCount
        case "invalid":
            return invalidCount
        default:
            return count
        }
    }

    function segmentLabel(segmentMode) {
        switch (segmentMode) {
        case "validating":
            return qsTr("验证中 (%1)").arg(validatingCount)
        case "valid":
            return qsTr("有效 (%1)").arg(validCount)
        case "invalid":
            return qsTr("无效 (%1)").arg(invalidCount)
        default:
            return qsTr("全部 (%1)").arg(count)
        }
    }

    function segmentEnabled(segmentMode) {
        return segmentMode === "all" || segmentCount(segmentMode) > 0
    }

    function selectSegment(segmentMode) {
        if (!componentListController)
            return
        if (segmentMode !== "all" && segmentCount(segmentMode) <= 0)
            return
        componentListController.setFilterMode(segmentMode)
    }

    function indicatorColor() {
        switch (mode) {
        case "validating":
            return AppStyle.colors.warning
        case "valid":
            return AppStyle.colors.success
        case "invalid":
            return AppStyle.colors.danger
        default:
            return AppStyle.colors.primary
        }
    }

    // Empties the search, clears the list and resets the export results; no confirmation.
    function clearAll() {
        searchInput.text = ""
        if (componentListController)
            componentListController.clearComponentList()
        if (exportProgressController)
            exportProgressController.resetExport()
    }

    function scrollByWheel(wheel) {
        const x = toolbarFlickable.contentX
        const maxX = Math.max(0, toolbarLayout.width - componentToolbar.width)
        if (wheel.angleDelta.y > 0 && maxX > 0 && x > 0) {
            const next = Math.max(0, x - 50)
            if (next !== x) {
                if (next === 0) {
                    bounceAnimation.to = 0
                    bounceAnimation.start()
                } else {
                    toolbarFlickable.contentX = next
                }
            }
            return
        }
        if (wheel.angleDelta.y < 0 && maxX > 0 && x < maxX) {
            const next = Math.min(maxX, x + 50)
            if (next !== x) {
                if (next === maxX) {
                    bounceAnimation.to = maxX
                    bounceAnimation.start()
                } else {
                    toolbarFlickable.contentX = next
                }
            }
            return
        }
        wheel.accepted = false
    }

    width: parent ? parent.width : 0
    implicitHeight: wrapped ? 2 * rowHeight : rowHeight

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => componentToolbar.scrollByWheel(wheel)
    }

    NumberAnimation {
        id: bounceAnimation
        target: toolbarFlickable
        property: "contentX"
        duration: 150
        easing.type: Easing.OutCubic
    }

    Flickable {
        id: toolbarFlickable
        objectName: "toolbarFlickable"
        anchors.fill: parent
        contentWidth: toolbarLayout.width
        contentHeight: height
        clip: true
        interactive: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalFlick

        GridLayout {
            id: toolbarLayout
            objectName: "toolbarLayout"
            width: implicitWidth
            height: componentToolbar.height
            columns: componentToolbar.wrapped ? 1 : 3
            columnSpacing: 12
            rowSpacing: 0

            RowLayout {
                id: infoRow
                Layout.preferredHeight: componentToolbar.rowHeight
                spacing: 12

                Text {
                    id: componentCountLabel
                    objectName: "componentCountLabel"
                    text: qsTranslate("MainWindow", "共 %1 个元器件").arg(componentToolbar.count)
                    font.pixelSize: AppStyle.fontSizes.sm
                    color: AppStyle.colors.textSecondary
                    Layout.alignment: Qt.AlignVCenter
                }

                Rectangle {
                    id: filterSegmentedControl
                    objectName: "filterSegmentedControl"
                    Layout.preferredWidth: 400
                    Layout.preferredHeight: 42
                    Layout.leftMargin: 16
                    Layout.alignment: Qt.AlignVCenter
                    radius: AppStyle.radius.lg
                    clip: true
                    color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.05)
                    visible: !!componentToolbar.componentListController && componentToolbar.count > 0

                    readonly property real segmentWidth: (width - 8) / 4
                    readonly property real segmentHeight: height - 8

                    Rectangle {
                        id: sliderIndicator
                        objectName: "sliderIndicator"
                        width: filterSegmentedControl.segmentWidth
                        height: filterSegmentedControl.segmentHeight
                        anchors.verticalCenter: parent.verticalCenter
                        radius: AppStyle.radius.md
                        x: 4 + filterSegmentedControl.segmentWidth * Math.max(0, componentToolbar.modeIndex)
                        color: componentToolbar.indicatorColor()

                        Behavior on x {
                            NumberAnimation {
                                duration: 450
                                easing.type: AppStyle.easings.easeInOut
                            }
                        }
                        Behavior on color {
                            ColorAnimation {
                                duration: 450
                                easing.type: AppStyle.easings.easeInOut
                            }
                        }
                    }

                    Row {
                        anchors.fill: parent
                        anchors.margins: 4

                        Repeater {
                            model: componentToolbar.segmentModes

                            delegate: Button {
                                id: segmentButton

                                required property string modelData

                                objectName: "filterSegment_" + modelData
                                width: filterSegmentedControl.segmentWidth
                                height: filterSegmentedControl.segmentHeight
                                flat: true
                                enabled: componentToolbar.segmentEnabled(modelData)
                                opacity: enabled ? 1.0 : 0.4
                                background: Item {}

                                readonly property bool isCurrent: componentToolbar.mode === modelData

                                contentItem: Text {
                                    text: componentToolbar.segmentLabel(segmentButton.modelData)
                                    font.pixelSize: AppStyle.fontSizes.xs
                                    font.bold: segmentButton.isCurrent
                                    color: segmentButton.isCurrent ? "#ffffff" : AppStyle.colors.textSecondary
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }

                                onClicked: componentToolbar.selectSegment(modelData)
                            }
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                visible: !componentToolbar.wrapped
            }

            RowLayout {
                id: commandsRow
                Layout.preferredHeight: componentToolbar.rowHeight
                spacing: 12

                TextField {
                    id: searchInput
                    objectName: "searchInput"
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 44
                    Layout.alignment: Qt.AlignVCenter
                    placeholderText: qsTranslate("MainWindow", "搜索元器件...")
                    font.pixelSize: AppStyle.fontSizes.sm
                    color: AppStyle.colors.textPrimary
                    placeholderTextColor: AppStyle.colors.textSecondary
                    leftPadding: 32
                    background: Rectangle {
                        color: AppStyle.colors.surface
                        radius: AppStyle.radius.md
                        border.width: searchInput.activeFocus ? 2 : 1
                        border.color: searchInput.activeFocus ? AppStyle.colors.borderFocus : AppStyle.colors.border
                    }
                    onTextChanged: componentToolbar.searchChanged()
                }

                Rectangle {
                    id: retryAllButton
                    objectName: "retryAllButton"
                    visible: componentToolbar.retryable
                    Layout.preferredWidth: retryAllButtonContent.implicitWidth + 2 * AppStyle.spacing.xl
                    Layout.preferredHeight: 44
                    Layout.alignment: Qt.AlignVCenter
                    radius: AppStyle.radius.md
                    color: "transparent"

                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        opacity: 1
                        color: retryAllButtonMouseArea.pressed ? AppStyle.colors.primaryHover
                                                               : (retryAllButtonMouseArea.containsMouse ? Qt.darker(AppStyle.colors.primary, 1.1) : AppStyle.colors.primary)
                        Behavior on color {
                            ColorAnimation {
                                duration: AppStyle.durations.fast
                            }
                        }
                    }

                    Text {
                        id: retryAllButtonContent
                        objectName: "retryAllButtonContent"
                        anchors.centerIn: parent
                        text: qsTranslate("MainWindow", "重试所有")
                        font.pixelSize: AppStyle.fontSizes.sm
                        color: AppStyle.colors.textOnPrimary
                    }

                    MouseArea {
                        id: retryAllButtonMouseArea
                        objectName: "retryAllButtonMouseArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (componentToolbar.componentListController)
                                componentToolbar.componentListController.retryAllInvalidComponents()
                        }
                    }
                }

                Rectangle {
                    id: copyAllButton
                    objectName: "copyAllButton"
                    Layout.preferredWidth: copyAllButtonContent.implicitWidth + 2 * AppStyle.spacing.xl
                    Layout.preferredHeight: 44
                    Layout.alignment: Qt.AlignVCenter
                    radius: AppStyle.radius.md
                    color: "transparent"

                    Rectangle {
                        id: copyAllButtonBackground
                        objectName: "copyAllButtonBackground"
                        anchors.fill: parent
                        radius: parent.radius
                        opacity: componentToolbar.count > 0 ? 1.0 : 0.4
                        color: copyAllButtonMouseArea.pressed ? AppStyle.colors.textPrimary
                                                              : (copyAllButtonMouseArea.containsMouse ? Qt.darker(AppStyle.colors.textSecondary, 1.2) : AppStyle.colors.textSecondary)
                        Behavior on color {
                            ColorAnimation {
                                duration: AppStyle.durations.fast
                            }
                        }
                        Behavior on opacity {
                            NumberAnimation {
                                duration: AppStyle.durations.fast
                            }
                        }
                    }

                    Text {
                        id: copyAllButtonContent
                        objectName: "copyAllButtonContent"
                        anchors.centerIn: parent
                        text: qsTranslate("MainWindow", "复制所有编号")
                        font.pixelSize: AppStyle.fontSizes.sm
                        color: AppStyle.readableOn(copyAllButtonBackground.color)
                    }

                    MouseArea {
                        id: copyAllButtonMouseArea
                        objectName: "copyAllButtonMouseArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: componentToolbar.count > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: {
                            if (!componentToolbar.componentListController || componentToolbar.count <= 0)
                                return
                            componentToolbar.componentListController.copyAllComponentIds()
                            copyAllFeedback.visible = true
                        }
                    }

                    ToolTip {
                        id: copyAllFeedback
                        objectName: "copyAllFeedback"
                        parent: copyAllButton
                        x: (copyAllButton.width - width) / 2
                        y: -35
                        text: qsTranslate("MainWindow", "已复制所有编号")
                        delay: 0
                        timeout: 1500
                    }
                }

                ModernButton {
                    id: clearButton
                    objectName: "clearButton"
                    Layout.alignment: Qt.AlignVCenter
                    text: qsTranslate("MainWindow", "清空列表")
                    iconName: "trash"
                    font.pixelSize: AppStyle.fontSizes.sm
                    backgroundColor: AppStyle.colors.danger
                    hoverColor: AppStyle.colors.dangerDark
                    pressedColor: AppStyle.colors.dangerDark
                    enabled: true
                    onClicked: componentToolbar.clearAll()
                }
            }
        }
    }
}
