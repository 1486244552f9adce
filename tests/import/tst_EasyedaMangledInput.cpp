/*
 * Feeds damaged fixture answers to the symbol and footprint imports and checks that the records
 * that come back are usable. Three tables supply the damage: a mangler run over a whole answer, a
 * file cut at a byte count, and a single key removed or retyped. Their test slots all end in
 * importAndCheck, which imports both records, walks their JSON for non-finite numbers and, on
 * request, runs the path parsers. Rows refer to manglers and replacements by index into static
 * lists, so the _data slots and the test slots have to read the same lists. Two further slots
 * check units and shapes of the wrong type.
 */
#include "import/EasyedaImporter.h"
#include "import/SvgPathParser.h"
#include "import/SvgPathSegmentParser.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <functional>

using namespace Corvane;

// Damaged answers: cut, retyped, emptied, with absurd numbers. The import must come back with
// records (never null), every number in them finite, and the path parsers must survive every
// path those records hold. The suite also runs under AddressSanitizer and
// UndefinedBehaviorSanitizer, which turn a memory or arithmetic fault here into a failure.

namespace {

using Mangler = std::function<QJsonValue(const QJsonValue &)>;

// Shared by the whole run and raised by every warning, so a test that wants a count must set it to
// 0 right before the call it measures.
int warningsSeen = 0;

void countingHandler(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtWarningMsg)
        ++warningsSeen;
}

// A file that cannot be opened, text that is not JSON and an answer without "result" all give an
// empty object, because Qt's JSON conversions return empty values instead of failing.
QJsonObject loadResult(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("result").toObject();
}

// Applies f to every string found in a "shape" array, at any depth.
QJsonValue mapShapes(const QJsonValue &value, const std::function<QJsonValue(const QString &)> &f,
                     bool inShapeArray = false)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject mapped;
        // The flag tells the next call that its value sits under the key "shape". A "shape" that
        // holds a plain string instead of an array comes back unchanged.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            mapped.insert(it.key(), mapShapes(it.value(), f, it.key() == QLatin1String("shape")));
        return mapped;
    }
    if (value.isArray()) {
        QJsonArray mapped;
        // Only strings directly in the array go to f, which may return another JSON type. Other
        // elements are walked with the flag off, and an object among them turns it on again at its
        // own "shape" key.
        for (const QJsonValue &element : value.toArray())
            mapped.append(inShapeArray && element.isString() ? f(element.toString())
                                                             : mapShapes(element, f, false));
        return mapped;
    }
    return value;
}

// Replaces every "shape" array, at any depth, by f of it.
QJsonValue mapShapeArrays(const QJsonValue &value, const std::function<QJsonArray(QJsonArray)> &f)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject mapped;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // The array that f returns is stored as it is and not searched again, so a shape list
            // nested inside another one is not passed to f.
            mapped.insert(it.key(), it.key() == QLatin1String("shape") && it.value().isArray()
                                        ? QJsonValue(f(it.value().toArray()))
                                        : mapShapeArrays(it.value(), f));
        }
        return mapped;
    }
    if (value.isArray()) {
        QJsonArray mapped;
        for (const QJsonValue &element : value.toArray())
            mapped.append(mapShapeArrays(element, f));
        return mapped;
    }
    return value;
}

// Applies f to every JSON number, at any depth.
QJsonValue mapNumbers(const QJsonValue &value, const std::function<QJsonValue(double)> &f)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject mapped;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            mapped.insert(it.key(), mapNumbers(it.value(), f));
        return mapped;
    }
    if (value.isArray()) {
        QJsonArray mapped;
        for (const QJsonValue &element : value.toArray())
            mapped.append(mapNumbers(element, f));
        return mapped;
    }
    // Numbers written inside strings are left alone here; those in shape texts are reached by
    // replaceNumbers.
    return value.isDouble() ? f(value.toDouble()) : value;
}

QString replaceNumbers(QString shape, const QString &by)
{
    // Matches every run of digits, not just coordinates: with "inf", "-12.5~#880000" becomes
    // "inf~#inf", so colours and ids are damaged as well. An exponent is not part of the match, so
    // "1e5" becomes "infeinf".
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
    return shape.replace(number, by);
}

// Every key path of the object down to the given depth. The first element of an array of
// objects (the units of a multi-part symbol) is entered too, as the key "#0".
void collectPaths(const QJsonObject &object, QStringList prefix, int depth,
                  QList<QStringList> &paths)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        QStringList path = prefix;
        path << it.key();
        // A parent is listed before its members, so it is damaged as a whole and each member on
        // its own. With depth 2, {"a": {"b": 1}} gives the paths a and a.b.
        paths << path;
        if (depth <= 1)
            continue;
        if (it.value().isObject())
            collectPaths(it.value().toObject(), path, depth - 1, paths);
        // toArray gives an empty array for anything that is not one, so scalars and objects drop
        // out at the next test.
        const QJsonArray array = it.value().toArray();
        // "#0" lengthens the path but uses up no level of depth. It is never the last key of a
        // listed path, because the call below adds a member name after it, and replaceAt relies on
        // that. Appending to path here does not touch the copy already stored in paths.
        if (!array.isEmpty() && array.first().isObject())
            collectPaths(array.first().toObject(), path << QStringLiteral("#0"), depth - 1, paths);
    }
}

// The value with the member at path replaced (or removed when value is null).
QJsonValue replaceAt(const QJsonValue &container, const QStringList &path, const QJsonValue *value)
{
    // Each level is copied, changed and handed back to the level above, so the container passed
    // in, which may be a cached fixture, keeps its contents.
    const QString &key = path.first();
    if (key == QLatin1String("#0")) {
        QJsonArray array = container.toArray();
        // Needs a non-empty array and at least one more key in the path; collectPaths adds "#0"
        // only where both hold.
        array.replace(0, replaceAt(array.first(), path.mid(1), value));
        return array;
    }
    QJsonObject object = container.toObject();
    if (path.size() == 1) {
        // A null pointer removes the key, while a pointer to a JSON null keeps the key with null
        // as its value. The two are separate rows in the key table.
        if (value)
            object.insert(key, *value);
        else
            object.remove(key);
    } else {
        object.insert(key, replaceAt(object.value(key), path.mid(1), value));
    }
    return object;
}

// The place grows with each level, as in symbol.a[0].b, so a failure names the exact number.
// QVERIFY2 returns only from the current call, so the walk goes on to the siblings after a
// failure.
void verifyFinite(const QJsonValue &value, const QString &where)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            verifyFinite(it.value(), where + '.' + it.key());
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            verifyFinite(array.at(i), where + '[' + QString::number(i) + ']');
    } else if (value.isDouble()) {
        QVERIFY2(std::isfinite(value.toDouble()), qPrintable(where));
    }
}

void verifyVector(const Vector3D &v, const char *what)
{
    QVERIFY2(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z), what);
}

// Runs the path parsers over every path the records hold, as the exporters will.
void parseEveryPath(const SymbolData &symbol, const FootprintData &footprint)
{
    QStringList paths;
    // Generic because a symbol and each of its units are different types with the same three
    // lists; one lambda serves both.
    const auto symbolPaths = [&paths](const auto &owner) {
        for (const SymbolPolyline &path : owner.paths)
            paths << path.points;
        for (const SymbolArc &arc : owner.arcs)
            paths << arc.helper_dots;
        for (const SymbolPin &pin : owner.pins)
            paths << pin.pin_path.path << pin.clock.path;
    };
    symbolPaths(symbol);
    for (const SymbolPart &unit : symbol.parts)
        symbolPaths(unit);
    for (const FootprintSolidRegion &region : footprint.solid_regions)
        paths << region.path;
    for (const FootprintArc &arc : footprint.arcs)
        paths << arc.path;
    for (const FootprintText &text : footprint.texts)
        paths << text.text_path;
    // Every path goes through both parsers, the one that gives points and the one that gives
    // segments. Failure messages show just the first 80 characters, as a path can be long.
    for (const QString &path : paths) {
        for (const QPointF &p : parseSvgPath(path))
            QVERIFY2(std::isfinite(p.x()) && std::isfinite(p.y()), qPrintable(path.left(80)));
        for (const SvgPathSegment &s : parseSvgPathSegments(path))
            QVERIFY2(std::isfinite(s.end.x()) && std::isfinite(s.startAngle),
                     qPrintable(path.left(80)));
    }
}

// Sorted by name so that the rows come in the same order on each run.
QFileInfoList answers()
{
    return QDir(Test::fixturePath("easyeda")).entryInfoList({"C*.json"}, QDir::Files, QDir::Name);
}

// The damages applied to a whole answer.
const QList<QPair<QString, Mangler>> &manglers()
{
    // Built once and then unchanged: a row stores only a position in this list, and the test slot
    // looks the mangler up again by that number.
    static const QList<QPair<QString, Mangler>> list{
        {"shapes cut in half",
         [](const QJsonValue &v) {
             // The cut falls wherever the middle is, inside a field or a number too: "P~show~0"
             // has eight characters and leaves "P~sh".
             return mapShapes(v, [](const QString &s) { return QJsonValue(s.left(s.size() / 2)); });
         }},
        {"shapes cut to the tag",
         [](const QJsonValue &v) {
             return mapShapes(v, [](const QString &s) { return QJsonValue(s.section('~', 0, 0)); });
         }},
        {"shapes cut to one character",
         [](const QJsonValue &v) {
             // Unlike the cut to the tag, this also shortens a longer tag: "PAD~1" leaves "P" here
             // and "PAD" above.
             return mapShapes(v, [](const QString &s) { return QJsonValue(s.left(1)); });
         }},
        {"shape segments cut",
         [](const QJsonValue &v) {
             return mapShapes(v, [](const QString &s) {
                 // Sections 0 to 2 are kept, so a shape loses whatever follows its third segment:
                 // "a^^b^^c^^d" leaves "a^^b^^c".
                 return QJsonValue(s.section(QStringLiteral("^^"), 0, 2));
             });
         }},
        {"shapes are numbers",
         [](const QJsonValue &v) {
             return mapShapes(v, [](const QString &) { return QJsonValue(42); });
         }},
        {"shapes are objects",
         [](const QJsonValue &v) {
             return mapShapes(v, [](const QString &s) {
                 return QJsonValue(QJsonObject{{"s", s}});
             });
         }},
        {"huge numbers in shapes",
         [](const QJsonValue &v) {
             return mapShapes(
                 v, [](const QString &s) { return QJsonValue(replaceNumbers(s, "1e308")); });
         }},
        {"negative huge numbers in shapes",
         [](const QJsonValue &v) {
             return mapShapes(
                 v, [](const QString &s) { return QJsonValue(replaceNumbers(s, "-1.7e308")); });
         }},
        {"overflowing numbers in shapes",
         [](const QJsonValue &v) {
             return mapShapes(
                 v, [](const QString &s) { return QJsonValue(replaceNumbers(s, "1e999")); });
         }},
        {"infinity in shapes",
         [](const QJsonValue &v) {
             return mapShapes(
                 v, [](const QString &s) { return QJsonValue(replaceNumbers(s, "inf")); });
         }},
        {"NaN in shapes",
         [](const QJsonValue &v) {
             return mapShapes(
                 v, [](const QString &s) { return QJsonValue(replaceNumbers(s, "nan")); });
         }},
        {"long integers in shapes",
         [](const QJsonValue &v) {
             return mapShapes(v, [](const QString &s) {
                 // Beyond the range of a 64-bit integer but an ordinary finite double, so it tests
                 // the conversions to whole numbers.
                 return QJsonValue(replaceNumbers(s, "99999999999999999999999"));
             });
         }},
        {"tiny numbers in shapes",
         [](const QJsonValue &v) {
             // 1e-320 is above zero but subnormal, so dividing 1 by it already gives infinity.
             return mapShapes(
                 v, [](const QString &s) { return QJsonValue(replaceNumbers(s, "1e-320")); });
         }},
        {"empty path data",
         [](const QJsonValue &v) {
             return mapShapes(v, [](const QString &s) {
                 // Takes everything from a capital M up to the next "~", "^" or quote: "M 0 0 L 1
                 // 1~#000" becomes "M~#000", a path command without coordinates.
                 static const QRegularExpression pathData(QStringLiteral("M[^~^\"]*"));
                 QString copy = s;
                 return QJsonValue(copy.replace(pathData, QStringLiteral("M")));
             });
         }},
        {"huge JSON numbers",
         [](const QJsonValue &v) {
             return mapNumbers(v, [](double) { return QJsonValue(1.7e308); });
         }},
        {"negative huge JSON numbers",
         [](const QJsonValue &v) {
             return mapNumbers(v, [](double) { return QJsonValue(-1.7e308); });
         }},
        {"JSON numbers as text",
         [](const QJsonValue &v) {
             // QString::number keeps six significant digits by default, so 1234567 turns into the
             // text "1.23457e+06": the value changes type and may also lose precision.
             return mapNumbers(v, [](double d) { return QJsonValue(QString::number(d)); });
         }},
    };
    return list;
}

// The wrong values put in place of one key.
const QList<QPair<QString, QJsonValue>> &replacements()
{
    // The text holds both shape separators, so code that splits it gets more than one piece. Row
    // index -1 stands for removal and has no entry here.
    static const QList<QPair<QString, QJsonValue>> list{
        {"text", QJsonValue(QStringLiteral("x~y^^z"))},
        {"array", QJsonValue(QJsonArray{1, "a", QJsonValue::Null})},
        {"object", QJsonValue(QJsonObject{{"x", "1"}})},
        {"null", QJsonValue(QJsonValue::Null)}};
    return list;
}

// A fixture's result; with short shapes, every shape list keeps only its first six shapes,
// which keeps the key-by-key table fast.
QJsonObject fixtureResult(const QString &name, bool shortShapes)
{
    // Parsed once per fixture and form; the rows only copy it (implicitly shared).
    static QHash<QString, QJsonObject> loaded;
    // The suffix keeps the two forms apart in the cache: "C25744" holds the full answer and
    // "C25744:short" the shortened one.
    const QString key = name + (shortShapes ? QStringLiteral(":short") : QString());
    const auto found = loaded.constFind(key);
    if (found != loaded.constEnd())
        return found.value();
    QJsonObject result = loadResult(Test::fixturePath(QStringLiteral("easyeda/%1.json").arg(name)));
    if (shortShapes) {
        result = mapShapeArrays(result, [](QJsonArray shapes) {
                     while (shapes.size() > 6)
                         shapes.removeLast();
                     return shapes;
                 }).toObject();
    }
    loaded.insert(key, result);
    return result;
}

// Imports the damaged result and checks what every caller relies on; with parsePaths, also
// runs the path parsers over what the records hold.
void importAndCheck(const QJsonObject &result, bool parsePaths)
{
    const auto symbol = EasyedaImporter::importSymbolData(result);
    const auto footprint = EasyedaImporter::importFootprintData(result);
    // Both pointers are dereferenced below; QVERIFY leaves this function on failure, so a null
    // record is reported instead of crashing the run.
    QVERIFY(symbol);
    QVERIFY(footprint);
    verifyFinite(symbol->toJson(), "symbol");
    verifyFinite(footprint->toJson(), "footprint");
    verifyVector(footprint->model_3d.translation, "model translation");
    verifyVector(footprint->model_3d.rotation, "model rotation");
    // Called just to see that it survives damaged records; what it finds is not compared.
    symbol->validate();
    if (parsePaths)
        parseEveryPath(*symbol, *footprint);
}

// Each key path of a fixture listed here adds five rows, one removal and four replacements, so
// another name lengthens the run noticeably.
const char *const keyFixtures[] = {"C25744", "C2943786"};

} // namespace

class TestEasyedaMangledInput : public QObject
{
    Q_OBJECT

private:
    // The handler is global to the process, so the earlier one is kept here and put back once the
    // last test has run.
    QtMessageHandler m_previousHandler = nullptr;

private slots:
    void initTestCase()
    {
        // The damaged answers produce many warnings by design; count them instead of printing.
        m_previousHandler = qInstallMessageHandler(countingHandler);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    void cleanupTestCase() { qInstallMessageHandler(m_previousHandler); }

    void damagedAnswers_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("mangler");
        for (const QFileInfo &answer : answers()) {
            // Every answer is crossed with every mangler, so a new fixture file or a new mangler
            // extends the table by itself.
            for (int m = 0; m < manglers().size(); ++m)
                QTest::addRow("%s: %s", qPrintable(answer.baseName()),
                              qPrintable(manglers().at(m).first))
                    << answer.baseName() << m;
        }
    }

    void damagedAnswers()
    {
        QFETCH(QString, fixture);
        QFETCH(int, mangler);
        // The manglers rebuild an object as an object, so toObject loses nothing here.
        importAndCheck(manglers().at(mangler).second(fixtureResult(fixture, false)).toObject(),
                       true);
    }

    void cutFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("percent");
        for (const QFileInfo &answer : answers()) {
            // 99 percent keeps nearly all of the text but loses its end, while 10 and 50 stop far
            // earlier.
            for (const int percent : {10, 50, 99})
                QTest::addRow("%s cut at %d%%", qPrintable(answer.baseName()), percent)
                    << answer.absoluteFilePath() << percent;
        }
    }

    void cutFiles()
    {
        // What still parses of a cut file is imported; mostly that is nothing at all.
        QFETCH(QString, path);
        QFETCH(int, percent);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The multiplication comes before the division, as percent / 100 in whole numbers would be
        // 0; 200 bytes at 99 percent leave 198. If the rest does not parse, the document is null
        // and an empty object is imported.
        const QJsonObject partial =
            QJsonDocument::fromJson(bytes.left(bytes.size() * percent / 100)).object();
        importAndCheck(partial.value("result").toObject(), true);
    }

    void damagedKeys_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("replacement"); // -1: the key is removed

        // Every key down to five levels, removed or of the wrong type, one at a time. Numbers
        // out of range are covered whole-answer by the table above.
        for (const char *name : keyFixtures) {
            QList<QStringList> paths;
            collectPaths(fixtureResult(QLatin1String(name), true), {}, 5, paths);
            for (const QStringList &path : paths) {
                QTest::addRow("%s: %s missing", name, qPrintable(path.join('.')))
                    << QString::fromLatin1(name) << path << -1;
                for (int r = 0; r < replacements().size(); ++r)
                    QTest::addRow("%s: %s as %s", name, qPrintable(path.join('.')),
                                  qPrintable(replacements().at(r).first))
                        << QString::fromLatin1(name) << path << r;
            }
        }
    }

    void damagedKeys()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, path);
        QFETCH(int, replacement);
        // Points into the static list, which outlives the call, so no copy is needed.
        const QJsonValue *value =
            replacement < 0 ? nullptr : &replacements().at(replacement).second;
        // The shapes themselves are intact here; their paths are covered above.
        importAndCheck(replaceAt(fixtureResult(fixture, true), path, value).toObject(), false);
    }

    // The five entries are a number, a string and three objects whose dataStr is wrong in
    // different ways.
    void brokenUnits()
    {
        QJsonObject result = fixtureResult(QStringLiteral("C2943786"), true);
        result.insert("subparts", QJsonArray{1, "x", QJsonObject{{"dataStr", 5}},
                                             QJsonObject{{"dataStr", QJsonObject{{"shape", 7}}}},
                                             QJsonObject{{"dataStr", QJsonObject{{"head", "x"}}}}});
        importAndCheck(result, true);
        const auto symbol = EasyedaImporter::importSymbolData(result);
        // Only the three objects become units, even the one whose dataStr is a number; the first
        // two entries are dropped.
        QCOMPARE(symbol->parts.size(), 3);
        // The first unit kept was third in the input, at index 2, and its number agrees with that
        // index rather than with its place 0 among the kept units.
        QCOMPARE(symbol->parts.at(0).unit_number, 2);
    }

    void importReportsDamage()
    {
        // A shape list of nothing but unreadable elements: each is reported and skipped.
        const QJsonObject result{
            {"packageDetail",
             QJsonObject{{"dataStr", QJsonObject{{"head", QJsonObject{}},
                                                 {"shape", QJsonArray{1, "", "P~A~D", "~PAD"}}}}}}};
        // Earlier tests have already raised the counter, so it starts afresh right before the
        // import.
        warningsSeen = 0;
        const auto footprint = EasyedaImporter::importFootprintData(result);
        QCOMPARE(warningsSeen, 4);
        // Four warnings leave two errors: "" and "~PAD" both have an empty tag, which is listed
        // once, and "P~A~D" adds the entry for P. The order of the entries is part of the
        // comparison.
        QCOMPARE(footprint->validation_errors, (QStringList{"EasyEDA 封装包含不支持的图元类型 ",
                                                            "EasyEDA 封装包含不支持的图元类型 P"}));
    }
};

CORVANE_TEST_GUILESS_MAIN(TestEasyedaMangledInput)
#include "tst_EasyedaMangledInput.moc"
