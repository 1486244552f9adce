import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// A two-button confirmation, cancel first and confirm second. Its default texts ask whether to
// exit while a conversion runs.
SliderDialogBase {
    id: root

    property color confirmColor: AppStyle.colors.danger
    property string confirmText: qsTr("确定")
    property string cancelText: qsTr("取消")

    signal accepted
    signal rejected

    hasOverlay: true
    title: qsTr("退出确认")
    message: qsTr("转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？")
    // Each signal comes first, while the dialog is still shown.
    buttonSpecs: [
        {
            text: root.cancelText,
            color: AppStyle.colors.textSecondary,
            action: function() {
                root.rejected()
                root.closeWithAnimation()
            }
        },
        { isSeparator: true },
        {
            text: root.confirmText,
            color: root.confirmColor,
            action: function() {
                root.accepted()
                root.close()
            }
        }
    ]

    Keys.onEscapePressed: function(event) {
        event.accepted = true
        root.rejected()
        root.closeWithAnimation()
    }

    // Opens with the slider resting on the first button (cancel) in the secondary text colour.
    function open() {
        visible = true
        dialogBoxTranslate.y = 0
        showAnimation.start()
        root.forceActiveFocus()
        for (let i = 0; i < buttonSpecs.length; ++i) {
            if (buttonSpecs[i].isSeparator)
                continue
            const button = buttonColLayout.children[i] ? buttonColLayout.children[i].actualButton
                                                       : null
            if (button)
                updateSlider(button, AppStyle.colors.textSecondary)
            break
        }
    }
}
