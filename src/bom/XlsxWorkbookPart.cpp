#include "bom/XlsxWorkbookPart.h"

#include "bom/XlsxEntryFile.h"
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
const QString DefaultSharedStringsEntry = QStringLiteral("xl/sharedStrings.xml");

// The value of the relationship-id attribute ("r:id"), whatever prefix or namespace it has.
QString relationshipId(const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    }
    return {};
}

// A relationship target of the workbook as an entry path inside the package.
QString resolveTarget(const QString &target)
{
    QString path =
        target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
    path = QDir::cleanPath(path);
    if (path.startsWith(QLatin1String("../")) || path == QLatin1String(".."))
        return {};
    return path;
}

} // namespace

bool XlsxWorkbookPart::readEntry(XlsxPackage &package, const QString &entryPath, QByteArray *data,
                                 Problem *problem)
{
    using LoadFault = Problem::LoadFault;
    const auto fail = [problem, &entryPath](LoadFault fault, const QString &reason = QString()) {
        problem->kind = Problem::Kind::NotAWorkbook;
        problem->loadFault = fault;
        problem->entry = entryPath;
        problem->reason = reason;
        return false;
    };
    const QString tooLarge = QCoreApplication::translate("XlsxDocument", "大于 %1 MiB")
                                 .arg(XlsxDocument::MaxEntrySize / (1024 * 1024));
    int zipError = UNZ_OK;
    switch (package.goToEntry(entryPath, XlsxDocument::MaxEntrySize, &zipError)) {
    case XlsxPackage::EntryLookup::Found:
        break;
    case XlsxPackage::EntryLookup::Missing:
        return fail(LoadFault::NoWorkbookPart);
    case XlsxPackage::EntryLookup::TooLarge:
        qWarning() << "XlsxDocument: Entry too large:" << entryPath;
        return fail(LoadFault::PartUnreadable, tooLarge);
    case XlsxPackage::EntryLookup::Damaged:
        return fail(LoadFault::PartUnreadable, XlsxDocument::zipErrorText(zipError));
    }
    XlsxEntryFile file(package.unzipHandle());
    if (!file.open())
        return fail(LoadFault::PartUnreadable, XlsxDocument::zipErrorText(file.zipError()));
    // The size in the header may lie: never read more than the limit.
    data->clear();
    char block[64 * 1024];
    qint64 count = 0;
    while (data->size() <= XlsxDocument::MaxEntrySize &&
           (count = file.read(block, qMin<qint64>(sizeof block, XlsxDocument::MaxEntrySize + 1 -
                                                                    data->size()))) > 0)
        data->append(block, count);
    // The two parts read whole come first and stay far inside the bound of the whole workbook,
    // which counts them.
    *package.inflatedBytes() += data->size();
    const bool tooMuch = data->size() > XlsxDocument::MaxEntrySize;
    file.close();
    zipError = file.zipError();
    if (tooMuch || zipError != UNZ_OK) {
        qWarning() << "XlsxDocument: Failed to read entry:" << entryPath;
        data->clear();
        return fail(LoadFault::PartUnreadable,
                    tooMuch ? tooLarge : XlsxDocument::zipErrorText(zipError));
    }
    return true;
}

bool XlsxWorkbookPart::read(XlsxPackage &package, Problem *problem)
{
    package.indexEntries({WorkbookEntry, WorkbookRelsEntry});
    QByteArray workbookXml;
    if (!readEntry(package, WorkbookEntry, &workbookXml, problem))
        return false;
    const auto unreadable = [problem](const QString &entry, const QString &reason) {
        problem->kind = Problem::Kind::NotAWorkbook;
        problem->loadFault = Problem::LoadFault::PartUnreadable;
        problem->entry = entry;
        problem->reason = reason;
        return false;
    };

    // Relationship id -> entry path, and the shared strings part when named there. Without
    // relationships no sheet can be found: each is then reported missing.
    QHash<QString, QString> targets;
    m_sharedStringsEntry = DefaultSharedStringsEntry;
    m_sharedStringsNamed = false;
    QByteArray relsXml;
    Problem relsProblem;
    if (readEntry(package, WorkbookRelsEntry, &relsXml, &relsProblem)) {
        QXmlStreamReader xml(relsXml);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement ||
                xml.name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString target = resolveTarget(attributes.value("Target").toString());
            if (target.isEmpty())
                continue;
            targets.insert(attributes.value("Id").toString(), target);
            if (attributes.value("Type").endsWith(QLatin1String("/sharedStrings"))) {
                m_sharedStringsEntry = target;
                m_sharedStringsNamed = true;
            }
        }
        if (xml.hasError())
            return unreadable(WorkbookRelsEntry, xml.errorString());
    } else if (relsProblem.loadFault != Problem::LoadFault::NoWorkbookPart) {
        *problem = relsProblem;
        return false;
    }

    QXmlStreamReader xml(workbookXml);
    bool sawWorkbook = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("workbook"))
            sawWorkbook = true;
        else if (xml.name() == QLatin1String("sheet")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            Sheet sheet;
            sheet.name = attributes.value("name").toString();
            sheet.relationshipId = relationshipId(attributes);
            sheet.entryPath = targets.value(sheet.relationshipId);
            m_sheets.append(sheet);
        } else if (xml.name() == QLatin1String("calcPr")) {
            const QStringView fullCalculation = xml.attributes().value("fullCalcOnLoad");
            m_recalculatedOnLoad =
                fullCalculation == QLatin1String("1") || fullCalculation == QLatin1String("true");
        }
    }
    if (xml.hasError())
        return unreadable(WorkbookEntry, xml.errorString());
    if (!sawWorkbook)
        return unreadable(WorkbookEntry,
                          QCoreApplication::translate("XlsxDocument", "其中没有 <workbook> 元素"));
    return true;
}

} // namespace Corvane
