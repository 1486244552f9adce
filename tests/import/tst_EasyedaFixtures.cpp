#include "import/EasyedaImporter.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

using namespace Corvane;

// Every saved components answer below tests/fixtures/easyeda is imported; a new answer dropped
// there is covered with no change here. Shapes are counted in the raw answer by their tag, and
// the records must hold exactly as many elements.

namespace {

QJsonObject loadAnswer(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList texts(const QJsonValue &array)
{
    QStringList list;
    for (const QJsonValue &value : array.toArray())
        list << value.toString();
    return list;
}

int countTags(const QStringList &shapes, const QStringList &tags)
{
    return int(std::count_if(shapes.cbegin(), shapes.cend(), [&tags](const QString &shape) {
        for (const QString &tag : tags) {
            if (shape.startsWith(tag + QLatin1Char('~')))
                return true;
        }
        return false;
    }));
}

// The symbol shapes of the answer: those of its units when it has any, else its own.
QList<QStringList> symbolShapeGroups(const QJsonObject &result)
{
    QList<QStringList> groups;
    const QJsonArray subparts = result.value("subparts").toArray();
    for (const QJsonValue &unit : subparts) {
        if (unit.toObject().contains("dataStr"))
            groups << texts(unit.toObject().value("dataStr").toObject().value("shape"));
    }
    if (subparts.isEmpty())
        groups << texts(result.value("dataStr").toObject().value("shape"));
    return groups;
}

template<typename Owner>
QList<int> symbolCounts(const Owner &owner)
{
    return {int(owner.pins.size()),     int(owner.rectangles.size()),   int(owner.circles.size()),
            int(owner.arcs.size()),     int(owner.ellipses.size()),     int(owner.polylines.size()),
            int(owner.polygons.size()), int(owner.paths.size()),        int(owner.images.size()),
            int(owner.texts.size()),    int(owner.graphic_order.size())};
}

QList<int> rawSymbolCounts(const QStringList &shapes)
{
    QList<int> counts;
    for (const char *tag : {"P", "R", "C", "A", "E", "PL", "PG", "PT", "I", "T"})
        counts << countTags(shapes, {QString::fromLatin1(tag)});
    counts << int(shapes.size());
    return counts;
}

} // namespace

class TestEasyedaFixtures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        const QStringList answers =
            QDir(Test::fixturePath("easyeda")).entryList({"C*.json"}, QDir::Files, QDir::Name);
        QVERIFY2(answers.size() >= 16, qPrintable(answers.join(", ")));
    }

    void init()
    {
        // A symbol without a box of its own falls back to its head and says so; nothing
        // else may be reported for a real answer.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!Symbol BBox not found)")));
    }

    void everyAnswer_data()
    {
        QTest::addColumn<QString>("path");
        const QFileInfoList answers =
            QDir(Test::fixturePath("easyeda")).entryInfoList({"C*.json"}, QDir::Files, QDir::Name);
        for (const QFileInfo &answer : answers)
            QTest::newRow(qPrintable(answer.baseName())) << answer.absoluteFilePath();
    }

    void everyAnswer()
    {
        QFETCH(QString, path);
        const QJsonObject answer = loadAnswer(path);
        QCOMPARE(answer.value("success"), QJsonValue(true));
        QVERIFY(!answer.contains("message"));
        const QJsonObject result = answer.value("result").toObject();
        QVERIFY(!result.isEmpty());

        const auto symbol = EasyedaImporter::importSymbolData(result);
        const auto footprint = EasyedaImporter::importFootprintData(result);
        QVERIFY(symbol && footprint);

        // Symbol: per owner, every element kind and the graphic order.
        const QList<QStringList> groups = symbolShapeGroups(result);
        const bool multiUnit = !result.value("subparts").toArray().isEmpty();
        if (multiUnit) {
            QCOMPARE(symbol->parts.size(), groups.size());
            QCOMPARE(symbolCounts(*symbol), QList<int>(11, 0));
            for (int k = 0; k < groups.size(); ++k)
                QCOMPARE(symbolCounts(symbol->parts.at(k)), rawSymbolCounts(groups.at(k)));
        } else {
            QVERIFY(symbol->parts.isEmpty());
            QCOMPARE(symbolCounts(*symbol), rawSymbolCounts(groups.first()));
        }

        // Footprint: every element kind.
        const QJsonObject dataStr =
            result.value("packageDetail").toObject().value("dataStr").toObject();
        const QStringList shapes = texts(dataStr.value("shape"));
        QCOMPARE(footprint->pads.size(), countTags(shapes, {"PAD"}));
        QCOMPARE(footprint->holes.size(), countTags(shapes, {"HOLE"}));
        QCOMPARE(footprint->tracks.size(),
                 countTags(shapes, {"TRACK", "POLYLINE", "PL", "POLYGON", "PG", "PATH", "PT"}));
        QCOMPARE(footprint->arcs.size(), countTags(shapes, {"ARC"}));
        QCOMPARE(footprint->circles.size(), countTags(shapes, {"CIRCLE"}));
        QCOMPARE(footprint->rectangles.size(), countTags(shapes, {"RECT"}));
        QCOMPARE(footprint->texts.size(), countTags(shapes, {"TEXT"}));
        QCOMPARE(footprint->solid_regions.size(), countTags(shapes, {"SOLIDREGION"}));
        QCOMPARE(footprint->layers.size(), dataStr.value("layers").toArray().size());
        QCOMPARE(footprint->object_visibilities.size(), dataStr.value("objects").toArray().size());
        QVERIFY2(footprint->validation_errors.isEmpty(),
                 qPrintable(footprint->validation_errors.join("; ")));
        // Every length of a real answer is a number or empty: none costs the part.
        QVERIFY2(footprint->unreadable_numbers.isEmpty(),
                 qPrintable(footprint->unreadable_numbers.join("; ")));
        QVERIFY2(symbol->unreadable_numbers.isEmpty(),
                 qPrintable(symbol->unreadable_numbers.join("; ")));

        // Every pad of the answer, by its number and position, in order.
        for (int i = 0, p = 0; i < shapes.size(); ++i) {
            if (!shapes.at(i).startsWith("PAD~"))
                continue;
            const QStringList fields = shapes.at(i).split('~');
            const FootprintPad &pad = footprint->pads.at(p++);
            QCOMPARE(pad.number, fields.at(8));
            QCOMPARE(pad.center_x, fields.at(2).toDouble());
            QCOMPARE(pad.center_y, fields.at(3).toDouble());
            QCOMPARE(pad.is_plated, fields.at(15) == "Y");
        }

        // The 3D model named by the outline node; its uuid is safe to name a file after.
        for (const QString &shape : shapes) {
            if (!shape.startsWith("SVGNODE~"))
                continue;
            const QJsonObject attrs =
                QJsonDocument::fromJson(shape.mid(8).toUtf8()).object().value("attrs").toObject();
            QCOMPARE(footprint->model3D().uuid, attrs.value("uuid").toString());
            QCOMPARE(footprint->model3D().name, attrs.value("title").toString());
            QVERIFY(Model3DData::isValidUuid(footprint->model3D().uuid));
            QCOMPARE(footprint->model3D().translation.z, attrs.value("z").toString().toDouble());
        }

        // The symbol checks that a conversion prints: a real answer's pin labels can all be
        // placed (an empty font size is the default size, not a fault).
        const QStringList problems = symbol->validate();
        for (const QString &problem : problems) {
            QVERIFY2(!problem.contains(QLatin1String("invalid name geometry")) &&
                         !problem.contains(QLatin1String("invalid number geometry")),
                     qPrintable(problem));
        }

        // The records are written whole.
        QCOMPARE(symbol->toJson().value("pins").toArray().size(), symbol->pins.size());
        QCOMPARE(footprint->toJson().value("pads").toArray().size(), footprint->pads.size());
    }

    void particularAnswers()
    {
        const auto import = [](const char *name) {
            const QJsonObject result =
                loadAnswer(Test::fixturePath(QStringLiteral("easyeda/%1.json").arg(name)))
                    .value("result")
                    .toObject();
            return qMakePair(EasyedaImporter::importSymbolData(result),
                             EasyedaImporter::importFootprintData(result));
        };

        // The model, placed as the answer's origin lies inside the widened box.
        const auto sot223 = import("C6186");
        const Model3DData model = sot223.second->model3D();
        QCOMPARE(model.uuid, QStringLiteral("e80246a9471445bfb635be848806a22e"));
        QCOMPARE(model.translation.x, 3984.7);
        QCOMPARE(model.translation.y, 2988.5);
        QCOMPARE(model.translation.z, 0.0);
        QCOMPARE(model.rotation.x, 0.0);
        QCOMPARE(model.rotation.z, 180.0);
        QCOMPARE(sot223.second->info.type, QStringLiteral("smd"));
        QCOMPARE(sot223.second->outlines.size(), 1);

        // Eight units, no shapes of its own, 565 pads.
        const auto bga = import("C2943786");
        QCOMPARE(bga.first->parts.size(), 8);
        for (int k = 0; k < 8; ++k)
            QCOMPARE(bga.first->parts.at(k).unit_number, k);
        int pins = 0;
        for (const SymbolPart &unit : bga.first->parts)
            pins += unit.pins.size();
        QCOMPARE(pins, 565);
        QCOMPARE(bga.second->pads.size(), 565);

        // Through-hole connector: NPTH holes, slots, compound pad numbers.
        const auto usb = import("C165948");
        QCOMPARE(usb.second->holes.size(), 2);
        QCOMPARE(usb.second->info.type, QStringLiteral("tht"));
        QVERIFY(std::any_of(usb.second->pads.cbegin(), usb.second->pads.cend(),
                            [](const FootprintPad &pad) { return pad.hole_length > 0; }));
        QVERIFY(std::any_of(
            usb.second->pads.cbegin(), usb.second->pads.cend(), [](const FootprintPad &pad) {
                return pad.number.contains(QRegularExpression("^[AB]\\d+[AB]\\d+$"));
            }));

        // Non-ASCII text, no datasheet address.
        const auto rp2040 = import("C2040");
        QCOMPARE(rp2040.first->info.manufacturer, QStringLiteral("Raspberry Pi(树莓派)"));
        QVERIFY(rp2040.first->info.datasheet.isEmpty());
        QCOMPARE(rp2040.first->texts.size(), 2);
        QCOMPARE(rp2040.second->pads.size(), 57);

        // Inverted pins.
        const auto slideSwitch = import("C136720");
        QCOMPARE(std::count_if(slideSwitch.first->pins.cbegin(), slideSwitch.first->pins.cend(),
                               [](const SymbolPin &pin) { return pin.dot.is_displayed; }),
                 3);

        // The symbol arc is sampled from its path.
        const auto jack = import("C2961147");
        QCOMPARE(jack.first->arcs.size(), 1);
        QCOMPARE(jack.first->arcs.first().path.size(), 33);
        QVERIFY(!jack.first->validate().join(' ').contains("Arc"));

        // A hidden pin with an empty rotation field.
        const auto sht40 = import("C2848306");
        QCOMPARE(std::count_if(sht40.first->pins.cbegin(), sht40.first->pins.cend(),
                               [](const SymbolPin &pin) { return !pin.settings.is_displayed; }),
                 1);
    }

    void importsRunInParallel()
    {
        // The service imports several components at once on pool threads; each import
        // must give exactly what it gives alone.
        QList<QJsonObject> results;
        for (const QFileInfo &answer :
             QDir(Test::fixturePath("easyeda")).entryInfoList({"C*.json"}, QDir::Files, QDir::Name))
            results << loadAnswer(answer.absoluteFilePath()).value("result").toObject();
        const auto importBoth = [](const QJsonObject &result) {
            QJsonObject both;
            both.insert("symbol", EasyedaImporter::importSymbolData(result)->toJson());
            both.insert("footprint", EasyedaImporter::importFootprintData(result)->toJson());
            return both;
        };
        QList<QJsonObject> alone;
        for (const QJsonObject &result : results)
            alone << importBoth(result);

        QList<QJsonObject> many;
        for (int round = 0; round < 4; ++round)
            many << results;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        const QList<QJsonObject> together = QtConcurrent::blockingMapped(&pool, many, importBoth);
        QCOMPARE(together.size(), many.size());
        for (int i = 0; i < together.size(); ++i)
            QVERIFY2(together.at(i) == alone.at(i % alone.size()), qPrintable(QString::number(i)));
    }

    void notFoundAnswerHasNoResult()
    {
        const QJsonObject answer = loadAnswer(Test::fixturePath("easyeda/not-found-C911202.json"));
        QCOMPARE(answer.value("success"), QJsonValue(false));
        QCOMPARE(answer.value("code").toInt(), 404);
        const QJsonObject result = answer.value("result").toObject();
        QVERIFY(result.isEmpty());
        // Callers refuse such an answer; were it imported, the records are empty, not null.
        const auto symbol = EasyedaImporter::importSymbolData(result);
        const auto footprint = EasyedaImporter::importFootprintData(result);
        QVERIFY(symbol && footprint);
        QVERIFY(symbol->pins.isEmpty() && footprint->pads.isEmpty());
    }
};

CORVANE_TEST_GUILESS_MAIN(TestEasyedaFixtures)
#include "tst_EasyedaFixtures.moc"
