/*
 * Feeds spoiled numbers to the number check and to the exporters of all targets, and expects a
 * refusal that names the exact place. footprint() and symbol() build a small valid part, and a
 * Spoil function from the data row then damages it. The first tests ask the check itself for place
 * and reason; the later ones create real exporters through the factory, write into a shared
 * temporary directory and look at the return value and the diagnostics. everyWriterRefuses() also
 * searches the disk for leftovers.
 */
#include "export/core/ExporterFactory.h"
#include "export/core/IrNumberCheck.h"
#include "support/FixtureComponents.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>

using namespace Corvane;

// A number that is not finite, or a length beyond 10 m, never reaches a file: every writer
// refuses the part with a one-line reason that names the value, and writes nothing for it.

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A valid part with two pads and one silk track. The Spoil functions index pads[0], pads[1],
// tracks[0] and its points 0 and 1 without checks, so these elements have to stay. It lies away
// from the origin on purpose or not at all: tests that need it centred move it themselves.
FootprintIr footprint()
{
    FootprintIr f;
    f.name = QStringLiteral("TWO_PADS");
    for (const char *number : {"1", "2"}) {
        IrPad pad;
        pad.number = QString::fromLatin1(number);
        pad.x = pad.number == QLatin1String("1") ? 10.0 : 12.0;
        pad.y = 10.0;
        pad.size = QSizeF(1.0, 0.6);
        f.pads << pad;
    }
    IrTrack track;
    track.points = {{9.0, 9.0}, {13.0, 9.0}};
    track.width = 0.15;
    track.layer = IrLayer::TopSilk;
    f.tracks << track;
    f.hasBoundingBox = true;
    return f;
}

// The matching symbol with two pins and one body rectangle, whose indices the Spoil functions use
// as well. The pins sit at 5.08 = 2 * 2.54 mm, on the grid that LibrePCB asks for.
SymbolIr symbol()
{
    SymbolIr s;
    s.name = QStringLiteral("TWO_PINS");
    s.designatorPrefix = QStringLiteral("R?");
    s.footprintName = QStringLiteral("TWO_PADS");
    s.footprintNames = {s.footprintName};
    s.pins << Test::irPin("A", "1", -5.08, 0.0)
           << Test::irPin("B", "2", 5.08, 0.0, IrPinDirection::Left);
    IrSymbolRectangle body;
    body.x0 = -2.54;
    body.y0 = 1.27;
    body.x1 = 2.54;
    body.y1 = -1.27;
    body.strokeWidth = 0.15;
    s.rectangles << body;
    return s;
}

using Spoil = std::function<void(FootprintIr &, SymbolIr &)>;

// Every regular file below the path (or the path itself, when a file).
QStringList filesBelow(const QString &path)
{
    // Exporters write either one file or a directory, so a path of either sort has to work here.
    if (QFileInfo(path).isFile())
        return {path};
    QStringList files;
    // Hidden files are included, so that a leftover under a dotted name counts as well.
    // Directories are not listed: an empty one yields an empty list.
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class TestIrNumberCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstNonFiniteValue_data();
    void firstNonFiniteValue();
    void lengthsBeyondAnyBoard_data();
    void lengthsBeyondAnyBoard();
    void unreadableNumberComesFirst();
    void whatEachTargetHolds_data();
    void whatEachTargetHolds();
    void farFromTheOriginButSmall_data();
    void farFromTheOriginButSmall();
    void everyWriterRefuses_data();
    void everyWriterRefuses();

private:
    // Shared by all tests of the class and removed together with the object, so each export needs
    // an output name of its own.
    QTemporaryDir m_dir;
};

void TestIrNumberCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // German writes a decimal comma and groups thousands with a dot. A number formatted through
    // the default locale would thus differ from expected texts such as 10000.5.
    QLocale::setDefault(QLocale(QLocale::German));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void TestIrNumberCheck::firstNonFiniteValue_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<QString>("footprintPlace");
    QTest::addColumn<QString>("symbolPlace");
    // An empty place stands for "nothing wrong", and the test method relies on that when it
    // decides whether a refusal is due.
    QTest::addRow("all finite") << Spoil([](FootprintIr &, SymbolIr &) {}) << QString()
                                << QString();
    QTest::addRow("pad x, pin y") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.pads[1].x = kNaN;
        s.pins[0].y = kInf;
    }) << "pads[1].x"
                                  << "pins[0].y";
    // The values are spoiled in an order other than the one expected in the report: pads are
    // looked at before tracks, and pins before rectangles. What counts is the place in the part
    // and not the order of the assignments.
    QTest::addRow("the first one wins") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.tracks[0].points[1].ry() = -kInf;
        f.pads[0].rotation = kNaN;
        s.rectangles[0].x1 = kNaN;
        s.pins[1].nameFontSize = kNaN;
    }) << "pads[0].rotation"
                                        << "pins[1].nameFontSize";
    // A symbol text reports its x and y together as "position", while pads and pins name the
    // single coordinate.
    QTest::addRow("outline point, model offset, label") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.models << Model3DIr{};
        f.models[0].offsetZ = kInf;
        IrSymbolText text;
        text.x = kNaN;
        s.texts << text;
    }) << "models[0].offsetZ"
                                                        << "texts[0].position";
    // Points in a list are named by index alone: a bad y in the third corner gives polygon[2],
    // without saying which coordinate it was.
    QTest::addRow("polygon corner") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.pads[0].shape = IrPadShape::Polygon;
        f.pads[0].polygon = {{0, 0}, {1, 0}, {1, kNaN}};
        IrSymbolPolyline line;
        line.points = {{0, 0}, {kInf, 1}};
        s.polylines << line;
    }) << "pads[0].polygon[2]"
                                    << "polylines[0].points[1]";
}

void TestIrNumberCheck::firstNonFiniteValue()
{
    QFETCH(Spoil, spoil);
    QFETCH(QString, footprintPlace);
    QFETCH(QString, symbolPlace);
    FootprintIr f = footprint();
    SymbolIr s = symbol();
    spoil(f, s);
    // The Corvane:: prefix is needed: inside the class the plain name finds the test slot of the
    // same name, which takes no arguments, and hides the free function.
    QCOMPARE(Corvane::firstNonFiniteValue(f), footprintPlace);
    QCOMPARE(Corvane::firstNonFiniteValue(s), symbolPlace);
    // The refusal must be empty exactly when no place was found, since an empty text is how it
    // says that the part may be written.
    QCOMPARE(nonFiniteFootprintRefusal("Eagle", f).isEmpty(), footprintPlace.isEmpty());
    if (!footprintPlace.isEmpty())
        QCOMPARE(nonFiniteFootprintRefusal("Eagle", f),
                 "Eagle: 封装 TWO_PADS 的数值 " + footprintPlace + " 不是有限数，已拒绝写入该封装");
}

// A finite length beyond 10 m (a pad x of 1e300 in an answer) is refused as a number that is
// not finite is, with the value in the reason; 10 m itself and angles of any finite size pass.
void TestIrNumberCheck::lengthsBeyondAnyBoard_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<QString>("footprintReason");
    QTest::addColumn<QString>("symbolReason");
    // The limit itself still passes, with either sign.
    QTest::addRow("10 m on both sides") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.pads[0].x = 10000.0;
        f.pads[1].y = -10000.0;
        s.pins[0].x = -10000.0;
    }) << QString() << QString();
    // Rotations only have to be finite; the length limit does not apply to them.
    QTest::addRow("huge angles") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.pads[0].rotation = 1e300;
        s.pins[0].nameRotation = -1e300;
    }) << QString() << QString();
    QTest::addRow("pad x 1e300, pin y") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.pads[1].x = 1e300;
        s.pins[1].y = -1e300;
    }) << "pads[1].x = 1e+300 超出 ±10 m"
                                        << "pins[1].y = -1e+300 超出 ±10 m";
    // Sizes and stroke widths are lengths too and fall under the same limit as positions. The
    // value is printed with enough digits to tell 10000.5 from the limit.
    QTest::addRow("just beyond 10 m") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.pads[0].size.setWidth(10000.5);
        s.rectangles[0].strokeWidth = 10001.0;
    }) << "pads[0].width = 10000.5 超出 ±10 m"
                                      << "rectangles[0].strokeWidth = 10001 超出 ±10 m";
    // The place names just the point, but the value shown is that of the offending coordinate:
    // 20000 is the y of points[1].
    QTest::addRow("a point's y, a model offset") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.tracks[0].points[1].ry() = 2e4;
        f.models << Model3DIr{};
        f.models[0].offsetX = 1e9;
        IrSymbolPolyline line;
        line.points = {{0, 0}, {1, 1}, {3, 1e12}};
        s.polylines << line;
    }) << "tracks[0].points[1] = 20000 超出 ±10 m"
                                                 << "polylines[0].points[2] = 1e+12 超出 ±10 m";
    // Both kinds of bad number are found in one walk through the part: the too large pads[0].y
    // comes before the NaN in pads[1].x, and on the symbol side the infinite length of pin 0
    // before the large x of pin 1.
    QTest::addRow("the first one wins over a NaN") << Spoil([](FootprintIr &f, SymbolIr &s) {
        f.pads[0].y = 1e20;
        f.pads[1].x = kNaN;
        s.pins[0].length = kInf;
        s.pins[1].x = 1e20;
    }) << "pads[0].y = 1e+20 超出 ±10 m"
                                                   << "pins[0].length 不是有限数";
}

void TestIrNumberCheck::lengthsBeyondAnyBoard()
{
    QFETCH(Spoil, spoil);
    QFETCH(QString, footprintReason);
    QFETCH(QString, symbolReason);
    FootprintIr f = footprint();
    SymbolIr s = symbol();
    spoil(f, s);
    // An unspoiled part goes through the same two calls: with nothing found, the reason is an
    // empty text.
    QCOMPARE(unwritableValueReason(firstUnwritableValue(f)), footprintReason);
    QCOMPARE(unwritableValueReason(firstUnwritableValue(s)), symbolReason);
    // Targets whose tools hold 10 m: the general limit is theirs.
    QCOMPARE(nonFiniteFootprintRefusal("Horizon", f),
             footprintReason.isEmpty()
                 ? QString()
                 : "Horizon: 封装 TWO_PADS 的数值 " + footprintReason + "，已拒绝写入该封装");
    QCOMPARE(nonFiniteSymbolRefusal("LibrePCB", s),
             symbolReason.isEmpty()
                 ? QString()
                 : "LibrePCB: 符号 TWO_PINS 的数值 " + symbolReason + "，已拒绝写入该符号");
}

// A length that the answer gave as text that is not a number reads 0 in the records; its place
// in the source record comes before any other number, as a value that is not finite.
void TestIrNumberCheck::unreadableNumberComesFirst()
{
    FootprintIr f = footprint();
    SymbolIr s = symbol();
    // Both parts also hold a bad number that the walk would find by itself, so the test fails if
    // the recorded place is not given precedence.
    f.pads[1].x = kNaN;
    s.pins[0].y = 1e300;
    // These paths use the source record's field names, such as center_x, and not those of the IR;
    // they are passed through into the reason as they are.
    f.unreadableNumber = QStringLiteral("pads[0].center_x");
    s.unreadableNumber = QStringLiteral("parts[1].pins[0].settings.pos_x");
    QCOMPARE(Corvane::firstNonFiniteValue(f), QStringLiteral("pads[0].center_x"));
    QCOMPARE(Corvane::firstNonFiniteValue(s), QStringLiteral("parts[1].pins[0].settings.pos_x"));
    QCOMPARE(
        nonFiniteFootprintRefusal("PADS", f),
        QStringLiteral("PADS: 封装 TWO_PADS 的数值 pads[0].center_x 不是有限数，已拒绝写入该封装"));
    QCOMPARE(
        nonFiniteSymbolRefusal("Horizon", s),
        QStringLiteral("Horizon: 符号 TWO_PINS 的数值 parts[1].pins[0].settings.pos_x 不是有限数，"
                       "已拒绝写入该符号"));
    // A record without one is judged by its numbers alone.
    f.unreadableNumber.clear();
    QCOMPARE(Corvane::firstNonFiniteValue(f), QStringLiteral("pads[1].x"));
}

// Each target holds lengths up to its tool's limit and refuses the part beyond it with the
// same one-line reason, through its real writers. Footprint positions count from the
// footprint's origin (the centre of its extent), as every writer writes them.
void TestIrNumberCheck::whatEachTargetHolds_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("side"); // "footprint" or "symbol"
    QTest::addColumn<double>("limit"); // mm
    QTest::addColumn<QString>("limitText");
    // One row for each target with the expected limit and the way the reason spells it. Limits of
    // whole metres read "1 m" or "10 m", others are given in mm. The values are repeated here,
    // apart from targetLengthLimits(), so that a change there has to be made on purpose.
    const struct
    {
        TargetFormat target;
        double footprint; // 0: no footprint writer
        const char *footprintText;
        double symbol;
        const char *symbolText;
    } rows[] = {
        {TargetFormat::KiCad, 2147.483647, "2147.483647 mm", 10000.0, "10 m"},
        {TargetFormat::Altium, 5454.6, "5454.6 mm", 10000.0, "10 m"},
        {TargetFormat::Xpedition, 1000.0, "1 m", 1000.0, "1 m"},
        {TargetFormat::Allegro, 1000.0, "1 m", 1000.0, "1 m"},
        {TargetFormat::Pads, 1431.655, "1431.655 mm", 1431.655, "1431.655 mm"},
        {TargetFormat::Eagle, 812.8, "812.8 mm", 812.8, "812.8 mm"},
        {TargetFormat::Pcad, 762.0, "762 mm", 762.0, "762 mm"},
        {TargetFormat::Cadstar, 1000.0, "1 m", 1000.0, "1 m"},
        {TargetFormat::Orcad, 0.0, "", 1000.0, "1 m"},
        {TargetFormat::LibrePcb, 10000.0, "10 m", 10000.0, "10 m"},
        {TargetFormat::Horizon, 10000.0, "10 m", 10000.0, "10 m"},
    };
    // Indexed by the numeric value of TargetFormat, so the order has to follow the enum; a wrong
    // order would only mislabel the rows.
    const char *names[] = {"kicad", "altium",  "xpedition", "allegro",  "pads",   "eagle",
                           "pcad",  "cadstar", "orcad",     "librepcb", "horizon"};
    for (const auto &row : rows) {
        const char *name = names[int(row.target)];
        // A limit of 0 marks the target without a footprint writer, for which
        // createFootprintExporter() returns null.
        if (row.footprint > 0.0)
            QTest::addRow("%s footprint", name)
                << int(row.target) << "footprint" << row.footprint << row.footprintText;
        QTest::addRow("%s symbol", name)
            << int(row.target) << "symbol" << row.symbol << row.symbolText;
    }
    // The table answers for the same eleven targets.
    QCOMPARE(targetLengthLimits().size(), qsizetype(std::size(rows)));
}

void TestIrNumberCheck::whatEachTargetHolds()
{
    QFETCH(int, target);
    QFETCH(QString, side);
    QFETCH(double, limit);
    QFETCH(QString, limitText);
    // at() uses the target as a position, which works only while the table is in enum order; the
    // next check guards that.
    const TargetLengthLimit row = targetLengthLimits().at(target);
    QCOMPARE(int(row.format), target);
    QCOMPARE(side == QLatin1String("footprint") ? row.footprintMm : row.symbolMm, limit);

    // Pads (1 mm wide) or pins 1 mm within the limit on both sides are written; 10 µm beyond
    // it (pins: the next grid point beyond it) the part is refused, by one line that names the
    // place, the value written and the limit.
    for (const double margin : {-1.0, 0.01}) {
        // The part is built anew for each margin, so the second pass does not start from the
        // positions of the first.
        FootprintIr f = footprint();
        SymbolIr s = symbol();
        double x = limit + margin;
        // Rounding goes away from the limit in both cases, so a pin never lands on the wrong side.
        // For a limit of 1000 mm: 999 / 2.54 = 393.3 goes down to 393, or 998.22 mm, and 1000.01 /
        // 2.54 = 393.7 goes up to 394, or 1000.76 mm.
        if (side == QLatin1String("symbol")) // pins on the 2.54 mm grid, as LibrePCB asks
            x = (margin < 0 ? std::floor(x / 2.54) : std::ceil(x / 2.54)) * 2.54;
        if (side == QLatin1String("footprint")) {
            // The extent is centred on (0, 0), the footprint's origin.
            f.pads[0].x = -x;
            f.pads[1].x = x;
            f.pads[0].y = f.pads[1].y = 0.0;
            f.tracks[0].points = {{-1.0, 0.0}, {1.0, 0.0}};
        } else {
            s.pins[0].x = -x;
            s.pins[1].x = x;
        }
        // Target, side and margin together keep the outputs apart; the extension is added below,
        // once the exporter is there to ask.
        const QString output = m_dir.filePath(QStringLiteral("limit-%1-%2-%3")
                                                  .arg(target)
                                                  .arg(side)
                                                  .arg(margin > 0 ? "beyond" : "within"));
        bool written = false;
        QStringList diagnostics;
        if (side == QLatin1String("symbol")) {
            const auto exporter = createSymbolExporter(target);
            QVERIFY(exporter);
            written = exporter->exportSymbolLibrary({s}, "Lib", output + exporter->fileExtension(),
                                                    false, false, QString());
            diagnostics = exporter->diagnostics();
        } else {
            const auto exporter = createFootprintExporter(target);
            QVERIFY(exporter);
            written = exporter->exportFootprintLibrary(
                {f}, "Lib", output + exporter->fileExtension(), false, false, QString(), QString(),
                false, QString());
            diagnostics = exporter->diagnostics();
        }
        // Element 0 holds -x and is looked at first, so it is the one reported, although element 1
        // is just as far out.
        const QString place = side == QLatin1String("footprint") ? "pads[0].x = " : "pins[0].x = ";
        const QStringList reasons = diagnostics.filter(place);
        // Within the limit other diagnostics are allowed, but none may mention this place.
        if (margin < 0) {
            QVERIFY2(written, qPrintable(diagnostics.join('\n')));
            QVERIFY2(reasons.isEmpty(), qPrintable(reasons.join('\n')));
            continue;
        }
        QVERIFY2(!written, "a length beyond what the tool holds was written");
        QVERIFY2(reasons.size() == 1, qPrintable(diagnostics.join('\n')));
        // The value is negative and has six significant digits, as in the reason: for Eagle, 812.8
        // + 0.01 reads -812.81.
        const QString expected =
            QStringLiteral("%1%2 超出 ±%3").arg(place, QString::number(-x, 'g', 6), limitText);
        QVERIFY2(reasons.first().contains(expected),
                 qPrintable(reasons.first() + " / " + expected));
        // The line begins with the name from the limits table, so a writer that passes another
        // target's name is caught here.
        QVERIFY(reasons.first().startsWith(QLatin1String(row.name) + QStringLiteral(": ")));
    }
}

// A footprint far from the source's origin but small is held by every target: what counts is
// what the writers write, from the footprint's own origin. Altium's writer makes integers of
// the positions before it moves them to that origin, so its tool's limit holds for them too.
void TestIrNumberCheck::farFromTheOriginButSmall_data()
{
    QTest::addColumn<double>("offset"); // mm, added to every x
    QTest::addColumn<QString>("refusingTargets");
    // The pads end up near 3010 mm, which is within Altium's 5454.6 mm; with 6 m they are near
    // 6010 mm and beyond it. The part itself stays a few millimetres wide in both rows.
    QTest::addRow("3 m") << 3000.0 << QString();
    QTest::addRow("6 m") << 6000.0 << QStringLiteral("Altium");
}

void TestIrNumberCheck::farFromTheOriginButSmall()
{
    QFETCH(double, offset);
    QFETCH(QString, refusingTargets);
    FootprintIr f = footprint();
    for (IrPad &pad : f.pads)
        pad.x += offset;
    // The track has to move along with the pads. Left behind, it would stretch the footprint over
    // metres, and it would no longer be small.
    for (QPointF &point : f.tracks[0].points)
        point.rx() += offset;
    QStringList refusing;
    for (const TargetLengthLimit &row : targetLengthLimits()) {
        const QString refusal = nonFiniteFootprintRefusal(QLatin1String(row.name), f);
        if (!refusal.isEmpty()) {
            refusing << QLatin1String(row.name);
            // The value reported is the one counted from the source's origin, 6010, and not the
            // one from the footprint's centre.
            QVERIFY2(refusal.contains(QStringLiteral("pads[0].x = %1 超出 ±5454.6 mm")
                                          .arg(QString::number(f.pads[0].x, 'g', 6))),
                     qPrintable(refusal));
        }
    }
    // Names are collected in table order, so a row that expects several targets has to list them
    // in that order, separated by commas.
    QCOMPARE(refusing.join(','), refusingTargets);
}

void TestIrNumberCheck::everyWriterRefuses_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("side"); // "footprint", "symbol" or "full"
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<QString>("place");
    const Spoil padX = [](FootprintIr &f, SymbolIr &) { f.pads[0].x = kNaN; };
    const Spoil trackY = [](FootprintIr &f, SymbolIr &) { f.tracks[0].points[0].ry() = kInf; };
    const Spoil pinX = [](FootprintIr &, SymbolIr &s) { s.pins[1].x = kNaN; };
    const Spoil bodyY = [](FootprintIr &, SymbolIr &s) { s.rectangles[0].y0 = -kInf; };
    // Finite but far beyond each limit, so one value serves all targets. The expected place then
    // includes " = 1e+300", as the reason shows the value for lengths that are too large.
    const Spoil hugePadX = [](FootprintIr &f, SymbolIr &) { f.pads[0].x = 1e300; };
    const Spoil hugePinY = [](FootprintIr &, SymbolIr &s) { s.pins[0].y = -1e300; };
    const char *names[] = {"kicad", "altium",  "xpedition", "allegro",  "pads",   "eagle",
                           "pcad",  "cadstar", "orcad",     "librepcb", "horizon"};
    for (int target = 0; target <= 10; ++target) {
        const char *name = names[target];
        // OrCAD has no footprint writer, so only its symbol rows are added.
        if (target != int(TargetFormat::Orcad)) {
            QTest::addRow("%s footprint pad x NaN", name)
                << target << "footprint" << padX << "pads[0].x";
            QTest::addRow("%s footprint track y inf", name)
                << target << "footprint" << trackY << "tracks[0].points[0]";
            QTest::addRow("%s footprint pad x 1e300", name)
                << target << "footprint" << hugePadX << "pads[0].x = 1e+300";
        }
        QTest::addRow("%s symbol pin y -1e300", name)
            << target << "symbol" << hugePinY << "pins[0].y = -1e+300";
        QTest::addRow("%s symbol pin x NaN", name) << target << "symbol" << pinX << "pins[1].x";
        QTest::addRow("%s symbol body y -inf", name)
            << target << "symbol" << bodyY << "rectangles[0].y0";
    }
    // The writers of whole components check both halves.
    for (const TargetFormat target :
         {TargetFormat::Allegro, TargetFormat::Eagle, TargetFormat::Cadstar, TargetFormat::LibrePcb,
          TargetFormat::Horizon}) {
        const char *name = names[int(target)];
        QTest::addRow("%s full pad x NaN", name) << int(target) << "full" << padX << "pads[0].x";
        QTest::addRow("%s full pin x NaN", name) << int(target) << "full" << pinX << "pins[1].x";
    }
}

void TestIrNumberCheck::everyWriterRefuses()
{
    QFETCH(int, target);
    QFETCH(QString, side);
    QFETCH(Spoil, spoil);
    QFETCH(QString, place);
    FootprintIr f = footprint();
    SymbolIr s = symbol();
    // The same part, whole, is written: the refusal is the number's alone.
    for (const bool spoiled : {false, true}) {
        // The damage is not undone, so the sound pass has to come first.
        if (spoiled)
            spoil(f, s);
        // The spoiled flag is part of the name, as in 5-full-1-eagle_full_pad_x_NaN. Without it
        // the search for leftovers below would find the files that the sound pass wrote.
        const QString output = m_dir.filePath(
            QStringLiteral("%1-%2-%3-%4")
                .arg(target)
                .arg(side, QString::number(spoiled),
                     QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
        bool written = false;
        QStringList diagnostics;
        if (side == QLatin1String("symbol")) {
            const auto exporter = createSymbolExporter(target);
            QVERIFY(exporter);
            written = exporter->exportSymbolLibrary({s}, "Lib", output + exporter->fileExtension(),
                                                    false, false, QString());
            diagnostics = exporter->diagnostics();
        } else {
            const auto exporter = createFootprintExporter(target);
            QVERIFY(exporter);
            if (side == QLatin1String("full")) {
                // The item carries both halves, of which only one is spoiled; the export as a
                // whole still has to report failure.
                LibraryExportItem item;
                item.lcscId = QStringLiteral("C1");
                item.name = s.name;
                item.prefix = s.designatorPrefix;
                item.symbol = s;
                item.footprint = f;
                written = exporter->exportFullLibrary(
                    {item}, "Lib", output + exporter->fileExtension(), false, QString());
            } else {
                written = exporter->exportFootprintLibrary(
                    {f}, "Lib", output + exporter->fileExtension(), false, false, QString(),
                    QString(), false, QString());
            }
            diagnostics = exporter->diagnostics();
        }
        if (!spoiled) {
            QVERIFY2(written, qPrintable(diagnostics.join('\n')));
            continue;
        }
        QVERIFY2(!written, "a number no board can hold was written");
        // One line that names the place of the value.
        const QStringList reasons = diagnostics.filter(place);
        // Exactly one line may mention the place: none would hide the cause, and two would mean
        // that the same value is reported twice.
        QVERIFY2(reasons.size() == 1, qPrintable(diagnostics.join('\n')));
        QVERIFY(!reasons.first().contains('\n'));
        // The reason names the half that holds the value: in a full export a place under pads
        // belongs to the footprint and one under pins to the symbol.
        QVERIFY(reasons.first().contains(side == QLatin1String("footprint") ||
                                                 place.startsWith(QLatin1String("pads"))
                                             ? f.name
                                             : s.name));
        // Nothing of the part reached the disk.
        QDir parent(m_dir.path());
        // The trailing * also finds entries that share the output's name but have another ending.
        // A directory may remain, as long as no file lies in it.
        for (const QString &entry : parent.entryList({QFileInfo(output).fileName() + '*'},
                                                     QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY2(filesBelow(parent.filePath(entry)).isEmpty(),
                     qPrintable(filesBelow(parent.filePath(entry)).join('\n')));
    }
}

CORVANE_TEST_GUILESS_MAIN(TestIrNumberCheck)
#include "tst_IrNumberCheck.moc"
