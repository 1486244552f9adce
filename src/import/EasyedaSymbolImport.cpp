// The symbol half of EasyedaImporter: the components answer's symbol (or its units) to a
// SymbolData in source units.

#include "import/EasyedaImporter.h"

#include "import/EasyedaJsonValues.h"
#include "import/SvgPathParser.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <utility>

namespace Corvane {

namespace {

// Visibility of a pin's parts: the pin itself says "show" or "none", while its name label
// and clock mark say "1" or "0" in real answers. Both spellings of "shown" count.
bool shownFlag(QStringView field)
{
    // The match is exact and an unknown word counts as hidden, the reverse of parseShapeFlag,
    // where an unknown word counts as true.
    return field == QLatin1String("show") || field == QLatin1String("1");
}

// Label and text font sizes come as plain numbers or with a point suffix ("5.8pt"); the
// number is the same either way. A size that is no number adds `name` to `unreadable`.
double labelFontSize(QStringView field, const char *name, QStringList *unreadable)
{
    // Trimming and chopping only move the ends of the view; the shape string itself is not
    // changed. A field that holds nothing but "pt" ends up empty, so it reads 0 and is not named.
    QStringView number = field.trimmed();
    if (number.endsWith(QLatin1String("pt"), Qt::CaseInsensitive))
        number.chop(2);
    return EasyedaImporter::shapeLength(number, name, unreadable);
}

// Where a symbol keeps the places of its length fields that hold no number: `prefix` leads
// the places of a unit's elements ("parts[1].").
struct UnreadablePlaces
{
    // Refers to the symbol's own list, so the places are in the symbol as soon as they are added,
    // and this object must not outlive the symbol.
    QStringList &places;
    QString prefix;
    QStringList names; // of the element being read

    // The names of the element at `index` of `list` become places; the names are emptied.
    void keep(const char *list, qsizetype index)
    {
        // For the name "settings.pos_x" at index 2 of "pins" the place is
        // "pins[2].settings.pos_x"; with the prefix of a unit it becomes
        // "parts[1].pins[2].settings.pos_x".
        for (const QString &name : std::as_const(names))
            places.append(QStringLiteral("%1%2[%3].%4")
                              .arg(prefix, QLatin1String(list))
                              .arg(index)
                              .arg(name));
        // All elements of a drawing share this one list; names left in it would be charged to the
        // next element as well.
        names.clear();
    }
};

// The import's notes on its progress: formatted only when debug output is on, as every part
// of a batch passes here.
bool debugNotes()
{
    return QLoggingCategory::defaultCategory()->isDebugEnabled();
}

// The symbol and its units share the element lists that the dispatch fills.
template<typename Owner>
bool dispatchSymbolShape(Owner &owner, const QString &shape, const QString &tag, bool logSteps,
                         UnreadablePlaces &unreadable)
{
    // Keeps the element list, the drawing order and the unreadable places in step. The order entry
    // is written before the append, when size() is still the index the element will take; after
    // the append the same index is size() - 1. The importer that makes `element` has run by the
    // time this body starts, so its field names are already waiting in `unreadable.names`.
    const auto record = [&owner, &tag, &unreadable](auto &list, const char *listName,
                                                    auto &&element) {
        owner.graphic_order.append(SymbolGraphicOrderEntry{tag, int(list.size())});
        list.append(std::forward<decltype(element)>(element));
        unreadable.keep(listName, list.size() - 1);
    };
    // The importers know only bare field names; `record` turns them into full places once the
    // element's index is known.
    QStringList *names = &unreadable.names;

    // Tags are compared whole, so "P" does not catch "PL", "PG" or "PT" and the order of the
    // branches does not matter.
    if (tag == QLatin1String("P")) {
        if (logSteps)
            qDebug() << "  -> Processing pin data...";
        SymbolPin pin = EasyedaImporter::importSymbolPinData(shape, names);
        if (logSteps)
            qDebug().noquote() << "  -> Pin parsed, name:" << pin.name.text;
        record(owner.pins, "pins", std::move(pin));
        // Read from the list, as `pin` has been moved from.
        if (logSteps)
            qDebug().noquote() << "  -> Added pin:" << owner.pins.constLast().name.text;
    } else if (tag == QLatin1String("R")) {
        record(owner.rectangles, "rectangles",
               EasyedaImporter::importSymbolRectangleData(shape, names));
        if (logSteps)
            qDebug() << "  -> Added rectangle";
    } else if (tag == QLatin1String("C")) {
        record(owner.circles, "circles", EasyedaImporter::importSymbolCircleData(shape, names));
        if (logSteps)
            qDebug() << "  -> Added circle";
    } else if (tag == QLatin1String("A")) {
        // The arc importer takes no list of names, so an arc adds no places.
        record(owner.arcs, "arcs", EasyedaImporter::importSymbolArcData(shape));
        if (logSteps)
            qDebug() << "  -> Added arc";
    } else if (tag == QLatin1String("PL")) {
        SymbolPolyline polyline = EasyedaImporter::importSymbolPolylineData(shape, names);
        // Has to come before `record`, which moves the polyline away and empties the names. A bad
        // fourth entry in the first polyline becomes "polylines[0].points[3]".
        EasyedaImporter::checkShapePointList(polyline.points, "points", names);
        record(owner.polylines, "polylines", std::move(polyline));
        if (logSteps)
            qDebug() << "  -> Added polyline";
    } else if (tag == QLatin1String("PG")) {
        // Polygons use the same record and field layout as polylines; only the list they join
        // differs.
        SymbolPolyline polygon = EasyedaImporter::importSymbolPolylineData(shape, names);
        EasyedaImporter::checkShapePointList(polygon.points, "points", names);
        record(owner.polygons, "polygons", std::move(polygon));
        if (logSteps)
            qDebug() << "  -> Added polygon";
    } else if (tag == QLatin1String("PT")) {
        // The same record again, but without the point check, which would name the first command
        // letter of the path data as a bad entry.
        record(owner.paths, "paths", EasyedaImporter::importSymbolPolylineData(shape, names));
        if (logSteps)
            qDebug() << "  -> Added path";
    } else if (tag == QLatin1String("I")) {
        record(owner.images, "images", EasyedaImporter::importSymbolImageData(shape, names));
        if (logSteps)
            qDebug() << "  -> Added image";
    } else if (tag == QLatin1String("T")) {
        record(owner.texts, "texts", EasyedaImporter::importSymbolTextData(shape, names));
        if (logSteps)
            qDebug().noquote() << "  -> Added text:" << owner.texts.constLast().text;
    } else if (tag == QLatin1String("E")) {
        record(owner.ellipses, "ellipses", EasyedaImporter::importSymbolEllipseData(shape, names));
        if (logSteps)
            qDebug() << "  -> Added ellipse";
    } else {
        // An unknown shape keeps its place in the drawing order with index -1, as no list holds an
        // element for it; code that walks graphic_order must test for that before it uses the
        // index. Returning false leaves the warning to the caller, which knows whether a unit or
        // the whole symbol is being read.
        owner.graphic_order.append(SymbolGraphicOrderEntry{tag, -1});
        return false;
    }
    return true;
}

// The first kPinSegments "^^" segments of a pin string, each split into its fields, cut as
// splitShapeSegmentViews cuts them (nothing after a final "^^" is a segment) but without a
// list per segment: a pin has seven. Returns how many segments there are.
constexpr qsizetype kPinSegments = 7;
qsizetype splitPinSegments(QStringView text,
                           EasyedaImporter::ShapeFieldViews (&segments)[kPinSegments])
{
    qsizetype count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'^' && i + 1 < text.size() && text[i + 1] == u'^') {
            // Segments beyond the seventh are counted but not stored: the array has no room for
            // them, and the caller needs the count only to tell a short pin from a full one.
            if (count < kPinSegments)
                EasyedaImporter::splitShapeFieldViews(text.sliced(start, i - start),
                                                      segments[count]);
            ++count;
            // The next segment starts behind both carets, and the extra step of `i` keeps the
            // second caret from being tested again. So "a^^^b" is "a" and "^b", one separator and
            // not two overlapping ones.
            start = i + 2;
            ++i;
        }
    }
    // Entries of `segments` that the text does not reach are left as the caller passed them.
    if (start < text.size()) {
        if (count < kPinSegments)
            EasyedaImporter::splitShapeFieldViews(text.sliced(start), segments[count]);
        ++count;
    }
    return count;
}

QString symbolShapeTag(const QString &shape)
{
    return shape.left(shape.indexOf(QLatin1Char('~'))); // the whole text when there is none
}

// The shape lines of a symbol or unit, with its element lists made at the size they fill, so
// that each list is made once rather than grown step by step.
template<typename Owner>
QStringList shapeLines(const QJsonArray &shapes, Owner &owner)
{
    QStringList lines;
    lines.reserve(shapes.size());
    // counts[k] belongs to tags[k], and the reserve calls below rely on the same order. A new
    // shape type needs its place in all three, besides its branch in dispatchSymbolShape; a type
    // forgotten here is still read, but its list grows step by step.
    std::array<qsizetype, 10> counts{};
    static const std::array<QLatin1String, 10> tags = {
        QLatin1String("P"),  QLatin1String("R"),  QLatin1String("C"),  QLatin1String("A"),
        QLatin1String("PL"), QLatin1String("PG"), QLatin1String("PT"), QLatin1String("I"),
        QLatin1String("T"),  QLatin1String("E")};
    for (const QJsonValue &value : shapes) {
        // A value that is not a string becomes an empty line rather than being dropped. Its tag is
        // then empty, so the dispatch treats it as an unknown shape and gives it an order entry of
        // -1.
        lines.append(EasyedaJson::text(value));
        // Cut the same way as in symbolShapeTag, but as a view, so that counting makes no extra
        // string for each shape.
        const QStringView tag =
            QStringView(lines.constLast()).left(lines.constLast().indexOf(QLatin1Char('~')));
        const auto found = std::find(tags.cbegin(), tags.cend(), tag);
        if (found != tags.cend())
            ++counts[size_t(found - tags.cbegin())];
    }
    // reserve takes a total and not an increment, hence the current size in each sum.
    owner.pins.reserve(owner.pins.size() + counts[0]);
    owner.rectangles.reserve(owner.rectangles.size() + counts[1]);
    owner.circles.reserve(owner.circles.size() + counts[2]);
    owner.arcs.reserve(owner.arcs.size() + counts[3]);
    owner.polylines.reserve(owner.polylines.size() + counts[4]);
    owner.polygons.reserve(owner.polygons.size() + counts[5]);
    owner.paths.reserve(owner.paths.size() + counts[6]);
    owner.images.reserve(owner.images.size() + counts[7]);
    owner.texts.reserve(owner.texts.size() + counts[8]);
    owner.ellipses.reserve(owner.ellipses.size() + counts[9]);
    // Each line gets an order entry, unknown tags included, so the number of lines is the right
    // size here and not the sum of the counts.
    owner.graphic_order.reserve(owner.graphic_order.size() + lines.size());
    return lines;
}

void readInfo(const QJsonObject &result, SymbolInfo &info)
{
    info.uuid = EasyedaJson::text(result.value(QLatin1String("uuid")));
    info.title = EasyedaJson::text(result.value(QLatin1String("title")));
    info.description = EasyedaJson::text(result.value(QLatin1String("description")));
    // A number kept as text: an absent docType becomes "0" and not an empty string.
    info.doc_type = EasyedaJson::wholeNumberText(result.value(QLatin1String("docType")));
    info.type = EasyedaJson::wholeNumberText(result.value(QLatin1String("type")));
    info.thumb = EasyedaJson::text(result.value(QLatin1String("thumb")));
    info.datastrid = EasyedaJson::text(result.value(QLatin1String("datastrid")));
    info.jlc_on_sale = EasyedaJson::flag(result.value(QLatin1String("jlcOnSale")));
    info.writable = EasyedaJson::flag(result.value(QLatin1String("writable")));
    info.is_favorite = EasyedaJson::flag(result.value(QLatin1String("isFavorite")));
    info.verify = EasyedaJson::flag(result.value(QLatin1String("verify")));
    info.smt = EasyedaJson::flag(result.value(QLatin1String("SMT")));
    info.update_time = EasyedaJson::int64(result.value(QLatin1String("updateTime")));
    info.updated_at = EasyedaJson::text(result.value(QLatin1String("updated_at")));

    // Aliases are accepted as an array of strings or as one text separated by commas. Both ways
    // trim the entries and drop blank ones, so "A, ,B " gives "A" and "B"; repeated entries within
    // either form are kept.
    const QJsonValue aliases = result.value(QLatin1String("aliases"));
    if (aliases.isArray()) {
        for (const QJsonValue &alias : aliases.toArray()) {
            const QString trimmed = EasyedaJson::text(alias).trimmed();
            if (!trimmed.isEmpty())
                info.aliases << trimmed;
        }
    } else if (aliases.isString()) {
        const QStringList pieces = aliases.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &piece : pieces) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty())
                info.aliases << trimmed;
        }
    }

    // This return also passes over the lcsc object at the end, so the datasheet is read only from
    // an answer that has dataStr.
    if (!result.contains(QLatin1String("dataStr")))
        return;
    const QJsonObject dataStr = EasyedaJson::object(result.value(QLatin1String("dataStr")));
    if (dataStr.contains(QLatin1String("head"))) {
        const QJsonObject head = EasyedaJson::object(dataStr.value(QLatin1String("head")));
        info.editor_version = EasyedaJson::text(head.value(QLatin1String("editorVersion")));
        info.puuid = EasyedaJson::text(head.value(QLatin1String("puuid")));
        info.utime = EasyedaJson::int64(head.value(QLatin1String("utime")));
        info.import_flag = EasyedaJson::flag(head.value(QLatin1String("importFlag")));
        info.has_id_flag = EasyedaJson::flag(head.value(QLatin1String("hasIdFlag")));
        if (head.contains(QLatin1String("c_para"))) {
            const QJsonObject cPara = EasyedaJson::object(head.value(QLatin1String("c_para")));
            // Looks up by exact key, with its capitals and blanks; a key that is absent or holds
            // no string gives an empty text.
            const auto para = [&cPara](const char *key) {
                return EasyedaJson::text(cPara.value(QLatin1String(key)));
            };
            info.name = para("name");
            info.prefix = para("pre");
            info.package = para("package");
            info.manufacturer = para("Manufacturer");
            // One value of the answer fills both lcsc_id and supplier_part. importSymbolData with
            // a part number builds on this when it fills in a missing number.
            info.lcsc_id = para("Supplier Part");
            info.supplier_part = info.lcsc_id;
            info.jlc_id = para("JLCPCB Part Class");
            info.jlcpcb_part_class = info.jlc_id;
            info.time_stamp = para("timeStamp");
            info.subpart_no = para("subpart_no");
            info.supplier = para("Supplier");
            info.manufacturer_part = para("Manufacturer Part");
            // The alias of c_para is one entry, not cut at commas, and joins last. It is left out
            // when the list already holds the same text in the same letter case.
            const QString alias = para("Alias").trimmed();
            if (!alias.isEmpty() && !info.aliases.contains(alias))
                info.aliases << alias;
        }
    }
    if (result.contains(QLatin1String("lcsc"))) {
        const QJsonObject lcsc = EasyedaJson::object(result.value(QLatin1String("lcsc")));
        info.datasheet = EasyedaJson::text(lcsc.value(QLatin1String("url")));
    }
}

void readBoundingBox(const QJsonObject &dataStr, SymbolBoundingBox &bbox)
{
    if (dataStr.contains(QLatin1String("BBox"))) {
        const QJsonObject box = EasyedaJson::object(dataStr.value(QLatin1String("BBox")));
        bbox.x = EasyedaJson::number(box.value(QLatin1String("x")));
        bbox.y = EasyedaJson::number(box.value(QLatin1String("y")));
        bbox.width = EasyedaJson::number(box.value(QLatin1String("width")));
        bbox.height = EasyedaJson::number(box.value(QLatin1String("height")));
    }
    // Without a head there is no point to fall back on, so a missing or empty box stays as it is.
    if (!dataStr.contains(QLatin1String("head")))
        return;
    const QJsonObject head = EasyedaJson::object(dataStr.value(QLatin1String("head")));
    // Both coordinates must be there for the point to count. has_head_center is what tells a real
    // point at (0, 0) from an absent one.
    if (head.contains(QLatin1String("x")) && head.contains(QLatin1String("y"))) {
        bbox.head_x = EasyedaJson::number(head.value(QLatin1String("x")));
        bbox.head_y = EasyedaJson::number(head.value(QLatin1String("y")));
        bbox.has_head_center = true;
    }
    // A box without a positive width and height gives no usable position, so its corner moves to
    // the head point while its size stays as read: a 0 by 0 box with the head at (400, 300) ends
    // at x 400, y 300. This has to follow the reading of head_x and head_y above.
    if (bbox.width <= 0.0 || bbox.height <= 0.0) {
        qWarning() << "Symbol BBox not found in dataStr, using head.x/y as center point";
        bbox.x = bbox.head_x;
        bbox.y = bbox.head_y;
    }
}

// Appends one SymbolPart for each entry that has a dataStr, in the order of the array. The shapes
// of a unit go through the same counting and dispatch as those of a symbol without units, only
// with the unit as the owner of the lists.
void importUnits(const QJsonArray &subparts, SymbolData &symbol)
{
    for (int i = 0; i < subparts.size(); ++i) {
        const QJsonObject element = EasyedaJson::object(subparts.at(i));
        if (!element.contains(QLatin1String("dataStr")))
            continue;
        const QJsonObject dataStr = EasyedaJson::object(element.value(QLatin1String("dataStr")));

        SymbolPart unit;
        // The unit number is the entry's place in the answer, while symbol.parts holds only the
        // entries that were kept. If entry 0 has no dataStr, entry 1 becomes parts[0] with unit
        // number 1, so neither number may be used in place of the other.
        unit.unit_number = i;
        // Any one of the four spellings is enough, but only as a JSON true: the text "true" or the
        // number 1 does not count.
        for (const char *key :
             {"commonToAllParts", "common_to_all_parts", "isCommon", "is_common"}) {
            if (EasyedaJson::flag(element.value(QLatin1String(key)))) {
                unit.common_to_all_parts = true;
                break;
            }
        }
        if (dataStr.contains(QLatin1String("head"))) {
            const QJsonObject head = EasyedaJson::object(dataStr.value(QLatin1String("head")));
            // The origin belongs to this unit alone; the head point in the symbol's bounding box
            // is read elsewhere and is not changed here.
            unit.origin_x = EasyedaJson::number(head.value(QLatin1String("x")));
            unit.origin_y = EasyedaJson::number(head.value(QLatin1String("y")));
            if (debugNotes())
                qDebug() << "Subpart" << i << "origin: (" << unit.origin_x << "," << unit.origin_y
                         << ")";
        }
        if (debugNotes())
            qDebug().noquote() << "Importing subpart" << i << "from"
                               << EasyedaJson::text(element.value(QLatin1String("title")));

        if (dataStr.contains(QLatin1String("shape"))) {
            const QStringList lines =
                shapeLines(EasyedaJson::array(dataStr.value(QLatin1String("shape"))), unit);
            // The prefix uses the index the unit will have in symbol.parts, not `i`. That is right
            // only because the unit is appended after its shapes are read and nothing else joins
            // the list in between.
            UnreadablePlaces unreadable{symbol.unreadable_numbers,
                                        QStringLiteral("parts[%1].").arg(symbol.parts.size()),
                                        {}};
            for (const QString &shape : lines) {
                const QString tag = symbolShapeTag(shape);
                // An unsupported shape costs only itself; the lines after it are still read. The
                // message says that the part holds an unsupported element type, and its part
                // number is the entry's place in the answer.
                if (!dispatchSymbolShape(unit, shape, tag, false, unreadable)) {
                    qWarning().noquote()
                        << QStringLiteral("EasyEDA 符号 Part %1 包含不支持的图元类型 %2")
                               .arg(i)
                               .arg(tag);
                }
            }
        }
        // Has to come after the dispatch loop, which fills `unit`. From here on `unit` is moved
        // from, so the note below reads the stored copy.
        symbol.parts.append(std::move(unit));
        if (debugNotes())
            qDebug() << "Imported subpart" << i << "with" << symbol.parts.constLast().pins.size()
                     << "pins," << symbol.parts.constLast().rectangles.size() << "rectangles";
    }
}

// Chooses between two readings: a `subparts` array with entries gives units, and anything else
// gives the shapes of the symbol's own dataStr. The two are not mixed: once units are read, the
// shapes at the top level are left alone.
void importDrawing(const QJsonObject &result, SymbolData &symbol)
{
    const QJsonObject dataStr = EasyedaJson::object(result.value(QLatin1String("dataStr")));
    const bool notes = debugNotes();
    const bool hasSubparts = result.contains(QLatin1String("subparts"));
    if (notes) {
        qDebug() << "dataStr found, keys:" << dataStr.keys();
        qDebug() << "Checking for subparts field in cadData...";
        qDebug() << "cadData contains subparts:" << hasSubparts;
    }

    const QJsonValue subparts = result.value(QLatin1String("subparts"));
    // A `subparts` value of another type, such as null, takes the single-part way just like an
    // absent key.
    if (hasSubparts && subparts.isArray()) {
        const QJsonArray units = subparts.toArray();
        if (notes)
            qDebug() << "Found subparts field in cadData, size:" << units.size();
        // An empty array falls through to the code below, so the symbol still gets the shapes of
        // its own dataStr.
        if (units.isEmpty()) {
            if (notes)
                qDebug() << "Subparts array is empty, treating as single-part symbol";
        } else {
            if (notes)
                qDebug() << "Found" << units.size() << "subparts in symbol";
            importUnits(units, symbol);
            if (notes)
                qDebug() << "Multi-part symbol processed, skipping single-part symbol processing";
            return;
        }
    } else if (notes) {
        qDebug() << "No subparts field found in cadData, processing as single-part symbol";
    }

    if (notes)
        qDebug() << "=== Starting single-part symbol processing ===";
    if (!dataStr.contains(QLatin1String("shape"))) {
        if (notes) {
            qDebug() << "WARNING: dataStr does not contain 'shape' field!";
            qDebug() << "Available keys in dataStr:" << dataStr.keys();
        }
        // The symbol then keeps its info and bounding box and simply has no elements.
        return;
    }
    const QJsonArray shapes = EasyedaJson::array(dataStr.value(QLatin1String("shape")));
    if (notes) {
        qDebug() << "=== Symbol Shape Parsing ===";
        qDebug() << "Total shapes in dataStr.shape:" << shapes.size();
    }
    // With the empty prefix the places begin at the element list, as in "circles[0].radius".
    UnreadablePlaces unreadable{symbol.unreadable_numbers, QString(), {}};
    // The lists of `symbol` are reserved inside this call, before the first element is added; the
    // returned lines live until the loop ends.
    for (const QString &shape : shapeLines(shapes, symbol)) {
        const QString tag = symbolShapeTag(shape);
        if (!dispatchSymbolShape(symbol, shape, tag, false, unreadable))
            qWarning().noquote() << QStringLiteral("EasyEDA 符号包含不支持的图元类型 %1").arg(tag);
    }
    if (notes) {
        qDebug() << "Symbol shape parsing completed";
        qDebug() << "Final counts - Pins:" << symbol.pins.size()
                 << "Rectangles:" << symbol.rectangles.size()
                 << "Circles:" << symbol.circles.size();
        qDebug() << "============================";
    }
}

// file_name and data of an image from its source text.
void readImageResource(SymbolImage &image)
{
    // A reference into `image` itself, which is sound because only `data` and `file_name` are
    // written below.
    const QString &source = image.source;
    // A data URI carries the image in its own text, as a header, a comma and a payload. Any other
    // source is taken as an address: it gives a file name only, and `data` is not touched.
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = source.indexOf(QLatin1Char(','));
        // "data:" fills positions 0 to 4. A comma at 5 means an empty header and -1 means no
        // comma; in both cases neither the file name nor the data is set.
        if (comma < 6)
            return;
        // In "data:image/png;base64,AAAA" the comma is at 21, so the header is the 16 characters
        // "image/png;base64" and the payload is "AAAA".
        const QString header = source.mid(5, comma - 5);
        const QByteArray payload = source.mid(comma + 1).toUtf8();
        // Without the base64 mark the payload is percent-encoded text, as SVG source often is; it
        // is decoded and stored as UTF-8.
        if (header.contains(QLatin1String(";base64"), Qt::CaseInsensitive))
            image.data = QByteArray::fromBase64(payload);
        else
            image.data = QString::fromUtf8(QByteArray::fromPercentEncoding(payload)).toUtf8();

        const QString mediaType = header.section(QLatin1Char(';'), 0, 0).toLower();
        QString extension;
        // SVG needs its own case, as its subtype would give "image.svg+xml". Other image types use
        // the subtype as it stands, so "image/jpeg" gives "image.jpeg", and a type that is no
        // image gives "image.bin".
        if (mediaType == QLatin1String("image/svg+xml"))
            extension = QStringLiteral("svg");
        else if (mediaType.startsWith(QLatin1String("image/")))
            extension = mediaType.mid(6);
        image.file_name = extension.isEmpty() ? QStringLiteral("image.bin")
                                              : QStringLiteral("image.%1").arg(extension);
        return;
    }
    // The name is the last part of the path, decoded and without a query: "img/a%20b.png?v=1"
    // gives "a b.png".
    const QUrl url(source, QUrl::TolerantMode);
    image.file_name = url.fileName(QUrl::FullyDecoded);
    // A source whose path ends in a slash has no last part; the whole text then stands in, slashes
    // included.
    if (image.file_name.isEmpty())
        image.file_name = source;
}

} // namespace

QSharedPointer<SymbolData> EasyedaImporter::importSymbolData(const QJsonObject &result)
{
    auto symbol = QSharedPointer<SymbolData>::create();
    readInfo(result, symbol->info);
    const bool hasDataStr = result.contains(QLatin1String("dataStr"));
    if (hasDataStr)
        readBoundingBox(EasyedaJson::object(result.value(QLatin1String("dataStr"))), symbol->bbox);
    if (debugNotes())
        qDebug() << "=== EasyedaImporter::importSymbolData - Starting geometry data import ===";
    // The units are reached only through this call, so an answer that has `subparts` but no
    // dataStr of its own gives a symbol without elements.
    if (hasDataStr)
        importDrawing(result, *symbol);
    // Comes last, when nothing more is added to the symbol's lists.
    symbol->squeeze();
    return symbol;
}

// The one-argument form does the reading, and this one only fills a gap: a number that the answer
// gives wins over the one asked for.
QSharedPointer<SymbolData> EasyedaImporter::importSymbolData(const QJsonObject &result,
                                                             const QString &partNumber)
{
    QSharedPointer<SymbolData> symbol = importSymbolData(result);
    SymbolInfo &info = symbol->info;
    // Blank text counts as missing on both sides. With an empty lcsc_id the request " c123 " is
    // stored as "C123"; with a blank request the info stays as it was read.
    if (info.lcsc_id.trimmed().isEmpty() && !partNumber.trimmed().isEmpty()) {
        info.lcsc_id = partNumber.trimmed().toUpper();
        if (info.supplier_part.trimmed().isEmpty())
            info.supplier_part = info.lcsc_id;
    }
    return symbol;
}

// Reads the seven segments in order, and the order matters. The number segment takes over the
// rotation from the settings and may replace their pin number, and the inversion segment replaces
// the circle that the number segment has set. A segment with too few fields is passed over, which
// leaves its part of the pin as the earlier steps made it.
SymbolPin EasyedaImporter::importSymbolPinData(const QString &shape, QStringList *unreadable)
{
    SymbolPin pin;
    ShapeFieldViews segments[kPinSegments];
    // A pin with too few segments comes back with its default values, and nothing is added to
    // `unreadable`.
    if (splitPinSegments(shape, segments) < kPinSegments)
        return pin;

    const ShapeFieldViews &settings = segments[0];
    // Field 0 is the tag "P", so the values start at 1. The lock flag in field 8 may be absent.
    if (settings.size() >= 8) {
        pin.settings.is_displayed = shownFlag(settings.at(1));
        pin.settings.type = shapeInteger(settings.at(2));
        // A first value only: the text of the number segment replaces it unless that text is
        // empty.
        pin.settings.spice_pin_number = settings.at(3).toString();
        pin.settings.pos_x = shapeLength(settings.at(4), "settings.pos_x", unreadable);
        pin.settings.pos_y = shapeLength(settings.at(5), "settings.pos_y", unreadable);
        // A whole number of degrees; text that is no number is named like a length.
        shapeAngle(settings.at(6), "settings.rotation", unreadable);
        // The call above serves only to name bad text and its result is dropped. The value comes
        // from here, rounded to whole degrees, so "89.6" gives 90.
        pin.settings.rotation = shapeInteger(settings.at(6));
        pin.settings.id = settings.at(7).toString();
        if (settings.size() >= 9)
            pin.settings.is_locked = parseShapeFlag(settings.at(8));
    }

    const ShapeFieldViews &dot = segments[1];
    // Only the first segment has a tag; from here on the fields count from 0.
    if (dot.size() >= 2) {
        pin.pin_dot.dot_x = shapeLength(dot.at(0), "pin_dot.dot_x", unreadable);
        pin.pin_dot.dot_y = shapeLength(dot.at(1), "pin_dot.dot_y", unreadable);
    }

    const ShapeFieldViews &path = segments[2];
    if (path.size() >= 2) {
        pin.pin_path.path = path.at(0).toString();
        pin.pin_path.color = path.at(1).toString();
    }

    const ShapeFieldViews &name = segments[3];
    if (name.size() >= 8) {
        pin.name.is_displayed = shownFlag(name.at(0));
        pin.name.pos_x = shapeLength(name.at(1), "name.pos_x", unreadable);
        pin.name.pos_y = shapeLength(name.at(2), "name.pos_y", unreadable);
        shapeAngle(name.at(3), "name.rotation", unreadable);
        pin.name.rotation = shapeInteger(name.at(3));
        pin.name.text = name.at(4).toString();
        pin.name.text_anchor = name.at(5).toString();
        pin.name.font = name.at(6).toString();
        // EasyEDA leaves the size empty when the label uses the default size.
        if (!name.at(7).trimmed().isEmpty())
            pin.name.font_size = labelFontSize(name.at(7), "name.font_size", unreadable);
    }

    const ShapeFieldViews &number = segments[4];
    if (number.size() >= 5) {
        // The circle starts hidden at the position of the pin number. The inversion segment
        // overwrites all three values when it has its fields; otherwise these remain.
        pin.dot.is_displayed = false;
        pin.dot.circle_x = shapeLength(number.at(1), "number.pos_x", unreadable);
        pin.dot.circle_y = shapeLength(number.at(2), "number.pos_y", unreadable);
        pin.number.is_displayed = false;
        pin.number.pos_x = pin.dot.circle_x;
        pin.number.pos_y = pin.dot.circle_y;
        // Rotation and anchor are not read from this segment: the number turns with the pin, so
        // the settings must have been read before.
        pin.number.rotation = pin.settings.rotation;
        pin.number.text_anchor = QStringLiteral("middle");
        // Field 0 of this segment is not consulted. A number is shown exactly when its text is not
        // empty, and the same text then becomes the pin number in the settings.
        const QString numberText = number.at(4).toString();
        if (!numberText.isEmpty()) {
            pin.settings.spice_pin_number = numberText;
            pin.number.text = numberText;
            pin.number.is_displayed = true;
        }
    }

    // Segment 5 is the inversion circle: its own show flag ("1" or "0") and position.
    const ShapeFieldViews &inversion = segments[5];
    if (inversion.size() >= 3) {
        // Read with parseShapeFlag and not with shownFlag, so an unknown word shows the circle,
        // while it would hide the name or the clock mark.
        pin.dot.is_displayed = parseShapeFlag(inversion.at(0));
        pin.dot.circle_x = shapeLength(inversion.at(1), "dot.circle_x", unreadable);
        pin.dot.circle_y = shapeLength(inversion.at(2), "dot.circle_y", unreadable);
    }

    const ShapeFieldViews &clock = segments[6];
    if (clock.size() >= 2) {
        pin.clock.is_displayed = shownFlag(clock.at(0));
        pin.clock.path = clock.at(1).toString();
    }
    return pin;
}

SymbolRectangle EasyedaImporter::importSymbolRectangleData(const QString &shape,
                                                           QStringList *unreadable)
{
    SymbolRectangle rectangle;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    // Field 12 is the last one read, so thirteen fields are needed, tag included. A shorter string
    // gives the default rectangle, and none of its fields is named in `unreadable`.
    if (f.size() < 13)
        return rectangle;
    rectangle.pos_x = shapeLength(f.at(1), "pos_x", unreadable);
    rectangle.pos_y = shapeLength(f.at(2), "pos_y", unreadable);
    rectangle.rx = shapeLength(f.at(3), "rx", unreadable);
    rectangle.ry = shapeLength(f.at(4), "ry", unreadable);
    rectangle.width = shapeLength(f.at(5), "width", unreadable);
    rectangle.height = shapeLength(f.at(6), "height", unreadable);
    rectangle.stroke_color = f.at(7).toString();
    rectangle.stroke_width = shapeLength(f.at(8), "stroke_width", unreadable);
    rectangle.stroke_style = f.at(9).toString();
    rectangle.fill_color = f.at(10).toString();
    rectangle.id = f.at(11).toString();
    rectangle.is_locked = parseShapeFlag(f.at(12));
    return rectangle;
}

SymbolCircle EasyedaImporter::importSymbolCircleData(const QString &shape, QStringList *unreadable)
{
    SymbolCircle circle;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 10)
        return circle;
    circle.center_x = shapeLength(f.at(1), "center_x", unreadable);
    circle.center_y = shapeLength(f.at(2), "center_y", unreadable);
    circle.radius = shapeLength(f.at(3), "radius", unreadable);
    circle.stroke_color = f.at(4).toString();
    circle.stroke_width = shapeLength(f.at(5), "stroke_width", unreadable);
    circle.stroke_style = f.at(6).toString();
    // The fill field is kept twice, as the flag alone would lose the colour: "#FF0000" gives true
    // and that text, "none" gives false and "none".
    circle.fill_color = parseShapeFlag(f.at(7));
    circle.fill_text = f.at(7).toString();
    circle.id = f.at(8).toString();
    circle.is_locked = parseShapeFlag(f.at(9));
    return circle;
}

SymbolEllipse EasyedaImporter::importSymbolEllipseData(const QString &shape,
                                                       QStringList *unreadable)
{
    SymbolEllipse ellipse;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 10)
        return ellipse;
    ellipse.center_x = shapeLength(f.at(1), "center_x", unreadable);
    ellipse.center_y = shapeLength(f.at(2), "center_y", unreadable);
    ellipse.radius_x = shapeLength(f.at(3), "radius_x", unreadable);
    // The second radius moves the fields after it one place up from the circle's layout.
    ellipse.radius_y = shapeLength(f.at(4), "radius_y", unreadable);
    ellipse.stroke_color = f.at(5).toString();
    ellipse.stroke_width = shapeLength(f.at(6), "stroke_width", unreadable);
    ellipse.stroke_style = f.at(7).toString();
    ellipse.fill_color = parseShapeFlag(f.at(8));
    ellipse.fill_text = f.at(8).toString();
    ellipse.id = f.at(9).toString();
    // Ten fields are enough for an ellipse. The lock flag is an optional eleventh, whereas a
    // circle without its lock flag is turned away as too short.
    if (f.size() >= 11)
        ellipse.is_locked = parseShapeFlag(f.at(10));
    return ellipse;
}

SymbolArc EasyedaImporter::importSymbolArcData(const QString &shape)
{
    SymbolArc arc;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 8)
        return arc;
    // The source text is kept beside the points that are parsed from it below.
    arc.helper_dots = f.at(1).toString();
    arc.stroke_color = f.at(2).toString();
    // Real answers carry the stroke colour in this field: it is read as today, no fault.
    arc.stroke_width = shapeNumber(f.at(3));
    arc.stroke_style = f.at(4).toString();
    arc.fill_color = parseShapeFlag(f.at(5));
    arc.fill_text = f.at(5).toString();
    arc.id = f.at(6).toString();
    arc.is_locked = parseShapeFlag(f.at(7));

    // Blank data leaves the path empty without calling the parser. Otherwise each parsed point is
    // copied in order into the model's own point type.
    const QString pathData = arc.helper_dots.trimmed();
    if (!pathData.isEmpty()) {
        const QList<QPointF> points = parseSvgPath(pathData);
        arc.path.reserve(points.size());
        for (const QPointF &point : points)
            arc.path.append(SymbolPoint{point.x(), point.y()});
    }
    return arc;
}

// Serves polylines, polygons and paths alike, as their fields stand in the same places. The tag is
// not looked at here, so field 1 is kept as text without a check, and dispatchSymbolShape checks
// it for the two types that hold a point list.
SymbolPolyline EasyedaImporter::importSymbolPolylineData(const QString &shape,
                                                         QStringList *unreadable)
{
    SymbolPolyline polyline;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    if (f.size() < 8)
        return polyline;
    polyline.points = f.at(1).toString();
    polyline.stroke_color = f.at(2).toString();
    polyline.stroke_width = shapeLength(f.at(3), "stroke_width", unreadable);
    polyline.stroke_style = f.at(4).toString();
    polyline.fill_color = parseShapeFlag(f.at(5));
    polyline.fill_text = f.at(5).toString();
    polyline.id = f.at(6).toString();
    polyline.is_locked = parseShapeFlag(f.at(7));
    return polyline;
}

SymbolImage EasyedaImporter::importSymbolImageData(const QString &shape, QStringList *unreadable)
{
    SymbolImage image;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    // Seven fields reach as far as the source, and the lock flag after it may be absent.
    if (f.size() < 7)
        return image;
    image.pos_x = shapeLength(f.at(1), "pos_x", unreadable);
    image.pos_y = shapeLength(f.at(2), "pos_y", unreadable);
    image.width = shapeLength(f.at(3), "width", unreadable);
    image.height = shapeLength(f.at(4), "height", unreadable);
    // Taken from shapeAngle directly, without the rounding to whole degrees that pins and texts
    // get.
    image.rotation = shapeAngle(f.at(5), "rotation", unreadable);
    image.source = f.at(6).toString();
    if (f.size() >= 8)
        image.is_locked = parseShapeFlag(f.at(7));
    // Needs `source`, so it comes after the fields are read.
    readImageResource(image);
    return image;
}

SymbolText EasyedaImporter::importSymbolTextData(const QString &shape, QStringList *unreadable)
{
    SymbolText text;
    ShapeFieldViews f;
    splitShapeFieldViews(shape, f);
    // Sixteen fields reach as far as the id; a shorter string gives the default text and names
    // nothing.
    if (f.size() < 16)
        return text;
    text.mark = f.at(1).toString();
    text.pos_x = shapeLength(f.at(2), "pos_x", unreadable);
    text.pos_y = shapeLength(f.at(3), "pos_y", unreadable);
    // A whole number of degrees; text that is no number is named like a length.
    shapeAngle(f.at(4), "rotation", unreadable);
    // Rounded like a pin's rotation: "90.0" gives 90, and text that was named above gives 0.
    text.rotation = shapeInteger(f.at(4));
    text.color = f.at(5).toString();
    text.font = f.at(6).toString();
    // An empty size reads 0 here, while an empty size of a pin name leaves the default in place.
    text.text_size = labelFontSize(f.at(7), "text_size", unreadable); // "11.5pt" or "11.5"
    text.bold = parseShapeFlag(f.at(8));
    // Kept as text, unlike the bold field before it, which becomes a flag.
    text.italic = f.at(9).toString();
    text.baseline = f.at(10).toString();
    text.type = f.at(11).toString();
    text.text = f.at(12).toString();
    // An empty field counts as hidden, as does "0" or "none".
    text.visible = parseShapeFlag(f.at(13));
    text.anchor = f.at(14).toString();
    text.id = f.at(15).toString();
    if (f.size() >= 17)
        text.is_locked = parseShapeFlag(f.at(16));
    return text;
}

} // namespace Corvane
