/*
 * Checks the JSON that a footprint record turns into: its member names, the values of a default
 * record, and whether order, types and large integers survive. The tests build a record in memory,
 * convert it and compare the result with key lists written out by hand, so renaming a listed
 * member in a converter fails here until the list changes too. Keys are sorted on both sides
 * first, which leaves the order in the lists free.
 */
#include "model/FootprintData.h"
#include "support/JsonTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Corvane;
using Corvane::Test::sorted;
using Corvane::Test::throughText;

namespace {

// Top-level members that hold arrays. The default-record test uses the list twice, for names that
// must exist and for values that must be empty arrays, so an array added to the footprint JSON
// belongs here and in the count of 15.
const QStringList elementArrays{"pads",          "tracks",     "holes",  "vias",
                                "circles",       "rectangles", "arcs",   "texts",
                                "solid_regions", "outlines",   "layers", "object_visibilities"};

} // namespace

class TestFootprintData : public QObject
{
    Q_OBJECT

private slots:
    void defaultRecordHasEveryMember()
    {
        const QJsonObject json = throughText(footprintDataToJson(FootprintData()));
        QCOMPARE(json.size(), 15);
        QCOMPARE(sorted(json.keys()),
                 sorted(elementArrays + QStringList{"info", "bbox", "validation_errors"}));
        // A missing key would give an undefined value, which does not equal an empty array, so the
        // loop tells an absent list from an empty one.
        for (const QString &key : elementArrays + QStringList{"validation_errors"})
            QCOMPARE(json.value(key), QJsonValue(QJsonArray()));

        const QJsonObject info = json.value(QStringLiteral("info")).toObject();
        QCOMPARE(
            sorted(info.keys()),
            sorted({"name",     "type",        "model_3d_name", "description", "uuid",
                    "doc_type", "datastrid",   "writable",      "update_time", "editor_version",
                    "puuid",    "utime",       "import_flag",   "has_id_flag", "newg_id",
                    "link",     "contributor", "uuid_3d",       "canvas",      "layers",
                    "objects"}));
        // One member of each kind: unset text is an empty string, an unset flag is false and an
        // unset time is 0, not null.
        QCOMPARE(info.value(QStringLiteral("doc_type")), QJsonValue(QString()));
        QCOMPARE(info.value(QStringLiteral("newg_id")), QJsonValue(false));
        QCOMPARE(info.value(QStringLiteral("update_time")), QJsonValue(0));
        QCOMPARE(json.value(QStringLiteral("bbox")).toObject(),
                 (QJsonObject{{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}}));
    }

    // Rows for elementMembers(), which Qt Test pairs with this slot by the _data suffix. {} hands
    // the converter a default-constructed element, so the lists also prove that members are
    // written when nothing has been set.
    void elementMembers_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QStringList>("keys");

        QTest::addRow("pad") << footprintPadToJson({})
                             << QStringList{"shape",       "center_x",   "center_y",  "width",
                                            "height",      "layer_id",   "net",       "number",
                                            "hole_radius", "points",     "rotation",  "id",
                                            "hole_length", "hole_point", "is_plated", "is_locked"};
        QTest::addRow("track") << footprintTrackToJson({})
                               << QStringList{"stroke_width", "layer_id", "net",
                                              "points",       "id",       "is_locked"};
        QTest::addRow("hole") << footprintHoleToJson({})
                              << QStringList{"center_x", "center_y", "radius", "id", "is_locked"};
        QTest::addRow("circle") << footprintCircleToJson({})
                                << QStringList{"cx",       "cy", "radius",   "stroke_width",
                                               "layer_id", "id", "is_locked"};
        QTest::addRow("rectangle")
            << footprintRectangleToJson({})
            << QStringList{"x",  "y",        "width",    "height", "stroke_width",
                           "id", "layer_id", "is_locked"};
        QTest::addRow("arc") << footprintArcToJson({})
                             << QStringList{"stroke_width", "layer_id", "net",      "path",
                                            "helper_dots",  "id",       "is_locked"};
        QTest::addRow("text") << footprintTextToJson({})
                              << QStringList{"type",      "center_x", "center_y",  "stroke_width",
                                             "rotation",  "mirror",   "layer_id",  "net",
                                             "font_size", "text",     "text_path", "is_displayed",
                                             "id",        "is_locked"};
        QTest::addRow("solid region")
            << footprintSolidRegionToJson({})
            << QStringList{"path", "layer_id", "fill_style", "id", "is_keep_out", "is_locked"};
        QTest::addRow("outline") << footprintOutlineToJson({})
                                 << QStringList{"path", "layer_id", "stroke_width", "id",
                                                "is_locked"};
        QTest::addRow("layer")
            << footprintLayerToJson({})
            << QStringList{"layer_id", "name", "color", "is_visible", "is_used_for_manufacturing",
                           "expansion"};
        QTest::addRow("visibility") << footprintObjectVisibilityToJson({})
                                    << QStringList{"object_type", "is_enabled", "is_visible"};
    }

    // Whole lists are compared, so an extra member fails a row just as a missing one does.
    void elementMembers()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QStringList, keys);
        QCOMPARE(sorted(json.keys()), sorted(keys));
    }

    // A pad with only number and rotation set still writes its hole members, as radius 0 and an
    // empty hole point, so a reader finds the keys even where there is no hole. The number is
    // text: A1B12 would not fit a numeric member.
    void padWithoutHoleKeepsItsMembers()
    {
        FootprintPad pad;
        pad.number = QStringLiteral("A1B12");
        pad.rotation = 90.5;
        FootprintData footprint;
        footprint.pads << pad;
        const QJsonObject json =
            throughText(footprint.toJson()).value("pads").toArray().at(0).toObject();
        QCOMPARE(json.value("hole_radius"), QJsonValue(0));
        QCOMPARE(json.value("hole_point"), QJsonValue(QString()));
        QCOMPARE(json.value("number"), QJsonValue(QStringLiteral("A1B12")));
        QCOMPARE(json.value("rotation"), QJsonValue(90.5));
    }

    // The 3D model belongs to the footprint in memory but not to its JSON: footprints that differ
    // only in model_3d must convert to equal objects. The last two checks read the model back
    // through model3D().
    void modelIsNotWritten()
    {
        FootprintData plain;
        plain.info.name = QStringLiteral("SOT-223");
        FootprintData withModel = plain;
        withModel.model_3d.uuid = QStringLiteral("e80246a9471445bfb635be848806a22e");
        withModel.model_3d.translation = Vector3D{1, 2, 3};
        QCOMPARE(withModel.toJson(), plain.toJson());
        QCOMPARE(withModel.model3D().uuid, withModel.model_3d.uuid);
        QCOMPARE(withModel.model3D().translation.z, 3.0);
    }

    void listsKeepOrderAndTimesKeep64Bits()
    {
        FootprintData footprint;
        // This is 2^53 + 1, which a double would round to 9007199254740992. Only a value kept as
        // an integer all the way passes the toInteger() check below.
        footprint.info.update_time = Q_INT64_C(9007199254740993);
        footprint.info.utime = Q_INT64_C(1625731788);
        footprint.validation_errors << QStringLiteral("first") << QStringLiteral("second");
        // The ids are neither ascending nor descending. Sorting upwards would put a first and
        // sorting downwards would put c first, so b at 0 and c at 2 mean that insertion order was
        // kept.
        for (const char *id : {"b", "a", "c"}) {
            FootprintTrack track;
            track.id = QString::fromLatin1(id);
            footprint.tracks << track;
        }
        const QJsonObject json = throughText(footprint.toJson());
        QCOMPARE(json.value("info").toObject().value("update_time").toInteger(),
                 Q_INT64_C(9007199254740993));
        QCOMPARE(json.value("validation_errors").toArray(), (QJsonArray{"first", "second"}));
        const QJsonArray tracks = json.value("tracks").toArray();
        QCOMPARE(tracks.size(), 3);
        QCOMPARE(tracks.at(0).toObject().value("id"), QJsonValue("b"));
        QCOMPARE(tracks.at(2).toObject().value("id"), QJsonValue("c"));
    }
};

CORVANE_TEST_GUILESS_MAIN(TestFootprintData)
#include "tst_FootprintData.moc"
