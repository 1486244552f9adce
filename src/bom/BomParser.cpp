#include "bom/BomParser.h"

#include "bom/XlsxDocument.h"
#include "model/ComponentId.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

#include <limits>

namespace Corvane {

namespace {

// Follows the quoting of a CSV record across the lines appended to it. Lines are joined with
// "\n", so an escaped quote ("") never spans two lines and each line can be scanned once.
struct QuoteScanner
{
    qsizetype openedAt = -1; // position in the record of the quote left open, or -1

    void scan(const QString &line, qsizetype offset)
    {
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line.at(i) != QLatin1Char('"'))
                continue;
            if (openedAt < 0) {
                openedAt = offset + i;
            } else if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                ++i; // escaped quote
            } else {
                openedAt = -1;
            }
        }
    }
};

} // namespace

BomParser::BomParser(QObject *parent)
    : QObject(parent)
{}

QStringList BomParser::parse(const QString &filePath)
{
    qDebug() << "BomParser: Parsing file:" << filePath;
    m_refusal = LineFileReader::Result();
    if (!QFile::exists(filePath)) {
        qWarning() << "BomParser: File does not exist:" << filePath;
        return {};
    }

    const QString suffix = QFileInfo(filePath).suffix().toLower();
    const bool text = suffix == QLatin1String("csv") || suffix == QLatin1String("txt");
    const bool workbook = suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls");
    // A FIFO or a device would block or never end: refuse it before opening, whatever its name.
    // Workbooks bound what they unpack themselves.
    if (text || workbook) {
        m_refusal.status = LineFileReader::checkPath(
            filePath, text ? LineFileReader::MaxFileBytes : std::numeric_limits<qint64>::max(),
            &m_refusal.fileBytes);
        if (m_refusal.status != LineFileReader::Status::Ok) {
            qWarning() << "BomParser: Refused" << filePath << "(not a regular file or too large)";
            return {};
        }
    }

    QStringList ids;
    if (text)
        ids = parseCsvFile(filePath);
    else if (workbook)
        ids = parseExcelFile(filePath);
    else
        qWarning() << "BomParser: Unsupported file format:" << suffix;

    qDebug() << "BomParser: Extracted" << ids.size() << "IDs";
    return ids;
}

QStringList BomParser::extractComponentIds(const QString &text)
{
    static const QRegularExpression searchPattern(QStringLiteral("[Cc]\\d{4,}"));
    QStringList ids;
    QRegularExpressionMatchIterator it = searchPattern.globalMatch(text);
    while (it.hasNext()) {
        const QString candidate = it.next().captured(0);
        if (!isValidComponentId(candidate))
            continue;
        const QString id = candidate.toUpper();
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QStringList BomParser::splitCsvLine(const QString &line)
{
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            if (inQuotes && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field.append(QLatin1Char('"'));
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == QLatin1Char(',') && !inQuotes) {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    fields.append(field);
    return fields;
}

QStringList BomParser::parseCsvFile(const QString &filePath)
{
    LineFileReader::Result file = LineFileReader::read(filePath);
    if (file.status != LineFileReader::Status::Ok) {
        if (file.status == LineFileReader::Status::CannotOpen) {
            qWarning() << "BomParser: Failed to open CSV:" << file.errorText;
        } else {
            qWarning() << "BomParser: Refused" << filePath << "(too large or a line too long)";
        }
        m_refusal = file;
        m_refusal.lines.clear();
        return {};
    }

    QStringList ids;
    QString record;
    const auto takeRecord = [this, &ids, &record]() {
        for (const QString &field : splitCsvLine(record))
            addIdFromCell(field, ids);
        record.clear();
    };

    int lineNumber = 0;
    int recordFirstLine = 0; // physical line (from 1) where the buffered record starts
    QuoteScanner quotes;
    for (const QString &line : std::as_const(file.lines)) {
        ++lineNumber;
        if (record.isEmpty())
            recordFirstLine = lineNumber;
        else
            record.append(QLatin1Char('\n'));
        quotes.scan(line, record.size());
        record.append(line);
        if (quotes.openedAt < 0)
            takeRecord();
    }
    // An unclosed quote leaves the rest of the file as one record: say where it opened, since
    // every part number after it is lost.
    if (!record.isEmpty()) {
        if (quotes.openedAt >= 0) {
            const int openedOn =
                recordFirstLine +
                static_cast<int>(
                    QStringView(record).left(quotes.openedAt).count(QLatin1Char('\n')));
            qWarning().noquote() << QStringLiteral(
                                        "BomParser: Unclosed quote opened on line %1 of %2; the "
                                        "rest of the file was read as one field")
                                        .arg(openedOn)
                                        .arg(filePath);
        }
        takeRecord();
    }
    return ids;
}

QStringList BomParser::parseExcelFile(const QString &filePath)
{
    XlsxDocument document(filePath);
    if (!document.isLoadPackage()) {
        qWarning() << "BomParser: Failed to load Excel file";
        return {};
    }

    QStringList ids;
    for (const QString &sheetName : document.sheetNames()) {
        if (!document.selectSheet(sheetName))
            continue;
        const XlsxDocument::CellRange range = document.dimension();
        if (!range.isValid())
            continue;
        for (int row = range.firstRow; row <= range.lastRow; ++row) {
            for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
                const QVariant value = document.cellAt(row, column);
                if (value.isValid())
                    addIdFromCell(value.toString(), ids);
            }
        }
    }
    return ids;
}

void BomParser::addIdFromCell(const QString &cellText, QStringList &ids)
{
    QString text = cellText.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    if (!isValidComponentId(text))
        return;
    const QString id = text.toUpper();
    if (!ids.contains(id))
        ids.append(id);
}

} // namespace Corvane
