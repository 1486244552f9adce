/*
 * Holds the list's filter choice and turns the phases of the rows into the counts shown beside it.
 * setMode and recount write the fields, and filteredCount picks one of them by the stored mode.
 */
#include "viewmodels/ComponentFilterState.h"

#include "viewmodels/ComponentListItemData.h"

namespace Corvane {

bool ComponentFilterState::setMode(const QString &newMode)
{
    if (mode == newMode)
        return false;
    mode = newMode;
    return true;
}

int ComponentFilterState::filteredCount(int total) const
{
    if (mode == QLatin1String("validating"))
        return validatingCount;
    if (mode == QLatin1String("valid"))
        return validCount;
    if (mode == QLatin1String("invalid"))
        return invalidCount;
    return total;
}

void ComponentFilterState::recount(const QList<ComponentListItemData *> &rows)
{
    int validating = 0;
    int valid = 0;
    int invalid = 0;
    int retryable = 0;
    for (const ComponentListItemData *row : rows) {
        if (!row)
            continue;
        const QString phase = row->validationPhase();
        if (phase == QLatin1String("validating")) {
            ++validating;
        } else if (phase == QLatin1String("completed") ||
                   phase == QLatin1String("fetching_preview")) {
            ++valid;
        } else if (phase == QLatin1String("failed")) {
            ++invalid;
            // retryableInvalidCount is a part of invalidCount: three failed rows of which one is
            // retryable give 3 and 1.
            if (row->retryable())
                ++retryable;
        }
    }
    // The old counts are replaced, not added to, so a second run over the same rows gives the same
    // numbers.
    validatingCount = validating;
    validCount = valid;
    invalidCount = invalid;
    retryableInvalidCount = retryable;
}

} // namespace Corvane
