/*
 * Checks LibrePcbGeometry, the conversions between the IR and LibrePCB's layers, pads, pins, arcs,
 * boxes and texts, against fixed expected values. Most tests build a small IR object, pass it to
 * one static function and compare the result; the pad, pin and three-point arc tests take their
 * cases from data tables. A refused pad gives an empty shape name plus a message in Chinese, and
 * exportMessageText turns that message into the interface language only when it is shown. One test
 * reads the translation catalogues instead, so that no LibrePCB message lacks its English or
 * Chinese text.
 */
#include "export/core/ExportMessageText.h"
#include "export/librepcb/LibrePcbGeometry.h"
#include "export/librepcb/LibrePcbMessages.h"
#include "export/librepcb/SExpressionWriter.h"
#include "support/TestSupport.h"
#include "support/TranslationCatalogue.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

#include <cmath>

using namespace Corvane;
using namespace Corvane::Test;

// QtTest runs the private slots in order of declaration. A slot named like a test with _data added
// fills the table for that test, which then runs once for each row, so the two names must stay in
// step.
class TestLibrePcbGeometry : public QObject
{
    Q_OBJECT

private slots:
    void layers();
    void padShapes_data();
    void padShapes();
    void refusalsInTheInterfaceLanguage_data();
    void refusalsInTheInterfaceLanguage();
    void everyMessageHasBothLanguages();
    void pinSnap_data();
    void pinSnap();
    void arcs();
    void threePointArcs_data();
    void threePointArcs();
    void bounds();
    void textDefaults();
};

void TestLibrePcbGeometry::layers()
{
    // An empty string is how layerName says that it has no name to give for a layer.
    QCOMPARE(LibrePcbGeometry::layerName(IrLayer::MultiLayer), QString());
    QCOMPARE(LibrePcbGeometry::layerName(IrLayer::InnerCopper1), QString());
    // The mapping is many to one: overlay and silk both land on the legend layer, so the IR layer
    // can't be recovered from the name.
    QCOMPARE(LibrePcbGeometry::layerName(IrLayer::TopOverlay), QStringLiteral("top_legend"));
    QCOMPARE(LibrePcbGeometry::layerName(IrLayer::TopSilk), QStringLiteral("top_legend"));
    QCOMPARE(LibrePcbGeometry::layerName(IrLayer::Document), QStringLiteral("top_documentation"));
    QCOMPARE(LibrePcbGeometry::layerName(IrLayer::TopAssembly),
             QStringLiteral("top_documentation"));
    // The angle is half a turn away from the pin's own direction: right (0) gives 180 and up (90)
    // gives 270.
    QCOMPARE(LibrePcbGeometry::pinRotation(IrPinDirection::Right), 180.0);
    QCOMPARE(LibrePcbGeometry::pinRotation(IrPinDirection::Up), 270.0);
    // The one change of axis: y turns upward.
    QCOMPARE(LibrePcbGeometry::packagePoint(QPointF(3.0, 2.0), QPointF(1.0, 1.0)),
             QPointF(2.0, -1.0));
}

void TestLibrePcbGeometry::padShapes_data()
{
    // The shape is held as an int so that a row can carry 9, a value the unknown shape refusal
    // needs.
    QTest::addColumn<int>("shape");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("result");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("refusal");
    QTest::addRow("rectangle") << 0 << QSizeF(1, 2) << 0 << "roundrect" << 0.0 << "";
    QTest::addRow("circle") << 1 << QSizeF(1, 1) << 0 << "roundrect" << 1.0 << "";
    // Radius is checked on refused rows too: padRadius still answers 1.0 for an ellipse, so a
    // caller must take the refusal from padShape and not from the radius.
    QTest::addRow("ellipse") << 1 << QSizeF(1, 1.2) << 0 << "" << 1.0
                             << "LibrePCB: 非圆椭圆焊盘无法准确表达：F/1";
    QTest::addRow("obround") << 2 << QSizeF(2, 1) << 0 << "roundrect" << 1.0 << "";
    QTest::addRow("rounded rectangle")
        << 3 << QSizeF(2, 1) << 0 << "" << 0.0
        << "LibrePCB: 当前 IR 未保存圆角半径，拒绝将圆角矩形静默降级为矩形：F/1";
    QTest::addRow("polygon") << 4 << QSizeF(1, 1) << 3 << "custom" << 0.0 << "";
    // Two vertices enclose no area. Three, as in the row above, are enough for a custom outline.
    QTest::addRow("polygon of 2") << 4 << QSizeF(1, 1) << 2 << "" << 0.0
                                  << "LibrePCB: 多边形焊盘缺少有效顶点：F/1";
    QTest::addRow("trapezoid of 2") << 5 << QSizeF(1, 1) << 2 << "" << 0.0
                                    << "LibrePCB: 梯形焊盘缺少有效顶点，无法保留形状：F/1";
    QTest::addRow("unknown") << 9 << QSizeF(1, 1) << 0 << "" << 0.0
                             << "LibrePCB: 未知焊盘形状，拒绝导出：F/1";
}

void TestLibrePcbGeometry::padShapes()
{
    QFETCH(int, shape);
    QFETCH(QSizeF, size);
    QFETCH(int, points);
    QFETCH(QString, result);
    QFETCH(double, radius);
    QFETCH(QString, refusal);
    IrPad pad;
    pad.shape = static_cast<IrPadShape>(shape);
    pad.size = size;
    // The points lie on a parabola, (0,0), (1,1), (2,4), so three of them are never on one line.
    for (int i = 0; i < points; ++i)
        pad.polygon.append(QPointF(i, i * i));
    QStringList messages;
    // The third argument names the pad and comes back at the end of the refusal. A null and an
    // empty QString compare equal, so an empty result column matches either.
    QCOMPARE(LibrePcbGeometry::padShape(pad, messages, "F/1"), result);
    // An accepted pad must leave the list untouched, and a refused one must add exactly one
    // message.
    QCOMPARE(messages, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(LibrePcbGeometry::padRadius(pad), radius);
}

void TestLibrePcbGeometry::refusalsInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("refusal"); // as the writer keeps it
    QTest::addColumn<QString>("shown");
    const QString unknown = QStringLiteral("LibrePCB: 未知焊盘形状，拒绝导出：F/1");
    const QString rounded =
        QStringLiteral("LibrePCB: 当前 IR 未保存圆角半径，拒绝将圆角矩形静默降级为矩形：F/1");
    QTest::addRow("English, unknown shape")
        << "en" << 9 << unknown << "LibrePCB: unknown pad shape, refused: F/1";
    QTest::addRow("English, rounded rectangle")
        << "en" << 3 << rounded
        << "LibrePCB: the corner radius of a rounded rectangle pad is unknown; refused rather "
           "than written as a plain rectangle: F/1";
    QTest::addRow("Chinese, unknown shape") << "zh_CN" << 9 << unknown << unknown;
    QTest::addRow("Chinese, rounded rectangle") << "zh_CN" << 3 << rounded << rounded;
}

// The writer keeps a refusal in the catalogue's source language, whatever the interface
// language; with the program's catalogue of a language installed (as --language and the window
// install it), the refusal is shown in that language.
void TestLibrePcbGeometry::refusalsInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, shape);
    QFETCH(QString, refusal);
    QFETCH(QString, shown);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // A failing QCOMPARE returns from the function at once. The guard still takes the translator
    // out then, so the next row doesn't run with this row's language.
    const auto removed = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    IrPad pad;
    pad.shape = static_cast<IrPadShape>(shape);
    pad.size = QSizeF(2, 1);
    QStringList messages;
    // The translator is already installed here, which is the point: the stored refusal must stay
    // in Chinese even when the interface is English.
    QCOMPARE(LibrePcbGeometry::padShape(pad, messages, "F/1"), QString());
    QCOMPARE(messages, QStringList{refusal});
    QCOMPARE(exportMessageText(messages.first()), shown);
}

// Every note and refusal of the LibrePCB writers has a finished English text without Chinese in
// it, and keeps its own text in Chinese; both keep the source's arguments.
void TestLibrePcbGeometry::everyMessageHasBothLanguages()
{
    const TranslationCatalogue english = readProjectCatalogue(QStringLiteral("en"));
    const TranslationCatalogue chinese = readProjectCatalogue(QStringLiteral("zh_CN"));
    QVERIFY2(english.error.isEmpty(), qPrintable(english.error));
    QVERIFY2(chinese.error.isEmpty(), qPrintable(chinese.error));
    const auto messages = english.context(QString::fromLatin1(LibrePcbMessages::kContext));
    // The exact count also keeps the loop below from passing on an empty context. Adding or
    // removing a message means changing both catalogues and both numbers.
    QCOMPARE(messages.size(), 76);
    QCOMPARE(chinese.context(QString::fromLatin1(LibrePcbMessages::kContext)).size(), 76);
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const QRegularExpression argument(QStringLiteral("%\\d"));
    // Collects the placeholders such as %1 in a text. Sorting lets a translation put %2 before %1,
    // while repeats are kept, so using %1 twice where the source has it once fails.
    const auto arguments = [&argument](const QString &text) {
        QStringList found;
        for (auto it = argument.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        return found;
    };
    for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
        QVERIFY2(it->finished, qPrintable(it.key()));
        QVERIFY2(!it->translation.contains(han), qPrintable(it->translation));
        QCOMPARE(arguments(it->translation), arguments(it.key()));
        const CatalogueMessage own =
            chinese.message(QString::fromLatin1(LibrePcbMessages::kContext), it.key());
        // The Chinese entry must equal its key, since the key is itself the Chinese source text.
        QVERIFY2(own.finished && own.translation == it.key(), qPrintable(it.key()));
    }
}

// The rows pin down the rule: the point goes to the nearest multiple of 2.54, and the pin may grow
// but not shrink. Right 1.5 moves 1.04 to 2.54, so the length becomes 3.04. Right 3.0 would also
// go to 2.54, but that would cut the length to 1.54, so it is refused.
void TestLibrePcbGeometry::pinSnap_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QPointF>("snapped");
    QTest::addColumn<double>("length"); // from 2.0
    QTest::addRow("right 1.5") << 0 << QPointF(1.5, 0) << true << QPointF(2.54, 0) << 3.04;
    // The nearest grid point is 0, which would shorten the pin. It is refused rather than moved on
    // to 2.54.
    QTest::addRow("right 1.0") << 0 << QPointF(1.0, 0) << false << QPointF() << 0.0;
    QTest::addRow("right 3.0") << 0 << QPointF(3.0, 0) << false << QPointF() << 0.0;
    QTest::addRow("left 3.0") << 1 << QPointF(3.0, 0) << true << QPointF(2.54, 0) << 2.46;
    QTest::addRow("left 2.6") << 1 << QPointF(2.6, 0) << true << QPointF(2.54, 0) << 2.06;
    QTest::addRow("left 5.0") << 1 << QPointF(5.0, 0) << false << QPointF() << 0.0;
    QTest::addRow("on grid") << 0 << QPointF(7.62, 0) << true << QPointF(7.62, 0) << 2.0;
    // The shift is across the pin's direction, so the length stays 2.0.
    QTest::addRow("across") << 1 << QPointF(0, 1.0) << true << QPointF(0, 0) << 2.0;
    QTest::addRow("up") << 2 << QPointF(0, 1.5) << true << QPointF(0, 2.54) << 3.04;
    QTest::addRow("down") << 3 << QPointF(0, -1.5) << true << QPointF(0, -2.54) << 3.04;
    QTest::addRow("not a number") << 0 << QPointF(qQNaN(), 0) << false << QPointF() << 0.0;
}

void TestLibrePcbGeometry::pinSnap()
{
    QFETCH(int, direction);
    QFETCH(QPointF, point);
    QFETCH(bool, ok);
    QFETCH(QPointF, snapped);
    QFETCH(double, length);
    IrPin pin;
    pin.direction = static_cast<IrPinDirection>(direction);
    pin.x = point.x();
    pin.y = point.y();
    pin.length = 2.0;
    const LibrePcbGeometry::PinSnap snap = LibrePcbGeometry::snapPin(pin);
    QCOMPARE(snap.ok, ok);
    // On refused rows the snapped and length columns are only fillers, so they aren't compared.
    if (!ok)
        return;
    // A fixed tolerance is used because QCOMPARE on doubles is relative and fails for tiny
    // differences from 0, which several rows expect.
    QVERIFY(std::abs(snap.point.x() - snapped.x()) < 1e-9);
    QVERIFY(std::abs(snap.point.y() - snapped.y()) < 1e-9);
    QVERIFY(std::abs(snap.length - length) < 1e-9);
    QVERIFY(LibrePcbGeometry::isOnGrid(snap.point.x()) &&
            LibrePcbGeometry::isOnGrid(snap.point.y()));
}

void TestLibrePcbGeometry::arcs()
{
    // Equal start and end angles mean a full circle of 32 segments, so 33 points. At the same
    // 11.25 degrees a step, 90 degrees takes 8 segments and 9 points, while 5 degrees still gets
    // two segments.
    QCOMPARE(LibrePcbGeometry::arcPoints(QPointF(), 1.0, 10.0, 10.0).size(), 33);
    QCOMPARE(LibrePcbGeometry::arcPoints(QPointF(), 1.0, 0.0, 90.0).size(), 9);
    QCOMPARE(LibrePcbGeometry::arcPoints(QPointF(), 1.0, 0.0, 5.0).size(), 3);
    const QList<QPointF> full = LibrePcbGeometry::arcPoints(QPointF(1, 1), 2.0, 0.0, 0.0);
    QVERIFY(std::hypot(full.first().x() - full.last().x(), full.first().y() - full.last().y()) <
            1e-9);
    // Three points can't form a cubic and come back unchanged; a fourth gives one curve of 24
    // segments, so 25 points.
    const QList<QPointF> three{QPointF(0, 0), QPointF(1, 0), QPointF(2, 1)};
    QCOMPARE(LibrePcbGeometry::flattenCubicBezier(three), three);
    QCOMPARE(LibrePcbGeometry::flattenCubicBezier(three + QList<QPointF>{QPointF(3, 3)}).size(),
             25);
}

void TestLibrePcbGeometry::threePointArcs_data()
{
    QTest::addColumn<QPointF>("mid");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("side"); // sign of y of every point
    QTest::addRow("upper half") << QPointF(0, 1) << 17 << 1.0;
    QTest::addRow("lower half") << QPointF(0, -1) << 17 << -1.0;
    // The middle point lies at 225 degrees, so the arc from 0 to 90 degrees must go the long way
    // round: 270 / 11.25 = 24 segments. It crosses both halves, and side 0 switches the sign check
    // off.
    QTest::addRow("three quarters")
        << QPointF(std::cos(M_PI * 1.25), std::sin(M_PI * 1.25)) << 25 << 0.0;
    QTest::addRow("collinear") << QPointF(0, 0) << 3 << 0.0;
}

void TestLibrePcbGeometry::threePointArcs()
{
    QFETCH(QPointF, mid);
    QFETCH(int, count);
    QFETCH(double, side);
    // From (1, 0) to (-1, 0), or to (0, 1) for three quarters.
    const QPointF end = count == 25 ? QPointF(0, 1) : QPointF(-1, 0);
    const QList<QPointF> points = LibrePcbGeometry::threePointArcPoints(QPointF(1, 0), mid, end);
    QCOMPARE(points.size(), count);
    QCOMPARE(points.first(), QPointF(1, 0));
    QCOMPARE(points.last(), end);
    // The collinear row has no circle, and its middle point at the origin would fail the radius
    // check below.
    if (count == 3)
        return;
    for (const QPointF &p : points) {
        QVERIFY(std::abs(std::hypot(p.x(), p.y()) - 1.0) < 1e-9);
        QVERIFY(p.y() * side >= -1e-9);
    }
}

void TestLibrePcbGeometry::bounds()
{
    FootprintIr footprint;
    QVERIFY(!LibrePcbGeometry::footprintBounds(footprint).valid);
    IrTrack track;
    track.points = {QPointF(1, 2)};
    footprint.tracks.append(track);
    const LibrePcbGeometry::Bounds one = LibrePcbGeometry::footprintBounds(footprint);
    // A single point has a box without width or height, which QRectF::isValid would reject, so
    // validity is a flag of its own.
    QVERIFY(one.valid);
    QCOMPARE(one.box, QRectF(1, 2, 0, 0));
    IrHole hole;
    hole.x = 5;
    hole.radius = 0.5;
    footprint.holes.append(hole);
    // The hole spans 4.5 to 5.5 in x and -0.5 to 0.5 in y. Joined with the track point (1, 2),
    // that gives 1 to 5.5 and -0.5 to 2.
    QCOMPARE(LibrePcbGeometry::footprintBounds(footprint).box,
             QRectF(QPointF(1, -0.5), QPointF(5.5, 2)));
    SymbolIr symbol;
    symbol.texts.append(IrSymbolText());
    // A symbol with nothing but a default text gets a 10 by 10 box centred on the origin.
    QCOMPARE(LibrePcbGeometry::symbolBounds(symbol), QRectF(-5, -5, 10, 10));
}

void TestLibrePcbGeometry::textDefaults()
{
    SExpressionWriter writer("t");
    LibrePcbGeometry::addStrokeTextNode(writer, "id", "top_names", "x", QPointF(), 0.0, 0.0, -1.0,
                                        false);
    const QString text = writer.toText();
    // The zero and negative sizes passed above must not reach the output; the defaults 1.0 and
    // 0.15 are written instead.
    QVERIFY(text.contains("(height 1.0 )"));
    QVERIFY(text.contains("(stroke_width 0.15 )"));
    int index = 4;
    SExpressionWriter symbol("s");
    // The index is taken by reference and goes into each text's UUID before it is advanced: 4,
    // then 5, leaving 6. Changing the order of the calls would therefore change the ids.
    LibrePcbGeometry::addSymbolDefaultText(symbol, index, "sym", "sym_names", "{{NAME}}", -7.54);
    LibrePcbGeometry::addSymbolDefaultText(symbol, index, "sym", "sym_values", "{{VALUE}}", -9.54);
    QCOMPARE(index, 6);
    const QString both = symbol.toText();
    QVERIFY(both.contains(librePcbUuid("symbol-default-text", "sym", 4)));
    QVERIFY(both.contains(librePcbUuid("symbol-default-text", "sym", 5)));
    QVERIFY(both.contains("(position 0 -7.54 )"));
}

// The include that follows brings in the meta-object code of a Q_OBJECT class declared in a .cpp;
// without it the test wouldn't link.
CORVANE_TEST_GUILESS_MAIN(TestLibrePcbGeometry)
#include "tst_LibrePcbGeometry.moc"
