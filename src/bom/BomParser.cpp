#include "bom/BomParser.h"

#include "bom/XlsxDocument.h"
#include "model/ComponentId.h"
#include "utils/InvisibleCharacters.h"
#include "utils/TextUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <utility>

namespace Corvane {

namespace {

// Splits CSV text into fields as RFC 4180 reads it, a line at a time: a record goes on over the
// next line while a quoted field is open. Each field is handed over as soon as it ends.
class CsvFieldScanner
{
public:
    template<typename FieldHandler>
    void scanLine(QStringView line, qint64 lineNumber, FieldHandler &&takeField)
    {
        if (m_inQuotes)
            m_field.append(QLatin1Char('\n'));
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (m_inQuotes) {
                if (c != QLatin1Char('"')) {
                    m_field.append(c);
                } else if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    m_field.append(c); // "" stands for one quote
                    ++i;
                } else {
                    m_inQuotes = false;
                }
            } else if (c == QLatin1Char(',')) {
                takeField(m_field);
                m_field.clear();
                m_fieldStarted = false;
            } else if (c == QLatin1Char('"') && !m_fieldStarted) {
                m_inQuotes = true;
                m_fieldStarted = true;
                m_quoteLine = lineNumber;
            } else {
                // A quote inside a field (Screw 1/4" long) is text, as in spreadsheet programs.
                m_field.append(c);
                m_fieldStarted = true;
            }
        }
        if (!m_inQuotes)
            finishRecord(takeField);
    }

    // Hands over a field still open at the end of the text.
    template<typename FieldHandler>
    void finish(FieldHandler &&takeField)
    {
        if (m_inQuotes)
            finishRecord(takeField);
    }

    bool quoteOpen() const { return m_inQuotes; }
    qint64 quoteLine() const { return m_quoteLine; }

private:
    template<typename FieldHandler>
    void finishRecord(FieldHandler &&takeField)
    {
        takeField(m_field);
        m_field.clear();
        m_fieldStarted = false;
        m_inQuotes = false;
    }

    QString m_field;
    bool m_fieldStarted = false; // a character or an opening quote of the field was seen
    bool m_inQuotes = false;
    qint64 m_quoteLine = 0; // line (from 1) of the last opening quote
};

} // namespace

BomParser::BomParser(QObject *parent)
    : QObject(parent)
{}

QStringList BomParser::parse(const QString &filePath)
{
    qDebug() << "BomParser: Parsing file:" << filePath;
    m_refusal = LineFileReader::Result();
    m_problem = ReadProblem();
    m_ids.clear();
    m_seen.clear();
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
    QSet<QString> seen;
    // The text is searched as it looks: an invisible character inside a part number does not
    // cut it in two, and a mark drawn on its last digit (a combining accent) makes it none.
    const QString visibleText = withoutInvisibleCharacters(text);
    QRegularExpressionMatchIterator it = searchPattern.globalMatch(visibleText);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString candidate = match.captured(0);
        if (!isValidComponentId(candidate))
            continue;
        qsizetype length = 1;
        if (match.capturedEnd(0) < visibleText.size() &&
            isVisibleMark(codePointAt(visibleText, match.capturedEnd(0), &length)))
            continue;
        QString id = candidate.toUpper();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(std::move(id));
    }
    return ids;
}

QStringList BomParser::splitCsvLine(const QString &line)
{
    QStringList fields;
    const auto takeField = [&fields](const QString &field) { fields.append(field); };
    CsvFieldScanner scanner;
    qint64 lineNumber = 0;
    for (const QStringView part : QStringView(line).split(QLatin1Char('\n')))
        scanner.scanLine(part, ++lineNumber, takeField);
    scanner.finish(takeField);
    return fields;
}

QStringList BomParser::parseCsvFile(const QString &filePath)
{
    CsvFieldScanner scanner;
    qint64 currentLine = 0;
    qint64 tabLine = 0;
    const auto takeField = [this, &currentLine, &tabLine](const QString &field) {
        addIdFromCell(field);
        if (tabLine == 0 && holdsPartNumberBetweenTabs(field))
            tabLine = currentLine;
    };
    const LineFileReader::Result file = LineFileReader::forEachLine(
        filePath, [&scanner, &takeField, &currentLine](QStringView line, qint64 lineNumber) {
            currentLine = lineNumber;
            scanner.scanLine(line, lineNumber, takeField);
        });
    if (file.status != LineFileReader::Status::Ok) {
        if (file.status == LineFileReader::Status::CannotOpen) {
            qWarning() << "BomParser: Failed to open CSV:" << file.errorText;
        } else {
            qWarning() << "BomParser: Refused" << filePath
                       << "(too large, a line too long or broken UTF-16)";
        }
        m_refusal = file;
        return {};
    }
    // A quote that opens a field and is never closed makes the rest of the file one field:
    // which of the rows after it were meant as rows cannot be known, so nothing is taken.
    if (scanner.quoteOpen()) {
        qWarning().noquote() << QStringLiteral("BomParser: Unclosed quote opened on line %1 of %2; "
                                               "no part number of the file was taken")
                                    .arg(scanner.quoteLine())
                                    .arg(filePath);
        m_problem.kind = ReadProblem::Kind::UnclosedQuote;
        m_problem.line = scanner.quoteLine();
        return {};
    }
    // Only the comma separates fields: a part number between tabs does not stand alone in its
    // field. The file was saved with tabs between its fields, and those it holds would be taken
    // in part or not at all: none is taken, and the first such line is named.
    if (tabLine > 0) {
        qWarning().noquote() << QStringLiteral("BomParser: Line %1 of %2 holds a part number "
                                               "between tabs, which do not separate fields; no "
                                               "part number of the file was taken")
                                    .arg(tabLine)
                                    .arg(filePath);
        m_problem.kind = ReadProblem::Kind::TabSeparated;
        m_problem.line = tabLine;
        m_ids.clear();
        m_seen.clear();
        return {};
    }
    return std::exchange(m_ids, {});
}

QStringList BomParser::parseExcelFile(const QString &filePath)
{
    XlsxDocument document(filePath);
    if (!document.isLoadPackage()) {
        qWarning() << "BomParser: Failed to load Excel file" << filePath;
        m_problem.kind = ReadProblem::Kind::NotWorkbook;
        m_problem.workbook = document.problem();
        return {};
    }
    // A problem of the whole workbook or of the shared strings is known before any sheet is
    // read, also in a workbook without sheets.
    if (document.problem().kind != XlsxDocument::Problem::Kind::None) {
        qWarning() << "BomParser: Workbook" << filePath
                   << "cannot be read whole; no part number of the file was taken";
        m_problem.kind = ReadProblem::Kind::WorkbookUnreadable;
        m_problem.workbook = document.problem();
        return {};
    }

    // The sheets are streamed, and only the cells that hold a part number are kept, with their
    // place: a sheet hands its cells over in the order of its XML, and its part numbers are
    // taken row-major.
    struct PlacedId
    {
        quint64 place;
        QString id;
    };
    QList<PlacedId> sheetIds;
    // Sheets by their place in the workbook, not by name: two sheets may share one.
    for (qsizetype sheet = 0; sheet < document.sheetCount(); ++sheet) {
        sheetIds.clear();
        const bool whole = document.readSheet(sheet, [&sheetIds](int row, int column,
                                                                 const QVariant &value) {
            QString id = componentIdOfCell(value.toString());
            if (!id.isEmpty())
                sheetIds.append({(quint64(quint32(row)) << 32) | quint32(column), std::move(id)});
        });
        if (!whole) {
            const XlsxDocument::Problem &problem = document.problem();
            m_problem.sheet = problem.sheet;
            if (problem.kind == XlsxDocument::Problem::Kind::CellsPastBounds) {
                qWarning() << "BomParser: Sheet" << problem.sheet << "of" << filePath
                           << "is past the reader's bounds; no part number of the file was taken";
                m_problem.kind = ReadProblem::Kind::SheetTooLarge;
            } else {
                qWarning() << "BomParser: Workbook" << filePath
                           << "cannot be read whole; no part number of the file was taken";
                m_problem.kind = ReadProblem::Kind::WorkbookUnreadable;
                m_problem.workbook = problem;
            }
            m_ids.clear();
            m_seen.clear();
            return {};
        }
        std::stable_sort(sheetIds.begin(), sheetIds.end(),
                         [](const PlacedId &a, const PlacedId &b) { return a.place < b.place; });
        for (PlacedId &placed : sheetIds)
            addId(std::move(placed.id));
    }
    return std::exchange(m_ids, {});
}

namespace {

// The texts of the BOM reader, in the translation context "BomParser".
QString bomParserText(const char *source)
{
    return QCoreApplication::translate("BomParser", source);
}

// How the results of a workbook's formulas come to be stored with them, each its own.
QString recalculationText()
{
    return bomParserText("请在电子表格程序中重新计算全部公式后保存该工作簿 (LibreOffice: 数据 ▸ "
                         "计算 ▸ 无条件重新计算，即 Data ▸ Calculate ▸ Recalculate Hard)");
}

// Why a cell's value cannot be found.
QString cellFaultText(const XlsxDocument::Problem &read)
{
    using CellFault = XlsxDocument::Problem::CellFault;
    switch (read.cellFault) {
    case CellFault::None:
        break;
    case CellFault::IndexInvalid:
        return bomParserText("共享字符串索引 \"%1\" 不是非负整数")
            .arg(escapeControlCharacters(read.value));
    case CellFault::IndexPastTable:
        return bomParserText("共享字符串索引 %1 超出共享字符串表 (共 %2 项)")
            .arg(escapeControlCharacters(read.value.trimmed()), QString::number(read.count));
    case CellFault::NoSharedStrings:
        return bomParserText("它引用共享字符串，但工作簿中没有共享字符串");
    case CellFault::FormulaWithoutResult:
        return bomParserText("它是可能给出元器件编号的公式，但文件中没有保存公式的结果；%1")
            .arg(recalculationText());
    case CellFault::FormulaResultUntrusted:
        return bomParserText(
                   "它是可能给出元器件编号的公式，而工作簿要求在打开时重新计算，因此文件中"
                   "保存的结果不可信；%1")
            .arg(recalculationText());
    case CellFault::FormulaResultNotItsOwn:
        return bomParserText(
                   "它是可能给出元器件编号的公式，而文件中为它保存的结果 \"%1\" 不是这个公式"
                   "能给出的值，不可能是它的结果；%2")
            .arg(escapeControlCharacters(read.value), recalculationText());
    case CellFault::ValueHasElement:
        return bomParserText("它的值中含有元素 <%1>，而单元格的值只能是文本")
            .arg(escapeControlCharacters(read.value));
    case CellFault::TextTooLong:
        return bomParserText("它的文本长于 %1 MiB，远长于任何含有元器件编号的文本")
            .arg(QString::number(XlsxDocument::MaxTextBytes / (1024 * 1024)));
    case CellFault::UnreadableEntity:
        return bomParserText("它的文本中含有无法读取的实体引用 &%1; (文件中没有声明它)，"
                             "读取时缺了它的文本就不是文件中的文本")
            .arg(escapeControlCharacters(read.value));
    }
    return QString();
}

// Why a file is no readable workbook.
QString loadFaultText(const XlsxDocument::Problem &read)
{
    using LoadFault = XlsxDocument::Problem::LoadFault;
    switch (read.loadFault) {
    case LoadFault::None:
        break;
    case LoadFault::CannotOpen:
        return bomParserText("无法打开文件: %1").arg(escapeControlCharacters(read.reason));
    case LoadFault::Empty:
        return bomParserText("文件是空的");
    case LoadFault::ZipCutOff:
        return bomParserText("文件不完整: 缺少 ZIP 压缩包末尾的目录，文件被截断或末尾已损坏");
    case LoadFault::NotZip:
        return bomParserText("它不是 ZIP 压缩包，而 .xlsx 工作簿都是");
    case LoadFault::LegacyBinary:
        return bomParserText("它是旧的二进制 Excel 格式 (.xls)，无法读取；请另存为 .xlsx");
    case LoadFault::NoWorkbookPart:
        return bomParserText("压缩包中没有 %1").arg(escapeControlCharacters(read.entry));
    case LoadFault::PartUnreadable:
        return bomParserText("%1 无法读取: %2")
            .arg(escapeControlCharacters(read.entry),
                 escapeControlCharacters(XlsxDocument::reasonText(read)));
    }
    return QString();
}

} // namespace

QString BomParser::workbookProblemText(const ReadProblem &problem)
{
    if (problem.kind == ReadProblem::Kind::NotWorkbook)
        return loadFaultText(problem.workbook);
    if (problem.kind != ReadProblem::Kind::WorkbookUnreadable)
        return QString();
    using Kind = XlsxDocument::Problem::Kind;
    const XlsxDocument::Problem &read = problem.workbook;
    const QString sheet = escapeControlCharacters(read.sheet);
    const QString entry = escapeControlCharacters(read.entry);
    const QString reason = escapeControlCharacters(XlsxDocument::reasonText(read));
    const bool sharedStrings = read.sheet.isEmpty();
    using XmlFault = XlsxDocument::Problem::XmlFault;
    const bool wholePart = read.zipMethod != 0 || read.xmlFault == XmlFault::DocumentType ||
                           read.xmlFault == XmlFault::UnsupportedEncoding ||
                           read.xmlFault == XmlFault::BadDeclaration;
    switch (read.kind) {
    case Kind::None:
    case Kind::CellsPastBounds:
        break;
    case Kind::NotAWorkbook:
        return loadFaultText(read);
    case Kind::WorkbookTooLarge:
        return bomParserText("工作簿各部分解压后合计超过 %1 MiB")
            .arg(QString::number(read.bound / (1024 * 1024)));
    case Kind::UnresolvedCell:
        return bomParserText("工作表 \"%1\" (%2) 单元格 %3 无法读取: %4")
            .arg(sheet, entry, escapeControlCharacters(read.cell), cellFaultText(read));
    case Kind::TooLarge: {
        const QString mebibytes = QString::number(read.bound / (1024 * 1024));
        return sharedStrings
                   ? bomParserText("共享字符串 (%1) 超过 %2 MiB").arg(entry, mebibytes)
                   : bomParserText("工作表 \"%1\" (%2) 超过 %3 MiB").arg(sheet, entry, mebibytes);
    }
    case Kind::Damaged:
        // A fault of the whole part (how it is packed, its encoding, its document type) is at
        // no row or string item.
        if (wholePart)
            return sharedStrings
                       ? bomParserText("共享字符串 (%1) 无法读取: %2").arg(entry, reason)
                       : bomParserText("工作表 \"%1\" (%2) 无法读取: %3").arg(sheet, entry, reason);
        if (sharedStrings)
            return bomParserText("共享字符串 (%1) 第 %2 项无法读取: %3")
                .arg(entry, QString::number(read.place), reason);
        if (read.place < 1)
            return bomParserText("工作表 \"%1\" (%2) 在第一行之前无法读取: %3")
                .arg(sheet, entry, reason);
        return bomParserText("工作表 \"%1\" (%2) 第 %3 行无法读取: %4")
            .arg(sheet, entry, QString::number(read.place), reason);
    case Kind::Missing:
        return sharedStrings ? bomParserText("共享字符串 (%1) 不在文件中").arg(entry)
                             : bomParserText("工作表 \"%1\" (%2) 不在文件中").arg(sheet, entry);
    }
    return QString();
}

QString BomParser::componentIdOfCell(const QString &cellText)
{
    // Quotes around are looked for as the cell looks, past its invisible characters and blanks;
    // inside them the same rule holds, as in a quoted CSV field.
    const QString text = withoutInvisibleCharacters(cellText).trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return componentIdOfText(QStringView(text).sliced(1, text.size() - 2));
    return componentIdOfText(text);
}

void BomParser::addIdFromCell(const QString &cellText)
{
    QString id = componentIdOfCell(cellText);
    if (!id.isEmpty())
        addId(std::move(id));
}

bool BomParser::holdsPartNumberBetweenTabs(const QString &cellText)
{
    if (!cellText.contains(QLatin1Char('\t')) || !componentIdOfCell(cellText).isEmpty())
        return false;
    const QStringList pieces = cellText.split(QLatin1Char('\t'));
    return std::any_of(pieces.cbegin(), pieces.cend(),
                       [](const QString &piece) { return !componentIdOfCell(piece).isEmpty(); });
}

void BomParser::addId(QString id)
{
    if (m_seen.contains(id))
        return;
    m_seen.insert(id);
    m_ids.append(std::move(id));
}

} // namespace Corvane
