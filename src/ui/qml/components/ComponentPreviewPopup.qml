import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import "../styles"

// The shared large preview of one component's images: header with part number and counter, the
// selected image on a gridded surface, a thumbnail strip, or an empty state without images.
// The component list card fills it in, places it and opens it.
Popup {
    id: previewPopup

    property var imageSources: []
    property var currentItemData: null
    property real anchorX: 0
    property real anchorY: 0
    property real anchorWidth: 0
    property real anchorHeight: 0
    property real cursorX: NaN
    property real cursorY: NaN
    property real scaleOriginX: 0
    property real scaleOriginY: 0

    property int mainIndex: 0
    property real popupScale: 1

    readonly property int imageCount: imageSources ? imageSources.length : 0
    readonly property bool hasImages: imageCount > 0
    readonly property int panelPadding: AppStyle.spacing.md
    readonly property int headerHeight: 34
    readonly property int mainImageSize: Math.floor(Math.min(parent ? Math.max(180, 0.22 * parent.width) : 220, 260))
    readonly property int thumbSize: 42
    readonly property int thumbGap: AppStyle.spacing.xs
    readonly property int stripHeight: imageCount > 1 ? thumbSize : 0
    readonly property int galleryWidth: Math.max(mainImageSize, imageCount * thumbSize + Math.max(0, imageCount - 1) * thumbGap) + 2 * panelPadding
    readonly property int galleryHeight: hasImages ? headerHeight + mainImageSize + stripHeight + 2 * panelPadding + (stripHeight > 0 ? AppStyle.spacing.sm : 0) : 184

    readonly property bool contentShown: currentItemData !== null && currentItemData !== undefined && currentItemData.isValid === true
    readonly property bool pointerOverPopup: popupHoverHandler.hovered

    function cancelHide() {
        popupHideTimer.stop()
    }

    function scheduleHide() {
        popupHideTimer.restart()
    }

    width: galleryWidth
    height: galleryHeight
    padding: 0
    visible: false
    closePolicy: Popup.NoAutoClose
    modal: false
    focus: false
    dim: false
    opacity: 1

    background: Rectangle {
        color: "transparent"
    }

    onVisibleChanged: {
        if (visible)
            mainIndex = 0
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: AppStyle.durations.fast
                easing.type: AppStyle.easings.easeOut
            }
            NumberAnimation {
                property: "popupScale"
                from: 0.38
                to: 1
                duration: AppStyle.durations.normal
                easing.type: AppStyle.easings.easeOut
            }
        }
    }

    exit: Transition {
        ParallelAnimation {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 0
                duration: AppStyle.durations.fast
                easing.type: AppStyle.easings.easeIn
            }
            NumberAnimation {
                property: "popupScale"
                from: 1
                to: 0.92
                duration: AppStyle.durations.fast
                easing.type: AppStyle.easings.easeIn
            }
        }
    }

    Timer {
        id: popupHideTimer
        interval: AppStyle.interactions.popupHideDelay
        repeat: false
        onTriggered: {
            if (!popupHoverHandler.hovered)
                previewPopup.close()
        }
    }

    contentItem: Item {
        id: contentRoot
        objectName: "previewContentRoot"
        visible: previewPopup.contentShown

        transform: Scale {
            origin.x: previewPopup.scaleOriginX
            origin.y: previewPopup.scaleOriginY
            xScale: previewPopup.popupScale
            yScale: previewPopup.popupScale
        }

        HoverHandler {
            id: popupHoverHandler
            onHoveredChanged: {
                if (hovered)
                    popupHideTimer.stop()
                else
                    popupHideTimer.restart()
            }
        }

        // The shadow is a sibling drawn behind the panel.
        DropShadow {
            anchors.fill: panel
            source: panel
            radius: 26
            samples: 53
            horizontalOffset: 0
            verticalOffset: 10
            color: AppStyle.isDarkMode ? "#cc000000" : "#2a0f172a"
        }

        Rectangle {
            id: panel
            anchors.fill: parent
            color: AppStyle.isDarkMode ? Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.9) : Qt.rgba(1, 1, 1, 0.92)
            border.width: AppStyle.borderWidths.thin
            border.color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.08)
            radius: AppStyle.radius.lg
        }

        Column {
            id: galleryColumn
            objectName: "galleryColumn"
            anchors.fill: parent
            anchors.margins: previewPopup.panelPadding
            spacing: previewPopup.stripHeight > 0 ? AppStyle.spacing.sm : 0
            visible: previewPopup.hasImages

            Rectangle {
                width: galleryColumn.width
                height: previewPopup.headerHeight
                color: "transparent"

                Text {
                    objectName: "previewComponentId"
                    anchors.left: parent.left
                    anchors.right: imageCounter.left
                    anchors.rightMargin: AppStyle.spacing.md
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: previewPopup.currentItemData ? (previewPopup.currentItemData.componentId || "") : ""
                    color: AppStyle.colors.textPrimary
                    font.pixelSize: AppStyle.fontSizes.sm
                    font.family: "Courier New"
                    font.bold: true
                    elide: Text.ElideRight
                }

                Text {
                    id: imageCounter
                    objectName: "imageCounter"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: previewPopup.imageCount > 1 ? (previewPopup.mainIndex + 1) + "/" + previewPopup.imageCount : ""
                    color: AppStyle.colors.textSecondary
                    font.pixelSize: AppStyle.fontSizes.xs
                }
            }

            Rectangle {
                id: mainImageSurface
                objectName: "mainImageSurface"
                width: galleryColumn.width
                height: previewPopup.mainImageSize
                color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.035) : Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.025)
                radius: AppStyle.radius.md
                clip: true
                border.width: AppStyle.borderWidths.thin
                border.color: AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.06)

                Canvas {
                    id: gridCanvas
                    anchors.fill: parent
                    opacity: AppStyle.isDarkMode ? 0.28 : 0.42
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.clearRect(0, 0, width, height)
                        ctx.strokeStyle = AppStyle.isDarkMode ? "rgba(148, 163, 184, 0.24)" : "rgba(100, 116, 139, 0.24)"
                        ctx.lineWidth = 1
                        for (let x = 0; x <= width; x += 16) {
                            ctx.beginPath()
                            ctx.moveTo(x + 0.5, 0)
                            ctx.lineTo(x + 0.5, height)
                            ctx.stroke()
                        }
                        for (let y = 0; y <= height; y += 16) {
                            ctx.beginPath()
                            ctx.moveTo(0, y + 0.5)
                            ctx.lineTo(width, y + 0.5)
                            ctx.stroke()
                        }
                    }
                }

                Image {
                    id: mainImage
                    objectName: "mainImage"
                    anchors.fill: parent
                    anchors.margins: AppStyle.spacing.sm
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: previewPopup.mainImageSize * 1.5
                    sourceSize.height: previewPopup.mainImageSize * 1.5
                    cache: true
                    asynchronous: true
                    smooth: true
                    mipmap: true
                    source: previewPopup.hasImages ? previewPopup.imageSources[Math.min(previewPopup.mainIndex, previewPopup.imageCount - 1)] : ""
                }
            }

            Row {
                id: thumbnailStrip
                objectName: "thumbnailStrip"
                anchors.horizontalCenter: parent.horizontalCenter
                height: previewPopup.stripHeight
                spacing: previewPopup.thumbGap
                visible: previewPopup.imageCount > 1

                Repeater {
                    model: previewPopup.imageCount > 1 ? previewPopup.imageSources : []

                    delegate: Rectangle {
                        id: thumbCell

                        required property var modelData
                        required property int index
                        readonly property bool selected: index === previewPopup.mainIndex

                        objectName: "thumbnailCell" + index
                        width: previewPopup.thumbSize
                        height: previewPopup.thumbSize
                        radius: AppStyle.radius.xs
                        border.width: AppStyle.borderWidths.thin
                        clip: true
                        color: selected ? Qt.rgba(59 / 255, 130 / 255, 246 / 255, AppStyle.isDarkMode ? 0.18 : 0.1) : "transparent"
                        border.color: selected ? AppStyle.colors.primary
                                               : (AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.08))

                        Image {
                            anchors.fill: parent
                            anchors.margins: 3
                            fillMode: Image.PreserveAspectFit
                            sourceSize.width: 42
                            sourceSize.height: 42
                            cache: true
                            asynchronous: true
                            smooth: true
                            mipmap: false
                            source: thumbCell.modelData
                        }

                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onEntered: previewPopup.mainIndex = thumbCell.index
                            onClicked: previewPopup.mainIndex = thumbCell.index
                        }
                    }
                }
            }
        }

        Item {
            id: emptyState
            objectName: "emptyState"
            anchors.fill: parent
            visible: !previewPopup.hasImages

            Item {
                id: emptyChipShape
                width: 74
                height: 54
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -AppStyle.spacing.lg

                Rectangle {
                    width: 38
                    height: 30
                    anchors.centerIn: parent
                    radius: AppStyle.radius.xs
                    color: "transparent"
                    border.width: AppStyle.borderWidths.thin
                    border.color: AppStyle.colors.textDisabled
                }

                Repeater {
                    model: 8
                    delegate: Rectangle {
                        required property int index
                        x: index < 4 ? 8 : 56
                        y: 15 + 7 * (index % 4)
                        width: 10
                        height: 1
                        color: AppStyle.colors.textDisabled
                    }
                }
            }

            Text {
                objectName: "emptyStateText"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: emptyChipShape.bottom
                anchors.topMargin: AppStyle.spacing.sm
                text: qsTr("无预览图")
                font.pixelSize: AppStyle.fontSizes.sm
                color: AppStyle.colors.textSecondary
            }
        }
    }
}
