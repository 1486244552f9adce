#pragma once

#include "utils/UnshownText.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QtGlobal>

namespace Corvane {

// One footprint of a .PcbLib library, free of byte layout. Coordinates and sizes are Altium
// internal units (1/10000 mil) in Altium's frame: x to the right, y UPWARD (the builder
// flips the IR's downward y). Angles are degrees, counter-clockwise as seen from the top.

struct AltiumPcbPad
{
    QString name; // pad designator; empty for an unnumbered (mechanical) pad
    qint32 x = 0;
    qint32 y = 0;
    qint32 topXSize = 0;
    qint32 topYSize = 0;
    qint32 midXSize = 0;
    qint32 midYSize = 0;
    qint32 bottomXSize = 0;
    qint32 bottomYSize = 0;
    qint32 holeSize = 0; // drill diameter; 0 for surface pads
    // 1 round, 2 rectangular, 9 rounded rectangle (3 is accepted too)
    quint8 topShape = 1;
    quint8 midShape = 1;
    quint8 bottomShape = 1;
    double rotation = 0.0;
    bool plated = true;
    quint8 layer = 1;          // Altium layer of a surface pad
    bool surfaceMount = false; // otherwise the pad is on the Multi-Layer (74)
    quint8 auxByte1 = 0;
    quint8 auxByte2 = 0;
    qint32 auxInt1 = 0;
    qint32 auxInt2 = 0;
    qint16 auxShort = 4;
    qint32 auxInt3 = 0;
    qint32 auxInt4 = 0;
    qint32 expansionA = 0;
    qint32 expansionB = 0;
    quint8 auxByte3 = 0;
    quint8 holeShape = 0; // 0 round hole, 2 slot
    qint32 slotLength = 0;
    double holeRotation = 0.0;
    quint8 cornerRadiusPercent = 0; // of the smaller side, for shape 9
    bool locked = false;
    bool flag32 = false;
    bool flag64 = false;
    bool flag512 = false;
};

struct AltiumPcbTrack
{
    qint32 x1 = 0;
    qint32 y1 = 0;
    qint32 x2 = 0;
    qint32 y2 = 0;
    qint32 width = 0;
    quint8 layer = 0;
    qint16 trailer = -1;
};

// Counter-clockwise from startAngle to endAngle; a full circle is 0 to 360.
struct AltiumPcbArc
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 radius = 0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    qint32 width = 0;
    quint8 layer = 0;
};

struct AltiumPcbText
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 height = 60000;
    qint32 strokeWidth = 10000;
    double rotation = 0.0;
    bool mirrored = false;
    quint8 layer = 33;
    QString text;
};

// A filled rectangle between two opposite corners.
struct AltiumPcbFill
{
    qint32 x1 = 0;
    qint32 y1 = 0;
    qint32 x2 = 0;
    qint32 y2 = 0;
    double rotation = 0.0;
    quint8 layer = 0;
};

struct AltiumPcbRegion
{
    QList<QPointF> vertices; // internal units (integral values)
    quint8 layer = 1;
    bool boardCutout = false;
    // A keep-out object (the flags word's 0x0200 bit): readers make a rule area of it, not
    // copper.
    bool keepOut = false;
    qint32 kind = 0;
    QString v7LayerName; // empty: the layer's record name
    QString net;
    QString uniqueId;
    QString name;
};

// A 3D body showing an embedded model.
struct AltiumPcbComponentBody
{
    QString v7Layer = QStringLiteral("MECHANICAL1");
    QString name = QStringLiteral("__BODY__");
    qint32 kind = 0;
    qint32 subPolyIndex = -1;
    qint32 unionIndex = 0;
    qint32 arcResolution = 5000;
    bool shapeBased = false;
    qint32 cavityHeight = 0;
    qint32 standoffHeight = 0;
    qint32 overallHeight = 0;
    qint32 color = 8421504;
    double opacity = 1.0;
    qint32 projection = 0;
    QString modelId;
    bool modelEmbedded = true;
    double model2dX = 0.0; // internal units
    double model2dY = 0.0;
    double model2dRotation = 0.0;
    double model3dRotX = 0.0;
    double model3dRotY = 0.0;
    double model3dRotZ = 0.0;
    qint32 model3dDz = 0;
    qint32 modelChecksum = 0;
    QString modelName;
    qint32 modelType = 1;
    QString modelSource = CORVANE_FOR_DATA(QStringLiteral("Undefined"));
    QList<QPointF> outline; // internal units
};

struct AltiumPcbExtendedPrimitive
{
    qint32 primitiveIndex = 0; // counted through pads, tracks, arcs, texts, fills, regions, bodies
    QString objectId;
    QMap<QString, QString> properties;
};

struct AltiumPcbEmbeddedModel
{
    QString name;
    QString id; // shared with the body that shows the model
    QByteArray stepData;
    double rotationX = 0.0; // degrees
    double rotationY = 0.0;
    double rotationZ = 0.0;
    double offsetX = 0.0; // internal units, integral values
    double offsetY = 0.0;
    double offsetZ = 0.0; // millimetres
};

struct PcbBoundingBox
{
    qint64 minX = 0;
    qint64 minY = 0;
    qint64 maxX = 0;
    qint64 maxY = 0;
    bool valid = false;
};

struct AltiumPcbComponent
{
    QString name;
    QString description;
    double height = 0.0; // mm
    QList<AltiumPcbPad> pads;
    QList<AltiumPcbTrack> tracks;
    QList<AltiumPcbArc> arcs;
    QList<AltiumPcbText> texts;
    QList<AltiumPcbFill> fills;
    QList<AltiumPcbRegion> regions;
    QList<AltiumPcbComponentBody> bodies;
    QList<AltiumPcbExtendedPrimitive> extendedPrimitives;
    QList<AltiumPcbEmbeddedModel> embeddedModels;

    // Extent of pad centres (not their sizes), track ends, arc circles, fill corners and
    // region vertices. saturate: region vertices are held to the 64-bit range instead of
    // being cut to 32 bits. Texts, bodies and models never count.
    PcbBoundingBox boundingBox(bool saturate) const;
    // Moves everything but the bodies by (-dx, -dy), embedded model offsets included.
    void translate(qint32 dx, qint32 dy);
};

} // namespace Corvane
