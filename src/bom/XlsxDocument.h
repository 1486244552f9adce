#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace Corvane {

class XlsxPackage;
class XlsxSharedStrings;
class XlsxWorkbookPart;

// A small read-only reader of Excel workbooks (".xlsx", Office Open XML): sheet names in
// workbook order and the cell values of one sheet at a time. Formulas, styles and dates are
// not calculated; a cell gives its stored value (text, number or boolean), a formula cell the
// result stored with it. A formula that may give a part number (SpreadsheetFormula says which,
// looking into the cells of its own sheet it names) stops the reading when its result is not
// stored, is not to be trusted because the workbook asks to be calculated anew when opened, or is
// one the formula cannot give (a number stored for a formula that gives only text); one
// that cannot give a part number (a total, a date, a label) holds no value when its result is
// missing or not to be trusted. The cells of a row from its first formula on are handed over at
// the row's end, when its formulas are decided (a formula may name a cell to its right). Every
// part (the workbook part, its relationships, the shared strings and the sheets) is read
// streaming, a block of inflated XML at a time, decoded from the encoding it declares, so a large
// sheet costs time rather than memory; what is read is bounded (inflated size of each part and of
// all of them together, rows, columns, cells, and each piece of the XML as decoded, a cell's text
// among them, as it streams), and a part with a document type declaration is refused before any
// of its entities could be expanded, so a hostile workbook cannot exhaust memory or time. A part or
// a cell that cannot be read whole (a formula stored without its result among them, a text too
// long) is never passed over in silence: problem() says which and why. Old binary ".xls" files and
// anything that is not a readable workbook do not load.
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

    // Limits of what is read. Every part is streamed through one bound (each piece of its XML
    // at most MaxTextBytes, counted as it decodes, whatever the encoding it is in, and no
    // document type declaration: none of its entities is ever expanded). The workbook part and
    // its relationships do not load past this size (inflated).
    static constexpr qint64 MaxEntrySize = 64 * 1024 * 1024;
    // Sheets and the shared strings are streamed; one that inflates past this is taken for a
    // compression bomb and refused (a sheet of a million cells with long texts stays inside).
    // The shared strings are kept as UTF-8, so they cost at most about this much memory.
    static constexpr qint64 MaxStreamedEntrySize = 256 * 1024 * 1024;
    // All the parts read (the workbook part, its relationships, the shared strings and every
    // sheet, once for each time it is read) inflate to at most this much together. A real BOM
    // is a few megabytes of XML, and a sheet of MaxCellsPerSheet cells with long texts about
    // 100 MiB: twice the bound of one part still reads a workbook with one part at its bound.
    // Without it, parts that are each inside their bound (or sheets that all name one part)
    // could make the reader inflate gigabytes, for minutes.
    static constexpr qint64 MaxInflatedWorkbookSize = 512 * 1024 * 1024;
    // A sheet holds at most the rows and columns a spreadsheet program can hold, and at most
    // this many cells with a value.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxCellsPerSheet = 1000000;
    // A cell's text, and any one piece of a part's XML (a text between tags, a tag, a comment),
    // is at most this long (bytes of XML, characters of text): far longer than any text that
    // holds a part number, and than a spreadsheet program lets a cell hold (32,767 characters).
    // A longer one is cut as it streams, never held: a cell that holds it cannot be read.
    static constexpr qint64 MaxTextBytes = 1024 * 1024;
    // A cell's stored value, or an element's name, is kept for a report up to this many
    // characters.
    static constexpr qsizetype MaxShownValueLength = 40;
    // A name taken from the file (a sheet's, a part's) is shown in a message up to this many
    // characters (shownName()).
    static constexpr qsizetype MaxShownNameLength = 80;

    // Why a part of the workbook could not be read whole.
    struct Problem
    {
        enum class Kind {
            None,
            CellsPastBounds,  // a sheet with cells past MaxRows, MaxColumns or MaxCellsPerSheet
            TooLarge,         // a sheet or the shared strings inflate past MaxStreamedEntrySize
            WorkbookTooLarge, // the parts read together inflate past MaxInflatedWorkbookSize:
                              // told by the sizes the archive gives, before any sheet or the
                              // shared strings are read (`entry` empty), or by what is inflated,
                              // as soon as it is passed (`entry` is the part being read then,
                              // `sheet` its sheet); no sheet is read after it
            Damaged,        // XML that is not well-formed or cut off, or data that does not inflate
            Missing,        // a part the workbook names that the package does not hold
            UnresolvedCell, // a cell whose value cannot be found; `cell` names it, `cellFault`
                            // says why
            NotAWorkbook,   // the file did not load as a workbook; `loadFault` says why
        };
        // Why a cell's value cannot be found.
        enum class CellFault {
            None,
            IndexInvalid,    // its shared-string index (`value`) is not a whole number >= 0
            IndexPastTable,  // its shared-string index (`value`) is past the `count` strings
            NoSharedStrings, // it refers to the shared strings, which the workbook does not have
            FormulaWithoutResult,   // a formula that may give a part number whose result is not
                                    // stored (a file written by a program that does not
                                    // calculate)
            FormulaResultUntrusted, // a formula that may give a part number in a workbook that
                                    // asks to be calculated anew when opened: the result it
                                    // stores may be anything (xlsxwriter stores 0 for every
                                    // formula)
            FormulaResultNotItsOwn, // a formula that may give a part number whose stored result
                                    // (`value`) is of a kind it cannot give (a number for a
                                    // formula that gives only text, as a spreadsheet program
                                    // that keeps the results it was given leaves xlsxwriter's
                                    // 0), or a text other than the one it gives
            ValueHasElement,        // its value (<v>, or the <t> of its inline string) holds an
                                    // element, named in `value`, which no value does: the text
                                    // around it would be read as one
            TextTooLong,            // its text (its value, inline string or shared string) is
                                    // longer than MaxTextBytes
            UnreadableEntity,       // its text holds a reference to an entity (named in
                                    // `value`) that names no text the file holds: read without
                                    // it, the text would be another
        };
        // Why the XML of a part could not be read, said by reasonText() in the language of the
        // moment (`reason` keeps the XML reader's own words, for the log).
        enum class XmlFault {
            None,
            NotWellFormed,       // the XML reader's error, at `line` and `column` of the XML
            UndeclaredEntity,    // a reference to an entity (`value`) declared nowhere
            DocumentType,        // a document type declaration, which no workbook part holds:
                                 // refused before any of its entities could be expanded
            UnsupportedEncoding, // the part is declared in an encoding (`value`) not read
            BadlyEncoded,        // bytes that are no text in the part's encoding (`value`)
            BadDeclaration,      // an XML declaration that does not end in its first bytes
        };
        // Why the file is not a readable workbook.
        enum class LoadFault {
            None,
            CannotOpen,     // the file cannot be opened; `reason` is the system's reason
            Empty,          // the file holds no byte
            ZipCutOff,      // a ZIP archive without its directory: cut off, or damaged at its end
            NotZip,         // not a ZIP archive, as every workbook is
            LegacyBinary,   // an old binary Excel workbook (".xls"), which is not read
            NoWorkbookPart, // a ZIP archive without the workbook part (`entry`)
            PartUnreadable, // the workbook part or its relationships (`entry`) cannot be read;
                            // `reason` says why
        };
        Kind kind = Kind::None;
        // Names taken from the file are kept as shownName() gives them, short.
        QString sheet;    // the sheet's name; empty for the shared strings
        QString entry;    // the package entry ("xl/worksheets/sheet2.xml"), or the relationship
                          // id the workbook gives a sheet whose entry it does not name
        qint64 place = 0; // Damaged: the row of the sheet, or the string item of the shared
                          // strings, being read (from 1); 0 before the sheet's first row
        QString reason;   // Damaged: the XML reader's reason, or why the data does not inflate
        qint64 bound = 0; // TooLarge, WorkbookTooLarge: the bound in bytes
        // Damaged because the data does not inflate: the zip library's error, from which
        // zipErrorText() gives `reason` again in the language of the moment.
        bool zipFailed = false;
        int zipError = 0;
        // Damaged because the XML ends before it is complete (a file cut off): Qt's own reason,
        // given again in the language of the moment by reasonText().
        bool endedEarly = false;
        // Damaged because a string item's text (<t>) holds an element, whose name is `value`:
        // reasonText() gives the reason in the language of the moment.
        bool elementInText = false;
        // Damaged because a piece of the XML other than a text (a tag, a comment, a CDATA
        // section) is longer than MaxTextBytes: reasonText() gives the reason.
        bool pieceTooLong = false;
        // Damaged: what of the XML could not be read, at what line and column.
        XmlFault xmlFault = XmlFault::None;
        qint64 line = 0;
        qint64 column = 0;
        // Damaged, or NotAWorkbook (PartUnreadable): the part is packed with a compression
        // method (its number in the ZIP format) that is not read (Deflate64, LZMA ...).
        int zipMethod = 0;
        // UnresolvedCell: the cell's reference ("B3"; `place` is its row), why its value cannot
        // be found, the value it stores (or the element inside it) and the number of shared
        // strings there are.
        QString cell;
        CellFault cellFault = CellFault::None;
        QString value;
        qint64 count = 0;
        // NotAWorkbook: why the file did not load.
        LoadFault loadFault = LoadFault::None;
    };

    // The reason of a Damaged problem in the current language, where it can be given again;
    // `reason` as it was recorded otherwise.
    static QString reasonText(const Problem &problem);

    // Why compressed data does not inflate, in the current language.
    static QString zipErrorText(int zipError);

    // A name or a text taken from the file, as a message shows it: cut to MaxShownNameLength
    // characters, with "…" where it was cut.
    static QString shownName(QStringView name);

    // Opens the workbook at filePath and reads its sheet list and shared strings. No sheet is
    // read (or current) until selectSheet() or readSheet() asks for one.
    explicit XlsxDocument(const QString &filePath);
    ~XlsxDocument();

    // Whether the file was read as a workbook.
    bool isLoadPackage() const;

    // The sheet names in workbook order. Two sheets may carry one name; each is its own sheet,
    // found through the relationship the workbook gives it.
    QStringList sheetNames() const;
    qsizetype sheetCount() const;

    // What kept the file from loading (Kind::NotAWorkbook), or the workbook, the shared strings
    // or the last sheet read from being read whole; Kind::None when nothing did. A problem of
    // the whole workbook (Kind::WorkbookTooLarge) or of the shared strings stays: no sheet is
    // read after it.
    const Problem &problem() const;

    // Makes the named sheet (the first of that name) current and reads its cells. False when
    // there is no such sheet. A sheet that cannot be read whole keeps the cells before the
    // problem; with a problem of the shared strings no cell is read.
    bool selectSheet(const QString &name);

    // The used range of the current sheet.
    CellRange dimension() const;

    // The value of the cell at row and column (from 1) of the current sheet: a QString, a
    // double or a bool. An invalid QVariant when the cell does not exist or holds nothing.
    QVariant cellAt(int row, int column) const;

    // Whether the current sheet had cells past the bounds, which were left out.
    bool sheetCut() const { return m_sheetProblem.kind == Problem::Kind::CellsPastBounds; }

    // Calls `cell` with the value of every cell of the current sheet that holds one, row by
    // row, each row from left to right. Costs the cells there are, not the used range.
    void forEachCell(const std::function<void(const QVariant &value)> &cell) const;

    // Reads the named sheet without keeping its cells or making it current: calls `cell` for
    // every cell that holds a value, in the order of the sheet's XML (row by row, as
    // spreadsheet programs write it). True when the sheet was read whole; false when there is
    // no such sheet or when problem() says what stopped the reading, after the cells before it
    // were handed over.
    using CellHandler = std::function<void(int row, int column, const QVariant &value)>;
    bool readSheet(const QString &name, const CellHandler &cell);
    // The same for the sheet at `index` in workbook order (from 0).
    bool readSheet(qsizetype index, const CellHandler &cell);

    // "B12" -> row 12, column 2. False for a malformed reference.
    static bool parseCellReference(const QString &reference, int *row, int *column);
    // Row 12, column 2 -> "B12".
    static QString cellReference(int row, int column);

private:
    bool readWorkbook();
    // Reads the sheet at `index` in workbook order.
    bool scanSheet(qsizetype index, const CellHandler &cell);
    void storeCell(int row, int column, const QVariant &value);

    // The package, open while the document lives; its workbook part and shared strings, read
    // when it is opened.
    std::unique_ptr<XlsxPackage> m_package;
    std::unique_ptr<XlsxWorkbookPart> m_workbook;
    std::unique_ptr<XlsxSharedStrings> m_sharedStrings;
    bool m_loaded = false;
    Problem m_loadProblem;
    Problem m_sheetProblem;
    QHash<quint64, QVariant> m_cells;
    CellRange m_range;
};

} // namespace Corvane
