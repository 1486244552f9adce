/*
 * Writes a footprint as two HKP texts: a padstack library with pads, masks, holes and stacks, and
 * a cell library that places pins and graphics. The texts are tied by names alone, so padstackName
 * and mountingPadstackName must give the same result for a pad or hole in both. padForm decides
 * how a pad is turned and whether its copper is a drawn outline; names, rotations and slot
 * directions all derive from it. Lengths come in as mm with y down and leave in TH with y up, from
 * the footprint's origin in the cell and from the pad's centre in a padstack.
 */
#include "export/ascii/XpeditionHkp.h"

#include "export/ascii/AsciiText.h"
#include "export/core/DecimalText.h"
#include "export/core/FootprintAnchor.h"
#include "export/core/RightAngle.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// One TH is a thousandth of an inch, so 1.27 mm is 50 TH.
constexpr double kMmPerTh = 0.0254;

// Does no escaping, so it suits names built here. The cell name passes through it too, and must
// arrive without quotes or line breaks.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString escapedQuoted(const QString &text)
{
    return quoted(XpeditionHkp::escapeText(text));
}

QString hkpAngle(double degrees)
{
    return asciiFixed(degrees, 4);
}

// False for a polygon of fewer than three points, because padShapeWord then gives an empty word.
bool isCustom(const IrPad &pad)
{
    return XpeditionHkp::padShapeWord(pad) == QLatin1String("CUSTOM");
}

// `point` (mm, y down) turned about the origin by `degrees` counter-clockwise as seen.
QPointF turnedAsSeen(const QPointF &point, double degrees)
{
    const double radians = qDegreesToRadians(degrees);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // With y down the signs of the sine are swapped against the textbook form: (1, 0) turned by 90
    // becomes (0, -1), which is up as seen.
    return QPointF(point.x() * c + point.y() * s, -point.x() * s + point.y() * c);
}

// The outline of a rectangle, oval or ellipse pad about its centre in its own frame (mm,
// y down). A round end is a polyline whose corners lie on the arc, close enough that the
// copper lies within 0.0005 mm of it.
QList<QPointF> shapeOutline(const IrPad &pad)
{
    const double w = pad.size.width();
    const double h = pad.size.height();
    if (pad.shape == IrPadShape::Rect)
        return {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    // The round ends have half the shorter side as radius, and their centres lie `reach` from the
    // middle along the longer side. A 3 x 1 pad has radius 0.5 and reach 1, so it ends at 1.5.
    // Equal sides give reach 0, a circle.
    const double radius = std::min(w, h) / 2.0;
    const double reach = std::abs(w - h) / 2.0;
    const QPointF axis = w >= h ? QPointF(1.0, 0.0) : QPointF(0.0, 1.0);
    // The angle whose chord strays 0.0005 mm from the arc. A radius of 0.5 gives a step of about
    // 0.0895 rad and so 36 segments per half circle. The small floors guard the divisions: a
    // radius of 0 ends at the minimum of 8 segments.
    const double step = 2.0 * std::acos(std::max(0.0, 1.0 - 0.0005 / std::max(radius, 1e-9)));
    const int segments = std::max(8, int(std::ceil(M_PI / std::max(step, 1e-9))));
    // A quarter turn before the long axis, so that the half circle is centred on it. For a wide
    // pad the first end runs from -90 to 90 degrees and the second from 90 to 270; the straight
    // sides come from joining the two.
    const double start = std::atan2(axis.y(), axis.x()) - M_PI / 2.0;
    QList<QPointF> points;
    for (const double side : {1.0, -1.0}) {
        const QPointF centre = side * reach * axis;
        const double from = side > 0.0 ? start : start + M_PI;
        for (int i = 0; i <= segments; ++i) {
            const double a = from + i * M_PI / segments;
            points.append(centre + radius * QPointF(std::cos(a), std::sin(a)));
        }
    }
    return points;
}

// How a pad is written: the rotation of its pin, whether its copper is a drawn outline, that
// outline in the pin's frame (mm, y down, about the pad centre) and where its slot runs in
// that frame. A slot runs along the pin's x or y: one oblique to the pad turns the pin to the
// slot, and a pad that is not round draws its copper turned back by as much, so that copper
// and slot both stay where the source has them.
struct PadForm
{
    double pinRotation = 0.0; // degrees, counter-clockwise as seen
    bool drawn = false;
    bool turned = false; // turned to a slot oblique to the pad
    QList<QPointF> outline;
    bool slotAlongY = false;
};

// Starts from the pad's plain placement and returns early unless a through hole is longer than it
// is wide. A slot along the pin's x or y then just sets slotAlongY; any other one turns the pin to
// the slot and redraws the copper. Callers run this afresh for names, rotation and definition, so
// it must stay a pure function of the pad.
PadForm padForm(const IrPad &pad)
{
    PadForm form;
    const bool custom = isCustom(pad);
    // A custom outline already carries the pad's orientation.
    const double placed = custom ? 0.0 : pad.slotPlacementAngle();
    form.pinRotation = placed;
    form.drawn = custom;
    if (custom)
        form.outline = pad.polygon;
    // Written as a negated comparison, so a length that is not a number also counts as a round
    // hole.
    if (pad.kind != IrPadKind::ThroughHole || !(pad.holeLength > pad.holeDiameter))
        return form;
    // A slot looks the same after half a turn, so its angle is folded by 180: 270 and -90 both
    // become 90. Snapping comes first because the test against 90.0 below is exact.
    double inPin = std::fmod(snapToRightAngle(pad.slotAngle() - placed), 180.0);
    if (inPin < 0.0)
        inPin += 180.0;
    if (isRightAngleMultiple(inPin)) {
        form.slotAlongY = inPin == 90.0;
        return form;
    }
    // Must be set before the outline is turned, which uses it. A pad placed at 0 with a slot at 30
    // gets a pin rotation of 30 and an outline turned by -30; together they leave the copper at 0.
    // A rectangle is drawn here as well, since its own shape word would turn with the pin.
    form.pinRotation = pad.slotAngle();
    form.drawn = true;
    form.turned = true;
    const QList<QPointF> outline = custom ? pad.polygon : shapeOutline(pad);
    // A custom pad's polygon was already put in above; without clearing, its unturned points would
    // stay in front of the turned ones.
    form.outline.clear();
    for (const QPointF &point : outline)
        form.outline.append(turnedAsSeen(point, placed - form.pinRotation));
    return form;
}

// The four corners turned about the centre, then the first one again: the path is drawn as listed,
// so five points are needed for four sides. With y down a positive rotation here turns clockwise
// as seen, the reverse of turnedAsSeen.
QList<QPointF> rectanglePolygon(const IrRectangle &rectangle)
{
    const QRectF &r = rectangle.rect;
    const QPointF centre = r.center();
    const double radians = rectangle.rotation * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    QList<QPointF> points;
    for (const QPointF &corner : {r.topLeft(), QPointF(r.right(), r.top()), r.bottomRight(),
                                  QPointF(r.left(), r.bottom())}) {
        const QPointF d = corner - centre;
        points.append(
            QPointF(centre.x() + d.x() * c - d.y() * s, centre.y() + d.x() * s + d.y() * c));
    }
    points.append(points.first());
    return points;
}

// Approximates the arc by points on it, end points included. The sign of end minus start is kept,
// so the arc can run either way.
QList<QPointF> arcPolyline(const IrArc &arc)
{
    double sweep = arc.endAngle - arc.startAngle;
    // Equal start and end angles mean a full circle, not an empty arc.
    if (std::abs(sweep) <= 1e-12)
        sweep = 360.0;
    // One segment per 15 degrees and at least 8: a full circle gets 24 segments and 25 points, a
    // quarter circle 8 rather than 6.
    const int segments = std::max(8, int(std::ceil(std::abs(sweep) / 15.0)));
    QList<QPointF> points;
    for (int i = 0; i <= segments; ++i) {
        const double a = (arc.startAngle + i * sweep / segments) * M_PI / 180.0;
        points.append(QPointF(arc.centerX + arc.radius * std::cos(a),
                              arc.centerY + arc.radius * std::sin(a)));
    }
    return points;
}

// Writes cell coordinates: TH about the origin, y up.
class CellFrame
{
public:
    explicit CellFrame(QPointF origin)
        : m_origin(origin)
    {}
    QString xy(const QPointF &p) const
    {
        QString text;
        appendXy(text, p);
        return text;
    }
    // xy(p) appended to `out`: a polyline of hundreds of points is written without a string
    // for each of them.
    void appendXy(QString &out, const QPointF &p) const
    {
        out += QLatin1Char('(');
        DecimalText::appendFixed(out, (p.x() - m_origin.x()) / kMmPerTh, 4);
        out += QLatin1String(", ");
        // Negated because the IR has y down. With the origin at (1, 1), the point (2.27, 2.27) is
        // written as (50.0000, -50.0000).
        DecimalText::appendFixed(out, -(p.y() - m_origin.y()) / kMmPerTh, 4);
        out += QLatin1Char(')');
    }

private:
    // In mm, in the footprint's own coordinates; subtracted before the change of unit and sign.
    QPointF m_origin;
};

// Writes one open path or filled shape. Points are taken as given, so a caller that wants a closed
// figure repeats the first point.
void appendPolyline(QString &out, const CellFrame &frame, IrLayer layer,
                    const QList<QPointF> &points, double width, bool filled)
{
    const XpeditionHkp::LayerKeyword key = XpeditionHkp::layerKeyword(layer);
    // A layer without a keyword writes nothing, so callers pass their graphics without testing the
    // layer. The same test protects points.first() below from an empty list.
    if (key.keyword.isEmpty() || points.isEmpty())
        return;
    out += QStringLiteral(" ..") + key.keyword + QLatin1Char('\n');
    out += QStringLiteral("  ...SIDE ") + key.side + QLatin1Char('\n');
    out += filled ? QStringLiteral(" ...POLYLINE_SHAPE\n") : QStringLiteral(" ...POLYLINE_PATH\n");
    out += QStringLiteral("  ....WIDTH ") + XpeditionHkp::th(width) + QLatin1Char('\n');
    // The first point's line has another prefix than the following ones, which is why it stands
    // outside the loop.
    out += QLatin1String("  ....XY ");
    frame.appendXy(out, points.first());
    out += QLatin1Char('\n');
    for (qsizetype i = 1; i < points.size(); ++i) {
        out += QLatin1String("   ...XY ");
        frame.appendXy(out, points.at(i));
        out += QLatin1Char('\n');
    }
    if (filled)
        out += QStringLiteral("  ....SHAPE_OPTIONS FILLED\n");
}

// `expansion` is in TH and is added once to the whole width and height, half of it per side: a 50
// TH pad with 8 becomes 58, 4 more on each edge.
void appendPadDefinition(QString &out, const QString &name, const IrPad &pad, double expansion)
{
    const PadForm form = padForm(pad);
    // A pad turned to its slot is written as CUSTOM whatever its own shape. An empty word would
    // fall through to the outline branch without any points, so pads that padShapeWord cannot name
    // must be refused beforehand.
    const QString word = form.drawn ? QStringLiteral("CUSTOM") : XpeditionHkp::padShapeWord(pad);
    const double widthTh = pad.size.width() / kMmPerTh;
    const double heightTh = pad.size.height() / kMmPerTh;
    const double w = widthTh + expansion;
    const double h = heightTh + expansion;
    out += QStringLiteral(".PAD ") + quoted(name) + QLatin1Char('\n');
    out += QStringLiteral("..PAD_OPTIONS USER_GENERATED_NAME\n..OFFSET (0, 0)\n");
    out += QStringLiteral("..") + word + QLatin1Char('\n');
    // The width alone will do, since padShapeWord answers ROUND just when width and height match.
    if (word == QLatin1String("ROUND")) {
        out += QStringLiteral("...DIAMETER ") + asciiFixed(w, 4) + QLatin1Char('\n');
    } else if (word == QLatin1String("RECTANGLE") || word == QLatin1String("OBLONG")) {
        out += QStringLiteral("...WIDTH ") + asciiFixed(w, 4) + QLatin1Char('\n');
        out += QStringLiteral("...HEIGHT ") + asciiFixed(h, 4) + QLatin1Char('\n');
    } else {
        // A drawn outline grows by the expansion on every side, as a shape pad does.
        const double sx = widthTh > 0.0 ? w / widthTh : 1.0;
        // The growth is done by scaling about the centre: 50 TH grown by 8 gives a factor of 1.16.
        // A side of 0 keeps the factor 1 instead of dividing by zero.
        const double sy = heightTh > 0.0 ? h / heightTh : 1.0;
        out += QStringLiteral("...POLYLINE_SHAPE\n....XY");
        // The outline is y down like every IR point: negated, as in the cell.
        for (const QPointF &p : form.outline)
            out += QStringLiteral(" (") + asciiFixed(p.x() / kMmPerTh * sx, 4) +
                   QStringLiteral(", ") + asciiFixed(-p.y() / kMmPerTh * sy, 4) + QLatin1Char(')');
        out += QStringLiteral("\n....SHAPE_OPTIONS FILLED\n");
    }
}

// A length not above the diameter makes a round hole and is otherwise ignored, which is why
// mounting holes can pass 0. holeName applies the same test, so name and content agree.
void appendHoleBlock(QString &out, const QString &name, double diameter, double length, bool alongY,
                     bool plated)
{
    out += QStringLiteral(".Hole ") + quoted(name) + QLatin1Char('\n');
    out += QStringLiteral("..POSITIVE_TOLERANCE 0\n..NEGATIVE_TOLERANCE 0\n");
    out += QStringLiteral("..HOLE_OPTIONS ") +
           (plated ? QStringLiteral("PLATED") : QStringLiteral("NON_PLATED")) +
           QStringLiteral(" DRILLED USER_GENERATED_NAME\n");
    if (length > diameter) {
        // WIDTH is the slot's extent along the pad's x, HEIGHT along its y, as for the pad.
        out += QStringLiteral("..SLOT\n...WIDTH ") + XpeditionHkp::th(alongY ? diameter : length) +
               QStringLiteral("\n...HEIGHT ") + XpeditionHkp::th(alongY ? length : diameter) +
               QLatin1Char('\n');
    } else {
        out += QStringLiteral("..ROUND\n...DIAMETER ") + XpeditionHkp::th(diameter) +
               QLatin1Char('\n');
    }
}

// Named by the hole's diameter, which is also the size given to this pad: a radius of 1.5875 mm
// gives "HOLE_PAD_125.0000".
QString mountingPadName(const IrHole &hole)
{
    return QStringLiteral("HOLE_PAD_") + XpeditionHkp::th(2.0 * hole.radius);
}

// Used by both files, so the pin of a mounting hole finds its padstack. A radius of 1.5875 mm
// gives "HOLE_125.0000_NONPLATED_TH".
QString mountingPadstackName(const IrHole &hole)
{
    return XpeditionHkp::holeName(2.0 * hole.radius, 0.0, false, false) + QStringLiteral("_TH");
}

// Pin names of pads without a number (vias): "VIA1", "VIA2" ..., never the number of a pad,
// so a via never joins a pin.
QStringList pinNames(const FootprintIr &footprint)
{
    // One name per pad, in the order of the pads: the cell writer pairs the two lists by index.
    QStringList names;
    names.reserve(footprint.pads.size());
    // Numbered pads keep their numbers; only a pad without one needs the others'.
    if (std::none_of(footprint.pads.cbegin(), footprint.pads.cend(),
                     [](const IrPad &pad) { return pad.number.isEmpty(); })) {
        for (const IrPad &pad : footprint.pads)
            names.append(pad.number);
        return names;
    }
    // Gathered in full before any name is made up, since a pad further down may already be called
    // "VIA1".
    QSet<QString> numbers;
    for (const IrPad &pad : footprint.pads)
        numbers.insert(pad.number);
    int via = 0;
    for (const IrPad &pad : footprint.pads) {
        if (!pad.number.isEmpty()) {
            names.append(pad.number);
            continue;
        }
        QString name;
        // The counter runs on over the whole footprint and skips numbers in use: pads numbered "",
        // "VIA1" and "" become VIA2, VIA1 and VIA3.
        do {
            name = QStringLiteral("VIA%1").arg(++via);
        } while (numbers.contains(name));
        names.append(name);
    }
    return names;
}

} // namespace

// Also used inside pad and hole names, so two sizes that agree to four decimals in TH give the
// same text there. 1 mm gives "39.3701".
QString XpeditionHkp::th(double mm)
{
    return asciiFixed(mm / kMmPerTh, 4);
}

// Top layers go to the mount side and bottom layers to the opposite side. A layer not listed gives
// an empty keyword, which callers must test for and then leave the graphic out.
XpeditionHkp::LayerKeyword XpeditionHkp::layerKeyword(IrLayer layer)
{
    const QString mnt = QStringLiteral("MNT_SIDE");
    const QString opp = QStringLiteral("OPP_SIDE");
    switch (layer) {
    case IrLayer::TopCopper:
        return {QStringLiteral("GRAPHIC"), mnt};
    case IrLayer::BottomCopper:
        return {QStringLiteral("GRAPHIC"), opp};
    case IrLayer::TopSilk:
    case IrLayer::TopOverlay:
        return {QStringLiteral("SILKSCREEN_OUTLINE"), mnt};
    case IrLayer::BottomSilk:
    case IrLayer::BottomOverlay:
        return {QStringLiteral("SILKSCREEN_OUTLINE"), opp};
    case IrLayer::TopPaste:
        return {QStringLiteral("SOLDER_PASTE"), mnt};
    case IrLayer::BottomPaste:
        return {QStringLiteral("SOLDER_PASTE"), opp};
    case IrLayer::TopMask:
        return {QStringLiteral("SOLDER_MASK"), mnt};
    case IrLayer::BottomMask:
        return {QStringLiteral("SOLDER_MASK"), opp};
    // The board outline has no keyword of its own here and joins the assembly outline on the mount
    // side.
    case IrLayer::TopAssembly:
    case IrLayer::BoardOutline:
        return {QStringLiteral("ASSEMBLY_OUTLINE"), mnt};
    case IrLayer::BottomAssembly:
        return {QStringLiteral("ASSEMBLY_OUTLINE"), opp};
    default:
        return {};
    }
}

// The shape keyword, or an empty string for a pad that cannot be expressed. Both the definition
// and the name of a pad start from it.
QString XpeditionHkp::padShapeWord(const IrPad &pad)
{
    switch (pad.shape) {
    case IrPadShape::Rect:
        return QStringLiteral("RECTANGLE");
    case IrPadShape::Ellipse:
        return sameAsciiSize(pad.size.width(), pad.size.height()) ? QStringLiteral("ROUND")
                                                                  : QStringLiteral("OBLONG");
    case IrPadShape::Oval:
        return QStringLiteral("OBLONG");
    // These are drawn from the polygon the pad brings along, so fewer than three points leave
    // nothing to draw.
    case IrPadShape::RoundRect:
    case IrPadShape::Polygon:
    case IrPadShape::Trapezoid:
        return pad.polygon.size() >= 3 ? QStringLiteral("CUSTOM") : QString();
    }
    return QString();
}

// Keeps ASCII letters, digits, '_', '.' and '-': " R 1/4 " becomes "R_1_4". Different names can
// end up equal, so callers must resolve clashes on the result. A blank name gives "unnamed", while
// one made of other signs gives underscores.
QString XpeditionHkp::sanitizeName(const QString &name)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.-]"));
    QString out = name.trimmed();
    out.replace(other, QStringLiteral("_"));
    return out.isEmpty() ? QStringLiteral("unnamed") : out;
}

QString XpeditionHkp::escapeText(const QString &text)
{
    QString out = text;
    // Backslashes go first; done after the quotes, this would double the backslashes just added in
    // front of them.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// The padstack file writes one definition per name, so a new pad property that alters the
// definition has to enter the name too; otherwise the second pad silently gets the first one's
// copper. A round 1.27 mm SMD pad is "PAD_ROUND_50.0000x50.0000".
QString XpeditionHkp::padName(const IrPad &pad)
{
    const PadForm form = padForm(pad);
    QString name = QStringLiteral("PAD_%1_%2x%3")
                       .arg(form.turned ? QStringLiteral("CUSTOM") : padShapeWord(pad),
                            th(pad.size.width()), th(pad.size.height()));
    // An outline is named by its points: a pad turned to its slot by its turned outline, so
    // that pads turned by different angles never share a definition.
    if (form.turned || (pad.shape == IrPadShape::Polygon && !pad.polygon.isEmpty())) {
        // Points are printed in mm to six decimals and hashed; ten hex digits of the hash keep the
        // name short however long the outline is. The letters T and P keep turned and plain
        // outlines apart.
        QByteArray outline;
        for (const QPointF &p : form.turned ? form.outline : pad.polygon)
            outline +=
                QByteArray::number(p.x(), 'f', 6) + ',' + QByteArray::number(p.y(), 'f', 6) + ';';
        name += (form.turned ? QStringLiteral("_T") : QStringLiteral("_P")) +
                QString::fromLatin1(
                    QCryptographicHash::hash(outline, QCryptographicHash::Sha1).toHex().left(10));
    }
    // Hole size and plating are part of a through-hole pad's name, so equal copper around
    // different holes gives separate definitions.
    if (pad.kind == IrPadKind::ThroughHole) {
        name += QStringLiteral("_H%1_L%2").arg(th(pad.holeDiameter), th(pad.holeLength));
        if (!pad.plated)
            name += QStringLiteral("_NONPLATED");
    }
    return name;
}

QString XpeditionHkp::padstackName(const IrPad &pad)
{
    return padstackNameOf(pad, padName(pad));
}

// Takes the pad name ready-made, so a caller that already has it need not hash the outline again.
// The name must be padName's result for the same pad, or the two files stop matching.
QString XpeditionHkp::padstackNameOf(const IrPad &pad, const QString &padName)
{
    // A padstack holds its hole: a slot along the pin's y has a padstack of its own.
    if (pad.kind == IrPadKind::ThroughHole)
        return padName + (padForm(pad).slotAlongY ? QStringLiteral("_Y") : QString()) +
               QStringLiteral("_TH");
    return padName + (pad.layer == IrLayer::BottomCopper ? QStringLiteral("_BOTTOM_SMD")
                                                         : QStringLiteral("_TOP_SMD"));
}

// The diameter comes first whichever way the slot runs; "_Y" marks the direction. A plated 1 x 2
// mm slot along y is "HOLE_39.3701x78.7402_Y".
QString XpeditionHkp::holeName(double diameter, double length, bool alongY, bool plated)
{
    QString name = diameter < length ? QStringLiteral("HOLE_%1x%2").arg(th(diameter), th(length))
                                     : QStringLiteral("HOLE_%1").arg(th(diameter));
    if (diameter < length && alongY)
        name += QStringLiteral("_Y");
    if (!plated)
        name += QStringLiteral("_NONPLATED");
    return name;
}

bool XpeditionHkp::slotAlongY(const IrPad &pad)
{
    return padForm(pad).slotAlongY;
}

// For a pad turned to its slot this is the slot's angle, matching the outline that padForm turned
// back by the same amount. Using the pad's own angle instead would misplace copper and slot.
double XpeditionHkp::pinRotation(const IrPad &pad)
{
    return padForm(pad).pinRotation;
}

QPointF XpeditionHkp::origin(const FootprintIr &footprint)
{
    return footprintAnchor(footprint);
}

// Goes through the pads, then the mounting holes, and writes a .PAD before the .PADSTACK that
// refers to it. Two sets of names keep shared pads and stacks from being defined twice.
QByteArray XpeditionHkp::buildPadstackLibraryFile(const FootprintIr &footprint)
{
    QString out = QStringLiteral(".FILETYPE PADSTACK_LIBRARY\n.VERSION \"VB99.0\"\n"
                                 ".SCHEMA_VERSION 13\n.CREATOR \"Corvane\"\n\n.UNITS TH\n\n");
    QSet<QString> pads;
    QSet<QString> stacks;
    for (const IrPad &pad : footprint.pads) {
        const QString name = padName(pad);
        const QString mask = name + QStringLiteral("_MASK");
        if (!pads.contains(name)) {
            appendPadDefinition(out, name, pad, 0.0);
            pads.insert(name);
        }
        if (!pads.contains(mask)) {
            // The mask opening is the same shape, 8 TH larger across, that is 4 TH on each side.
            appendPadDefinition(out, mask, pad, 8.0);
            pads.insert(mask);
        }
        // Checked apart from the pad names because stacks are finer: equal SMD pads on top and
        // bottom share one .PAD but need a "_TOP_SMD" and a "_BOTTOM_SMD" stack.
        const QString stack = padstackNameOf(pad, name);
        if (stacks.contains(stack))
            continue;
        stacks.insert(stack);
        const bool through = pad.kind == IrPadKind::ThroughHole;
        // A through-hole pad has copper and mask on both sides whatever its layer says; an SMD pad
        // has them on its own side.
        const bool top = through || pad.layer == IrLayer::TopCopper;
        const bool bottom = through || pad.layer == IrLayer::BottomCopper;
        out += QStringLiteral(".PADSTACK ") + quoted(stack) + QLatin1Char('\n');
        out += through ? QStringLiteral("..PADSTACK_TYPE PIN_THROUGH\n")
                       : QStringLiteral("..PADSTACK_TYPE PIN_SMD\n");
        out += QStringLiteral("..TECHNOLOGY \"(Default)\"\n...TECHNOLOGY_OPTIONS NONE\n");
        if (top)
            out += QStringLiteral("...TOP_PAD ") + quoted(name) + QLatin1Char('\n');
        if (bottom)
            out += QStringLiteral("...BOTTOM_PAD ") + quoted(name) + QLatin1Char('\n');
        if (top)
            out += QStringLiteral("...TOP_SOLDERMASK_PAD ") + quoted(mask) + QLatin1Char('\n');
        if (bottom)
            out += QStringLiteral("...BOTTOM_SOLDERMASK_PAD ") + quoted(mask) + QLatin1Char('\n');
        // Paste is for SMD pads alone and uses the copper pad at its plain size.
        if (!through && pad.layer == IrLayer::TopCopper)
            out += QStringLiteral("...TOP_SOLDERPASTE_PAD ") + quoted(name) + QLatin1Char('\n');
        if (!through && pad.layer == IrLayer::BottomCopper)
            out += QStringLiteral("...BOTTOM_SOLDERPASTE_PAD ") + quoted(name) + QLatin1Char('\n');
        if (through) {
            const bool alongY = slotAlongY(pad);
            const QString hole = holeName(pad.holeDiameter, pad.holeLength, alongY, pad.plated);
            out += QStringLiteral("...INTERNAL_PAD ") + quoted(name) + QLatin1Char('\n');
            out += QStringLiteral("...HOLE_NAME ") + quoted(hole) + QLatin1Char('\n');
            appendHoleBlock(out, hole, pad.holeDiameter, pad.holeLength, alongY, pad.plated);
        }
    }
    for (const IrHole &hole : footprint.holes) {
        // Also drops a radius that is not a number. The cell writer makes the same test; if the
        // two differed, a pin could name a padstack that is not defined.
        if (!(hole.radius > 0.0))
            continue;
        const QString diameter = th(2.0 * hole.radius);
        const QString pad = mountingPadName(hole);
        // Holes of one diameter share pad and padstack, so four equal mounting holes add one of
        // each.
        if (!pads.contains(pad)) {
            pads.insert(pad);
            out += QStringLiteral(".PAD ") + quoted(pad) +
                   QStringLiteral("\n..PAD_OPTIONS USER_GENERATED_NAME\n..OFFSET (0, 0)\n"
                                  "..ROUND\n...DIAMETER ") +
                   diameter + QLatin1Char('\n');
        }
        const QString stack = mountingPadstackName(hole);
        if (stacks.contains(stack))
            continue;
        stacks.insert(stack);
        const QString holeText = holeName(2.0 * hole.radius, 0.0, false, false);
        out += QStringLiteral(".PADSTACK ") + quoted(stack) + QLatin1Char('\n');
        out += QStringLiteral("..PADSTACK_TYPE PIN_THROUGH\n..TECHNOLOGY \"(Default)\"\n"
                              "...TECHNOLOGY_OPTIONS NONE\n");
        out += QStringLiteral("...TOP_PAD ") + quoted(pad) + QLatin1Char('\n');
        out += QStringLiteral("...BOTTOM_PAD ") + quoted(pad) + QLatin1Char('\n');
        out += QStringLiteral("...INTERNAL_PAD ") + quoted(pad) + QLatin1Char('\n');
        out += QStringLiteral("...HOLE_NAME ") + quoted(holeText) + QLatin1Char('\n');
        appendHoleBlock(out, holeText, 2.0 * hole.radius, 0.0, false, false);
    }
    return out.toUtf8();
}

// Places the pins first, then the graphics, mounting holes and texts. Padstacks are referred to by
// name, so this file has to be built from the same footprint as the padstack file.
QByteArray XpeditionHkp::buildCellLibraryFile(const FootprintIr &footprint, const QString &cellName)
{
    const CellFrame frame(origin(footprint));
    // A single through-hole pad or hole makes the whole cell THROUGH.
    const bool through = footprint.hasThroughHolePads() || !footprint.holes.isEmpty();
    QString out = QStringLiteral(".FILETYPE CELL_LIBRARY\n.VERSION \"1.01.01\"\n"
                                 ".CREATOR \"Corvane\"\n\n.UNITS TH\n\n");
    out += QStringLiteral(".PACKAGE_CELL ") + quoted(cellName) + QLatin1Char('\n');
    out += QStringLiteral(" ..NUMBER_LAYERS 2\n ..PACKAGE_GROUP General\n ..MOUNT_TYPE ") +
           (through ? QStringLiteral("THROUGH") : QStringLiteral("SURFACE")) + QLatin1Char('\n');
    const QStringList names = pinNames(footprint);
    for (qsizetype k = 0; k < footprint.pads.size(); ++k) {
        const IrPad &pad = footprint.pads.at(k);
        out += QLatin1String(" ..PIN \"");
        out += XpeditionHkp::escapeText(names.at(k));
        out += QLatin1String("\"\n  ...XY ");
        frame.appendXy(out, QPointF(pad.x, pad.y));
        out += QLatin1String("\n  ...PADSTACK \"");
        out += padstackName(pad);
        out += QLatin1String("\"\n  ...ROTATION ");
        // Not negated as the y coordinates are: the angle is already counter-clockwise as seen.
        DecimalText::appendFixed(out, pinRotation(pad), 4);
        out += QLatin1String("\n  ...PIN_OPTIONS NONE\n");
    }
    for (const IrOutline &outline : footprint.outlines)
        appendPolyline(out, frame, outline.layer, outline.points, outline.width, false);
    for (const IrTrack &track : footprint.tracks)
        appendPolyline(out, frame, track.layer, track.points, track.width, false);
    for (const IrRectangle &rectangle : footprint.rectangles)
        appendPolyline(out, frame, rectangle.layer, rectanglePolygon(rectangle),
                       rectangle.strokeWidth, false);
    // Circles have a record of their own and do not pass through appendPolyline, so the layer is
    // tested here.
    for (const IrCircle &circle : footprint.circles) {
        const LayerKeyword key = layerKeyword(circle.layer);
        if (key.keyword.isEmpty())
            continue;
        out += QStringLiteral(" ..") + key.keyword + QStringLiteral("\n  ...SIDE ") + key.side +
               QStringLiteral("\n   ...CIRCLE_PATH\n   ....WIDTH ") + th(circle.width) +
               QStringLiteral("\n   ....XY ") + frame.xy(QPointF(circle.centerX, circle.centerY)) +
               QStringLiteral("\n   ....RADIUS ") + th(circle.radius) + QLatin1Char('\n');
    }
    for (const IrArc &arc : footprint.arcs) {
        // A radius of 0 or less would collapse or mirror the arc, so it is left out.
        if (arc.radius > 0.0)
            appendPolyline(out, frame, arc.layer, arcPolyline(arc), arc.width, false);
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        if (region.points.size() < 3)
            continue;
        QList<QPointF> points = region.points;
        // Closes the region if its list does not: a triangle given as three points is written with
        // four. The copy is needed because the footprint is const.
        if (points.last() != points.first())
            points.append(points.first());
        appendPolyline(out, frame, region.layer, points, 0.0, true);
    }
    // Counts the holes written, not their index, so a skipped hole leaves no gap between MH1 and
    // MH2.
    int mounting = 0;
    for (const IrHole &hole : footprint.holes) {
        if (!(hole.radius > 0.0))
            continue;
        out += QStringLiteral(" ..PIN \"MH%1\"\n").arg(++mounting);
        out += QStringLiteral("  ...XY ") + frame.xy(QPointF(hole.x, hole.y)) + QLatin1Char('\n');
        out += QStringLiteral("  ...PADSTACK ") + quoted(mountingPadstackName(hole)) +
               QStringLiteral("\n  ...ROTATION 0\n  ...PIN_OPTIONS NONE\n");
    }
    for (const IrText &text : footprint.texts) {
        const LayerKeyword key = layerKeyword(text.layer);
        if (!text.visible || text.text.isEmpty() || key.keyword.isEmpty())
            continue;
        QString layer = key.keyword;
        // For silkscreen texts the side is part of the layer name, since the text record has no
        // SIDE line.
        if (layer == QLatin1String("SILKSCREEN_OUTLINE"))
            layer = key.side == QLatin1String("MNT_SIDE") ? QStringLiteral("SILKSCREEN_MNT_SIDE")
                                                          : QStringLiteral("SILKSCREEN_OPP_SIDE");
        out += QStringLiteral(" ..TEXT ") + escapedQuoted(text.text) + QLatin1Char('\n');
        out += QStringLiteral("  ...TEXT_TYPE USER_DEFINED\n   ...DISPLAY_ATTR\n");
        out +=
            QStringLiteral("    ....XY ") + frame.xy(QPointF(text.x, text.y)) + QLatin1Char('\n');
        out += QStringLiteral("    ....TEXT_LYR ") + layer + QLatin1Char('\n');
        out += QStringLiteral("    ....HORZ_JUST CENTER\n    ....VERT_JUST CENTER\n");
        // A height of 0 or less falls back to 50 TH, and a stroke width of 0 or less to 3 TH, so a
        // text without sizes still shows.
        out += QStringLiteral("    ....HEIGHT ") +
               (text.fontSize > 0.0 ? th(text.fontSize) : QStringLiteral("50.0000")) +
               QLatin1Char('\n');
        out += QStringLiteral("    ....WIDTH 0\n");
        out += QStringLiteral("    ....STROKE_WIDTH ") +
               (text.strokeWidth > 0.0 ? th(text.strokeWidth) : QStringLiteral("3.0000")) +
               QLatin1Char('\n');
        out += QStringLiteral("    ....ROTATION ") + hkpAngle(text.rotation) + QLatin1Char('\n');
        out += QStringLiteral("    ....FONT \"vf_std\"\n    ....TEXT_OPTIONS NONE\n");
    }
    return out.toUtf8();
}

} // namespace Corvane
