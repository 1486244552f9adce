/*
 * Feeds hand-built SymbolIr values to KicadSymbolText::generateSymbolContent and checks the symbol
 * block it returns, in two ways. Where indentation, number format or token order count, the text
 * is compared literally, either whole or cut down to its drawing lines by drawing(). Where
 * nesting, escaping or placement count, parseBlock() wraps the block in a library, reads it back
 * as a SexprNode tree and the tests query that tree. Most tests are table driven: a _data slot
 * fills the rows and the slot of the same name fetches them, builds one symbol and compares. The
 * default locale set in initTestCase() is shared by all tests, and the writer's offsets are read
 * only after a block has been generated.
 */
#include "export/kicad/KicadSymbolText.h"
#include "support/SexprReader.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QTest>

using namespace Corvane;
using Corvane::Test::SexprNode;

// The text of one symbol block: exact templates where KiCad or a reader depends on them, and
// the block read back where the placement matters.

namespace {

// A block read the way KiCad reads a library.
SexprNode parseBlock(const QString &block, QString *error)
{
    // The block is a fragment, so it needs an enclosing list before it can be read. The closing
    // parenthesis added here also exposes an unbalanced block: one parenthesis too many or too few
    // inside it upsets the nesting of the whole document.
    const SexprNode library =
        Test::parseSexprDocument("(kicad_symbol_lib\n" + block + ")\n", error);
    // lists() looks at direct children, so the unit symbols nested inside a multi-unit symbol are
    // not counted here. A count other than 1 means that the block ended early, or that a name
    // opened a second symbol.
    const QList<const SexprNode *> symbols = library.lists("symbol");
    if (symbols.size() != 1) {
        // A message from the reader is the more precise one, so the count is reported only if the
        // reader had nothing to say. Callers have to test error before using the result, which is
        // an empty node on this path.
        if (error != nullptr && error->isEmpty())
            *error = QStringLiteral("%1 top-level symbols").arg(symbols.size());
        return SexprNode();
    }
    // Returned by value because the list points into library, which is destroyed when the function
    // returns.
    return *symbols.first();
}

// The name is derived from the number, "1" giving "P1", so a test that looks for one can't be
// satisfied by the other. The expected lines in pins_data() rely on this pair.
IrPin makePin(const QString &number, double x, double y,
              IrPinDirection direction = IrPinDirection::Right, double length = 2.54)
{
    IrPin pin;
    pin.name = "P" + number;
    pin.designator = number;
    pin.x = x;
    pin.y = y;
    pin.direction = direction;
    pin.length = length;
    return pin;
}

// The part index defaults to 0, the first unit; multiUnitSymbol() passes other values. The stroke
// width of 0.254 set here shows up in the text expected by singleUnitBlock().
IrSymbolRectangle makeRectangle(double x0, double y0, double x1, double y1, int part = 0)
{
    IrSymbolRectangle rectangle;
    rectangle.x0 = x0;
    rectangle.y0 = y0;
    rectangle.x1 = x1;
    rectangle.y1 = y1;
    rectangle.strokeWidth = 0.254;
    rectangle.partIndex = part;
    return rectangle;
}

// A symbol whose only element is the given one, written in the IR's own coordinates.
SymbolIr keptInPlace()
{
    SymbolIr symbol;
    symbol.name = "S";
    // Without this flag a single-unit symbol is moved so that its drawing is centred on the
    // origin, and the coordinates expected by the tests would depend on the size of the element
    // instead of being the ones put in.
    symbol.preserveLogicalOrigin = true;
    return symbol;
}

// The lines of the block after its properties (its drawing), without the closing line.
QString drawing(const QString &block)
{
    // Elements close with the same four-blank parenthesis line as properties, so the search for
    // that line has to start at the last property. This relies on the block holding at least one
    // property, and on the inner lines of a property being indented deeper than its closing line.
    const qsizetype lastProperty = block.lastIndexOf(QLatin1String("    (property"));
    // The 7 is the length of the searched text: a line feed, four blanks, the parenthesis and a
    // line feed. The result therefore starts at the first character of the first element.
    const qsizetype start = block.indexOf(QLatin1String("\n    )\n"), lastProperty) + 7;
    // The 4 characters dropped at the end are the line that closes the symbol: two blanks, the
    // parenthesis and a line feed. A symbol that draws nothing gives an empty string, which the
    // one-point polygon row of pointLists_data() expects.
    return block.mid(start, block.size() - start - 4);
}

// A braced list can't stand as an operand of <<, so the data rows need a call that turns it into a
// QList. The parameter types have to match the column type declared with addColumn, or QFETCH
// fails.
QList<QPointF> points(std::initializer_list<QPointF> list)
{
    return QList<QPointF>(list);
}

} // namespace

// Qt Test finds the tests through the meta-object: the private slots run in the order declared
// here, initTestCase() before all others, and a slot whose name ends in _data supplies the rows of
// the slot without that ending. A test left out of this section, or a _data slot with a differing
// name, is not run as intended.
class TestKicadSymbolText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void singleUnitBlock();
    void hiddenPropertiesStackWithoutGaps_data();
    void hiddenPropertiesStackWithoutGaps();
    void propertyValuesStayOneString_data();
    void propertyValuesStayOneString();
    void namesCannotBreakTheBlock_data();
    void namesCannotBreakTheBlock();
    void pins_data();
    void pins();
    void texts_data();
    void texts();
    void ellipses_data();
    void ellipses();
    void pointLists_data();
    void pointLists();
    void multiUnitSymbol();
    void strayTextsMoveIntoTheBody();
    void logicalOriginIsKept();
    void justifyOption_data();
    void justifyOption();
};

// German writes a decimal comma. A coordinate formatted through the default locale would come out
// as 3,27 instead of 3.27 and fail the literal comparisons, so every test doubles as a check that
// the output doesn't depend on the user's locale.
void TestKicadSymbolText::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German));
}

void TestKicadSymbolText::singleUnitBlock()
{
    SymbolIr symbol;
    symbol.name = "Demo";
    // The question mark is a placeholder for the number and is not part of the reference: the
    // block is expected to hold "U".
    symbol.designatorPrefix = "U?";
    symbol.footprintName = "SOT-23";
    symbol.properties.insert("lcscId", "C123");
    // The line feed has to become a blank, since the expected ki_description is "Line one line
    // two" on one line.
    symbol.description = "Line one\nline two";
    // Drawing spans x 0..6 (pin end included) and y -1..3: centred on (3, 1).
    symbol.rectangles << makeRectangle(2, -1, 6, 3);
    IrPin pin = makePin("1", 0, 1, IrPinDirection::Right, 2);
    pin.name = "IN";
    pin.electricalType = IrPinElectricalType::Input;
    // The name is given its own place, anchor and font size to show that they don't lead to a
    // separate text element. The expected pin carries the name at the usual 1.27 size, not at 1.0,
    // and the only text in the block is "A B".
    pin.hasNamePosition = true;
    pin.nameX = 2.5;
    pin.nameY = 1;
    pin.nameAnchor = "start";
    pin.nameFontSize = 1.0;
    symbol.pins << pin;
    IrSymbolText text;
    text.text = "A B";
    text.x = 4;
    text.y = 1;
    text.rotation = 90;
    symbol.texts << text;

    // A named writer rather than a temporary, because the offsets belong to the object and are set
    // by the call that generates the block.
    KicadSymbolText writer;
    const QString block = writer.generateSymbolContent(symbol, "lib");
    // The offset is the centre of the drawing and is subtracted from the coordinates. The
    // rectangle corner (2, -1) becomes (-1, -2), the text at (4, 1) becomes (1, 0) and the pin at
    // (0, 1) becomes (-3, 0). The drawing's top is then at 2, so the Reference stands at 2 + 1.27
    // = 3.27 and the Value at -3.27; the hidden properties follow in steps of 2.54, at -5.81,
    // -8.35 and -10.89.
    QCOMPARE(writer.offsetX(), 3.0);
    QCOMPARE(writer.offsetY(), 1.0);
    // Reference just above the drawing (y -2..2 once centred), Value just below it, the
    // hidden properties under the Value; the pin's name is KiCad's own, drawn once.
    const QString expected = R"(  (symbol "Demo"
    (pin_names (offset 0.508))
    (in_bom yes)
    (on_board yes)
    (property
      "Reference"
      "U"
      (id 0)
      (at 0.00 3.27 0)
      (effects (font (size 1.27 1.27) (thickness 0) ) )
    )
    (property
      "Value"
      "Demo"
      (id 1)
      (at 0.00 -3.27 0)
      (effects (font (size 1.27 1.27) (thickness 0) ) )
    )
    (property
      "Footprint"
      "lib:SOT-23"
      (id 2)
      (at 0.00 -5.81 0)
      (effects (font (size 1.27 1.27) (thickness 0) ) hide)
    )
    (property
      "LCSC Part"
      "C123"
      (id 5)
      (at 0.00 -8.35 0)
      (effects (font (size 1.27 1.27) (thickness 0) ) hide)
    )
    (property
      "ki_description"
      "Line one line two"
      (id 6)
      (at 0.00 -10.89 0)
      (effects (font (size 1.27 1.27) (thickness 0) ) hide)
    )
    (rectangle
      (start -1.00 -2.00)
      (end 3.00 2.00)
      (stroke (width 0.254) (type default))
      (fill (type none))
    )
    (text
      "A B"
      (at 1.00 0.00 270)
      (effects (font (size 1.27 1.27) (thickness 0.1)) )
    )
    (pin input line
      (at -3.00 0.00 180)
      (length 2.00)
      (name "IN" (effects (font (size 1.27 1.27) (thickness 0) )))
      (number "1" (effects (font (size 1.27 1.27) (thickness 0) )))
    )
  )
)";
    // Compared as a whole, so a changed blank or line break fails too. Note the ids: they are
    // fixed per property, going from 2 to 5 here, and are not a running count.
    QCOMPARE(block, expected);
}

void TestKicadSymbolText::hiddenPropertiesStackWithoutGaps_data()
{
    QTest::addColumn<QString>("footprint");
    QTest::addColumn<QString>("lcsc");
    QTest::addColumn<QString>("description");
    // With nothing drawn, the first hidden property is expected at -3.81, which is the 1.27 gap
    // below y = 0 plus one step of 2.54. The next ones are at -6.35 and -8.89.
    QTest::addColumn<QStringList>("hidden"); // "name=value@y"
    QTest::addRow("all three") << "SOT-23"
                               << "C1"
                               << "d"
                               << QStringList{"Footprint=mylib:SOT-23@-3.81", "LCSC Part=C1@-6.35",
                                              "ki_description=d@-8.89"};
    // A missing property gives up its place as well: LCSC Part moves up to -3.81, where the
    // footprint stood in the row before.
    QTest::addRow("no footprint") << ""
                                  << "C1"
                                  << "d"
                                  << QStringList{"LCSC Part=C1@-3.81", "ki_description=d@-6.35"};
    // A description of nothing but blanks counts as none, so just the footprint is left.
    QTest::addRow("blank description") << "SOT-23"
                                       << ""
                                       << "   " << QStringList{"Footprint=mylib:SOT-23@-3.81"};
    // The footprint's file is named through the file-name sanitising: the link follows it.
    QTest::addRow("footprint name with a slash")
        << "TO-220/3"
        << ""
        << "" << QStringList{"Footprint=mylib:TO-220_3@-3.81"};
}

void TestKicadSymbolText::hiddenPropertiesStackWithoutGaps()
{
    QFETCH(QString, footprint);
    QFETCH(QString, lcsc);
    QFETCH(QString, description);
    QFETCH(QStringList, hidden);
    SymbolIr symbol;
    symbol.name = "X";
    symbol.footprintName = footprint;
    // An empty column stands for a symbol that has no such key at all, not for one with an empty
    // value.
    if (!lcsc.isEmpty())
        symbol.properties.insert("lcscId", lcsc);
    symbol.description = description;

    QString error;
    const SexprNode block =
        parseBlock(KicadSymbolText().generateSymbolContent(symbol, "mylib"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList found;
    // Reference and Value carry no hide atom and drop out, so the list holds the hidden properties
    // in the order of the block and the comparison checks order, value and height together. In a
    // property node text(1) is the name and text(2) the value; in its at node text(2) is the y
    // coordinate.
    for (const SexprNode *property : block.lists("property")) {
        const SexprNode *effects = property->child("effects");
        QVERIFY(effects != nullptr);
        if (effects->hasAtom("hide"))
            found << QStringLiteral("%1=%2@%3")
                         .arg(property->text(1), property->text(2), property->child("at")->text(2));
    }
    QCOMPARE(found, hidden);
}

void TestKicadSymbolText::propertyValuesStayOneString_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("value");
    QTest::addRow("question marks") << "U?"
                                    << "X"
                                    << "U"
                                    << "X";
    // All question marks are stripped, which leaves an empty Reference. The property itself must
    // still be written, as the test expects two properties in every row.
    QTest::addRow("only question marks") << "??"
                                         << "X"
                                         << ""
                                         << "X";
    QTest::addRow("quote") << "R"
                           << "say \"hi\""
                           << "R"
                           << "say \"hi\"";
    QTest::addRow("backslash kept") << "R"
                                    << "a\\b\\"
                                    << "R"
                                    << "a\\b\\";
    // Line feed and tab each become one blank and the outer blanks are trimmed, so the value stays
    // on one line.
    QTest::addRow("line feed and tab") << "R"
                                       << " a\nb\tc "
                                       << "R"
                                       << "a b c";
    // Unquoted, this value would close the property early and add a second id. The id check at the
    // end of the test is there for this case.
    QTest::addRow("parenthesis") << "R"
                                 << "x) (id 9"
                                 << "R"
                                 << "x) (id 9";
}

void TestKicadSymbolText::propertyValuesStayOneString()
{
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(QString, reference);
    QFETCH(QString, value);
    SymbolIr symbol;
    symbol.name = name;
    symbol.designatorPrefix = prefix;
    QString error;
    const SexprNode block =
        parseBlock(KicadSymbolText().generateSymbolContent(symbol, "l"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<const SexprNode *> properties = block.lists("property");
    // The symbol has no footprint, part number or description, so Reference and Value are the only
    // properties expected.
    QCOMPARE(properties.size(), 2);
    QCOMPARE(properties.at(0)->text(2), reference);
    QCOMPARE(properties.at(1)->text(2), value);
    // The id is the token right after the value, so reading it back as 1 shows that the value
    // ended where it should.
    QCOMPARE(properties.at(1)->child("id")->text(1), QStringLiteral("1"));
}

void TestKicadSymbolText::namesCannotBreakTheBlock_data()
{
    // Each text tries a different way out of a quoted string: closing it, breaking the line,
    // escaping its closing quote, or using the colon that separates library and entry in a KiCad
    // identifier.
    QTest::addColumn<QString>("text");
    QTest::addRow("quote and parenthesis") << "A\") (pin input line";
    QTest::addRow("line feed") << "A\n(rectangle";
    QTest::addRow("backslash at the end") << "A\\";
    QTest::addRow("colon") << "lib:A";
}

// Whatever the symbol, pin and text names hold, the block reads back as one symbol with
// exactly its own elements and names.
void TestKicadSymbolText::namesCannotBreakTheBlock()
{
    QFETCH(QString, text);
    SymbolIr symbol;
    symbol.name = text;
    // Two parts make the writer nest one symbol per unit, so the name is also used in the unit
    // names, which have to follow the sanitised form.
    symbol.partCount = 2;
    IrPin pin = makePin(text, 0, 0);
    pin.name = text;
    symbol.pins << pin;
    // The list already holds its own copy of the pin, so changing the part index here affects just
    // the second pin, which lands in the second unit.
    pin.partIndex = 1;
    symbol.pins << pin;
    IrSymbolText label;
    label.text = text;
    symbol.texts << label;

    QString error;
    const SexprNode block =
        parseBlock(KicadSymbolText().generateSymbolContent(symbol, "l"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The expected name is taken from the writer's own function, as the sanitised form is its
    // business; the checks below pin down just that it is used throughout and is free of colons,
    // quotes and line feeds.
    const QString name = KicadSymbolText::libraryName(symbol);
    QCOMPARE(block.text(1), name);
    QVERIFY(!name.contains(':') && !name.contains('"') && !name.contains('\n'));
    // The Value keeps the original name, colon and quotes included, apart from the line feed and
    // outer blanks. Only the library name is sanitised.
    QCOMPARE(block.lists("property").at(1)->text(2), QString(text).replace('\n', ' ').trimmed());
    const QList<const SexprNode *> units = block.lists("symbol");
    // Two units and not three: the unit for shared elements, which multiUnitSymbol() expects, is
    // absent when nothing is shared.
    QCOMPARE(units.size(), 2);
    QCOMPARE(units.at(0)->text(1), name + "_1_1");
    QCOMPARE(units.at(1)->text(1), name + "_2_1");
    for (const SexprNode *unit : units) {
        const QList<const SexprNode *> pins = unit->lists("pin");
        QCOMPARE(pins.size(), 1);
        // Blanks are removed from pin names and numbers, whereas the text element further down
        // keeps them. For "A\") (pin input line" the pin reads back as A")(pininputline.
        QCOMPARE(pins.first()->child("name")->text(1), QString(text).remove(' '));
        QCOMPARE(pins.first()->child("number")->text(1), QString(text).remove(' '));
    }
    // The row with "(rectangle" would produce a rectangle here, and the one with "(pin input line"
    // a third pin, if the text escaped from its string. descendants() searches all levels, so a
    // stray element is found wherever it ends up.
    QCOMPARE(block.descendants("rectangle").size(), 0);
    QCOMPARE(block.descendants("pin").size(), 2);
    QCOMPARE(units.at(0)->lists("text").size(), 1);
    QCOMPARE(units.at(0)->lists("text").first()->text(1), text); // kept as written
}

void TestKicadSymbolText::pins_data()
{
    // Direction and type are enums stored as int columns; pins() casts them back. The rows
    // together cover the four directions, expected as 180 for Right, 0 for Left, 270 for Up and 90
    // for Down, and the four shapes that inverted and clock combine to.
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("clock");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("lines");
    // The tail common to all rows, including the line that closes the pin. It depends on
    // makePin("1", ...), which yields the name P1 and the number 1.
    const QString name = R"(      (name "P1" (effects (font (size 1.27 1.27) (thickness 0) )))
      (number "1" (effects (font (size 1.27 1.27) (thickness 0) )))
    )
)";
    // A length of zero is replaced by 2.54, so the pin remains visible.
    QTest::addRow("right, unspecified, zero length")
        << int(IrPinDirection::Right) << int(IrPinElectricalType::Unspecified) << false << false
        << 0.0
        << "    (pin unspecified line\n      (at 1.00 2.00 180)\n      (length 2.54)\n" + name;
    // A negative length is written as its absolute value: -5.0 gives 5.00.
    QTest::addRow("left, input, negative length")
        << int(IrPinDirection::Left) << int(IrPinElectricalType::Input) << true << false << -5.0
        << "    (pin input inverted\n      (at 1.00 2.00 0)\n      (length 5.00)\n" + name;
    QTest::addRow("up, power, clock")
        << int(IrPinDirection::Up) << int(IrPinElectricalType::Power) << false << true << 3.81
        << "    (pin power_in clock\n      (at 1.00 2.00 270)\n      (length 3.81)\n" + name;
    QTest::addRow("down, open collector, inverted clock")
        << int(IrPinDirection::Down) << int(IrPinElectricalType::OpenCollector) << true << true
        << 2.54
        << "    (pin open_collector inverted_clock\n      (at 1.00 2.00 90)\n      (length "
           "2.54)\n" +
               name;
    QTest::addRow("passive") << int(IrPinDirection::Right) << int(IrPinElectricalType::Passive)
                             << false << false << 2.54
                             << "    (pin passive line\n      (at 1.00 2.00 180)\n      (length "
                                "2.54)\n" +
                                    name;
    QTest::addRow("open emitter, bidirectional kept apart")
        << int(IrPinDirection::Right) << int(IrPinElectricalType::OpenEmitter) << false << false
        << 2.54
        << "    (pin open_emitter line\n      (at 1.00 2.00 180)\n      (length 2.54)\n" + name;
}

void TestKicadSymbolText::pins()
{
    QFETCH(int, direction);
    QFETCH(int, type);
    QFETCH(bool, inverted);
    QFETCH(bool, clock);
    QFETCH(double, length);
    QFETCH(QString, lines);
    SymbolIr symbol = keptInPlace();
    IrPin pin = makePin("1", 1, 2, static_cast<IrPinDirection>(direction), length);
    pin.electricalType = static_cast<IrPinElectricalType>(type);
    pin.inverted = inverted;
    pin.clock = clock;
    symbol.pins << pin;
    QCOMPARE(drawing(KicadSymbolText().generateSymbolContent(symbol, "l")), lines);
}

void TestKicadSymbolText::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("lines");
    // The angle written is 360 minus the rotation, so 90 gives 270. Unlike pin names, the text
    // keeps its blank.
    QTest::addRow("quarter turn, blanks kept")
        << "A B" << 90.0 << false << false << true
        << "    (text\n      \"A B\"\n      (at 0.50 -0.50 270)\n      (effects (font (size 2.00 "
           "2.00) (thickness 0.1)) )\n    )\n";
    // The result is not reduced to a full turn: 360 - (-90) gives 450. An empty text is written as
    // "~" rather than left out, and hide stands outside the font list while bold stands inside it.
    QTest::addRow("negative rotation, bold, hidden")
        << "" << -90.0 << true << false << false
        << "    (text\n      \"~\"\n      (at 0.50 -0.50 450)\n      (effects (font (size 2.00 "
           "2.00) (thickness 0.1) bold) hide)\n    )\n";
    // No rotation stays 0 and doesn't become 360.
    QTest::addRow("bold italic")
        << "T" << 0.0 << true << true << true
        << "    (text\n      \"T\"\n      (at 0.50 -0.50 0)\n      (effects (font (size 2.00 "
           "2.00) (thickness 0.1) bold italic) )\n    )\n";
    QTest::addRow("italic")
        << "T" << 0.0 << false << true << true
        << "    (text\n      \"T\"\n      (at 0.50 -0.50 0)\n      (effects (font (size 2.00 "
           "2.00) (thickness 0.1) italic) )\n    )\n";
}

void TestKicadSymbolText::texts()
{
    QFETCH(QString, text);
    QFETCH(double, rotation);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, visible);
    QFETCH(QString, lines);
    SymbolIr symbol = keptInPlace();
    IrSymbolText element;
    element.text = text;
    // The symbol has no body, so there is nothing for the text to lie outside of and it keeps this
    // position. With a rectangle around the origin, the relocation tested in
    // strayTextsMoveIntoTheBody() would come into play.
    element.x = 0.5;
    element.y = -0.5;
    element.rotation = rotation;
    element.fontSize = 2.0;
    element.bold = bold;
    element.italic = italic;
    element.visible = visible;
    symbol.texts << element;
    QCOMPARE(drawing(KicadSymbolText().generateSymbolContent(symbol, "l")), lines);
}

void TestKicadSymbolText::ellipses_data()
{
    QTest::addColumn<double>("radiusX");
    QTest::addColumn<double>("radiusY");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("fill");
    // The filled pin-1 dot of EasyEDA symbols: a round ellipse, written as a filled circle.
    QTest::addRow("nearly round, filled") << 1.0 << 1.005 << true << "circle" << 0 << "outline";
    // 33 points are 32 segments plus the first point repeated to close the outline. The 0 in the
    // circle row is not compared, because the test returns before it counts points.
    QTest::addRow("ellipse") << 1.0 << 2.0 << false << "polyline" << 33 << "none";
    QTest::addRow("filled ellipse") << 2.0 << 1.0 << true << "polyline" << 33 << "outline";
}

void TestKicadSymbolText::ellipses()
{
    QFETCH(double, radiusX);
    QFETCH(double, radiusY);
    QFETCH(bool, filled);
    QFETCH(QString, kind);
    QFETCH(int, points);
    QFETCH(QString, fill);
    SymbolIr symbol = keptInPlace();
    IrSymbolEllipse ellipse;
    ellipse.centerX = 1;
    ellipse.centerY = 1;
    ellipse.radiusX = radiusX;
    ellipse.radiusY = radiusY;
    ellipse.filled = filled;
    symbol.ellipses << ellipse;
    QString error;
    const SexprNode block =
        parseBlock(KicadSymbolText().generateSymbolContent(symbol, "l"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // symbol, name, pin_names, 2 flags, 2 properties, the element
    QCOMPARE(block.children.size(), 7 + 1);
    // The element is the last child because the drawing follows the properties. The count just
    // checked makes sure that it is the ellipse and not a property.
    const SexprNode &element = block.children.last();
    QCOMPARE(element.head(), kind);
    QCOMPARE(element.child("fill")->child("type")->text(1), fill);
    if (kind == QLatin1String("circle")) {
        QCOMPARE(element.child("radius")->text(1), QStringLiteral("1.00"));
        return;
    }
    const QList<const SexprNode *> xy = element.child("pts")->lists("xy");
    QCOMPARE(xy.size(), points);
    // The outline has to close on the written values, two decimals each, or a gap would show in
    // the stroke.
    QCOMPARE(xy.first()->text(1), xy.last()->text(1));
    QCOMPARE(xy.first()->text(2), xy.last()->text(2));
    // Point 0 lies at angle 0: on the x axis through the centre.
    QCOMPARE(xy.first()->text(1), QString::number(1.0 + radiusX, 'f', 2));
    QCOMPARE(xy.first()->text(2), QStringLiteral("1.00"));
}

void TestKicadSymbolText::pointLists_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("lines");
    const QList<QPointF> triangle = points({{0, 0}, {1, 0}, {1, 1}});
    const QString tail =
        "      (stroke (width 0.150) (type default))\n      (fill (type none))\n    )\n";
    const QString filledTail =
        "      (stroke (width 0.150) (type default))\n      (fill (type outline))\n    )\n";
    // Three points are written as four, the first one repeated. An unfilled polyline with the same
    // points, two rows down, stays open.
    QTest::addRow("polygon closes") << "polygon" << triangle << false
                                    << "    (polyline\n      (pts (xy 0.00 0.00) (xy 1.00 0.00) "
                                       "(xy 1.00 1.00) (xy 0.00 0.00))\n" +
                                           tail;
    // One point makes no outline, so the element is left out entirely and the drawing is empty.
    QTest::addRow("polygon of one point") << "polygon" << points({{1, 1}}) << false << "";
    QTest::addRow("open polyline") << "polyline" << triangle << false
                                   << "    (polyline\n      (pts (xy 0.00 0.00) (xy 1.00 0.00) "
                                      "(xy 1.00 1.00))\n" +
                                          tail;
    // Being filled is what closes a polyline: same points and list as the row above, but the first
    // point is repeated.
    QTest::addRow("filled polyline closes")
        << "polyline" << triangle << true
        << "    (polyline\n      (pts (xy 0.00 0.00) (xy 1.00 0.00) (xy 1.00 1.00) (xy 0.00 "
           "0.00))\n" +
               filledTail;
    // (0.001, 0.004) is written as 0.00 0.00, the same as the point before it, and is dropped.
    // Comparing the raw values would keep it and leave a segment of zero length.
    QTest::addRow("points equal once written")
        << "polyline" << points({{0, 0}, {0.001, 0.004}, {2, 0}}) << false
        << "    (polyline\n      (pts (xy 0.00 0.00) (xy 2.00 0.00))\n" + tail;
    // The last point already equals the first, so no fifth point is added.
    QTest::addRow("polygon already closed")
        << "polygon" << points({{0, 0}, {1, 0}, {1, 1}, {0, 0}}) << false
        << "    (polyline\n      (pts (xy 0.00 0.00) (xy 1.00 0.00) (xy 1.00 1.00) (xy 0.00 "
           "0.00))\n" +
               tail;
    // Unlike a polyline, a path keeps its points as given even when it is filled.
    QTest::addRow("path never closes") << "path" << triangle << true
                                       << "    (polyline\n      (pts (xy 0.00 0.00) (xy 1.00 "
                                          "0.00) (xy 1.00 1.00))\n" +
                                              filledTail;
    // A path without points is still written, with a fixed placeholder: a single point, and a
    // width of 0.127 instead of the 0.15 that the test sets.
    QTest::addRow("path without points")
        << "path" << QList<QPointF>() << false
        << "    (polyline (pts (xy 0 0))\n      (stroke (width 0.127) (type default))\n      "
           "(fill (type none))\n    )\n";
}

void TestKicadSymbolText::pointLists()
{
    QFETCH(QString, kind);
    QFETCH(QList<QPointF>, points);
    QFETCH(bool, filled);
    QFETCH(QString, lines);
    SymbolIr symbol = keptInPlace();
    if (kind == QLatin1String("path")) {
        IrSymbolPath path;
        path.points = points;
        path.filled = filled;
        path.strokeWidth = 0.15;
        symbol.paths << path;
    } else {
        // Polygons and polylines share this type and differ only in the list they are put in,
        // which is what makes the writer close the one and not the other.
        IrSymbolPolyline polyline;
        polyline.points = points;
        polyline.filled = filled;
        polyline.strokeWidth = 0.15;
        (kind == QLatin1String("polygon") ? symbol.polygons : symbol.polylines) << polyline;
    }
    QCOMPARE(drawing(KicadSymbolText().generateSymbolContent(symbol, "l")), lines);
}

void TestKicadSymbolText::multiUnitSymbol()
{
    SymbolIr symbol;
    symbol.name = "X";
    symbol.partCount = 2;
    // A part index p goes to the unit numbered p + 1. Index 0 becomes X_1_1 and index 1 becomes
    // X_2_1, while index 2 would need a third unit and its rectangle is dropped.
    symbol.rectangles << makeRectangle(0, 0, 1, 1, 0) << makeRectangle(5, 5, 6, 6, 1)
                      << makeRectangle(9, 9, 10, 10, 2);
    IrSymbolCircle shared;
    shared.centerX = 3;
    shared.centerY = 4;
    shared.radius = 1;
    // Index -1 marks an element as belonging to all parts. It is written once, into unit 0, which
    // KiCad shows with every unit.
    shared.partIndex = -1;
    symbol.circles << shared;
    IrPin common = makePin("G", 7, 7);
    common.partIndex = -1;
    common.commonToAllParts = true;
    IrPin first = makePin("1", -1, 0);
    IrPin second = makePin("2", -2, 0);
    second.partIndex = 1;
    // The shared pin stands between the other two on purpose: elements have to be sorted by part,
    // not written in list order.
    symbol.pins << first << common << second;

    KicadSymbolText writer;
    QString error;
    const SexprNode block = parseBlock(writer.generateSymbolContent(symbol, "l"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A symbol of several parts is not centred, although preserveLogicalOrigin isn't set here. The
    // start values 0.00 and 5.00 checked below are therefore the original ones.
    QCOMPARE(writer.offsetX(), 0.0);
    QCOMPARE(writer.offsetY(), 0.0);
    // No element stands directly in the top-level block: everything is in a unit.
    QCOMPARE(block.lists("rectangle").size() + block.lists("pin").size(), 0);
    const QList<const SexprNode *> units = block.lists("symbol");
    QCOMPARE(units.size(), 3);
    QCOMPARE(units.at(0)->text(1), QStringLiteral("X_0_1"));
    QCOMPARE(units.at(0)->lists("circle").size(), 1);
    QCOMPARE(units.at(0)->child("circle")->child("center")->text(2), QStringLiteral("4.00"));
    QCOMPARE(units.at(0)->lists("pin").size(), 1);
    QCOMPARE(units.at(0)->child("pin")->child("number")->text(1), QStringLiteral("G"));
    QCOMPARE(units.at(1)->text(1), QStringLiteral("X_1_1"));
    QCOMPARE(units.at(1)->child("rectangle")->child("start")->text(1), QStringLiteral("0.00"));
    QCOMPARE(units.at(1)->child("pin")->child("number")->text(1), QStringLiteral("1"));
    QCOMPARE(units.at(2)->text(1), QStringLiteral("X_2_1"));
    QCOMPARE(units.at(2)->child("rectangle")->child("start")->text(1), QStringLiteral("5.00"));
    QCOMPARE(units.at(2)->child("pin")->child("number")->text(1), QStringLiteral("2"));
    // Part index 2 names no unit of a two-unit symbol.
    QCOMPARE(block.descendants("rectangle").size(), 2);
    // The Reference stands above the drawing of every unit (its top is at y = 5).
    QCOMPARE(block.lists("property").at(0)->child("at")->text(2), QStringLiteral("6.27"));
}

void TestKicadSymbolText::strayTextsMoveIntoTheBody()
{
    SymbolIr symbol = keptInPlace();
    symbol.rectangles << makeRectangle(-2, -2, 2, 2);
    // Outside and inside positions alternate, which shows that only moved texts count for the
    // stacking: (0, 10) is the third text but the second one moved, so it lands one step of 1.27
    // down, not two. The corner (2, -2) lies exactly on the outline and counts as inside.
    const QList<QPointF> positions{{10, 0}, {1, 1}, {0, 10}, {2, -2}};
    for (const QPointF &position : positions) {
        IrSymbolText text;
        text.text = "T";
        text.x = position.x();
        text.y = position.y();
        // A moved text loses its rotation and reads 0; the ones that stay keep theirs, written as
        // 270.
        text.rotation = 90;
        symbol.texts << text;
    }
    QString error;
    const SexprNode block =
        parseBlock(KicadSymbolText().generateSymbolContent(symbol, "l"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList placed;
    for (const SexprNode *text : block.lists("text")) {
        const SexprNode *at = text->child("at");
        placed << QStringLiteral("%1 %2 %3").arg(at->text(1), at->text(2), at->text(3));
    }
    // Outside ones gather at the middle, one below the other, unturned; those on or inside
    // the body stay.
    QCOMPARE(placed,
             (QStringList{"0.00 0.00 0", "1.00 1.00 270", "0.00 -1.27 0", "2.00 -2.00 270"}));
}

void TestKicadSymbolText::logicalOriginIsKept()
{
    SymbolIr symbol = keptInPlace();
    symbol.rectangles << makeRectangle(2, -1, 6, 3);
    symbol.pins << makePin("1", 0, 1);
    KicadSymbolText writer;
    const QString block = writer.generateSymbolContent(symbol, "l");
    QCOMPARE(writer.offsetX(), 0.0);
    QVERIFY(block.contains("      (start 2.00 -1.00)\n      (end 6.00 3.00)\n"));
    QVERIFY(block.contains("      (at 0.00 1.00 180)\n"));

    // The same symbol and writer are used again with just the flag changed. This also shows that
    // the offsets are computed anew by each call and don't carry over from the one before.
    symbol.preserveLogicalOrigin = false;
    const QString centred = writer.generateSymbolContent(symbol, "l");
    QCOMPARE(writer.offsetX(), 3.0); // x 0..6 with the pin's end at 2.54
    QVERIFY(centred.contains("      (start -1.00 -2.00)\n"));
}

void TestKicadSymbolText::justifyOption_data()
{
    // Anchors come under two sets of names, start and end as well as left and right, and both lead
    // to the same option. Case and outer blanks don't matter. The result begins with a blank so
    // that it can be appended directly, and it is empty for the centred case, where nothing needs
    // to be written.
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("option");
    QTest::addRow("start") << "start"
                           << " (justify left)";
    QTest::addRow("left, padded, capitals") << " Left "
                                            << " (justify left)";
    QTest::addRow("end") << "end"
                         << " (justify right)";
    QTest::addRow("right") << "right"
                           << " (justify right)";
    QTest::addRow("top") << "top"
                         << " (justify top)";
    QTest::addRow("bottom") << "bottom"
                            << " (justify bottom)";
    QTest::addRow("middle") << "middle"
                            << "";
    QTest::addRow("empty") << ""
                           << "";
}

void TestKicadSymbolText::justifyOption()
{
    QFETCH(QString, anchor);
    QFETCH(QString, option);
    // A static function, so no writer and no symbol are needed.
    QCOMPARE(KicadSymbolText::justifyOption(anchor), option);
}

// The .moc include after this line is required because the Q_OBJECT class is defined in a source
// file: its meta-object code has to be compiled where the class definition is visible.
CORVANE_TEST_GUILESS_MAIN(TestKicadSymbolText)
#include "tst_KicadSymbolText.moc"
