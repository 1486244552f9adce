import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// The collapsible settings sidebar of the wide layouts: a header and a scrolling area with the
// settings form and the run controls; collapsed, a narrow strip with a gear that expands it.
// The host owns the width and the collapsed flag.
Rectangle {
    id: sidebarPanel

    property bool collapsed: false

    readonly property var progressController: typeof exportProgressViewModel !== "undefined" ? exportProgressViewModel : null
    readonly property var settingsController: typeof exportSettingsViewModel !== "undefined" ? exportSettingsViewModel : null
    readonly property var targetModel: typeof exportTargetModel !== "undefined" ? exportTargetModel : null
    readonly property var listController: typeof componentListViewModel !== "undefined" ? componentListViewModel : null

    signal toggleCollapsed()
    signal requestOutputFolderDialog()
    signal requestCacheFolderDialog()

    function resetScrollPosition() {
        scrollArea.cancelFlick();
        scrollArea.contentY = 0;
    }

    objectName: "sidebarPanel"
    color: "transparent"

    onCollapsedChanged: {
        if (!collapsed)
            Qt.callLater(resetScrollPosition);
    }
    onVisibleChanged: {
        if (visible && !collapsed)
            Qt.callLater(resetScrollPosition);
    }

    component HoverSquare: Rectangle {
        property bool hovered: false

        radius: AppStyle.radius.sm
        color: hovered ? (AppStyle.isDarkMode ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.06)) : "transparent"
    }

    // A translucent fill; blurring a flat fill changes nothing visible, so it is drawn plain.
    Rectangle {
        objectName: "sidebarBackground"
        anchors.fill: parent
        z: -1
        color: AppStyle.isDarkMode ? Qt.rgba(15 / 255, 23 / 255, 42 / 255, 0.55) : Qt.rgba(1, 1, 1, 0.55)

        Behavior on color {
            ColorAnimation { duration: AppStyle.durations.themeSwitch }
        }
    }

    Rectangle {
        width: 1
        height: parent.height
        anchors.right: parent.right
        color: AppStyle.colors.border
        z: 100
    }

    ColumnLayout {
        id: collapsedStrip

        objectName: "sidebarCollapsedStrip"
        anchors.fill: parent
        anchors.margins: AppStyle.spacing.xs
        spacing: AppStyle.spacing.sm
        visible: sidebarPanel.collapsed

        onVisibleChanged: {
            if (visible)
                stripFadeIn.restart();
        }

        NumberAnimation {
            id: stripFadeIn

            target: collapsedStrip
            property: "opacity"
            from: 0
            to: 1
            duration: 150
        }

        HoverSquare {
            objectName: "sidebarExpandButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.margins: 4
            hovered: gearArea.containsMouse

            Text {
                anchors.centerIn: parent
                text: "⚙"
                font.pixelSize: 18
                color: AppStyle.colors.textSecondary
            }

            MouseArea {
                id: gearArea

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: sidebarPanel.toggleCollapsed()
            }

            ToolTip.delay: 400
            ToolTip.visible: gearArea.containsMouse
            ToolTip.text: qsTranslate("MainWindow", "展开设置")
        }

        Item {
            Layout.fillHeight: true
        }
    }

    ColumnLayout {
        id: expandedColumn

        objectName: "sidebarExpandedColumn"
        anchors.fill: parent
        spacing: 0
        visible: !sidebarPanel.collapsed

        onVisibleChanged: {
            if (visible) {
                columnFadeIn.restart();
                settingsView.opacity = 0;
                settingsView.x = -20;
                settingsEnter.restart();
            } else {
                settingsView.opacity = 0;
                settingsView.x = -20;
            }
        }

        NumberAnimation {
            id: columnFadeIn

            target: expandedColumn
            property: "opacity"
            from: 0
            to: 1
            duration: 200
        }

        ParallelAnimation {
            id: settingsEnter

            NumberAnimation {
                target: settingsView
                property: "opacity"
                from: 0
                to: 1
                duration: 250
            }
            NumberAnimation {
                target: settingsView
                property: "x"
                from: -20
                to: 0
                duration: 250
                easing.type: Easing.OutQuart
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            color: "transparent"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: AppStyle.spacing.md
                anchors.rightMargin: AppStyle.spacing.xs
                spacing: AppStyle.spacing.sm

                Text {
                    Layout.fillWidth: true
                    text: qsTranslate("MainWindow", "导出设置")
                    font.pixelSize: AppStyle.fontSizes.sm
                    font.bold: true
                    color: AppStyle.colors.textSecondary
                    elide: Text.ElideRight
                }

                HoverSquare {
                    objectName: "sidebarCollapseButton"
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    hovered: collapseArea.containsMouse

                    Text {
                        anchors.centerIn: parent
                        text: "«"
                        font.pixelSize: 14
                        font.bold: true
                        color: collapseArea.containsMouse ? AppStyle.colors.textPrimary : AppStyle.colors.textSecondary
                    }

                    MouseArea {
                        id: collapseArea

                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: sidebarPanel.toggleCollapsed()
                    }

                    ToolTip.delay: 400
                    ToolTip.visible: collapseArea.containsMouse
                    ToolTip.text: qsTranslate("MainWindow", "收起设置")
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: AppStyle.colors.border
            }
        }

        Flickable {
            id: scrollArea

            objectName: "sidebarScrollArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: contentColumn.implicitHeight + AppStyle.spacing.lg
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds

            ScrollBar.vertical: ScrollBar {
                policy: scrollArea.contentHeight > scrollArea.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: contentColumn

                width: scrollArea.width - 2 * AppStyle.spacing.lg
                x: AppStyle.spacing.lg
                y: AppStyle.spacing.lg
                spacing: AppStyle.spacing.xl

                // The settings view slides in by its x; the holder keeps its place in the layout.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: settingsView.implicitHeight

                    SidebarSettingsView {
                        id: settingsView

                        objectName: "sidebarSettingsView"
                        width: parent.width
                        exportSettingsController: sidebarPanel.settingsController
                        exportTargetModel: sidebarPanel.targetModel
                        onOpenOutputFolderDialog: sidebarPanel.requestOutputFolderDialog()
                        onOpenCacheFolderDialog: sidebarPanel.requestCacheFolderDialog()
                    }
                }

                SidebarExportControls {
                    objectName: "sidebarExportControls"
                    Layout.fillWidth: true
                    exportProgressController: sidebarPanel.progressController
                    exportSettingsController: sidebarPanel.settingsController
                    exportTargetModel: sidebarPanel.targetModel
                    componentListController: sidebarPanel.listController
                }
            }
        }
    }
}
