#include "bom/SpreadsheetFormula.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

class TestSpreadsheetFormula : public QObject
{
    Q_OBJECT

private slots:
    void mayGiveText_data();
    void mayGiveText();
};

void TestSpreadsheetFormula::mayGiveText_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("text");

    // Certainly no text: a part number cannot come out of these.
    QTest::addRow("total") << "SUM(B2:B40)" << false;
    QTest::addRow("total, lower case") << "sum(b2:b40)" << false;
    QTest::addRow("line price") << "B2*C2" << false;
    QTest::addRow("quantity with spares") << "ROUNDUP(B2*1.1,0)+2" << false;
    QTest::addRow("negated reference") << "-A1" << false;
    QTest::addRow("percent of a reference") << "A1%" << false;
    QTest::addRow("power") << "A1^2" << false;
    QTest::addRow("comparison of texts") << "A1=\"C2040\"" << false;
    QTest::addRow("comparison <>") << "A1<>B1" << false;
    QTest::addRow("number") << "42" << false;
    QTest::addRow("number with exponent") << "1.5E+3" << false;
    QTest::addRow("truth value") << "TRUE" << false;
    QTest::addRow("error value") << "#N/A" << false;
    QTest::addRow("count of a sheet's range") << "COUNTA('Part list'!C:C)" << false;
    QTest::addRow("newer function with its prefix") << "_xlfn.MAXIFS(B:B,C:C,\"C*\")" << false;
    QTest::addRow("subtotal of a structured reference") << "SUBTOTAL(109,Table1[Qty])" << false;
    QTest::addRow("IF of numbers") << "IF(A1=\"\",0,B1*2)" << false;
    QTest::addRow("IF without a second branch") << "IF(A1>0,1)" << false;
    QTest::addRow("IFERROR of numbers") << "IFERROR(B1/C1,0)" << false;
    QTest::addRow("truth function") << "AND(ISTEXT(A1),NOT(B1))" << false;
    QTest::addRow("in parentheses") << "((B2+1))" << false;
    QTest::addRow("spaces around") << " SUM( B2 , B3 ) " << false;

    // May give text: what a part number can come out of.
    QTest::addRow("text") << "\"C8545\"" << true;
    QTest::addRow("text with a doubled quote") << "\"a\"\"b\"" << true;
    QTest::addRow("joined texts") << "\"C\"&8545" << true;
    QTest::addRow("joined numbers") << "1+1&2" << true;
    QTest::addRow("reference") << "A1" << true;
    QTest::addRow("reference to another sheet") << "'Part list'!C2" << true;
    QTest::addRow("plus keeps the operand as it is") << "+A1" << true;
    QTest::addRow("implicit intersection") << "@Table1[LCSC]" << true;
    QTest::addRow("defined name") << "PartNumber" << true;
    QTest::addRow("lookup") << "VLOOKUP(A2,Parts!A:B,2,FALSE)" << true;
    QTest::addRow("IF of a text") << "IF(A1=\"\",\"C8545\",0)" << true;
    QTest::addRow("IF of a reference") << "IF(B1>0,C1,0)" << true;
    QTest::addRow("text function") << "TRIM(A1)" << true;
    QTest::addRow("unknown function") << "MYFUNC(1)" << true;
    QTest::addRow("array constant") << "{\"C8545\",1}" << true;
    QTest::addRow("union of references") << "(A1,B1)" << true;
    QTest::addRow("intersection of references") << "A1:B2 B1:C2" << true;
    // What cannot be made out may give anything.
    QTest::addRow("empty") << "" << true;
    QTest::addRow("text not closed") << "\"C8545" << true;
    QTest::addRow("unbalanced parenthesis") << "SUM(B2" << true;
    QTest::addRow("operator at the end") << "B2*" << true;
    QTest::addRow("leading =") << "=A1" << true;
    QTest::addRow("stray character") << "SUM(B2);1" << true;
    QTest::addRow("nested past any spreadsheet's depth")
        << QString(200, QLatin1Char('(')) + "1" + QString(200, QLatin1Char(')')) << true;
    QTest::addRow("a million minus signs") << QString(1000000, QLatin1Char('-')) + "A1" << false;
}

void TestSpreadsheetFormula::mayGiveText()
{
    QFETCH(QString, formula);
    QFETCH(bool, text);
    QCOMPARE(SpreadsheetFormula::mayGiveText(formula), text);
}

CORVANE_TEST_GUILESS_MAIN(TestSpreadsheetFormula)
#include "tst_SpreadsheetFormula.moc"
