#pragma once

#include "export/core/FootprintIr.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Corvane {

class HorizonJsonText;

// Padstack documents of a Horizon pool ("padstacks/<footprint>-<pad key>.json").
//
// A padstack is drawn at angle 0 in Horizon's frame (y up): the package pad that places it
// carries the pad's rotation, and Horizon composes the two. A custom outline already holds
// its orientation, so its pad is placed at angle 0 (see horizonPadPlacementAngle).

// Whether the pad is drawn from its own outline (roundrect, polygon or trapezoid pads with at
// least three outline points) rather than from a shape of its size.
bool usesHorizonPadOutline(const IrPad &pad);

// The angle (degrees) of the package pad that places this pad's padstack.
double horizonPadPlacementAngle(const IrPad &pad);

// The padstack document of one pad, named `name`, or an empty text when its layer is refused
// (KeepOut). Notes and refusals are appended to messages.
QByteArray writeHorizonPadstack(const IrPad &pad, const QString &padstackUuid, const QString &name,
                                QStringList &messages);

// What decides a pad's padstack apart from its name and identifier: the compact text of its
// document without those two members, written with one stand-in identifier (from which the
// keys of its shapes, polygons and holes derive). Two pads whose padstacks would be the same
// but for name and identifier give the same bytes. Empty, as above, when its layer is refused;
// the notes of the pad are appended to messages.
QByteArray horizonPadstackContent(const IrPad &pad, QStringList &messages);

// The fields of a pad that its padstack is made of, as bytes: all but its place, number, net
// and lock. Two pads of the same inputs have the same padstack content, and get notes from
// horizonPadstackContent either both or neither (the notes name the pad).
QByteArray horizonPadstackInputs(const IrPad &pad);

// The mechanical padstack document of a mounting hole: an unplated round drill of twice the IR
// radius with a mask opening of the same size on both sides.
QByteArray writeHorizonHolePadstack(const IrHole &hole, const QString &padstackUuid);

// The members of a padstack of fixed shapes (no program, no parameters, no polygons) but its
// holes, shapes, type and uuid: its name and padstack type.
void writeHorizonFixedPadstackMembers(HorizonJsonText &json, QStringView name, QStringView type);

// A round shape of `diameter` nm at the padstack's origin, of `layer` and parameter class
// `parameterClass`, as the member `uuid` of the padstack's "shapes".
void writeHorizonRoundShape(HorizonJsonText &json, const QString &uuid, int layer,
                            QStringView parameterClass, qint64 diameter);

} // namespace Corvane
