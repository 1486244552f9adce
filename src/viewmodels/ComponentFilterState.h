#pragma once

#include <QList>
#include <QString>

namespace Corvane {

class ComponentListItemData;

// The filter mode of the component list and its counts by validation phase. The counts change
// only when recount runs, so between two count refreshes they may lag behind the rows.
class ComponentFilterState
{
public:
    // Stores the mode (any text; unknown ones behave like "all"); true when it changed.
    bool setMode(const QString &mode);
    // The count of the mode: "validating", "valid", "invalid", else total (the number of rows).
    int filteredCount(int total) const;
    // Counts the rows by phase: "validating"; "completed" or "fetching_preview"; "failed".
    // Rows in "idle" count in none. Null entries are skipped.
    void recount(const QList<ComponentListItemData *> &rows);
    bool hasRetryableFailures() const { return retryableInvalidCount > 0; }

    QString mode = QStringLiteral("all");
    int validatingCount = 0;
    int validCount = 0;
    int invalidCount = 0;
    int retryableInvalidCount = 0;
};

} // namespace Corvane
