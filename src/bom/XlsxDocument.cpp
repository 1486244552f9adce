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
    return (quint64(quint32(row)) << 32) | quint32(column);
}

} // namespace

QString XlsxDocument::zipErrorText(int zipError)
{
    return QCoreApplication::translate("XlsxDocument", "压缩数据损坏 (zip 错误 %1)").arg(zipError);
}

QString XlsxDocument::reasonText(const Problem &problem)
{
    if (problem.zipFailed)
        return zipErrorText(problem.zipError);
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
    return problem.reason;
}

XlsxDocument::XlsxDocument(const QString &filePath)
    : m_package(std::make_unique<XlsxPackage>(filePath))
    , m_workbook(std::make_unique<XlsxWorkbookPart>())
    , m_sharedStrings(std::make_unique<XlsxSharedStrings>())
{
    m_loaded = readWorkbook();
}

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
    return m_cells.value(cellKey(row, column));
}

QString XlsxDocument::cellReference(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QLatin1Char(char('A' + (c - 1) % 26)));
    return letters + QString::number(row);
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

bool XlsxDocument::readWorkbook()
{
    if (!m_package->open(&m_loadProblem) || !m_workbook->read(*m_package, &m_loadProblem))
        return false;
    // The parts still to be read, each as often as it will be: sheets that all name one part
    // read it once for each.
    QHash<QString, qint64> reads; // lower-case entry path -> times read
    reads[m_workbook->sharedStringsEntry().toLower()] += 1;
    for (const XlsxWorkbookPart::Sheet &sheet : m_workbook->sheets()) {
        if (!sheet.entryPath.isEmpty())
            reads[sheet.entryPath.toLower()] += 1;
    }
    if (m_package->partsFitTheBound(reads))
        m_sharedStrings->read(*m_package, m_workbook->sharedStringsEntry(),
                              m_workbook->sharedStringsNamed());
    return true;
}

bool XlsxDocument::scanSheet(qsizetype index, const CellHandler &cell)
{
    m_sheetProblem = Problem();
    // Past the bound of the whole workbook nothing more is read. The text cells of every sheet
    // are in the shared strings: without them none is read whole.
    if (m_package->workbookProblem().kind != Problem::Kind::None ||
        m_sharedStrings->problem().kind != Problem::Kind::None)
        return false;
    XlsxSheetReader reader(*m_package, *m_sharedStrings, m_workbook->recalculatedOnLoad());
    return reader.read(m_workbook->sheets().at(index), cell, m_sheetProblem);
}

void XlsxDocument::storeCell(int row, int column, const QVariant &value)
{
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

void XlsxDocument::forEachCell(const std::function<void(const QVariant &value)> &cell) const
{
    QList<quint64> keys = m_cells.keys();
    std::sort(keys.begin(), keys.end());
    for (const quint64 key : std::as_const(keys))
        cell(m_cells.value(key));
}

} // namespace Corvane
