/*
 * Finds a workbook's sheets and its shared strings by streaming two XML parts: the workbook, which
 * lists the sheets with relationship ids, and the relationships, which map those ids to entry
 * paths. read() runs readPart() for each with a callback that collects what it needs, then joins
 * the two by id. readPart() does the opening, the bounds and the error reporting for both. The
 * sheet list is stored only at the very end, while the calculation flag and the shared strings
 * entry are set as their elements are met.
 */
#include "bom/XlsxWorkbookPart.h"

#include "bom/XlsxEntryFile.h"
#include "bom/XlsxEntryStream.h"
#include "bom/XlsxPackage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

namespace Corvane {

namespace {

const QString WorkbookEntry = QStringLiteral("xl/workbook.xml");
const QString WorkbookRelsEntry = QStringLiteral("xl/_rels/workbook.xml.rels");
// Stands until a relationship names the part; m_sharedStringsNamed tells the two cases apart.
const QString DefaultSharedStringsEntry = QStringLiteral("xl/sharedStrings.xml");

// The value of the relationship-id attribute ("r:id"), whatever prefix or namespace it has.
QString relationshipId(const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        // name() leaves the prefix out, so r:id="rId3" matches under any prefix, while a plain id
        // without a namespace is passed over.
        if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    }
    return {};
}

// A relationship target of the workbook as an entry path inside the package.
QString resolveTarget(const QString &target)
{
    // A target with a leading slash counts from the package root, any other from xl/, where the
    // workbook part lies: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
    // "/xl/a.xml" becomes "xl/a.xml".
    QString path =
        target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
    path = QDir::cleanPath(path);
    // After cleanPath() a leading ".." is left only when the target climbs out of the package:
    // "../a.xml" becomes "a.xml", but "../../a.xml" becomes "../a.xml" and gives an empty path.
    if (path.startsWith(QLatin1String("../")) || path == QLatin1String(".."))
        return {};
    return path;
}

} // namespace

// Works on a Problem of its own and copies it to `problem` only on failure, so success leaves the
// caller's untouched. The callback may have run for many elements before a failure shows, so what
// it collected counts only when this returns true.
bool XlsxWorkbookPart::readPart(XlsxPackage &package, const QString &entryPath,
                                const std::function<void(QXmlStreamReader &)> &startElement,
                                Problem *problem)
{
    using LoadFault = Problem::LoadFault;
    Problem read;
    read.entry = XlsxDocument::shownName(entryPath);
    // The reason is worded from `read`, so the bound, zip method or zip error must be set before
    // this is called. A missing part is not logged, since read() accepts that for the
    // relationships.
    const auto fail = [problem, &read](LoadFault fault) {
        read.kind = Problem::Kind::NotAWorkbook;
        read.loadFault = fault;
        if (fault == LoadFault::PartUnreadable) {
            read.reason = XlsxDocument::reasonText(read);
            qWarning().noquote() << "XlsxDocument: The workbook's part" << read.entry
                                 << "cannot be read:" << read.reason;
        }
        *problem = read;
        return false;
    };
    int zipError = UNZ_OK;
    switch (package.goToEntry(entryPath, XlsxDocument::MaxEntrySize, &zipError)) {
    case XlsxPackage::EntryLookup::Found:
        break;
    case XlsxPackage::EntryLookup::Missing:
        return fail(LoadFault::NoWorkbookPart);
    case XlsxPackage::EntryLookup::TooLarge:
        read.bound = XlsxDocument::MaxEntrySize;
        return fail(LoadFault::PartUnreadable);
    case XlsxPackage::EntryLookup::Unpacked:
        read.zipMethod = package.method(entryPath);
        return fail(LoadFault::PartUnreadable);
    case XlsxPackage::EntryLookup::Damaged:
        XlsxEntryFile::noteZipFailure(read, zipError);
        return fail(LoadFault::PartUnreadable);
    }
    XlsxEntryFile file(package.unzipHandle());
    // open() takes no path: it relies on goToEntry() having moved the package's handle to the
    // entry just before.
    if (!file.open()) {
        XlsxEntryFile::noteZipFailure(read, file.zipError());
        return fail(LoadFault::PartUnreadable);
    }
    // Streamed through the bound every part is read through, as the sheets are: the size in
    // the header may lie, and the XML may hold anything.
    XlsxEntryStream stream(&file, XlsxDocument::MaxEntrySize, package.inflatedBytes());
    QXmlStreamReader xml(&stream);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            startElement(xml);
    }
    file.close();
    stream.noteHowItEnded(read, file.zipError(), xml);
    if (read.kind == Problem::Kind::None)
        return true;
    // The part's own bound, past which it does not load, is said as such.
    if (read.kind == Problem::Kind::TooLarge)
        read.bound = XlsxDocument::MaxEntrySize;
    else
        read.bound = 0;
    return fail(LoadFault::PartUnreadable);
}

bool XlsxWorkbookPart::read(XlsxPackage &package, Problem *problem)
{
    package.indexEntries({WorkbookEntry, WorkbookRelsEntry});
    m_sharedStringsEntry = DefaultSharedStringsEntry;
    m_sharedStringsNamed = false;

    // Relationship id -> entry path, and the shared strings part when named there. Without
    // relationships no sheet can be found: each is then reported missing. The workbook part,
    // read first, must be there.
    QHash<QString, QString> targets;
    // Kept in the order of the workbook part; the entry paths are filled in once the relationships
    // are known.
    QList<Sheet> sheets;
    bool sawWorkbook = false;
    const bool workbookRead = readPart(
        package, WorkbookEntry,
        [this, &sheets, &sawWorkbook](QXmlStreamReader &xml) {
            if (xml.name() == QLatin1String("workbook")) {
                sawWorkbook = true;
            } else if (xml.name() == QLatin1String("sheet")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                Sheet sheet;
                sheet.name = attributes.value("name").toString();
                sheet.relationshipId = relationshipId(attributes);
                sheets.append(sheet);
            } else if (xml.name() == QLatin1String("calcPr")) {
                const QStringView fullCalculation = xml.attributes().value("fullCalcOnLoad");
                // An XML boolean may be written either way; any other value, or no attribute,
                // counts as false.
                m_recalculatedOnLoad = fullCalculation == QLatin1String("1") ||
                                       fullCalculation == QLatin1String("true");
            }
        },
        problem);
    if (!workbookRead)
        return false;
    // XML with some other root parses without an error, so this is checked apart, and the problem
    // is filled in here because readPart() succeeded.
    if (!sawWorkbook) {
        problem->kind = Problem::Kind::NotAWorkbook;
        problem->loadFault = Problem::LoadFault::PartUnreadable;
        problem->entry = WorkbookEntry;
        problem->reason = QCoreApplication::translate("XlsxDocument", "其中没有 <workbook> 元素");
        return false;
    }

    // Kept apart from the caller's problem, so that a missing relationships part, which is
    // accepted, leaves no trace there.
    Problem relsProblem;
    const bool relsRead = readPart(
        package, WorkbookRelsEntry,
        [this, &targets](QXmlStreamReader &xml) {
            if (xml.name() != QLatin1String("Relationship"))
                return;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString target = resolveTarget(attributes.value("Target").toString());
            if (target.isEmpty())
                return;
            // When an id occurs twice, the later target replaces the earlier one.
            targets.insert(attributes.value("Id").toString(), target);
            // Only the end of the type URI is compared, as the strict and transitional forms of
            // the format begin it differently.
            if (attributes.value("Type").endsWith(QLatin1String("/sharedStrings"))) {
                m_sharedStringsEntry = target;
                m_sharedStringsNamed = true;
            }
        },
        &relsProblem);
    if (!relsRead && relsProblem.loadFault != Problem::LoadFault::NoWorkbookPart) {
        *problem = relsProblem;
        return false;
    }
    // An id without a target gives an empty path; the sheet stays in the list, so that it can be
    // reported rather than dropped.
    for (Sheet &sheet : sheets)
        sheet.entryPath = targets.value(sheet.relationshipId);
    m_sheets = std::move(sheets);
    return true;
}

} // namespace Corvane
