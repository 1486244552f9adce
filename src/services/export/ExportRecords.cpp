#include "services/export/ExportRecords.h"

namespace Corvane {

void ExportTypeProgress::recount()
{
    completedCount = 0;
    successCount = 0;
    failedCount = 0;
    skippedCount = 0;
    inProgressCount = 0;
    for (const ExportItemStatus &item : std::as_const(itemStatuses)) {
        switch (item.status) {
        case ExportItemState::InProgress:
            ++inProgressCount;
            break;
        case ExportItemState::Success:
            ++completedCount;
            ++successCount;
            break;
        case ExportItemState::Failed:
            ++completedCount;
            ++failedCount;
            break;
        case ExportItemState::Skipped:
            ++completedCount;
            ++skippedCount;
            break;
        default:
            break;
        }
    }
}

void ExportTypeProgress::reset(const QString &name, int total)
{
    typeName = name;
    totalCount = total;
    inProgressCount = 0;
    recount();
}

void ExportTypeProgress::setItemStatus(const QString &componentId, const ExportItemStatus &status)
{
    ExportItemStatus merged = status;
    const auto old = itemStatuses.constFind(componentId);
    if (old != itemStatuses.constEnd()) {
        for (const QString &line : old->diagnostics) {
            if (!status.diagnostics.contains(line))
                merged.diagnostics.append(line);
        }
    }
    itemStatuses.insert(componentId, merged);
    recount();
}

void registerExportRecordTypes()
{
    qRegisterMetaType<ExportItemStatus>("Corvane::ExportItemStatus");
    qRegisterMetaType<ExportTypeProgress>("Corvane::ExportTypeProgress");
    qRegisterMetaType<PreloadProgress>("Corvane::PreloadProgress");
    qRegisterMetaType<ExportOverallProgress>("Corvane::ExportOverallProgress");
}

} // namespace Corvane
