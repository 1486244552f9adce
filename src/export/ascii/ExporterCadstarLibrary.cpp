/*
 * Turns footprints, symbols and whole parts into a line-based CADSTAR text library, with PAD
 * blocks ahead of the packages that refer to them. Three writer functions, for full, footprint and
 * symbol libraries, fetch one item at a time through a callback and fill spools. The build methods
 * return the spools as a string, the export methods write them to a file, and the check methods
 * run the same writers on one part with text making off. A footprint's pads must pass through the
 * pad table before its package is written, since the package uses the names the table gives. What
 * the writers recognise as inexpressible is refused with a message, and that ends the run.
 */
#include "export/ascii/ExporterCadstarLibrary.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/FootprintGeometryKey.h"

#include "export/ascii/AsciiSpool.h"
#include "export/ascii/AsciiText.h"
#include "export/core/DesignatorPrefix.h"
#include "export/core/IrNumberCheck.h"
#include "export/core/RightAngle.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvane {

namespace {

// Gives the pair in the form "(x y)" with one blank between: 1.5 and -0.0 become (1.5 0).
QString point(double x, double y)
{
    return QLatin1Char('(') + ExporterCadstarLibrary::number(x) + QLatin1Char(' ') +
           ExporterCadstarLibrary::number(y) + QLatin1Char(')');
}

// Package coordinates: about the anchor, y up.
class PackageFrame
{
public:
    explicit PackageFrame(QPointF anchor)
        : m_anchor(anchor)
    {}
    // With the anchor at (10, 20), the point (12, 17) becomes (2 3): it lies above the anchor
    // where y points down, so its y turns positive. A point level with the anchor yields a
    // negative zero, which number() writes as 0.
    QString at(double x, double y) const { return point(x - m_anchor.x(), -(y - m_anchor.y())); }
    QString at(const QPointF &p) const { return at(p.x(), p.y()); }

private:
    QPointF m_anchor;
};

// A pad as the PAD block draws it: its width and height after a turn by a multiple of 90
// degrees, or a refusal.
struct PadGeometry
{
    QString lines; // the block between "PAD" and "ENDPAD"
    bool ok = false;
};

// Builds the shape lines first, then the hole line. Each early return leaves ok false after adding
// a message. The name serves the messages only and stays out of the lines, so pads of different
// parts with the same geometry give equal text, which PadTable relies on to recognise them.
PadGeometry padGeometry(const IrPad &pad, const QString &name, QStringList &messages)
{
    PadGeometry geometry;
    double width = pad.size.width();
    double height = pad.size.height();
    if (pad.shape != IrPadShape::Polygon) {
        // A custom outline already carries its orientation.
        double turn = std::fmod(snapToRightAngle(pad.rotation), 360.0);
        // fmod keeps the sign of its first argument: -90 stays -90 and is lifted to 270 here,
        // which makes quarter 3, an odd number, so the sides are swapped as for 90.
        if (turn < 0.0)
            turn += 360.0;
        const double quarter = std::round(turn / 90.0);
        // The angle has to be tested before quarter is used: 45 degrees would round to quarter 1
        // and be written as a full quarter turn. The block has no line for an angle, so only turns
        // that a swap of the sides can express get through.
        if (!isRightAngleMultiple(turn)) {
            messages.append(
                CadstarMessages::text(
                    QT_TRANSLATE_NOOP("CadstarMessages",
                                      "CADSTAR: 焊盘 %1 的旋转角度 %2 不是 90 度的整数倍，"
                                      "无法写入"))
                    .arg(name)
                    .arg(pad.rotation));
            return geometry;
        }
        // A pad of 1.2 by 0.6 turned by 90 or 270 degrees is drawn 0.6 by 1.2; turned by 180 it
        // keeps its sides.
        if (int(quarter) % 2 == 1)
            std::swap(width, height);
    }
    QString &out = geometry.lines;
    const QString w = ExporterCadstarLibrary::number(width);
    const QString h = ExporterCadstarLibrary::number(height);
    switch (pad.shape) {
    case IrPadShape::Rect:
        // Equal sides change the keyword only; a square still gets both its WIDTH and its HEIGHT
        // line. The comparison has a relative tolerance, so rounding noise in a computed side does
        // not turn a square into a rectangle.
        out += sameAsciiSize(width, height) ? QStringLiteral("SHAPE SQUARE\n")
                                            : QStringLiteral("SHAPE RECTANGLE\n");
        out += QStringLiteral("WIDTH ") + w + QStringLiteral("\nHEIGHT ") + h + QLatin1Char('\n');
        break;
    case IrPadShape::Ellipse:
        if (sameAsciiSize(width, height)) {
            out += QStringLiteral("SHAPE ROUND\nDIAMETER ") + w + QLatin1Char('\n');
            break;
        }
        // An ellipse of unequal sides gives the same OBLONG lines as an oval of that size, so the
        // two can share one PAD block. An oval of equal sides stays OBLONG, as only the ellipse
        // case tests for ROUND.
        Q_FALLTHROUGH();
    case IrPadShape::Oval:
        out += QStringLiteral("SHAPE OBLONG\nWIDTH ") + w + QStringLiteral("\nHEIGHT ") + h +
               QLatin1Char('\n');
        break;
    case IrPadShape::Polygon:
        if (pad.polygon.size() < 3) {
            messages.append(
                CadstarMessages::text(
                    QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 多边形焊盘缺少三个以上顶点：%1"))
                    .arg(name));
            return geometry;
        }
        // The points go out as stored apart from the sign of y: neither the anchor nor the pad's
        // position is taken off. The position is given by the PIN lines of the package, which lets
        // one block serve pads in several places.
        out += QStringLiteral("SHAPE CUSTOM\nPOLYGON");
        for (const QPointF &p : pad.polygon)
            out += QLatin1Char(' ') + point(p.x(), -p.y()); // y up, like the package
        out += QLatin1Char('\n');
        break;
    // A shape without a case above is refused, so that a pad is not drawn as something it is not.
    default:
        messages.append(
            CadstarMessages::text(
                QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 不支持的焊盘形状，禁止静默降级：%1"))
                .arg(name));
        return geometry;
    }
    if (pad.kind == IrPadKind::ThroughHole) {
        // A positive length makes the hole a slot, whatever the diameter; otherwise the diameter
        // alone decides. A diameter of 0.6 with a length of 1.2 gives HOLE SLOT 0.6 1.2, and with
        // a length of 0 it gives HOLE ROUND 0.6.
        if (pad.holeLength > 0.0) {
            // A slot carries no angle of its own: it lies along the longer side of the pad
            // as drawn. One that lies otherwise (or in a pad of equal sides) is refused.
            QRectF extent(QPointF(0.0, 0.0), QSizeF(width, height));
            if (pad.shape == IrPadShape::Polygon) {
                extent = QRectF();
                // QRectF ignores a rectangle of zero width and height when it forms a union, so a
                // bare point would add nothing. The tiny side of 1e-9 makes each vertex count and
                // is far too small to change which side of a real pad is longer.
                for (const QPointF &p : pad.polygon)
                    extent |= QRectF(p, QSizeF(1e-9, 1e-9));
            }
            // The axis is exactly 0 or 90 when it lies along x or y, up to rounding noise.
            const double axis = pad.slotAngle();
            // Width and height were already swapped for the turn, so the axis is compared with the
            // pad as drawn. A pad of 1.0 by 2.0 turned by 90 degrees is 2.0 by 1.0 here: a slot at
            // 0 passes and one at 90 is refused. The strict comparisons let a square pad match
            // neither.
            const bool alongX = extent.width() > extent.height() && axis == 0.0;
            const bool alongY = extent.height() > extent.width() && axis == 90.0;
            if (!alongX && !alongY) {
                messages.append(
                    CadstarMessages::text(
                        QT_TRANSLATE_NOOP(
                            "CadstarMessages",
                            "CADSTAR: 焊盘 %1 的槽孔不沿焊盘长边，HOLE SLOT 无法表达其方向"))
                        .arg(name));
                return geometry;
            }
            out += QStringLiteral("HOLE SLOT ") + ExporterCadstarLibrary::number(pad.holeDiameter) +
                   QLatin1Char(' ') + ExporterCadstarLibrary::number(pad.holeLength) +
                   QLatin1Char('\n');
        } else if (pad.holeDiameter > 0.0) {
            out += QStringLiteral("HOLE ROUND ") +
                   ExporterCadstarLibrary::number(pad.holeDiameter) + QLatin1Char('\n');
        } else {
            messages.append(
                CadstarMessages::text(
                    QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 通孔焊盘缺少孔径：%1"))
                    .arg(name));
            return geometry;
        }
    }
    // Reached only when shape and hole were both written, so ok vouches for a complete set of
    // lines.
    geometry.ok = true;
    return geometry;
}

// A 128-bit digest of a text: a PAD name or the lines of its geometry.
struct TextDigest
{
    quint64 high = 0;
    quint64 low = 0;
    bool operator==(const TextDigest &other) const
    {
        return high == other.high && low == other.low;
    }
    bool operator!=(const TextDigest &other) const { return !(*this == other); }
};

// QHash finds this overload by argument-dependent lookup; together with operator== it makes the
// digest usable as a key.
size_t qHash(const TextDigest &digest, size_t seed = 0)
{
    return qHashMulti(seed, digest.high, digest.low);
}

TextDigest textDigest(const QString &text)
{
    const QByteArray bytes = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    TextDigest digest;
    // The 16 bytes of the MD5 hash are split into two halves in the machine's own byte order. That
    // is enough because the digests are only compared with each other in memory and are not
    // written to the library.
    std::memcpy(&digest.high, bytes.constData(), 8);
    std::memcpy(&digest.low, bytes.constData() + 8, 8);
    return digest;
}

// The PAD blocks of a library: one per geometry. A pad whose name is taken by another
// geometry gets the next free "<name>_<n>". The table keeps digests of the names and of their
// geometry only, so that a library of thousands of parts holds a few bytes a pad.
class PadTable
{
public:
    // Without makeText the table only checks the pads: add gives no blocks and no names.
    explicit PadTable(bool makeText)
        : m_makeText(makeText)
    {}

    // Writes the blocks of the footprint's new geometries and gives the PAD names of its
    // pads, pad by pad; false on a refusal.
    bool add(const FootprintIr &footprint, QString &out, QStringList &names, QStringList &messages)
    {
        const QString base =
            ExporterCadstarLibrary::sanitizeName(footprint.name, QStringLiteral("PACKAGE"));
        // The list is filled afresh for each footprint, so that names.at(i) belongs to pads.at(i)
        // and nothing is left from the footprint before.
        names.clear();
        for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
            const IrPad &pad = footprint.pads.at(i);
            // Pad 1 of SOT-23 wants the name SOT_23_PAD_1. A pad without a number takes its
            // position counted from one, so the third pad of the list gets the ending _PAD_3.
            // Different numbers may become equal here, such as A-1 and A_1; the loop below
            // separates them when their geometry differs.
            const QString wanted =
                base + QStringLiteral("_PAD_") +
                ExporterCadstarLibrary::sanitizeName(pad.number, QString::number(i + 1));
            const PadGeometry geometry = padGeometry(pad, wanted, messages);
            if (!geometry.ok)
                return false;
            // In a check the names stay empty, so a caller must not index them; writePackage
            // returns before it would. The geometry has been tested by then, so a refusal comes
            // out the same with or without text.
            if (!m_makeText)
                continue;
            const TextDigest digest = textDigest(geometry.lines);
            QString name = wanted;
            auto known = m_geometry.constFind(textDigest(name));
            // The search stops at a free name or at one that already stands for this geometry. If
            // P_PAD_1 holds one geometry and P_PAD_1_2 a second, a pad with the second that wants
            // P_PAD_1 moves to P_PAD_1_2 and reuses it, while a third geometry goes on to
            // P_PAD_1_3.
            for (int n = 2; known != m_geometry.cend() && known.value() != digest; ++n) {
                name = wanted + QStringLiteral("_%1").arg(n);
                known = m_geometry.constFind(textDigest(name));
            }
            // Only a free name leads to a new block. When the loop stopped at a matching geometry,
            // its block is already in the library and the pad merely refers to it.
            if (known == m_geometry.cend()) {
                m_geometry.insert(textDigest(name), digest);
                out += QStringLiteral("PAD ") + quoteCadString(name) + QLatin1Char('\n') +
                       geometry.lines + QStringLiteral("ENDPAD\n");
            }
            names.append(name);
        }
        return true;
    }

private:
    bool m_makeText = true;
    // Maps the digest of a PAD name to the digest of that block's lines. The table lives as long
    // as one library run, so the names are unique within one file and numbering starts again in
    // the next.
    QHash<TextDigest, TextDigest> m_geometry;
};

// Whether a COMPONENT block can carry the symbol; the reason in `messages` when not.
bool checkComponent(const SymbolIr &symbol, QStringList &messages)
{
    if (symbol.name.isEmpty()) {
        messages.append(
            CadstarMessages::text(QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 符号名称为空")));
        return false;
    }
    // The designator becomes the pin's number in the PIN and NUMBERS lines, and in a full library
    // it is also the key that finds the pad, so an empty one is refused.
    for (const IrPin &pin : symbol.pins) {
        if (pin.designator.isEmpty()) {
            messages.append(
                CadstarMessages::text(
                    QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 符号 %1 存在空引脚编号"))
                    .arg(symbol.name));
            return false;
        }
    }
    // Fewer than three points enclose no area, so the POLYGON line would describe nothing.
    for (const IrSymbolPolyline &polygon : symbol.polygons) {
        if (polygon.points.size() < 3) {
            messages.append(
                CadstarMessages::text(
                    QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 符号多边形至少需要三个点：%1"))
                    .arg(symbol.name));
            return false;
        }
    }
    // writeComponent has no line for these four kinds. A single one refuses the whole symbol,
    // since leaving it out would change the drawing unnoticed.
    if (!symbol.arcs.isEmpty() || !symbol.ellipses.isEmpty() || !symbol.paths.isEmpty() ||
        !symbol.beziers.isEmpty()) {
        messages.append(
            CadstarMessages::text(
                QT_TRANSLATE_NOOP("CadstarMessages",
                                  "CADSTAR: 符号包含当前 ASCII writer 尚未表达的曲线图元：%1"))
                .arg(symbol.name));
        return false;
    }
    return true;
}

// The COMPONENT block of the symbol, once checkComponent passes; without makeText only the
// check.
bool writeComponent(QString &out, const SymbolIr &symbol, bool makeText, QStringList &messages)
{
    // The check runs before the first append, so a refused symbol leaves out as it was, without
    // half a block.
    if (!checkComponent(symbol, messages))
        return false;
    if (!makeText)
        return true;
    out += QStringLiteral("COMPONENT ") + quoteCadString(symbol.name) +
           QStringLiteral("\nVERSION 54\n");
    // An empty prefix leaves the property out instead of writing an empty REFDES.
    if (const QString prefix = designatorPrefix(symbol.designatorPrefix); !prefix.isEmpty())
        out += QStringLiteral("PROPERTY REFDES ") + quoteCadString(prefix) + QLatin1Char('\n');
    // The symbol IR's y axis points up like the file's: no flip.
    for (const IrPin &pin : symbol.pins) {
        // The start is the pin's inner end: from the connection point back towards the body.
        double sx = pin.x;
        double sy = pin.y;
        // The direction points from the body to the connection point. A pin at (10, 5) of length 2
        // that points right starts at (8, 5) and ends at (10, 5); one that points up starts at
        // (10, 3), because y grows upwards here.
        switch (pin.direction) {
        case IrPinDirection::Right:
            sx -= pin.length;
            break;
        case IrPinDirection::Left:
            sx += pin.length;
            break;
        case IrPinDirection::Up:
            sy -= pin.length;
            break;
        case IrPinDirection::Down:
            sy += pin.length;
            break;
        }
        const QString number = quoteCadString(pin.designator);
        out += QStringLiteral("PIN ") + number + QLatin1Char('\n');
        out += QStringLiteral("START ") + point(sx, sy) + QStringLiteral("\nEND ") +
               point(pin.x, pin.y) + QLatin1Char('\n');
        // Input is the one electrical type told apart here; the others all go out as PASSIVE.
        out += pin.electricalType == IrPinElectricalType::Input
                   ? QStringLiteral("PINTYPE INPUT\n")
                   : QStringLiteral("PINTYPE PASSIVE\n");
        // Both sides of the pair carry the same designator: pin 3 gives NUMBERS ["3":"3"]. The
        // quotes come from quoteCadString, which has already escaped the text.
        out += QStringLiteral("NUMBERS [") + number + QLatin1Char(':') + number +
               QStringLiteral("]\n");
        if (!pin.name.isEmpty()) {
            // A name without a position of its own is placed at the connection point, the END of
            // the pin. An unnamed pin gets no LABEL line at all.
            const QString label =
                pin.hasNamePosition ? point(pin.nameX, pin.nameY) : point(pin.x, pin.y);
            out += QStringLiteral("LABEL ") + quoteCadString(pin.name) + QLatin1Char(' ') + label +
                   QStringLiteral(" 1\n");
        }
        out += QStringLiteral("ENDPIN\n");
    }
    for (const IrSymbolRectangle &r : symbol.rectangles)
        out += QStringLiteral("RECT ") + point(r.x0, r.y0) + QLatin1Char(' ') + point(r.x1, r.y1) +
               QLatin1Char('\n');
    for (const IrSymbolCircle &c : symbol.circles)
        out += QStringLiteral("CIRCLE ") + point(c.centerX, c.centerY) +
               QStringLiteral(" RADIUS ") + ExporterCadstarLibrary::number(c.radius) +
               QLatin1Char('\n');
    for (const IrSymbolPolyline &polygon : symbol.polygons) {
        out += QStringLiteral("POLYGON");
        for (const QPointF &p : polygon.points)
            out += QLatin1Char(' ') + point(p.x(), p.y());
        out += QLatin1Char('\n');
    }
    out += QStringLiteral("ENDCOMPONENT\n");
    return true;
}

// Whether a PACKAGE block can carry the footprint's graphics; the reason in `messages` when
// not.
bool checkPackageGraphics(const FootprintIr &footprint, QStringList &messages)
{
    // A POLYLINE needs a start and an end. One short track refuses the whole footprint, as a
    // regular package could otherwise hide a lost line.
    for (const IrTrack &track : footprint.tracks) {
        if (track.points.size() < 2) {
            messages.append(CadstarMessages::text(
                QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 封装折线至少需要两个点")));
            return false;
        }
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        if (region.points.size() < 3) {
            messages.append(CadstarMessages::text(
                QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 封装多边形至少需要三个点")));
            return false;
        }
    }
    // writePackageGraphics has no line for arcs, so a footprint with any of them is refused
    // instead of losing part of its outline.
    if (!footprint.arcs.isEmpty()) {
        messages.append(CadstarMessages::text(QT_TRANSLATE_NOOP(
            "CadstarMessages", "CADSTAR: FootprintArc 暂不支持直接写入，已拒绝导出")));
        return false;
    }
    // One text is enough to refuse the footprint, and the message quotes the first of them.
    if (!footprint.texts.isEmpty()) {
        messages.append(
            CadstarMessages::text(
                QT_TRANSLATE_NOOP("CadstarMessages",
                                  "CADSTAR: 封装文本暂不支持独立字体属性，已拒绝导出：%1"))
                .arg(footprint.texts.first().text));
        return false;
    }
    return true;
}

// The graphics lines of a package whose graphics checkPackageGraphics has passed.
void writePackageGraphics(QString &out, const FootprintIr &footprint, const PackageFrame &frame)
{
    for (const IrRectangle &rectangle : footprint.rectangles) {
        // normalized() makes width and height non-negative, so the lower left corner is written
        // first and the upper right second. A rectangle 2 wide and 1 high whose top left is the
        // anchor gives (0 -1) (2 0).
        const QRectF r = rectangle.rect.normalized();
        // y is negated: the IR's top-left becomes the top-left of the y-up frame only after
        // swapping top and bottom.
        out += QStringLiteral("RECT ") + frame.at(r.left(), r.bottom()) + QLatin1Char(' ') +
               frame.at(r.right(), r.top()) + QStringLiteral(" WIDTH ") +
               ExporterCadstarLibrary::number(rectangle.strokeWidth) + QLatin1Char('\n');
    }
    for (const IrCircle &circle : footprint.circles)
        out += QStringLiteral("CIRCLE ") + frame.at(circle.centerX, circle.centerY) +
               QStringLiteral(" RADIUS ") + ExporterCadstarLibrary::number(circle.radius) +
               QStringLiteral(" WIDTH ") + ExporterCadstarLibrary::number(circle.width) +
               QLatin1Char('\n');
    for (const IrTrack &track : footprint.tracks) {
        out += QStringLiteral("POLYLINE");
        for (const QPointF &p : track.points)
            out += QLatin1Char(' ') + frame.at(p);
        out += QStringLiteral(" WIDTH ") + ExporterCadstarLibrary::number(track.width) +
               QLatin1Char('\n');
    }
    // Regions are filled areas given by their corners alone, so their lines carry no WIDTH, unlike
    // the outlines above.
    for (const IrSolidRegion &region : footprint.solidRegions) {
        out += QStringLiteral("POLYGON");
        for (const QPointF &p : region.points)
            out += QLatin1Char(' ') + frame.at(p);
        out += QLatin1Char('\n');
    }
}

// The PACKAGE block of the footprint, its pads named by padNames, once its graphics pass
// checkPackageGraphics; without makeText only the check.
bool writePackage(QString &out, const FootprintIr &footprint, const QStringList &padNames,
                  bool makeText, QStringList &messages)
{
    if (!checkPackageGraphics(footprint, messages))
        return false;
    if (!makeText)
        return true;
    out += QStringLiteral("PACKAGE ") + quoteCadString(footprint.name) + QLatin1Char('\n');
    if (!footprint.description.isEmpty())
        out += QStringLiteral("DESCRIPTION ") + quoteCadString(footprint.description) +
               QLatin1Char('\n');
    // One frame serves pins and graphics alike; two different anchors would shift the outline
    // against the pads.
    const PackageFrame frame(footprintAnchor(footprint));
    // padNames must come from PadTable::add for this same footprint, with text making on: it then
    // holds one name a pad in the same order, and at(i) stays in range.
    for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
        const IrPad &pad = footprint.pads.at(i);
        out += QStringLiteral("PIN ") + quoteCadString(pad.number) + QStringLiteral("\nPOSITION ") +
               frame.at(pad.x, pad.y) + QStringLiteral("\nPAD ") + quoteCadString(padNames.at(i)) +
               QStringLiteral("\nENDPIN\n");
    }
    writePackageGraphics(out, footprint, frame);
    out += QStringLiteral("ENDPACKAGE\n");
    return true;
}

// Mounting holes have no pad to carry them: refused rather than lost.
bool refuseHoles(const FootprintIr &footprint, QStringList &messages)
{
    // Runs before the pads are handled, so a footprint with such holes adds no PAD block.
    if (footprint.holes.isEmpty())
        return true;
    messages.append(
        CadstarMessages::text(
            QT_TRANSLATE_NOOP("CadstarMessages",
                              "CADSTAR: 封装 %1 含独立安装孔，当前 Package 输出无法表达无编号"
                              "机械孔"))
            .arg(footprint.name));
    return false;
}

QString header(const QString &description, bool withDescription)
{
    // withDescription is separate from the text because the callers differ: the full library
    // writes the property even for an empty name, while the footprint and symbol libraries leave
    // it out when they have no text.
    QString out = QStringLiteral("UNITS MM\n");
    if (withDescription)
        out += QStringLiteral("PROPERTY DESCRIPTION ") + quoteCadString(description) +
               QLatin1Char('\n');
    return out;
}

} // namespace

// Trims the name and turns each run of other characters into one underscore: "SOT-23 (A)" becomes
// SOT_23_A_. The fallback applies only to a name that is empty or all blanks; "--" gives "_".
// Different names can therefore meet in one result, so callers that need unique names have to
// settle clashes themselves, as PadTable does.
QString ExporterCadstarLibrary::sanitizeName(const QString &name, const QString &fallback)
{
    // One expression a thread: the checks of parts run on several threads at once.
    static thread_local const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_]+"));
    QString out = name.trimmed();
    out.replace(other, QStringLiteral("_"));
    return out.isEmpty() ? fallback : out;
}

// Twelve significant digits hide binary rounding noise, so the sum of 0.1 and 0.2 is written as
// 0.3, and the decimal point does not depend on the locale. PAD blocks are compared by this text:
// sizes that differ only beyond the twelfth digit count as the same geometry.
QString ExporterCadstarLibrary::number(double value)
{
    const QString out = QString::number(value, 'g', 12);
    return out == QLatin1String("-0") ? QStringLiteral("0") : out;
}

namespace {

QString nonFiniteRefusal(const LibraryExportItem &item)
{
    // The symbol is examined first and the footprint only when the symbol passes, so one reason is
    // given. An empty result means no refusal.
    QString refusal = nonFiniteSymbolRefusal(QStringLiteral("CADSTAR"), item.symbol);
    if (refusal.isEmpty())
        refusal = nonFiniteFootprintRefusal(QStringLiteral("CADSTAR"), item.footprint);
    return refusal;
}

// The full library of `count` parts, made one at a time: the header and the PAD blocks go to
// `pads`, the components, packages and parts to `parts`. The messages of the PAD blocks come
// first. With checkNumbers, a part holding a number that is not finite is refused with that
// reason alone. The check of a part goes through the library of that part alone here too (and
// in the two below for footprints and symbols), so that it cannot tell other than a write;
// without makeText the blocks are checked but not made.
bool writeFullLibrary(qsizetype count, const std::function<LibraryExportItem(qsizetype)> &itemAt,
                      const QString &libraryName, bool embedModels, bool checkNumbers,
                      bool makeText, AsciiSpool &pads, AsciiSpool &parts, QStringList &messages,
                      const std::function<bool(qsizetype)> &leftOut = {})
{
    // Without this the loop would be passed over and a library of nothing but a header would count
    // as a success.
    if (count == 0) {
        messages.append(CadstarMessages::text(
            QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 没有可导出的完整组件")));
        return false;
    }
    pads += header(libraryName, true);
    PadTable table(makeText);
    QStringList later;
    // Messages about holes and pads go to messages at once, the others wait in later. A refusal
    // that returned without this helper would drop the waiting ones, its own reason among them.
    const auto refuse = [&messages, &later]() {
        messages += later;
        return false;
    };
    QSet<QString> components;
    QHash<QString, QByteArray> packages; // name to geometry key: one entry per package name
    QStringList padNames;
    QString out;
    for (qsizetype i = 0; i < count; ++i) {
        // Asked before itemAt, so that a part left out is not even made.
        if (leftOut && leftOut(i))
            continue;
        // The item lives for one turn of the loop, so only one part is held at a time besides the
        // digests, names and keys.
        const LibraryExportItem item = itemAt(i);
        if (checkNumbers) {
            if (const QString refusal = nonFiniteRefusal(item); !refusal.isEmpty()) {
                messages = QStringList{refusal};
                return false;
            }
        }
        out.clear();
        if (!refuseHoles(item.footprint, messages) ||
            !table.add(item.footprint, out, padNames, messages))
            return refuse();
        pads += out;
        // out serves twice a turn, for the PAD blocks and then for the rest of the part. Without
        // clearing it here the PAD blocks would go into the second section as well.
        out.clear();
        const QString component = item.symbol.name.isEmpty() ? item.lcscId : item.symbol.name;
        // A repeated component name is refused even when the symbols are identical. Packages are
        // treated otherwise below: parts may share one as long as the geometry agrees.
        if (components.contains(component)) {
            later.append(CadstarMessages::text(
                             QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 符号名称冲突：%1"))
                             .arg(component));
            return refuse();
        }
        components.insert(component);
        if (!writeComponent(out, item.symbol, makeText, later))
            return refuse();
        // The PART block refers to the package by name and is itself named by the id, so neither
        // may be empty.
        if (item.lcscId.isEmpty() || item.footprint.name.isEmpty()) {
            later.append(CadstarMessages::text(
                QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 组件缺少名称或封装名称")));
            return refuse();
        }
        const auto known = packages.constFind(item.footprint.name);
        // The first part with a package name writes the block and stores its geometry key. A later
        // part with the same name and key only refers to it, so a hundred resistors on one
        // footprint give one PACKAGE block. The same name with another key is refused, because the
        // reference would be ambiguous.
        if (known == packages.cend()) {
            if (!writePackage(out, item.footprint, padNames, makeText, later))
                return refuse();
            packages.insert(item.footprint.name, footprintGeometryKey(item.footprint));
        } else if (known.value() != footprintGeometryKey(item.footprint)) {
            later.append(CadstarMessages::text(
                             QT_TRANSLATE_NOOP("CadstarMessages",
                                               "CADSTAR: 同名封装 %1 的几何不同，无法共用"))
                             .arg(item.footprint.name));
            return refuse();
        }
        // Each pin must have a pad of exactly the same number, but not the reverse: pins 1 and 2
        // with pads 1, 2 and 3 pass, while a pin 4 would be refused.
        for (const IrPin &pin : item.symbol.pins) {
            const bool found =
                std::any_of(item.footprint.pads.cbegin(), item.footprint.pads.cend(),
                            [&pin](const IrPad &pad) { return pad.number == pin.designator; });
            // A designator of blanks passes the empty test in checkComponent and is caught here,
            // even if a pad carries the same blanks.
            if (pin.designator.trimmed().isEmpty() || !found) {
                later.append(
                    CadstarMessages::text(
                        QT_TRANSLATE_NOOP("CadstarMessages",
                                          "CADSTAR: 组件 %1 的符号引脚 %2 找不到对应封装焊盘"))
                        .arg(item.lcscId, pin.designator));
                return refuse();
            }
        }
        // The PART block ties component and package together and follows both in the text. It is
        // made even when makeText is false; the check methods pass spools that keep nothing, so it
        // is dropped there.
        out += QStringLiteral("PART ") + quoteCadString(item.lcscId) +
               QStringLiteral("\nCOMPONENT ") + quoteCadString(component) +
               QStringLiteral("\nPACKAGE ") + quoteCadString(item.footprint.name) +
               QLatin1Char('\n');
        if (!item.description.isEmpty())
            out += QStringLiteral("DESCRIPTION ") + quoteCadString(item.description) +
                   QLatin1Char('\n');
        out += QStringLiteral("ENDPART\n");
        parts += out;
        // This is a note and no refusal: the part is written and the function can still return
        // true. Callers must therefore not take a filled message list for a failure.
        if (embedModels && (!item.model3D.stepData.isEmpty() || !item.model3D.objText.isEmpty()))
            later.append(
                CadstarMessages::text(
                    QT_TRANSLATE_NOOP("CadstarMessages",
                                      "CADSTAR: 组件 %1 的 3D 模型由独立阶段输出，ASCII Part "
                                      "不写入模型关联"))
                    .arg(item.lcscId));
    }
    messages += later;
    return true;
}

// The footprint library of `count` footprints, made one at a time: the header and the PAD
// blocks go to `pads`, the packages to `packages`; as writeFullLibrary.
bool writeFootprintLibrary(qsizetype count,
                           const std::function<FootprintIr(qsizetype)> &footprintAt,
                           const QString &description, bool checkNumbers, bool makeText,
                           AsciiSpool &pads, AsciiSpool &packageText, QStringList &messages,
                           const std::function<bool(qsizetype)> &leftOut = {})
{
    if (count == 0) {
        messages.append(CadstarMessages::text(
            QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 没有可导出的封装")));
        return false;
    }
    pads += header(description, !description.isEmpty());
    PadTable table(makeText);
    QStringList later;
    const auto refuse = [&messages, &later]() {
        messages += later;
        return false;
    };
    QHash<QString, QByteArray> packages; // name to geometry key: one entry per package name
    QStringList padNames;
    QString out;
    for (qsizetype i = 0; i < count; ++i) {
        if (leftOut && leftOut(i))
            continue;
        const FootprintIr footprint = footprintAt(i);
        if (checkNumbers) {
            if (const QString refusal =
                    nonFiniteFootprintRefusal(QStringLiteral("CADSTAR"), footprint);
                !refusal.isEmpty()) {
                messages = QStringList{refusal};
                return false;
            }
        }
        out.clear();
        // The pads are handled before the name is tested and before a repeat is noticed. For a
        // repeat this does no harm: its pads find their blocks under the same names, so nothing is
        // added to the section.
        if (!refuseHoles(footprint, messages) || !table.add(footprint, out, padNames, messages))
            return refuse();
        pads += out;
        if (footprint.name.isEmpty()) {
            later.append(CadstarMessages::text(
                QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 组件缺少名称或封装名称")));
            return refuse();
        }
        const auto known = packages.constFind(footprint.name);
        if (known != packages.cend()) {
            // A footprint seen before with the same geometry is skipped without a message, so the
            // library may hold fewer packages than the count given.
            if (known.value() == footprintGeometryKey(footprint))
                continue;
            later.append(CadstarMessages::text(
                             QT_TRANSLATE_NOOP("CadstarMessages",
                                               "CADSTAR: 同名封装 %1 的几何不同，无法共用"))
                             .arg(footprint.name));
            return refuse();
        }
        // out still holds the PAD blocks that have just gone to the other section; left in place
        // they would appear again before the package.
        out.clear();
        if (!writePackage(out, footprint, padNames, makeText, later))
            return refuse();
        packageText += out;
        // The key is stored only after the package was accepted, so an entry in the table stands
        // for a block that passed.
        packages.insert(footprint.name, footprintGeometryKey(footprint));
    }
    messages += later;
    return true;
}

// The symbol library of `count` symbols, made one at a time, into `text`.
bool writeSymbolLibrary(qsizetype count, const std::function<SymbolIr(qsizetype)> &symbolAt,
                        const QString &libraryName, bool checkNumbers, bool makeText,
                        AsciiSpool &text, QStringList &messages,
                        const std::function<bool(qsizetype)> &leftOut = {})
{
    if (count == 0) {
        messages.append(CadstarMessages::text(
            QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 没有可导出的符号")));
        return false;
    }
    text += header(libraryName, !libraryName.isEmpty());
    QSet<QString> names;
    QString out;
    for (qsizetype i = 0; i < count; ++i) {
        if (leftOut && leftOut(i))
            continue;
        const SymbolIr symbol = symbolAt(i);
        if (checkNumbers) {
            if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("CADSTAR"), symbol);
                !refusal.isEmpty()) {
                messages = QStringList{refusal};
                return false;
            }
        }
        // A repeated name is refused even for identical symbols, with the same message as an empty
        // one, whose text then ends without a name.
        if (symbol.name.isEmpty() || names.contains(symbol.name)) {
            messages.append(
                CadstarMessages::text(
                    QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 符号名称为空或重复：%1"))
                    .arg(symbol.name));
            return false;
        }
        names.insert(symbol.name);
        out.clear();
        // Symbols have no pads whose messages would have to come first, so the reasons go straight
        // into messages without a second list.
        if (!writeComponent(out, symbol, makeText, messages))
            return false;
        text += out;
    }
    return true;
}

const QString kIoMessage = CadstarMessages::text(
    QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR: 写入文件时发生 I/O 错误：%1"));

} // namespace

QString ExporterCadstarLibrary::buildFullLibrary(const QList<LibraryExportItem> &items,
                                                 const QString &libraryName, bool embedModels,
                                                 QStringList &messages)
{
    AsciiSpool pads;
    AsciiSpool parts;
    // The two switches are checkNumbers, off here, and makeText, on. No filter is passed, so every
    // item of the list has to be accepted; one refusal gives a null string, with the reason in
    // messages.
    if (!writeFullLibrary(
            items.size(), [&items](qsizetype i) { return items.at(i); }, libraryName, embedModels,
            false, true, pads, parts, messages))
        return QString();
    return spooledText({&pads, &parts});
}

QString ExporterCadstarLibrary::buildFootprintLibrary(const QList<FootprintIr> &footprints,
                                                      const QString &description,
                                                      QStringList &messages)
{
    AsciiSpool pads;
    AsciiSpool packages;
    // Footprints equal in name and geometry come out once. The description reaches the header only
    // when it is not empty.
    if (!writeFootprintLibrary(
            footprints.size(), [&footprints](qsizetype i) { return footprints.at(i); }, description,
            false, true, pads, packages, messages))
        return QString();
    return spooledText({&pads, &packages});
}

QString ExporterCadstarLibrary::buildSymbolLibrary(const QList<SymbolIr> &symbols,
                                                   const QString &libraryName,
                                                   QStringList &messages)
{
    AsciiSpool text;
    if (!writeSymbolLibrary(
            symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, false,
            true, text, messages))
        return QString();
    // One section is enough, as components refer to no PAD blocks that would have to stand before
    // them.
    return spooledText({&text});
}

bool ExporterCadstarLibrary::exportFullLibrary(const QList<LibraryExportItem> &items,
                                               const QString &libraryName,
                                               const QString &outputPath, bool embedModels,
                                               const QString &modelPath)
{
    // The callback reads from the caller's list by reference, which holds because the library is
    // finished before this call returns.
    return exportFullLibraryFrom(
        items.size(), [&items](qsizetype i) { return items.at(i); }, libraryName, outputPath,
        embedModels, modelPath);
}

bool ExporterCadstarLibrary::exportFullLibraryFrom(
    qsizetype count, const std::function<LibraryExportItem(qsizetype)> &itemAt,
    const QString &libraryName, const QString &outputPath, bool embedModels,
    const QString &modelPath)
{
    Q_UNUSED(modelPath)
    m_diagnostics.clear();
    AsciiSpool pads;
    AsciiSpool parts;
    // The file is opened only after the whole library has been made in the spools. A refused part
    // therefore leaves an existing file at outputPath untouched, whereas opening it first would
    // have truncated it. Text mode is off, so lines end in a bare line feed on every platform.
    return writeFullLibrary(count, itemAt, libraryName, embedModels, true, true, pads, parts,
                            m_diagnostics, [this](qsizetype i) { return partLeftOut(i); }) &&
           writeSpooledFile(outputPath, {&pads, &parts}, false,
                            CadstarMessages::text(QT_TRANSLATE_NOOP(
                                "CadstarMessages", "CADSTAR: 无法写入完整 ASCII 库：%1")),
                            kIoMessage, m_diagnostics);
}

bool ExporterCadstarLibrary::exportFootprintLibraryFrom(
    qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
    const QString &libraryName, const QString &outputPath, bool exportWrl, bool exportStep,
    const QString &libraryDescription, const QString &keywords, bool absoluteModelPaths,
    const QString &modelBaseDir)
{
    // Of the descriptive arguments only libraryDescription is written, as the header's DESCRIPTION
    // property; the name, the keywords and the model settings do not change the text.
    Q_UNUSED(libraryName)
    Q_UNUSED(exportWrl)
    Q_UNUSED(exportStep)
    Q_UNUSED(keywords)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    m_diagnostics.clear();
    AsciiSpool pads;
    AsciiSpool packages;
    return writeFootprintLibrary(count, footprintAt, libraryDescription, true, true, pads, packages,
                                 m_diagnostics, [this](qsizetype i) { return partLeftOut(i); }) &&
           writeSpooledFile(outputPath, {&pads, &packages}, false,
                            CadstarMessages::text(QT_TRANSLATE_NOOP(
                                "CadstarMessages", "CADSTAR: 无法写入 ASCII 库：%1")),
                            kIoMessage, m_diagnostics);
}

// The checks make the library of the part alone as a write does, short of the file: writing
// it refuses no part.

PartCheck ExporterCadstarLibrary::checkFootprint(const FootprintIr &footprint, bool, bool, bool,
                                                 const QString &) const
{
    PartCheck verdict;
    AsciiSpool pads(AsciiSpool::Keep::Nothing);
    AsciiSpool packages(AsciiSpool::Keep::Nothing);
    // The count of 1 makes the callback ignore its index. Number checks are on and text making is
    // off, and spools that keep nothing take the rest, so no temporary file is made. The writer's
    // messages become the notes of the verdict, whether it accepts or refuses.
    verdict.accepted = writeFootprintLibrary(
        1, [&footprint](qsizetype) { return footprint; }, QString(), true, false, pads, packages,
        verdict.notes);
    return verdict;
}

PartCheck ExporterCadstarLibrary::checkFullItem(const LibraryExportItem &item, bool embedModels,
                                                const QString &) const
{
    PartCheck verdict;
    AsciiSpool pads(AsciiSpool::Keep::Nothing);
    AsciiSpool parts(AsciiSpool::Keep::Nothing);
    // embedModels is passed on so that the note about a 3D model appears in the check as well.
    // Clashes between parts, such as two components of one name or one package name with two
    // geometries, cannot show in a library of one part; they come up in a run over the whole list.
    verdict.accepted = writeFullLibrary(
        1, [&item](qsizetype) { return item; }, QString(), embedModels, true, false, pads, parts,
        verdict.notes);
    return verdict;
}

PartCheck ExporterCadstarLibrary::checkSymbol(const SymbolIr &symbol) const
{
    PartCheck verdict;
    AsciiSpool text(AsciiSpool::Keep::Nothing);
    // With a single symbol the duplicate test cannot strike, so the verdict rests on the numbers,
    // the name and what checkComponent accepts.
    verdict.accepted = writeSymbolLibrary(
        1, [&symbol](qsizetype) { return symbol; }, QString(), true, false, text, verdict.notes);
    return verdict;
}

bool ExporterCadstarLibrary::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                             const QString &model3DPath)
{
    Q_UNUSED(model3DPath)
    return exportFootprintLibrary({footprint}, footprint.name, filePath, false, false, QString(),
                                  QString(), false, QString());
}

bool ExporterCadstarLibrary::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                                 const QString &libraryName,
                                                 const QString &outputPath, bool appendMode,
                                                 bool updateMode, const QString &libraryDescription)
{
    return exportSymbolLibraryFrom(
        symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, outputPath,
        appendMode, updateMode, libraryDescription);
}

bool ExporterCadstarLibrary::exportSymbolLibraryFrom(
    qsizetype count, const std::function<SymbolIr(qsizetype)> &symbolAt, const QString &libraryName,
    const QString &outputPath, bool appendMode, bool updateMode, const QString &libraryDescription)
{
    // The header's DESCRIPTION property carries libraryName here, unlike the footprint library,
    // which writes its description there.
    Q_UNUSED(libraryDescription)
    m_diagnostics.clear();
    if (appendMode || updateMode) {
        // A symbol of numbers that are not finite is the first reason given, as for a new
        // library.
        for (qsizetype i = 0; i < count; ++i) {
            const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("CADSTAR"), symbolAt(i));
            if (!refusal.isEmpty()) {
                m_diagnostics.append(refusal);
                return false;
            }
        }
        // Refused before a file is opened, so the library that was to be extended stays as it is.
        m_diagnostics.append(CadstarMessages::text(
            QT_TRANSLATE_NOOP("CadstarMessages", "CADSTAR ASCII 符号库暂不支持追加或更新模式")));
        return false;
    }
    AsciiSpool text;
    // The symbols are filtered with symbolLeftOut, where the full and footprint exports ask
    // partLeftOut. As there, the output is opened only once every symbol has been accepted.
    return writeSymbolLibrary(count, symbolAt, libraryName, true, true, text, m_diagnostics,
                              [this](qsizetype i) { return symbolLeftOut(i); }) &&
           writeSpooledFile(outputPath, {&text}, false,
                            CadstarMessages::text(QT_TRANSLATE_NOOP("CadstarMessages",
                                                                    "CADSTAR: 无法写入符号库：%1")),
                            kIoMessage, m_diagnostics);
}

bool ExporterCadstarLibrary::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    // The symbol's own name serves as the library name, and append and update are both off, so an
    // existing file at that path is replaced and not extended.
    return exportSymbolLibrary({symbol}, symbol.name, filePath, false, false, QString());
}

} // namespace Corvane
