#include "bom/SpreadsheetFormula.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QPoint>
#include <QTest>

using namespace Corvane;

class TestSpreadsheetFormula : public QObject
{
    Q_OBJECT

private slots:
    void mayGivePartNumber_data();
    void mayGivePartNumber();
    void yieldThroughCells_data();
    void yieldThroughCells();
    void isPlainFormat_data();
    void isPlainFormat();
    void isConstantText_data();
    void isConstantText();
};

void TestSpreadsheetFormula::mayGivePartNumber_data()
{
    // Every reference names a cell that may hold anything. `onlyText`: whatever it gives is a
    // text (or an error), so that a number stored as its result cannot be its own.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("partNumber");
    QTest::addColumn<bool>("onlyText");
    const auto never = [](const char *tag, const char *formula) {
        QTest::addRow("%s", tag) << QString::fromUtf8(formula) << false << false;
    };
    const auto label = [](const char *tag, const char *formula) {
        QTest::addRow("%s", tag) << QString::fromUtf8(formula) << false << true;
    };
    const auto part = [](const char *tag, const char *formula, bool onlyText) {
        QTest::addRow("%s", tag) << QString::fromUtf8(formula) << true << onlyText;
    };

    // Dates and times are numbers, whatever they are made of.
    never("date: TODAY", "TODAY()");
    never("date: NOW", "NOW()");
    never("date: DATE", "DATE(2024,5,31)");
    never("date: YEAR", "YEAR(D2)");
    never("date: MONTH", "MONTH(D2)");
    never("date: DAY", "DAY(D2)");
    never("date: HOUR", "HOUR(NOW())");
    never("date: MINUTE and SECOND", "MINUTE(D2)+SECOND(D2)");
    never("date: WEEKDAY", "WEEKDAY(D2,2)");
    never("date: WEEKNUM", "WEEKNUM(D2)");
    never("date: EDATE", "EDATE(D2,3)");
    never("date: EOMONTH", "EOMONTH(D2,0)");
    never("date: TIME", "TIME(8,30,0)");
    never("date: DAYS", "_xlfn.DAYS(D3,D2)");
    never("date: NETWORKDAYS", "NETWORKDAYS(D2,D3)");
    never("date: NETWORKDAYS.INTL", "NETWORKDAYS.INTL(D2,D3,1)");
    never("date: WORKDAY", "WORKDAY(D2,10)");
    never("date: DATEVALUE of a text", "DATEVALUE(\"2024-05-31\")");
    never("date: DATEVALUE of a cell", "DATEVALUE(A2)");
    never("date: TIMEVALUE", "TIMEVALUE(A2)");
    never("date: DATEDIF", "DATEDIF(D2,TODAY(),\"d\")");
    never("date: YEARFRAC", "YEARFRAC(D2,D3)");
    never("date: ISOWEEKNUM", "_xlfn.ISOWEEKNUM(D2)");
    never("date: days since", "TODAY()-D2");
    // Statistics, also those newer than the file format, with their prefix.
    never("statistics: STDEV.S", "_xlfn.STDEV.S(B2:B19)");
    never("statistics: STDEV.P", "_xlfn.STDEV.P(B2:B19)");
    never("statistics: VAR.S", "_xlfn.VAR.S(B2:B19)");
    never("statistics: MODE.SNGL", "_xlfn.MODE.SNGL(B2:B19)");
    never("statistics: PERCENTILE.INC", "_xlfn.PERCENTILE.INC(B2:B19,0.9)");
    never("statistics: QUARTILE.INC", "_xlfn.QUARTILE.INC(B2:B19,3)");
    never("statistics: RANK.EQ", "_xlfn.RANK.EQ(B2,B2:B19)");
    never("statistics: NORM.DIST", "_xlfn.NORM.DIST(B2,5,1,TRUE)");
    never("statistics: MEDIAN", "MEDIAN(B2:B19)");
    never("statistics: AVERAGE", "AVERAGE(B2:B19)");
    never("statistics: with two prefixes", "_xlfn._xlws.AVERAGE(B2:B19)");
    // Errors.
    never("error: NA", "NA()");
    never("error: written out", "#N/A");
    never("error: reference gone", "#REF!");
    never("error: division by zero", "1/0");
    // Totals, counts and positions.
    never("total: SUM", "SUM(B2:B40)");
    never("total: SUM, lower case", "sum(b2:b40)");
    never("total: SUBTOTAL of a table column", "SUBTOTAL(109,Table1[Qty])");
    never("total: COUNTIFS", "COUNTIFS(C2:C19,\"C*\",B2:B19,\">1\")");
    never("total: ROUND", "ROUND(B2*C2,2)");
    never("total: ROUNDUP with spares", "ROUNDUP(B2*1.1,0)+2");
    never("total: SUMPRODUCT", "SUMPRODUCT(B2:B19,C2:C19)");
    never("total: SUMIFS", "SUMIFS(B:B,C:C,\"C2040\")");
    never("total: COUNTA of another sheet", "COUNTA('Part list'!C:C)");
    never("total: MAXIFS", "_xlfn.MAXIFS(B:B,C:C,\"C*\")");
    never("total: AGGREGATE", "AGGREGATE(9,6,B2:B19)");
    never("position: MATCH", "MATCH(\"C2040\",C:C,0)");
    never("position: ROW", "ROW()-1");
    never("length: LEN", "LEN(C2)");
    never("number of a text: VALUE", "VALUE(MID(C2,2,9))");
    never("numeric array formula", "SUM(B2:B19*C2:C19)");
    never("numeric array: MMULT", "MMULT(B2:C3,E2:F3)");
    never("numeric array: SEQUENCE", "_xlfn.SEQUENCE(5)");
    // Arithmetic, comparisons and truth values.
    never("line price", "B2*C2");
    never("negated reference", "-A1");
    never("percent of a reference", "A1%");
    never("power", "A1^2");
    never("number with exponent", "1.5E+3");
    never("comparison of texts", "A1=\"C2040\"");
    never("comparison <>", "A1<>B1");
    never("truth value", "TRUE");
    never("truth function", "AND(ISTEXT(A1),NOT(B1))");
    never("truth functions written as calls", "OR(TRUE(),FALSE())");
    never("IF of numbers", "IF(A1=\"\",0,B1*2)");
    never("IF without a second branch", "IF(A1>0,1)");
    never("IFERROR of numbers", "IFERROR(B1/C1,0)");
    never("in parentheses", "((B2+1))");
    never("spaces around", " SUM( B2 , B3 ) ");
    // Texts that can be no part number, whatever the cells they name hold.
    never("label: IF of an empty text or a number", "IF(B2=\"\",\"\",B2*C2)");
    label("label: IF of two words", "IF(B2>2,\"bulk\",\"single\")");
    label("label: joined with a word", "E2&\" x\"&B2");
    label("label: CONCATENATE with a word", "CONCATENATE(E2,\" x\",B2)");
    label("label: CONCAT with a word", "_xlfn.CONCAT(\"Qty \",E2)");
    label("label: a word before a part number", "\"LCSC \"&C2");
    label("label: quantity with its unit", "TEXT(B2*C2,\"0.00\")&\" USD\"");
    label("label: date as text", "TEXT(TODAY(),\"yyyy-mm-dd\")");
    label("label: number as text", "TEXT(SUM(B2:B9),\"#,##0\")");
    label("label: FIXED", "FIXED(B2,2)");
    label("label: a text that is no part number", "\"Resistor 10k\"");
    label("label: package code", "\"C0603\"");
    label("label: a letter after a zero-width space", "\"C131337\xE2\x80\x8Bx\"");
    label("label: C with three digits", "\"C123\"");
    label("label: REPT of a dash", "REPT(\"-\",10)");
    label("label: LEFT of a word", "LEFT(\"Resistor\",3)");
    label("label: UPPER of a word", "UPPER(\"bulk\")");
    label("label: T of a number", "T(B2*2)");
    label("label: IFS of words", "_xlfn.IFS(B2>9,\"bulk\",TRUE,\"single\")");
    // May give a part number.
    part("text: a part number", "\"C131337\"", true);
    part("text: lower case", "\"c131337\"", true);
    part("text: blanks around", "\" C131337 \"", true);
    part("text: quoted inside", "\"\"\"C131337\"\"\"", true);
    // Invisible format characters (here U+200B, U+200E, U+FEFF) are not looked at.
    part("text: a zero-width space after", "\"C131337\xE2\x80\x8B\"", true);
    part("text: quoted inside, blanks and a mark inside the quotes",
         "\"\"\" \xE2\x80\x8E"
         "C131337 \"\"\"",
         true);
    part("joined: a cell and a zero-width space", "C2&\"\xE2\x80\x8B\"", true);
    part("joined: C, a byte order mark and a number", "\"C\xEF\xBB\xBF\"&B2", true);
    part("joined: C and a number", "\"C\"&B2", true);
    part("joined: C and digits", "\"C13\"&\"1337\"", true);
    part("joined: CONCATENATE of C and a number", "CONCATENATE(\"C\",B2)", true);
    part("joined: C and TEXT of a number", "\"C\"&TEXT(B2,\"0\")", true);
    part("joined: a cell and blanks", "C2&\" \"", true);
    part("joined: number then cell", "1&A1", true);
    part("reference", "A1", false);
    part("reference, absolute", "$C$2", false);
    part("reference to another sheet", "'Part list'!C2", false);
    part("reference to a range", "C2:C3", false);
    part("plus keeps the operand as it is", "+A1", false);
    part("implicit intersection", "@Table1[LCSC]", false);
    part("implicit intersection written out", "_xlfn.SINGLE(Table1[LCSC])", false);
    part("table column", "Table1[LCSC]", false);
    part("defined name", "PartNumber", false);
    part("lookup: VLOOKUP", "VLOOKUP(A2,Parts!A:B,2,FALSE)", false);
    part("lookup: INDEX", "INDEX(C:C,5)", false);
    part("lookup: XLOOKUP", "_xlfn.XLOOKUP(A2,Parts!A:A,Parts!B:B)", false);
    part("lookup: INDIRECT", "INDIRECT(\"C\"&B2)", false);
    part("lookup: OFFSET", "OFFSET(C1,1,0)", false);
    part("passed on: TRIM of a cell", "TRIM(A1)", true);
    part("passed on: UPPER of a cell", "UPPER(A1)", true);
    part("passed on: TEXT of a cell", "TEXT(A1,\"0\")", true);
    part("cut out: MID of a cell", "MID(A2,6,5)", true);
    part("cut out: SUBSTITUTE", "SUBSTITUTE(A2,\"LCSC \",\"\")", true);
    part("cut out: SUBSTITUTE putting a C in", "SUBSTITUTE(B2*1,\"9\",\"C\")", true);
    part("cut out: TEXTJOIN", "_xlfn.TEXTJOIN(\"\",TRUE,\"C\",B2)", true);
    part("chosen: IF of part numbers", "IF(B2>2,\"C131337\",\"C2040\")", true);
    part("chosen: IF of a part number or a number", "IF(A1=\"\",\"C8545\",0)", false);
    part("chosen: IF of a reference", "IF(B1>0,C1,0)", false);
    part("chosen: IFERROR with a part number", "IFERROR(A2,\"C2040\")", false);
    part("chosen: IFNA", "_xlfn.IFNA(VLOOKUP(A2,P!A:B,2,0),\"none\")", false);
    part("chosen: CHOOSE", "CHOOSE(B2,\"C2040\",\"x\")", true);
    part("chosen: SWITCH default", "_xlfn.SWITCH(B2,1,\"one\",\"C2040\")", true);
    part("chosen: IFS", "_xlfn.IFS(B2>1,\"C2040\",TRUE,\"C8545\")", true);
    part("format adds a C", "TEXT(B2,\"C0\")", true);
    part("format adds a quoted C", "TEXT(B2,\"\"\"C\"\"0\")", true);
    part("format escapes a C", "TEXT(B2,\"\\C0\")", true);
    part("format from a cell", "TEXT(B2,F1)", true);
    part("characters made: CHAR", "CHAR(67)&B2", true);
    part("characters made: BASE", "_xlfn.BASE(B2,16)", false);
    part("characters made: DEC2HEX", "DEC2HEX(B2)", false);
    part("characters made: ADDRESS", "ADDRESS(2040,3,4)", false);
    part("characters made: ROMAN", "ROMAN(100)&B2", true);
    part("characters made: DOLLAR", "DOLLAR(B2)", false);
    part("unknown function", "MYFUNC(1)", false);
    part("user function", "_xludf.PARTOF(A2)", false);
    part("LET", "_xlfn.LET(_xlpm.x,A2,_xlpm.x)", false);
    part("array constant", "{\"C8545\",1}", false);
    part("union of references", "(A1,B1)", false);
    // What cannot be made out may give anything.
    part("unreadable: empty", "", false);
    part("unreadable: text not closed", "\"C8545", false);
    part("unreadable: unbalanced parenthesis", "SUM(B2", false);
    part("unreadable: operator at the end", "B2*", false);
    part("unreadable: leading =", "=A1", false);
    part("unreadable: stray character", "SUM(B2);1", false);
    part("unreadable: intersection of references", "A1:B2 B1:C2", false);
    part("unreadable: IF with too many arguments", "IF(A1,\"bulk\",\"single\",\"C2040\")", false);
    QTest::addRow("unreadable: nested past any spreadsheet's depth")
        << QString(200, QLatin1Char('(')) + "1" + QString(200, QLatin1Char(')')) << true << false;
    QTest::addRow("a million minus signs")
        << QString(1000000, QLatin1Char('-')) + "A1" << false << false;
}

void TestSpreadsheetFormula::mayGivePartNumber()
{
    QFETCH(QString, formula);
    QFETCH(bool, partNumber);
    QFETCH(bool, onlyText);
    const SpreadsheetFormula::Yield yield =
        SpreadsheetFormula::yield(formula, SpreadsheetFormula::Context());
    QCOMPARE(yield.partNumber, partNumber);
    QCOMPARE(yield.onlyText(), onlyText);
}

void TestSpreadsheetFormula::yieldThroughCells_data()
{
    // The formula stands on sheet "BOM" and names its cells. `cells`: "E2=C2040" a cell holding
    // that text, "E2=#" a number; a cell not listed holds a number or nothing. "E2=?" a cell
    // that may hold anything (a formula of unknown kind, a cell not read yet). `offset`: the
    // cell's place from the first cell of its shared formula (rows, columns).
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("partNumber");
    QTest::addColumn<bool>("onlyText");
    const QPoint none;

    QTest::addRow("TEXT of a number cell")
        << "TEXT(C1,\"0\")" << QStringList{"C1=#"} << none << false << true;
    QTest::addRow("TEXT of a heading")
        << "TEXT(C1,\"0\")" << QStringList{"C1=LCSC"} << none << false << true;
    QTest::addRow("TEXT of a part number cell")
        << "TEXT(C1,\"0\")" << QStringList{"C1=C2040"} << none << true << true;
    QTest::addRow("TEXT of a cell of unknown kind")
        << "TEXT(C1,\"0\")" << QStringList{"C1=?"} << none << true << true;
    QTest::addRow("a part number cell joined with a word")
        << "E2&\" x\"&B2" << QStringList{"E2=C2040", "B2=?"} << none << false << true;
    QTest::addRow("a part number cell") << "E2" << QStringList{"E2=C2040"} << none << true << true;
    QTest::addRow("a part number cell with invisible characters")
        << "E2" << QStringList{QStringLiteral("E2=\u200EC20\u200B40\uFEFF")} << none << true
        << true;
    QTest::addRow("C and a cell of digits after a mark")
        << "\"C\"&B2" << QStringList{QStringLiteral("B2=\u2060131337")} << none << true << true;
    QTest::addRow("a number cell") << "E2" << QStringList{"E2=#"} << none << false << false;
    QTest::addRow("a number cell made text") << "B2&\"\"" << QStringList{} << none << false << true;
    QTest::addRow("C and a number cell") << "\"C\"&B2" << QStringList{} << none << true << true;
    QTest::addRow("C and a cell with a word")
        << "\"C\"&B2" << QStringList{"B2=Resistor"} << none << false << true;
    QTest::addRow("a cell of digits after C")
        << "\"C\"&B2" << QStringList{"B2=131337"} << none << true << true;
    QTest::addRow("part of a cell with a part number")
        << "LEFT(E2,5)" << QStringList{"E2=C2040 x2"} << none << true << true;
    QTest::addRow("part of a cell without a C")
        << "LEFT(E2,5)" << QStringList{"E2=Resistor"} << none << false << true;
    QTest::addRow("UPPER of a cell without a C")
        << "UPPER(E2)" << QStringList{"E2=bulk"} << none << false << true;
    QTest::addRow("IF of two cells without a C")
        << "IF(B2>1,E2,F2)" << QStringList{"E2=bulk", "F2=#"} << none << false << false;
    QTest::addRow("own sheet by name") << "BOM!E2" << QStringList{"E2=#"} << none << false << false;
    QTest::addRow("own sheet by name in another case, quoted")
        << "'bom'!$E$2" << QStringList{"E2=#"} << none << false << false;
    QTest::addRow("another sheet") << "Parts!E2" << QStringList{"E2=#"} << none << true << false;
    QTest::addRow("a range of number cells")
        << "TRIM(E2:E3)" << QStringList{"E2=#", "E3=#"} << none << true << true;
    QTest::addRow("a cell past the last column is a name")
        << "XFE1" << QStringList{} << none << true << false;
    // A cell of a shared formula: relative references move with it, absolute ones do not.
    QTest::addRow("shared: relative reference moved onto a part number")
        << "E2" << QStringList{"E2=#", "E3=C2040"} << QPoint(0, 1) << true << true;
    QTest::addRow("shared: absolute reference stays")
        << "$E$2" << QStringList{"E2=#", "E3=C2040"} << QPoint(0, 1) << false << false;
    QTest::addRow("shared: absolute row, moved column")
        << "D$2" << QStringList{"E2=C2040", "D3=C8545"} << QPoint(1, 1) << true << true;
    QTest::addRow("shared: moved off the sheet is an error")
        << "TRIM(A1)" << QStringList{"A1=C2040"} << QPoint(0, -1) << false << true;
}

void TestSpreadsheetFormula::yieldThroughCells()
{
    using Yield = SpreadsheetFormula::Yield;
    QFETCH(QString, formula);
    QFETCH(QStringList, cells);
    QFETCH(QPoint, offset);
    QFETCH(bool, partNumber);
    QFETCH(bool, onlyText);

    QHash<QString, QString> held;
    for (const QString &cell : std::as_const(cells))
        held.insert(cell.section(QLatin1Char('='), 0, 0), cell.section(QLatin1Char('='), 1));
    SpreadsheetFormula::Context context;
    context.sheet = QStringLiteral("BOM");
    context.rowOffset = offset.y();
    context.columnOffset = offset.x();
    context.cell = [&held](int row, int column) {
        QString name;
        for (int c = column; c > 0; c = (c - 1) / 26)
            name.prepend(QLatin1Char(char('A' + (c - 1) % 26)));
        const QString value = held.value(name + QString::number(row), QStringLiteral("#"));
        if (value == QLatin1String("#"))
            return Yield::ofCellWithoutC();
        if (value == QLatin1String("?"))
            return Yield::anything();
        return Yield::ofText(value);
    };
    const Yield yield = SpreadsheetFormula::yield(formula, context);
    QCOMPARE(yield.partNumber, partNumber);
    QCOMPARE(yield.onlyText(), onlyText);
}

void TestSpreadsheetFormula::isPlainFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("plain");
    for (const char *format : {"0", "0.00", "#,##0.00", "0%", "0.0E+00", "yyyy-mm-dd",
                               "dd/mm/yyyy hh:mm:ss", "0;-0;0", "General", "@", ""})
        QTest::addRow("plain: %s", format) << QString::fromUtf8(format) << true;
    for (const char *format : {"C0", "\"C\"0", "\\C0", "[$C]0", "*C0", "0;0;0;@", "mmm", "dddd",
                               "hh:mm AM/PM", "[h]:mm", "0_)", "Q0"})
        QTest::addRow("may add letters: %s", format) << QString::fromUtf8(format) << false;
}

void TestSpreadsheetFormula::isPlainFormat()
{
    QFETCH(QString, format);
    QFETCH(bool, plain);
    QCOMPARE(SpreadsheetFormula::isPlainFormat(format), plain);
}

void TestSpreadsheetFormula::isConstantText_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("constant");
    QTest::addColumn<QString>("text");
    QTest::addRow("a text") << "\"C131337\"" << true << "C131337";
    QTest::addRow("joined texts") << "\"C\" & \"131337\"" << true << "C131337";
    QTest::addRow("a doubled quote") << "\"a\"\"b\"" << true << "a\"b";
    QTest::addRow("the empty text") << "\"\"" << true << "";
    QTest::addRow("a text and a number") << "\"C\"&131337" << false << "";
    QTest::addRow("a text and a cell") << "\"C\"&B2" << false << "";
    QTest::addRow("a text in parentheses") << "(\"C131337\")" << false << "";
    QTest::addRow("ends with &") << "\"C\"&" << false << "";
    QTest::addRow("a function of texts") << "TRIM(\"C131337\")" << false << "";
    QTest::addRow("empty") << "" << false << "";
}

void TestSpreadsheetFormula::isConstantText()
{
    QFETCH(QString, formula);
    QFETCH(bool, constant);
    QFETCH(QString, text);
    QString found;
    QCOMPARE(SpreadsheetFormula::isConstantText(formula, &found), constant);
    QCOMPARE(found, text);
}

CORVANE_TEST_GUILESS_MAIN(TestSpreadsheetFormula)
#include "tst_SpreadsheetFormula.moc"
