#include "export/horizon/HorizonPadstack.h"

#include "export/core/RightAngle.h"
#include "export/core/WriterMessages.h"
#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonPoolConventions.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

// Copper layers of a through-hole pad: top, the four inner layers, bottom.
constexpr int kThroughCopperLayers[] = {0, -1, -2, -3, -4, -100};

bool sameLength(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

bool usesHorizonPadOutline(const IrPad &pad)
{
    const bool outlineShape = pad.shape == IrPadShape::RoundRect ||
                              pad.shape == IrPadShape::Polygon ||
                              pad.shape == IrPadShape::Trapezoid;
    return outlineShape && pad.polygon.size() >= 3;
}

double horizonPadPlacementAngle(const IrPad &pad)
{
    // A round pad turns to a slot oblique to it, as in our KiCad footprint.
    return usesHorizonPadOutline(pad) ? 0.0 : pad.slotPlacementAngle();
}

QJsonObject writeHorizonPadstack(const IrPad &pad, const QString &padstackUuid,
                                 QStringList &messages)
{
    const int layer = horizonLayerFor(pad.layer, messages, pad.number);
    if (layer == kHorizonRefusedLayer)
        return {};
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
    QString form = QStringLiteral("rectangle");
    QJsonArray params{toHorizonNanometres(width), toHorizonNanometres(height)};
    switch (pad.shape) {
    case IrPadShape::Ellipse:
        if (sameLength(width, height)) {
            form = QStringLiteral("circle");
            params = QJsonArray{toHorizonNanometres(width)};
        } else {
            form = QStringLiteral("obround");
        }
        break;
    case IrPadShape::Oval:
        form = QStringLiteral("obround");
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

    QJsonObject shapes;
    QJsonObject polygons;
    const QString keyPrefix = padstackUuid;
    const QJsonArray vertices = horizonPolygonVertices(points);
    const PadstackPolygonAdder addPolygon{polygons, vertices, keyPrefix};
    const auto shapeAdder = [&](const QString &parameterClass) {
        return PadstackShapeAdder{shapes, keyPrefix, form, parameterClass, params};
    };

    // Copper.
    if (outline) {
        if (through) {
            for (int copper : kThroughCopperLayers)
                addPolygon(QStringLiteral("/copper/") + QString::number(copper), copper);
        } else {
            addPolygon(QStringLiteral("/copper"), layer);
        }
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
    QJsonObject parameterSet;
    QStringList program;
    const ExpandedShapeProgram expandShape{program, pad.size, form};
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
    QJsonObject holes;
    if (through) {
        const bool slot = pad.holeLength > pad.holeDiameter;
        double slotAngle = 0.0;
        if (slot) {
            slotAngle =
                std::fmod(snapToRightAngle(pad.slotAngle() - horizonPadPlacementAngle(pad)), 180.0);
            if (slotAngle < 0.0)
                slotAngle += 180.0;
        }
        QJsonObject hole{
            {QStringLiteral("parameter_class"), QStringLiteral("hole")},
            {QStringLiteral("placement"), horizonPlacement(QPointF(0.0, 0.0), slotAngle, false)},
            {QStringLiteral("plated"), pad.plated},
            {QStringLiteral("shape"), slot ? QStringLiteral("slot") : QStringLiteral("round")}};
        setHorizonNanometres(hole, QStringLiteral("diameter"), pad.holeDiameter);
        setHorizonNanometres(hole, QStringLiteral("length"),
                             pad.holeLength > 0.0 ? pad.holeLength : pad.holeDiameter);
        holes.insert(horizonUuid(QStringLiteral("padstack-hole"), padstackUuid), hole);
    }

    QString type = QStringLiteral("top");
    if (through)
        type = QStringLiteral("through");
    else if (bottom)
        type = QStringLiteral("bottom");

    return QJsonObject{{QStringLiteral("type"), QStringLiteral("padstack")},
                       {QStringLiteral("uuid"), padstackUuid},
                       {QStringLiteral("name"), QStringLiteral("Pad ") + pad.number},
                       {QStringLiteral("padstack_type"), type},
                       {QStringLiteral("parameter_program"), program.join(QLatin1Char('\n'))},
                       {QStringLiteral("parameter_set"), parameterSet},
                       {QStringLiteral("parameters_required"), QJsonArray()},
                       {QStringLiteral("polygons"), polygons},
                       {QStringLiteral("shapes"), shapes},
                       {QStringLiteral("holes"), holes}};
}

QJsonObject writeHorizonHolePadstack(const IrHole &hole, const QString &padstackUuid)
{
    const qint64 diameter = toHorizonNanometres(2.0 * hole.radius);
    const QJsonObject origin = horizonPlacement(QPointF(0.0, 0.0), 0.0, false);
    const QJsonObject drill{{QStringLiteral("diameter"), diameter},
                            {QStringLiteral("length"), diameter},
                            {QStringLiteral("parameter_class"), QStringLiteral("hole")},
                            {QStringLiteral("placement"), origin},
                            {QStringLiteral("plated"), false},
                            {QStringLiteral("shape"), QStringLiteral("round")}};
    const auto mask = [&](int layer) {
        return QJsonObject{{QStringLiteral("form"), QStringLiteral("circle")},
                           {QStringLiteral("layer"), layer},
                           {QStringLiteral("parameter_class"), QStringLiteral("mask")},
                           {QStringLiteral("params"), QJsonArray{diameter}},
                           {QStringLiteral("placement"), origin}};
    };
    const QJsonObject shapes{
        {horizonUuid(QStringLiteral("hole-mask"), padstackUuid + QStringLiteral("/top")), mask(10)},
        {horizonUuid(QStringLiteral("hole-mask"), padstackUuid + QStringLiteral("/bottom")),
         mask(-110)}};
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("padstack")},
                       {QStringLiteral("uuid"), padstackUuid},
                       {QStringLiteral("name"), QStringLiteral("Mounting hole")},
                       {QStringLiteral("padstack_type"), QStringLiteral("mechanical")},
                       {QStringLiteral("parameter_program"), QString()},
                       {QStringLiteral("parameter_set"), QJsonObject()},
                       {QStringLiteral("parameters_required"), QJsonArray()},
                       {QStringLiteral("polygons"), QJsonObject()},
                       {QStringLiteral("shapes"), shapes},
                       {QStringLiteral("holes"),
                        QJsonObject{{horizonUuid(QStringLiteral("hole"), padstackUuid), drill}}}};
}

} // namespace Corvane
