#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// The symbol half of the export intermediate representation.
//
// Lengths are millimetres (double). Symbol geometry is RELATIVE to the symbol's chosen origin
// with y pointing UP: x' = (x - originX) * 0.254, y' = (y - originY) * -0.254 from the EasyEDA
// source. Angles are degrees. Every graphic and pin record carries partIndex: the 0-based
// unit it belongs to, -1 for an element common to all units; single-unit symbols use 0.
//
// Some lists and fields exist for writers of other formats and stay empty (or at their
// defaults) when the component comes from EasyEDA; they are marked "not filled by the
// builders". The filled-shape records share one stroke and fill block: stroke colour (black
// by default), stroke width in mm, stroke style, fill colour (transparent by default) and the
// filled flag.

enum class IrStrokeStyle : qint32 {
    Solid = 0,
    Dash = 1,
    Dot = 2,
};

// The side to which a pin points away from the body. (x, y) of a pin is its outer end; its
// line runs back towards the body: towards -x for Right, +x for Left, -y for Up, +y for Down.
enum class IrPinDirection : qint32 {
    Right = 0, // source rotation 0
    Left = 1,  // source rotation 180
    Up = 2,    // source rotation 90
    Down = 3,  // source rotation 270
};

enum class IrPinElectricalType : qint32 {
    Unspecified = 0,
    Input = 1,
    Output = 2,
    Bidirectional = 3,
    Passive = 4,
    Power = 5,
    OpenCollector = 6,
    OpenEmitter = 7,
};

enum class IrPathSegmentKind : qint32 {
    Line = 0,
    QuadraticBezier = 1,
    CubicBezier = 2,
    ThreePointArc = 3,
    EllipticalArc = 4,
};

struct IrPin
{
    QString name;       // may be empty
    QString designator; // pin number
    double x = 0.0;     // connection point (outer end), mm, y up
    double y = 0.0;
    double nameX = 0.0; // name label anchor; the pin position when !hasNamePosition
    double nameY = 0.0;
    double nameRotation = 0.0; // degrees
    QString nameAnchor;        // "start", "middle", "end" ... as the source gives it
    double nameFontSize = 0.0; // mm
    bool hasNamePosition = false;
    double numberX = 0.0; // number label anchor; the pin position when !hasNumberPosition
    double numberY = 0.0;
    double numberRotation = 0.0;
    QString numberAnchor;
    double numberFontSize = 0.0;
    bool hasNumberPosition = false;
    double length = 0.0; // mm; 0 when unknown
    IrPinDirection direction = IrPinDirection::Right;
    IrPinElectricalType electricalType = IrPinElectricalType::Unspecified;
    bool inverted = false;  // inversion dot
    bool clock = false;     // clock wedge
    bool activeLow = false; // not filled by the builders
    // 0 none, 1 inverted, 2 clock, 3 inverted clock; 4 to 35 further IEEE decorations that
    // some writers translate (never produced by the builders).
    int decoration = 0;
    bool showName = true;
    bool showDesignator = true;
    bool sourceNameVisible = true;
    bool sourcePinVisible = true;
    bool sourceDot = false;
    bool sourceClock = false;
    int partIndex = 0;
    bool commonToAllParts = false;
};

struct IrSymbolRectangle
{
    double x0 = 0.0; // two opposite corners, mm, y up
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double cornerRadiusX = 0.0;
    double cornerRadiusY = 0.0;
    QColor strokeColor = QColor(Qt::black);
    double strokeWidth = 0.0; // mm
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    QColor fillColor = QColor(Qt::transparent);
    bool filled = false;
    int partIndex = 0;
};

struct IrSymbolCircle
{
    double centerX = 0.0;
    double centerY = 0.0;
    double radius = 0.0;
    QColor strokeColor = QColor(Qt::black);
    double strokeWidth = 0.0; // mm
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    QColor fillColor = QColor(Qt::transparent);
    bool filled = false;
    int partIndex = 0;
};

// A three-point arc: start, a point on the arc, end.
struct IrSymbolArc
{
    double startX = 0.0;
    double startY = 0.0;
    double midX = 0.0;
    double midY = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    QColor strokeColor = QColor(Qt::black);
    double strokeWidth = 0.0; // mm
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    QColor fillColor = QColor(Qt::transparent);
    bool filled = false;
    int partIndex = 0;
};

struct IrSymbolEllipse
{
    double centerX = 0.0;
    double centerY = 0.0;
    double radiusX = 0.0;
    double radiusY = 0.0;
    QColor strokeColor = QColor(Qt::black);
    double strokeWidth = 0.0; // mm
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    QColor fillColor = QColor(Qt::transparent);
    bool filled = false;
    int partIndex = 0;
};

// Not filled by the builders.
struct IrSymbolPie
{
    double centerX = 0.0;
    double centerY = 0.0;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    QColor strokeColor = QColor(Qt::black);
    double strokeWidth = 0.0; // mm
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    QColor fillColor = QColor(Qt::transparent);
    bool filled = false;
    int partIndex = 0;
};

// Not filled by the builders.
struct IrSymbolEllipticalArc
{
    double centerX = 0.0;
    double centerY = 0.0;
    double radiusX = 0.0;
    double radiusY = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    QColor strokeColor = QColor(Qt::black);
    double strokeWidth = 0.0; // mm
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    QColor fillColor = QColor(Qt::transparent);
    bool filled = false;
    int partIndex = 0;
};

// Used by both SymbolIr::polylines (open) and SymbolIr::polygons (closed).
struct IrSymbolPolyline
{
    QList<QPointF> points; // mm, y up
    QColor strokeColor = QColor(Qt::black);
    double strokeWidth = 0.0; // mm
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    QColor fillColor = QColor(Qt::transparent);
    bool filled = false;
    int partIndex = 0;
};

// One drawable piece of a path; fields a kind does not use are 0. Symbol coordinates.
struct IrPathSegment
{
    IrPathSegmentKind kind = IrPathSegmentKind::Line;
    QPointF start;
    QPointF control1;        // QuadraticBezier, CubicBezier
    QPointF control2;        // CubicBezier
    QPointF arcMid;          // ThreePointArc: a point on the arc
    QPointF center;          // EllipticalArc
    QPointF radii;           // EllipticalArc: x and y radius
    double startAngle = 0.0; // EllipticalArc, degrees in the y-up frame
    double endAngle = 0.0;
    QPointF end;
};

struct IrSymbolPath
{
    QList<QPointF> points; // the path flattened to a polyline, mm, y up
    QList<IrPathSegment> segments;
    QColor strokeColor = QColor(Qt::black);
    double strokeWidth = 0.0; // mm
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    QColor fillColor = QColor(Qt::transparent);
    bool filled = false;
    int partIndex = 0;
};

// One cubic Bezier (four control points). Not filled by the builders.
struct IrSymbolBezier
{
    QList<QPointF> points;
    QColor strokeColor;
    double strokeWidth = 0.0;
    int partIndex = 0;
};

// Not filled by the builders.
struct IrIeeeSymbol
{
    int symbol = 0; // IEEE symbol code
    double x = 0.0;
    double y = 0.0;
    int scaleFactor = 1;
    int orientation = 0; // quarter turns 0 to 3
    bool mirror = false;
    QColor color;
    int partIndex = 0;
};

struct IrSymbolText
{
    QString text;
    double x = 0.0; // anchor point, mm, y up
    double y = 0.0;
    double rotation = 0.0; // degrees
    QColor color = QColor(Qt::black);
    QString fontFamily;
    double fontSize = 0.0; // mm
    bool bold = false;
    bool italic = false;
    bool visible = true;
    QString anchor = QStringLiteral("middle"); // "start", "middle", "end" ... as the source
    int partIndex = 0;
};

// Not filled by the builders.
struct IrTextFrame
{
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    QString text;
    QColor color; // border
    QColor areaColor;
    QColor textColor;
    double strokeWidth = 0.0;
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    double textMargin = 0.0; // mm
    QString fontName;
    double fontSize = 0.0; // mm
    bool bold = false;
    bool italic = false;
    int fontId = 0; // 0 = none
    int orientation = 0;
    int alignment = 0;
    bool isSolid = false;
    bool showBorder = false;
    bool wordWrap = false;
    bool clipToRect = false;
    bool transparent = false;
    int partIndex = 0;
};

struct IrSymbolImage
{
    double x0 = 0.0; // corners, mm, y up
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double rotation = 0.0;
    QString fileName; // the source's file name with bytes, else its source reference
    QByteArray data;  // image bytes
    QColor color = QColor(Qt::black);
    QColor areaColor = QColor(Qt::transparent);
    double strokeWidth = 0.0;
    IrStrokeStyle strokeStyle = IrStrokeStyle::Solid;
    bool isSolid = false;
    bool showBorder = false;
    bool keepAspect = true;
    bool transparent = false;
    int partIndex = 0;
};

// A placed parameter text. Not filled by the builders.
struct IrSymbolParameter
{
    QString name;
    QString value;
    bool visible = false;
    double x = 0.0;
    double y = 0.0;
    double fontSize = 0.0;
    QColor color;
    double rotation = 0.0;
    int partIndex = 0;
};

// A link of the symbol to a simulation or other external model. Not filled by the builders;
// writers only test whether the list is empty.
struct IrModelAssociation
{
    QString kind;                      // the model's kind, such as a simulation model
    QString name;                      // the model's name
    QString description;               // free text
    QString source;                    // where the model lives (file, library or address)
    QMap<QString, QString> parameters; // model parameters by name
    QMap<QString, QString> pinMapping; // symbol pin number to model pin
};

// One entry of the source's drawing order.
struct IrGraphicOrderEntry
{
    QString type;  // the source's primitive tag, such as "R" or "PL"
    int index = 0; // position among the source's elements of that type
    int partIndex = 0;
};

struct SymbolIr
{
    QString name;
    QString description;
    QString designatorPrefix; // such as "U"
    int partCount = 1;        // number of units
    double originX = 0.0;     // logical origin; (0, 0) from the builders
    double originY = 0.0;
    // The origin is the symbol's own anchor (head point) rather than a computed centre; a
    // writer that otherwise re-centres a symbol leaves such a symbol where it is.
    bool preserveLogicalOrigin = false;
    QList<IrPin> pins;
    QList<IrSymbolRectangle> rectangles;
    QList<IrSymbolCircle> circles;
    QList<IrSymbolArc> arcs;
    QList<IrSymbolEllipse> ellipses;
    QList<IrSymbolPie> pies;                     // not filled by the builders
    QList<IrSymbolEllipticalArc> ellipticalArcs; // not filled by the builders
    QList<IrSymbolPolyline> polylines;           // open
    QList<IrSymbolPolyline> polygons;            // closed
    QList<IrSymbolPath> paths;
    QList<IrSymbolBezier> beziers;   // not filled by the builders
    QList<IrIeeeSymbol> ieeeSymbols; // not filled by the builders
    QList<IrSymbolText> texts;
    QList<IrTextFrame> textFrames; // not filled by the builders
    QList<IrSymbolImage> images;
    QList<IrSymbolParameter> parameters;         // not filled by the builders
    QList<IrModelAssociation> modelAssociations; // not filled by the builders
    QList<IrGraphicOrderEntry> graphicOrder;
    QString footprintName;      // the package (footprint) name
    QStringList footprintNames; // all footprint names; holds footprintName when not empty
    QStringList aliases;
    // Component properties by key ("lcscId", "manufacturer", "datasheet", "jlcId", "uuid",
    // "docType", "datastrid", "supplierPart", "supplier", "manufacturerPart",
    // "jlcpcbPartClass"); a key is present only with a non-empty value.
    QMap<QString, QString> properties;
    // The place in the source record of the first length that the source gave as text that
    // is not a number ("pins[0].settings.pos_x"); empty when there is none. The element holds
    // 0 there, which is not what the source meant: no writer takes such a symbol.
    QString unreadableNumber;
};

} // namespace Corvane
