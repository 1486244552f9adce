/*
 * Streams the string items of a package entry into one UTF-8 buffer, noting where each begins, and
 * gives single items back by index. read() opens the entry and walks the XML for <si> elements;
 * at() later cuts an item out between two neighbouring starts. The buffer, the starts and the set
 * of cut indexes belong together, so a failed read empties all three. The outcome is kept in the
 * object rather than returned, so a caller has to look at problem() after read().
 */
#include "bom/XlsxSharedStrings.h"

#include "bom/XlsxEntryFile.h"
#include "bom/XlsxEntryStream.h"
#include "bom/XlsxPackage.h"
#include "bom/XlsxXmlText.h"

#include <QDebug>
#include <QXmlStreamReader>

#include <limits>

namespace Corvane {

void XlsxSharedStrings::read(XlsxPackage &package, const QString &entryPath, bool named)
{
    Problem &problem = m_problem;
    problem.entry = XlsxDocument::shownName(entryPath);
    int zipError = UNZ_OK;
    XlsxEntryFile file(package.unzipHandle());
    const XlsxPackage::EntryLookup found =
        file.openEntry(package, entryPath, XlsxDocument::MaxStreamedEntrySize, &zipError);
    // A part that is there but cannot be read still counts as existing; only Missing leaves this
    // false.
    m_exists = found != XlsxPackage::EntryLookup::Missing;
    switch (found) {
    case XlsxPackage::EntryLookup::Found:
        break;
    case XlsxPackage::EntryLookup::Missing:
        // A workbook without text cells has none; one its relationships name must be there.
        if (named) {
            qWarning() << "XlsxDocument: Shared strings missing:" << problem.entry;
            problem.kind = Problem::Kind::Missing;
        }
        return;
    case XlsxPackage::EntryLookup::TooLarge:
        qWarning() << "XlsxDocument: Shared strings larger than"
                   << XlsxDocument::MaxStreamedEntrySize << "bytes:" << problem.entry;
        problem.kind = Problem::Kind::TooLarge;
        problem.bound = XlsxDocument::MaxStreamedEntrySize;
        return;
    case XlsxPackage::EntryLookup::Unpacked:
        problem.kind = Problem::Kind::Damaged;
        XlsxEntryFile::noteUnpacked(problem, package.method(entryPath));
        qWarning() << "XlsxDocument: Shared strings" << problem.entry << "packed with method"
                   << problem.zipMethod << ", which is not read";
        return;
    case XlsxPackage::EntryLookup::Damaged:
        qWarning() << "XlsxDocument: Shared strings unreadable:" << problem.entry;
        problem.kind = Problem::Kind::Damaged;
        problem.place = 1;
        XlsxEntryFile::noteZipFailure(problem, zipError);
        return;
    }

    static_assert(XlsxDocument::MaxStreamedEntrySize < std::numeric_limits<quint32>::max(),
                  "the shared strings are indexed by 32-bit offsets");
    XlsxEntryStream stream(&file, XlsxDocument::MaxStreamedEntrySize, package.inflatedBytes());
    QXmlStreamReader xml(&stream);
    QString element;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("si"))
            continue;
        bool cut = false;
        const QString text = XlsxXmlText::readStringItem(xml, &element, &cut);
        // An item that breaks off here has no start yet, so m_starts still counts just the items
        // before it.
        if (xml.hasError() || !element.isEmpty())
            break;
        // A text too long to be a part number is kept as none: a cell that names it says so.
        if (cut)
            m_cut.insert(m_starts.size());
        // A cut item gets a start too, or the indexes of the items after it would shift. Items
        // "AB", a cut one and "C" give the starts 0, 2, 2 and the buffer "ABC": item 1 spans 2 to
        // 2 and is empty.
        m_starts.append(quint32(m_text.size()));
        if (!cut)
            m_text += text.toUtf8();
    }
    file.close();
    stream.noteHowItEnded(problem, file.zipError(), xml);
    if (problem.kind == Problem::Kind::None && !element.isEmpty()) {
        problem.kind = Problem::Kind::Damaged;
        problem.elementInText = true;
        problem.value = element.left(XlsxDocument::MaxShownValueLength);
        problem.reason = XlsxDocument::reasonText(problem);
    }
    if (problem.kind == Problem::Kind::None)
        return;
    package.notePassedWorkbookBound(problem);
    // Counted from 1: after three items were kept, the fourth is the one that failed. This must be
    // taken before the lists are cleared below.
    if (problem.kind == Problem::Kind::Damaged)
        problem.place = m_starts.size() + 1;
    qWarning() << "XlsxDocument: Shared strings" << problem.entry << "not read whole at string item"
               << problem.place << ":"
               << (problem.kind == Problem::Kind::TooLarge ||
                           problem.kind == Problem::Kind::WorkbookTooLarge
                       ? QStringLiteral("larger than %1 bytes").arg(problem.bound)
                       : problem.reason);
    // A table read in part is not given out: count() falls to 0, while exists() stays true.
    m_text.clear();
    m_starts.clear();
    m_cut.clear();
}

QString XlsxSharedStrings::at(qsizetype index) const
{
    const qsizetype start = m_starts.at(index);
    const qsizetype end =
        index + 1 < m_starts.size() ? qsizetype(m_starts.at(index + 1)) : m_text.size();
    return QString::fromUtf8(m_text.constData() + start, end - start);
}

} // namespace Corvane
