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

    // The first ceil((n - 1) / 2) and the last characters of `text`, n in all with the ellipsis
    // between them.
    function middleElided(text, keptCharacters) {
        if (text.length <= keptCharacters)
            return text
        const head = Math.ceil((keptCharacters - 1) / 2)
        const tail = keptCharacters - 1 - head
        return text.substring(0, head) + "\u2026" + text.substring(text.length - tail)
    }

    // A multi-line Text drops the ellipsis of a middle elision, so the path is shortened here to
    // what three wrapped lines of this width hold (a wrap may leave up to one character's width
    // of a line empty).
    function pathForThreeLines(text, width) {
        const budget = 3 * (width - pathMetrics.font.pixelSize)
        if (width <= 0 || pathMetrics.advanceWidth(text) <= budget)
            return text
        let fits = 1
        let tooLong = text.length
        while (tooLong - fits > 1) {
            const kept = Math.floor((fits + tooLong) / 2)
            if (pathMetrics.advanceWidth(middleElided(text, kept)) <= budget)
                fits = kept
            else
                tooLong = kept
        }
        return middleElided(text, fits)
    }

    FontMetrics {
        id: pathMetrics

        font.pixelSize: AppStyle.fontSizes.sm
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
                Layout.fillWidth: true
                text: root.pathForThreeLines(root.selectedPath, width)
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
                color: AppStyle.colors.dangerText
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
            objectName: "cacheErrorRetryButton",
            action: function() {
                root.retrySelection()
                root.closeWithAnimation()
            }
        },
        { isSeparator: true },
        {
            text: qsTranslate("MainWindow", "关闭"),
            color: AppStyle.colors.textSecondary,
            objectName: "cacheErrorCloseButton",
            action: function() { root.closeWithAnimation() }
        }
    ]
}
