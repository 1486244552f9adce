import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
import "../styles"

// One tile of the component grid: thumbnail and validation indicator, part number with the
// search matches highlighted, status line, and the edit, retry and delete buttons. Border and
// bottom bar show the part's state in an export run.
Rectangle {
    id: rootItem

    property var itemData
    property string searchText: ""
    property var exportStatus: null

    readonly property bool hasRow: itemData !== null && itemData !== undefined
    readonly property bool hasExportStatus: exportStatus !== null && exportStatus !== undefined
    readonly property string exportState: hasExportStatus ? (exportStatus.status || "") : ""
    readonly property bool isExporting: exportState === "in_progress" || exportState === "pending"
    readonly property bool exportSuccess: exportState === "success"
    readonly property bool exportFailed: exportState === "failed"

    readonly property string componentId: hasRow ? (itemData.componentId || "") : ""
    readonly property string phase: hasRow ? (itemData.validationPhase || "idle") : "idle"
    readonly property int imageCount: hasRow ? (itemData.previewImageCount || 0) : 0

    signal deleteClicked
    signal copyClicked
    signal retryClicked
    signal descriptionEditRequested(string componentId, string description)

    // Highlight pattern of the search text, rebuilt 100 ms after the text settles.
    property string cachedSearchText: ""
    property var cachedRegex: null

    color: itemInteraction.containsMouse ? AppStyle.colors.background : AppStyle.colors.surface
    radius: AppStyle.radius.md
    border.color: exportColor()
    border.width: hasExportStatus ? 2 : AppStyle.borderWidths.thin

    Behavior on color {
        ColorAnimation {
            duration: AppStyle.durations.fast
            easing.type: AppStyle.easings.easeOut
        }
    }
    Behavior on border.color {
        ColorAnimation {
            duration: AppStyle.durations.fast
        }
    }

    function exportColor() {
        if (exportSuccess)
            return AppStyle.colors.success
        if (exportFailed)
            return AppStyle.colors.danger
        if (isExporting)
            return AppStyle.colors.warning
        return AppStyle.colors.border
    }

    function previewImageSource(imageData) {
        if (!imageData)
            return ""
        const text = String(imageData)
        if (text.length === 0)
            return ""
        if (text.startsWith("data:image/"))
            return text
        if (text.startsWith("/9j/"))
            return "data:image/jpeg;base64," + text
        if (text.startsWith("iVBOR"))
            return "data:image/png;base64," + text
        if (text.startsWith("R0lG"))
            return "data:image/gif;base64," + text
        if (text.startsWith("UklGR"))
            return "data:image/webp;base64," + text
        return "data:image/png;base64," + text
    }

    function previewImageSources() {
        if (!hasRow || !itemData.previewImages)
            return []
        const images = itemData.previewImages
        let sources = []
        for (let i = 0; i < images.length && sources.length < 3; ++i) {
            const source = previewImageSource(images[i])
            if (source.length > 0)
                sources.push(source)
        }
        return sources
    }

    function thumbnailSource() {
        if (!hasRow || phase === "idle" || phase === "validating" || phase === "failed")
            return ""
        if (imageCount <= 0 || !itemData.previewImages || itemData.previewImages.length === 0)
            return ""
        const sources = previewImageSources()
        return sources.length > 0 ? sources[0] : ""
    }

    function escapeHtml(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    // The part number as styled text; only the matches of the search pattern are marked up, and
    // every character of the number itself is escaped.
    function highlightedComponentId() {
        if (!hasRow)
            return ""
        const id = componentId
        if (searchText.trim().length === 0)
            return escapeHtml(id)
        regexUpdateTimer.restart()
        const pattern = cachedRegex
        if (pattern === null)
            return escapeHtml(id)
        pattern.lastIndex = 0
        let result = ""
        let last = 0
        let match
        while ((match = pattern.exec(id)) !== null) {
            result += escapeHtml(id.slice(last, match.index))
            result += "<font color='#3b82f6'><b>" + escapeHtml(match[1]) + "</b></font>"
            last = match.index + match[0].length
            if (match[0].length === 0)
                pattern.lastIndex += 1
        }
        return result + escapeHtml(id.slice(last))
    }

    function updateCachedRegex() {
        if (searchText === cachedSearchText)
            return
        cachedSearchText = searchText
        if (searchText.trim().length === 0) {
            cachedRegex = null
            return
        }
        const escaped = searchText.trim().replace(/[.*+?^${}()|[\]\\]/g, "\\$&")
        cachedRegex = new RegExp("(" + escaped + ")", "gi")
    }

    function statusText() {
        if (!hasRow)
            return ""
        if (hasExportStatus) {
            if (exportState === "in_progress")
                return qsTr("正在导出...")
            if (exportState === "success")
                return qsTr("导出完成")
            if (exportState === "failed") {
                // A part whose own check failed was not exported for that reason: the tile
                // keeps the cause it found (a network error, a part that does not exist).
                if (phase === "failed" && itemData.errorMessage)
                    return itemData.errorMessage
                const reason = exportStatus.message || exportStatus.error
                return reason ? String(reason) : qsTr("导出失败")
            }
        }
        if (phase === "validating")
            return qsTr("正在验证 CAD 数据...")
        if (phase === "fetching_preview")
            return qsTr("正在获取预览图...")
        if (phase === "failed")
            return itemData.errorMessage ? itemData.errorMessage : qsTr("验证失败")
        if (phase === "completed" || itemData.isValid === true)
            return itemData.description ? itemData.description : (itemData.name || "")
        return ""
    }

    function statusColor() {
        if (exportFailed)
            return AppStyle.colors.dangerText
        if (exportSuccess)
            return AppStyle.colors.successText
        if (phase === "failed")
            return AppStyle.colors.dangerText
        return AppStyle.colors.textSecondary
    }

    function copyComponentId() {
        copyHelper.text = itemInteraction.itemId
        copyHelper.selectAll()
        copyHelper.copy()
        rootItem.copyClicked()
        copyFeedback.open()
        copyFeedbackTimer.start()
    }

    Rectangle {
        id: exportStatusBar
        objectName: "exportStatusBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        height: 3
        radius: 1
        clip: true
        visible: rootItem.hasExportStatus
        color: rootItem.exportColor()

        Rectangle {
            id: shimmerEffect
            objectName: "shimmerEffect"
            height: parent.height
            width: parent.width * 0.4
            opacity: 0.6
            visible: rootItem.isExporting
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0.0
                    color: "transparent"
                }
                GradientStop {
                    position: 0.5
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                GradientStop {
                    position: 1.0
                    color: "transparent"
                }
            }

            NumberAnimation on x {
                from: -shimmerEffect.width
                to: exportStatusBar.width
                duration: 1200
                easing.type: Easing.InOutQuad
                loops: Animation.Infinite
                running: rootItem.isExporting
            }
        }
    }

    Timer {
        id: regexUpdateTimer
        interval: 100
        repeat: false
        onTriggered: rootItem.updateCachedRegex()
    }

    TextEdit {
        id: copyHelper
        visible: false
        text: ""
    }

    ToolTip {
        id: copyFeedback
        objectName: "copyFeedback"
        parent: rootItem
        x: rootItem.width - width - 8
        y: 4
        delay: 0
        timeout: 1500
        visible: false

        background: Item {
            DropShadow {
                anchors.fill: copyFeedbackBackground
                source: copyFeedbackBackground
                radius: 8
                samples: 17
                verticalOffset: 2
                horizontalOffset: 0
                color: AppStyle.isDarkMode ? "#00000088" : "#33000000"
            }
            Rectangle {
                id: copyFeedbackBackground
                anchors.fill: parent
                color: AppStyle.isDarkMode ? "#1e293b" : "#ffffff"
                radius: AppStyle.radius.md
                border.width: AppStyle.borderWidths.thin
                border.color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
            }
        }

        contentItem: Row {
            spacing: 4
            Text {
                text: "✓"
                color: AppStyle.colors.success
                font.bold: true
            }
            Text {
                objectName: "copyFeedbackText"
                text: qsTr("已复制")
                color: AppStyle.isDarkMode ? "#ffffff" : "#1e293b"
            }
        }

        enter: Transition {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: 150
            }
        }
        exit: Transition {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 0
                duration: 150
            }
        }
    }

    Timer {
        id: copyFeedbackTimer
        interval: 1500
        repeat: false
        onTriggered: copyFeedback.close()
    }

    ListItemInteraction {
        id: itemInteraction
        anchors.fill: parent
        itemId: rootItem.componentId
        onCopyClicked: rootItem.copyComponentId()
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: AppStyle.spacing.sm
        spacing: AppStyle.spacing.md

        Item {
            id: previewArea
            objectName: "previewArea"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            Layout.alignment: Qt.AlignVCenter

            function findCard() {
                let candidate = previewArea.parent
                while (candidate) {
                    if (candidate.showPreviewPopup !== undefined)
                        return candidate
                    candidate = candidate.parent
                }
                return null
            }

            function showPreview() {
                if (!previewMouseArea.containsMouse || !rootItem.hasRow || rootItem.imageCount <= 0)
                    return
                const card = findCard()
                if (!card)
                    return
                hideDelayTimer.stop()
                const sources = rootItem.previewImageSources()
                let target = card
                if (card.previewPopup && card.previewPopup.parent)
                    target = card.previewPopup.parent
                const frame = previewBackground.mapToItem(target, 0, 0)
                const cursor = previewMouseArea.mapToItem(target, previewMouseArea.mouseX,
                                                          previewMouseArea.mouseY)
                card.showPreviewPopup(sources, rootItem.itemData, frame.x, frame.y,
                                      previewBackground.width, previewBackground.height,
                                      cursor.x, cursor.y)
            }

            function hidePreview() {
                if (previewMouseArea.containsMouse)
                    return
                const card = findCard()
                if (card)
                    card.hidePreviewPopup()
            }

            Component.onDestruction: {
                const card = findCard()
                if (card)
                    card.hidePreviewPopup()
            }

            Timer {
                id: hoverDelayTimer
                interval: AppStyle.interactions.previewIntentDelay
                repeat: false
                onTriggered: previewArea.showPreview()
            }

            Timer {
                id: hideDelayTimer
                interval: AppStyle.interactions.popupHideDelay
                repeat: false
                onTriggered: previewArea.hidePreview()
            }

            Rectangle {
                id: previewBackground
                objectName: "previewBackground"
                width: 48
                height: 48
                color: AppStyle.colors.textOnPrimary
                radius: AppStyle.radius.sm
                border.color: AppStyle.colors.border
                border.width: AppStyle.borderWidths.thin
                clip: true

                Image {
                    id: thumbnailImage
                    objectName: "thumbnailImage"
                    anchors.centerIn: parent
                    width: 46
                    height: 46
                    sourceSize.width: 46
                    sourceSize.height: 46
                    fillMode: Image.PreserveAspectFit
                    cache: true
                    asynchronous: true
                    source: rootItem.thumbnailSource()
                    visible: (rootItem.phase === "completed" || rootItem.phase === "fetching_preview")
                             && rootItem.imageCount > 0
                }

                BusyIndicator {
                    objectName: "validationSpinner"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: rootItem.phase === "validating" || rootItem.phase === "fetching_preview"
                    running: visible
                }

                Rectangle {
                    objectName: "successRing"
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    radius: 13
                    color: "transparent"
                    border.color: AppStyle.colors.success
                    border.width: AppStyle.borderWidths.thick
                    visible: (rootItem.phase === "completed" || rootItem.phase === "fetching_preview")
                             && rootItem.imageCount <= 0

                    Shape {
                        id: checkShape
                        anchors.fill: parent
                        ShapePath {
                            strokeColor: AppStyle.colors.success
                            strokeWidth: 2
                            fillColor: "transparent"
                            capStyle: ShapePath.RoundCap
                            joinStyle: ShapePath.RoundJoin
                            startX: checkShape.width / 2 - 6
                            startY: checkShape.height / 2
                            PathLine {
                                x: checkShape.width / 2 - 2
                                y: checkShape.height / 2 + 3
                            }
                            PathLine {
                                x: checkShape.width / 2 + 6
                                y: checkShape.height / 2 - 3
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "failureRing"
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    radius: 13
                    color: "transparent"
                    border.color: AppStyle.colors.danger
                    border.width: AppStyle.borderWidths.thick
                    visible: rootItem.phase === "failed"

                    Shape {
                        id: crossShape
                        anchors.fill: parent
                        ShapePath {
                            strokeColor: AppStyle.colors.danger
                            strokeWidth: 2
                            fillColor: "transparent"
                            capStyle: ShapePath.RoundCap
                            startX: crossShape.width / 2 - 6
                            startY: crossShape.height / 2 - 6
                            PathLine {
                                x: crossShape.width / 2 + 6
                                y: crossShape.height / 2 + 6
                            }
                        }
                        ShapePath {
                            strokeColor: AppStyle.colors.danger
                            strokeWidth: 2
                            fillColor: "transparent"
                            capStyle: ShapePath.RoundCap
                            startX: crossShape.width / 2 + 6
                            startY: crossShape.height / 2 - 6
                            PathLine {
                                x: crossShape.width / 2 - 6
                                y: crossShape.height / 2 + 6
                            }
                        }
                    }
                }
            }

            MouseArea {
                id: previewMouseArea
                objectName: "previewMouseArea"
                x: previewBackground.x
                y: previewBackground.y
                width: previewBackground.width
                height: previewBackground.height
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                cursorShape: rootItem.imageCount > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor

                onContainsMouseChanged: {
                    if (containsMouse) {
                        hideDelayTimer.stop()
                        hoverDelayTimer.restart()
                    } else {
                        hoverDelayTimer.stop()
                        hideDelayTimer.restart()
                    }
                }

                onClicked: mouse => {
                    if ((mouse.modifiers & Qt.ControlModifier) && rootItem.componentId.length > 0)
                        itemInteraction.openCatalogueSearch(rootItem.componentId)
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                id: componentIdText
                objectName: "componentIdText"
                Layout.fillWidth: true
                textFormat: Text.StyledText
                text: rootItem.highlightedComponentId()
                font.pixelSize: AppStyle.fontSizes.md
                font.family: "Courier New"
                font.bold: true
                color: rootItem.phase === "failed" ? AppStyle.colors.dangerText : AppStyle.colors.textPrimary
                elide: Text.ElideRight
            }

            Text {
                id: statusLine
                objectName: "statusText"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: rootItem.statusText()
                font.pixelSize: AppStyle.fontSizes.sm
                color: rootItem.statusColor()
                elide: Text.ElideRight
                // The tile cuts a long line (a failure's reason); its whole text is shown on
                // hover.
                readonly property string wholeText: text
                HoverHandler {
                    id: statusHover
                }
                ToolTip.visible: statusHover.hovered && statusLine.truncated
                ToolTip.text: statusLine.wholeText
                ToolTip.delay: 300
            }
        }

        Button {
            id: editButton
            objectName: "editDescriptionButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            visible: rootItem.hasRow && rootItem.itemData.isValid === true
            readonly property string toolTipText: qsTr("编辑元器件描述")

            ToolTip.visible: hovered
            ToolTip.text: toolTipText

            background: Rectangle {
                radius: AppStyle.radius.sm
                color: editButton.pressed ? AppStyle.colors.primaryPressed : (editButton.hovered ? "#dbeafe" : "transparent")
                Behavior on color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                    }
                }
            }
            contentItem: Text {
                text: "✎"
                font.pixelSize: AppStyle.fontSizes.lg
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: editButton.hovered ? AppStyle.colors.primary : AppStyle.colors.textSecondary
            }

            onClicked: {
                if (rootItem.hasRow)
                    rootItem.descriptionEditRequested(rootItem.componentId, rootItem.itemData.description || "")
            }
        }

        Button {
            id: retryButton
            objectName: "retryButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            visible: rootItem.phase === "failed" && rootItem.hasRow && rootItem.itemData.retryable === true

            background: Rectangle {
                radius: AppStyle.radius.sm
                color: retryButton.pressed ? AppStyle.colors.primaryHover : (retryButton.hovered ? "#dbeafe" : "transparent")
                Behavior on color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                    }
                }
            }
            contentItem: Text {
                text: "↻"
                font.pixelSize: AppStyle.fontSizes.xxl
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: retryButton.pressed ? AppStyle.colors.primaryPressed : AppStyle.colors.primaryText
                Behavior on color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                    }
                }
            }

            onClicked: rootItem.retryClicked()
        }

        Button {
            id: deleteButton
            objectName: "deleteButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter

            background: Rectangle {
                radius: AppStyle.radius.sm
                color: deleteButton.pressed || deleteButton.hovered ? AppStyle.colors.dangerLight : "transparent"
                Behavior on color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                    }
                }
            }
            contentItem: Text {
                text: "×"
                font.pixelSize: AppStyle.fontSizes.xxl
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: deleteButton.pressed ? AppStyle.colors.dangerDark : AppStyle.colors.danger
                Behavior on color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                    }
                }
            }

            onClicked: rootItem.deleteClicked()
        }
    }
}
