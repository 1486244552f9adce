/*
 * Turns one footprint record into an Eagle "package" element, in two passes over the same data.
 * checkEaglePackage goes first: it refuses what Eagle cannot express and notes what will be left
 * out or changed. writeEaglePackage has no way to report a failure, so it must run only on a
 * footprint the check accepted, unchanged since. Both passes take pad names from padNames and
 * layers from eagleLayerFromIr, which keeps the notes in step with the XML. Every position written
 * goes through one EagleFootprintFrame per package.
 */
#include "export/package/EaglePackageWriter.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/CadName.h"
#include "export/core/FootprintAnchor.h"
#include "export/core/RightAngle.h"
#include "export/package/EagleFormat.h"
#include "export/package/LeftOutElements.h"

#include <QMap>
#include <QSet>
#include <QXmlStreamWriter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

// The Eagle layer of an element's IR layer; none when the element is left out (counted) or,
// for copper, refused (`refused` set).
std::optional<int> eagleLayerFor(IrLayer layer, LeftOutElements &leftOut, bool &refused)
{
    // `refused` is set anew on each call, so a caller must read it before asking about the next
    // element. An unmapped layer ends in one of two ways: copper is refused and not counted,
    // anything else is counted and not refused.
    const std::optional<int> eagle = eagleLayerFromIr(layer);
    refused = !eagle && LeftOutElements::isCopper(layer);
    if (!eagle && !refused)
        leftOut.add(layer);
    return eagle;
}

// `point` must already be in Eagle's frame; nothing is converted here.
void writePoint(QXmlStreamWriter &xml, const QString &xName, const QString &yName,
                const QPointF &point)
{
    xml.writeAttribute(xName, eagleNumber(point.x()));
    xml.writeAttribute(yName, eagleNumber(point.y()));
}

// The tag stays open for attributes after the return, so a caller can add one more, as the arcs do
// with "curve". The next element written closes it.
void writeWire(QXmlStreamWriter &xml, const QPointF &from, const QPointF &to, double width,
               int layer)
{
    xml.writeEmptyElement(QStringLiteral("wire"));
    writePoint(xml, QStringLiteral("x1"), QStringLiteral("y1"), from);
    writePoint(xml, QStringLiteral("x2"), QStringLiteral("y2"), to);
    xml.writeAttribute(QStringLiteral("width"), eagleNumber(width));
    xml.writeAttribute(QStringLiteral("layer"), QString::number(layer));
}

// The first pad test that fails, as its message; empty when the pad can be written.
QString padProblem(const IrPad &pad, const QString &name)
{
    // Comes first because the size comparison further down means nothing for NaN: it would be
    // false and let the pad through.
    if (!std::isfinite(pad.x) || !std::isfinite(pad.y) || !std::isfinite(pad.size.width()) ||
        !std::isfinite(pad.size.height()))
        return EagleMessages::text(
                   QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 焊盘 %1 包含非法坐标或尺寸"))
            .arg(name);
    // A hole length above zero marks a slot and is refused for either kind of pad, since writePad
    // has only a round drill to write.
    if (pad.shape == IrPadShape::Polygon || pad.shape == IrPadShape::Trapezoid ||
        pad.holeLength > 0.0)
        return EagleMessages::text(
                   QT_TRANSLATE_NOOP("EagleMessages",
                                     "Eagle: 焊盘 %1 的异形或槽孔语义当前无法无损表达"))
            .arg(name);
    // writePad relies on this: it writes layer 16 for bottom copper and layer 1 for everything
    // else.
    if (pad.kind == IrPadKind::Smd && pad.layer != IrLayer::TopCopper &&
        pad.layer != IrLayer::BottomCopper)
        return EagleMessages::text(
                   QT_TRANSLATE_NOOP("EagleMessages",
                                     "Eagle: SMD 焊盘 %1 使用无法映射到 Eagle 铜层的图层"))
            .arg(name);
    if (pad.kind == IrPadKind::ThroughHole) {
        // An Eagle "pad" has a single diameter, so a round through-hole pad must have equal sides:
        // 1.6 by 1.6 passes, 1.6 by 2.0 is refused. The tolerance is one unit of the sixth
        // decimal, the last one eagleNumber writes. Oblong rectangles are not refused here;
        // checkEaglePackage notes them as squared.
        if ((pad.shape == IrPadShape::Ellipse || pad.shape == IrPadShape::Oval) &&
            std::abs(pad.size.width() - pad.size.height()) > 1e-6)
            return EagleMessages::text(
                       QT_TRANSLATE_NOOP(
                           "EagleMessages",
                           "Eagle: 通孔焊盘 %1 的非圆形孔盘无法由 Eagle pad 无损表达"))
                .arg(name);
        if (pad.shape == IrPadShape::RoundRect)
            return EagleMessages::text(
                       QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 通孔焊盘 %1 的形状无法无损表达"))
                .arg(name);
    }
    return {};
}

// Names for the pads: their numbers, and for pads without one (vias) "VIA1", "VIA2", ...
// that no pad number uses, so that no pin ever connects to them.
QStringList padNames(const FootprintIr &footprint)
{
    // The result runs parallel to footprint.pads, index by index, and depends on nothing but the
    // footprint, so the check and the writer get the same names.
    QStringList names;
    names.reserve(footprint.pads.size());
    // Numbered pads keep their numbers; only a pad without one needs the others'.
    if (std::none_of(footprint.pads.cbegin(), footprint.pads.cend(),
                     [](const IrPad &pad) { return pad.number.isEmpty(); })) {
        for (const IrPad &pad : footprint.pads)
            names << pad.number;
        return names;
    }
    // All numbers are gathered before any name is made, because a clash may come from a later pad.
    // Pads "1", "", "VIA1", "" become "1", "VIA2", "VIA1", "VIA3": the first unnumbered pad skips
    // VIA1, and the counter runs on for the second.
    QSet<QString> numbers;
    for (const IrPad &pad : footprint.pads)
        numbers.insert(pad.number);
    int counter = 0;
    for (const IrPad &pad : footprint.pads) {
        if (!pad.number.isEmpty()) {
            names << pad.number;
            continue;
        }
        QString name;
        do
            name = QStringLiteral("VIA%1").arg(++counter);
        while (numbers.contains(name));
        names << name;
    }
    return names;
}

void writePad(QXmlStreamWriter &xml, const IrPad &pad, const QString &name,
              const EagleFootprintFrame &frame)
{
    const QPointF at = frame.point(pad.x, pad.y);
    if (pad.kind == IrPadKind::ThroughHole) {
        xml.writeEmptyElement(QStringLiteral("pad"));
        xml.writeAttribute(QStringLiteral("name"), name);
        writePoint(xml, QStringLiteral("x"), QStringLiteral("y"), at);
        xml.writeAttribute(QStringLiteral("rot"),
                           eagleRotationText(snapToRightAngle(pad.rotation), false));
        // Eagle takes one drill and one diameter here. With the longer side as diameter, a
        // rectangle of 1.5 by 2.5 becomes a square of 2.5, which is the change checkEaglePackage
        // reports.
        xml.writeAttribute(QStringLiteral("drill"), eagleNumber(pad.holeDiameter));
        xml.writeAttribute(QStringLiteral("diameter"),
                           eagleNumber(std::max(pad.size.width(), pad.size.height())));
        xml.writeAttribute(QStringLiteral("shape"), pad.shape == IrPadShape::Rect
                                                        ? QStringLiteral("square")
                                                        : QStringLiteral("round"));
        return;
    }
    xml.writeEmptyElement(QStringLiteral("smd"));
    xml.writeAttribute(QStringLiteral("name"), name);
    writePoint(xml, QStringLiteral("x"), QStringLiteral("y"), at);
    xml.writeAttribute(QStringLiteral("rot"),
                       eagleRotationText(snapToRightAngle(pad.rotation), false));
    xml.writeAttribute(QStringLiteral("dx"), eagleNumber(pad.size.width()));
    xml.writeAttribute(QStringLiteral("dy"), eagleNumber(pad.size.height()));
    xml.writeAttribute(QStringLiteral("layer"), pad.layer == IrLayer::BottomCopper
                                                    ? QStringLiteral("16")
                                                    : QStringLiteral("1"));
    // Full roundness makes the shorter sides half circles, and a pad with equal sides a circle.
    // Without the attribute the pad has sharp corners.
    if (pad.shape == IrPadShape::Ellipse || pad.shape == IrPadShape::Oval ||
        pad.shape == IrPadShape::RoundRect)
        xml.writeAttribute(QStringLiteral("roundness"), QStringLiteral("100"));
}

// The turn of the arc from its start, in degrees, within (-360, 360] and never zero; none,
// with the reason in `messages`, for an arc Eagle cannot draw.
std::optional<double> eagleArcSweep(const IrArc &arc, QStringList &messages)
{
    // The angles must be finite before the loops below: an infinite sweep would stay infinite
    // however often 360 is taken away, and the loop would never end.
    if (!std::isfinite(arc.centerX) || !std::isfinite(arc.centerY) || !std::isfinite(arc.radius) ||
        !std::isfinite(arc.startAngle) || !std::isfinite(arc.endAngle) ||
        !std::isfinite(arc.width) || arc.radius <= 0.0 || arc.width < 0.0) {
        messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 圆弧包含非法圆心、半径、角度或线宽"));
        return std::nullopt;
    }
    // Unmapped copper ends here with the arc's own message; checkEaglePackage has already set
    // aside the unmapped layers that are not copper.
    if (!eagleLayerFromIr(arc.layer)) {
        messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 圆弧使用无法映射的图层"));
        return std::nullopt;
    }
    // Whole turns are removed and the sign, which is the direction, is kept: 10 to 400 gives 390
    // and then 30, while 350 to 10 stays -340. A sweep of exactly 360 is kept as a full circle.
    double sweep = arc.endAngle - arc.startAngle;
    while (sweep <= -360.0)
        sweep += 360.0;
    while (sweep > 360.0)
        sweep -= 360.0;
    if (std::abs(sweep) <= 1e-12) {
        messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 圆弧起止角度相同，无法区分零弧和整圆"));
        return std::nullopt;
    }
    return sweep;
}

// What a reader of the XML gets for the characters of an element: its line breaks "\r\n" and
// "\r" become "\n". Package texts are written in that form.
QString readLineBreaks(const QString &text)
{
    // The pair must be replaced before the single "\r", or each "\r\n" would become two line
    // breaks. "a\r\nb\rc" gives "a\nb\nc".
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString read = text;
    read.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    read.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return read;
}

} // namespace

// The origin is the footprint's anchor. Elements written through different frames would shift
// against each other, so one frame has to serve the whole package.
EagleFootprintFrame EagleFootprintFrame::of(const FootprintIr &footprint)
{
    const QPointF anchor = footprintAnchor(footprint);
    return EagleFootprintFrame{anchor.x(), anchor.y()};
}

// Messages are appended and never cleared, and they hold notes as well as refusals. The return
// value alone tells whether the package can be written: true may come with messages, and false may
// follow notes already added.
bool checkEaglePackage(const FootprintIr &footprint, QStringList &messages)
{
    const QString name = sanitizeCadName(footprint.name);
    if (name.isEmpty()) {
        messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 封装名称清洗后为空"));
        return false;
    }
    const QStringList names = padNames(footprint);
    for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
        const QString problem = padProblem(footprint.pads.at(i), names.at(i));
        if (!problem.isEmpty()) {
            messages << problem;
            return false;
        }
    }
    // Copper tracks are settled here, ahead of the other elements, which is why the track loop
    // further down does not look at `refused`. A track without points is tested too.
    for (const IrTrack &track : footprint.tracks) {
        if (!eagleLayerFromIr(track.layer) && LeftOutElements::isCopper(track.layer)) {
            messages << EagleMessages::text(
                QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 走线使用无法映射的图层"));
            return false;
        }
    }
    if (!footprint.models.isEmpty())
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP(
                            "EagleMessages",
                            "Eagle: package XML 不包含三维模型关联，已跳过 %1 个模型"))
                        .arg(footprint.models.size());

    // The elements in the order they are written: the first one refused stops the package.
    LeftOutElements leftOut;
    bool refused = false;
    // A text that cannot be carried does not stop the check at once: the loops run on, so the
    // notes on pads and left-out elements are still given before the refusal at the end.
    bool carried = true; // every text of the package can be written as XML
    for (const IrCircle &circle : footprint.circles) {
        eagleLayerFor(circle.layer, leftOut, refused);
        if (refused) {
            messages << EagleMessages::text(
                QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 圆形图元使用无法映射的图层"));
            return false;
        }
    }
    for (const IrArc &arc : footprint.arcs) {
        // An arc that will be left out is counted without a look at its geometry, so bad values in
        // it do not refuse the package.
        if (!eagleLayerFromIr(arc.layer) && !LeftOutElements::isCopper(arc.layer)) {
            eagleLayerFor(arc.layer, leftOut, refused);
            continue;
        }
        if (!eagleArcSweep(arc, messages))
            return false;
    }
    for (const IrRectangle &rectangle : footprint.rectangles) {
        eagleLayerFor(rectangle.layer, leftOut, refused);
        // A rotation that is not finite would turn all four corners into NaN when the writer takes
        // its sine and cosine.
        if (refused || !std::isfinite(rectangle.rotation)) {
            messages << EagleMessages::text(
                QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 矩形图元使用无法映射的图层"));
            return false;
        }
    }
    for (const IrTrack &track : footprint.tracks) {
        // An empty track has nothing to lose and is passed over. A single point would vanish in
        // the writer, which draws from point to point, so it is refused, even on a layer that
        // would be left out.
        if (track.points.isEmpty())
            continue;
        if (track.points.size() == 1) {
            messages << EagleMessages::text(
                QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 走线至少需要两个点，不能静默丢弃"));
            return false;
        }
        eagleLayerFor(track.layer, leftOut, refused);
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        if (region.points.isEmpty())
            continue;
        if (region.points.size() < 3) {
            messages << EagleMessages::text(
                QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 区域至少需要三个顶点，不能静默丢弃"));
            return false;
        }
        eagleLayerFor(region.layer, leftOut, refused);
        if (refused) {
            messages << EagleMessages::text(
                QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 区域使用无法映射的图层"));
            return false;
        }
    }
    for (const IrText &text : footprint.texts) {
        // Hidden and empty texts are never written, so they are passed over before the layer test
        // and do not show up among the left-out elements.
        if (!text.visible || text.text.isEmpty())
            continue;
        const std::optional<int> layer = eagleLayerFor(text.layer, leftOut, refused);
        if (refused) {
            messages << EagleMessages::text(
                QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 文本使用无法映射的图层"));
            return false;
        }
        // Only a text with an Eagle layer reaches the XML, so the characters of a left-out one do
        // not matter.
        carried = carried && (!layer || eagleXmlCarries(text.text));
    }
    QStringList vias;
    QStringList squared; // oblong through-hole rectangles, written as squares
    for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
        const IrPad &pad = footprint.pads.at(i);
        // Tests the name that will be written, not pad.number, since the two differ for a pad
        // without a number.
        carried = carried && eagleXmlCarries(names.at(i));
        if (pad.number.isEmpty())
            vias << names.at(i);
        if (pad.kind == IrPadKind::ThroughHole && pad.shape == IrPadShape::Rect &&
            std::abs(pad.size.width() - pad.size.height()) > 1e-6)
            squared << names.at(i);
    }

    // Eagle's square pad has one size: the longer side is used for both.
    if (!squared.isEmpty())
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP(
                            "EagleMessages",
                            "Eagle: 封装 %1 的矩形通孔焊盘 %2 已按较长边写为正方形焊盘"))
                        .arg(name, squared.join(QStringLiteral(", ")));

    if (!vias.isEmpty())
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP(
                            "EagleMessages",
                            "Eagle: 封装 %1 的无编号焊盘（过孔）已写为不连接任何引脚的焊盘 "
                            "%2"))
                        .arg(name, vias.join(QStringLiteral(", ")));
    messages << leftOut.notes(
        EagleMessages::text(QT_TRANSLATE_NOOP("EagleMessages",
                                              "Eagle: 封装 %1 中 %2 个位于图层 %3 的非铜图元没有 "
                                              "Eagle 对应图层，已略去")),
        name);
    if (!carried) {
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP("EagleMessages",
                                          "Eagle: 封装 %1 的焊盘名称或文本含有 XML 无法表示的字符"))
                        .arg(name);
        return false;
    }
    return true;
}

// Adds one complete "package" element at the writer's current depth and leaves the writer at that
// depth. Unmapped layers are skipped through eagleLayerFromIr, not eagleLayerFor, so nothing is
// counted twice.
void writeEaglePackage(QXmlStreamWriter &xml, const FootprintIr &footprint)
{
    const QStringList names = padNames(footprint);
    const EagleFootprintFrame frame = EagleFootprintFrame::of(footprint);
    xml.writeStartElement(QStringLiteral("package"));
    xml.writeAttribute(QStringLiteral("name"), sanitizeCadName(footprint.name));

    // Elements on a layer Eagle has no counterpart for are left out (checkEaglePackage noted
    // them; copper there was refused).
    for (const IrCircle &circle : footprint.circles) {
        const std::optional<int> layer = eagleLayerFromIr(circle.layer);
        if (!layer)
            continue;
        xml.writeEmptyElement(QStringLiteral("circle"));
        writePoint(xml, QStringLiteral("x"), QStringLiteral("y"),
                   frame.point(circle.centerX, circle.centerY));
        xml.writeAttribute(QStringLiteral("radius"), eagleNumber(circle.radius));
        xml.writeAttribute(QStringLiteral("width"), eagleNumber(circle.width));
        xml.writeAttribute(QStringLiteral("layer"), QString::number(*layer));
    }
    for (const IrArc &arc : footprint.arcs) {
        const std::optional<int> layer = eagleLayerFromIr(arc.layer);
        if (!layer)
            continue;
        // The check has already accepted this arc, so the sweep has a value and no message is
        // expected; the list only satisfies the signature.
        QStringList unused;
        const double sweep = eagleArcSweep(arc, unused).value_or(0.0);
        // The point is worked out in the record's own frame and converted last, as `degrees`
        // belongs to that frame.
        const auto onArc = [&arc, &frame](double degrees) {
            const double radians = qDegreesToRadians(degrees);
            return frame.point(arc.centerX + arc.radius * std::cos(radians),
                               arc.centerY + arc.radius * std::sin(radians));
        };
        // The end comes from start plus sweep, so that it agrees with the "curve" written next.
        // That attribute must directly follow this call while the wire's tag is open. A sweep of
        // 90 is written as "-90.000000".
        writeWire(xml, onArc(arc.startAngle), onArc(arc.startAngle + sweep), arc.width, *layer);
        // The record turns in its y-down frame; seen in Eagle's y-up frame it turns the other
        // way.
        xml.writeAttribute(QStringLiteral("curve"), eagleNumber(-sweep));
    }
    for (const IrRectangle &rectangle : footprint.rectangles) {
        const std::optional<int> layer = eagleLayerFromIr(rectangle.layer);
        if (!layer)
            continue;
        const QRectF &r = rectangle.rect;
        const QPointF centre = r.center();
        const double radians = qDegreesToRadians(rectangle.rotation);
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        // Turned about the centre in the record's own (y-down) frame, then placed.
        const auto corner = [&](double x, double y) {
            const double dx = x - centre.x();
            const double dy = y - centre.y();
            return frame.point(centre.x() + dx * c - dy * s, centre.y() + dx * s + dy * c);
        };
        // The corners must go round the outline in order, because each wire joins neighbours in
        // this array; the modulo below joins the last to the first.
        const QPointF corners[] = {corner(r.left(), r.top()), corner(r.right(), r.top()),
                                   corner(r.right(), r.bottom()), corner(r.left(), r.bottom())};
        for (int i = 0; i < 4; ++i)
            writeWire(xml, corners[i], corners[(i + 1) % 4], rectangle.strokeWidth, *layer);
    }
    for (const IrTrack &track : footprint.tracks) {
        const std::optional<int> layer = eagleLayerFromIr(track.layer);
        if (track.points.size() < 2 || !layer)
            continue;
        // Starts at 1 and looks back one point, so three points give two wires and the track stays
        // open.
        for (qsizetype i = 1; i < track.points.size(); ++i)
            writeWire(xml, frame.point(track.points.at(i - 1)), frame.point(track.points.at(i)),
                      track.width, *layer);
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        const std::optional<int> layer = eagleLayerFromIr(region.layer);
        if (region.points.size() < 3 || !layer)
            continue;
        // A region is written as its closed outline in wires of zero width, as many as it has
        // vertices; the modulo leads the last one back to the first vertex.
        const qsizetype count = region.points.size();
        for (qsizetype i = 0; i < count; ++i)
            writeWire(xml, frame.point(region.points.at(i)),
                      frame.point(region.points.at((i + 1) % count)), 0.0, *layer);
    }
    for (const IrText &text : footprint.texts) {
        const std::optional<int> layer = eagleLayerFromIr(text.layer);
        if (!text.visible || text.text.isEmpty() || !layer)
            continue;
        xml.writeStartElement(QStringLiteral("text"));
        writePoint(xml, QStringLiteral("x"), QStringLiteral("y"), frame.point(text.x, text.y));
        // A font size of zero, below zero or NaN fails the comparison and becomes 1.0.
        xml.writeAttribute(QStringLiteral("size"),
                           eagleNumber(text.fontSize > 0.0 ? text.fontSize : 1.0));
        xml.writeAttribute(QStringLiteral("layer"), QString::number(*layer));
        xml.writeAttribute(QStringLiteral("rot"), eagleRotationText(text.rotation, text.mirrored));
        xml.writeCharacters(readLineBreaks(text.text));
        xml.writeEndElement();
    }
    for (const IrHole &hole : footprint.holes) {
        xml.writeEmptyElement(QStringLiteral("hole"));
        writePoint(xml, QStringLiteral("x"), QStringLiteral("y"), frame.point(hole.x, hole.y));
        // The record holds a radius where Eagle expects the drill diameter: 0.5 is written as
        // "1.000000".
        xml.writeAttribute(QStringLiteral("drill"), eagleNumber(2.0 * hole.radius));
    }
    // Pads go by index, because names.at(i) belongs to the pad at the same place.
    for (qsizetype i = 0; i < footprint.pads.size(); ++i)
        writePad(xml, footprint.pads.at(i), names.at(i), frame);
    xml.writeEndElement(); // package
}

} // namespace Corvane
