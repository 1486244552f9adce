#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>

namespace Corvane {

// What a spreadsheet formula may give, told from its text alone (as a workbook stores it in a
// cell's <f>, without the leading "="), without calculating it. The workbook reader asks it
// whether a formula whose stored result is missing, not to be trusted or of the wrong kind may
// hide a part number.
//
// What "may give a part number" means. A cell counts as a part number when its text, without its
// invisible characters (withoutInvisibleCharacters), trimmed and without one pair of surrounding
// double quotes, is one by componentIdOfText: "C" or "c" followed by four digits or more. So a part
// number needs a "C", and beside it nothing but digits, white space, double quotes and invisible
// characters (the part-number characters). A formula may give one when:
// - it is a text that is one ("C131337");
// - it names a cell of its own sheet that may hold one (through the caller: a text cell as its
//   text says; a formula cell as its formula says; a number, truth value, error or empty cell
//   holds none), or anything the caller cannot look into: a range, another sheet's cell, a
//   defined name, a table column, a cell further down the sheet;
// - it joins parts (&, CONCATENATE, CONCAT) of which one may hold a "C" and each may consist of
//   part-number characters only: a text such as " x" or " pcs" beside the other parts keeps a
//   part number out of the result, whatever the cells it names hold (E2&" x"&B2);
// - it passes a text on (TRIM, UPPER, LOWER, PROPER, T, TEXT with a number or date format) that
//   may be one (TEXT(C1,"0") may when C1 may hold text, since TEXT gives a text as it is);
// - it takes characters out of, or makes text of, arguments of which one may hold a "C" (LEFT,
//   MID, RIGHT, SUBSTITUTE, REPLACE, REPT, CLEAN, TEXTJOIN, ...);
// - a value it chooses from may be one (IF, IFS, IFERROR, IFNA, SWITCH, CHOOSE);
// - it calls a function not known here, or one that makes characters of numbers (CHAR, BASE,
//   DEC2HEX, ADDRESS, ROMAN, DOLLAR, ...), or TEXT with a format that may add letters; or it
//   cannot be made out (a syntax not read here, nesting past any spreadsheet's depth).
// It never does when it can give only numbers (dates and times are numbers), truth values or
// errors: arithmetic, comparisons, the number, date and time, statistics, lookup-position and
// truth functions known here (SUM, COUNTIFS, ROUND, TODAY, NOW, DATE, EDATE, NETWORKDAYS,
// DATEVALUE, STDEV.S, MATCH, LEN, AND, ...) and NA(), whatever their arguments: a number made
// into text holds no "C". Nor when it can give only texts that are not one: IF(B2>2,"bulk",
// "single"), IF(B2="","",B2*C2), E2&" x"&B2.
class SpreadsheetFormula
{
public:
    // What a formula, a part of it or a cell may give: the kinds of value, and of the texts it
    // may give (and, for `piece` and `letterC`, of every value as "&" makes text of it) whether
    // one may be a part number, may consist of part-number characters only (the empty text
    // among them; a number may), and may hold a "C" or "c". Each flag says "may": a value that
    // cannot be told has them all.
    struct Yield
    {
        bool number = false;
        bool truth = false;
        bool error = false;
        bool text = false;
        bool partNumber = false;
        bool piece = false;
        bool letterC = false;

        // Anything at all: what cannot be told.
        static Yield anything();
        // A number (a date or time among them): as text, digits and signs without a "C".
        static Yield ofNumber();
        // What a cell that holds this text gives, or a text in a formula.
        static Yield ofText(QStringView text);
        // A cell that holds a number, a truth value, an error or nothing, or a text without a "C".
        static Yield ofCellWithoutC();

        // Whatever it gives is a text (or an error): never a number or a truth value.
        bool onlyText() const { return text && !number && !truth; }
        // Either of two.
        Yield operator|(const Yield &other) const;
        bool operator==(const Yield &other) const;

        // The flags in one byte, and back.
        quint8 toBits() const;
        static Yield fromBits(quint8 bits);
    };

    // The formula's own sheet and what its cells may give, for the references in it. `cell` is
    // asked about a cell of the own sheet (row and column from 1) that a reference names; without
    // it every reference may give anything. A cell of a shared formula gives the first cell's
    // formula with its own offset: relative references (without "$") move by it.
    struct Context
    {
        QString sheet;
        int rowOffset = 0;
        int columnOffset = 0;
        std::function<Yield(int row, int column)> cell;
    };

    // What `formula` may give.
    static Yield yield(QStringView formula, const Context &context);

    // Whether `formula` gives one text whatever the workbook holds: texts written out, joined
    // by "&" ("C131337", "C"&"131337"); `text` is then that text.
    static bool isConstantText(QStringView formula, QString *text);

    // Whether a TEXT format can only show a value as digits, signs and date or time parts
    // without a "C" (and a text as it is): "0", "0.00", "#,##0", "yyyy-mm-dd", "hh:mm", "@",
    // "General". Names of months and days, and anything quoted, escaped, bracketed or otherwise
    // literal, may add letters.
    static bool isPlainFormat(QStringView format);
};

} // namespace Corvane
