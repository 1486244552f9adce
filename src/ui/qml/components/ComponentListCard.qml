import QtQuick
import QtQuick.Layouts
import "../styles"

// The workspace panel of the user's component list: toolbar above the filtered tile grid, the
// attention rings after validation and preview loading, the export results by part number for
// the tiles, the description dialog and the one preview popup all tiles share.
Card {
    id: componentListCard

    property var componentListController
    property var exportProgressController
    property bool isExporting: false

    readonly property bool showValidationHint: componentListController ? componentListController.validationReadyHint : false
    readonly property bool showPreviewHint: componentListController ? componentListController.previewReadyHint : false
    readonly property bool showAttentionHint: showValidationHint || showPreviewHint
    readonly property color hintColor: showPreviewHint ? "#31c36b" : (showValidationHint ? "#2f7ef8" : "transparent")

    property string editingDescriptionComponentId: ""
    property var exportStatusMap: ({})
    property alias previewPopup: _previewPopup

    title: qsTranslate("MainWindow", "元器件列表")
    isCollapsed: !componentListController || componentListController.componentCount === 0

    onIsExportingChanged: {
        if (isExporting)
            isCollapsed = true
    }

    function withAlpha(baseColor, alpha) {
        return Qt.rgba(baseColor.r, baseColor.g, baseColor.b, alpha)
    }

    function updateExportStatusMap() {
        let map = {}
        const controller = exportProgressController
        if (controller && controller.resultsList) {
            const results = controller.resultsList
            for (let i = 0; i < results.length; ++i) {
                const entry = results[i]
                if (entry && entry.componentId)
                    map[entry.componentId] = entry
            }
        }
        exportStatusMap = map
    }

    function clampPopupCoordinate(value, size, boundary) {
        const margin = AppStyle.spacing.xs
        const maxValue = Math.max(margin, boundary - size - margin)
        return Math.max(margin, Math.min(value, maxValue))
    }

    // Puts the popup's edges on whole device pixels.
    function snapPopupCoordinate(value) {
        let dpr = 1
        if (componentListCard.Window.window && componentListCard.Screen.devicePixelRatio > 0)
            dpr = componentListCard.Screen.devicePixelRatio
        return Math.round(value * dpr) / dpr
    }

    function cursorOverPopup(x, y, width, height, cursorX, cursorY, safetyGap) {
        if (cursorX === undefined || cursorY === undefined || isNaN(cursorX) || isNaN(cursorY))
            return false
        return x - safetyGap <= cursorX && cursorX <= x + width + safetyGap && y - safetyGap <= cursorY && cursorY <= y + height + safetyGap
    }

    function avoidCursorOverlap(x, y, width, height, boundaryWidth, boundaryHeight, cursorX, cursorY) {
        const gap = AppStyle.interactions.safeCursorGap
        if (!cursorOverPopup(x, y, width, height, cursorX, cursorY, gap))
            return Qt.point(x, y)
        // The test's bounds are inclusive: a candidate exactly `gap` away would still count as
        // covering the pointer, so each one lies a pixel further out.
        const away = gap + 1
        const candidates = [[cursorX + away, y], [cursorX - width - away, y], [x, cursorY + away], [x, cursorY - height - away]]
        let bestX = x
        let bestY = y
        let bestDistance = Number.MAX_VALUE
        for (let i = 0; i < candidates.length; ++i) {
            const cx = clampPopupCoordinate(candidates[i][0], width, boundaryWidth)
            const cy = clampPopupCoordinate(candidates[i][1], height, boundaryHeight)
            if (cursorOverPopup(cx, cy, width, height, cursorX, cursorY, gap))
                continue
            const distance = Math.abs(cx - x) + Math.abs(cy - y)
            if (distance < bestDistance) {
                bestDistance = distance
                bestX = cx
                bestY = cy
            }
        }
        return Qt.point(bestX, bestY)
    }

    function positionPreviewPopup() {
        const popup = _previewPopup
        const popupParent = popup.parent ? popup.parent : componentListCard
        const winW = popupParent.width
        const winH = popupParent.height
        const gap = AppStyle.spacing.lg + 8
        const popupW = popup.width
        const popupH = popup.height
        if (winW <= 0 || winH <= 0 || popupW <= 0 || popupH <= 0)
            return
        const spaceRight = winW - (popup.anchorX + popup.anchorWidth)
        const spaceLeft = popup.anchorX
        let targetX
        if (spaceRight >= popupW + gap)
            targetX = popup.anchorX + popup.anchorWidth + gap
        else if (spaceLeft >= popupW + gap)
            targetX = popup.anchorX - popupW - gap
        else
            targetX = (winW - popupW) / 2
        targetX = clampPopupCoordinate(targetX, popupW, winW)
        const targetY = clampPopupCoordinate(popup.anchorY + (popup.anchorHeight - popupH) / 2, popupH, winH)
        const placed = avoidCursorOverlap(targetX, targetY, popupW, popupH, winW, winH, popup.cursorX, popup.cursorY)
        // A hidden pop-up reports its previous place until it is shown, so the new one is kept.
        const newX = snapPopupCoordinate(placed.x)
        const newY = snapPopupCoordinate(placed.y)
        popup.x = newX
        popup.y = newY
        popup.scaleOriginX = Math.max(0, Math.min(popupW, popup.anchorX + popup.anchorWidth / 2 - newX))
        popup.scaleOriginY = Math.max(0, Math.min(popupH, popup.anchorY + popup.anchorHeight / 2 - newY))
    }

    function showPreviewPopup(imageSources, itemData, thumbX, thumbY, thumbW, thumbH, cursorX, cursorY) {
        const popup = _previewPopup
        popup.cancelHide()
        popup.imageSources = imageSources ? imageSources : []
        popup.currentItemData = itemData
        popup.anchorX = thumbX
        popup.anchorY = thumbY
        popup.anchorWidth = thumbW
        popup.anchorHeight = thumbH
        popup.cursorX = cursorX
        popup.cursorY = cursorY
        Qt.callLater(function () {
            if (popup.currentItemData !== itemData)
                return
            componentListCard.positionPreviewPopup()
            popup.open()
        })
    }

    function hidePreviewPopup() {
        _previewPopup.scheduleHide()
    }

    overlayContent: [
        Rectangle {
            id: innerRing
            objectName: "attentionInnerRing"
            anchors.fill: parent
            anchors.margins: -12
            radius: componentListCard.radius + 12
            color: "transparent"
            border.width: componentListCard.showAttentionHint ? 4 : 0
            border.color: componentListCard.withAlpha(componentListCard.hintColor, 0.42)
            opacity: componentListCard.showAttentionHint ? 0.75 : 0.0
            visible: opacity > 0

            Behavior on border.color {
                ColorAnimation {
                    duration: 180
                }
            }

            SequentialAnimation on opacity {
                running: componentListCard.showAttentionHint
                loops: Animation.Infinite
                NumberAnimation {
                    from: 0.24
                    to: 0.78
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
                NumberAnimation {
                    from: 0.78
                    to: 0.28
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
            }
        },
        Rectangle {
            id: outerRing
            objectName: "attentionOuterRing"
            anchors.fill: parent
            anchors.margins: -22
            radius: componentListCard.radius + 22
            color: "transparent"
            border.width: componentListCard.showAttentionHint ? 10 : 0
            border.color: componentListCard.withAlpha(componentListCard.hintColor, 0.14)
            opacity: componentListCard.showAttentionHint ? 0.50 : 0.0
            visible: opacity > 0

            ParallelAnimation {
                running: componentListCard.showAttentionHint
                loops: Animation.Infinite
                SequentialAnimation {
                    NumberAnimation {
                        target: outerRing
                        property: "opacity"
                        from: 0.05
                        to: 0.34
                        duration: 1250
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation {
                        target: outerRing
                        property: "opacity"
                        from: 0.34
                        to: 0.03
                        duration: 1250
                        easing.type: Easing.InCubic
                    }
                }
                SequentialAnimation {
                    NumberAnimation {
                        target: outerRing
                        property: "scale"
                        from: 0.992
                        to: 1.018
                        duration: 1250
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation {
                        target: outerRing
                        property: "scale"
                        from: 1.018
                        to: 0.996
                        duration: 1250
                        easing.type: Easing.InCubic
                    }
                }
            }
        },
        ComponentPreviewPopup {
            id: _previewPopup
            objectName: "componentPreviewPopup"
            parent: componentListCard.Window.window ? componentListCard.Window.window.contentItem : componentListCard
        }
    ]

    ComponentToolbar {
        id: componentToolbar
        objectName: "componentToolbar"
        Layout.fillWidth: true
        // One row, or two where the row does not fit.
        Layout.preferredHeight: implicitHeight
        componentListController: componentListCard.componentListController
        exportProgressController: componentListCard.exportProgressController
    }

    ComponentListView {
        id: componentListView
        objectName: "componentListView"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        componentListController: componentListCard.componentListController
        exportStatusMap: componentListCard.exportStatusMap
        searchText: componentToolbar.searchText

        onDescriptionEditRequested: (componentId, description) => {
            componentListCard.editingDescriptionComponentId = componentId
            descriptionDialog.descriptionText = description
            descriptionDialog.open()
        }
    }

    resources: [
        Timer {
            id: filterUpdateDebounceTimer
            interval: 120
            repeat: false
            onTriggered: componentListView.updateFilter()
        },
        Timer {
            id: previewPrefetchTimer
            interval: 120
            repeat: false
            onTriggered: {
                const controller = componentListCard.componentListController
                if (controller)
                    controller.fetchPreviewImages(controller.getAllComponentIds())
            }
        },
        Connections {
            target: componentListCard.componentListController ? componentListCard.componentListController : null
            ignoreUnknownSignals: true
            function onComponentCountChanged() {
                if (componentListCard.componentListController.componentCount > 0)
                    componentListCard.isCollapsed = false
            }
            function onFilterModeChanged() {
                filterUpdateDebounceTimer.restart()
            }
            function onFilteredCountChanged() {
                filterUpdateDebounceTimer.restart()
            }
            function onPreviewFetchRequested() {
                previewPrefetchTimer.restart()
            }
            function onListCleared() {
                componentToolbar.clearSearch()
                if (componentListCard.exportProgressController)
                    componentListCard.exportProgressController.resetExport()
            }
        },
        Connections {
            target: componentListCard.exportProgressController ? componentListCard.exportProgressController : null
            ignoreUnknownSignals: true
            function onResultsListChanged() {
                componentListCard.updateExportStatusMap()
            }
            function onIsExportingChanged() {
                componentListCard.updateExportStatusMap()
            }
        },
        Connections {
            target: componentListCard.exportProgressController ? componentListCard.exportProgressController : null
            ignoreUnknownSignals: true
            function onIsExportingChanged() {
                const exporter = componentListCard.exportProgressController
                if (exporter && exporter.isExporting && componentListCard.componentListController)
                    componentListCard.componentListController.dismissAttentionHints()
            }
        },
        Connections {
            target: componentToolbar
            function onSearchChanged() {
                filterUpdateDebounceTimer.restart()
            }
        },
        Connections {
            target: componentListCard.Window.window
            ignoreUnknownSignals: true
            function onWidthChanged() {
                if (_previewPopup.visible)
                    Qt.callLater(componentListCard.positionPreviewPopup)
            }
            function onHeightChanged() {
                if (_previewPopup.visible)
                    Qt.callLater(componentListCard.positionPreviewPopup)
            }
        },
        DescriptionEditDialog {
            id: descriptionDialog
            objectName: "descriptionEditDialog"
            parent: componentListCard.Window.window ? componentListCard.Window.window.contentItem : componentListCard
            onAccepted: description => {
                if (componentListCard.componentListController && componentListCard.editingDescriptionComponentId !== "")
                    componentListCard.componentListController.updateComponentDescription(componentListCard.editingDescriptionComponentId, description)
                componentListCard.editingDescriptionComponentId = ""
            }
            onRejected: componentListCard.editingDescriptionComponentId = ""
        }
    ]
}
