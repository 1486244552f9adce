#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace Corvane {

// The compound-document storage names of a library's components, given in the components'
// order: each the sanitized name (sanitizeAltiumStorageName), made unique without regard to
// case by "_2", "_3", ... with the name cut so that it stays within 31 characters. A name
// costs a lookup or two however many components before it share their first 31 characters
// (a family of parts named alike): the next suffix to try is kept for each sanitized name.
class AltiumStorageNames
{
public:
    // The storage name of the next component.
    QString take(const QString &name);

private:
    // The names given so far, case-folded.
    QSet<QString> m_used;
    // For each sanitized name given, the suffix to try next: every one before it is taken,
    // and a name once taken stays taken.
    QHash<QString, int> m_nextSuffix;
};

} // namespace Corvane
