#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// The schematic symbol of one component as the EasyEDA library describes it.
//
// All geometry is in EasyEDA source units: one unit is 10 mil (0.254 mm), the y axis points
// down, angles are degrees. Colours, styles, identifiers, point lists and path data are kept
// as the source text. Field names are the keys of the records' JSON form.
//
// Text from the answer is untrusted: a SymbolImage's file_name (and any other name taken
// from here) must pass FileUtils::sanitizeFileName before it becomes part of a path.

struct SymbolInfo
{
    SymbolInfo() = default;

    QString name;
    QString prefix; // designator prefix
    QString package;
    QString manufacturer;
    QString description;
    QString datasheet; // datasheet URL
    QString lcsc_id;
    QString jlc_id; // the source's JLCPCB part class
    QStringList aliases;
    QString uuid;
    QString title;
    QString doc_type; // decimal text
    QString type;     // decimal text
    QString thumb;    // thumbnail URL
    QString datastrid;
    bool jlc_on_sale = false;
    bool writable = false;
    bool is_favorite = false;
    bool verify = false;
    bool smt = false;
    qint64 update_time = 0;
    QString updated_at;
    QString editor_version;
    QString puuid;
    qint64 utime = 0;
    bool import_flag = false;
    bool has_id_flag = false;
    QString time_stamp;
    QString subpart_no;
    QString supplier_part;
    QString supplier;
    QString manufacturer_part;
    QString jlcpcb_part_class;
};

struct SymbolBoundingBox
{
    double x = 0.0; // corner with the smallest coordinates
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double head_x = 0.0; // the source's head point, the symbol's natural origin
    double head_y = 0.0;
    bool has_head_center = false; // the source gave a head point
};

struct SymbolPinSettings
{
    bool is_displayed = false;
    int type = 0;             // electrical type code of the source
    QString spice_pin_number; // the pin number
    double pos_x = 0.0;
    double pos_y = 0.0;
    int rotation = 0;
    QString id;
    bool is_locked = false;
};

struct SymbolPinDot
{
    double dot_x = 0.0;
    double dot_y = 0.0;
};

struct SymbolPinPath
{
    QString path; // SVG path data of the pin line
    QString color;
};

struct SymbolPinLabel
{
    bool is_displayed = false;
    double pos_x = 0.0;
    double pos_y = 0.0;
    int rotation = 0;
    QString text;
    QString text_anchor;
    QString font;
    double font_size = 0.0;
};

struct SymbolPinInvertedDot
{
    bool is_displayed = false; // the pin is drawn with an inversion circle
    double circle_x = 0.0;
    double circle_y = 0.0;
};

struct SymbolPinClock
{
    bool is_displayed = false; // the pin carries a clock mark
    QString path;              // SVG path data of the clock mark
};

struct SymbolPin
{
    // A new pin is shown and both labels have the font size 7.
    SymbolPin();

    SymbolPinSettings settings;
    SymbolPinDot pin_dot;
    SymbolPinPath pin_path;
    SymbolPinLabel name;
    SymbolPinLabel number;
    SymbolPinInvertedDot dot;
    SymbolPinClock clock;
};

struct SymbolRectangle
{
    double pos_x = 0.0;
    double pos_y = 0.0;
    double rx = 0.0; // corner radii
    double ry = 0.0;
    double width = 0.0;
    double height = 0.0;
    QString stroke_color;
    double stroke_width = 0.0;
    QString stroke_style;
    QString fill_color; // the source's fill text, unlike the other elements
    QString id;
    bool is_locked = false;
};

struct SymbolCircle
{
    double center_x = 0.0;
    double center_y = 0.0;
    double radius = 0.0;
    QString stroke_color;
    double stroke_width = 0.0;
    QString stroke_style;
    bool fill_color = false; // filled or not
    QString fill_text;       // the source's fill field as written ("none", "#880000")
    QString id;
    bool is_locked = false;
};

struct SymbolPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct SymbolArc
{
    QList<SymbolPoint> path; // points sampled from the arc's path data
    QString helper_dots;     // the arc's path data, unchanged
    QString stroke_color;
    double stroke_width = 0.0;
    QString stroke_style;
    bool fill_color = false;
    QString fill_text; // the source's fill field as written
    QString id;
    bool is_locked = false;
};

struct SymbolEllipse
{
    double center_x = 0.0;
    double center_y = 0.0;
    double radius_x = 0.0;
    double radius_y = 0.0;
    QString stroke_color;
    double stroke_width = 0.0;
    QString stroke_style;
    bool fill_color = false;
    QString fill_text; // the source's fill field as written
    QString id;
    bool is_locked = false;
};

// An open polyline, a closed polygon or an SVG path; for a path, points holds the path data.
struct SymbolPolyline
{
    QString points; // x and y numbers in turn, as the source writes them
    QString stroke_color;
    double stroke_width = 0.0;
    QString stroke_style;
    bool fill_color = false;
    QString fill_text; // the source's fill field as written
    QString id;
    bool is_locked = false;
};

struct SymbolImage
{
    double pos_x = 0.0;
    double pos_y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double rotation = 0.0;
    QString source;    // URL or data URL, as the source writes it
    QString file_name; // untrusted: sanitize before use in a path
    QByteArray data;   // bytes decoded from a data URL, empty otherwise
    bool is_locked = false;
};

struct SymbolText
{
    QString mark;
    double pos_x = 0.0;
    double pos_y = 0.0;
    double rotation = 0.0;
    QString color;
    QString font;
    double text_size = 0.0;
    bool bold = false;
    QString italic;
    QString baseline;
    QString type;
    QString text;
    bool visible = false;
    QString anchor; // "start", "middle", "end" or another text of the source
    QString id;
    bool is_locked = false;
};

// One entry of the drawing order: type is the element's shape tag ("P", "R", "C", "A",
// "E", "PL", "PG", "PT", "T", "I"), index its position in the list the tag selects.
// An element of an unsupported tag is recorded with its own tag and the index -1.
struct SymbolGraphicOrderEntry
{
    QString type;
    int index = 0;
};

// One unit of a multi-part symbol.
struct SymbolPart
{
    int unit_number = 0;   // position in the source's unit list, from 0
    double origin_x = 0.0; // the unit's head point
    double origin_y = 0.0;
    bool common_to_all_parts = false;
    QList<SymbolPin> pins;
    QList<SymbolRectangle> rectangles;
    QList<SymbolCircle> circles;
    QList<SymbolArc> arcs;
    QList<SymbolEllipse> ellipses;
    QList<SymbolPolyline> polylines;
    QList<SymbolPolyline> polygons;
    QList<SymbolPolyline> paths;
    QList<SymbolImage> images;
    QList<SymbolText> texts;
    QList<SymbolGraphicOrderEntry> graphic_order; // indexes this unit's own lists
};

struct SymbolData
{
    SymbolData() = default;

    SymbolInfo info;
    SymbolBoundingBox bbox;
    QList<SymbolPin> pins;
    QList<SymbolRectangle> rectangles;
    QList<SymbolCircle> circles;
    QList<SymbolArc> arcs;
    QList<SymbolEllipse> ellipses;
    QList<SymbolPolyline> polylines;
    QList<SymbolPolyline> polygons;
    QList<SymbolPolyline> paths;
    QList<SymbolImage> images;
    QList<SymbolText> texts;
    QList<SymbolGraphicOrderEntry> graphic_order;
    // Units of a multi-part symbol; empty for a single-part symbol. When there are units,
    // the symbol's own element lists and graphic order are empty.
    QList<SymbolPart> parts;
    // The lengths, positions and rotations (of pins, pin names, texts and images) that the
    // answer gave as text that is not a finite number ("NaN", "Infinity", "abc"), and the
    // point lists of polylines and polygons
    // with an entry that is none or an odd count of entries, each by its place in this record
    // ("pins[0].settings.pos_x", "parts[1].rectangles[0].width", "polylines[0].points[3]"), in
    // the order of the answer. Such a field reads 0 like an empty one (a list loses the
    // point), but the symbol is not what the answer meant: no writer takes it. Not part of the
    // JSON form.
    QStringList unreadable_numbers;

    // The JSON form (same as symbolDataToJson(*this)).
    QJsonObject toJson() const;

    // Gives back the spare capacity of every element list, the units' included: a run holds
    // the symbols of all its parts at once.
    void squeeze();

    // Geometry an exporter cannot draw, one English text per problem, in a fixed order.
    // Changes nothing; an empty list when the symbol is fine.
    QStringList validate() const;
};

// JSON writers: one object per record, one member per field keyed by the field name.
QJsonObject symbolDataToJson(const SymbolData &symbol);
QJsonObject symbolInfoToJson(const SymbolInfo &info);
QJsonObject symbolBoundingBoxToJson(const SymbolBoundingBox &bbox);
QJsonObject symbolPinToJson(const SymbolPin &pin);
QJsonObject symbolPinSettingsToJson(const SymbolPinSettings &settings);
QJsonObject symbolPinLabelToJson(const SymbolPinLabel &label);
QJsonObject symbolRectangleToJson(const SymbolRectangle &rectangle);
QJsonObject symbolCircleToJson(const SymbolCircle &circle);
QJsonObject symbolArcToJson(const SymbolArc &arc);
QJsonObject symbolEllipseToJson(const SymbolEllipse &ellipse);
// For elements of polylines and polygons: the point text goes under "points".
QJsonObject symbolPolylineToJson(const SymbolPolyline &polyline);
// For elements of paths: the path data goes under "paths".
QJsonObject symbolPathToJson(const SymbolPolyline &path);
QJsonObject symbolImageToJson(const SymbolImage &image);
QJsonObject symbolTextToJson(const SymbolText &text);
QJsonObject symbolGraphicOrderEntryToJson(const SymbolGraphicOrderEntry &entry);
QJsonObject symbolPartToJson(const SymbolPart &part);

} // namespace Corvane
