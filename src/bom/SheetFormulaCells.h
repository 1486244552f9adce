#pragma once

#include "bom/SpreadsheetFormula.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace Corvane {

// What the cells of one sheet may give to the formulas that name them, while the sheet is read
// in the order of its XML (row by row, each row from left to right, as spreadsheet programs write
// it). Of the rows read it keeps only the cells that may give a "C" (texts that hold one, formula
// cells that may give one): any other cell gives a number, a truth value, an error, nothing or a
// text without a "C", none of which can make a part number. The formula cells of the row being
// read wait for its end, since a formula may name a cell to its right. A reference to a cell not
// read yet (further down the sheet), and to any cell once the cells came out of order, may give
// anything. Costs 8 bytes for each cell kept; the first cells' formulas of shared formulas are
// kept up to MaxSharedFormulaText characters together (past it, the cells sharing one may give
// anything).
class SheetFormulaCells
{
public:
    static constexpr qsizetype MaxSharedFormulaText = 16 * 1024 * 1024;

    // The formula of a cell: its text (for a cell of a shared formula, the first cell's) and the
    // cell's place from the cell the text was written for. Not readable: what it gives cannot be
    // told (a data table, a formula with an element inside, a shared formula whose first cell was
    // not read).
    struct Formula
    {
        QString text;
        int rowOffset = 0;
        int columnOffset = 0;
        bool readable = true;
    };

    explicit SheetFormulaCells(const QString &sheet);

    // A cell read at row and column (from 1), in the order of the sheet's XML.
    void noteCell(int row, int column);
    // The text a cell read holds.
    void noteText(int row, int column, QStringView text);

    // The first cell of a shared formula, with the index (si) its other cells name.
    void noteSharedFormula(const QString &index, const QString &text, int row, int column);
    // The formula of the cell at row and column that shares the formula of `index`.
    Formula sharedFormula(const QString &index, int row, int column) const;

    // A formula cell of the row being read (its column; its row is the last noted); its index
    // among the row's formulas.
    qsizetype addRowFormula(int column, const Formula &formula);
    qsizetype rowFormulaCount() const { return m_rowFormulas.size(); }
    // What the row's formula at `index` may give. `rowWhole`: the row has been read to its end
    // (otherwise the cells right of the last one read may give anything).
    SpreadsheetFormula::Yield rowFormulaYield(qsizetype index, bool rowWhole);
    // Forgets the row's formulas, after keeping those that may give a "C" for the rows below.
    void endRowFormulas();

private:
    struct RowFormula
    {
        int column = 0;
        Formula formula;
        enum class State { Open, Working, Done } state = State::Open;
        SpreadsheetFormula::Yield yield;
    };
    struct SharedFormula
    {
        QString text;
        int row = 0;
        int column = 0;
    };

    SpreadsheetFormula::Yield cellYield(int row, int column);
    void keep(int column, SpreadsheetFormula::Yield yield);
    void moveRowIntoKept();

    QString m_sheet;
    // Cells of the rows before the current one that may give a "C", in the sheet's order: the
    // cell's place (row, column) above 7 bits of what it may give (SpreadsheetFormula::Yield's).
    QList<quint64> m_kept;
    // Those of the current row, by column.
    QMap<int, quint8> m_rowKept;
    QList<RowFormula> m_rowFormulas;
    QHash<int, qsizetype> m_rowFormulaColumns; // column -> index in m_rowFormulas
    bool m_rowWhole = true;
    int m_depth = 0; // formulas of the row being read inside one another
    QHash<QString, SharedFormula> m_sharedFormulas;
    qsizetype m_sharedFormulaText = 0;
    int m_row = 0;
    int m_column = 0;
    bool m_inOrder = true;
};

} // namespace Corvane
