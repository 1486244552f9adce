#pragma once

#include "bom/XlsxDocument.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace Corvane {

class XlsxPackage;

// The shared strings of a workbook (xl/sharedStrings.xml), the texts its cells name by their
// index, read streaming and kept as UTF-8.
class XlsxSharedStrings
{
public:
    using Problem = XlsxDocument::Problem;

    // Reads the shared strings of `entryPath` from `package`; `named`: the relationships name
    // the part, which must then be there. What kept them from being read whole is problem().
    void read(XlsxPackage &package, const QString &entryPath, bool named);

    const Problem &problem() const { return m_problem; }
    // Whether the package holds a shared-strings part (even one without items).
    bool exists() const { return m_exists; }
    qsizetype count() const { return m_starts.size(); }
    // Whether the item at `index` was too long to keep (XlsxDocument::MaxTextBytes).
    bool isCut(qsizetype index) const { return m_cut.contains(index); }
    // The text of the item at `index` (< count()).
    QString at(qsizetype index) const;

private:
    Problem m_problem;
    // The shared strings as UTF-8, one after another; item i spans from m_starts[i] to the next
    // start (or the end).
    QByteArray m_text;
    QList<quint32> m_starts;
    // The items whose text was too long to keep, kept as empty texts.
    QSet<qsizetype> m_cut;
    bool m_exists = false;
};

} // namespace Corvane
