#pragma once

#include "export/core/Model3DIr.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>

namespace Corvane {

// The footprint half of the export intermediate representation: what every footprint writer
// reads of a component, and nothing else.
//
// Lengths are millimetres (double). Footprint geometry keeps EasyEDA's axes: x to the right,
// y DOWNWARD, absolute coordinates (no origin subtracted; writers that need an anchor compute
// it themselves). Angles are degrees, copied from the source. All records are plain values.

// The layer of a footprint element. The EasyEDA builder only produces TopCopper,
// BottomCopper, TopSilk to BottomMask, the assembly layers, KeepOut, BoardOutline, Document
// and Unknown; the other values exist for other sources and writers.
enum class IrLayer : qint32 {
    TopCopper = 0,
    BottomCopper = 1,
    InnerCopper1 = 2,
    InnerCopper2 = 3,
    InnerCopper3 = 4,
    InnerCopper4 = 5,
    TopSilk = 6,
    BottomSilk = 7,
    TopPaste = 8,
    BottomPaste = 9,
    TopMask = 10,
    BottomMask = 11,
    TopOverlay = 12,    // second id of the top silkscreen; treated like TopSilk
    BottomOverlay = 13, // second id of the bottom silkscreen; treated like BottomSilk
    TopAssembly = 14,
    BottomAssembly = 15,
    MultiLayer = 16, // all copper layers
    KeepOut = 17,    // component shape, keep-out and courtyard
    BoardOutline = 18,
    Mechanical1 = 19,
    Mechanical2 = 20,
    User1 = 21,
    User2 = 22,
    Document = 23,
    Unknown = 24, // a source layer without a mapping
};

// Ellipse also stands for circle and round pads. Polygon pads carry their outline in
// IrPad::polygon. The IR carries no corner radius for RoundRect.
enum class IrPadShape : qint32 {
    Rect = 0,
    Ellipse = 1,
    Oval = 2,
    RoundRect = 3,
    Polygon = 4,
    Trapezoid = 5,
};

enum class IrPadKind : qint32 {
    Smd = 0,
    ThroughHole = 1,
};

// A pad. A via of the source is a pad too: an empty number, ThroughHole, MultiLayer, plated,
// Ellipse, its land diameter as size and its drill as holeDiameter.
struct IrPad
{
    QString number; // pad number, any text; empty for a via
    double x = 0.0; // pad centre, mm, y down
    double y = 0.0;
    IrPadShape shape = IrPadShape::Rect;
    IrPadKind kind = IrPadKind::Smd; // ThroughHole exactly when the source has a hole
    QSizeF size;                     // width and height before rotation, mm
    IrLayer layer = IrLayer::TopCopper;
    double rotation = 0.0;     // degrees, as in the source
    double holeDiameter = 0.0; // drill diameter, mm; 0 for SMD pads
    double holeLength = 0.0;   // slot length, mm; 0 for a round hole
    // The ends of the slot's centre line (the centres of its round ends) as the source gives
    // them: mm, y down, absolute like (x, y); empty when the source gives none.
    QList<QPointF> holePoints;
    QString net;
    bool plated = true;
    bool locked = false;
    double maskExpansion = 0.0;  // copied unscaled from the source layer table (SMD pads)
    double pasteExpansion = 0.0; // copied unscaled from the source layer table (SMD pads)
    bool maskEnabled = true;
    bool pasteEnabled = true;
    QList<QPointF> polygon; // outline of a Polygon pad, mm, relative to (x, y)

    // The axis of the slot on the board, degrees counter-clockwise as seen (the sense of
    // `rotation`, y up), from 0 up to 180: along the hole points where the source gives two
    // distinct ones, else along the pad's longer side (its x axis when neither is longer).
    double slotAngle() const;
    // The same axis measured from the pad's own x axis (`slotAngle` less `rotation`), from 0
    // up to 180.
    double slotAngleInPad() const;
    // Whether the slot runs along the pad's own y axis rather than its x axis (the nearer of
    // the two, for a slot oblique to the pad).
    bool slotAlongPadY() const;
    // The angle at which a writer whose slots lie along a pad's own x or y places the pad:
    // `rotation`, except for a round pad (an ellipse or oval of equal sides) with a slot
    // oblique to it, which turns to the slot's axis (its copper stays the same).
    double slotPlacementAngle() const;
};

// An open polyline.
struct IrTrack
{
    QList<QPointF> points; // mm, y down
    double width = 0.0;    // mm
    IrLayer layer = IrLayer::TopCopper;
    QString net;
    bool locked = false;
};

// A hole without a pad (a mounting hole): never plated.
struct IrHole
{
    double x = 0.0; // centre, mm, y down
    double y = 0.0;
    double radius = 0.0; // mm; the radius, NOT the diameter: writers double it for a drill
    bool locked = false;
};

struct IrCircle
{
    double centerX = 0.0; // mm, y down
    double centerY = 0.0;
    double radius = 0.0;
    double width = 0.0; // stroke width, mm
    IrLayer layer = IrLayer::TopCopper;
    bool locked = false;
};

struct IrRectangle
{
    QRectF rect; // left, top, width, height in mm, y down
    double strokeWidth = 0.0;
    IrLayer layer = IrLayer::TopSilk;
    double rotation = 0.0; // degrees; always 0 from the EasyEDA builder
    bool locked = false;
};

// A circular arc from startAngle to endAngle (degrees, growing clockwise on the y-down board);
// the end may lie below the start or beyond 360.
struct IrArc
{
    double centerX = 0.0; // mm, y down
    double centerY = 0.0;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    double width = 0.0; // stroke width, mm
    IrLayer layer = IrLayer::TopSilk;
    QString net;
    bool locked = false;
};

struct IrText
{
    QString text;
    double x = 0.0; // anchor point, mm, y down
    double y = 0.0;
    double rotation = 0.0; // degrees
    bool mirrored = false;
    double strokeWidth = 0.0; // mm
    double fontSize = 0.0;    // mm
    IrLayer layer = IrLayer::TopSilk;
    bool visible = true;
    bool isNameText = false; // the footprint's own name text
    bool locked = false;
    // The text drawn as strokes by the source, one polyline per stroke, mm, y down; may be
    // empty. Strokes are separate: a writer never joins the end of one to the next.
    QList<QList<QPointF>> strokes;
};

struct IrSolidRegion
{
    QList<QPointF> points; // mm, y down
    IrLayer layer = IrLayer::TopCopper;
    bool keepOut = false;
    bool locked = false;
};

struct IrOutline
{
    QList<QPointF> points; // mm, y down
    double width = 0.0;
    IrLayer layer = IrLayer::BoardOutline;
    bool locked = false;
};

struct FootprintIr
{
    QString name;
    QString description;
    double height = 0.0; // body height, mm; 0 = unknown (not filled from EasyEDA)
    QList<IrPad> pads;   // in source order
    QList<IrTrack> tracks;
    QList<IrHole> holes;
    QList<IrCircle> circles;
    QList<IrRectangle> rectangles;
    QList<IrArc> arcs;
    QList<IrText> texts;
    QList<IrSolidRegion> solidRegions;
    QList<IrOutline> outlines;
    QList<Model3DIr> models; // at most one from EasyEDA
    // The source bounding box had a positive width and height; writers may draw a courtyard
    // from their own bounds only when it is set.
    bool hasBoundingBox = false;
    // The place in the source record of the first number that the source gave as text that
    // is not a number ("pads[1].center_x", "tracks[0].points[3]"); empty when there is none. The
    // element holds 0 there, which is not what the source meant: no writer takes such a footprint.
    QString unreadableNumber;

    // Whether any numbered pad is a through-hole pad: vias alone do not make a part
    // through-hole.
    bool hasThroughHolePads() const;
};

} // namespace Corvane
