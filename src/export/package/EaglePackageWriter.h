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

// One "package" element for the footprint, named by sanitizeCadName of its name. False, with
// the reason appended to `messages`, for anything the package cannot carry exactly; notes
// (3D models left out, elements on layers Eagle has no counterpart for) are appended too.
// Pads without a number (vias) become pads of their own that no pin connects to.
bool writeEaglePackage(QXmlStreamWriter &xml, const FootprintIr &footprint, QStringList &messages);

// One arc as a curved "wire" in the frame.
bool writeEagleArcWire(QXmlStreamWriter &xml, const IrArc &arc, const EagleFootprintFrame &frame,
                       QStringList &messages);

// The whole "package" element of the footprint as XML text (no declaration), for comparing
// two footprints of one name; empty, with the reason in `messages`, when it is refused.
QByteArray eaglePackageXml(const FootprintIr &footprint, QStringList &messages);

// Copies the elements of an XML fragment made by eaglePackageXml into `xml`.
void copyEagleFragment(QXmlStreamWriter &xml, const QByteArray &fragment);

} // namespace Corvane
