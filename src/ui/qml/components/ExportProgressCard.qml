import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// The progress of a running or finished export: three stage steps, the three-colour overall
// bar with its percentage, and the view model's status line.
Card {
    id: exportProgressCard

    property var exportProgressController

    readonly property int fetchProgress: exportProgressController ? exportProgressController.fetchProgress : 0
    readonly property int processProgress: exportProgressController ? exportProgressController.processProgress : 0
    readonly property int writeProgress: exportProgressController ? exportProgressController.writeProgress : 0
    readonly property int overallProgress: exportProgressController ? exportProgressController.progress : 0
    // The status in the interface language.
    readonly property string statusText: exportProgressController && exportProgressController.statusText
                                         ? exportProgressController.statusText : ""
    // Why the last run stopped before writing anything; the card stays up to say so.
    readonly property string failureReason: exportProgressController && exportProgressController.failureReason
                                            ? exportProgressController.failureReason : ""

    objectName: "exportProgressCard"
    title: qsTranslate("MainWindow", "转换进度")
    // A stopped run stays on screen to say so; so does what the window's own steps do, wait for
    // and left (the start's finish of interrupted conversions, Clear Cache, a cache trim).
    visible: exportProgressController ? (exportProgressController.isExporting || exportProgressController.progress > 0
                                         || exportProgressController.hasCancelledExport === true
                                         || exportProgressController.showsWindowWork === true
                                         || failureReason !== "")
                                      : false

    component StepConnector: Rectangle {
        property bool done: false

        Layout.fillWidth: true
        Layout.preferredHeight: 2
        Layout.alignment: Qt.AlignVCenter
        Layout.bottomMargin: 14
        color: done ? AppStyle.colors.success : AppStyle.colors.border

        Behavior on color {
            ColorAnimation { duration: 300 }
        }
    }

    component BarSegment: Rectangle {
        property int stageProgress: 0

        height: parent ? parent.height : 0
        width: progressBar.width / 3 * stageProgress / 100
        visible: width > 0

        Behavior on width {
            NumberAnimation { duration: 100 }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12

        // A run refused before it began has no stages to show: the failure box says why.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 0
            visible: exportProgressCard.failureReason === ""

            StepItem {
                objectName: "fetchStep"
                Layout.preferredWidth: implicitWidth
                label: qsTranslate("MainWindow", "数据抓取")
                index: 1
                progress: exportProgressCard.fetchProgress
                activeColor: "#22c55e"
            }

            StepConnector {
                objectName: "fetchConnector"
                done: exportProgressCard.fetchProgress >= 100
            }

            StepItem {
                objectName: "processStep"
                Layout.preferredWidth: implicitWidth
                label: qsTranslate("MainWindow", "数据处理")
                index: 2
                progress: exportProgressCard.processProgress
                activeColor: "#3b82f6"
            }

            StepConnector {
                objectName: "processConnector"
                done: exportProgressCard.processProgress >= 100
            }

            StepItem {
                objectName: "writeStep"
                Layout.preferredWidth: implicitWidth
                label: qsTranslate("MainWindow", "文件写入")
                index: 3
                progress: exportProgressCard.writeProgress
                activeColor: "#f59e0b"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            visible: exportProgressCard.failureReason === ""

            Rectangle {
                id: progressBar

                objectName: "exportProgressBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 12
                color: AppStyle.colors.border
                radius: AppStyle.radius.md
                clip: true

                Row {
                    anchors.fill: parent
                    spacing: 0

                    BarSegment {
                        objectName: "fetchSegment"
                        color: AppStyle.colors.success
                        stageProgress: exportProgressCard.fetchProgress
                    }

                    BarSegment {
                        objectName: "processSegment"
                        color: AppStyle.colors.primary
                        stageProgress: exportProgressCard.processProgress
                    }

                    BarSegment {
                        objectName: "writeSegment"
                        color: AppStyle.colors.warning
                        stageProgress: exportProgressCard.writeProgress
                    }
                }
            }

            Text {
                objectName: "exportProgressPercentLabel"
                Layout.alignment: Qt.AlignVCenter
                text: Math.round(exportProgressCard.overallProgress) + "%"
                font.pixelSize: AppStyle.fontSizes.sm
                font.bold: true
                color: AppStyle.colors.textPrimary
            }
        }

        Rectangle {
            objectName: "exportFailureBox"
            Layout.fillWidth: true
            implicitHeight: failureColumn.implicitHeight + 2 * AppStyle.spacing.md
            visible: exportProgressCard.failureReason !== ""
            radius: AppStyle.radius.md
            color: AppStyle.isDarkMode ? "#3b1212" : AppStyle.colors.dangerLight
            border.width: AppStyle.borderWidths.thin
            border.color: AppStyle.colors.danger

            ColumnLayout {
                id: failureColumn

                // A red that reads on the tinted box (4.5:1) in either theme.
                readonly property color ink: AppStyle.isDarkMode ? AppStyle.colors.dangerText : "#b91c1c"

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: AppStyle.spacing.md
                spacing: AppStyle.spacing.xs

                Text {
                    objectName: "exportFailureTitle"
                    Layout.fillWidth: true
                    text: qsTranslate("MainWindow", "导出未进行，未写入任何文件")
                    font.pixelSize: AppStyle.fontSizes.md
                    font.bold: true
                    color: failureColumn.ink
                    wrapMode: Text.Wrap
                }

                Text {
                    objectName: "exportFailureReason"
                    Layout.fillWidth: true
                    text: exportProgressCard.failureReason
                    // The reason comes from the export and may carry outside text.
                    textFormat: Text.PlainText
                    font.pixelSize: AppStyle.fontSizes.sm
                    color: failureColumn.ink
                    wrapMode: Text.Wrap
                }
            }
        }

        Text {
            id: statusLabel

            objectName: "exportStatusLabel"
            Layout.fillWidth: true
            visible: exportProgressCard.statusText !== "" && exportProgressCard.failureReason === ""
            text: exportProgressCard.statusText
            // The status comes from the export and may carry outside text (an error message).
            textFormat: Text.PlainText
            font.pixelSize: AppStyle.fontSizes.sm
            color: AppStyle.colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
