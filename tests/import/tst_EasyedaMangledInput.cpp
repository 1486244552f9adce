#include "import/EasyedaImporter.h"
#include "import/SvgPathParser.h"
#include "import/SvgPathSegmentParser.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

int warningsSeen = 0;

void countingHandler(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtWarningMsg)
        ++warningsSeen;
}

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
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = mapShapes(it.value(), f, it.key() == QLatin1String("shape"));
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            array[i] = inShapeArray && element.isString() ? f(element.toString())
                                                          : mapShapes(element, f, false);
        }
        return array;
    }
    return value;
}

// Replaces every "shape" array, at any depth, by f of it.
QJsonValue mapShapeArrays(const QJsonValue &value, const std::function<QJsonArray(QJsonArray)> &f)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            it.value() = it.key() == QLatin1String("shape") && it.value().isArray()
                             ? QJsonValue(f(it.value().toArray()))
                             : mapShapeArrays(it.value(), f);
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            array[i] = mapShapeArrays(array.at(i), f);
        return array;
    }
    return value;
}

// Applies f to every JSON number, at any depth.
QJsonValue mapNumbers(const QJsonValue &value, const std::function<QJsonValue(double)> &f)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = mapNumbers(it.value(), f);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            array[i] = mapNumbers(array.at(i), f);
        return array;
    }
    return value.isDouble() ? f(value.toDouble()) : value;
}

QString replaceNumbers(QString shape, const QString &by)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
    return shape.replace(number, by);
}

// Every object path of the value, as lists of keys, down to the given depth.
void collectPaths(const QJsonObject &object, QStringList prefix, int depth,
                  QList<QStringList> &paths)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        QStringList path = prefix;
        path << it.key();
        paths << path;
        if (depth > 1 && it.value().isObject())
            collectPaths(it.value().toObject(), path, depth - 1, paths);
    }
}

QJsonObject replaceAt(QJsonObject object, const QStringList &path, const QJsonValue *value)
{
    const QString &key = path.first();
    if (path.size() == 1) {
        if (value)
            object.insert(key, *value);
        else
            object.remove(key);
        return object;
    }
    object.insert(key, replaceAt(object.value(key).toObject(), path.mid(1), value));
    return object;
}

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
    for (const QString &path : paths) {
        for (const QPointF &p : parseSvgPath(path))
            QVERIFY2(std::isfinite(p.x()) && std::isfinite(p.y()), qPrintable(path.left(80)));
        for (const SvgPathSegment &s : parseSvgPathSegments(path))
            QVERIFY2(std::isfinite(s.end.x()) && std::isfinite(s.startAngle),
                     qPrintable(path.left(80)));
    }
}

QFileInfoList answers()
{
    return QDir(Test::fixturePath("easyeda")).entryInfoList({"C*.json"}, QDir::Files, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(QJsonObject)

class TestEasyedaMangledInput : public QObject
{
    Q_OBJECT

private:
    QtMessageHandler m_previousHandler = nullptr;

private slots:
    void initTestCase()
    {
        // The damaged answers produce many warnings by design; count them instead of printing.
        m_previousHandler = qInstallMessageHandler(countingHandler);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    void cleanupTestCase() { qInstallMessageHandler(m_previousHandler); }

    void importSurvives_data()
    {
        QTest::addColumn<QJsonObject>("result");

        const QList<QPair<QString, Mangler>> manglers{
            {"shapes cut in half",
             [](const QJsonValue &v) {
                 return mapShapes(
                     v, [](const QString &s) { return QJsonValue(s.left(s.size() / 2)); });
             }},
            {"shapes cut to the tag",
             [](const QJsonValue &v) {
                 return mapShapes(
                     v, [](const QString &s) { return QJsonValue(s.section('~', 0, 0)); });
             }},
            {"shapes cut to one character",
             [](const QJsonValue &v) {
                 return mapShapes(v, [](const QString &s) { return QJsonValue(s.left(1)); });
             }},
            {"shape segments cut",
             [](const QJsonValue &v) {
                 return mapShapes(v, [](const QString &s) {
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
                     return QJsonValue(replaceNumbers(s, "99999999999999999999999"));
                 });
             }},
            {"tiny numbers in shapes",
             [](const QJsonValue &v) {
                 return mapShapes(
                     v, [](const QString &s) { return QJsonValue(replaceNumbers(s, "1e-320")); });
             }},
            {"empty path data",
             [](const QJsonValue &v) {
                 return mapShapes(v, [](const QString &s) {
                     QString copy = s;
                     return QJsonValue(copy.replace(QRegularExpression("M[^~^\"]*"), "M"));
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
                 return mapNumbers(v, [](double d) { return QJsonValue(QString::number(d)); });
             }},
        };

        for (const QFileInfo &answer : answers()) {
            const QJsonObject result = loadResult(answer.absoluteFilePath());
            for (const auto &[name, mangle] : manglers)
                QTest::addRow("%s: %s", qPrintable(answer.baseName()), qPrintable(name))
                    << mangle(result).toObject();

            // The raw answer cut at several places; what still parses is imported.
            QFile file(answer.absoluteFilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const int percent : {10, 50, 99}) {
                const QJsonObject partial =
                    QJsonDocument::fromJson(bytes.left(bytes.size() * percent / 100)).object();
                QTest::addRow("%s: file cut at %d%%", qPrintable(answer.baseName()), percent)
                    << partial.value("result").toObject();
            }
        }

        // One simple answer and the multi-unit one (its shape lists shortened, which keeps the
        // table fast), with every key removed or of the wrong type, one at a time.
        for (const char *name : {"C25744", "C2943786"}) {
            const QJsonObject result =
                mapShapeArrays(
                    loadResult(Test::fixturePath(QStringLiteral("easyeda/%1.json").arg(name))),
                    [](QJsonArray shapes) {
                        while (shapes.size() > 6)
                            shapes.removeLast();
                        return shapes;
                    })
                    .toObject();
            QList<QStringList> paths;
            collectPaths(result, {}, 5, paths);
            const QList<QPair<const char *, QJsonValue>> replacements{
                {"text", QJsonValue(QStringLiteral("x~y^^z"))},
                {"number", QJsonValue(-1e308)},
                {"array", QJsonValue(QJsonArray{1, "a", QJsonValue::Null})},
                {"object", QJsonValue(QJsonObject{{"x", "1"}})},
                {"null", QJsonValue(QJsonValue::Null)},
                {"bool", QJsonValue(true)}};
            for (const QStringList &path : paths) {
                QTest::addRow("%s: %s missing", name, qPrintable(path.join('.')))
                    << replaceAt(result, path, nullptr);
                for (const auto &[kind, value] : replacements)
                    QTest::addRow("%s: %s as %s", name, qPrintable(path.join('.')), kind)
                        << replaceAt(result, path, &value);
            }
            // Units that are not objects, and unit drawings of the wrong type.
            QJsonObject units = result;
            units.insert("subparts",
                         QJsonArray{1, "x", QJsonObject{{"dataStr", 5}},
                                    QJsonObject{{"dataStr", QJsonObject{{"shape", 7}}}}});
            QTest::addRow("%s: broken units", name) << units;
        }
    }

    void importSurvives()
    {
        QFETCH(QJsonObject, result);
        const auto symbol = EasyedaImporter::importSymbolData(result);
        const auto footprint = EasyedaImporter::importFootprintData(result);
        QVERIFY(symbol);
        QVERIFY(footprint);
        verifyFinite(symbol->toJson(), "symbol");
        verifyFinite(footprint->toJson(), "footprint");
        verifyVector(footprint->model_3d.translation, "model translation");
        verifyVector(footprint->model_3d.rotation, "model rotation");
        symbol->validate();
        parseEveryPath(*symbol, *footprint);
    }

    void importReportsDamage()
    {
        // A shape list of nothing but unreadable elements: each is reported and skipped.
        const QJsonObject result{
            {"packageDetail",
             QJsonObject{{"dataStr", QJsonObject{{"head", QJsonObject{}},
                                                 {"shape", QJsonArray{1, "", "P~A~D", "~PAD"}}}}}}};
        warningsSeen = 0;
        const auto footprint = EasyedaImporter::importFootprintData(result);
        QCOMPARE(warningsSeen, 4);
        QCOMPARE(footprint->validation_errors, (QStringList{"EasyEDA 封装包含不支持的图元类型 ",
                                                            "EasyEDA 封装包含不支持的图元类型 P"}));
    }
};

CORVANE_TEST_GUILESS_MAIN(TestEasyedaMangledInput)
#include "tst_EasyedaMangledInput.moc"
