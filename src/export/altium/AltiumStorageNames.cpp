/*
 * Gives each component a storage name unique without regard to case; one object must serve a whole
 * library, since the names taken live in it.
 */
#include "export/altium/AltiumStorageNames.h"

#include "export/altium/AltiumRecordEncoding.h"

#include <algorithm>

namespace Corvane {

QString AltiumStorageNames::take(const QString &name)
{
    constexpr qsizetype maxLength = 31;
    const QString base = sanitizeAltiumStorageName(name);
    // Suffix 1 stands for the sanitized name itself.
    int suffix = m_nextSuffix.value(base, 1);
    QString candidate;
    QString folded;
    for (;; ++suffix) {
        if (suffix == 1) {
            candidate = base;
        } else {
            const QString tail = u'_' + QString::number(suffix);
            candidate = base.left(std::max<qsizetype>(maxLength - tail.size(), 1)) + tail;
        }
        folded = candidate.toCaseFolded();
        if (!m_used.contains(folded))
            break;
    }
    // For sanitized names "R_2", "R", "R", the third call finds "R_2" taken and returns "R_3".
    m_used.insert(folded);
    m_nextSuffix.insert(base, suffix + 1);
    return candidate;
}

} // namespace Corvane
