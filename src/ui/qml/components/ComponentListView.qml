import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import "../styles"

// The scrolling grid of component tiles, filtered by the list's filter mode and the toolbar's
// search text. The filter runs only when the host calls updateFilter().
Item {
    id: componentListView

    property var componentListController
    property var exportStatusMap: ({})
    property string searchText: ""

    signal descriptionEditRequested(string componentId, string description)

    implicitHeight: listLayout.implicitHeight

    function updateFilter() {
        visualModel.updateFilter()
    }

    // The mode test and the search test of one row; whitespace and case do not count in the search.
    function rowPasses(itemData, filterMode, searchTerm) {
        const idStr = itemData && itemData.componentId ? String(itemData.componentId) : ""
        const phase = itemData && itemData.validationPhase ? itemData.validationPhase : "idle"
        let modePasses = false
        switch (filterMode) {
        case "all":
            modePasses = true
            break
        case "validating":
            modePasses = phase === "validating"
            break
        case "valid":
            modePasses = phase === "completed" || phase === "fetching_preview"
            break
        case "invalid":
            modePasses = phase === "failed"
            break
        default:
            modePasses = false
        }
        if (!modePasses)
            return false
        return searchTerm.length === 0 || idStr.toLowerCase().indexOf(searchTerm) !== -1
    }

    DelegateModel {
        id: visualModel

        model: componentListView.componentListController ? componentListView.componentListController : null
        groups: [
            DelegateModelGroup {
                id: displayGroup
                name: "display"
                includeByDefault: true
            }
        ]
        filterOnGroup: "display"

        // Sets each row's membership of "display"; runs of equal membership are applied at once.
        function updateFilter() {
            const searchTerm = componentListView.searchText.toLowerCase().replace(/\s/g, "")
            const controller = componentListView.componentListController
            const filterMode = controller ? controller.filterMode : "all"
            const count = items.count
            let runStart = 0
            let runValue = false
            for (let i = 0; i < count; ++i) {
                const entry = items.get(i)
                const passes = componentListView.rowPasses(entry.model.itemData, filterMode, searchTerm)
                if (i === 0) {
                    runValue = passes
                } else if (passes !== runValue) {
                    applyRun(runStart, i - runStart, runValue)
                    runStart = i
                    runValue = passes
                }
            }
            if (count > 0)
                applyRun(runStart, count - runStart, runValue)
        }

        function applyRun(start, length, shown) {
            if (shown)
                items.addGroups(start, length, "display")
            else
                items.removeGroups(start, length, "display")
        }

        delegate: Item {
            id: delegateRoot

            required property var itemData
            required property int index

            width: componentList.cellWidth
            height: componentList.cellHeight

            ComponentListItem {
                objectName: "componentListItem"
                anchors.centerIn: parent
                width: componentList.cellWidth - AppStyle.spacing.md
                height: componentList.cellHeight - AppStyle.spacing.md
                itemData: delegateRoot.itemData
                searchText: componentListView.searchText
                exportStatus: {
                    const data = delegateRoot.itemData
                    if (!data || !data.componentId)
                        return null
                    const entry = componentListView.exportStatusMap[data.componentId]
                    return entry ? entry : null
                }

                onDeleteClicked: {
                    if (delegateRoot.itemData && componentListView.componentListController)
                        componentListView.componentListController.removeComponentById(delegateRoot.itemData.componentId)
                }
                onRetryClicked: {
                    if (delegateRoot.itemData && componentListView.componentListController)
                        componentListView.componentListController.refreshComponentInfo(delegateRoot.index)
                }
                onDescriptionEditRequested: (componentId, description) => {
                    componentListView.descriptionEditRequested(componentId, description)
                }
            }
        }
    }

    ColumnLayout {
        id: listLayout
        width: componentListView.width
        spacing: 0

        GridView {
            id: componentList
            objectName: "componentGrid"

            Layout.fillWidth: true
            Layout.preferredHeight: ResponsiveHelper.isShortWindow ? 200 : ResponsiveHelper.responsive(240, 300, 360, 400)
            Layout.topMargin: AppStyle.spacing.md
            clip: true
            cacheBuffer: 500
            reuseItems: true

            cellWidth: {
                const w = width - AppStyle.spacing.md
                const minCellW = ResponsiveHelper.responsive(260, 220, 230, 250)
                const columns = Math.max(1, Math.floor(w / minCellW))
                return Math.max(1, Math.floor(w / columns))
            }
            // A tile needs 64 px: its 48 px picture and two 8 px margins, in every window height.
            cellHeight: 76
            flow: GridView.FlowLeftToRight
            layoutDirection: Qt.LeftToRight
            model: visualModel

            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            onMovingChanged: {
                if (componentListView.componentListController)
                    componentListView.componentListController.setScrolling(moving)
            }
        }
    }
}
