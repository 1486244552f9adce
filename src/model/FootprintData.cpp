/*
 * Turns a footprint record into a tree of JSON objects and gives back memory its lists no longer
 * need. footprintDataToJson is the root: it nests the info and bounding box objects and pairs each
 * element list with the converter for its element type. The converters are free functions that
 * read one struct, share no state and pass values on as held, without scaling, checking or
 * filtering. Key names match the member names, so renaming a key changes the format for whoever
 * reads it.
 */
#include "model/FootprintData.h"

#include "model/JsonListWriter.h"

#include <QJsonArray>

namespace Corvane {

// Forwards to the free function, so the member and the free call cannot give different output.
QJsonObject FootprintData::toJson() const
{
    return footprintDataToJson(*this);
}

namespace {

// Gives back a list's spare room; a list shared with another record is left as it is.
template<typename List>
void squeezeList(List &list)
{
    // Squeezing a list that shares its storage would first make a private copy, which costs memory
    // instead of saving it; hence the isDetached test. An unshared list with room for 16 and 10
    // elements shrinks to 10, while one already full is not reallocated.
    if (list.isDetached() && list.capacity() > list.size())
        list.squeeze();
}

} // namespace

// Shrinks the list buffers only; strings inside the elements keep their own capacity, and
// validation_errors is not touched. A shrunk list moves its elements to new storage, so pointers,
// references and iterators into it taken before the call no longer hold, and no other thread may
// be using this record meanwhile. A list member added to the record needs its own line here and in
// footprintDataToJson.
void FootprintData::squeeze()
{
    squeezeList(pads);
    squeezeList(tracks);
    squeezeList(holes);
    squeezeList(vias);
    squeezeList(circles);
    squeezeList(rectangles);
    squeezeList(arcs);
    squeezeList(texts);
    squeezeList(solid_regions);
    squeezeList(outlines);
    squeezeList(layers);
    squeezeList(object_visibilities);
}

// Returns a copy, so changing the result leaves the footprint's own model_3d as it was.
Model3DData FootprintData::model3D() const
{
    return model_3d;
}

// Builds the root object. QJsonObject keeps its keys sorted, so the order of the inserts does not
// affect the output and lines may be moved freely. The model_3d member gets no key of its own
// here; of the 3D model, only what the info object holds, such as model_3d_name and uuid_3d, is
// written.
QJsonObject footprintDataToJson(const FootprintData &footprint)
{
    QJsonObject object;
    const FootprintInfo info = footprint.info;
    object.insert(QStringLiteral("info"), footprintInfoToJson(info));
    object.insert(QStringLiteral("bbox"), footprintBoundingBoxToJson(footprint.bbox));
    object.insert(QStringLiteral("pads"), jsonArrayOf(footprint.pads, footprintPadToJson));
    object.insert(QStringLiteral("tracks"), jsonArrayOf(footprint.tracks, footprintTrackToJson));
    object.insert(QStringLiteral("holes"), jsonArrayOf(footprint.holes, footprintHoleToJson));
    object.insert(QStringLiteral("vias"), jsonArrayOf(footprint.vias, footprintViaToJson));
    object.insert(QStringLiteral("circles"), jsonArrayOf(footprint.circles, footprintCircleToJson));
    object.insert(QStringLiteral("rectangles"),
                  jsonArrayOf(footprint.rectangles, footprintRectangleToJson));
    object.insert(QStringLiteral("arcs"), jsonArrayOf(footprint.arcs, footprintArcToJson));
    object.insert(QStringLiteral("texts"), jsonArrayOf(footprint.texts, footprintTextToJson));
    object.insert(QStringLiteral("solid_regions"),
                  jsonArrayOf(footprint.solid_regions, footprintSolidRegionToJson));
    object.insert(QStringLiteral("outlines"),
                  jsonArrayOf(footprint.outlines, footprintOutlineToJson));
    object.insert(QStringLiteral("layers"), jsonArrayOf(footprint.layers, footprintLayerToJson));
    object.insert(QStringLiteral("object_visibilities"),
                  jsonArrayOf(footprint.object_visibilities, footprintObjectVisibilityToJson));
    // These are plain strings and need no converter: each becomes one JSON string in the same
    // order, and an empty list gives an empty array.
    object.insert(QStringLiteral("validation_errors"),
                  QJsonArray::fromStringList(footprint.validation_errors));
    return object;
}

// No field is tested before it is written, so an empty text still gets its key. The "layers" key
// here belongs to the nested info object and does not clash with the root's "layers", which comes
// from the footprint's own layer list.
QJsonObject footprintInfoToJson(const FootprintInfo &info)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), info.name);
    object.insert(QStringLiteral("type"), info.type);
    object.insert(QStringLiteral("model_3d_name"), info.model_3d_name);
    object.insert(QStringLiteral("description"), info.description);
    object.insert(QStringLiteral("uuid"), info.uuid);
    object.insert(QStringLiteral("doc_type"), info.doc_type);
    object.insert(QStringLiteral("datastrid"), info.datastrid);
    object.insert(QStringLiteral("writable"), info.writable);
    object.insert(QStringLiteral("update_time"), info.update_time);
    object.insert(QStringLiteral("editor_version"), info.editor_version);
    object.insert(QStringLiteral("puuid"), info.puuid);
    object.insert(QStringLiteral("utime"), info.utime);
    object.insert(QStringLiteral("import_flag"), info.import_flag);
    object.insert(QStringLiteral("has_id_flag"), info.has_id_flag);
    object.insert(QStringLiteral("newg_id"), info.newg_id);
    object.insert(QStringLiteral("link"), info.link);
    object.insert(QStringLiteral("contributor"), info.contributor);
    object.insert(QStringLiteral("uuid_3d"), info.uuid_3d);
    object.insert(QStringLiteral("canvas"), info.canvas);
    object.insert(QStringLiteral("layers"), info.layers);
    object.insert(QStringLiteral("objects"), info.objects);
    return object;
}

QJsonObject footprintBoundingBoxToJson(const FootprintBoundingBox &bbox)
{
    return QJsonObject{{QStringLiteral("x"), bbox.x},
                       {QStringLiteral("y"), bbox.y},
                       {QStringLiteral("width"), bbox.width},
                       {QStringLiteral("height"), bbox.height}};
}

// The hole keys and is_plated are written for every pad, with or without a hole, so a reader has
// to look at their values and not at whether the keys are there.
QJsonObject footprintPadToJson(const FootprintPad &pad)
{
    QJsonObject object;
    object.insert(QStringLiteral("shape"), pad.shape);
    object.insert(QStringLiteral("center_x"), pad.center_x);
    object.insert(QStringLiteral("center_y"), pad.center_y);
    object.insert(QStringLiteral("width"), pad.width);
    object.insert(QStringLiteral("height"), pad.height);
    object.insert(QStringLiteral("layer_id"), pad.layer_id);
    object.insert(QStringLiteral("net"), pad.net);
    object.insert(QStringLiteral("number"), pad.number);
    object.insert(QStringLiteral("hole_radius"), pad.hole_radius);
    object.insert(QStringLiteral("points"), pad.points);
    object.insert(QStringLiteral("rotation"), pad.rotation);
    object.insert(QStringLiteral("id"), pad.id);
    object.insert(QStringLiteral("hole_length"), pad.hole_length);
    object.insert(QStringLiteral("hole_point"), pad.hole_point);
    object.insert(QStringLiteral("is_plated"), pad.is_plated);
    object.insert(QStringLiteral("is_locked"), pad.is_locked);
    return object;
}

// The points go out in the form the record holds them; splitting them into coordinates is left to
// the reader.
QJsonObject footprintTrackToJson(const FootprintTrack &track)
{
    return QJsonObject{{QStringLiteral("stroke_width"), track.stroke_width},
                       {QStringLiteral("layer_id"), track.layer_id},
                       {QStringLiteral("net"), track.net},
                       {QStringLiteral("points"), track.points},
                       {QStringLiteral("id"), track.id},
                       {QStringLiteral("is_locked"), track.is_locked}};
}

QJsonObject footprintHoleToJson(const FootprintHole &hole)
{
    return QJsonObject{{QStringLiteral("center_x"), hole.center_x},
                       {QStringLiteral("center_y"), hole.center_y},
                       {QStringLiteral("radius"), hole.radius},
                       {QStringLiteral("id"), hole.id},
                       {QStringLiteral("is_locked"), hole.is_locked}};
}

// Diameter and radius are two separate members and neither is worked out from the other here. Code
// that changes one in the record must set the other too, or the output carries both the new and
// the old size.
QJsonObject footprintViaToJson(const FootprintVia &via)
{
    return QJsonObject{
        {QStringLiteral("center_x"), via.center_x},  {QStringLiteral("center_y"), via.center_y},
        {QStringLiteral("diameter"), via.diameter},  {QStringLiteral("net"), via.net},
        {QStringLiteral("radius"), via.radius},      {QStringLiteral("id"), via.id},
        {QStringLiteral("is_locked"), via.is_locked}};
}

// The centre is under "cx" and "cy" here, but under "center_x" and "center_y" for pads, holes,
// vias and texts, so one reading routine does not fit them all.
QJsonObject footprintCircleToJson(const FootprintCircle &circle)
{
    return QJsonObject{{QStringLiteral("cx"), circle.cx},
                       {QStringLiteral("cy"), circle.cy},
                       {QStringLiteral("radius"), circle.radius},
                       {QStringLiteral("stroke_width"), circle.stroke_width},
                       {QStringLiteral("layer_id"), circle.layer_id},
                       {QStringLiteral("id"), circle.id},
                       {QStringLiteral("is_locked"), circle.is_locked}};
}

// Uses the same x, y, width and height keys as the bounding box and adds the stroke, layer, id and
// lock state.
QJsonObject footprintRectangleToJson(const FootprintRectangle &rectangle)
{
    return QJsonObject{{QStringLiteral("x"), rectangle.x},
                       {QStringLiteral("y"), rectangle.y},
                       {QStringLiteral("width"), rectangle.width},
                       {QStringLiteral("height"), rectangle.height},
                       {QStringLiteral("stroke_width"), rectangle.stroke_width},
                       {QStringLiteral("id"), rectangle.id},
                       {QStringLiteral("layer_id"), rectangle.layer_id},
                       {QStringLiteral("is_locked"), rectangle.is_locked}};
}

QJsonObject footprintArcToJson(const FootprintArc &arc)
{
    return QJsonObject{{QStringLiteral("stroke_width"), arc.stroke_width},
                       {QStringLiteral("layer_id"), arc.layer_id},
                       {QStringLiteral("net"), arc.net},
                       {QStringLiteral("path"), arc.path},
                       {QStringLiteral("helper_dots"), arc.helper_dots},
                       {QStringLiteral("id"), arc.id},
                       {QStringLiteral("is_locked"), arc.is_locked}};
}

// Writes the text and its text_path side by side, and does so even when is_displayed is false;
// leaving out hidden texts is up to the reader.
QJsonObject footprintTextToJson(const FootprintText &text)
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), text.type);
    object.insert(QStringLiteral("center_x"), text.center_x);
    object.insert(QStringLiteral("center_y"), text.center_y);
    object.insert(QStringLiteral("stroke_width"), text.stroke_width);
    object.insert(QStringLiteral("rotation"), text.rotation);
    object.insert(QStringLiteral("mirror"), text.mirror);
    object.insert(QStringLiteral("layer_id"), text.layer_id);
    object.insert(QStringLiteral("net"), text.net);
    object.insert(QStringLiteral("font_size"), text.font_size);
    object.insert(QStringLiteral("text"), text.text);
    object.insert(QStringLiteral("text_path"), text.text_path);
    object.insert(QStringLiteral("is_displayed"), text.is_displayed);
    object.insert(QStringLiteral("id"), text.id);
    object.insert(QStringLiteral("is_locked"), text.is_locked);
    return object;
}

// Keep-out regions go through this same converter as the others, so is_keep_out is what tells them
// apart in the output.
QJsonObject footprintSolidRegionToJson(const FootprintSolidRegion &region)
{
    return QJsonObject{{QStringLiteral("path"), region.path},
                       {QStringLiteral("layer_id"), region.layer_id},
                       {QStringLiteral("fill_style"), region.fill_style},
                       {QStringLiteral("id"), region.id},
                       {QStringLiteral("is_keep_out"), region.is_keep_out},
                       {QStringLiteral("is_locked"), region.is_locked}};
}

// All of these keys also occur in other elements and none names the kind of element, so an outline
// is known only by the array it stands in.
QJsonObject footprintOutlineToJson(const FootprintOutline &outline)
{
    return QJsonObject{{QStringLiteral("path"), outline.path},
                       {QStringLiteral("layer_id"), outline.layer_id},
                       {QStringLiteral("stroke_width"), outline.stroke_width},
                       {QStringLiteral("id"), outline.id},
                       {QStringLiteral("is_locked"), outline.is_locked}};
}

// A layer that is not visible is written like the rest, with is_visible carrying its state.
QJsonObject footprintLayerToJson(const FootprintLayer &layer)
{
    return QJsonObject{
        {QStringLiteral("layer_id"), layer.layer_id},
        {QStringLiteral("name"), layer.name},
        {QStringLiteral("color"), layer.color},
        {QStringLiteral("is_visible"), layer.is_visible},
        {QStringLiteral("is_used_for_manufacturing"), layer.is_used_for_manufacturing},
        {QStringLiteral("expansion"), layer.expansion}};
}

// Unlike the drawn elements, this entry has no id and no is_locked key; object_type is what
// identifies it.
QJsonObject footprintObjectVisibilityToJson(const FootprintObjectVisibility &visibility)
{
    return QJsonObject{{QStringLiteral("object_type"), visibility.object_type},
                       {QStringLiteral("is_enabled"), visibility.is_enabled},
                       {QStringLiteral("is_visible"), visibility.is_visible}};
}

} // namespace Corvane
