/*
 * Pins down what SymbolData::validate() reports, as an exact list of messages in an exact order.
 * Data rows start from a sound symbol, add the defects under test and state the full list, so a
 * message too many or in another place fails as well. Small builders fill in just enough of an
 * element to keep its other checks quiet. Messages count elements from 0 within their list, and
 * their order follows the kind of element, not the order in which a test added them. Path command
 * text has a table of its own.
 */
#include "model/SymbolData.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <limits>

using namespace Corvane;

// SymbolData is a column type in problems_data(), and test data is stored through Qt's meta-type
// system. The macro has to stand outside any namespace, which is why the name is qualified.
Q_DECLARE_METATYPE(Corvane::SymbolData)

namespace {

// NaN is neither above nor below 0, so a comparison such as width <= 0 lets it through. The rows
// that use it therefore call for a separate check for finite values.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A symbol with a name and a box, so that only the element under test reports.
SymbolData sound()
{
    SymbolData symbol;
    symbol.info.name = QStringLiteral("NE555");
    symbol.bbox.width = 10;
    symbol.bbox.height = 10;
    return symbol;
}

// The labels stay hidden by default, so a pin with a number gives no message until a test shows a
// label.
SymbolPin pin(const QString &number)
{
    SymbolPin p;
    p.settings.spice_pin_number = number;
    return p;
}

// Serves polylines, polygons and also paths, whose command text sits in the same points field.
SymbolPolyline points(const QString &text)
{
    SymbolPolyline p;
    p.points = text;
    return p;
}

// Points lie at (0,0), (1,0), (2,0) and so on. Three on one line are accepted; the messages
// expected here concern the count and non-finite coordinates.
SymbolArc arcWith(int count)
{
    SymbolArc arc;
    for (int i = 0; i < count; ++i)
        arc.path << SymbolPoint{double(i), 0};
    return arc;
}

SymbolText text(const QString &content, const QString &anchor, double size, bool visible)
{
    SymbolText t;
    t.text = content;
    t.anchor = anchor;
    t.text_size = size;
    t.visible = visible;
    return t;
}

SymbolImage image(double width, const QString &source)
{
    SymbolImage i;
    i.width = width;
    i.height = 5;
    i.source = source;
    return i;
}

SymbolRectangle rectangle(double width, double rx)
{
    SymbolRectangle r;
    r.width = width;
    r.height = 5;
    r.rx = rx;
    return r;
}

} // namespace

class TestSymbolValidation : public QObject
{
    Q_OBJECT

private slots:
    // addRow() stores a copy of what is streamed in, so s can be changed or set back to sound()
    // without touching the rows before.
    void problems_data()
    {
        QTest::addColumn<SymbolData>("symbol");
        QTest::addColumn<QStringList>("problems");

        QTest::addRow("sound") << sound() << QStringList{};

        SymbolData s = sound();
        // Two blanks count as an empty name, and a width of 0 makes the box empty although its
        // height is still 10.
        s.info.name = QStringLiteral("  ");
        s.bbox.width = 0;
        QTest::addRow("blank name, empty box")
            << s << QStringList{"Symbol name is empty", "Symbol bbox is empty"};

        s = sound();
        s.bbox.height = notANumber;
        QTest::addRow("NaN box") << s << QStringList{"Symbol bbox contains a non-finite value"};

        s = sound();
        SymbolPin p = pin(QStringLiteral("1"));
        // Font size 0 is only a problem on a label that is shown: the same pin gives no message
        // first and one after is_displayed is set.
        p.name.font_size = 0;
        s.pins << p;
        QTest::addRow("hidden name label is not checked") << s << QStringList{};
        s.pins[0].name.is_displayed = true;
        QTest::addRow("shown name label with no size")
            << s << QStringList{"Pin 0 has invalid name geometry"};

        s = sound();
        // This pin is appended after a sound one and so has index 1 in the messages. A blank
        // number counts as empty, and it does not end the check: the position and the label are
        // reported too.
        p = pin(QStringLiteral(" "));
        p.settings.pos_x = std::numeric_limits<double>::infinity();
        p.number.is_displayed = true;
        p.number.pos_y = notANumber;
        s.pins << pin(QStringLiteral("1")) << p;
        QTest::addRow("pin without number, position or number label")
            << s
            << QStringList{"Pin 1 has empty number", "Pin 1 has a non-finite position",
                           "Pin 1 has invalid number geometry"};

        s = sound();
        s.rectangles << rectangle(0, -1);
        QTest::addRow("rectangle")
            << s
            << QStringList{"Rectangle 0 has a non-positive size",
                           "Rectangle 0 has a negative or non-finite corner radius"};

        s = sound();
        s.circles << SymbolCircle();
        s.ellipses << SymbolEllipse();
        // radius_y keeps its default, and one radius that is not positive is enough for the
        // message.
        s.ellipses.last().radius_x = 3;
        QTest::addRow("circle and ellipse") << s
                                            << QStringList{"Circle 0 has a non-positive radius",
                                                           "Ellipse 0 has a non-positive radius"};

        s = sound();
        s.arcs << arcWith(3) << arcWith(2);
        QTest::addRow("arc points") << s << QStringList{"Arc 1 has fewer than 3 points"};
        s.arcs[0].path[1].y = notANumber;
        QTest::addRow("arc with NaN")
            << s
            << QStringList{"Arc 0 contains a non-finite point", "Arc 1 has fewer than 3 points"};

        s = sound();
        // Three numbers leave a point without y, so the list is refused. In the second list the
        // count is even and abc is reported as a coordinate. Commas and repeated blanks both
        // separate numbers. Two points are enough for a polyline but not for the polygon below.
        s.polylines << points(QStringLiteral("10,20 30")) << points(QStringLiteral("10 20 30 abc"))
                    << points(QStringLiteral(" 1,2  3 4 "));
        s.polygons << points(QStringLiteral("0 0 10 0"));
        QTest::addRow("point lists") << s
                                     << QStringList{"Polyline 0 has an invalid point list",
                                                    "Polyline 1 contains an invalid coordinate",
                                                    "Polygon 0 has an invalid point list"};

        s = sound();
        // The anchor is matched without regard to case and outer blanks, and an empty one is
        // accepted. The hidden text is not reported for its size 0. Text 3 also has size 0 but
        // gives one message, because a blank text is not checked further, while text 4 gives two.
        s.texts << text(QStringLiteral("A"), QStringLiteral(" Middle "), 7, true)
                << text(QStringLiteral("B"), QStringLiteral("center"), 7, true)
                << text(QStringLiteral("C"), QString(), 0, false)
                << text(QStringLiteral(" "), QString(), 0, true)
                << text(QStringLiteral("D"), QString(), 0, true);
        s.texts[4].rotation = notANumber;
        QTest::addRow("texts") << s
                               << QStringList{"Text 1 has an unsupported anchor center",
                                              "Text 3 is empty",
                                              "Text 4 has a non-finite position or rotation",
                                              "Text 4 has a non-positive font size"};

        s = sound();
        // Image 0 gets by with a source alone and no data. The text is added after the images but
        // reported before them.
        s.images << image(5, QStringLiteral("https://example.com/a.png")) << image(5, QString())
                 << image(0, QStringLiteral("x"));
        s.texts << text(QString(), QString(), 7, true);
        QTest::addRow("images after texts")
            << s
            << QStringList{"Text 0 is empty", "Image 1 has no resource",
                           "Image 2 has invalid bounds or rotation"};

        s = sound();
        s.rectangles << rectangle(5, 0);
        // With one rectangle only R index 0 exists. The second entry repeats it, the third points
        // past the end, and X is reported for its type and not for its index -1.
        s.graphic_order << SymbolGraphicOrderEntry{"R", 0} << SymbolGraphicOrderEntry{"R", 0}
                        << SymbolGraphicOrderEntry{"R", 1} << SymbolGraphicOrderEntry{"X", -1}
                        << SymbolGraphicOrderEntry{"P", -1};
        QTest::addRow("graphic order")
            << s
            << QStringList{"Graphic order 1 duplicates R index 0",
                           "Graphic order 2 has out-of-range R index 1",
                           "Graphic order 3 has unknown type X",
                           "Graphic order 4 has out-of-range P index -1"};

        s = sound();
        SymbolPart first;
        SymbolPart second;
        // The messages say Part 1, the position in parts, and not unit number 7. The empty first
        // unit gives none.
        second.unit_number = 7;
        second.origin_x = notANumber;
        second.circles << SymbolCircle();
        second.polylines << points(QStringLiteral("1 2"));
        second.pins << pin(QString());
        second.arcs << arcWith(1);
        second.paths << points(QStringLiteral("L 1 1"));
        second.graphic_order << SymbolGraphicOrderEntry{"C", 1};
        s.parts << first << second;
        QTest::addRow("second unit")
            << s << QStringList{"Part 1 origin contains a non-finite value",
                                "Part 1 Pin 0 has empty number",
                                "Part 1 Circle 0 has a non-positive radius",
                                "Part 1 Arc 0 has fewer than 3 points",
                                "Part 1 Polyline 0 has an invalid point list",
                                "Part 1 Path 0 has no initial move command",
                                "Part 1 Graphic order 0 has out-of-range C index 1"};
    }

    void problems()
    {
        QFETCH(SymbolData, symbol);
        QFETCH(QStringList, problems);
        QCOMPARE(symbol.validate(), problems);
    }

    void pathData_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("problems");

        QTest::addRow("line") << "M0 0 L10 10" << QStringList{};
        QTest::addRow("exponents") << "M 1e5 0 L 2E-3 4" << QStringList{};
        QTest::addRow("compact") << "M4000,3000L4010,3000L4010,3010Z" << QStringList{};
        QTest::addRow("no move") << "L10 10" << QStringList{"Path 0 has no initial move command"};
        QTest::addRow("move only") << "M0 0" << QStringList{"Path 0 has no drawable commands"};
        // A pair of numbers after the move's own counts as drawing, so this path passes while M0 0
        // alone does not.
        QTest::addRow("extra pair draws") << "M0 0 10 10" << QStringList{};
        QTest::addRow("half a pair")
            << "M0 0 L10" << QStringList{"Path 0 has invalid command parameters"};
        // The unknown letter with its numbers gives two messages. In the next row nothing else
        // draws, which adds a third.
        QTest::addRow("unsupported letter") << "M0 0 L1 1 X5 5"
                                            << QStringList{"Path 0 contains an unsupported command",
                                                           "Path 0 has invalid command parameters"};
        QTest::addRow("unsupported letter, nothing drawn")
            << "M0 0 X5 5"
            << QStringList{"Path 0 contains an unsupported command",
                           "Path 0 has invalid command parameters",
                           "Path 0 has no drawable commands"};
        // 1e999 is above the largest double, about 1.8e308, so it is reported as non-finite and
        // not as a bad parameter count.
        QTest::addRow("overflowing number")
            << "M0 0 L1e999 0" << QStringList{"Path 0 contains a non-finite numeric parameter"};
        // The move need not come first; L10 10 above fails because it has none at all.
        QTest::addRow("later move counts") << "L0 0 M5 5 L1 1" << QStringList{};
        // Blank text gives this one message; the missing move and the lack of drawing are not
        // reported on top.
        QTest::addRow("blank") << "   " << QStringList{"Path 0 has no commands"};
        QTest::addRow("close needs nothing") << "M0 0 L1 1 Z" << QStringList{};
        // C takes six numbers and has four here.
        QTest::addRow("curve parameters")
            << "M0 0 C1 1 2 2" << QStringList{"Path 0 has invalid command parameters"};
        QTest::addRow("number before any command")
            << "5 M0 0 L1 1" << QStringList{"Path 0 has invalid command parameters"};
        // Read as the importer reads it, which makes nothing of such a token.
        QTest::addRow("two points in one number")
            << "M0 0 L1.5.5" << QStringList{"Path 0 has invalid command parameters"};
        // 12 numbers make two curves of six without a second C. In the row below, 8 numbers make
        // one curve and leave two over.
        QTest::addRow("implicit curve repeat") << "M0 0 C1 1 2 2 3 3 4 4 5 5 6 6" << QStringList{};
        QTest::addRow("implicit curve repeat cut short")
            << "M0 0 C1 1 2 2 3 3 4 4" << QStringList{"Path 0 has invalid command parameters"};
    }

    void pathData()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, problems);
        SymbolData symbol = sound();
        symbol.paths << points(path);
        QCOMPARE(symbol.validate(), problems);
    }
};

CORVANE_TEST_GUILESS_MAIN(TestSymbolValidation)
#include "tst_SymbolValidation.moc"
