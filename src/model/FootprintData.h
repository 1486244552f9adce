#pragma once

#include "model/Model3DData.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// The footprint of one component as the EasyEDA library describes it.
//
// All geometry is in EasyEDA source units: one unit is 10 mil (0.254 mm), the y axis points
// down, angles are degrees. Identifiers, net names, point lists and path data are kept as
// the source text. Layer ids are the source's numeric ids; the export side maps them.
// Field names are the keys of the records' JSON form.

struct FootprintInfo
{
    FootprintInfo() = default;

    QString name;          // package name
    QString type;          // mounting kind: "smd", "tht" or empty
    QString model_3d_name; // name of the 3D model the source names
    QString description;
    QString uuid;
    QString doc_type; // decimal text
    QString datastrid;
    bool writable = false;
    qint64 update_time = 0;
    QString editor_version;
    QString puuid;
    qint64 utime = 0;
    bool import_flag = false;
    bool has_id_flag = false;
    bool newg_id = false;
    QString link;
    QString contributor;
    QString uuid_3d; // untrusted: see Model3DData::isValidUuid
    QString canvas;
    QString layers;  // layer-table entries, one per line
    QString objects; // object-visibility entries, one per line
};

struct FootprintBoundingBox
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

struct FootprintPad
{
    QString shape; // pad shape name as the source writes it
    double center_x = 0.0;
    double center_y = 0.0;
    double width = 0.0;
    double height = 0.0;
    int layer_id = 0;
    QString net;
    QString number;
    double hole_radius = 0.0; // 0 for none
    QString points;           // corner list of a polygon pad
    double rotation = 0.0;
    QString id;
    double hole_length = 0.0; // slot length, 0 for a round hole
    QString hole_point;
    bool is_plated = false;
    bool is_locked = false;
};

struct FootprintTrack
{
    double stroke_width = 0.0;
    int layer_id = 0;
    QString net;
    QString points;
    QString id;
    bool is_locked = false;
};

struct FootprintHole
{
    double center_x = 0.0;
    double center_y = 0.0;
    double radius = 0.0;
    QString id;
    bool is_locked = false;
};

// A via of the footprint: a plated hole through all copper layers with a round land.
struct FootprintVia
{
    double center_x = 0.0;
    double center_y = 0.0;
    double diameter = 0.0; // of the copper land
    QString net;
    double radius = 0.0; // of the drill
    QString id;
    bool is_locked = false;
};

struct FootprintCircle
{
    double cx = 0.0;
    double cy = 0.0;
    double radius = 0.0;
    double stroke_width = 0.0;
    int layer_id = 0;
    QString id;
    bool is_locked = false;
};

struct FootprintRectangle
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double stroke_width = 0.0;
    QString id;
    int layer_id = 0;
    bool is_locked = false;
};

struct FootprintArc
{
    double stroke_width = 0.0;
    int layer_id = 0;
    QString net;
    QString path; // path data
    QString helper_dots;
    QString id;
    bool is_locked = false;
};

struct FootprintText
{
    QString type;
    double center_x = 0.0;
    double center_y = 0.0;
    double stroke_width = 0.0;
    int rotation = 0;
    QString mirror;
    int layer_id = 0;
    QString net;
    double font_size = 0.0;
    QString text;
    QString text_path; // path data of the drawn text
    bool is_displayed = false;
    QString id;
    bool is_locked = false;
};

struct FootprintSolidRegion
{
    QString path; // path data
    int layer_id = 0;
    QString fill_style;
    QString id;
    bool is_keep_out = false; // exactly when layer_id is 99
    bool is_locked = false;
};

struct FootprintOutline
{
    QString path; // point list
    int layer_id = 0;
    double stroke_width = 0.0;
    QString id;
    bool is_locked = false;
};

struct FootprintLayer
{
    int layer_id = 0;
    QString name;
    QString color;
    bool is_visible = false;
    bool is_used_for_manufacturing = false;
    double expansion = 0.0;
};

struct FootprintObjectVisibility
{
    QString object_type;
    bool is_enabled = false;
    bool is_visible = false;
};

struct FootprintData
{
    FootprintData() = default;

    FootprintInfo info;
    FootprintBoundingBox bbox;
    QList<FootprintPad> pads; // in source order
    // Tracks, and the polylines, polygons and paths of the source.
    QList<FootprintTrack> tracks;
    QList<FootprintHole> holes; // holes that are not pads
    QList<FootprintVia> vias;
    QList<FootprintCircle> circles;
    QList<FootprintRectangle> rectangles;
    QList<FootprintArc> arcs;
    QList<FootprintText> texts;
    QList<FootprintSolidRegion> solid_regions; // filled regions and keep-out areas
    QList<FootprintOutline> outlines;          // outlines of the 3D model on the board
    QList<FootprintLayer> layers;
    QList<FootprintObjectVisibility> object_visibilities;
    // The 3D model placed on this footprint; default-constructed when the source names none.
    // Not part of the JSON form.
    Model3DData model_3d;
    QStringList validation_errors; // problems found while importing, each text once
    // The lengths, positions, angles, layer expansions and 3D placement numbers that the answer
    // gave as text that is not a finite number ("NaN", "Infinity", "abc"), the layer ids of
    // shapes that name no layer ("abc", "1.5"), and the point lists with an entry that is none
    // or with an odd count of entries, each by its place in this record ("pads[1].center_x",
    // "tracks[0].points[3]", "texts[0].layer_id", "layers[6].expansion",
    // "model_3d.rotation.z"), the shapes in the order of the answer, then the layer table. Such
    // a field reads 0 like an empty one (a list loses the point), but the footprint is not
    // what the answer meant: no writer takes it. Not part of the JSON form.
    QStringList unreadable_numbers;

    // The JSON form (same as footprintDataToJson(*this)).
    QJsonObject toJson() const;

    // Gives back the spare capacity of every element list: a run holds the footprints of all
    // its parts at once.
    void squeeze();

    // A copy of model_3d.
    Model3DData model3D() const;
};

// JSON writers: one object per record, one member per field keyed by the field name.
QJsonObject footprintDataToJson(const FootprintData &footprint);
QJsonObject footprintInfoToJson(const FootprintInfo &info);
QJsonObject footprintBoundingBoxToJson(const FootprintBoundingBox &bbox);
QJsonObject footprintPadToJson(const FootprintPad &pad);
QJsonObject footprintTrackToJson(const FootprintTrack &track);
QJsonObject footprintHoleToJson(const FootprintHole &hole);
QJsonObject footprintViaToJson(const FootprintVia &via);
QJsonObject footprintCircleToJson(const FootprintCircle &circle);
QJsonObject footprintRectangleToJson(const FootprintRectangle &rectangle);
QJsonObject footprintArcToJson(const FootprintArc &arc);
QJsonObject footprintTextToJson(const FootprintText &text);
QJsonObject footprintSolidRegionToJson(const FootprintSolidRegion &region);
QJsonObject footprintOutlineToJson(const FootprintOutline &outline);
QJsonObject footprintLayerToJson(const FootprintLayer &layer);
QJsonObject footprintObjectVisibilityToJson(const FootprintObjectVisibility &visibility);

} // namespace Corvane
