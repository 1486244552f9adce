import QtQuick
import QtTest
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

// The sidebar's form controls: they show what their host holds and report the user's actions.
Item {
    id: host

    property string storedPath: "/stored/path"
    property var edits: []
    property var finished: []
    property bool storedFlag: false
    property bool acceptFlag: true
    property int browseClicks: 0
    property var segmentClicks: []

    width: 500
    height: 400

    SidebarTextField {
        id: field

        width: 400
        label: "Path"
        text: host.storedPath
        browseIcon: "folder"
        onTextEdited: function (text) { host.edits = host.edits.concat([text]); }
        onEditingFinished: function (text) { host.finished = host.finished.concat([text]); }
        onBrowseClicked: host.browseClicks++
    }

    SidebarTextField {
        id: plainField

        y: 80
        width: 400
        text: "plain"
    }

    SidebarToggleRow {
        id: toggle

        y: 160
        width: 300
        label: "Flag"
        checked: host.storedFlag
        onToggled: function (checked) {
            if (host.acceptFlag)
                host.storedFlag = checked;
        }
    }

    SidebarSegmentedControl {
        id: segments

        y: 220
        width: 306
        model: ["A", "B", "C"]
        currentIndex: 1
        onIndexChanged: function (index) { host.segmentClicks = host.segmentClicks.concat([index]); }
    }

    TestCase {
        name: "SidebarFormControls"
        when: windowShown

        readonly property var input: findChild(field, "sidebarTextFieldInput")

        function init() {
            host.storedPath = "/stored/path";
            host.edits = [];
            host.finished = [];
            host.browseClicks = 0;
            host.storedFlag = false;
            host.acceptFlag = true;
            host.segmentClicks = [];
        }

        function test_editsAreReportedAndRefusedTextReturns() {
            input.forceActiveFocus();
            input.selectAll();
            keyClick(Qt.Key_Delete);
            keyClick("x");
            compare(host.edits, ["", "x"]);
            keyClick(Qt.Key_Return);
            compare(host.finished, ["x"]);
            // The host kept its path: the field shows it again.
            compare(input.text, "/stored/path");
        }

        function test_hostChangesShowAndAreNotReported() {
            input.forceActiveFocus();
            keyClick("z");
            keyClick(Qt.Key_Return);
            host.edits = [];
            host.storedPath = "/chosen/in/a/dialog";
            compare(input.text, "/chosen/in/a/dialog");
            compare(host.edits, []);
        }

        function test_browseDropsAnUnfinishedEdit() {
            input.forceActiveFocus();
            keyClick("q");
            mouseClick(findChild(field, "sidebarBrowseButton"));
            compare(host.browseClicks, 1);
            compare(input.text, "/stored/path");
        }

        function test_noBrowseButtonWithoutIcon() {
            verify(!findChild(plainField, "sidebarBrowseButton").visible);
        }

        function test_toggleReportsAndShowsTheStoredState() {
            const toggleSwitch = findChild(toggle, "sidebarToggleSwitch");
            mouseClick(toggleSwitch);
            verify(host.storedFlag);
            verify(toggleSwitch.checked);
            mouseClick(toggleSwitch);
            verify(!host.storedFlag);

            // A refused flip shows the state the host kept.
            host.acceptFlag = false;
            mouseClick(toggleSwitch);
            verify(!host.storedFlag);
            verify(!toggleSwitch.checked);
        }

        function test_segmentsReportEveryClick() {
            mouseClick(segments, segments.width / 2, segments.height - 10);
            mouseClick(segments, segments.width / 2, segments.height - 10);
            mouseClick(segments, 20, segments.height - 10);
            compare(host.segmentClicks, [1, 1, 0]);
            compare(segments.currentIndex, 1);
        }
    }
}
