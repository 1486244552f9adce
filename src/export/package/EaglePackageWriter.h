#pragma once

#include "export/core/FootprintIr.h"

#include <QPointF>
#include <QStringList>

class QXmlStreamWriter;

namespace Corvane {

// Where an Eagle package puts a footprint: relative to the centre of the footprint's bounds
// (the anchor of our KiCad footprints), with y negated, because the footprint records are
// y down and Eagle is y up. Every package coordinate goes through point(); angles keep their
// value (Eagle's counter-clockwise y-up angle draws like the record's angle on a y-down
// board), while an arc's turning sense flips with the axis.
struct EagleFootprintFrame
{
    double anchorX = 0.0; // mm, in the record's y-down frame
    double anchorY = 0.0;

    static EagleFootprintFrame of(const FootprintIr &footprint);

    QPointF point(double x, double y) const { return QPointF(x - anchorX, anchorY - y); }
    QPointF point(const QPointF &p) const { return point(p.x(), p.y()); }
};

// The tests of the package of `footprint`, made without writing it: false, with the reason
// last in `messages`, for anything the package cannot carry exactly. Notes (3D models left
// out, elements on layers Eagle has no counterpart for) are appended too, in the order a
// written package meets them. Pads without a number (vias) become pads of their own that no
// pin connects to. Only reads its arguments: safe on several threads at once.
bool checkEaglePackage(const FootprintIr &footprint, QStringList &messages);

// The "package" element of a footprint that passed checkEaglePackage, named by
// sanitizeCadName of its name.
void writeEaglePackage(QXmlStreamWriter &xml, const FootprintIr &footprint);

} // namespace Corvane
