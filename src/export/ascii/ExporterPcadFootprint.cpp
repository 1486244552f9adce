/*
 * Turns footprints into an ACCEL_ASCII pattern library in millimetres. writePatternLibrary takes
 * the footprints one at a time: it validates each, plans its layers, registers the pad and via
 * styles its pads need, then writes the pattern that refers to those styles by name. Text collects
 * in three spools that must be joined in the order pads, vias, patterns, because the pad spool
 * starts with the file header and the pattern spool ends with the bracket that closes the library.
 * Building text, writing a file and checking a single part all run through that one function and
 * differ only in its flags and in what becomes of the spools. The first refusal ends the run, with
 * its reason in the message list.
 */
#include "export/ascii/ExporterPcadFootprint.h"

#include "core/i18n/WriterMessages.h"
#include "export/ascii/AsciiSpool.h"
#include "export/ascii/AsciiText.h"
#include "export/core/CadName.h"
#include "export/core/IrNumberCheck.h"
#include "export/core/RightAngle.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <cmath>

namespace Corvane {

namespace {

const QString kEmptyList =
    PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 没有可导出的封装"));

// Decides whether an unmapped layer is fatal: planLayers refuses copper but merely leaves out the
// rest. A copper layer missing from this list would fall to the default and be dropped with a note
// instead of failing the export.
bool isCopper(IrLayer layer)
{
    switch (layer) {
    case IrLayer::TopCopper:
    case IrLayer::BottomCopper:
    case IrLayer::InnerCopper1:
    case IrLayer::InnerCopper2:
    case IrLayer::InnerCopper3:
    case IrLayer::InnerCopper4:
    case IrLayer::MultiLayer:
        return true;
    default:
        return false;
    }
}

// Seventeen significant digits keep any two different doubles apart, so a signature never merges
// sizes that differ. For example, 0.3 gives 0.29999999999999999 while 0.1 + 0.2 gives
// 0.30000000000000004.
QString signatureNumber(double value)
{
    return QString::number(value, 'g', 17);
}

// A pad with an empty number stands for a via: it joins no pin, so it is written as a
// pattern via, not as a pad.
bool isVia(const IrPad &pad)
{
    return pad.number.isEmpty() && pad.kind == IrPadKind::ThroughHole;
}

// Writes one pattern in the file's frame: millimetres relative to the anchor, y up.
class PatternWriter
{
public:
    // The string is held by reference, so it must outlive the writer, and text the caller appends
    // to it directly lands in sequence with what the writer adds.
    PatternWriter(QString &out, QPointF anchor)
        : m_out(out)
        , m_anchor(anchor)
    {}

    // For sizes, widths and radii, which must not be shifted by the anchor. Positions go through
    // x(), y() or point() instead.
    static QString length(double mm) { return asciiFixed(mm, 6); }
    static QString angle(double degrees) { return asciiFixed(degrees, 3); }
    QString x(double mm) const { return length(mm - m_anchor.x()); }
    // The IR has y down, hence the negation after the anchor is subtracted. With the anchor at
    // (10, 5), the point (12, 8) becomes x 2 and y -3.
    QString y(double mm) const { return length(-(mm - m_anchor.y())); }
    QString point(const QPointF &p) const
    {
        return QStringLiteral(" (pt ") + x(p.x()) + QLatin1Char(' ') + y(p.y()) + QLatin1Char(')');
    }

    // Leaves a bracket open, so each call needs a matching close() once the element is written.
    void open(int layer)
    {
        m_out += QStringLiteral("      (layerContents (layerNumRef %1)\n").arg(layer);
    }
    void close() { m_out += QStringLiteral("      )\n"); }

    // Writes a polyline as separate two-point lines inside one layer group, so n points give n - 1
    // lines. Fewer than two points would leave an empty group; callers test the count first.
    void lines(const QList<QPointF> &points, double width, int layer)
    {
        open(layer);
        for (qsizetype i = 1; i < points.size(); ++i)
            m_out += QStringLiteral("        (line") + point(points.at(i - 1)) +
                     point(points.at(i)) + QStringLiteral(" (width ") + length(width) +
                     QStringLiteral("))\n");
        close();
    }

    QString &m_out;
    QPointF m_anchor;
};

// What the checks settle about one footprint before its text is made. The name and the left-out
// layers are filled during the checks, the anchor only when text is wanted.
struct PatternPlan
{
    QString name;      // sanitized
    QPointF anchor;    // IR point at the pattern's origin
    QSet<IrLayer> off; // non-copper layers left out
};

// Counts, per unmapped layer, the elements of the footprint that would be written; refuses
// copper on an unmapped layer. Adds one note per left-out layer.
bool planLayers(const FootprintIr &footprint, PatternPlan &plan, QStringList &messages)
{
    // Keyed by the layer's integer value, so the notes come out in ascending layer order whatever
    // order the elements have. Three tracks on one unmapped layer give a single note with the
    // count 3.
    QMap<int, int> omitted;
    bool copperRefused = false;
    // The conditions around the calls to this lambda must match those in writeLayerContents. A
    // one-point track or a hidden text is never written, so it must neither refuse the footprint
    // nor be counted as left out.
    const auto visit = [&](IrLayer layer) {
        if (ExporterPcadFootprint::layerNumber(layer) != 0)
            return;
        if (isCopper(layer)) {
            copperRefused = true;
            return;
        }
        omitted[static_cast<int>(layer)] += 1;
    };
    for (const IrTrack &track : footprint.tracks) {
        if (track.points.size() >= 2)
            visit(track.layer);
    }
    for (const IrCircle &circle : footprint.circles)
        visit(circle.layer);
    for (const IrArc &arc : footprint.arcs)
        visit(arc.layer);
    for (const IrRectangle &rectangle : footprint.rectangles)
        visit(rectangle.layer);
    for (const IrSolidRegion &region : footprint.solidRegions) {
        if (region.points.size() >= 3)
            visit(region.layer);
    }
    for (const IrOutline &outline : footprint.outlines) {
        if (outline.points.size() >= 2)
            visit(outline.layer);
    }
    for (const IrText &text : footprint.texts) {
        if (text.visible && !text.text.isEmpty())
            visit(text.layer);
    }
    // Tested once all elements have been visited and before any note is added, so a refused
    // footprint reports the copper problem without a list of omitted graphics.
    if (copperRefused) {
        messages.append(PcadMessages::text(
            QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 图元使用无法映射的 IR 图层")));
        return false;
    }
    for (auto it = omitted.cbegin(); it != omitted.cend(); ++it) {
        plan.off.insert(static_cast<IrLayer>(it.key()));
        messages.append(
            PcadMessages::text(
                QT_TRANSLATE_NOOP("PcadMessages",
                                  "P-CAD: 封装 %1 中 IR 图层 %2 上的 %3 个非铜图元没有对应的 "
                                  "P-CAD 图层，已略去"))
                .arg(footprint.name)
                .arg(it.key())
                .arg(it.value()));
    }
    return true;
}

// Stops at the first problem and adds one message for it. A true result is what the later steps
// rely on: each pad has a writable shape and finite numbers, and each SMD pad lies on top or
// bottom copper.
bool validatePattern(const FootprintIr &footprint, QStringList &messages)
{
    // The name is tested after sanitizing, since that form is what the pattern is called; a name
    // that is not empty can still end up empty.
    if (sanitizeCadName(footprint.name).isEmpty()) {
        messages.append(
            PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 封装名称清洗后为空")));
        return false;
    }
    if (!isAsciiText(footprint.name)) {
        messages.append(
            PcadMessages::text(
                QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 封装名称必须是 ASCII，无法安全编码：%1"))
                .arg(footprint.name));
        return false;
    }
    if (!footprint.holes.isEmpty()) {
        messages.append(
            PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages",
                                                 "P-CAD: 封装 %1 含独立安装孔，当前 Pattern "
                                                 "输出无法表达无编号机械孔"))
                .arg(footprint.name));
        return false;
    }
    // Only a note: models do not stop the pattern from being written.
    if (!footprint.models.isEmpty())
        messages.append(
            PcadMessages::text(
                QT_TRANSLATE_NOOP("PcadMessages",
                                  "P-CAD: Pattern ASCII 不包含三维模型关联，将由独立三维阶段"
                                  "输出 %1 个模型"))
                .arg(footprint.models.size()));
    for (const IrPad &pad : footprint.pads) {
        // An empty number is accepted only for a through-hole pad, which is then written as a via.
        // An SMD pad without a number is refused.
        if ((pad.number.isEmpty() && !isVia(pad)) || !isAsciiText(pad.number)) {
            messages.append(
                PcadMessages::text(
                    QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 焊盘编号必须为非空 ASCII 文本：%1"))
                    .arg(pad.number));
            return false;
        }
        // Must come before the slot test below: a NaN hole length compares false with > 0.0 and
        // would pass there as a round hole.
        if (!std::isfinite(pad.x) || !std::isfinite(pad.y) || !std::isfinite(pad.size.width()) ||
            !std::isfinite(pad.size.height()) || !std::isfinite(pad.holeDiameter) ||
            !std::isfinite(pad.holeLength) || !std::isfinite(pad.rotation)) {
            messages.append(
                PcadMessages::text(
                    QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 焊盘 %1 包含非法坐标、尺寸或孔参数"))
                    .arg(pad.number));
            return false;
        }
        if (pad.holeLength > 0.0) {
            messages.append(
                PcadMessages::text(
                    QT_TRANSLATE_NOOP("PcadMessages",
                                      "P-CAD: 焊盘 %1 的槽孔当前没有可靠的 ASCII Pad Style 映射"))
                    .arg(pad.number));
            return false;
        }
        // writePadStyle picks layer 2 for bottom copper and layer 1 for anything else, so an SMD
        // pad on an inner or multi-layer value has to be stopped here or it would land on the top
        // side.
        if (pad.kind == IrPadKind::Smd && pad.layer != IrLayer::TopCopper &&
            pad.layer != IrLayer::BottomCopper) {
            messages.append(
                PcadMessages::text(
                    QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: SMD 焊盘 %1 使用无法映射的铜层"))
                    .arg(pad.number));
            return false;
        }
        // Called for its verdict: an empty result means the shape has no counterpart, and the
        // reason is already in the messages.
        if (ExporterPcadFootprint::padShapeType(pad, messages).isEmpty())
            return false;
    }
    // Hidden texts are passed over because writeLayerContents does not write them, so their
    // characters cannot matter.
    for (const IrText &text : footprint.texts) {
        if (text.visible && !isAsciiText(text.text)) {
            messages.append(
                PcadMessages::text(
                    QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 文本必须是 ASCII，无法安全编码：%1"))
                    .arg(text.text));
            return false;
        }
    }
    return true;
}

// The key under which pads share a style. A plated 1.5 by 0.5 rectangle without a hole gives
// "Rect|1.5|0.5|0|0|1|" followed by its layer value. Position and rotation are left out because
// they are written with each pad, not in the style.
QString padSignature(const IrPad &pad, const QString &shapeType)
{
    return QStringList{shapeType,
                       signatureNumber(pad.size.width()),
                       signatureNumber(pad.size.height()),
                       signatureNumber(pad.holeDiameter),
                       signatureNumber(pad.holeLength),
                       pad.plated ? QStringLiteral("1") : QStringLiteral("0"),
                       QString::number(static_cast<int>(pad.layer))}
        .join(QLatin1Char('|'));
}

QString viaSignature(const IrPad &pad)
{
    return QStringList{signatureNumber(pad.size.width()), signatureNumber(pad.size.height()),
                       signatureNumber(pad.holeDiameter)}
        .join(QLatin1Char('|'));
}

// Fills the one block that pad and via styles have in common; the element and type keywords are
// passed in because they differ between the two. The last arg call replaces %3 to %6 in one pass,
// so a percent sign in one of its values is not taken for a marker.
QString shapeBlock(int layer, const QString &element, const QString &typeKey,
                   const QString &shapeType, const QSizeF &size)
{
    return QStringLiteral("          (%1\n"
                          "            (layerNumRef %2)\n"
                          "            (%3 %4)\n"
                          "            (shapeWidth %5)\n"
                          "            (shapeHeight %6)\n"
                          "          )\n")
        .arg(element)
        .arg(layer)
        .arg(typeKey, shapeType, PatternWriter::length(size.width()),
             PatternWriter::length(size.height()));
}

// The style carries size, hole and plating; the pad that refers to it adds number, position and
// rotation. Expects a pad that validatePattern has accepted.
void writePadStyle(QString &out, const QString &name, const IrPad &pad, const QString &shapeType)
{
    const bool throughHole = pad.kind == IrPadKind::ThroughHole;
    out += QStringLiteral("    (padStyleDef ") + quoteCadString(name) + QLatin1Char('\n');
    // An SMD pad gets a hole of 0 whatever its holeDiameter field holds.
    out += QStringLiteral("      (holeDiam ") +
           PatternWriter::length(throughHole ? pad.holeDiameter : 0.0) + QStringLiteral(")\n");
    out += QStringLiteral("      (isHolePlated ") +
           (pad.plated ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(")\n");
    const QString padShape = QStringLiteral("padShape");
    const QString typeKey = QStringLiteral("padShapeType");
    // A through-hole pad needs its shape on both outer copper layers, 1 and 2 as in layerNumber;
    // an SMD pad gets just the one for its side.
    if (throughHole) {
        out += shapeBlock(1, padShape, typeKey, shapeType, pad.size);
        out += shapeBlock(2, padShape, typeKey, shapeType, pad.size);
    } else {
        const int layer = pad.layer == IrLayer::BottomCopper ? 2 : 1;
        out += shapeBlock(layer, padShape, typeKey, shapeType, pad.size);
    }
    out += QStringLiteral("    )\n");
}

// Repeats the two-sided layout of a through-hole pad style with the via keywords, and without a
// plating entry.
void writeViaStyle(QString &out, const QString &name, const IrPad &via, const QString &shapeType)
{
    out += QStringLiteral("    (viaStyleDef ") + quoteCadString(name) + QLatin1Char('\n');
    out += QStringLiteral("      (holeDiam ") + PatternWriter::length(via.holeDiameter) +
           QStringLiteral(")\n");
    const QString viaShape = QStringLiteral("viaShape");
    const QString typeKey = QStringLiteral("viaShapeType");
    out += shapeBlock(1, viaShape, typeKey, shapeType, via.size);
    out += shapeBlock(2, viaShape, typeKey, shapeType, via.size);
    out += QStringLiteral("    )\n");
}

// Writes the graphics of a footprint kind by kind, each element in a layer group of its own. It
// reports nothing: whatever it skips was either noted by planLayers or has too little content to
// draw.
void writeLayerContents(PatternWriter &w, const FootprintIr &footprint, const PatternPlan &plan)
{
    // Zero means the element is not written. Copper cannot give zero here, since planLayers has
    // already refused a footprint with copper graphics on an unmapped layer.
    const auto number = [&plan](IrLayer layer) {
        return plan.off.contains(layer) ? 0 : ExporterPcadFootprint::layerNumber(layer);
    };
    for (const IrTrack &track : footprint.tracks) {
        if (track.points.size() >= 2 && number(track.layer) != 0)
            w.lines(track.points, track.width, number(track.layer));
    }
    for (const IrCircle &circle : footprint.circles) {
        if (number(circle.layer) == 0)
            continue;
        w.open(number(circle.layer));
        w.m_out += QStringLiteral("        (circle") +
                   w.point(QPointF(circle.centerX, circle.centerY)) + QStringLiteral(" (radius ") +
                   PatternWriter::length(circle.radius) + QStringLiteral(") (width ") +
                   PatternWriter::length(circle.width) + QStringLiteral("))\n");
        w.close();
    }
    for (const IrArc &arc : footprint.arcs) {
        if (number(arc.layer) == 0)
            continue;
        // IR angles grow clockwise on the y-down board; with y up the same points are met
        // counter-clockwise from the negated larger angle.
        const double sweep = std::abs(arc.endAngle - arc.startAngle);
        // For an arc from 30 to 120 degrees the sweep is 90 and the start is -120, which becomes
        // 240; the arc then ends at 330, the mirrored 30. fmod keeps the sign of its first
        // operand, so a negative result has to be lifted by a full turn. The sweep is not reduced,
        // so 0 to 360 remains a full circle.
        double start = std::fmod(-std::max(arc.startAngle, arc.endAngle), 360.0);
        if (start < 0.0)
            start += 360.0;
        w.open(number(arc.layer));
        w.m_out += QStringLiteral("        (arc") + w.point(QPointF(arc.centerX, arc.centerY)) +
                   QStringLiteral(" (radius ") + PatternWriter::length(arc.radius) +
                   QStringLiteral(") (startAngle ") + PatternWriter::angle(start) +
                   QStringLiteral(") (sweepAngle ") + PatternWriter::angle(sweep) +
                   QStringLiteral(") (width ") + PatternWriter::length(arc.width) +
                   QStringLiteral("))\n");
        w.close();
    }
    for (const IrRectangle &rectangle : footprint.rectangles) {
        if (number(rectangle.layer) == 0)
            continue;
        const QRectF &r = rectangle.rect;
        const QPointF topLeft(r.x(), r.y());
        const QPointF topRight(r.x() + r.width(), r.y());
        const QPointF bottomRight(r.x() + r.width(), r.y() + r.height());
        const QPointF bottomLeft(r.x(), r.y() + r.height());
        // The first corner is repeated at the end: lines() does not close a shape, and without the
        // fifth point the left side would be missing.
        w.lines({topLeft, topRight, bottomRight, bottomLeft, topLeft}, rectangle.strokeWidth,
                number(rectangle.layer));
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        if (region.points.size() < 3 || number(region.layer) == 0)
            continue;
        w.open(number(region.layer));
        // The points go into a single pcbPoly in their given order; no closing point is added to
        // the list.
        QString points;
        for (const QPointF &point : region.points)
            points += w.point(point);
        w.m_out += QStringLiteral("        (pcbPoly") + points + QStringLiteral(")\n");
        w.close();
    }
    for (const IrOutline &outline : footprint.outlines) {
        if (outline.points.size() >= 2 && number(outline.layer) != 0)
            w.lines(outline.points, outline.width, number(outline.layer));
    }
    for (const IrText &text : footprint.texts) {
        if (!text.visible || text.text.isEmpty() || number(text.layer) == 0)
            continue;
        w.open(number(text.layer));
        w.m_out += QStringLiteral("        (text ") + quoteCadString(text.text) + QLatin1Char('\n');
        w.m_out += QStringLiteral("          (pt ") + w.x(text.x) + QLatin1Char(' ') + w.y(text.y) +
                   QStringLiteral(")\n");
        w.m_out += QStringLiteral("          (rotation ") + PatternWriter::angle(text.rotation) +
                   QStringLiteral(")\n");
        w.m_out += QStringLiteral("          (isFlipped ") +
                   (text.mirrored ? QStringLiteral("True") : QStringLiteral("False")) +
                   QStringLiteral(")\n");
        w.m_out += QStringLiteral("        )\n");
        w.close();
    }
}

} // namespace

// Leaves the library bracket open for the styles and patterns that follow; writePatternLibrary
// closes it after the last pattern. An empty library name is replaced, so the header has a name
// even for a check, which passes none.
QString ExporterPcadFootprint::fileHeader(const QString &libraryName)
{
    return QStringLiteral("ACCEL_ASCII ") +
           quoteCadString(libraryName.isEmpty() ? QStringLiteral("Corvane") : libraryName) +
           QStringLiteral("\n\n"
                          "  (asciiHeader\n"
                          "    (asciiVersion 4 0)\n"
                          "    (fileUnits MM)\n"
                          "  )\n"
                          "  (library\n");
}

// Zero stands for "no counterpart" and is not a layer of the file. A layer added here is at once
// written instead of left out, as planLayers and writeLayerContents both ask this function. Inner
// copper and the multi-layer value give zero, so graphics on them are refused.
int ExporterPcadFootprint::layerNumber(IrLayer layer)
{
    switch (layer) {
    case IrLayer::TopCopper:
        return 1;
    case IrLayer::BottomCopper:
        return 2;
    case IrLayer::BoardOutline:
        return 3;
    case IrLayer::TopMask:
        return 4;
    case IrLayer::BottomMask:
        return 5;
    case IrLayer::TopSilk:
        return 6;
    case IrLayer::BottomSilk:
        return 7;
    case IrLayer::TopPaste:
        return 8;
    case IrLayer::BottomPaste:
        return 9;
    case IrLayer::TopAssembly:
        return 10;
    case IrLayer::BottomAssembly:
        return 11;
    default:
        return 0;
    }
}

// Gives the shape keyword, or a null string plus a message when the shape cannot be written
// without loss. Each failing call adds its message again, so later callers that only need the
// keyword pass a list they throw away.
QString ExporterPcadFootprint::padShapeType(const IrPad &pad, QStringList &messages)
{
    switch (pad.shape) {
    case IrPadShape::Rect:
        return QStringLiteral("Rect");
    case IrPadShape::Ellipse:
        return QStringLiteral("Ellipse");
    case IrPadShape::Oval:
        return QStringLiteral("Oval");
    case IrPadShape::RoundRect:
        return QStringLiteral("RndRect");
    case IrPadShape::Polygon:
    case IrPadShape::Trapezoid:
        messages.append(
            PcadMessages::text(
                QT_TRANSLATE_NOOP("PcadMessages",
                                  "P-CAD: 焊盘 %1 的异形几何当前无法无损写入 Pad Style"))
                .arg(pad.number));
        return QString();
    }
    // Reached by a value that none of the cases names, so an unknown shape is refused instead of
    // being written as some default.
    messages.append(
        PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 焊盘 %1 使用未知形状"))
            .arg(pad.number));
    return QString();
}

namespace {

// The pattern library of `count` footprints, made one at a time: the header and the pad
// styles go to `padText`, the via styles to `viaText`, the patterns to `patternText`. Every
// check of a footprint runs before its own lines are written. With checkNumbers, a footprint
// holding a number that is not finite is refused with that reason alone. The check of a part
// goes through the library of that footprint alone here too, so that it cannot tell other
// than a write; without makeText it stops each footprint where its checks end, before its
// text.
bool writePatternLibrary(qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
                         const QString &libraryName, bool checkNumbers, bool makeText,
                         AsciiSpool &padText, AsciiSpool &viaText, AsciiSpool &patternText,
                         QStringList &messages, const std::function<bool(qsizetype)> &leftOut = {})
{
    if (count == 0) {
        messages.append(kEmptyList);
        return false;
    }
    // Holds sanitized names, because two different originals can become the same pattern name and
    // the patterns would then clash in the file.
    QSet<QString> seen;
    // Both maps live for the whole run, not for one footprint, so a style first met in one pattern
    // is reused by the later ones.
    QHash<QString, QString> padStyles; // signature -> name
    QHash<QString, QString> viaStyles;
    QStringList ignored;
    padText += ExporterPcadFootprint::fileHeader(libraryName);
    QString out;
    for (qsizetype i = 0; i < count; ++i) {
        // Asked before footprintAt, so a part that is left out is not fetched, adds no messages
        // and does not occupy its name.
        if (leftOut && leftOut(i))
            continue;
        const FootprintIr footprint = footprintAt(i);
        if (checkNumbers) {
            if (const QString refusal =
                    nonFiniteFootprintRefusal(QStringLiteral("P-CAD"), footprint);
                !refusal.isEmpty()) {
                // Assigns instead of appending, which also drops the notes gathered from earlier
                // footprints.
                messages = QStringList{refusal};
                return false;
            }
        }
        if (!validatePattern(footprint, messages))
            return false;
        PatternPlan plan;
        plan.name = sanitizeCadName(footprint.name);
        if (seen.contains(plan.name)) {
            messages.append(PcadMessages::text(
                                QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 封装名称清洗后冲突：%1"))
                                .arg(plan.name));
            return false;
        }
        seen.insert(plan.name);
        if (!planLayers(footprint, plan, messages))
            return false;
        // Nothing below refuses the footprint.
        if (!makeText)
            continue;
        // First pass over the pads: every style must be registered before the second pass looks
        // its name up. The styles go to their own spools, so one that first appears in the last
        // footprint still stands ahead of all patterns in the joined text.
        for (const IrPad &pad : footprint.pads) {
            const QString shapeType = ExporterPcadFootprint::padShapeType(pad, messages);
            if (isVia(pad)) {
                const QString signature = viaSignature(pad);
                if (!viaStyles.contains(signature)) {
                    const QString name = QStringLiteral("CV_V%1").arg(viaStyles.size() + 1);
                    viaStyles.insert(signature, name);
                    out.clear();
                    writeViaStyle(out, name, pad,
                                  ExporterPcadFootprint::padShapeType(pad, ignored));
                    viaText += out;
                }
                continue;
            }
            const QString signature = padSignature(pad, shapeType);
            if (!padStyles.contains(signature)) {
                // The number is the map size before the insertion plus one, so new styles are
                // named CV_1, CV_2 and so on in order of first use. Vias count separately with the
                // prefix CV_V, which keeps the two sets of names apart.
                const QString name = QStringLiteral("CV_%1").arg(padStyles.size() + 1);
                padStyles.insert(signature, name);
                out.clear();
                writePadStyle(out, name, pad, ExporterPcadFootprint::padShapeType(pad, ignored));
                padText += out;
            }
        }
        plan.anchor = footprintAnchor(footprint);

        // The buffer last held a style that has already been handed to its spool. It is emptied
        // before the pattern starts, or that style would be repeated inside the pattern text.
        out.clear();
        // Shares the buffer with the direct appends below, so the order of the statements is the
        // order of the file.
        PatternWriter w(out, plan.anchor);
        out += QStringLiteral("    (patternDef ") + quoteCadString(plan.name) + QLatin1Char('\n');
        out += QStringLiteral("      (originalName ") + quoteCadString(plan.name) +
               QStringLiteral(")\n");
        out += QStringLiteral("      (multiLayer\n");
        for (const IrPad &pad : footprint.pads) {
            const QString position = w.point(QPointF(pad.x, pad.y));
            if (isVia(pad)) {
                out += QStringLiteral("        (via (viaStyleRef ") +
                       quoteCadString(viaStyles.value(viaSignature(pad))) + QLatin1Char(')') +
                       position + QStringLiteral(")\n");
                continue;
            }
            // The signature has to be built from the same values as in the first pass. On a
            // mismatch value() returns an empty string without any error, and the pad would refer
            // to a style with no name.
            const QString style = padStyles.value(
                padSignature(pad, ExporterPcadFootprint::padShapeType(pad, ignored)));
            out += QStringLiteral("        (pad (padNum ") + quoteCadString(pad.number) +
                   QStringLiteral(") (padStyleRef ") + quoteCadString(style) + QLatin1Char(')') +
                   position + QStringLiteral(" (rotation ") +
                   PatternWriter::angle(snapToRightAngle(pad.rotation)) + QStringLiteral("))\n");
        }
        out += QStringLiteral("      )\n");
        writeLayerContents(w, footprint, plan);
        out += QStringLiteral("    )\n");
        patternText += out;
    }
    // Closes the bracket opened by fileHeader. It is reached only when no footprint was refused;
    // after a refusal the spools hold an incomplete library and must not be used.
    patternText += QStringLiteral("  )\n");
    return true;
}

} // namespace

// Returns the whole library as one string, or a null string when a footprint is refused or the
// list is empty. Messages can also hold notes after a success, so the result tells the outcome,
// not the list.
QString ExporterPcadFootprint::buildPatternLibrary(const QList<FootprintIr> &footprints,
                                                   const QString &libraryName,
                                                   QStringList &messages)
{
    AsciiSpool pads;
    AsciiSpool vias;
    AsciiSpool patterns;
    if (!writePatternLibrary(
            footprints.size(), [&footprints](qsizetype i) { return footprints.at(i); }, libraryName,
            false, true, pads, vias, patterns, messages))
        return QString();
    return spooledText({&pads, &vias, &patterns});
}

bool ExporterPcadFootprint::exportFootprintLibraryFrom(
    qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
    const QString &libraryName, const QString &outputPath, bool exportWrl, bool exportStep,
    const QString &libraryDescription, const QString &keywords, bool absoluteModelPaths,
    const QString &modelBaseDir)
{
    Q_UNUSED(exportWrl)
    Q_UNUSED(exportStep)
    Q_UNUSED(libraryDescription)
    Q_UNUSED(keywords)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    m_diagnostics.clear();
    AsciiSpool pads;
    AsciiSpool vias;
    AsciiSpool patterns;
    // The && matters: the output file is touched only after every footprint has been accepted, so
    // a refusal leaves an existing file at that path as it was.
    return writePatternLibrary(count, footprintAt, libraryName, true, true, pads, vias, patterns,
                               m_diagnostics, [this](qsizetype i) { return partLeftOut(i); }) &&
           writeSpooledFile(
               outputPath, {&pads, &vias, &patterns}, true,
               PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 无法写入文件：%1")),
               PcadMessages::text(
                   QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 写入文件时发生 I/O 错误：%1")),
               m_diagnostics);
}

PartCheck ExporterPcadFootprint::checkFootprint(const FootprintIr &footprint, bool, bool, bool,
                                                const QString &) const
{
    // Only the file is left out, and writing it refuses no part.
    PartCheck verdict;
    // Without makeText only the header and the closing bracket reach these spools, and nothing
    // reads them afterwards.
    AsciiSpool pads(AsciiSpool::Keep::Nothing);
    AsciiSpool vias(AsciiSpool::Keep::Nothing);
    AsciiSpool patterns(AsciiSpool::Keep::Nothing);
    // A library of one starts with no names taken, so a clash with another footprint's sanitized
    // name cannot show up here; it is found only when the library is written.
    verdict.accepted = writePatternLibrary(
        1, [&footprint](qsizetype) { return footprint; }, QString(), true, false, pads, vias,
        patterns, verdict.notes);
    return verdict;
}

// Treats the footprint as a library of one, named after it, so that a single export follows the
// path of a library export. The model path plays no part, and both model switches are passed as
// false.
bool ExporterPcadFootprint::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                            const QString &model3DPath)
{
    Q_UNUSED(model3DPath)
    return exportFootprintLibrary({footprint}, footprint.name, filePath, false, false, QString(),
                                  QString(), false, QString());
}

} // namespace Corvane
