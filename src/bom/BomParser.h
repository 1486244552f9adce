#pragma once

#include "bom/LineFileReader.h"
#include "bom/XlsxDocument.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Corvane {

// Reads the LCSC part numbers out of a bill of materials (CSV or text file, Excel workbook) or
// out of free text. Every cell is a candidate, whatever its column, so any BOM layout works as
// long as the part numbers stand alone in their cells (componentIdOfText). Results hold upper-case
// part numbers, each once, in order of first appearance. Stateless: create one per parse() call.
class BomParser : public QObject
{
    Q_OBJECT

public:
    explicit BomParser(QObject *parent = nullptr);

    // The part numbers of a ".csv", ".txt", ".xlsx" or ".xls" file (suffix in any case).
    // A missing, unreadable or unsupported file gives an empty list and a log line. A path that
    // is not a regular file, and a CSV or text file past the bounds of LineFileReader, are
    // refused before anything is read: an empty list, with refusal() saying why. A workbook
    // file that is no readable workbook, or one that cannot be read whole, gives an empty list
    // with problem() saying why.
    QStringList parse(const QString &filePath);

    // Why the last parse() refused its file; Status::Ok when it did not (an unsupported suffix
    // is no refusal: it reads as a BOM without part numbers).
    const LineFileReader::Result &refusal() const { return m_refusal; }

    // What kept the last parse() from reading a file it could open to its end. Such a parse
    // gives no part numbers at all: a BOM is never converted in part without the user knowing.
    struct ReadProblem
    {
        enum class Kind {
            None,
            UnclosedQuote, // a quoted CSV field that no quote closes; `line` is where it opened
            TabSeparated,  // a CSV or text file whose fields are separated by tabs (as a
                           // spreadsheet program saves "Unicode text" or tab-delimited text):
                           // a field holds a part number between tabs, which do not separate
                           // fields; `line` is the first such line
            SheetTooLarge, // a worksheet with more cells than the workbook reader keeps;
                           // `sheet` names it
            WorkbookUnreadable, // a sheet or the shared strings could not be read whole:
                                // too large, damaged or missing, or a cell of a sheet could not
                                // be resolved (among them a formula that may give a part
                                // number whose result is not stored, not to be trusted in a
                                // workbook that asks to be recalculated when opened, or of a
                                // kind the formula cannot give); or
                                // the parts together inflate past the workbook's bound;
                                // `workbook` says which and why
            NotWorkbook,        // a workbook file (by its suffix) that is not one that can be read:
                                // cut off, of another kind, or without a readable workbook part;
                                // `workbook` says why
        };
        Kind kind = Kind::None;
        qint64 line = 0;
        QString sheet;
        XlsxDocument::Problem workbook;
    };
    const ReadProblem &problem() const { return m_problem; }

    // What keeps a workbook from being read, in the user's language with the input's control
    // characters escaped ("工作表 "BOM" 第 3 行无法读取: …"), or for NotWorkbook why the file is
    // no readable workbook ("文件是空的"); empty for another kind of problem.
    static QString workbookProblemText(const ReadProblem &problem);

    // The part numbers found anywhere in a free text, also inside longer words; its invisible
    // characters (withoutInvisibleCharacters) are not looked at, and one with a mark drawn on its
    // last digit (isVisibleMark: a combining accent) is none.
    static QStringList extractComponentIds(const QString &text);

    // The fields of one CSV record, read as spreadsheet programs read them (RFC 4180): only the
    // comma separates; a double quote at the start of a field opens a quoted field, in which a
    // comma or a line end is text, "" is one quote and a lone quote closes it; a quote anywhere
    // else is text. An empty record gives one empty field; a quoted field left open runs to the
    // end of `line`.
    static QStringList splitCsvLine(const QString &line);

private:
    QStringList parseCsvFile(const QString &filePath);
    QStringList parseExcelFile(const QString &filePath);
    void addIdFromCell(const QString &cellText);
    // Whether a field that is no part number holds one between tabs (or before or after one).
    static bool holdsPartNumberBetweenTabs(const QString &cellText);
    void addId(QString id);
    // The upper-case part number a cell holds by componentIdOfText, also inside one pair of
    // double quotes around it; empty for anything else.
    static QString componentIdOfCell(const QString &cellText);

    LineFileReader::Result m_refusal;
    ReadProblem m_problem;
    // The part numbers found so far, each once, and the set that keeps them so.
    QStringList m_ids;
    QSet<QString> m_seen;
};

} // namespace Corvane
