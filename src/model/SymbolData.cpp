/*
 * Turns a symbol record into its JSON form and trims the spare memory of its lists.
 * symbolDataToJson is the root of the conversion: it calls one writer per nested record, and
 * jsonArrayOf applies the element writers to whole lists. A symbol and a unit have the same
 * element lists, so two templates, one for writing and one for trimming, serve both types. The
 * writers only read their argument and return a new object, so they can be called in any order;
 * squeeze changes capacities but no element values.
 */
#include "model/SymbolData.h"

#include "model/JsonListWriter.h"

#include <QJsonArray>

namespace Corvane {

namespace {

// The pin's small sub-records have file-local writers; symbolPinToJson nests their results under
// the pin's own keys.
QJsonObject pinDotToJson(const SymbolPinDot &dot)
{
    return QJsonObject{{QStringLiteral("dot_x"), dot.dot_x}, {QStringLiteral("dot_y"), dot.dot_y}};
}

QJsonObject pinPathToJson(const SymbolPinPath &path)
{
    return QJsonObject{{QStringLiteral("path"), path.path}, {QStringLiteral("color"), path.color}};
}

// The circle position is written even when is_displayed is false, so a consumer has to test the
// flag before it draws the circle.
QJsonObject pinInvertedDotToJson(const SymbolPinInvertedDot &dot)
{
    return QJsonObject{{QStringLiteral("is_displayed"), dot.is_displayed},
                       {QStringLiteral("circle_x"), dot.circle_x},
                       {QStringLiteral("circle_y"), dot.circle_y}};
}

QJsonObject pinClockToJson(const SymbolPinClock &clock)
{
    return QJsonObject{{QStringLiteral("is_displayed"), clock.is_displayed},
                       {QStringLiteral("path"), clock.path}};
}

// Used for the sampled points of an arc: a path of three points becomes an array of three objects,
// unlike the point text of a polyline, which stays one string.
QJsonObject pointToJson(const SymbolPoint &point)
{
    return QJsonObject{{QStringLiteral("x"), point.x}, {QStringLiteral("y"), point.y}};
}

// The members every polyline-like element shares, without its first field.
QJsonObject polylineStyleToJson(const SymbolPolyline &polyline)
{
    // The points member is left out because its key depends on the caller: symbolPolylineToJson
    // adds it as "points", symbolPathToJson as "paths".
    return QJsonObject{{QStringLiteral("stroke_color"), polyline.stroke_color},
                       {QStringLiteral("stroke_width"), polyline.stroke_width},
                       {QStringLiteral("stroke_style"), polyline.stroke_style},
                       {QStringLiteral("fill_color"), polyline.fill_color},
                       {QStringLiteral("id"), polyline.id},
                       {QStringLiteral("is_locked"), polyline.is_locked}};
}

// The eleven element arrays that a symbol and a unit share.
template<typename Owner>
void insertElementArrays(QJsonObject &object, const Owner &owner)
{
    // SymbolData and SymbolPart have no common base; the template relies on both using the same
    // member names. A list added to both types needs a line here and one in squeezeElements, or it
    // is neither written nor trimmed.
    object.insert(QStringLiteral("pins"), jsonArrayOf(owner.pins, symbolPinToJson));
    object.insert(QStringLiteral("rectangles"),
                  jsonArrayOf(owner.rectangles, symbolRectangleToJson));
    object.insert(QStringLiteral("circles"), jsonArrayOf(owner.circles, symbolCircleToJson));
    object.insert(QStringLiteral("arcs"), jsonArrayOf(owner.arcs, symbolArcToJson));
    object.insert(QStringLiteral("ellipses"), jsonArrayOf(owner.ellipses, symbolEllipseToJson));
    object.insert(QStringLiteral("polylines"), jsonArrayOf(owner.polylines, symbolPolylineToJson));
    object.insert(QStringLiteral("polygons"), jsonArrayOf(owner.polygons, symbolPolylineToJson));
    // Paths hold the same record type as polylines and polygons, so symbolPolylineToJson would
    // compile here too, but it would put the path data under "points" instead of "paths".
    object.insert(QStringLiteral("paths"), jsonArrayOf(owner.paths, symbolPathToJson));
    object.insert(QStringLiteral("images"), jsonArrayOf(owner.images, symbolImageToJson));
    object.insert(QStringLiteral("texts"), jsonArrayOf(owner.texts, symbolTextToJson));
    // An entry's index counts within the list its tag selects, so index 2 means the third element
    // of that array. This holds in the JSON because jsonArrayOf keeps list order and drops no
    // element.
    object.insert(QStringLiteral("graphic_order"),
                  jsonArrayOf(owner.graphic_order, symbolGraphicOrderEntryToJson));
}

} // namespace

SymbolPin::SymbolPin()
{
    // Only the pin itself starts as shown; the is_displayed flags of its name and number labels
    // keep their default of false.
    settings.is_displayed = true;
    // The size is set here because SymbolPinLabel itself defaults to 0, so a label created outside
    // a pin does not get 7.
    name.font_size = 7.0;
    number.font_size = 7.0;
}

QJsonObject SymbolData::toJson() const
{
    return symbolDataToJson(*this);
}

namespace {

// Gives back a list's spare room; a list shared with another record is left as it is.
template<typename List>
void squeezeSymbolList(List &list)
{
    // Squeezing a shared list would first make a private copy of it, which costs memory instead of
    // freeing it. The capacity test skips lists that are already tight: 10 elements in room for 16
    // are moved to a block for 10, while 10 in room for 10 stay where they are. An empty list
    // without a buffer has capacity 0 and is skipped as well.
    if (list.isDetached() && list.capacity() > list.size())
        list.squeeze();
}

// Elements is either the symbol or one of its units. Only the lists named here are trimmed; lists
// and strings inside the elements, such as the sampled points of an arc, keep their capacity.
template<typename Elements>
void squeezeElements(Elements &elements)
{
    squeezeSymbolList(elements.pins);
    squeezeSymbolList(elements.rectangles);
    squeezeSymbolList(elements.circles);
    squeezeSymbolList(elements.arcs);
    squeezeSymbolList(elements.ellipses);
    squeezeSymbolList(elements.polylines);
    squeezeSymbolList(elements.polygons);
    squeezeSymbolList(elements.paths);
    squeezeSymbolList(elements.images);
    squeezeSymbolList(elements.texts);
    squeezeSymbolList(elements.graphic_order);
}

} // namespace

void SymbolData::squeeze()
{
    squeezeElements(*this);
    // The loop variable must be a reference. A by-value copy would share its lists with the unit
    // in parts, and squeezeSymbolList would then skip every one of them.
    for (SymbolPart &part : parts)
        squeezeElements(part);
    // The calls above trim the lists inside the units; this one trims the list that holds the
    // units themselves.
    squeezeSymbolList(parts);
}

QJsonObject symbolDataToJson(const SymbolData &symbol)
{
    QJsonObject object;
    const SymbolInfo info = symbol.info;
    object.insert(QStringLiteral("info"), symbolInfoToJson(info));
    object.insert(QStringLiteral("bbox"), symbolBoundingBoxToJson(symbol.bbox));
    // These keys are written for a multi-part symbol too, where the arrays are empty because the
    // elements sit in the units. With "info", "bbox" and "parts" the object therefore has the same
    // 14 members for every symbol, and a single-part symbol has an empty "parts" array.
    insertElementArrays(object, symbol);
    object.insert(QStringLiteral("parts"), jsonArrayOf(symbol.parts, symbolPartToJson));
    return object;
}

QJsonObject symbolInfoToJson(const SymbolInfo &info)
{
    // QJsonObject keeps its members sorted by key, so the order of the inserts does not affect the
    // output. A repeated key would silently replace the earlier value, so each key must be unique.
    QJsonObject object;
    object.insert(QStringLiteral("name"), info.name);
    object.insert(QStringLiteral("prefix"), info.prefix);
    object.insert(QStringLiteral("package"), info.package);
    object.insert(QStringLiteral("manufacturer"), info.manufacturer);
    object.insert(QStringLiteral("description"), info.description);
    object.insert(QStringLiteral("datasheet"), info.datasheet);
    object.insert(QStringLiteral("lcsc_id"), info.lcsc_id);
    object.insert(QStringLiteral("jlc_id"), info.jlc_id);
    // Gives one JSON string per alias in list order, and an empty array when there are none.
    object.insert(QStringLiteral("aliases"), QJsonArray::fromStringList(info.aliases));
    object.insert(QStringLiteral("uuid"), info.uuid);
    object.insert(QStringLiteral("title"), info.title);
    // This and "type" are decimal text in the record and stay JSON strings; a value of 2 appears
    // as "2", not as a number.
    object.insert(QStringLiteral("doc_type"), info.doc_type);
    object.insert(QStringLiteral("type"), info.type);
    object.insert(QStringLiteral("thumb"), info.thumb);
    object.insert(QStringLiteral("datastrid"), info.datastrid);
    object.insert(QStringLiteral("jlc_on_sale"), info.jlc_on_sale);
    object.insert(QStringLiteral("writable"), info.writable);
    object.insert(QStringLiteral("is_favorite"), info.is_favorite);
    object.insert(QStringLiteral("verify"), info.verify);
    object.insert(QStringLiteral("smt"), info.smt);
    // This and "utime" are written as JSON numbers, whereas "updated_at" and "time_stamp" are
    // strings.
    object.insert(QStringLiteral("update_time"), info.update_time);
    object.insert(QStringLiteral("updated_at"), info.updated_at);
    object.insert(QStringLiteral("editor_version"), info.editor_version);
    object.insert(QStringLiteral("puuid"), info.puuid);
    object.insert(QStringLiteral("utime"), info.utime);
    object.insert(QStringLiteral("import_flag"), info.import_flag);
    object.insert(QStringLiteral("has_id_flag"), info.has_id_flag);
    object.insert(QStringLiteral("time_stamp"), info.time_stamp);
    object.insert(QStringLiteral("subpart_no"), info.subpart_no);
    object.insert(QStringLiteral("supplier_part"), info.supplier_part);
    object.insert(QStringLiteral("supplier"), info.supplier);
    object.insert(QStringLiteral("manufacturer_part"), info.manufacturer_part);
    object.insert(QStringLiteral("jlcpcb_part_class"), info.jlcpcb_part_class);
    return object;
}

QJsonObject symbolBoundingBoxToJson(const SymbolBoundingBox &bbox)
{
    // head_x and head_y are written whether or not the source gave a head point. Only
    // has_head_center tells a real head point at 0, 0 from the default values.
    return QJsonObject{{QStringLiteral("x"), bbox.x},
                       {QStringLiteral("y"), bbox.y},
                       {QStringLiteral("width"), bbox.width},
                       {QStringLiteral("height"), bbox.height},
                       {QStringLiteral("head_x"), bbox.head_x},
                       {QStringLiteral("head_y"), bbox.head_y},
                       {QStringLiteral("has_head_center"), bbox.has_head_center}};
}

QJsonObject symbolPinToJson(const SymbolPin &pin)
{
    // Both labels go through the same writer, so only the keys "name" and "number" tell them
    // apart. A default-constructed pin comes out with settings.is_displayed true, both label flags
    // false and both font sizes 7.
    return QJsonObject{{QStringLiteral("settings"), symbolPinSettingsToJson(pin.settings)},
                       {QStringLiteral("pin_dot"), pinDotToJson(pin.pin_dot)},
                       {QStringLiteral("pin_path"), pinPathToJson(pin.pin_path)},
                       {QStringLiteral("name"), symbolPinLabelToJson(pin.name)},
                       {QStringLiteral("number"), symbolPinLabelToJson(pin.number)},
                       {QStringLiteral("dot"), pinInvertedDotToJson(pin.dot)},
                       {QStringLiteral("clock"), pinClockToJson(pin.clock)}};
}

QJsonObject symbolPinSettingsToJson(const SymbolPinSettings &settings)
{
    // The pin number is text, so values such as "A1" or "01" keep their exact spelling, while type
    // is written as the plain integer code.
    return QJsonObject{{QStringLiteral("is_displayed"), settings.is_displayed},
                       {QStringLiteral("type"), settings.type},
                       {QStringLiteral("spice_pin_number"), settings.spice_pin_number},
                       {QStringLiteral("pos_x"), settings.pos_x},
                       {QStringLiteral("pos_y"), settings.pos_y},
                       {QStringLiteral("rotation"), settings.rotation},
                       {QStringLiteral("id"), settings.id},
                       {QStringLiteral("is_locked"), settings.is_locked}};
}

QJsonObject symbolPinLabelToJson(const SymbolPinLabel &label)
{
    // A hidden label is written in full, with its text and position, so is_displayed is what tells
    // a consumer not to draw it.
    return QJsonObject{{QStringLiteral("is_displayed"), label.is_displayed},
                       {QStringLiteral("pos_x"), label.pos_x},
                       {QStringLiteral("pos_y"), label.pos_y},
                       {QStringLiteral("rotation"), label.rotation},
                       {QStringLiteral("text"), label.text},
                       {QStringLiteral("text_anchor"), label.text_anchor},
                       {QStringLiteral("font"), label.font},
                       {QStringLiteral("font_size"), label.font_size}};
}

QJsonObject symbolRectangleToJson(const SymbolRectangle &rectangle)
{
    // Here fill_color is a JSON string because the record keeps the source's text; circles, arcs,
    // ellipses and polylines write a boolean under the same key. A consumer cannot read the key
    // the same way for all shapes.
    return QJsonObject{{QStringLiteral("pos_x"), rectangle.pos_x},
                       {QStringLiteral("pos_y"), rectangle.pos_y},
                       {QStringLiteral("rx"), rectangle.rx},
                       {QStringLiteral("ry"), rectangle.ry},
                       {QStringLiteral("width"), rectangle.width},
                       {QStringLiteral("height"), rectangle.height},
                       {QStringLiteral("stroke_color"), rectangle.stroke_color},
                       {QStringLiteral("stroke_width"), rectangle.stroke_width},
                       {QStringLiteral("stroke_style"), rectangle.stroke_style},
                       {QStringLiteral("fill_color"), rectangle.fill_color},
                       {QStringLiteral("id"), rectangle.id},
                       {QStringLiteral("is_locked"), rectangle.is_locked}};
}

QJsonObject symbolCircleToJson(const SymbolCircle &circle)
{
    // In this object fill_color is true or false and says whether the circle is filled, not with
    // which colour.
    return QJsonObject{{QStringLiteral("center_x"), circle.center_x},
                       {QStringLiteral("center_y"), circle.center_y},
                       {QStringLiteral("radius"), circle.radius},
                       {QStringLiteral("stroke_color"), circle.stroke_color},
                       {QStringLiteral("stroke_width"), circle.stroke_width},
                       {QStringLiteral("stroke_style"), circle.stroke_style},
                       {QStringLiteral("fill_color"), circle.fill_color},
                       {QStringLiteral("id"), circle.id},
                       {QStringLiteral("is_locked"), circle.is_locked}};
}

QJsonObject symbolArcToJson(const SymbolArc &arc)
{
    // "path" is an array of point objects here but a string in a pin's "pin_path" and "clock". The
    // arc's original path data is the string under "helper_dots", so the curve is present both
    // sampled and as written.
    return QJsonObject{{QStringLiteral("path"), jsonArrayOf(arc.path, pointToJson)},
                       {QStringLiteral("helper_dots"), arc.helper_dots},
                       {QStringLiteral("stroke_color"), arc.stroke_color},
                       {QStringLiteral("stroke_width"), arc.stroke_width},
                       {QStringLiteral("stroke_style"), arc.stroke_style},
                       {QStringLiteral("fill_color"), arc.fill_color},
                       {QStringLiteral("id"), arc.id},
                       {QStringLiteral("is_locked"), arc.is_locked}};
}

QJsonObject symbolEllipseToJson(const SymbolEllipse &ellipse)
{
    // The two radii are separate values along x and y; equal radii still give an ellipse object,
    // not a circle.
    return QJsonObject{{QStringLiteral("center_x"), ellipse.center_x},
                       {QStringLiteral("center_y"), ellipse.center_y},
                       {QStringLiteral("radius_x"), ellipse.radius_x},
                       {QStringLiteral("radius_y"), ellipse.radius_y},
                       {QStringLiteral("stroke_color"), ellipse.stroke_color},
                       {QStringLiteral("stroke_width"), ellipse.stroke_width},
                       {QStringLiteral("stroke_style"), ellipse.stroke_style},
                       {QStringLiteral("fill_color"), ellipse.fill_color},
                       {QStringLiteral("id"), ellipse.id},
                       {QStringLiteral("is_locked"), ellipse.is_locked}};
}

QJsonObject symbolPolylineToJson(const SymbolPolyline &polyline)
{
    // The shared members come first and the geometry is added to them. Polygons use this writer as
    // well, so only the array an object sits in shows whether its outline is closed.
    QJsonObject object = polylineStyleToJson(polyline);
    object.insert(QStringLiteral("points"), polyline.points);
    return object;
}

QJsonObject symbolPathToJson(const SymbolPolyline &path)
{
    QJsonObject object = polylineStyleToJson(path);
    // The path data lives in the points member but goes out under "paths", and the object has no
    // "points" key.
    object.insert(QStringLiteral("paths"), path.points);
    return object;
}

QJsonObject symbolImageToJson(const SymbolImage &image)
{
    // JSON strings cannot hold raw bytes, so the data goes out as Base64 under "data_base64". Each
    // started group of 3 bytes takes 4 characters: 5 bytes give 8 characters, and no data gives an
    // empty string. Base64 is pure ASCII, so the Latin-1 conversion loses nothing. An image that
    // came as a data URL appears twice, once in "source" and once decoded and encoded again here.
    return QJsonObject{{QStringLiteral("pos_x"), image.pos_x},
                       {QStringLiteral("pos_y"), image.pos_y},
                       {QStringLiteral("width"), image.width},
                       {QStringLiteral("height"), image.height},
                       {QStringLiteral("rotation"), image.rotation},
                       {QStringLiteral("source"), image.source},
                       {QStringLiteral("file_name"), image.file_name},
                       {QStringLiteral("data_base64"), QString::fromLatin1(image.data.toBase64())},
                       {QStringLiteral("is_locked"), image.is_locked}};
}

QJsonObject symbolTextToJson(const SymbolText &text)
{
    QJsonObject object;
    object.insert(QStringLiteral("mark"), text.mark);
    object.insert(QStringLiteral("pos_x"), text.pos_x);
    object.insert(QStringLiteral("pos_y"), text.pos_y);
    object.insert(QStringLiteral("rotation"), text.rotation);
    object.insert(QStringLiteral("color"), text.color);
    object.insert(QStringLiteral("font"), text.font);
    object.insert(QStringLiteral("text_size"), text.text_size);
    object.insert(QStringLiteral("bold"), text.bold);
    // Unlike "bold", which is a boolean, this is the record's text and becomes a JSON string.
    object.insert(QStringLiteral("italic"), text.italic);
    object.insert(QStringLiteral("baseline"), text.baseline);
    object.insert(QStringLiteral("type"), text.type);
    object.insert(QStringLiteral("text"), text.text);
    object.insert(QStringLiteral("visible"), text.visible);
    object.insert(QStringLiteral("anchor"), text.anchor);
    object.insert(QStringLiteral("id"), text.id);
    object.insert(QStringLiteral("is_locked"), text.is_locked);
    return object;
}

QJsonObject symbolGraphicOrderEntryToJson(const SymbolGraphicOrderEntry &entry)
{
    // An index of -1, recorded for an unsupported tag, is written unchanged; a consumer has to
    // check for it before looking up an element.
    return QJsonObject{{QStringLiteral("type"), entry.type},
                       {QStringLiteral("index"), entry.index}};
}

QJsonObject symbolPartToJson(const SymbolPart &part)
{
    QJsonObject object;
    // Unit numbers count from 0, so the first unit of a symbol is written as 0.
    object.insert(QStringLiteral("unit_number"), part.unit_number);
    object.insert(QStringLiteral("origin_x"), part.origin_x);
    object.insert(QStringLiteral("origin_y"), part.origin_y);
    object.insert(QStringLiteral("common_to_all_parts"), part.common_to_all_parts);
    // Uses the same keys as the symbol's top level, so a consumer can read both alike. The indexes
    // in this unit's "graphic_order" refer to the arrays in this object, not to those of the
    // symbol or of another unit.
    insertElementArrays(object, part);
    return object;
}

} // namespace Corvane
