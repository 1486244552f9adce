/*
 * Keeps the counts of a progress record in step with its item map. countStatus alone maps a status
 * to counts; recount applies it to each item from zero, while setItemStatus takes the old status
 * out and puts the new one in.
 */
#include "services/export/ExportRecords.h"

namespace Corvane {

void ExportTypeProgress::recount()
{
    completedCount = 0;
    successCount = 0;
    failedCount = 0;
    skippedCount = 0;
    inProgressCount = 0;
    for (const ExportItemStatus &item : std::as_const(itemStatuses))
        countStatus(item.status, 1);
}

void ExportTypeProgress::countStatus(int status, int delta)
{
    switch (status) {
    case ExportItemState::InProgress:
        inProgressCount += delta;
        break;
    case ExportItemState::Success:
        completedCount += delta;
        successCount += delta;
        break;
    case ExportItemState::Failed:
        completedCount += delta;
        failedCount += delta;
        break;
    case ExportItemState::Skipped:
        completedCount += delta;
        skippedCount += delta;
        break;
    // Pending adds to no count, so a waiting item shows only in totalCount.
    default:
        break;
    }
}

void ExportTypeProgress::reset(const QString &name, int total)
{
    typeName = name;
    totalCount = total;
    inProgressCount = 0;
    // The items stay, so the counts come from them: two Success and one Failed give completedCount
    // 3, whatever `total` is.
    recount();
}

void ExportTypeProgress::setItemStatus(const QString &componentId, const ExportItemStatus &status)
{
    // The counts move with the one item that changes: recounting the whole map for every item
    // made a run's cost grow with the square of its parts.
    auto it = itemStatuses.find(componentId);
    if (it == itemStatuses.end()) {
        itemStatuses.insert(componentId, status);
        countStatus(status.status, 1);
        return;
    }
    ExportItemStatus merged = status;
    for (const QString &line : std::as_const(it->diagnostics)) {
        if (!status.diagnostics.contains(line))
            merged.diagnostics.append(line);
    }
    // Runs before the item is overwritten, as it needs the old status. From InProgress to Success,
    // inProgressCount loses 1, then completedCount and successCount gain 1.
    countStatus(it->status, -1);
    countStatus(merged.status, 1);
    *it = merged;
}

void registerExportRecordTypes()
{
    qRegisterMetaType<ExportItemStatus>("Corvane::ExportItemStatus");
    qRegisterMetaType<ExportTypeProgress>("Corvane::ExportTypeProgress");
    qRegisterMetaType<PreloadProgress>("Corvane::PreloadProgress");
    qRegisterMetaType<ExportOverallProgress>("Corvane::ExportOverallProgress");
}

} // namespace Corvane
