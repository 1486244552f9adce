#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace Corvane {

// A small read-only reader of Excel workbooks (".xlsx", Office Open XML): sheet names in
// workbook order and the cell values of one sheet at a time. Formulas, styles and dates are
// not interpreted; a cell gives its stored value (text, number or boolean). What it reads is
// bounded (entry size, rows, columns, cells), so a hostile workbook cannot exhaust memory.
// Old binary ".xls" files and anything that is not a readable workbook do not load.
class XlsxDocument
{
public:
    // The used range of a sheet, rows and columns counted from 1. Invalid for an empty sheet.
    struct CellRange
    {
        int firstRow = 0;
        int lastRow = 0;
        int firstColumn = 0;
        int lastColumn = 0;
        bool isValid() const { return firstRow > 0 && firstColumn > 0; }
    };

    // Limits of what is read. Entries larger than this (uncompressed) are refused.
    static constexpr qint64 MaxEntrySize = 64 * 1024 * 1024;
    // A sheet holds at most the rows and columns a spreadsheet program can hold. Cells beyond
    // them, and beyond this many cells per sheet, are not kept, and sheetCut() says so.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxCellsPerSheet = 1000000;

    // Opens the workbook at filePath and reads its sheet list and shared strings; the first
    // sheet becomes current.
    explicit XlsxDocument(const QString &filePath);

    // Whether the file was read as a workbook.
    bool isLoadPackage() const;

    // The sheet names in workbook order.
    QStringList sheetNames() const;

    // Makes the named sheet current and reads its cells. False when there is no such sheet.
    bool selectSheet(const QString &name);

    // The used range of the current sheet.
    CellRange dimension() const;

    // The value of the cell at row and column (from 1) of the current sheet: a QString, a
    // double or a bool. An invalid QVariant when the cell does not exist or holds nothing.
    QVariant cellAt(int row, int column) const;

    // Whether the current sheet had cells past the bounds, which were left out.
    bool sheetCut() const { return m_sheetCut; }

    // Calls `cell` with the value of every cell of the current sheet that holds one, row by
    // row, each row from left to right. Costs the cells there are, not the used range.
    void forEachCell(const std::function<void(const QVariant &value)> &cell) const;

    // "B12" -> row 12, column 2. False for a malformed reference.
    static bool parseCellReference(const QString &reference, int *row, int *column);

private:
    struct Sheet
    {
        QString name;
        QString entryPath;
    };

    bool readEntry(const QString &entryPath, QByteArray *data) const;
    bool readWorkbook();
    void readSharedStrings(const QString &entryPath);
    void readSheet(const QString &entryPath);
    void storeCell(int row, int column, const QVariant &value);

    QString m_filePath;
    bool m_loaded = false;
    QList<Sheet> m_sheets;
    QStringList m_sharedStrings;
    QHash<quint64, QVariant> m_cells;
    CellRange m_range;
    bool m_sheetCut = false;
};

} // namespace Corvane
