import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import CorvaneUi.src.ui.qml.styles 1.0
import CorvaneUi 1.0

// Head of the workspace column: title, subtitle, the language selector, the project home-page
// button and the theme switch.
ColumnLayout {
    id: headerSection

    property var themeController: null
    property var componentListController: null
    // The chosen export target, named in the subtitle.
    property var exportTargetModel: null

    readonly property string projectHomePage: "https://github.com/corvane/corvane"

    spacing: 0

    Text {
        objectName: "headerTitle"
        Layout.fillWidth: true
        Layout.topMargin: 30
        text: "Corvane"
        font.pixelSize: AppStyle.fontSizes.display
        font.bold: true
        color: AppStyle.colors.textPrimary
        horizontalAlignment: Text.AlignHCenter
    }

    Text {
        objectName: "headerSubtitle"
        Layout.fillWidth: true
        text: qsTranslate("MainWindow", "将嘉立创EDA元器件转换为%1格式")
              .arg(headerSection.exportTargetModel && headerSection.exportTargetModel.currentDisplayName
                   ? headerSection.exportTargetModel.currentDisplayName : "KiCad")
        font.pixelSize: AppStyle.fontSizes.lg
        color: AppStyle.isDarkMode ? AppStyle.colors.textPrimary : AppStyle.colors.textSecondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    RowLayout {
        Layout.alignment: Qt.AlignRight
        spacing: AppStyle.spacing.sm
        z: 10

        ComboBox {
            id: languageComboBox
            objectName: "languageComboBox"

            property int lastValidIndex: 0

            function langToIndex(lang) {
                for (let i = 0; i < model.length; ++i) {
                    if (model[i].value === lang)
                        return i
                }
                return 0
            }

            Layout.preferredWidth: 120
            model: [{
                    "text": "简体中文",
                    "value": "zh_CN"
                }, {
                    "text": "English",
                    "value": "en"
                }]
            textRole: "text"
            valueRole: "value"

            Component.onCompleted: {
                currentIndex = langToIndex(LanguageManager.currentLanguage)
                lastValidIndex = currentIndex
            }
            onActivated: function (index) {
                if (index < 0 || index >= model.length)
                    return
                lastValidIndex = index
                LanguageManager.setLanguage(model[index].value)
            }
            onCurrentIndexChanged: {
                if (currentIndex < 0)
                    currentIndex = lastValidIndex
            }

            Connections {
                target: LanguageManager
                function onLanguageChanged(language) {
                    const idx = languageComboBox.langToIndex(language)
                    languageComboBox.lastValidIndex = idx
                    languageComboBox.currentIndex = idx
                }
            }

            background: Rectangle {
                implicitHeight: 32
                color: AppStyle.colors.surface
                border.width: AppStyle.borderWidths.thin
                border.color: languageComboBox.hovered ? AppStyle.colors.borderFocus
                                                       : AppStyle.colors.border
                radius: AppStyle.radius.md
                Behavior on border.color {
                    ColorAnimation {
                        duration: 150
                    }
                }
            }

            contentItem: Text {
                text: languageComboBox.displayText
                textFormat: Text.PlainText
                font.pixelSize: AppStyle.fontSizes.xs
                color: AppStyle.colors.textPrimary
                verticalAlignment: Text.AlignVCenter
                leftPadding: 8
                rightPadding: 8
                elide: Text.ElideRight
            }

            indicator: Shape {
                id: indicatorShape
                width: 12
                height: 8
                x: languageComboBox.width - width - languageComboBox.rightPadding
                y: languageComboBox.topPadding + (languageComboBox.availableHeight - height) / 2
                ShapePath {
                    strokeWidth: 0
                    strokeColor: "transparent"
                    fillColor: AppStyle.colors.textSecondary
                    startX: 0
                    startY: 0
                    PathLine {
                        x: 6
                        y: 8
                    }
                    PathLine {
                        x: 12
                        y: 0
                    }
                    PathLine {
                        x: 0
                        y: 0
                    }
                }
            }

            delegate: ItemDelegate {
                required property var modelData
                required property int index

                width: languageComboBox.width
                height: 36
                highlighted: languageComboBox.highlightedIndex === index
                contentItem: Text {
                    text: modelData.text
                    textFormat: Text.PlainText
                    font.pixelSize: AppStyle.fontSizes.xs
                    color: AppStyle.colors.textPrimary
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: 8
                }
                background: Rectangle {
                    color: parent.highlighted ? (AppStyle.isDarkMode ? "#334155" : "#e2e8f0")
                                              : "transparent"
                }
            }

            popup: Popup {
                y: languageComboBox.height - 1
                width: languageComboBox.width
                padding: 0
                implicitHeight: listview.contentHeight

                background: Rectangle {
                    color: AppStyle.colors.surface
                    border.color: AppStyle.colors.border
                    border.width: AppStyle.borderWidths.thin
                    radius: AppStyle.radius.md
                }

                contentItem: ListView {
                    id: listview
                    clip: true
                    implicitHeight: contentHeight
                    model: languageComboBox.popup.visible ? languageComboBox.delegateModel : null
                    currentIndex: languageComboBox.highlightedIndex
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                    }
                }
            }
        }

        MouseArea {
            id: githubButton
            objectName: "githubButton"

            property bool hoverScaleActive: false
            property int hoverScaleDelay: AppStyle.interactions.hoverIntentDelay

            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            cursorShape: Qt.PointingHandCursor
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            z: 100

            onContainsMouseChanged: {
                if (containsMouse) {
                    githubHoverScaleTimer.restart()
                } else {
                    githubHoverScaleTimer.stop()
                    hoverScaleActive = false
                }
            }
            onClicked: function (mouse) {
                const address = headerSection.projectHomePage
                if (mouse.button === Qt.RightButton) {
                    if (headerSection.componentListController)
                        headerSection.componentListController.copyToClipboard(address)
                    console.log("Project link copied to clipboard:", address)
                } else {
                    Qt.openUrlExternally(address)
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: AppStyle.radius.md
                color: githubButton.containsMouse ? (AppStyle.isDarkMode ? "#334155" : "#e2e8f0")
                                                  : "transparent"
                Behavior on color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeOut
                    }
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: parent.width + 10
                height: parent.height + 10
                radius: AppStyle.radius.lg
                color: AppStyle.isDarkMode ? "#ffffff" : "#000000"
                opacity: githubButton.hoverScaleActive ? 0.15 : 0
                scale: githubButton.hoverScaleActive ? 1.3 : 0.8
                Behavior on opacity {
                    NumberAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeOut
                    }
                }
                Behavior on scale {
                    NumberAnimation {
                        duration: AppStyle.durations.normal
                        easing.type: AppStyle.easings.easeOut
                    }
                }
            }
            Image {
                anchors.centerIn: parent
                width: 22
                height: 22
                sourceSize: Qt.size(44, 44)
                fillMode: Image.PreserveAspectFit
                source: AppStyle.isDarkMode
                        ? "qrc:/qt/qml/CorvaneUi/resources/icons/github-mark-white.svg"
                        : "qrc:/qt/qml/CorvaneUi/resources/icons/github-mark.svg"
                opacity: githubButton.pressed ? 0.7 : (githubButton.hoverScaleActive ? 1.0 : 0.8)
                scale: githubButton.hoverScaleActive ? 1.2 : 1.0
                rotation: githubButton.hoverScaleActive ? 8 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeOut
                    }
                }
                Behavior on scale {
                    NumberAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeOut
                    }
                }
                Behavior on rotation {
                    NumberAnimation {
                        duration: AppStyle.durations.normal
                        easing.type: AppStyle.easings.easeOut
                    }
                }
            }
            Timer {
                id: githubHoverScaleTimer
                interval: githubButton.hoverScaleDelay
                repeat: false
                onTriggered: githubButton.hoverScaleActive = githubButton.containsMouse
            }
        }

        MouseArea {
            id: themeSwitchButton
            objectName: "themeSwitchButton"

            property bool hoverScaleActive: false
            property int hoverScaleDelay: AppStyle.interactions.hoverIntentDelay

            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            cursorShape: Qt.PointingHandCursor
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            z: 100

            onContainsMouseChanged: {
                if (containsMouse) {
                    themeSwitchHoverScaleTimer.restart()
                } else {
                    themeSwitchHoverScaleTimer.stop()
                    hoverScaleActive = false
                }
            }
            onClicked: {
                const controller = headerSection.themeController
                console.log("Theme button clicked!")
                console.log("themeController:", controller)
                console.log("themeController.isDarkMode:", controller ? controller.isDarkMode : "null")
                if (!controller) {
                    console.error("themeController is null!")
                    return
                }
                console.log("Calling setDarkMode...")
                controller.setDarkMode(!controller.isDarkMode)
            }

            Rectangle {
                id: themeSwitchBackground
                anchors.fill: parent
                radius: AppStyle.radius.md
                color: themeSwitchButton.containsMouse
                       ? (AppStyle.isDarkMode ? "#334155" : "#e2e8f0") : "transparent"
                Behavior on color {
                    ColorAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeOut
                    }
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: parent.width + 10
                height: parent.height + 10
                radius: AppStyle.radius.lg
                color: AppStyle.isDarkMode ? "#fbbf24" : "#3b82f6"
                opacity: themeSwitchButton.hoverScaleActive ? 0.2 : 0
                scale: themeSwitchButton.hoverScaleActive ? 1.3 : 0.8
                Behavior on opacity {
                    NumberAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeOut
                    }
                }
                Behavior on scale {
                    NumberAnimation {
                        duration: AppStyle.durations.normal
                        easing.type: AppStyle.easings.easeOut
                    }
                }
            }
            Image {
                id: themeSwitchIcon
                anchors.centerIn: parent
                width: 22
                height: 22
                sourceSize: Qt.size(44, 44)
                fillMode: Image.PreserveAspectFit
                source: AppStyle.isDarkMode
                        ? "qrc:/qt/qml/CorvaneUi/resources/icons/Grey_light_bulb.svg"
                        : "qrc:/qt/qml/CorvaneUi/resources/icons/Blue_light_bulb.svg"
                opacity: themeSwitchButton.pressed ? 0.7
                                                   : (themeSwitchButton.hoverScaleActive ? 1.0 : 0.85)
                scale: themeSwitchButton.hoverScaleActive ? 1.2 : 1.0
                rotation: themeSwitchButton.hoverScaleActive ? -12 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeOut
                    }
                }
                Behavior on scale {
                    NumberAnimation {
                        duration: AppStyle.durations.fast
                        easing.type: AppStyle.easings.easeOut
                    }
                }
                Behavior on rotation {
                    NumberAnimation {
                        duration: AppStyle.durations.normal
                        easing.type: AppStyle.easings.easeOut
                    }
                }
            }
            Timer {
                id: themeSwitchHoverScaleTimer
                interval: themeSwitchButton.hoverScaleDelay
                repeat: false
                onTriggered: themeSwitchButton.hoverScaleActive = themeSwitchButton.containsMouse
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: AppStyle.colors.border
    }
}
