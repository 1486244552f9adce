import QtQuick
import QtQuick.Layouts
import CorvaneUi.src.ui.qml.styles 1.0

// Tells the user that the chosen cache directory was refused and the current one stays in use:
// the chosen path, the reason and the conditions a directory must meet. It changes nothing
// itself; `retrySelection` asks the owner to open the folder picker again.
SliderDialogBase {
    id: root

    property string selectedPath: ""
    property string rejectionReason: ""

    signal retrySelection

    hasOverlay: true
    title: qsTranslate("MainWindow", "缓存目录无法使用")
    message: qsTranslate("MainWindow", "所选目录未切换，当前缓存目录保持不变。")

    // A multi-line Text drops the ellipsis of a middle elision, so a path longer than about
    // three lines is shortened here: its head and tail, joined by an ellipsis.
    function middleElided(text, maxCharacters) {
        if (text.length <= maxCharacters)
            return text
        const head = Math.ceil((maxCharacters - 1) / 2)
        const tail = maxCharacters - 1 - head
        return text.substring(0, head) + "\u2026" + text.substring(text.length - tail)
    }

    mainContentSource: Component {
        ColumnLayout {
            spacing: AppStyle.spacing.sm

            Text {
                Layout.fillWidth: true
                text: qsTranslate("MainWindow", "选择路径")
                color: AppStyle.colors.textSecondary
                font.pixelSize: AppStyle.fontSizes.xs
            }

            Text {
                id: pathText

                objectName: "cacheErrorPathText"
                // Characters of one line at this width, kept for three lines.
                readonly property int lineCharacters: Math.max(
                    8, Math.floor(width / (font.pixelSize * 0.6)))

                Layout.fillWidth: true
                text: root.middleElided(root.selectedPath, lineCharacters * 3)
                textFormat: Text.PlainText
                color: AppStyle.colors.textPrimary
                font.pixelSize: AppStyle.fontSizes.sm
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 3
                elide: Text.ElideMiddle
            }

            Text {
                Layout.fillWidth: true
                text: qsTranslate("MainWindow", "拒绝原因")
                color: AppStyle.colors.textSecondary
                font.pixelSize: AppStyle.fontSizes.xs
            }

            Text {
                objectName: "cacheErrorReasonText"
                Layout.fillWidth: true
                text: root.rejectionReason
                textFormat: Text.PlainText
                color: AppStyle.colors.danger
                font.pixelSize: AppStyle.fontSizes.sm
                wrapMode: Text.WordWrap
            }

            Text {
                Layout.fillWidth: true
                text: qsTranslate("MainWindow", "可选目录条件")
                color: AppStyle.colors.textSecondary
                font.pixelSize: AppStyle.fontSizes.xs
            }

            Text {
                Layout.fillWidth: true
                text: qsTranslate("MainWindow", "空目录（应用会创建并写入所有权标记）；已包含 Corvane 所有权标记的目录；或可安全接管的旧缓存目录。主目录本身、文件系统根目录、包含符号链接的路径，以及非空且无法证明归属的目录不会被接受。")
                color: AppStyle.colors.textPrimary
                font.pixelSize: AppStyle.fontSizes.sm
                wrapMode: Text.WordWrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.2
            }
        }
    }

    buttonSpecs: [
        {
            text: qsTranslate("MainWindow", "重新选择"),
            color: AppStyle.colors.primary,
            action: function() {
                root.retrySelection()
                root.closeWithAnimation()
            }
        },
        { isSeparator: true },
        {
            text: qsTranslate("MainWindow", "关闭"),
            color: AppStyle.colors.textSecondary,
            action: function() { root.closeWithAnimation() }
        }
    ]
}
