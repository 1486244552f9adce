/*
 * Opens a workbook once, then hands out the cells of one sheet at a time, and turns what went
 * wrong into text in the current language. The constructor runs readWorkbook(), which fills the
 * package, the sheet list and the shared strings that each later scan leans on. Both selectSheet()
 * and readSheet() go through scanSheet(); the first stores the cells in a hash, the second passes
 * them straight to the caller. A scan starts by resetting the sheet problem, so problem() speaks
 * of the last scan unless a fault of the load, the whole workbook or the shared strings takes
 * precedence.
 */
#include "bom/XlsxDocument.h"

#include "bom/XlsxPackage.h"
#include "bom/XlsxSharedStrings.h"
#include "bom/XlsxSheetReader.h"
#include "bom/XlsxWorkbookPart.h"

#include <QCoreApplication>

#include <algorithm>

namespace Corvane {

namespace {

quint64 cellKey(int row, int column)
{
    // The row fills the upper 32 bits, so keys sorted as numbers run row by row and, within a row,
    // from left to right; forEachCell() relies on it. Row 2, column 3 gives 2 * 2^32 + 3 =
    // 8589934595.
    return (quint64(quint32(row)) << 32) | quint32(column);
}

// The name of a compression method of the ZIP format, by its number.
QString zipMethodName(int method)
{
    switch (method) {
    case 1:
        return QStringLiteral("Shrink");
    case 2:
    case 3:
    case 4:
    case 5:
        return QStringLiteral("Reduce");
    case 6:
        return QStringLiteral("Implode");
    case 9:
        return QStringLiteral("Deflate64");
    case 10:
        return QStringLiteral("PKWARE DCL Implode");
    case 12:
        return QStringLiteral("bzip2");
    case 14:
        return QStringLiteral("LZMA");
    case 18:
        return QStringLiteral("IBM TERSE");
    case 19:
        return QStringLiteral("IBM LZ77");
    case 20:
    case 93:
        return QStringLiteral("Zstandard");
    case 94:
        return QStringLiteral("MP3");
    case 95:
        return QStringLiteral("XZ");
    case 96:
        return QStringLiteral("JPEG");
    case 97:
        return QStringLiteral("WavPack");
    case 98:
        return QStringLiteral("PPMd");
    case 99:
        return QStringLiteral("AES");
    // A number without a name here still reaches the user, since reasonText() prints the number
    // beside this text.
    default:
        return QStringLiteral("?");
    }
}

} // namespace

QString XlsxDocument::zipErrorText(int zipError)
{
    return QCoreApplication::translate("XlsxDocument", "压缩数据损坏 (zip 错误 %1)").arg(zipError);
}

QString XlsxDocument::shownName(QStringView name)
{
    if (name.size() <= MaxShownNameLength)
        return name.toString();
    // Cut between two characters, never inside one.
    qsizetype end = MaxShownNameLength;
    // Sizes count UTF-16 units, and a character outside the basic plane takes two. When the 80th
    // unit is the first half of such a pair, 79 units are kept.
    if (name.at(end - 1).isHighSurrogate())
        --end;
    return name.first(end).toString() + QStringLiteral("…");
}

QString XlsxDocument::reasonText(const Problem &problem)
{
    // The first test that matches decides the text, so a more specific cause stands before the
    // general XML faults and the recorded reason comes last.
    if (problem.zipMethod != 0)
        return QCoreApplication::translate("XlsxDocument",
                                           "以压缩方法 %1 (%2) 打包，本程序无法解压这种方法")
            .arg(QString::number(problem.zipMethod), zipMethodName(problem.zipMethod));
    if (problem.zipFailed)
        return zipErrorText(problem.zipError);
    if (problem.kind == Problem::Kind::NotAWorkbook && problem.bound > 0)
        return QCoreApplication::translate("XlsxDocument", "大于 %1 MiB")
            .arg(problem.bound / (1024 * 1024));
    // Qt's reader gives this text (in English); this program's catalogue translates it.
    static const char endedEarly[] = QT_TRANSLATE_NOOP("QXmlStream", "Premature end of document.");
    if (problem.endedEarly)
        return QCoreApplication::translate("QXmlStream", endedEarly);
    if (problem.elementInText)
        return QCoreApplication::translate("XlsxDocument", "文本中含有元素 <%1>")
            .arg(problem.value);
    if (problem.pieceTooLong)
        return QCoreApplication::translate("XlsxDocument",
                                           "其中一段 XML (标记、注释或 CDATA 段) 长于 %1 MiB")
            .arg(MaxTextBytes / (1024 * 1024));
    // There is no default case: None leaves the switch and ends at the recorded reason.
    switch (problem.xmlFault) {
    case Problem::XmlFault::None:
        break;
    case Problem::XmlFault::NotWellFormed:
        return QCoreApplication::translate("XlsxDocument", "XML 格式不正确 (XML 第 %1 行第 %2 列)")
            .arg(QString::number(problem.line), QString::number(problem.column));
    case Problem::XmlFault::UndeclaredEntity:
        return QCoreApplication::translate("XlsxDocument",
                                           "其中含有无法读取的实体引用 &%1; (文件中没有声明它)")
            .arg(problem.value);
    case Problem::XmlFault::DocumentType:
        return QCoreApplication::translate(
            "XlsxDocument", "其中含有文档类型声明 (DTD)，而工作簿的各部分都不含 DTD");
    case Problem::XmlFault::UnsupportedEncoding:
        return QCoreApplication::translate("XlsxDocument", "它声明的编码 %1 无法读取")
            .arg(problem.value);
    case Problem::XmlFault::BadlyEncoded:
        return QCoreApplication::translate("XlsxDocument", "其中含有不是 %1 编码文本的字节")
            .arg(problem.value);
    case Problem::XmlFault::BadDeclaration:
        return QCoreApplication::translate("XlsxDocument", "其 XML 声明无法读取");
    }
    return problem.reason;
}

XlsxDocument::XlsxDocument(const QString &filePath)
    : m_package(std::make_unique<XlsxPackage>(filePath))
    , m_workbook(std::make_unique<XlsxWorkbookPart>())
    , m_sharedStrings(std::make_unique<XlsxSharedStrings>())
{
    // Called in the body, not the initializer list, because it writes to m_loadProblem, which is
    // declared after m_loaded and would not be constructed yet. The three parts exist even when
    // loading fails, so the accessors have an object to ask.
    m_loaded = readWorkbook();
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
XlsxDocument::~XlsxDocument() = default;

qsizetype XlsxDocument::sheetCount() const
{
    return m_workbook->sheets().size();
}

bool XlsxDocument::isLoadPackage() const
{
    return m_loaded;
}

QStringList XlsxDocument::sheetNames() const
{
    QStringList names;
    for (const XlsxWorkbookPart::Sheet &sheet : m_workbook->sheets())
        names.append(sheet.name);
    return names;
}

const XlsxDocument::Problem &XlsxDocument::problem() const
{
    // The result refers to a member, not a copy: a reference to the sheet's problem changes with
    // the next scan.
    if (m_loadProblem.kind != Problem::Kind::None)
        return m_loadProblem;
    if (m_package->workbookProblem().kind != Problem::Kind::None)
        return m_package->workbookProblem();
    return m_sharedStrings->problem().kind != Problem::Kind::None ? m_sharedStrings->problem()
                                                                  : m_sheetProblem;
}

bool XlsxDocument::selectSheet(const QString &name)
{
    const QList<XlsxWorkbookPart::Sheet> &sheets = m_workbook->sheets();
    for (qsizetype index = 0; index < sheets.size(); ++index) {
        if (sheets.at(index).name == name) {
            // Cleared only once the name is found, so an unknown name leaves the current sheet as
            // it was. The scan's own result is dropped: true means the sheet exists, and problem()
            // tells whether it was read whole.
            m_cells.clear();
            m_range = {};
            scanSheet(index, [this](int row, int column, const QVariant &value) {
                storeCell(row, column, value);
            });
            return true;
        }
    }
    return false;
}

bool XlsxDocument::readSheet(const QString &name, const CellHandler &cell)
{
    const QList<XlsxWorkbookPart::Sheet> &sheets = m_workbook->sheets();
    for (qsizetype index = 0; index < sheets.size(); ++index) {
        if (sheets.at(index).name == name)
            return scanSheet(index, cell);
    }
    return false;
}

bool XlsxDocument::readSheet(qsizetype index, const CellHandler &cell)
{
    // A bad index returns before scanSheet(), so problem() still tells of the scan before.
    if (index < 0 || index >= m_workbook->sheets().size())
        return false;
    return scanSheet(index, cell);
}

XlsxDocument::CellRange XlsxDocument::dimension() const
{
    return m_range;
}

QVariant XlsxDocument::cellAt(int row, int column) const
{
    // A missing key gives an invalid QVariant and adds nothing to the hash.
    return m_cells.value(cellKey(row, column));
}

QString XlsxDocument::cellReference(int row, int column)
{
    QString letters;
    // Letters count from A = 1 with no zero digit, hence the c - 1. Column 28 gives 27 % 26 = 1,
    // "B", then 27 / 26 = 1, "A": "AB". Column 26 gives "Z" and stops.
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QLatin1Char(char('A' + (c - 1) % 26)));
    return letters + QString::number(row);
}

bool XlsxDocument::parseCellReference(const QString &reference, int *row, int *column)
{
    qsizetype i = 0;
    int col = 0;
    // At most three letters are taken; a fourth lands among the digits and is refused. "AB12"
    // gives 1, then 1 * 26 + 2 = 28. "ZZZ" gives 18278, past MaxColumns, so success here does not
    // mean the cell lies within the bounds.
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
    // Seven digits hold the last row, 1048576, and at most 9999999, which fits an int, so toInt()
    // cannot overflow.
    if (digits.size() > 7)
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int r = digits.toInt();
    // Rows count from 1, so "A0" is refused. The outputs are written only on success.
    if (r <= 0)
        return false;
    *row = r;
    *column = col;
    return true;
}

bool XlsxDocument::readWorkbook()
{
    if (!m_package->open(&m_loadProblem) || !m_workbook->read(*m_package, &m_loadProblem))
        return false;
    // The parts still to be read, each as often as it will be: sheets that all name one part
    // read it once for each.
    QHash<QString, qint64> reads; // lower-case entry path -> times read
    // Keys are in lower case so that paths differing only in case add up: two sheets naming
    // "a.xml" and "A.xml" count as two reads of one part.
    reads[m_workbook->sharedStringsEntry().toLower()] += 1;
    for (const XlsxWorkbookPart::Sheet &sheet : m_workbook->sheets()) {
        if (!sheet.entryPath.isEmpty())
            reads[sheet.entryPath.toLower()] += 1;
    }
    // The outcome does not change the return value: true means the sheet list is known, even if
    // the shared strings were not read.
    if (m_package->partsFitTheBound(reads))
        m_sharedStrings->read(*m_package, m_workbook->sharedStringsEntry(),
                              m_workbook->sharedStringsNamed());
    return true;
}

bool XlsxDocument::scanSheet(qsizetype index, const CellHandler &cell)
{
    // Reset before the early return, so that no earlier sheet's problem outlives a new request.
    m_sheetProblem = Problem();
    // Past the bound of the whole workbook nothing more is read. The text cells of every sheet
    // are in the shared strings: without them none is read whole.
    if (m_package->workbookProblem().kind != Problem::Kind::None ||
        m_sharedStrings->problem().kind != Problem::Kind::None)
        return false;
    XlsxSheetReader reader(*m_package, *m_sharedStrings, m_workbook->recalculatedOnLoad());
    // The index is not checked here; each caller has done so.
    return reader.read(m_workbook->sheets().at(index), cell, m_sheetProblem);
}

void XlsxDocument::storeCell(int row, int column, const QVariant &value)
{
    m_cells.insert(cellKey(row, column), value);
    // The first cell sets the range, since a minimum taken with the initial zeros would stay 0. B3
    // followed by D2 gives rows 2 to 3 and columns 2 to 4.
    if (!m_range.isValid()) {
        m_range = {row, row, column, column};
        return;
    }
    m_range.firstRow = qMin(m_range.firstRow, row);
    m_range.lastRow = qMax(m_range.lastRow, row);
    m_range.firstColumn = qMin(m_range.firstColumn, column);
    m_range.lastColumn = qMax(m_range.lastColumn, column);
}

void XlsxDocument::forEachCell(const std::function<void(const QVariant &value)> &cell) const
{
    // A hash has no order of its own, so the keys are copied and sorted.
    QList<quint64> keys = m_cells.keys();
    std::sort(keys.begin(), keys.end());
    for (const quint64 key : std::as_const(keys))
        cell(m_cells.value(key));
}

} // namespace Corvane
