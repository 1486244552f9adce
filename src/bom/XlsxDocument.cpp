#include "bom/XlsxDocument.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDebug>
#include <QDir>
#include <QXmlStreamReader>

#include <algorithm>

namespace Corvane {

namespace {

const QString WorkbookEntry = QStringLiteral("xl/workbook.xml");
const QString WorkbookRelsEntry = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString DefaultSharedStringsEntry = QStringLiteral("xl/sharedStrings.xml");

quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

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

// The text of a string item (<si> or <is>): its <t> and the <t> of its rich-text runs <r>,
// without phonetic hints (<rPh>). The reader stands on the item's start element.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    int phoneticDepth = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phoneticDepth;
            else if (xml.name() == QLatin1String("t") && phoneticDepth == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phoneticDepth;
        }
    }
    return text;
}

} // namespace

XlsxDocument::XlsxDocument(const QString &filePath)
    : m_filePath(filePath)
{
    m_loaded = readWorkbook();
    if (m_loaded && !m_sheets.isEmpty())
        readSheet(m_sheets.first().entryPath);
}

bool XlsxDocument::isLoadPackage() const
{
    return m_loaded;
}

QStringList XlsxDocument::sheetNames() const
{
    QStringList names;
    for (const Sheet &sheet : m_sheets)
        names.append(sheet.name);
    return names;
}

bool XlsxDocument::selectSheet(const QString &name)
{
    for (const Sheet &sheet : std::as_const(m_sheets)) {
        if (sheet.name == name) {
            readSheet(sheet.entryPath);
            return true;
        }
    }
    return false;
}

XlsxDocument::CellRange XlsxDocument::dimension() const
{
    return m_range;
}

QVariant XlsxDocument::cellAt(int row, int column) const
{
    return m_cells.value(cellKey(row, column));
}

bool XlsxDocument::parseCellReference(const QString &reference, int *row, int *column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < reference.size() && i < 3) {
        const QChar c = reference.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            col = col * 26 + (c.unicode() - 'A' + 1);
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            col = col * 26 + (c.unicode() - 'a' + 1);
        else
            break;
        ++i;
    }
    if (col == 0 || i == reference.size())
        return false;
    const QString digits = reference.mid(i);
    if (digits.size() > 7)
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int r = digits.toInt();
    if (r <= 0)
        return false;
    *row = r;
    *column = col;
    return true;
}

bool XlsxDocument::readEntry(const QString &entryPath, QByteArray *data) const
{
    QuaZip zip(m_filePath);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    if (!zip.setCurrentFile(entryPath, QuaZip::csInsensitive))
        return false;
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(MaxEntrySize)) {
        qWarning() << "XlsxDocument: Entry too large or unreadable:" << entryPath;
        return false;
    }
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size in the header may lie: never read more than the limit.
    *data = file.read(MaxEntrySize + 1);
    const bool ok = data->size() <= MaxEntrySize && file.getZipError() == UNZ_OK;
    file.close();
    if (!ok || file.getZipError() != UNZ_OK) {
        qWarning() << "XlsxDocument: Failed to read entry:" << entryPath;
        data->clear();
        return false;
    }
    return true;
}

bool XlsxDocument::readWorkbook()
{
    QByteArray workbookXml;
    if (!readEntry(WorkbookEntry, &workbookXml))
        return false;

    // Relationship id -> entry path, and the shared strings part when named there.
    QHash<QString, QString> targets;
    QString sharedStringsEntry = DefaultSharedStringsEntry;
    QByteArray relsXml;
    if (readEntry(WorkbookRelsEntry, &relsXml)) {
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
            if (attributes.value("Type").endsWith(QLatin1String("/sharedStrings")))
                sharedStringsEntry = target;
        }
        if (xml.hasError())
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
            sheet.entryPath = targets.value(relationshipId(attributes));
            m_sheets.append(sheet);
        }
    }
    if (xml.hasError() || !sawWorkbook)
        return false;

    readSharedStrings(sharedStringsEntry);
    return true;
}

void XlsxDocument::readSharedStrings(const QString &entryPath)
{
    QByteArray data;
    if (!readEntry(entryPath, &data))
        return; // A workbook without text cells has none.
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            m_sharedStrings.append(readStringItem(xml));
    }
    if (xml.hasError())
        qWarning() << "XlsxDocument: Malformed shared strings:" << xml.errorString();
}

void XlsxDocument::storeCell(int row, int column, const QVariant &value)
{
    if (!value.isValid())
        return;
    if (row > MaxRows || column > MaxColumns ||
        (m_cells.size() >= MaxCellsPerSheet && !m_cells.contains(cellKey(row, column)))) {
        m_sheetCut = true;
        return;
    }
    m_cells.insert(cellKey(row, column), value);
    if (!m_range.isValid()) {
        m_range = {row, row, column, column};
        return;
    }
    m_range.firstRow = qMin(m_range.firstRow, row);
    m_range.lastRow = qMax(m_range.lastRow, row);
    m_range.firstColumn = qMin(m_range.firstColumn, column);
    m_range.lastColumn = qMax(m_range.lastColumn, column);
}

void XlsxDocument::readSheet(const QString &entryPath)
{
    m_cells.clear();
    m_range = {};
    m_sheetCut = false;
    QByteArray data;
    if (entryPath.isEmpty() || !readEntry(entryPath, &data)) {
        qWarning() << "XlsxDocument: Sheet not readable:" << entryPath;
        return;
    }

    QXmlStreamReader xml(data);
    int row = 0;
    int column = 0;
    bool inSheetData = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData"))
            inSheetData = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value("r").toInt(&ok);
            row = ok && r > 0 ? r : row + 1;
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;

        const QXmlStreamAttributes attributes = xml.attributes();
        int cellRow = 0;
        int cellColumn = 0;
        if (attributes.hasAttribute("r") &&
            parseCellReference(attributes.value("r").toString(), &cellRow, &cellColumn)) {
            row = cellRow;
            column = cellColumn;
        } else {
            row = qMax(row, 1);
            ++column;
        }
        const QString type = attributes.value("t").toString();

        // Read the cell's children: <v> value, <is> inline string, <f> formula (ignored).
        QString rawValue;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v")) {
                rawValue = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = readStringItem(xml);
                hasInline = true;
            } else {
                xml.skipCurrentElement();
            }
        }

        QVariant value;
        if (type == QLatin1String("inlineStr")) {
            if (hasInline)
                value = inlineText;
        } else if (hasValue) {
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = rawValue.trimmed().toInt(&ok);
                if (ok && index >= 0 && index < m_sharedStrings.size())
                    value = m_sharedStrings.at(index);
            } else if (type == QLatin1String("b")) {
                value = rawValue.trimmed() == QLatin1String("1");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                value = rawValue;
            } else {
                bool ok = false;
                const double number = rawValue.trimmed().toDouble(&ok);
                value = ok ? QVariant(number) : QVariant(rawValue);
            }
        }
        storeCell(row, column, value);
    }
    if (xml.hasError())
        qWarning() << "XlsxDocument: Malformed sheet" << entryPath << ":" << xml.errorString();
}

void XlsxDocument::forEachCell(const std::function<void(const QVariant &value)> &cell) const
{
    QList<quint64> keys = m_cells.keys();
    std::sort(keys.begin(), keys.end());
    for (const quint64 key : std::as_const(keys))
        cell(m_cells.value(key));
}

} // namespace Corvane
