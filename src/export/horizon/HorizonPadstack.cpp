/*
 * Builds the JSON documents of padstacks, for the pads of a footprint and for its mounting holes.
 * A pad's document comes from writePadstackMembers, which draws copper, openings, parameters and
 * drill either from a basic form or from the pad's own outline; usesHorizonPadOutline makes that
 * choice for the drawing and for the placement angle alike. The same members serve two callers:
 * writeHorizonPadstack adds name and identifier for the file, while horizonPadstackContent leaves
 * them out so that pads can be compared. Mounting holes take a shorter path with fixed members and
 * no copper.
 */
#include "export/horizon/HorizonPadstack.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/RightAngle.h"
#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "utils/UnshownText.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

// Copper layers of a through-hole pad: top, the four inner layers, bottom.
constexpr int kThroughCopperLayers[] = {0, -1, -2, -3, -4, -100};

// Equal to within one part in 10^12 of the shorter length, so rounding does not turn a circle into
// an obround. Lengths 1.0 and 1.0000000000001 give about 0.1 <= 1 and match; 1.0 and 1.00001 give
// about 10^7 and do not. Two zeros match, as 0 <= 0 holds.
bool sameLength(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

// Fewer than three points enclose no area; such a pad falls back to a plain rectangle of its size,
// with a note. Other shapes ignore a polygon even when they have one.
bool usesHorizonPadOutline(const IrPad &pad)
{
    const bool outlineShape = pad.shape == IrPadShape::RoundRect ||
                              pad.shape == IrPadShape::Polygon ||
                              pad.shape == IrPadShape::Trapezoid;
    return outlineShape && pad.polygon.size() >= 3;
}

// An outline already holds the turn of its pad, so placing it at an angle would turn it twice.
double horizonPadPlacementAngle(const IrPad &pad)
{
    // A round pad turns to a slot oblique to it, as in our KiCad footprint.
    return usesHorizonPadOutline(pad) ? 0.0 : pad.slotPlacementAngle();
}

namespace {

// A pad's padstack but its name and identifier, as the members of `json` (a document of
// `form`); false when its layer is refused.
bool writePadstackMembers(HorizonJsonText &json, HorizonJsonText::Form form, const IrPad &pad,
                          const QString &padstackUuid, QStringList &messages)
{
    // Looked up before the first member is written, so a refusal leaves json untouched.
    const int layer = horizonLayerFor(pad.layer, messages, pad.number);
    if (layer == kHorizonRefusedLayer)
        return false;
    const bool through = pad.kind == IrPadKind::ThroughHole;
    const bool outline = usesHorizonPadOutline(pad);

    // The outline in Horizon's frame: relative to the pad centre, y up, not turned again.
    QList<QPointF> points;
    if (outline) {
        for (const QPointF &point : pad.polygon)
            points.append(HorizonFootprintFrame::mapRelative(point));
    }

    const double width = pad.size.width();
    const double height = pad.size.height();
    QString shapeForm = QStringLiteral("rectangle");
    // Width and height serve the rectangle and the obround; the circle below replaces them with
    // its diameter alone.
    QList<qint64> params{toHorizonNanometres(width), toHorizonNanometres(height)};
    switch (pad.shape) {
    case IrPadShape::Ellipse:
        // An Ellipse of 1.5 by 1.5 mm becomes a circle with the one parameter 1500000; one of 1.5
        // by 2 mm becomes an obround with both sides kept.
        if (sameLength(width, height)) {
            shapeForm = QStringLiteral("circle");
            params = QList<qint64>{toHorizonNanometres(width)};
        } else {
            shapeForm = QStringLiteral("obround");
        }
        break;
    case IrPadShape::Oval:
        shapeForm = QStringLiteral("obround");
        break;
    case IrPadShape::RoundRect:
        if (!outline)
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages",
                                      "Horizon: IR 未提供圆角半径，Pad %1 按 rectangle 输出"))
                    .arg(pad.number));
        break;
    case IrPadShape::Polygon:
    case IrPadShape::Trapezoid:
        if (!outline)
            messages.append(HorizonMessages::text(
                                QT_TRANSLATE_NOOP("HorizonMessages",
                                                  "Horizon: Pad %1 的自定义形状缺少至少 3 个顶点"))
                                .arg(pad.number));
        break;
    default:
        break;
    }

    // The members of "shapes", "polygons", "parameter_set" and "holes", gathered apart.
    HorizonJsonText shapes(1, form);
    HorizonJsonText polygons(1, form);
    const QString keyPrefix = padstackUuid;
    // The identifiers of polygons and shapes build on this prefix and a suffix, so each suffix
    // below has to differ from the others within one padstack.
    const PadstackPolygonAdder addPolygon{polygons, points, keyPrefix};
    const auto shapeAdder = [&](const QString &parameterClass) {
        return PadstackShapeAdder{shapes, keyPrefix, shapeForm, parameterClass, params};
    };

    // Copper.
    if (outline) {
        // A through-hole pad has copper on all six layers of the list, so its outline is written
        // six times, with the layer number in the suffix to keep the copies apart.
        if (through) {
            for (int copper : kThroughCopperLayers)
                addPolygon(QStringLiteral("/copper/") + QString::number(copper), copper);
        } else {
            addPolygon(QStringLiteral("/copper"), layer);
        }
        // This note comes with every outline pad, and because it names the pad,
        // planHorizonPadstacks does not reuse the content of such pads by their inputs.
        messages.append(
            HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages",
                                  "Horizon: Pad %1 的自定义轮廓已写入 padstack polygon"))
                .arg(pad.number));
    } else if (through) {
        const PadstackShapeAdder addCopper = shapeAdder(QStringLiteral("copper"));
        for (int copper : kThroughCopperLayers)
            addCopper(QStringLiteral("/copper/") + QString::number(copper), copper);
    } else {
        shapeAdder(QStringLiteral("pad"))(QStringLiteral("/copper"), layer);
    }

    // Mask and paste openings.
    const auto addOpening = [&](const QString &suffix, int openingLayer,
                                const QString &parameterClass) {
        if (outline)
            addPolygon(suffix, openingLayer, parameterClass);
        else
            shapeAdder(parameterClass)(suffix, openingLayer);
    };
    // Any layer but -100 counts as top from here on. Through-hole pads do not ask for a side: they
    // open the mask on both faces and get no paste, whatever pasteEnabled says.
    const bool bottom = layer == -100;
    if (through) {
        if (pad.maskEnabled) {
            addOpening(QStringLiteral("/mask/top"), 10, QStringLiteral("mask"));
            addOpening(QStringLiteral("/mask/bottom"), -110, QStringLiteral("mask"));
        }
    } else {
        if (pad.maskEnabled)
            addOpening(QStringLiteral("/mask"), bottom ? -110 : 10, QStringLiteral("mask"));
        if (pad.pasteEnabled)
            addOpening(QStringLiteral("/paste"), bottom ? -130 : 30, QStringLiteral("paste"));
    }

    // Parameters and the program that applies them.
    HorizonJsonText parameterSet(1, form);
    QStringList program;
    const ExpandedShapeProgram expandShape{program, pad.size, shapeForm};
    // The tag has to be the parameter class given to the opening above, and the parameter the name
    // stored in parameterSet, since the program ties the two together. Each step is added under
    // the same condition as its opening, so the program does not address a shape that is absent.
    const auto expand = [&](const QString &tag, const QString &parameter, bool shrink) {
        if (outline)
            appendExpandedPolygonProgram(program, tag, parameter, shrink, points);
        else
            expandShape(tag, parameter, shrink);
    };
    if (pad.maskEnabled) {
        setHorizonNanometres(parameterSet, QStringLiteral("solder_mask_expansion"),
                             pad.maskExpansion);
        expand(QStringLiteral("mask"), QStringLiteral("solder_mask_expansion"), false);
    }
    if (!through && pad.pasteEnabled) {
        setHorizonNanometres(parameterSet, QStringLiteral("paste_mask_contraction"),
                             pad.pasteExpansion);
        expand(QStringLiteral("paste"), QStringLiteral("paste_mask_contraction"), true);
    }

    // The drill. A slot lies along its own axis, measured from the pad as placed.
    HorizonJsonText holes(1, form);
    if (through) {
        // A length no greater than the diameter, 0 included, means a round drill, whose angle
        // stays 0.
        const bool slot = pad.holeLength > pad.holeDiameter;
        double slotAngle = 0.0;
        if (slot) {
            // A slot looks the same after half a turn, so its angle is brought into the range from
            // 0 to below 180 and equal slots give equal text. A slot at 90 on a pad placed at 180
            // gives -90, which fmod keeps negative, and then 90. Snapping comes first, so a value
            // just short of 180 ends as 0.
            slotAngle =
                std::fmod(snapToRightAngle(pad.slotAngle() - horizonPadPlacementAngle(pad)), 180.0);
            if (slotAngle < 0.0)
                slotAngle += 180.0;
        }
        holes.beginObject(horizonUuid(QStringLiteral("padstack-hole"), padstackUuid));
        setHorizonNanometres(holes, QStringLiteral("diameter"), pad.holeDiameter);
        setHorizonNanometres(holes, QStringLiteral("length"),
                             pad.holeLength > 0.0 ? pad.holeLength : pad.holeDiameter);
        holes.string(QStringLiteral("parameter_class"), u"hole");
        writeHorizonPlacement(holes, QPointF(0.0, 0.0), slotAngle, false);
        holes.boolean(QStringLiteral("plated"), pad.plated);
        holes.string(QStringLiteral("shape"), slot ? u"slot" : u"round");
        holes.end();
    }

    QString type = QStringLiteral("top");
    if (through)
        type = QStringLiteral("through");
    else if (bottom)
        type = QStringLiteral("bottom");

    // In key order.
    json.object(QStringLiteral("holes"), std::move(holes));
    json.string(QStringLiteral("padstack_type"), type);
    json.string(QStringLiteral("parameter_program"), program.join(QLatin1Char('\n')));
    json.object(QStringLiteral("parameter_set"), std::move(parameterSet));
    json.beginArray(QStringLiteral("parameters_required"));
    json.end();
    json.object(QStringLiteral("polygons"), std::move(polygons));
    json.object(QStringLiteral("shapes"), std::move(shapes));
    json.string(QStringLiteral("type"), u"padstack");
    return true;
}

// The identifier that horizonPadstackContent writes its padstacks with.
const QString kStandInPadstack = QStringLiteral("00000000-0000-0000-0000-000000000000");

} // namespace

QByteArray writeHorizonPadstack(const IrPad &pad, const QString &padstackUuid, const QString &name,
                                QStringList &messages)
{
    HorizonJsonText json;
    if (!writePadstackMembers(json, HorizonJsonText::Form::Indented, pad, padstackUuid, messages))
        return {};
    json.string(QStringLiteral("name"), name);
    json.string(QStringLiteral("uuid"), padstackUuid);
    return std::move(json).document();
}

// The identifiers inside the document derive from one fixed padstack identifier, so pads that
// differ only in number and position give the same bytes. The text goes into the identifier of a
// shared padstack, so its layout matters beyond the comparison.
QByteArray horizonPadstackContent(const IrPad &pad, QStringList &messages)
{
    HorizonJsonText json(0, HorizonJsonText::Form::Compact);
    if (!writePadstackMembers(json, HorizonJsonText::Form::Compact, pad, kStandInPadstack,
                              messages))
        return {};
    return std::move(json).document();
}

// A cheap key for pads that are sure to give the same content. Each field that
// writePadstackMembers comes to depend on has to be added here, or differing pads would receive
// one padstack. The number is left out because it appears only in notes, and pads with notes are
// not reused.
QByteArray horizonPadstackInputs(const IrPad &pad)
{
    QByteArray inputs;
    inputs.reserve(128);
    // Values are added one at a time because the bytes of a whole struct would include padding,
    // which may differ between equal pads. The key is good only within the running program.
    const auto add = [&inputs](const auto &value) {
        inputs.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    const auto addPoints = [&](const QList<QPointF> &points) {
        // The count goes first so that the end of one list cannot be read as the start of the next
        // values.
        add(points.size());
        for (const QPointF &point : points) {
            add(point.x());
            add(point.y());
        }
    };
    add(pad.shape);
    add(pad.kind);
    add(pad.size.width());
    add(pad.size.height());
    add(pad.layer);
    add(pad.rotation);
    add(pad.holeDiameter);
    add(pad.holeLength);
    addPoints(pad.holePoints);
    add(pad.plated);
    add(pad.maskExpansion);
    add(pad.pasteExpansion);
    add(pad.maskEnabled);
    add(pad.pasteEnabled);
    addPoints(pad.polygon);
    return inputs;
}

// The hole is not plated and has no copper, just a mask opening of the drill's own diameter on
// each face. A radius of 1.6 mm gives 3200000 for diameter and length alike.
QByteArray writeHorizonHolePadstack(const IrHole &hole, const QString &padstackUuid)
{
    const qint64 diameter = toHorizonNanometres(2.0 * hole.radius);
    HorizonJsonText json;
    json.beginObject(QStringLiteral("holes"));
    json.beginObject(horizonUuid(QStringLiteral("hole"), padstackUuid));
    json.integer(QStringLiteral("diameter"), diameter);
    json.integer(QStringLiteral("length"), diameter);
    json.string(QStringLiteral("parameter_class"), u"hole");
    writeHorizonPlacement(json, QPointF(0.0, 0.0), 0.0, false);
    json.boolean(QStringLiteral("plated"), false);
    json.string(QStringLiteral("shape"), u"round");
    json.end();
    json.end();
    // Goes between holes and shapes because its members, from name to polygons, sort there in key
    // order.
    writeHorizonFixedPadstackMembers(json, CORVANE_FOR_DATA(u"Mounting hole"), u"mechanical");
    json.beginObject(QStringLiteral("shapes"));
    // The suffixes /top and /bottom keep the two openings from sharing one identifier.
    writeHorizonRoundShape(
        json, horizonUuid(QStringLiteral("hole-mask"), padstackUuid + QLatin1String("/top")), 10,
        u"mask", diameter);
    writeHorizonRoundShape(
        json, horizonUuid(QStringLiteral("hole-mask"), padstackUuid + QLatin1String("/bottom")),
        -110, u"mask", diameter);
    json.end();
    json.string(QStringLiteral("type"), u"padstack");
    json.string(QStringLiteral("uuid"), padstackUuid);
    return std::move(json).document();
}

// Writes the members that do not depend on size, with an empty program and no parameters, so the
// shapes of such a padstack keep the sizes they are written with.
void writeHorizonFixedPadstackMembers(HorizonJsonText &json, QStringView name, QStringView type)
{
    json.string(QStringLiteral("name"), name);
    json.string(QStringLiteral("padstack_type"), type);
    json.string(QStringLiteral("parameter_program"), QString());
    json.beginObject(QStringLiteral("parameter_set"));
    json.end();
    json.beginArray(QStringLiteral("parameters_required"));
    json.end();
    json.beginObject(QStringLiteral("polygons"));
    json.end();
}

// A circle takes its diameter as the single entry of params, and it is placed at the padstack's
// centre without a turn.
void writeHorizonRoundShape(HorizonJsonText &json, const QString &uuid, int layer,
                            QStringView parameterClass, qint64 diameter)
{
    json.beginObject(uuid);
    json.string(QStringLiteral("form"), u"circle");
    json.integer(QStringLiteral("layer"), layer);
    json.string(QStringLiteral("parameter_class"), parameterClass);
    json.beginArray(QStringLiteral("params"));
    json.integer(diameter);
    json.end();
    writeHorizonPlacement(json, QPointF(0.0, 0.0), 0.0, false);
    json.end();
}

} // namespace Corvane
