#pragma once

#include <QStringView>

namespace Corvane {

// What a spreadsheet formula can give, told from its text alone (as a workbook stores it in a
// cell's <f>, without the leading "="), without calculating it. The workbook reader asks it
// about a formula whose stored result is missing or not to be trusted: a formula that can only
// give a number, a truth value or an error (a total, a count, a comparison) cannot give a part
// number, whatever its inputs.
class SpreadsheetFormula
{
public:
    // False only when the formula certainly gives no text: its outermost operation is
    // arithmetic (+ - * / ^ %, a leading minus), a comparison, or a function that gives numbers
    // or truth values (SUM, COUNT, ROUND, AND, ...), or it is a number, TRUE or FALSE. True for
    // anything that may give text: a text, "&", a reference or a name (the value of another
    // cell), a function that may give text (IF of texts, INDEX, VLOOKUP, ...), and a formula
    // that cannot be made out or nests too deep.
    static bool mayGiveText(QStringView formula);
};

} // namespace Corvane
