#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// The in-memory form of one Altium schematic component (.SchLib). Coordinates, radii,
// lengths and margins are Altium internal units (1/10000 mil, 0.0000254 mm) relative to the
// component origin with y pointing UP, as in the symbol IR. Vertex lists hold whole tenths of
// a mil (1000 internal units) in doubles. Angles are degrees counter-clockwise, orientations
// quarter turns 0 to 3, colours blue * 65536 + green * 256 + red. ownerPartId is the 1-based
// part, -1 for "every part". The order fields (orderKind, orderIndex, orderPart,
// pathSegment) tie a record to the source's graphic order; no record points at another
// except a pin text through pinIndex (a position in pins).

constexpr qint32 kSchNoFill = 16777215; // areaColor meaning "not filled"

struct SchPin
{
    QString name;
    QString designator;
    QPoint location; // the end at the body; the wire connects one length further out
    qint32 length = 100000;
    quint8 electricalType = 4;
    quint8 orientation = 0;
    bool showName = true;
    bool showDesignator = true;
    bool isHidden = false;
    quint32 color = 0;
    quint8 symbolInnerEdge = 0;
    quint8 symbolOuterEdge = 0;
    quint8 symbolInside = 0;
    quint8 symbolOutside = 0;
    qint32 ownerPartId = 1;
    qint32 orderPart = 0;
};

struct SchRectangle
{
    QPoint location;
    QPoint corner;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 areaColor = kSchNoFill;
    bool isSolid = true;
    qint32 ownerPartId = 1;
    qint32 orderIndex = -1;
    qint32 orderPart = 0;
};

struct SchRoundRectangle
{
    QPoint location;
    QPoint corner;
    qint32 cornerXRadius = 0;
    qint32 cornerYRadius = 0;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 areaColor = kSchNoFill;
    bool isSolid = true;
    qint32 ownerPartId = 1;
    qint32 orderIndex = -1;
    qint32 orderPart = 0;
};

// lineWidth is a width in internal units here; the writer turns it into the width index.
struct SchLine
{
    QPoint location;
    QPoint corner;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 ownerPartId = 1;
};

struct SchArc
{
    QPoint location; // centre
    qint32 radius = 0;
    double startAngle = 0.0;
    double endAngle = 360.0;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 ownerPartId = 1;
    QString orderKind;
    qint32 orderIndex = -1;
    qint32 pathSegment = -1;
    qint32 orderPart = 0;
};

struct SchPolygon
{
    QList<QPointF> vertices;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 areaColor = kSchNoFill;
    bool isSolid = true;
    qint32 ownerPartId = 1;
    qint32 orderIndex = -1;
    qint32 orderPart = 0;
};

struct SchEllipse
{
    QPoint location;
    qint32 radius = 0;
    qint32 secondaryRadius = 0;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 areaColor = kSchNoFill;
    bool isSolid = true;
    qint32 ownerPartId = 1;
    QString orderKind; // "C" circle, "E" ellipse
    qint32 orderIndex = -1;
    qint32 orderPart = 0;
};

struct SchPie
{
    QPoint location;
    qint32 radius = 0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 areaColor = kSchNoFill;
    bool isSolid = true;
    qint32 ownerPartId = 1;
};

struct SchEllipticalArc
{
    QPoint location;
    qint32 radius = 0;
    qint32 secondaryRadius = 0;
    double startAngle = 0.0;
    double endAngle = 360.0;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 areaColor = kSchNoFill;
    qint32 ownerPartId = 1;
    QString orderKind;
    qint32 orderIndex = -1;
    qint32 pathSegment = -1;
    qint32 orderPart = 0;
};

struct SchPolyline
{
    QList<QPointF> vertices;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 ownerPartId = 1;
    qint32 orderIndex = -1;
    qint32 orderPart = 0;
};

// A straight run of a path; written exactly as a polyline.
struct SchPathPolyline
{
    QList<QPointF> vertices;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 ownerPartId = 1;
    QString orderKind = QStringLiteral("PT");
    qint32 orderIndex = -1;
    qint32 pathSegment = -1;
    qint32 orderPart = 0;
};

struct SchBezier
{
    QList<QPointF> controlPoints; // a writable curve has exactly 4
    qint32 lineWidth = 0;
    qint32 color = 0;
    qint32 ownerPartId = 1;
    QString orderKind;
    qint32 orderIndex = -1;
    qint32 pathSegment = -1;
    qint32 orderPart = 0;
};

struct SchIeeeSymbol
{
    qint32 symbol = 0;
    QPoint location;
    qint32 scaleFactor = 1;
    qint32 orientation = 0;
    bool isMirrored = false;
    qint32 lineWidth = 1;
    qint32 color = 0;
    qint32 ownerPartId = 1;
};

struct SchLabel
{
    QPoint location;
    QString text;
    qint32 fontId = 0;     // 0: the writer picks a font by name and size
    double fontSize = 0.0; // mm
    QString fontName;
    bool isBold = false;
    bool isItalic = false;
    QString anchor = QStringLiteral("middle");
    qint32 color = 0;
    bool isVisible = true;
    bool isHidden = false;
    qint32 orientation = 0;
    qint32 ownerPartId = 1;
    bool isPinText = false;
    bool followsPin = false;
    qint32 pinIndex = -1;
    qint32 orderIndex = -1;
    qint32 orderPart = 0;
};

struct SchTextFrame
{
    QPoint location;
    QPoint corner;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 areaColor = 0;
    qint32 textColor = 0;
    QString fontName;
    double fontSize = 0.0; // mm
    bool isBold = false;
    bool isItalic = false;
    qint32 fontId = 0;
    qint32 orientation = 0;
    qint32 alignment = 0;
    qint32 textMargin = 0;
    QString text;
    bool isSolid = false;
    bool showBorder = false;
    bool wordWrap = false;
    bool clipToRect = false;
    bool isTransparent = false;
    qint32 ownerPartId = 1;
};

struct SchImage
{
    QPoint location;
    QPoint corner;
    double rotation = 0.0;
    qint32 lineWidth = 0;
    qint32 lineStyle = 0;
    qint32 color = 0;
    qint32 areaColor = 0;
    QString fileName;
    QByteArray data;
    bool isSolid = false;
    bool isTransparent = false;
    bool showBorder = false;
    bool keepAspect = true;
    bool embedImage = false;
    qint32 ownerPartId = 1;
    qint32 orderIndex = -1;
    qint32 orderPart = 0;
};

struct SchParameter
{
    QString name;
    QString text;
    QPoint location;
    qint32 fontId = 1;
    double fontSize = 0.0; // mm
    qint32 color = 0;
    bool isHidden = false;
    bool isReadOnly = false;
    qint32 orientation = 0;
    qint32 ownerPartId = -1;
};

struct SchImplementation
{
    QString modelName;
    QString modelType; // "PCBLIB", "SIM", "SPICE", "STEP", ...
    QString modelDataKind;
    QString dataFileEntity;
    QMap<QString, QString> modelParameters;
    QMap<QString, QString> pinMap; // component pin designator -> model pin
};

struct SchGraphicOrderEntry
{
    QString kind; // "P", "R", "C", "E", "A", "PL", "PG", "T", "I" or "PT"
    qint32 index = 0;
    qint32 part = 0; // source part number; negative for every part
};

struct AltiumSchComponent
{
    QString name;
    QString description;
    QString designator = QStringLiteral("?");
    qint32 partCount = 1;
    QMap<QString, QString> properties;
    QList<SchParameter> parameters;
    QStringList aliases;
    QList<SchPin> pins;
    QList<SchRectangle> rectangles;
    QList<SchRoundRectangle> roundRectangles;
    QList<SchLine> lines;
    QList<SchArc> arcs;
    QList<SchPolygon> polygons;
    QList<SchEllipse> ellipses;
    QList<SchPie> pies;
    QList<SchEllipticalArc> ellipticalArcs;
    QList<SchPolyline> polylines;
    QList<SchPathPolyline> pathPolylines;
    QList<SchBezier> beziers;
    QList<SchIeeeSymbol> ieeeSymbols;
    QList<SchLabel> labels;
    QList<SchTextFrame> textFrames;
    QList<SchImage> images;
    QList<SchGraphicOrderEntry> graphicOrder;
    QList<SchImplementation> implementations;
};

} // namespace Corvane
