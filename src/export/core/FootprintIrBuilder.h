#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/Model3DIr.h"
#include "model/FootprintData.h"
#include "model/Model3DData.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace Corvane {

// Turns a parsed EasyEDA footprint (10-mil units, y down) into the millimetre footprint IR.
// Pure computation: no I/O, no logging, no shared state; every function may run on any thread.
// x and y are both scaled by 0.254; y is NOT negated and no origin is subtracted, so the IR
// keeps the source's absolute, y-down coordinates.

// Centre form of an EasyEDA arc path. Lengths already scaled, angles in degrees; all zero
// when the path does not describe a usable arc.
struct ArcGeometry
{
    double centerX = 0.0;
    double centerY = 0.0;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0; // may be negative or above 360
};

// The whole conversion; elements keep their source order, list by list.
FootprintIr buildFootprintIr(const FootprintData &footprint);

// The model's placement in millimetres (translation × 0.254 on all three axes), its
// rotations and STEP offset copied, and its loaded OBJ text and STEP bytes.
Model3DIr buildModel3DIr(const Model3DData &model);

// EasyEDA layer id to IR layer; every id without a mapping gives IrLayer::Unknown.
IrLayer irLayerFromEasyeda(int layerId);

// EasyEDA pad shape name (upper-cased, not trimmed) to IR pad shape; unknown names give Rect.
IrPadShape padShapeFromName(const QString &name);

// "x y x y ..." to points, each coordinate multiplied by the scale. A pair with a part that
// is not a number is skipped; a trailing odd part is ignored.
QList<QPointF> parseScaledPointList(const QString &text, double scale);

// An EasyEDA arc path ("M x1 y1 A rx ry rotation large-arc sweep x2 y2") to centre form,
// lengths multiplied by the scale. The radii are never enlarged and ry is not used.
ArcGeometry parseArcPath(const QString &path, double scale);

// Signed angle from the vector u to the vector v, radians in [-pi, pi]; 0 when either is
// (almost) the zero vector.
double signedAngleBetween(double ux, double uy, double vx, double vy);

} // namespace Corvane
