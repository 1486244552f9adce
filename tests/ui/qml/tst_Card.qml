import QtQuick
import QtTest
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"

Item {
    id: host

    width: 600
    height: 600

    property bool listEmpty: true

    Card {
        id: boundCard

        width: 400
        title: "Bound"
        isCollapsed: host.listEmpty

        Rectangle {
            objectName: "content"
            implicitWidth: 100
            implicitHeight: 120

            property int clicks: 0

            MouseArea {
                anchors.fill: parent
                onClicked: ++parent.clicks
            }
        }
    }

    Card {
        id: fixedCard

        y: 300
        width: 400
        title: "Fixed"
        collapsible: false

        Rectangle {
            implicitHeight: 40
        }
    }

    Card {
        id: untitledCard

        x: 420
        width: 160

        Rectangle {
            implicitHeight: 40
        }
    }

    Component {
        id: hoverCardComponent

        Card {
            width: 200
            height: 100
            x: 100
            y: 100
        }
    }

    TestCase {
        name: "Card"
        when: windowShown

        function headerPoint(card) {
            return { x: card.width / 2, y: 20 + 5 }
        }

        // The user's binding holds until the first header click; the clicked value then stays.
        function test_clickOverridesBoundCollapse() {
            compare(boundCard.isCollapsed, true)
            host.listEmpty = false
            compare(boundCard.isCollapsed, false)
            host.listEmpty = true
            compare(boundCard.isCollapsed, true)
            const p = headerPoint(boundCard)
            mouseClick(boundCard, p.x, p.y)
            compare(boundCard.isCollapsed, false)
            host.listEmpty = false
            host.listEmpty = true
            compare(boundCard.isCollapsed, false)
            tryVerify(function() { return boundCard.implicitHeight > 120 + 48 })
            mouseClick(boundCard, p.x, p.y)
            compare(boundCard.isCollapsed, true)
            // The card's height follows the shrinking wrapper.
            tryVerify(function() { return boundCard.implicitHeight < 120 })
        }

        function test_notCollapsible() {
            const arrow = findArrow(fixedCard)
            verify(arrow !== null)
            compare(arrow.visible, false)
            mouseClick(fixedCard, fixedCard.width / 2, 25)
            compare(fixedCard.isCollapsed, false)
        }

        function test_untitledHeaderStillToggles() {
            const arrow = findArrow(untitledCard)
            compare(arrow.visible, false)
            mouseClick(untitledCard, untitledCard.width / 2, 22)
            compare(untitledCard.isCollapsed, true)
            mouseClick(untitledCard, untitledCard.width / 2, 22)
            compare(untitledCard.isCollapsed, false)
        }

        function test_hoverIntent() {
            const card = createTemporaryObject(hoverCardComponent, host)
            tryCompare(card, "opacity", 1)
            compare(card.state, "normal")
            const started = Date.now()
            mouseMove(card, 50, 50)
            mouseMove(card, 60, 50)
            if (Date.now() - started < 150)
                compare(card.state, "normal")
            // Leaving before the delay cancels the enlargement. A machine too busy to leave in
            // time shows the enlargement come and go; the card still ends at rest.
            mouseMove(host, 5, 590)
            const leftInTime = Date.now() - started < 150
            wait(300)
            if (leftInTime) {
                compare(card.state, "normal")
                compare(card.scale, 1.0)
            }
            tryCompare(card, "state", "normal")
            tryCompare(card, "scale", 1.0)
            mouseMove(card, 50, 50)
            tryCompare(card, "state", "hovered")
            tryCompare(card, "scale", 1.01)
            mouseMove(host, 5, 590)
            tryCompare(card, "scale", 1.0)
        }

        // The card's own hover area never takes a click from its content.
        function test_clicksReachTheContent() {
            boundCard.isCollapsed = false
            const content = findChild(boundCard, "content")
            verify(content !== null)
            // The content wrapper (third item of the card's column) has grown to the content.
            tryCompare(boundCard.children[2].children[2], "height", 120)
            mouseClick(content)
            compare(content.clicks, 1)
        }

        function findArrow(card) {
            const stack = [card]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.text === "\u25BC")
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    stack.push(item.children[i])
            }
            return null
        }
    }
}
