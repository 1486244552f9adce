import QtQuick

// Invisible pointer layer under a list tile's content: a right click asks the host to copy the
// part number, Ctrl + left click opens the catalogue's web search page for it. Buttons and other
// pointer areas declared above it keep their own clicks.
Item {
    id: interactionLayer

    // The part number of the host tile; empty turns both actions off.
    property string itemId: ""
    readonly property bool containsMouse: itemMouseArea.containsMouse

    // The catalogue's search host: the one place it is written.
    readonly property string catalogueSearchHost: "so.szlcsc.com"

    signal copyClicked

    // The part number is percent-encoded, so a stray character can never change the address
    // (a valid part number comes out unchanged).
    function catalogueSearchUrl(partNumber) {
        return "https://" + catalogueSearchHost + "/global.html?k=" + encodeURIComponent(partNumber)
    }

    function openCatalogueSearch(partNumber) {
        if (!partNumber)
            return
        Qt.openUrlExternally(catalogueSearchUrl(partNumber))
    }

    MouseArea {
        id: itemMouseArea
        objectName: "listItemInteraction"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.ArrowCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton

        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                if (interactionLayer.itemId.length > 0)
                    interactionLayer.copyClicked()
                return
            }
            if (mouse.button === Qt.LeftButton && (mouse.modifiers & Qt.ControlModifier))
                interactionLayer.openCatalogueSearch(interactionLayer.itemId)
        }
    }
}
