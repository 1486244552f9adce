import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import "../styles"

// The export outcome of one component: overall glyph, part number, one badge per export type,
// the error text, and retry and delete buttons on a failed component.
Rectangle {
    id: resultItem

    property string componentId: ""
    property string status: ""
    property string message: ""
    property bool exportSymbol: true
    property bool exportFootprint: true
    property bool exportModel3D: true
    property bool exportPreviewImages: false
    property bool exportDatasheet: false
    property bool symbolSuccess: false
    property bool footprintSuccess: false
    property bool model3DSuccess: false
    property bool previewSuccess: false
    property bool datasheetSuccess: false
    property string symbolStatus: "pending"
    property string footprintStatus: "pending"
    property string model3DStatus: "pending"
    property string previewStatus: "pending"
    property string datasheetStatus: "pending"
    // Each type's own failure, in the interface language; its badge's tool tip says it.
    property string symbolMessage: ""
    property string footprintMessage: ""
    property string model3DMessage: ""
    property string previewMessage: ""
    property string datasheetMessage: ""
    property bool retryEnabled: true

    signal retryClicked()
    signal deleteClicked()
    signal copyClicked()

    function badgeColor(typeStatus) {
        switch (typeStatus) {
        case "success":
            return AppStyle.colors.success;
        case "failed":
            return AppStyle.colors.danger;
        case "in_progress":
            return AppStyle.colors.warning;
        case "skipped":
        case "disabled":
            return AppStyle.colors.textSecondary;
        default:
            return AppStyle.colors.border;
        }
    }

    function statusText(typeStatus, success) {
        switch (typeStatus) {
        case "success":
            return qsTr("已导出");
        case "failed":
            return qsTr("失败");
        case "in_progress":
            return qsTr("处理中");
        case "skipped":
            return qsTr("已跳过");
        case "disabled":
            return qsTr("未启用");
        default:
            return success ? qsTr("已导出") : qsTr("等待中");
        }
    }

    function overallIcon() {
        switch (resultItem.status) {
        case "success":
            return "🌟";
        case "failed":
            return "❌";
        case "in_progress":
            return "⚙️";
        case "skipped":
            return "⏭";
        default:
            return "⏳";
        }
    }

    function copyComponentId() {
        if (resultItem.componentId === "")
            return;
        copyHelper.text = resultItem.componentId;
        copyHelper.selectAll();
        copyHelper.copy();
        resultItem.copyClicked();
        copyFeedback.visible = true;
        if (!copyFeedbackTimer.running)
            copyFeedbackTimer.start();
    }

    height: 72
    color: itemHover.hovered ? AppStyle.colors.background : AppStyle.colors.surface
    radius: AppStyle.radius.md
    border.color: AppStyle.colors.border
    border.width: AppStyle.borderWidths.thin
    clip: true

    Behavior on color {
        ColorAnimation { duration: AppStyle.durations.fast; easing.type: AppStyle.easings.easeOut }
    }

    component BadgeDot: Rectangle {
        id: badge

        property string letter: ""
        property string typeStatus: "pending"
        property bool success: false
        property string tipLabel: ""
        property string reason: ""
        readonly property string stateText: resultItem.statusText(badge.typeStatus, badge.success)
        // The tool tip: the type and its state, and for a failure with a reason the reason too.
        // (QML's String.arg takes one argument: each place holder gets its own call.)
        readonly property string tipText: badge.tipLabel.arg(
            badge.typeStatus === "failed" && badge.reason !== ""
            ? qsTr("%1：%2").arg(badge.stateText).arg(badge.reason)
            : badge.stateText)

        width: 14
        height: 14
        radius: width / 2
        color: resultItem.badgeColor(badge.typeStatus)

        Text {
            anchors.centerIn: parent
            text: badge.letter
            font.pixelSize: AppStyle.fontSizes.xxs
            font.bold: true
            color: AppStyle.colors.textOnPrimary
        }

        HoverHandler {
            id: badgeHover
        }

        ToolTip.delay: 400
        ToolTip.visible: badgeHover.hovered
        ToolTip.text: badge.tipText
    }

    component RowButton: Item {
        id: rowButton

        property string glyph: ""
        property color glyphColor: AppStyle.colors.warning
        property color hoverFill: AppStyle.colors.warningLight
        property string tip: ""
        property bool active: true

        signal clicked()

        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        Layout.alignment: Qt.AlignVCenter

        Rectangle {
            anchors.fill: parent
            radius: AppStyle.radius.sm
            color: buttonArea.containsMouse ? rowButton.hoverFill : "transparent"
        }

        Text {
            anchors.centerIn: parent
            text: rowButton.glyph
            font.pixelSize: AppStyle.fontSizes.xxl
            font.bold: true
            color: rowButton.glyphColor
        }

        // Shows the tooltip also while the button is inert.
        HoverHandler {
            id: buttonHover
        }

        MouseArea {
            id: buttonArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            acceptedButtons: Qt.LeftButton
            enabled: rowButton.active
            onClicked: rowButton.clicked()
        }

        ToolTip.delay: 500
        ToolTip.visible: buttonHover.hovered
        ToolTip.text: rowButton.tip
    }

    TextEdit {
        id: copyHelper

        visible: false
    }

    ToolTip {
        id: copyFeedback

        objectName: "copyFeedback"
        parent: resultItem
        x: resultItem.width - width - 8
        y: 4
        delay: 0
        timeout: 1500
        visible: false

        background: Item {
            DropShadow {
                anchors.fill: feedbackFrame
                source: feedbackFrame
                radius: 8
                samples: 17
                verticalOffset: 2
                horizontalOffset: 0
                color: AppStyle.isDarkMode ? "#00000088" : "#33000000"
            }

            Rectangle {
                id: feedbackFrame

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
    }

    Timer {
        id: copyFeedbackTimer

        interval: 1500
        repeat: false
        onTriggered: copyFeedback.visible = false
    }

    HoverHandler {
        id: itemHover
    }

    ListItemInteraction {
        anchors.fill: parent
        itemId: resultItem.componentId
        onCopyClicked: resultItem.copyComponentId()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: AppStyle.spacing.lg
        anchors.rightMargin: AppStyle.spacing.lg
        spacing: AppStyle.spacing.md

        Text {
            objectName: "overallStatusGlyph"
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignVCenter
            text: resultItem.overallIcon()
            font.pixelSize: AppStyle.fontSizes.md
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: AppStyle.spacing.xs

            RowLayout {
                Layout.fillWidth: true
                spacing: AppStyle.spacing.sm

                Text {
                    id: resultComponentId

                    objectName: "resultComponentId"
                    Layout.fillWidth: true
                    // The part number goes before the badges when the row is short of room.
                    Layout.minimumWidth: Math.min(implicitWidth, 96)
                    text: resultItem.componentId
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: AppStyle.fontSizes.sm
                    font.bold: true
                    font.family: "Courier New"
                    color: AppStyle.colors.textPrimary
                    // The whole part number, shown on hover when the row cuts it.
                    readonly property string wholeText: resultItem.componentId
                    HoverHandler {
                        id: componentIdHover
                    }
                    ToolTip.visible: componentIdHover.hovered && resultComponentId.truncated
                    ToolTip.text: resultComponentId.wholeText
                    ToolTip.delay: 300
                }

                Row {
                    objectName: "badgeStrip"
                    spacing: 4
                    visible: resultItem.exportSymbol || resultItem.exportFootprint || resultItem.exportModel3D
                             || resultItem.exportPreviewImages || resultItem.exportDatasheet

                    BadgeDot {
                        objectName: "symbolBadge"
                        visible: resultItem.exportSymbol
                        letter: "S"
                        typeStatus: resultItem.symbolStatus
                        success: resultItem.symbolSuccess
                        reason: resultItem.symbolMessage
                        tipLabel: qsTr("符号: %1")
                    }

                    BadgeDot {
                        objectName: "footprintBadge"
                        visible: resultItem.exportFootprint
                        letter: "F"
                        typeStatus: resultItem.footprintStatus
                        success: resultItem.footprintSuccess
                        reason: resultItem.footprintMessage
                        tipLabel: qsTr("封装: %1")
                    }

                    BadgeDot {
                        objectName: "model3DBadge"
                        visible: resultItem.exportModel3D
                        letter: "3"
                        typeStatus: resultItem.model3DStatus
                        success: resultItem.model3DSuccess
                        reason: resultItem.model3DMessage
                        tipLabel: qsTr("3D模型: %1")
                    }

                    BadgeDot {
                        objectName: "previewBadge"
                        visible: resultItem.exportPreviewImages
                        letter: "P"
                        typeStatus: resultItem.previewStatus
                        success: resultItem.previewSuccess
                        reason: resultItem.previewMessage
                        tipLabel: qsTr("预览图: %1")
                    }

                    BadgeDot {
                        objectName: "datasheetBadge"
                        visible: resultItem.exportDatasheet
                        letter: "D"
                        typeStatus: resultItem.datasheetStatus
                        success: resultItem.datasheetSuccess
                        reason: resultItem.datasheetMessage
                        tipLabel: qsTr("手册: %1")
                    }
                }
            }

            Text {
                id: resultMessage
                objectName: "resultMessage"
                Layout.fillWidth: true
                visible: resultItem.message !== ""
                text: resultItem.message
                // Error texts come from outside (servers, files): never rich text.
                textFormat: Text.PlainText
                font.pixelSize: AppStyle.fontSizes.xs
                color: AppStyle.colors.textSecondary
                // A long name without blanks (a 3D model id) breaks anywhere rather than run
                // under the buttons; what the row has no room for is in the tool tip.
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                clip: true
                // The whole text, shown on hover when the row cuts it.
                readonly property string wholeText: resultItem.message
                HoverHandler {
                    id: messageHover
                }
                ToolTip.visible: messageHover.hovered && resultMessage.truncated
                ToolTip.text: resultMessage.wholeText
                ToolTip.delay: 300
            }
        }

        RowButton {
            objectName: "retryResultButton"
            visible: resultItem.status === "failed"
            opacity: resultItem.retryEnabled ? 1 : 0.45
            active: resultItem.retryEnabled
            glyph: "↻"
            glyphColor: AppStyle.colors.warning
            hoverFill: AppStyle.colors.warningLight
            tip: qsTr("重试")
            onClicked: resultItem.retryClicked()
        }

        RowButton {
            objectName: "deleteResultButton"
            visible: resultItem.status === "failed"
            glyph: "×"
            glyphColor: AppStyle.colors.danger
            hoverFill: AppStyle.colors.dangerLight
            tip: qsTr("删除")
            onClicked: resultItem.deleteClicked()
        }
    }
}
