/*
 * Turns symbol records into the "symbol" and "deviceset" elements of an Eagle library. The work is
 * split into checks, which report refusals and notes without writing, and writers, which report
 * nothing and rely on the checks having passed for the same arguments. A check skips the elements
 * its writer skips, so changing a filter on one side means changing it on the other. The two
 * elements refer to each other only by name, and those names are computed afresh in each place by
 * the same helpers, so the helpers must give equal results for equal input. Nothing is kept
 * between calls except the name sets that the caller hands to checkEagleDeviceSet.
 */
#include "export/package/EagleSymbolWriter.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/CadName.h"
#include "export/core/DesignatorPrefix.h"
#include "export/package/EagleFormat.h"

#include <QSet>
#include <QXmlStreamWriter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

constexpr int kSymbolLayer = 94;
constexpr double kEaglePinLength = 2.54; // mm, for a record without a length

// The wires and circles written here carry no style attribute, so only a solid stroke comes out as
// it was recorded; the checks refuse the others.
bool solid(IrStrokeStyle style)
{
    return style == IrStrokeStyle::Solid;
}

// The name is passed separately because it may carry an "@" suffix that pin.name lacks. The
// designator is not written here: it reaches the library only as the pad of a connect. The
// coordinates are the pin's connection point, so choosing another length keyword moves the body
// end of the pin but not the point where nets attach.
void writePin(QXmlStreamWriter &xml, const IrPin &pin, const QString &name,
              const EaglePinLength &length)
{
    xml.writeEmptyElement(QStringLiteral("pin"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("x"), eagleNumber(pin.x));
    xml.writeAttribute(QStringLiteral("y"), eagleNumber(pin.y));
    xml.writeAttribute(QStringLiteral("length"), length.keyword);
    xml.writeAttribute(QStringLiteral("rot"), eaglePinRotation(pin.direction));
}

// Both the uniqueness check and the writer take the name from here, so the name reserved in the
// set is the one that ends up in the file.
QString deviceSetName(const LibraryExportItem &item)
{
    return sanitizeCadName(item.lcscId.isEmpty() ? item.symbol.name : item.lcscId);
}

} // namespace

// Picks the row with the smallest distance to the wanted length. A length of 3.0 is 0.46 from
// "short" and 2.08 from "middle", so it becomes "short" with `exact` false; 1.0 is nearer to 0
// than to 2.54 and becomes "point"; 10.16 ends at "long", the last row.
EaglePinLength eaglePinLength(double length)
{
    struct Row
    {
        const char *keyword;
        double length;
    };
    static constexpr Row kLengths[] = {
        {"point", 0.0}, {"short", 2.54}, {"middle", 5.08}, {"long", 7.62}};
    // NaN and infinity take the default too, besides zero and negative lengths. Such a pin
    // compares equal to 2.54 and counts as exact, so checkEagleSymbol adds no note for it.
    const double wanted = length > 0.0 && std::isfinite(length) ? length : kEaglePinLength;
    const Row *best = &kLengths[0];
    for (const Row &row : kLengths) {
        // The comparison is strict and the rows ascend, so on an exact tie the shorter keyword
        // stays.
        if (std::abs(row.length - wanted) < std::abs(best->length - wanted))
            best = &row;
    }
    return EaglePinLength{QLatin1String(best->keyword), best->length,
                          std::abs(best->length - wanted) <= 1e-6};
}

// The rotation turns the pin's line from the connection point back to the body, opposite to
// `direction`: a pin pointing up has its body below, and R270 turns the +x line of an R0 pin to
// -y.
QString eaglePinRotation(IrPinDirection direction)
{
    switch (direction) {
    case IrPinDirection::Right:
        return QStringLiteral("R180");
    case IrPinDirection::Left:
        return QStringLiteral("R0");
    case IrPinDirection::Up:
        return QStringLiteral("R270");
    case IrPinDirection::Down:
        return QStringLiteral("R90");
    }
    // Reached only by a value outside the four enumerators, which is then treated like Right.
    return QStringLiteral("R180");
}

// The checks and both writers select pins through this test. A pin common to all parts belongs to
// each of them, so it is counted, named and connected once per part.
bool eaglePinInPart(const IrPin &pin, int part)
{
    return pin.partIndex == part || pin.commonToAllParts;
}

// Works in two passes, because the first use of a name can only be given "@1" once a later pin is
// known to share it. Pins named GND, VCC, GND become GND@1, VCC, GND@2. The counting covers one
// part only, so the same name in two different parts stays bare in both. The result depends on
// nothing but the arguments, which keeps the symbol's pins and the connects in step.
QStringList eaglePinNames(const SymbolIr &symbol, int part)
{
    // One entry for each pin of the whole symbol, not of the part, so callers can index it with
    // the position in symbol.pins.
    QStringList names(symbol.pins.size());
    QHash<QString, int> uses;
    uses.reserve(symbol.pins.size());
    bool shared = false;
    for (qsizetype i = 0; i < symbol.pins.size(); ++i) {
        const IrPin &pin = symbol.pins.at(i);
        if (!eaglePinInPart(pin, part))
            continue;
        names[i] = pin.name;
        // The increment has to stand left of the "||": with `shared` first, counting would stop at
        // the first duplicate and later shared names would get no suffix.
        shared = ++uses[pin.name] > 1 || shared;
    }
    if (!shared)
        return names;
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < symbol.pins.size(); ++i) {
        const IrPin &pin = symbol.pins.at(i);
        if (eaglePinInPart(pin, part) && uses.value(pin.name) > 1)
            names[i] = QStringLiteral("%1@%2").arg(pin.name).arg(++seen[pin.name]);
    }
    return names;
}

QString eaglePartSymbolName(const QString &baseName, int part)
{
    return part == 0 ? baseName : QStringLiteral("%1_P%2").arg(baseName).arg(part + 1);
}

// The element is left open for attributes: writeEmptyElement lets the caller add more until
// something else is written. writeEagleSymbol uses this to append "curve" for an arc, so nothing
// may be written to `xml` after the last attribute here.
void writeEagleSymbolWire(QXmlStreamWriter &xml, const QPointF &from, const QPointF &to,
                          double width)
{
    xml.writeEmptyElement(QStringLiteral("wire"));
    xml.writeAttribute(QStringLiteral("x1"), eagleNumber(from.x()));
    xml.writeAttribute(QStringLiteral("y1"), eagleNumber(from.y()));
    xml.writeAttribute(QStringLiteral("x2"), eagleNumber(to.x()));
    xml.writeAttribute(QStringLiteral("y2"), eagleNumber(to.y()));
    xml.writeAttribute(QStringLiteral("width"), eagleNumber(width));
    xml.writeAttribute(QStringLiteral("layer"), QString::number(kSymbolLayer));
}

// Finds the circle through the three points, then measures the turn from start to end in degrees,
// positive for counter-clockwise. For start (1,0), middle (0,1), end (-1,0) the centre is (0,0),
// the sweep 180 and the way to the middle 90, so the curve is 180. With the middle at (0,-1) the
// way to it is 270, more than 180, and the curve is 180 - 360 = -180.
std::optional<double> eagleSymbolArcCurve(const IrSymbolArc &arc, QStringList &messages)
{
    if (arc.filled || !solid(arc.strokeStyle)) {
        messages << EagleMessages::text(QT_TRANSLATE_NOOP(
            "EagleMessages", "Eagle: 符号圆弧的填充或非实线样式无法由 XML wire 无损表达"));
        return std::nullopt;
    }
    const double sx = arc.startX, sy = arc.startY;
    const double mx = arc.midX, my = arc.midY;
    const double ex = arc.endX, ey = arc.endY;
    // Four times the signed area of the triangle of the three points, and the divisor for the
    // centre below. It is zero when the points lie on one line or two of them coincide, and an
    // infinite or NaN coordinate makes it non-finite, so one test covers these cases before the
    // division.
    const double d = 2.0 * (sx * (my - ey) + mx * (ey - sy) + ex * (sy - my));
    if (!std::isfinite(d) || std::abs(d) <= 1e-12 || !std::isfinite(arc.strokeWidth) ||
        arc.strokeWidth < 0.0) {
        messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 符号圆弧三点共线或包含非法线宽"));
        return std::nullopt;
    }
    const double s2 = sx * sx + sy * sy;
    const double m2 = mx * mx + my * my;
    const double e2 = ex * ex + ey * ey;
    const double cx = (s2 * (my - ey) + m2 * (ey - sy) + e2 * (sy - my)) / d;
    const double cy = (s2 * (ex - mx) + m2 * (sx - ex) + e2 * (mx - sx)) / d;
    const double r1 = std::hypot(sx - cx, sy - cy);
    const double r2 = std::hypot(mx - cx, my - cy);
    // Nearly collinear points or large coordinates can lose enough precision that the computed
    // centre is not equally far from start and middle. The tolerance is a millionth of the radius
    // but at least 1e-6: 1e-4 at radius 100, 1e-6 at radius 0.5.
    if (!std::isfinite(r1) || !std::isfinite(r2) || r1 <= 0.0 ||
        std::abs(r1 - r2) > std::max(r1 * 1e-6, 1e-6)) {
        messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 符号圆弧三点无法构成有效圆"));
        return std::nullopt;
    }
    const double aS = qRadiansToDegrees(std::atan2(sy - cy, sx - cx));
    const double aM = qRadiansToDegrees(std::atan2(my - cy, mx - cx));
    const double aE = qRadiansToDegrees(std::atan2(ey - cy, ex - cx));
    // atan2 gives angles from -180 to 180, so a difference may be negative; adding 360 before fmod
    // brings it into 0 up to but not including 360. From 170 to -170 this gives 20, not -340.
    double sweep = std::fmod(aE - aS + 360.0, 360.0);
    if (std::abs(sweep) <= 1e-12)
        sweep = 360.0;
    const double toMid = std::fmod(aM - aS + 360.0, 360.0);
    // Counter-clockwise when the middle point lies on the counter-clockwise way to the end.
    return sweep >= toMid ? sweep : sweep - 360.0;
}

// Filled shapes and other stroke styles are refused because the writer draws outlines only. The
// character test is gathered in `carried` and reported at the very end, after the notes on pin
// lengths, which keeps the reason for a refusal last in `messages`. The description is tested
// whatever the part, as it is written into the symbol of each part.
bool checkEagleSymbol(const SymbolIr &symbol, int part, const QString &partName,
                      QStringList &messages)
{
    // The elements in the order they are written: the first one refused stops the symbol.
    bool carried = eagleXmlCarries(symbol.description);
    for (const IrSymbolRectangle &rectangle : symbol.rectangles) {
        if (rectangle.partIndex == part && (rectangle.filled || !solid(rectangle.strokeStyle))) {
            messages << EagleMessages::text(QT_TRANSLATE_NOOP(
                "EagleMessages", "Eagle: 符号矩形的填充或非实线样式无法由 XML wire 无损表达"));
            return false;
        }
    }
    for (const IrSymbolCircle &circle : symbol.circles) {
        if (circle.partIndex == part && (circle.filled || !solid(circle.strokeStyle))) {
            messages << EagleMessages::text(QT_TRANSLATE_NOOP(
                "EagleMessages", "Eagle: 符号圆形的填充或非实线样式无法由 XML circle 无损表达"));
            return false;
        }
    }
    for (const IrSymbolPolyline &polyline : symbol.polylines) {
        if (polyline.partIndex == part && (polyline.filled || !solid(polyline.strokeStyle))) {
            messages << EagleMessages::text(QT_TRANSLATE_NOOP(
                "EagleMessages", "Eagle: 符号折线的填充或非实线样式无法由 XML wire 无损表达"));
            return false;
        }
    }
    for (const IrSymbolPolyline &polygon : symbol.polygons) {
        // The writer skips polygons with fewer than two points, so even a filled one does not
        // refuse the symbol.
        if (polygon.points.size() < 2 || polygon.partIndex != part)
            continue;
        if (polygon.filled || !solid(polygon.strokeStyle)) {
            messages << EagleMessages::text(QT_TRANSLATE_NOOP(
                "EagleMessages", "Eagle: 符号多边形的填充或非实线样式无法由 XML wire 无损表达"));
            return false;
        }
    }
    for (const IrSymbolPath &path : symbol.paths) {
        if (path.partIndex != part)
            continue;
        // A path of straight segments only is its flattened points, drawn as wires like a
        // polyline; only a real curve (a Bezier or an arc) cannot be drawn so.
        const bool curved =
            std::any_of(path.segments.cbegin(), path.segments.cend(),
                        [](const IrPathSegment &g) { return g.kind != IrPathSegmentKind::Line; });
        // A path without segments counts as straight, and its points are drawn as they are.
        if (curved) {
            messages << EagleMessages::text(
                            QT_TRANSLATE_NOOP(
                                "EagleMessages",
                                "Eagle: 符号 %1 含路径曲线，当前 XML writer 无法无损表达"))
                            .arg(symbol.name);
            return false;
        }
        if (path.filled || !solid(path.strokeStyle)) {
            messages << EagleMessages::text(QT_TRANSLATE_NOOP(
                "EagleMessages", "Eagle: 符号路径的填充或非实线样式无法由 XML wire 无损表达"));
            return false;
        }
    }
    for (const IrSymbolArc &arc : symbol.arcs) {
        // The angle is dropped here; the call serves for its tests, and it appends the reason
        // itself.
        if (arc.partIndex == part && !eagleSymbolArcCurve(arc, messages))
            return false;
    }
    const QStringList names = eaglePinNames(symbol, part);
    for (qsizetype i = 0; i < symbol.pins.size(); ++i) {
        const IrPin &pin = symbol.pins.at(i);
        if (!eaglePinInPart(pin, part))
            continue;
        // An empty designator has to stop here: checkEagleDeviceSetPins compares designators with
        // pad numbers, and an empty one would match a pad that has no number.
        if (pin.name.isEmpty() || pin.designator.isEmpty()) {
            messages << EagleMessages::text(
                            QT_TRANSLATE_NOOP("EagleMessages",
                                              "Eagle: 符号 %1 存在空引脚名称或编号"))
                            .arg(symbol.name);
            return false;
        }
        const EaglePinLength length = eaglePinLength(pin.length);
        // Only a note, not a refusal: the nearest keyword is written and the connection point
        // stays where it was.
        if (!length.exact)
            messages << EagleMessages::text(
                            QT_TRANSLATE_NOOP(
                                "EagleMessages",
                                "Eagle: 符号 %1 的引脚 %2 长度 %3 mm 没有对应的 Eagle "
                                "长度，已取最接近的 %4（连接点不变）"))
                            .arg(partName, pin.designator, eagleNumber(pin.length), length.keyword);
        // Tests the name with its suffix, as it will be written, not pin.name.
        carried = carried && eagleXmlCarries(names.value(i));
    }
    for (const IrSymbolText &text : symbol.texts) {
        // Hidden and empty texts are not written, so their content cannot refuse the symbol.
        if (text.partIndex == part && text.visible && !text.text.isEmpty())
            carried = carried && eagleXmlCarries(text.text);
    }
    if (!carried) {
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP(
                            "EagleMessages",
                            "Eagle: 符号 %1 的描述、引脚名称或文本含有 XML 无法表示的字符"))
                        .arg(partName);
        return false;
    }
    return true;
}

// Tests nothing and reports nothing: a filled shape would silently come out as its outline if
// checkEagleSymbol had not refused it first.
void writeEagleSymbol(QXmlStreamWriter &xml, const SymbolIr &symbol, int part,
                      const QString &partName)
{
    xml.writeStartElement(QStringLiteral("symbol"));
    xml.writeAttribute(QStringLiteral("name"), partName);
    if (!symbol.description.isEmpty())
        xml.writeTextElement(QStringLiteral("description"), symbol.description);

    for (const IrSymbolRectangle &rectangle : symbol.rectangles) {
        if (rectangle.partIndex != part)
            continue;
        const QPointF corners[] = {{rectangle.x0, rectangle.y0},
                                   {rectangle.x1, rectangle.y0},
                                   {rectangle.x1, rectangle.y1},
                                   {rectangle.x0, rectangle.y1}};
        // The modulo leads the fourth wire from the last corner back to the first, closing the
        // outline.
        for (int i = 0; i < 4; ++i)
            writeEagleSymbolWire(xml, corners[i], corners[(i + 1) % 4], rectangle.strokeWidth);
    }
    for (const IrSymbolCircle &circle : symbol.circles) {
        if (circle.partIndex != part)
            continue;
        xml.writeEmptyElement(QStringLiteral("circle"));
        xml.writeAttribute(QStringLiteral("x"), eagleNumber(circle.centerX));
        xml.writeAttribute(QStringLiteral("y"), eagleNumber(circle.centerY));
        xml.writeAttribute(QStringLiteral("radius"), eagleNumber(circle.radius));
        xml.writeAttribute(QStringLiteral("width"), eagleNumber(circle.strokeWidth));
        xml.writeAttribute(QStringLiteral("layer"), QString::number(kSymbolLayer));
    }
    for (const IrSymbolPolyline &polyline : symbol.polylines) {
        if (polyline.partIndex != part)
            continue;
        // Joins neighbouring points only, so n points give n - 1 wires and a single point gives
        // none. The outline stays open unless the record repeats its first point.
        for (qsizetype i = 1; i < polyline.points.size(); ++i)
            writeEagleSymbolWire(xml, polyline.points.at(i - 1), polyline.points.at(i),
                                 polyline.strokeWidth);
    }
    for (const IrSymbolPolyline &polygon : symbol.polygons) {
        if (polygon.points.size() < 2 || polygon.partIndex != part)
            continue;
        const qsizetype count = polygon.points.size();
        // Unlike a polyline, a polygon gets a closing wire: three points give the wires 0-1, 1-2
        // and 2-0.
        for (qsizetype i = 0; i < count; ++i)
            writeEagleSymbolWire(xml, polygon.points.at(i), polygon.points.at((i + 1) % count),
                                 polygon.strokeWidth);
    }
    for (const IrSymbolPath &path : symbol.paths) {
        if (path.partIndex != part)
            continue;
        // Draws the path's flattened points, not its segments. As with polylines, no closing wire
        // is added.
        for (qsizetype i = 1; i < path.points.size(); ++i)
            writeEagleSymbolWire(xml, path.points.at(i - 1), path.points.at(i), path.strokeWidth);
    }
    for (const IrSymbolArc &arc : symbol.arcs) {
        if (arc.partIndex != part)
            continue;
        QStringList unused;
        // The angle is computed again, not carried over from the check. A checked arc has a value,
        // so the 0.0 and the discarded messages play no part for it.
        const double curve = eagleSymbolArcCurve(arc, unused).value_or(0.0);
        writeEagleSymbolWire(xml, QPointF(arc.startX, arc.startY), QPointF(arc.endX, arc.endY),
                             arc.strokeWidth);
        // Lands on the wire just written, whose tag is still open; any other write in between
        // would close it.
        xml.writeAttribute(QStringLiteral("curve"), eagleNumber(curve));
    }
    const QStringList names = eaglePinNames(symbol, part);
    for (qsizetype i = 0; i < symbol.pins.size(); ++i) {
        const IrPin &pin = symbol.pins.at(i);
        if (eaglePinInPart(pin, part))
            writePin(xml, pin, names.value(i), eaglePinLength(pin.length));
    }
    for (const IrSymbolText &text : symbol.texts) {
        if (text.partIndex != part || !text.visible || text.text.isEmpty())
            continue;
        xml.writeStartElement(QStringLiteral("text"));
        xml.writeAttribute(QStringLiteral("x"), eagleNumber(text.x));
        xml.writeAttribute(QStringLiteral("y"), eagleNumber(text.y));
        xml.writeAttribute(QStringLiteral("size"),
                           eagleNumber(text.fontSize > 0.0 ? text.fontSize : 1.27));
        xml.writeAttribute(QStringLiteral("layer"), QString::number(kSymbolLayer));
        xml.writeAttribute(QStringLiteral("rot"), eagleRotationText(text.rotation, false));
        xml.writeCharacters(text.text);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // symbol
}

// Unlike the other checks, this one changes its arguments: each accepted component reserves its
// names for those that follow. Components therefore have to pass through it one after another, and
// their order decides which of two equal names is refused.
bool checkEagleDeviceSet(const LibraryExportItem &item, QSet<QString> &partNames,
                         QSet<QString> &deviceSets, QStringList &messages)
{
    const QString base = sanitizeCadName(item.symbol.name);
    const QString package = sanitizeCadName(item.footprint.name);
    const QString deviceSet = deviceSetName(item);
    // Several device sets may share one package: equal packages were written once.
    if (base.isEmpty() || package.isEmpty() || deviceSet.isEmpty() ||
        deviceSets.contains(deviceSet)) {
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP("EagleMessages",
                                          "Eagle: 符号或封装名称为空或清洗后冲突：%1"))
                        .arg(item.lcscId);
        return false;
    }
    // With no parts the loops over parts would do nothing, giving a device set without gates or
    // connects.
    if (item.symbol.partCount < 1) {
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 组件 %1 的符号部件数非法"))
                        .arg(item.lcscId);
        return false;
    }
    // Every part takes a name of its own in the set. A component with base name AB and two parts
    // reserves AB and AB_P2, so a later one whose cleaned name is AB_P2 is refused although the
    // base names differ.
    for (int part = 0; part < item.symbol.partCount; ++part) {
        const QString partName = eaglePartSymbolName(base, part);
        if (partNames.contains(partName)) {
            messages << EagleMessages::text(
                            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 符号名称冲突：%1"))
                            .arg(partName);
            return false;
        }
        partNames.insert(partName);
    }
    deviceSets.insert(deviceSet);
    return true;
}

// Compares the designators with the raw pad numbers, character for character, so "a1" does not
// match "A1". One missing pad ends the check at once, while unwritable characters are gathered
// over all parts and reported at the end.
bool checkEagleDeviceSetPins(const LibraryExportItem &item, QStringList &messages)
{
    const SymbolIr &symbol = item.symbol;
    bool carried = eagleXmlCarries(designatorPrefix(symbol.designatorPrefix));
    QSet<QString> padNumbers;
    padNumbers.reserve(item.footprint.pads.size());
    // Pads sharing a number fall together into one entry, as only the presence of a number matters
    // here.
    for (const IrPad &pad : item.footprint.pads)
        padNumbers.insert(pad.number);
    for (int part = 0; part < symbol.partCount; ++part) {
        const QStringList names = eaglePinNames(symbol, part);
        for (qsizetype i = 0; i < symbol.pins.size(); ++i) {
            const IrPin &pin = symbol.pins.at(i);
            if (!eaglePinInPart(pin, part))
                continue;
            if (!padNumbers.contains(pin.designator)) {
                messages << EagleMessages::text(
                                QT_TRANSLATE_NOOP("EagleMessages",
                                                  "Eagle: 组件 %1 的引脚 %2 找不到对应焊盘"))
                                .arg(item.lcscId, pin.designator);
                return false;
            }
            carried = carried && eagleXmlCarries(names.value(i)) && eagleXmlCarries(pin.designator);
        }
    }
    if (!carried) {
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP(
                            "EagleMessages",
                            "Eagle: 组件 %1 的前缀、引脚名称或编号含有 XML 无法表示的字符"))
                        .arg(item.lcscId);
        return false;
    }
    return true;
}

// Joins three names that are written elsewhere: the symbol of each part, the package of the
// footprint and the pins within each symbol. All are derived again with the same helpers, so the
// references match as long as those elements were written from the same item.
void writeEagleDeviceSet(QXmlStreamWriter &xml, const LibraryExportItem &item)
{
    const SymbolIr &symbol = item.symbol;
    const QString base = sanitizeCadName(symbol.name);
    xml.writeStartElement(QStringLiteral("deviceset"));
    xml.writeAttribute(QStringLiteral("name"), deviceSetName(item));
    const QString prefix = designatorPrefix(symbol.designatorPrefix);
    // A record that yields no prefix gets "U".
    xml.writeAttribute(QStringLiteral("prefix"), prefix.isEmpty() ? QStringLiteral("U") : prefix);
    xml.writeStartElement(QStringLiteral("gates"));
    for (int part = 0; part < symbol.partCount; ++part) {
        xml.writeEmptyElement(QStringLiteral("gate"));
        // Gates are numbered from 1 while parts count from 0. The connects below build the same
        // text, and both places must change together or the connects would name gates that do not
        // exist.
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("G$%1").arg(part + 1));
        xml.writeAttribute(QStringLiteral("symbol"), eaglePartSymbolName(base, part));
        xml.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
    }
    xml.writeEndElement(); // gates
    xml.writeStartElement(QStringLiteral("devices"));
    xml.writeStartElement(QStringLiteral("device"));
    // The one device of the set and its one technology both have an empty name, which is how Eagle
    // marks the unnamed default variant.
    xml.writeAttribute(QStringLiteral("name"), QString());
    xml.writeAttribute(QStringLiteral("package"), sanitizeCadName(item.footprint.name));
    xml.writeStartElement(QStringLiteral("connects"));
    for (int part = 0; part < symbol.partCount; ++part) {
        const QStringList names = eaglePinNames(symbol, part);
        for (qsizetype i = 0; i < symbol.pins.size(); ++i) {
            const IrPin &pin = symbol.pins.at(i);
            if (!eaglePinInPart(pin, part))
                continue;
            xml.writeEmptyElement(QStringLiteral("connect"));
            xml.writeAttribute(QStringLiteral("gate"), QStringLiteral("G$%1").arg(part + 1));
            // Must be the suffixed name: for two pins called GND the symbol holds GND@1 and GND@2,
            // and a bare GND would match neither.
            xml.writeAttribute(QStringLiteral("pin"), names.value(i));
            xml.writeAttribute(QStringLiteral("pad"), pin.designator);
        }
    }
    xml.writeEndElement(); // connects
    xml.writeStartElement(QStringLiteral("technologies"));
    xml.writeEmptyElement(QStringLiteral("technology"));
    xml.writeAttribute(QStringLiteral("name"), QString());
    xml.writeEndElement(); // technologies
    xml.writeEndElement(); // device
    xml.writeEndElement(); // devices
    xml.writeEndElement(); // deviceset
}

} // namespace Corvane
