// The footprint half of EasyedaImporter: packageDetail of the components answer to a
// FootprintData in source units.

#include "import/EasyedaImporter.h"

#include "import/EasyedaJsonValues.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Corvane {

namespace {

// Serves the optional trailing fields of a shape line: an index past the end gives a null view
// instead of an out-of-range read. Only the upper end is tested, so the index must not be
// negative.
QStringView fieldAt(const EasyedaImporter::ShapeFieldViews &fields, qsizetype index)
{
    return index < fields.size() ? fields.at(index) : QStringView();
}

// Flags of the layer and visibility tables: true only for the exact text "true".
bool tableFlag(QStringView field)
{
    return field == QLatin1String("true");
}

// A pad is plated only when the answer says so ("Y", either case); "N" and anything else
// read as not plated.
bool plated(QStringView field)
{
    return field.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

// Keeps one line per array element, whatever the element's type, so that a line's index is also
// the index of its record and of the places named after it.
QStringList texts(const QJsonArray &array)
{
    QStringList lines;
    lines.reserve(array.size());
    for (const QJsonValue &value : array)
        lines << EasyedaJson::text(value);
    return lines;
}

// A table of the footprint header (layers, objects): its lines, joined, its records, and the
// places of the numbers of its records that hold text which is no number ("layers[6].expansion").
template<typename Record>
struct FootprintTable
{
    QStringList lines;
    QString text;
    QList<Record> records;
    QStringList unreadable;
};

// How many different tables are kept for sharing.
constexpr int kSharedTables = 64;

// The table `name` of `lines`, its records made by `read` (a line and the list for the names
// of its fields that hold no number). The answers carry one of a few layer and
// object tables in nearly every footprint: the tables read are kept (a bounded number), and a
// footprint with the same lines shares their text and records (implicitly shared, so a change
// to one copy leaves the others alone), so that a run of thousands of parts holds one copy of
// each.
template<typename Record, typename Read>
FootprintTable<Record> footprintTable(const QStringList &lines, const char *name, Read read)
{
    // Both statics exist once per pair of Record and Read. The key is the lines alone, so two call
    // sites sharing such a pair but passing different names would get each other's places. Each
    // call in importFootprintData passes its own lambda, whose type is unique, and therefore has a
    // store of its own.
    static QMutex mutex;
    static QHash<QStringList, FootprintTable<Record>> kept;
    if (!lines.isEmpty()) {
        QMutexLocker locker(&mutex);
        // The caller's copy is made before the locker is destroyed, so no other thread can clear
        // the hash while it is being copied.
        const auto found = kept.constFind(lines);
        if (found != kept.cend())
            return *found;
    }
    // The table is read outside the lock, so that parsing does not hold up other threads. Two
    // threads may then build the same table at once; the later insert replaces the earlier one
    // with equal content.
    FootprintTable<Record> table;
    table.lines = lines;
    table.text = lines.join(QLatin1Char('\n'));
    table.records.reserve(lines.size());
    QStringList names;
    for (const QString &line : lines) {
        table.records.append(read(line, &names));
        // The record is already in the list, hence size() - 1: a bad expansion on the seventh line
        // becomes "layers[6].expansion". The names are cleared after each line, or they would be
        // reported again for the next one.
        for (const QString &field : std::as_const(names))
            table.unreadable.append(QStringLiteral("%1[%2].%3")
                                        .arg(QLatin1String(name))
                                        .arg(table.records.size() - 1)
                                        .arg(field));
        names.clear();
    }
    if (!lines.isEmpty()) {
        QMutexLocker locker(&mutex);
        // The store is emptied, not trimmed: with 64 tables held, the next insert drops them all
        // and starts again with one. Footprints that use a dropped table keep their data, because
        // their copies hold references of their own.
        if (kept.size() >= kSharedTables)
            kept.clear();
        kept.insert(table.lines, table);
    }
    return table;
}

// The names of a record's length fields that hold no number (named within the record) become
// places of the footprint ("pads[1].center_x"); `names` is emptied.
void keepUnreadableFields(QStringList &places, const char *list, qsizetype index,
                          QStringList &names)
{
    for (const QString &name : std::as_const(names))
        places.append(QStringLiteral("%1[%2].%3").arg(QLatin1String(list)).arg(index).arg(name));
    names.clear();
}

// The entries of a placement list ("c_origin" "x,y", "c_rotation" "x,y,z"). A text that is
// not blank but has another count of entries than `count` is not read, as the model would be
// placed by numbers the answer did not give, or by some of the numbers it gave: the places
// (`names`) of those of its first entries that are no number go to `unreadable`, and that of
// the first missing entry, or of the first one too many ("<list>[<index>]"). The entries, when
// there are exactly `count`; else none.
QStringList placementEntries(const QJsonObject &attrs, QLatin1String key, qsizetype count,
                             const char *list, const std::array<const char *, 3> &names,
                             QStringList &unreadable)
{
    const QString text = EasyedaJson::text(attrs.value(key));
    const QStringList entries = text.split(QLatin1Char(','));
    // Splitting an empty text still gives one empty entry, so blank text has to be recognised by
    // trimming. Blank text returns nothing and reports nothing; a text with the wrong count
    // returns nothing as well, but goes on to be reported below.
    if (entries.size() == count || text.trimmed().isEmpty())
        return entries.size() == count ? entries : QStringList();
    // Not read at all: the entries given are checked here.
    for (qsizetype i = 0; i < std::min(entries.size(), count); ++i)
        EasyedaImporter::shapeLength(entries.at(i), names.at(size_t(i)), &unreadable);
    // Only the first missing entry is named, however many are missing: "5" given for a rotation
    // reports "model_3d.rotation.y" and says nothing of z.
    if (entries.size() < count)
        unreadable.append(QLatin1String(names.at(size_t(entries.size()))));
    else
        unreadable.append(QStringLiteral("%1[%2]").arg(QLatin1String(list)).arg(count));
    return QStringList();
}

// Reads "c_origin", "z" and "c_rotation" of an SVGNODE into the model; the names of the
// placement's numbers that hold no number go to `unreadable`.
void readModelPlacement(const QJsonObject &attrs, const FootprintBoundingBox &bbox,
                        Model3DData &model, QStringList &unreadable)
{
    if (attrs.contains(QLatin1String("c_origin"))) {
        // The third name can be null because it is never reached with a count of 2: the checking
        // loop stops at index 1, and the first missing entry has index 1 at most.
        const QStringList origin = placementEntries(
            attrs, QLatin1String("c_origin"), 2, "model_3d.translation",
            {"model_3d.translation.x", "model_3d.translation.y", nullptr}, unreadable);
        // "z" counts only together with a complete "c_origin". Without exactly two entries the
        // model keeps the translation it came in with, and a "z" in the node is passed over.
        if (origin.size() == 2) {
            const double x =
                EasyedaImporter::shapeLength(origin.at(0), "model_3d.translation.x", &unreadable);
            const double y =
                EasyedaImporter::shapeLength(origin.at(1), "model_3d.translation.y", &unreadable);
            // The answers write z as text ("-13.7795"); a JSON number is read as well.
            const QJsonValue zValue = attrs.value(QLatin1String("z"));
            const double z = zValue.isString()
                                 ? EasyedaImporter::shapeLength(
                                       zValue.toString(), "model_3d.translation.z", &unreadable)
                                 : EasyedaJson::number(zValue);
            // The box decides whether x and y are taken as a position or as an offset, so it must
            // already hold the footprint's values here. z passes through unchanged.
            model.translation = EasyedaImporter::resolveModel3DTranslation(x, y, z, bbox);
        }
    }
    if (attrs.contains(QLatin1String("c_rotation"))) {
        const QStringList rotation = placementEntries(
            attrs, QLatin1String("c_rotation"), 3, "model_3d.rotation",
            {"model_3d.rotation.x", "model_3d.rotation.y", "model_3d.rotation.z"}, unreadable);
        if (rotation.size() == 3) {
            model.rotation.x =
                EasyedaImporter::shapeAngle(rotation.at(0), "model_3d.rotation.x", &unreadable);
            model.rotation.y =
                EasyedaImporter::shapeAngle(rotation.at(1), "model_3d.rotation.y", &unreadable);
            model.rotation.z =
                EasyedaImporter::shapeAngle(rotation.at(2), "model_3d.rotation.z", &unreadable);
        }
    }
}

// What a shape line of a footprint becomes, by its tag (the text before the first "~").
enum class ShapeKind {
    Pad,
    Track,
    Hole,
    Via,
    Circle,
    Arc,
    Rectangle,
    Text,
    SvgNode,
    SolidRegion,
    // Must stay the last value: importFootprintData sizes its array of counts by it, and a kind
    // placed after it would index past the end of that array.
    Unsupported
};

// The view points into `shape`, so the string must outlive it; do not pass a temporary and keep
// the result.
QStringView shapeTag(const QString &shape)
{
    // All of it when there is no "~".
    return QStringView(shape).left(shape.indexOf(QLatin1Char('~')));
}

// Tags must match exactly, case included; any other text, an empty tag among it, gives
// Unsupported. A new kind needs its tag here and a case in the switch of importFootprintData, and
// a reserve there if it has a list of its own.
ShapeKind shapeKind(QStringView tag)
{
    if (tag == QLatin1String("PAD"))
        return ShapeKind::Pad;
    // These seven tags share one kind because importTrackData reads the same field positions for
    // all of them. The resulting track does not record which tag it came from.
    if (tag == QLatin1String("TRACK") || tag == QLatin1String("POLYLINE") ||
        tag == QLatin1String("PL") || tag == QLatin1String("POLYGON") ||
        tag == QLatin1String("PG") || tag == QLatin1String("PATH") || tag == QLatin1String("PT"))
        return ShapeKind::Track;
    if (tag == QLatin1String("HOLE"))
        return ShapeKind::Hole;
    if (tag == QLatin1String("VIA"))
        return ShapeKind::Via;
    if (tag == QLatin1String("CIRCLE"))
        return ShapeKind::Circle;
    if (tag == QLatin1String("ARC"))
        return ShapeKind::Arc;
    if (tag == QLatin1String("RECT"))
        return ShapeKind::Rectangle;
    if (tag == QLatin1String("TEXT"))
        return ShapeKind::Text;
    if (tag == QLatin1String("SVGNODE"))
        return ShapeKind::SvgNode;
    if (tag == QLatin1String("SOLIDREGION"))
        return ShapeKind::SolidRegion;
    return ShapeKind::Unsupported;
}

} // namespace

// Works in a fixed order: package values, the two tables, the head with the bounding box, then the
// shapes. The result is never null; an answer without "packageDetail", or without "dataStr" inside
// it, gives a footprint with nothing filled in. Content that cannot be read does not stop the
// import: places of bad numbers collect in unreadable_numbers and unknown shape tags in
// validation_errors.
QSharedPointer<FootprintData> EasyedaImporter::importFootprintData(const QJsonObject &result)
{
    auto footprint = QSharedPointer<FootprintData>::create();
    if (!result.contains(QLatin1String("packageDetail")))
        return footprint;

    const QJsonObject packageDetail =
        EasyedaJson::object(result.value(QLatin1String("packageDetail")));
    FootprintInfo info;
    info.uuid = EasyedaJson::text(packageDetail.value(QLatin1String("uuid")));
    info.doc_type = EasyedaJson::wholeNumberText(packageDetail.value(QLatin1String("docType")));
    info.datastrid = EasyedaJson::text(packageDetail.value(QLatin1String("datastrid")));
    info.writable = EasyedaJson::flag(packageDetail.value(QLatin1String("writable")));
    info.update_time = EasyedaJson::int64(packageDetail.value(QLatin1String("updateTime")));
    if (!packageDetail.contains(QLatin1String("dataStr")))
        return footprint;

    const QJsonObject dataStr = EasyedaJson::object(packageDetail.value(QLatin1String("dataStr")));
    const bool hasHead = dataStr.contains(QLatin1String("head"));
    const QJsonObject head = EasyedaJson::object(dataStr.value(QLatin1String("head")));
    // The layer and object tables are kept as text and read into records: converted once.
    const QStringList layers = texts(EasyedaJson::array(dataStr.value(QLatin1String("layers"))));
    const QStringList objects = texts(EasyedaJson::array(dataStr.value(QLatin1String("objects"))));
    // Each table is used in two places: its joined text goes into the info when there is a head,
    // and its records go into the footprint when there is a shape list.
    const FootprintTable<FootprintLayer> layerTable = footprintTable<FootprintLayer>(
        layers, "layers", [](const QString &line, QStringList *unreadable) {
            return EasyedaImporter::importLayerData(line, unreadable);
        });
    const FootprintTable<FootprintObjectVisibility> objectTable =
        footprintTable<FootprintObjectVisibility>(
            objects, "object_visibilities", [](const QString &line, QStringList *) {
                // A visibility entry has no length field, so the list for unreadable names goes
                // unused and this table's `unreadable` stays empty.
                return EasyedaImporter::importObjectVisibilityData(line);
            });

    if (hasHead) {
        info.editor_version = EasyedaJson::text(head.value(QLatin1String("editorVersion")));
        info.puuid = EasyedaJson::text(head.value(QLatin1String("puuid")));
        info.utime = EasyedaJson::int64(head.value(QLatin1String("utime")));
        info.import_flag = EasyedaJson::flag(head.value(QLatin1String("importFlag")));
        info.has_id_flag = EasyedaJson::flag(head.value(QLatin1String("hasIdFlag")));
        info.newg_id = EasyedaJson::flag(head.value(QLatin1String("newgId")));
        if (head.contains(QLatin1String("c_para"))) {
            const QJsonObject cPara = EasyedaJson::object(head.value(QLatin1String("c_para")));
            info.name = EasyedaJson::text(cPara.value(QLatin1String("package")));
            // The flag is taken from the answer itself, not from the package. The type is
            // provisional: a drilled pad found among the shapes turns "smd" into "tht" further
            // down.
            info.type = EasyedaJson::flag(result.value(QLatin1String("SMT")))
                            ? QStringLiteral("smd")
                            : QStringLiteral("tht");
            if (cPara.contains(QLatin1String("3DModel")))
                info.model_3d_name = EasyedaJson::text(cPara.value(QLatin1String("3DModel")));
            info.link = EasyedaJson::text(cPara.value(QLatin1String("link")));
            info.contributor = EasyedaJson::text(cPara.value(QLatin1String("Contributor")));
            info.uuid_3d = EasyedaJson::text(head.value(QLatin1String("uuid_3d")));
        }
        if (dataStr.contains(QLatin1String("canvas")))
            info.canvas = EasyedaJson::text(dataStr.value(QLatin1String("canvas")));
        if (dataStr.contains(QLatin1String("layers")))
            info.layers = layerTable.text;
        if (dataStr.contains(QLatin1String("objects")))
            info.objects = objectTable.text;

        // The box has to be filled before the shape loop runs, because importSvgNodeData passes
        // footprint->bbox on to place the 3D model. Reading it later would resolve the model's
        // origin against a default box.
        if (dataStr.contains(QLatin1String("BBox"))) {
            const QJsonObject box = EasyedaJson::object(dataStr.value(QLatin1String("BBox")));
            footprint->bbox.x = EasyedaJson::number(box.value(QLatin1String("x")));
            footprint->bbox.y = EasyedaJson::number(box.value(QLatin1String("y")));
            footprint->bbox.width = EasyedaJson::number(box.value(QLatin1String("width")));
            footprint->bbox.height = EasyedaJson::number(box.value(QLatin1String("height")));
        } else {
            // Without a "BBox" only a position is known, and width and height are left untouched.
            // If they are not both positive, resolveModel3DTranslation judges a model's origin by
            // its magnitude instead of by its distance from the box.
            footprint->bbox.x = EasyedaJson::number(head.value(QLatin1String("x")));
            footprint->bbox.y = EasyedaJson::number(head.value(QLatin1String("y")));
        }
    }

    if (dataStr.contains(QLatin1String("shape"))) {
        const QJsonArray shapeArray = EasyedaJson::array(dataStr.value(QLatin1String("shape")));
        // The lines and their kinds first, so that every list is made at its final size once.
        QStringList shapes;
        // Runs parallel to `shapes`: kinds.at(i) belongs to shapes.at(i). Both lists must grow
        // together, since the second loop uses one index for the two.
        QList<ShapeKind> kinds;
        shapes.reserve(shapeArray.size());
        kinds.reserve(shapeArray.size());
        // One slot per kind, Unsupported included, and all zero from the empty braces; the
        // increments in the loop below rely on that start value.
        std::array<qsizetype, size_t(ShapeKind::Unsupported) + 1> counts{};
        for (const QJsonValue &value : shapeArray) {
            shapes.append(EasyedaJson::text(value));
            kinds.append(shapeKind(shapeTag(shapes.constLast())));
            ++counts[size_t(kinds.constLast())];
        }
        const auto count = [&counts](ShapeKind kind) { return counts[size_t(kind)]; };
        footprint->pads.reserve(count(ShapeKind::Pad));
        footprint->tracks.reserve(count(ShapeKind::Track));
        footprint->holes.reserve(count(ShapeKind::Hole));
        footprint->vias.reserve(count(ShapeKind::Via));
        footprint->circles.reserve(count(ShapeKind::Circle));
        footprint->arcs.reserve(count(ShapeKind::Arc));
        footprint->rectangles.reserve(count(ShapeKind::Rectangle));
        footprint->texts.reserve(count(ShapeKind::Text));
        footprint->solid_regions.reserve(count(ShapeKind::SolidRegion));
        // The length fields of a shape that hold no number, named within their record.
        QStringList unreadable;
        // The record argument is evaluated before this body runs, so `unreadable` already holds
        // that record's bad fields. They are filed under the record's index in its own list, not
        // the shape's index in the answer: for TRACK, PAD, PAD with a bad x in the last line, the
        // place is "pads[1].center_x". The list is emptied on each call, ready for the next
        // record.
        const auto append = [&unreadable, &footprint](auto &list, const char *listName,
                                                      auto &&record) {
            list.append(std::forward<decltype(record)>(record));
            keepUnreadableFields(footprint->unreadable_numbers, listName, list.size() - 1,
                                 unreadable);
        };
        for (qsizetype index = 0; index < shapes.size(); ++index) {
            const QString &shape = shapes.at(index);
            switch (kinds.at(index)) {
            case ShapeKind::Pad:
                append(footprint->pads, "pads", importPadData(shape, &unreadable));
                break;
            case ShapeKind::Track:
                append(footprint->tracks, "tracks", importTrackData(shape, &unreadable));
                break;
            case ShapeKind::Hole:
                append(footprint->holes, "holes", importHoleData(shape, &unreadable));
                break;
            case ShapeKind::Via:
                append(footprint->vias, "vias", importViaData(shape, &unreadable));
                break;
            case ShapeKind::Circle:
                append(footprint->circles, "circles", importCircleData(shape, &unreadable));
                break;
            case ShapeKind::Arc:
                append(footprint->arcs, "arcs", importArcData(shape, &unreadable));
                break;
            case ShapeKind::Rectangle:
                append(footprint->rectangles, "rectangles",
                       importRectangleData(shape, &unreadable));
                break;
            case ShapeKind::Text:
                append(footprint->texts, "texts", importTextData(shape, &unreadable));
                break;
            case ShapeKind::SvgNode:
                // Does not go through append: one node can set the model, add an outline, do both
                // or do neither, so importSvgNodeData writes to the footprint itself and keeps its
                // own list of unreadable fields.
                importSvgNodeData(shape, footprint);
                break;
            case ShapeKind::SolidRegion:
                append(footprint->solid_regions, "solid_regions",
                       importSolidRegionData(shape, &unreadable));
                break;
            case ShapeKind::Unsupported: {
                // The message depends on the tag alone. Three shapes with the same unknown tag
                // therefore log three warnings but leave a single entry in validation_errors.
                const QString message =
                    QStringLiteral("EasyEDA 封装包含不支持的图元类型 %1").arg(shapeTag(shape));
                qWarning().noquote() << message;
                if (!footprint->validation_errors.contains(message))
                    footprint->validation_errors.append(message);
                break;
            }
            }
        }

        // These are the shared records of the kept table, so the assignment adds a reference and
        // copies no records. The places added next already carry their "layers[...]" prefix and
        // need no further naming.
        footprint->layers = layerTable.records;
        // The pads take their mask and paste expansions from the layer table.
        footprint->unreadable_numbers += layerTable.unreadable;
        footprint->object_visibilities = objectTable.records;

        // One pad with a positive hole radius or hole length is enough to make the package "tht",
        // whatever the answer's "SMT" flag said. Separate holes and vias are not consulted, so a
        // surface-mount part with locating holes keeps its type.
        const bool drilled = std::any_of(
            footprint->pads.cbegin(), footprint->pads.cend(),
            [](const FootprintPad &pad) { return pad.hole_radius > 0.0 || pad.hole_length > 0.0; });
        if (drilled)
            info.type = QStringLiteral("tht");
    }

    // Copied in only now because the pads can still change the type just above; anything that
    // alters `info` has to come before this line.
    footprint->info = info;
    footprint->squeeze();
    return footprint;
}

// Field 0 is the tag, so the values start at 1. A line with fewer than 17 fields gives a default
// pad, which importFootprintData still appends, so each PAD line has one entry in the list. Text
// fields are copied out with toString(), as the views must not outlive the line they were split
// from.
FootprintPad EasyedaImporter::importPadData(const QString &shape, QStringList *unreadable)
{
    FootprintPad pad;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 17)
        return pad;
    pad.shape = f.at(1).toString();
    pad.center_x = shapeLength(f.at(2), "center_x", unreadable);
    pad.center_y = shapeLength(f.at(3), "center_y", unreadable);
    pad.width = shapeLength(f.at(4), "width", unreadable);
    pad.height = shapeLength(f.at(5), "height", unreadable);
    pad.layer_id = shapeLayerId(f.at(6), "layer_id", unreadable);
    pad.net = f.at(7).toString();
    pad.number = f.at(8).toString();
    pad.hole_radius = shapeLength(f.at(9), "hole_radius", unreadable);
    pad.points = f.at(10).toString();
    // The point text is stored as it came; this call only reports entries that are no numbers. The
    // same holds for hole_point below.
    checkShapePointList(f.at(10), "points", unreadable);
    pad.rotation = shapeAngle(f.at(11), "rotation", unreadable);
    pad.id = f.at(12).toString();
    pad.hole_length = shapeLength(f.at(13), "hole_length", unreadable);
    pad.hole_point = f.at(14).toString();
    checkShapePointList(f.at(14), "hole_point", unreadable);
    // Two notations meet here: plating is "Y" or "y", while the lock field goes through
    // parseShapeFlag. The layer and object tables use a third, the exact word "true", so these
    // readers cannot be swapped.
    pad.is_plated = plated(f.at(15));
    pad.is_locked = parseShapeFlag(f.at(16));
    return pad;
}

// Six fields are enough, as the lock flag is optional and read through fieldAt. The points remain
// text in the record; they are checked here, but not converted.
FootprintTrack EasyedaImporter::importTrackData(const QString &shape, QStringList *unreadable)
{
    FootprintTrack track;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 6)
        return track;
    track.stroke_width = shapeLength(f.at(1), "stroke_width", unreadable);
    track.layer_id = shapeLayerId(f.at(2), "layer_id", unreadable);
    track.net = f.at(3).toString();
    track.points = f.at(4).toString();
    checkShapePointList(f.at(4), "points", unreadable);
    track.id = f.at(5).toString();
    track.is_locked = parseShapeFlag(fieldAt(f, 6));
    return track;
}

// Five fields are required, up to the id. The lock flag at index 5 may be absent, in which case
// parseShapeFlag receives a null view.
FootprintHole EasyedaImporter::importHoleData(const QString &shape, QStringList *unreadable)
{
    FootprintHole hole;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 5)
        return hole;
    hole.center_x = shapeLength(f.at(1), "center_x", unreadable);
    hole.center_y = shapeLength(f.at(2), "center_y", unreadable);
    hole.radius = shapeLength(f.at(3), "radius", unreadable);
    hole.id = f.at(4).toString();
    hole.is_locked = parseShapeFlag(fieldAt(f, 5));
    return hole;
}

// Diameter and radius come from separate fields, 3 and 5, and neither is derived from the other.
// Keep them apart: nothing here enforces a relation between the two.
FootprintVia EasyedaImporter::importViaData(const QString &shape, QStringList *unreadable)
{
    FootprintVia via;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 7)
        return via;
    via.center_x = shapeLength(f.at(1), "center_x", unreadable);
    via.center_y = shapeLength(f.at(2), "center_y", unreadable);
    via.diameter = shapeLength(f.at(3), "diameter", unreadable);
    via.net = f.at(4).toString();
    via.radius = shapeLength(f.at(5), "radius", unreadable);
    via.id = f.at(6).toString();
    via.is_locked = parseShapeFlag(fieldAt(f, 7));
    return via;
}

// The layer follows the stroke width here, while tracks and arcs have the stroke width first and
// the layer second. Field positions cannot be carried over from one shape kind to another.
FootprintCircle EasyedaImporter::importCircleData(const QString &shape, QStringList *unreadable)
{
    FootprintCircle circle;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 7)
        return circle;
    circle.cx = shapeLength(f.at(1), "cx", unreadable);
    circle.cy = shapeLength(f.at(2), "cy", unreadable);
    circle.radius = shapeLength(f.at(3), "radius", unreadable);
    circle.stroke_width = shapeLength(f.at(4), "stroke_width", unreadable);
    circle.layer_id = shapeLayerId(f.at(5), "layer_id", unreadable);
    circle.id = f.at(6).toString();
    circle.is_locked = parseShapeFlag(fieldAt(f, 7));
    return circle;
}

// The path and the helper dots are kept as raw text and are not checked here, so only the stroke
// width and the layer can add names to `unreadable`.
FootprintArc EasyedaImporter::importArcData(const QString &shape, QStringList *unreadable)
{
    FootprintArc arc;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 7)
        return arc;
    arc.stroke_width = shapeLength(f.at(1), "stroke_width", unreadable);
    arc.layer_id = shapeLayerId(f.at(2), "layer_id", unreadable);
    arc.net = f.at(3).toString();
    arc.path = f.at(4).toString();
    arc.helper_dots = f.at(5).toString();
    arc.id = f.at(6).toString();
    arc.is_locked = parseShapeFlag(fieldAt(f, 7));
    return arc;
}

FootprintRectangle EasyedaImporter::importRectangleData(const QString &shape,
                                                        QStringList *unreadable)
{
    FootprintRectangle rectangle;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 8)
        return rectangle;
    rectangle.x = shapeLength(f.at(1), "x", unreadable);
    rectangle.y = shapeLength(f.at(2), "y", unreadable);
    rectangle.width = shapeLength(f.at(3), "width", unreadable);
    rectangle.height = shapeLength(f.at(4), "height", unreadable);
    rectangle.layer_id = shapeLayerId(f.at(5), "layer_id", unreadable);
    // RECT~x~y~width~height~layer~id~locked~stroke width~fill: the lock flag comes before
    // the stroke width ("RECT~3989.626~2985.976~23.622~17.717~3~gge17~0~1~none~~~").
    rectangle.id = f.at(6).toString();
    rectangle.is_locked = parseShapeFlag(f.at(7));
    // The shortest line accepted has eight fields and ends with the lock flag, so the stroke width
    // at index 8 may be missing. Reading it with f.at(8) would run past the end of such a line.
    rectangle.stroke_width = shapeLength(fieldAt(f, 8), "stroke_width", unreadable);
    return rectangle;
}

FootprintText EasyedaImporter::importTextData(const QString &shape, QStringList *unreadable)
{
    FootprintText text;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 14)
        return text;
    text.type = f.at(1).toString();
    text.center_x = shapeLength(f.at(2), "center_x", unreadable);
    text.center_y = shapeLength(f.at(3), "center_y", unreadable);
    text.stroke_width = shapeLength(f.at(4), "stroke_width", unreadable);
    // A whole number of degrees; text that is no number is named like a length.
    shapeAngle(f.at(5), "rotation", unreadable);
    // The stored angle comes from shapeInteger, which has no way to report bad text. The
    // shapeAngle call before it is made only for that report, and its result is dropped on
    // purpose.
    text.rotation = shapeInteger(f.at(5));
    text.mirror = f.at(6).toString();
    text.layer_id = shapeLayerId(f.at(7), "layer_id", unreadable);
    text.net = f.at(8).toString();
    text.font_size = shapeLength(f.at(9), "font_size", unreadable);
    text.text = f.at(10).toString();
    text.text_path = f.at(11).toString();
    // Only "none" hides a footprint text; an empty display field shows it.
    text.is_displayed = f.at(12).compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
    text.id = f.at(13).toString();
    text.is_locked = parseShapeFlag(fieldAt(f, 14));
    return text;
}

// Fields 2 and 6 are not read. With six or seven fields the region keeps its default lock state,
// because the flag sits at index 7 and needs a line of at least eight.
FootprintSolidRegion EasyedaImporter::importSolidRegionData(const QString &shape,
                                                            QStringList *unreadable)
{
    FootprintSolidRegion region;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 6)
        return region;
    region.layer_id = shapeLayerId(f.at(1), "layer_id", unreadable);
    region.path = f.at(3).toString();
    region.fill_style = f.at(4).toString();
    region.id = f.at(5).toString();
    if (f.size() >= 8)
        region.is_locked = parseShapeFlag(f.at(7));
    // Keep-out is derived from the layer number alone, so layer_id has to be read first. A region
    // on layer 99 is a keep-out whatever its fill style says.
    region.is_keep_out = region.layer_id == 99;
    return region;
}

// Table entries carry no tag, so their values start at field 0, unlike those of shape lines. An
// entry with fewer than five fields gives a default record instead of being dropped, which keeps
// record indexes equal to line indexes. The expansion is optional and read only when there are at
// least seven fields.
FootprintLayer EasyedaImporter::importLayerData(const QString &entry, QStringList *unreadable)
{
    FootprintLayer layer;
    ShapeFieldViews f;
    splitShapeFieldViews(entry, f);
    if (f.size() < 5)
        return layer;
    layer.layer_id = shapeInteger(f.at(0));
    layer.name = f.at(1).toString();
    layer.color = f.at(2).toString();
    layer.is_visible = tableFlag(f.at(3));
    layer.is_used_for_manufacturing = tableFlag(f.at(4));
    if (f.size() >= 7)
        layer.expansion = shapeLength(f.at(6), "expansion", unreadable);
    return layer;
}

// Starts at field 0 like a layer entry. An entry with fewer than three fields gives a default
// record, so the list still has one record per line.
FootprintObjectVisibility EasyedaImporter::importObjectVisibilityData(const QString &entry)
{
    FootprintObjectVisibility visibility;
    ShapeFieldViews f;
    splitShapeFieldViews(entry, f);
    if (f.size() < 3)
        return visibility;
    visibility.object_type = f.at(0).toString();
    visibility.is_enabled = tableFlag(f.at(1));
    visibility.is_visible = tableFlag(f.at(2));
    return visibility;
}

// Collects candidates from three places: the head of the symbol data, the SVGNODE shapes of the
// footprint and those of the symbol. It parses the JSON on its own and needs no earlier call to
// importFootprintData.
QStringList EasyedaImporter::answerModelUuids(const QJsonObject &result)
{
    const QJsonObject head = EasyedaJson::object(
        EasyedaJson::object(result.value(QLatin1String("dataStr"))).value(QLatin1String("head")));
    // The footprint's SVGNODE shapes alone, on a footprint of their own.
    auto footprint = QSharedPointer<FootprintData>::create();
    const QJsonObject footprintData =
        EasyedaJson::object(EasyedaJson::object(result.value(QLatin1String("packageDetail")))
                                .value(QLatin1String("dataStr")));
    // importSvgNodeData overwrites the model on each node that names one, so the last such node
    // wins. The bounding box is not filled here; the placement is therefore not usable, and only
    // the uuid is read from this footprint.
    for (const QJsonValue &value :
         EasyedaJson::array(footprintData.value(QLatin1String("shape")))) {
        const QString shape = EasyedaJson::text(value);
        if (shapeKind(shapeTag(shape)) == ShapeKind::SvgNode)
            importSvgNodeData(shape, footprint);
    }
    // The first 3D outline among the symbol's shapes.
    QString outline;
    for (const QJsonValue &value :
         EasyedaJson::array(EasyedaJson::object(result.value(QLatin1String("dataStr")))
                                .value(QLatin1String("shape")))) {
        const QString shape = EasyedaJson::text(value);
        if (shapeKind(shapeTag(shape)) != ShapeKind::SvgNode)
            continue;
        // A node whose JSON cannot be parsed gives an empty object, fails the "outline3D" test
        // below and is skipped without a log line, where importSvgNodeData would warn.
        const QJsonObject attrs = EasyedaJson::object(
            QJsonDocument::fromJson(
                QStringView(shape).mid(shape.indexOf(QLatin1Char('~')) + 1).toUtf8())
                .object()
                .value(QLatin1String("attrs")));
        if (EasyedaJson::text(attrs.value(QLatin1String("c_etype"))) != QLatin1String("outline3D"))
            continue;
        outline = EasyedaJson::text(attrs.value(QLatin1String("uuid")));
        // An outline with an empty uuid does not end the search. The first one that is not empty
        // does, before isValidUuid has seen it, so a later outline is not tried if that test then
        // fails.
        if (!outline.isEmpty())
            break;
    }
    QStringList uuids;
    // The order is the order of the result: head, then footprint, then symbol outline. Empty and
    // invalid values are dropped and repeats are kept once, so three equal uuids give a list of
    // one and an answer without a model gives an empty list.
    for (const QString &candidate : {EasyedaJson::text(head.value(QLatin1String("uuid_3d"))),
                                     footprint->model_3d.uuid, outline}) {
        if (!candidate.isEmpty() && Model3DData::isValidUuid(candidate) &&
            !uuids.contains(candidate))
            uuids.append(candidate);
    }
    return uuids;
}

// Reads one node in two steps. The first takes a model from it: an "outline3D" node does so if it
// has a "uuid", any other node if it names a model. The second, for "outline3D" nodes only,
// appends an outline. A null footprint, a missing separator, bad JSON or missing "attrs" logs a
// warning and changes nothing.
void EasyedaImporter::importSvgNodeData(const QString &shape,
                                        QSharedPointer<FootprintData> footprint)
{
    if (footprint.isNull()) {
        qWarning() << "importSvgNodeData called with null footprintData";
        return;
    }
    const qsizetype separator = shape.indexOf(QLatin1Char('~'));
    if (separator < 0) {
        qWarning() << "Invalid SVGNODE data format";
        return;
    }
    // Everything after the tag is the node's JSON, "~" characters inside it included.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QStringView(shape).mid(separator + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "Failed to parse SVGNODE JSON";
        return;
    }
    const QJsonObject node = document.object();
    if (!node.contains(QLatin1String("attrs"))) {
        qWarning() << "SVGNODE missing attrs";
        return;
    }
    const QJsonObject attrs = EasyedaJson::object(node.value(QLatin1String("attrs")));
    const bool isOutline =
        EasyedaJson::text(attrs.value(QLatin1String("c_etype"))) == QLatin1String("outline3D");
    Model3DData model;
    // The placement's lengths that hold no number count only when the model is taken.
    QStringList unreadable;

    // An outline's model replaces whatever model an earlier node set. An outline without "uuid"
    // matches neither branch: it leaves the model alone but still adds its drawing below.
    if (isOutline && attrs.contains(QLatin1String("uuid"))) {
        model.uuid = EasyedaJson::text(attrs.value(QLatin1String("uuid")));
        model.name = EasyedaJson::text(attrs.value(QLatin1String("title")));
        readModelPlacement(attrs, footprint->bbox, model, unreadable);
        footprint->model_3d = model;
        footprint->unreadable_numbers += unreadable;
    } else if (!isOutline) {
        model.name = EasyedaJson::text(attrs.value(QLatin1String("title")));
        model.uuid = EasyedaJson::text(attrs.value(QLatin1String("uuid")));
        // Placement is read before it is known whether the model will be taken, which is why its
        // bad fields go into a local list: if the node is passed over, they are discarded with the
        // model.
        readModelPlacement(attrs, footprint->bbox, model, unreadable);
        // A node that names no model leaves the model read before in place.
        if (model.hasModel()) {
            footprint->model_3d = model;
            footprint->unreadable_numbers += unreadable;
        }
    }

    if (!isOutline)
        return;

    FootprintOutline outline;
    outline.id = EasyedaJson::text(attrs.value(QLatin1String("id")));
    // The list may still hold the placement names already filed above. Left in, they would be
    // filed a second time under the outline, as in "outlines[0].model_3d.translation.x".
    unreadable.clear();
    outline.stroke_width = shapeLength(EasyedaJson::text(attrs.value(QLatin1String("c_width"))),
                                       "stroke_width", &unreadable);
    // Layer 19 is used only when the attribute is absent. A "layerid" that is present but
    // unreadable goes through shapeLayerId and is reported under this outline.
    outline.layer_id = attrs.contains(QLatin1String("layerid"))
                           ? shapeLayerId(EasyedaJson::text(attrs.value(QLatin1String("layerid"))),
                                          "layer_id", &unreadable)
                           : 19;
    const QJsonArray children = EasyedaJson::array(node.value(QLatin1String("childNodes")));
    // The first child that has "points" supplies the path and ends the search; later children are
    // not read. If no child has any, the outline is still appended, with an empty path.
    for (const QJsonValue &child : children) {
        const QJsonObject childAttrs =
            EasyedaJson::object(EasyedaJson::object(child).value(QLatin1String("attrs")));
        if (childAttrs.contains(QLatin1String("points"))) {
            outline.path = EasyedaJson::text(childAttrs.value(QLatin1String("points")));
            // The points place the model and draw the outline; path data (a leading moveto)
            // is read as such.
            const QStringView path = QStringView(outline.path).trimmed();
            // Trimming serves this test only; the stored path keeps its blanks. "10 20 30 40" is
            // checked as a list of numbers, while "M 10 20" is left alone, since its command
            // letter would be reported as a bad number.
            if (!path.startsWith(QLatin1Char('M'), Qt::CaseInsensitive))
                checkShapePointList(path, "path", &unreadable);
            break;
        }
    }
    outline.is_locked = false;
    footprint->outlines.append(outline);
    keepUnreadableFields(footprint->unreadable_numbers, "outlines", footprint->outlines.size() - 1,
                         unreadable);
}

// Settles whether x and y are a position in the footprint's coordinates or an offset from the
// centre of its box. The tests run in order and the first match wins, so a value that fits both
// readings counts as a position. z is passed through in every case.
Vector3D EasyedaImporter::resolveModel3DTranslation(double x, double y, double z,
                                                    const FootprintBoundingBox &bbox)
{
    const double x0 = bbox.x;
    const double y0 = bbox.y;
    const double w = bbox.width;
    const double h = bbox.height;
    const double centreX = x0 + w / 2.0;
    const double centreY = y0 + h / 2.0;
    Vector3D translation;
    translation.z = z;

    if (w > 0.0 && h > 0.0) {
        // Twice the longer side is the tolerance around the box. A box at (4000, 3000) of 20 by 10
        // has a reach of 40 and its centre at (4010, 3005), so positions from 3960 to 4060 in x
        // and from 2960 to 3050 in y are accepted. An origin of (4012, 3004) lies inside and is
        // used as it is.
        const double reach = 2.0 * std::max(w, h);
        if (x0 - reach <= x && x <= x0 + w + reach && y0 - reach <= y && y <= y0 + h + reach) {
            translation.x = x;
            translation.y = y;
        } else if (std::abs(x) <= reach && std::abs(y) <= reach) {
            // Too far from the box to be a position, but small enough to be an offset: with the
            // same box, (2, -1) becomes (4012, 3004). Both coordinates must be within reach.
            translation.x = centreX + x;
            translation.y = centreY + y;
        } else {
            // Neither reading fits, as with (500, 500) for that box, so the given x and y are
            // dropped and the model goes to the centre.
            translation.x = centreX;
            translation.y = centreY;
        }
    } else if (std::abs(x) >= 1000.0 || std::abs(y) >= 1000.0) {
        // Without a usable box size only magnitude is left to go by. One coordinate of 1000 or
        // more is enough to take both as a position: (1200, 5) stays (1200, 5).
        translation.x = x;
        translation.y = y;
    } else {
        // Small values count as an offset. With a width and height of zero the centre is the box's
        // own corner, so (2, -1) with a box at (4000, 3000) gives (4002, 2999).
        translation.x = centreX + x;
        translation.y = centreY + y;
    }
    // Sums of huge coordinates can overflow; keep the origin as given rather than infinity.
    if (!std::isfinite(translation.x) || !std::isfinite(translation.y)) {
        translation.x = x;
        translation.y = y;
    }
    return translation;
}

} // namespace Corvane
