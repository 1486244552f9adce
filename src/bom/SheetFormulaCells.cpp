#include "bom/SheetFormulaCells.h"

#include "bom/XlsxDocument.h"

#include <algorithm>

namespace Corvane {

namespace {

using Yield = SpreadsheetFormula::Yield;

// Formulas that name formulas of their own row, one after another, are followed this deep; a
// longer chain may give anything.
constexpr int MaxRowFormulaDepth = 64;

// A kept cell: its place above the 7 bits of its yield, so that the places sort as the sheet's
// order does.
quint64 keptPlace(int row, int column)
{
    return (quint64(quint32(row)) << 15) | quint32(column);
}

bool inSheet(int row, int column)
{
    return row >= 1 && row <= XlsxDocument::MaxRows && column >= 1 &&
           column <= XlsxDocument::MaxColumns;
}

} // namespace

SheetFormulaCells::SheetFormulaCells(const QString &sheet)
    : m_sheet(sheet)
{}

void SheetFormulaCells::noteCell(int row, int column)
{
    if (!m_inOrder)
        return;
    if (row < m_row || (row == m_row && column <= m_column) || !inSheet(row, column)) {
        // What was read before this cell is no longer what comes before it in the sheet.
        m_inOrder = false;
        m_kept = {};
        m_rowKept.clear();
        return;
    }
    if (row != m_row) {
        moveRowIntoKept();
        m_row = row;
    }
    m_column = column;
}

void SheetFormulaCells::noteText(int row, int column, QStringView text)
{
    // Most texts of a BOM hold no "C": they are not kept, and cost no more.
    if (!m_inOrder || row != m_row || !text.contains(QLatin1Char('C'), Qt::CaseInsensitive))
        return;
    keep(column, Yield::ofText(text));
}

void SheetFormulaCells::noteSharedFormula(const QString &index, const QString &text, int row,
                                          int column)
{
    const auto old = m_sharedFormulas.constFind(index);
    if (old != m_sharedFormulas.constEnd()) {
        m_sharedFormulaText -= old->text.size();
        m_sharedFormulas.erase(old);
    }
    if (m_sharedFormulaText + text.size() > MaxSharedFormulaText)
        return;
    m_sharedFormulaText += text.size();
    m_sharedFormulas.insert(index, {text, row, column});
}

SheetFormulaCells::Formula SheetFormulaCells::sharedFormula(const QString &index, int row,
                                                            int column) const
{
    const auto shared = m_sharedFormulas.constFind(index);
    if (shared == m_sharedFormulas.constEnd())
        return {QString(), 0, 0, false};
    return {shared->text, row - shared->row, column - shared->column, true};
}

qsizetype SheetFormulaCells::addRowFormula(int column, const Formula &formula)
{
    RowFormula rowFormula;
    rowFormula.column = column;
    rowFormula.formula = formula;
    m_rowFormulas.append(rowFormula);
    m_rowFormulaColumns.insert(column, m_rowFormulas.size() - 1);
    return m_rowFormulas.size() - 1;
}

Yield SheetFormulaCells::rowFormulaYield(qsizetype index, bool rowWhole)
{
    m_rowWhole = rowWhole;
    RowFormula &rowFormula = m_rowFormulas[index];
    if (rowFormula.state == RowFormula::State::Done)
        return rowFormula.yield;
    // A formula that names itself, through others or not, gives nothing a spreadsheet
    // calculates; and a chain too long to follow is not followed.
    if (rowFormula.state == RowFormula::State::Working || m_depth >= MaxRowFormulaDepth)
        return Yield::anything();
    rowFormula.state = RowFormula::State::Working;
    Yield yield = Yield::anything();
    if (rowFormula.formula.readable) {
        SpreadsheetFormula::Context context;
        context.sheet = m_sheet;
        context.rowOffset = rowFormula.formula.rowOffset;
        context.columnOffset = rowFormula.formula.columnOffset;
        context.cell = [this](int row, int column) { return cellYield(row, column); };
        ++m_depth;
        yield = SpreadsheetFormula::yield(rowFormula.formula.text, context);
        --m_depth;
    }
    // The list does not grow while a formula is read: the index still names it.
    m_rowFormulas[index].state = RowFormula::State::Done;
    m_rowFormulas[index].yield = yield;
    return yield;
}

void SheetFormulaCells::endRowFormulas()
{
    for (qsizetype i = 0; i < m_rowFormulas.size(); ++i) {
        if (m_rowFormulas.at(i).state == RowFormula::State::Done)
            keep(m_rowFormulas.at(i).column, m_rowFormulas.at(i).yield);
    }
    m_rowFormulas.clear();
    m_rowFormulaColumns.clear();
}

Yield SheetFormulaCells::cellYield(int row, int column)
{
    if (!m_inOrder || row > m_row)
        return Yield::anything();
    if (row == m_row) {
        const auto formula = m_rowFormulaColumns.constFind(column);
        if (formula != m_rowFormulaColumns.constEnd())
            return rowFormulaYield(*formula, m_rowWhole);
        if (column > m_column && !m_rowWhole)
            return Yield::anything();
        const auto kept = m_rowKept.constFind(column);
        return kept == m_rowKept.constEnd() ? Yield::ofCellWithoutC() : Yield::fromBits(*kept);
    }
    const quint64 place = keptPlace(row, column);
    const auto kept = std::lower_bound(m_kept.cbegin(), m_kept.cend(), place,
                                       [](quint64 entry, quint64 p) { return (entry >> 7) < p; });
    if (kept == m_kept.cend() || (*kept >> 7) != place)
        return Yield::ofCellWithoutC();
    return Yield::fromBits(quint8(*kept & 0x7F));
}

void SheetFormulaCells::keep(int column, Yield yield)
{
    // A cell that cannot give a "C" gives what a cell not kept gives.
    if (!m_inOrder || !yield.letterC)
        return;
    m_rowKept.insert(column, yield.toBits());
}

void SheetFormulaCells::moveRowIntoKept()
{
    for (auto kept = m_rowKept.cbegin(); kept != m_rowKept.cend(); ++kept)
        m_kept.append((keptPlace(m_row, kept.key()) << 7) | kept.value());
    m_rowKept.clear();
}

} // namespace Corvane
