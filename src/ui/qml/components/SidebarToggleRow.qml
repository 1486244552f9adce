import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../styles"

// A label with an on/off switch. The row shows `checked` and reports a flip through `toggled`;
// the host stores the new state, which comes back through `checked`.
RowLayout {
    id: toggleRow

    property string label: ""
    property bool checked: false

    signal toggled(bool checked)

    Layout.fillWidth: true
    implicitHeight: 32

    Text {
        Layout.fillWidth: true
        text: toggleRow.label
        font.pixelSize: AppStyle.fontSizes.sm
        color: AppStyle.colors.textPrimary
        elide: Text.ElideRight
    }

    Switch {
        id: toggleSwitch

        objectName: "sidebarToggleSwitch"
        checked: toggleRow.checked
        onToggled: {
            toggleRow.toggled(toggleSwitch.checked);
            // A host that refused the new state leaves `checked` as it was: show that again.
            toggleSwitch.checked = Qt.binding(function () {
                return toggleRow.checked;
            });
        }

        indicator: Rectangle {
            implicitWidth: 36
            implicitHeight: 20
            x: toggleSwitch.leftPadding
            y: toggleSwitch.height / 2 - height / 2
            radius: 10
            color: toggleSwitch.checked ? AppStyle.colors.primary : AppStyle.colors.border

            Rectangle {
                width: 16
                height: 16
                radius: 8
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
                x: toggleSwitch.checked ? parent.width - width - 2 : 2

                Behavior on x {
                    NumberAnimation { duration: 150 }
                }
            }
        }
    }
}
