/*
 * Turns a footprint into an Allegro package description and writes that description as JSON.
 * normalizeAllegroPackage does the conversion: it moves coordinates relative to the footprint's
 * anchor, gathers equal pads into shared padstacks that pins name, maps drawing layers to
 * subclasses, and collects messages for what is refused or left out. The document functions then
 * only read the finished package and run a JSON writer over it in memory. Each JSON helper writes
 * its members in sorted key order, because the writer does not sort them; a new member has to be
 * put in its alphabetical place.
 */
#include "export/package/AllegroPackageData.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/DecimalText.h"
#include "export/core/FootprintAnchor.h"
#include "export/core/RightAngle.h"
#include "export/package/LeftOutElements.h"
#include "utils/CheckedFileWrite.h"
#include "utils/UnshownText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtMath>

#include <cmath>

namespace Corvane {

namespace {

constexpr int kAllegroMaxNameLength = 120;
const QString kGeometryClass = QStringLiteral("PACKAGE GEOMETRY");

QString fixed(double value)
{
    return DecimalText::fixed(value, 6);
}

// Builds the geometry of one footprint in its anchored frame.
class GeometryBuilder
{
public:
    // The anchor is worked out once here, while the package and the messages are held by reference
    // and must outlive the builder.
    GeometryBuilder(const FootprintIr &footprint, AllegroPackage &package, QStringList &messages)
        : m_anchor(footprintAnchor(footprint))
        , m_package(package)
        , m_messages(messages)
    {}

    // Only a shift: axes keep their direction and scale. With the anchor at (3, 1), the point (5,
    // 1) becomes (2, 0).
    QPointF point(double x, double y) const { return QPointF(x, y) - m_anchor; }
    QPointF point(const QPointF &p) const { return p - m_anchor; }
    QList<QPointF> points(const QList<QPointF> &list) const
    {
        QList<QPointF> moved;
        moved.reserve(list.size());
        for (const QPointF &p : list)
            moved << point(p);
        return moved;
    }
    // The bounding square of a circle: centre (1, 2) and radius 0.5 give x 0.5, y 1.5 and a side
    // of 1.
    static QRectF square(const QPointF &centre, double radius)
    {
        return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    }

    // Adds the primitive on `layer`; a non-copper layer without subclass leaves it out
    // (counted), a copper one refuses the footprint.
    bool add(IrLayer layer, const QString &kind, const QList<QPointF> &points, const QRectF &bounds,
             const QPointF &center, double radius, double rotation, double width,
             const QString &text = QString())
    {
        const AllegroLayerMapping mapping = allegroLayerFromIr(layer);
        // True is also returned when the primitive was only counted, so a caller that wants to go
        // on with the new entry has to check that one was appended.
        if (!mapping.valid && !LeftOutElements::isCopper(layer)) {
            m_leftOut.add(layer);
            return true;
        }
        return addAllegroGeometry(mapping, kind, points, bounds, center, radius, rotation, width,
                                  text, m_package, m_messages);
    }

    void addNotes() const
    {
        // The notes take the package's name at the time of this call, so the name must have been
        // set by then.
        m_messages << m_leftOut.notes(
            AllegroMessages::text(QT_TRANSLATE_NOOP("AllegroMessages",
                                                    "Allegro: 封装 %1 中 %2 个位于图层 %3 "
                                                    "的非铜图元没有 Allegro 对应层，已略去")),
            m_package.name);
    }

private:
    QPointF m_anchor;
    AllegroPackage &m_package;
    QStringList &m_messages;
    LeftOutElements m_leftOut;
};

} // namespace

// Each character outside the plain ASCII set becomes one underscore, so "SOT 23/5" gives
// "SOT_23_5". Different names can end up equal, and a caller that needs distinct ones has to check
// for that itself. The fallback is only cut to length, not cleaned, so it must be made of accepted
// characters already.
QString sanitizeAllegroName(const QString &name, const QString &fallback)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString cleaned = name.trimmed();
    cleaned.replace(unsafe, QStringLiteral("_"));
    // No two dots in a row may remain: "a...b" becomes "a_.b".
    while (cleaned.contains(QLatin1String("..")))
        cleaned.replace(QLatin1String(".."), QLatin1String("_"));
    // A name made of one refused character has become "_" and takes the fallback; two of them give
    // "__", which is kept.
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String("_"))
        cleaned = fallback;
    return cleaned.left(kAllegroMaxNameLength);
}

// Several layers can share a subclass: KeepOut and Mechanical1 both go to PLACE_BOUND_TOP, and
// only the source text still tells them apart. Silk and overlay share the source text too, so they
// cannot be separated afterwards. A layer not listed gives a default mapping, and callers test its
// valid flag before they use the names. For a copper layer that means the footprint is refused.
AllegroLayerMapping allegroLayerFromIr(IrLayer layer)
{
    const auto mapped = [](const char *subclass, const char *source) {
        return AllegroLayerMapping{kGeometryClass, QLatin1String(subclass), QLatin1String(source),
                                   true};
    };
    switch (layer) {
    case IrLayer::TopCopper:
        return mapped("TOP", "TopCopper");
    case IrLayer::BottomCopper:
        return mapped("BOTTOM", "BottomCopper");
    case IrLayer::TopSilk:
    case IrLayer::TopOverlay:
        return mapped("SILKSCREEN_TOP", "TopSilk/TopOverlay");
    case IrLayer::BottomSilk:
    case IrLayer::BottomOverlay:
        return mapped("SILKSCREEN_BOTTOM", "BottomSilk/BottomOverlay");
    case IrLayer::TopPaste:
        return mapped("PASTEMASK_TOP", "TopPaste");
    case IrLayer::BottomPaste:
        return mapped("PASTEMASK_BOTTOM", "BottomPaste");
    case IrLayer::TopMask:
        return mapped("SOLDERMASK_TOP", "TopMask");
    case IrLayer::BottomMask:
        return mapped("SOLDERMASK_BOTTOM", "BottomMask");
    case IrLayer::TopAssembly:
        return mapped("ASSEMBLY_TOP", "TopAssembly");
    case IrLayer::BottomAssembly:
        return mapped("ASSEMBLY_BOTTOM", "BottomAssembly");
    case IrLayer::MultiLayer:
        return mapped("THRU_HOLE", "MultiLayer");
    case IrLayer::KeepOut:
        return mapped("PLACE_BOUND_TOP", "KeepOut");
    case IrLayer::Mechanical1:
        return mapped("PLACE_BOUND_TOP", "Mechanical1");
    case IrLayer::Mechanical2:
        return mapped("PLACE_BOUND_BOTTOM", "Mechanical2");
    default:
        return AllegroLayerMapping{};
    }
}

QString allegroShapeName(IrPadShape shape)
{
    // There is no default case, so a compiler can warn when a shape is added to the enumeration
    // but not here; the return after the switch serves values outside it.
    switch (shape) {
    case IrPadShape::Rect:
        return QStringLiteral("rect");
    case IrPadShape::Ellipse:
        return QStringLiteral("ellipse");
    case IrPadShape::Oval:
        return QStringLiteral("oval");
    case IrPadShape::RoundRect:
        return QStringLiteral("roundrect");
    case IrPadShape::Polygon:
        return QStringLiteral("polygon");
    case IrPadShape::Trapezoid:
        return QStringLiteral("trapezoid");
    }
    return QStringLiteral("unknown");
}

QString allegroPadType(IrPadKind kind)
{
    return kind == IrPadKind::ThroughHole ? QStringLiteral("through-hole") : QStringLiteral("smd");
}

// Two pads share a padstack exactly when these texts are equal, so whatever makes a padstack
// differ has to be in here. Position and number are left out on purpose, as they belong to the
// pin. The padstack's name is a hash of this text, so a change in the order, the separators or the
// number format renames the padstacks. The layer goes in as its enumeration number, which makes
// renumbering the layers have the same effect.
QString allegroPadstackKey(const IrPad &pad)
{
    QStringList parts{allegroPadType(pad.kind),
                      allegroShapeName(pad.shape),
                      fixed(pad.size.width()),
                      fixed(pad.size.height()),
                      fixed(pad.holeDiameter),
                      fixed(pad.holeLength),
                      fixed(pad.rotation),
                      QString::number(static_cast<int>(pad.layer)),
                      pad.plated ? QStringLiteral("plated") : QStringLiteral("non-plated")};
    QString key = parts.join(QLatin1Char('|'));
    // Only a slotted drill has an angle that matters; for a round one the part is missing, so pads
    // with round holes do not split over it.
    if (pad.kind == IrPadKind::ThroughHole && pad.holeLength > 0.0)
        key += QStringLiteral("|slot ") + fixed(pad.slotAngleInPad());
    // The vertices count in the order given: the same outline started at another corner yields
    // another key and a padstack of its own.
    for (const QPointF &point : pad.polygon)
        key += QLatin1Char('|') + fixed(point.x()) + QLatin1Char(',') + fixed(point.y());
    return key;
}

namespace {

// The pad as its padstack holds it: standing at 0, with the hole points (so the slot) turned
// back by the `pinRotation` (degrees counter-clockwise as seen) that the pin applies again.
IrPad unturnedPad(const IrPad &pad, double pinRotation)
{
    // Works on a copy, so the footprint keeps its pads. The pad's own rotation is set to 0
    // whatever it was; for an outline pad the caller passes 0 as the pin's rotation, and the hole
    // points then stay where they are.
    IrPad unturned = pad;
    unturned.rotation = 0.0;
    const double radians = qDegreesToRadians(-pinRotation);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const QPointF centre(pad.x, pad.y);
    for (QPointF &point : unturned.holePoints) {
        // With a pin rotation of 90, a point 1 to the right of the centre moves to 1 below it, and
        // the pin's turn counter-clockwise brings it back to the right.
        const QPointF d = point - centre; // y down: counter-clockwise as seen
        point = centre + QPointF(d.x() * c + d.y() * s, -d.x() * s + d.y() * c);
    }
    return unturned;
}

} // namespace

bool addAllegroGeometry(const AllegroLayerMapping &mapping, const QString &kind,
                        const QList<QPointF> &points, const QRectF &bounds, const QPointF &center,
                        double radius, double rotation, double width, const QString &text,
                        AllegroPackage &package, QStringList &messages)
{
    // An invalid mapping is the only reason for false. The message is added then, and nothing is
    // appended to the package.
    if (!mapping.valid) {
        messages << AllegroMessages::text(
                        QT_TRANSLATE_NOOP("AllegroMessages",
                                          "Allegro: 无法映射图元 %1 的 IR 层，已拒绝静默映射"))
                        .arg(kind);
        return false;
    }
    package.geometry << AllegroGeometry{kind,
                                        mapping.layerClass,
                                        mapping.layerSubclass,
                                        mapping.sourceLayer,
                                        points,
                                        bounds,
                                        center,
                                        radius,
                                        rotation,
                                        width,
                                        text,
                                        {}};
    return true;
}

// Clears the package and fills it from the footprint. Each refusal adds a message before returning
// false, and the package is then only partly filled, so it should not be used. Pads come before
// holes, and both go through the same padstack table; drawing primitives follow, then the place
// bound and the 3D models. The result does not contain the model data, just names and placements.
bool normalizeAllegroPackage(const FootprintIr &footprint, AllegroPackage &package,
                             QStringList &messages)
{
    package = AllegroPackage{};
    package.name = sanitizeAllegroName(footprint.name, QStringLiteral("footprint"));
    package.description = footprint.description;
    package.height = footprint.height;
    GeometryBuilder frame(footprint, package, messages);

    QSet<QString> numbers;
    // From the key of a pad to the name of its padstack. It lives for one call, so sharing is
    // within one footprint.
    QHash<QString, QString> padstackByKey;
    // The padstack of a pad, shared by every pad of the same key; false when refused.
    const auto padstackOf = [&](const IrPad &pad, QString &name) {
        const QString key = allegroPadstackKey(pad);
        // An empty name means the key is new, which is unambiguous because the stored names begin
        // with "PS_".
        name = padstackByKey.value(key);
        if (!name.isEmpty())
            return true;
        // The prefix and the first 12 hex digits of the hash give 15 characters. The name depends
        // on the key alone, so the same padstack is named alike in every package.
        name =
            QStringLiteral("PS_") +
            QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256)
                                    .toHex()
                                    .left(12));
        // Checked before anything is stored, but after the name is made, since the message quotes
        // it.
        if (pad.shape == IrPadShape::Polygon && pad.polygon.isEmpty()) {
            messages << AllegroMessages::text(
                            QT_TRANSLATE_NOOP(
                                "AllegroMessages",
                                "Allegro: Padstack %1 声明为 Polygon 但没有 Shape 顶点"))
                            .arg(name);
            return false;
        }
        AllegroPadstack padstack;
        padstack.name = name;
        padstack.shape = pad.shape;
        padstack.padType = pad.kind;
        padstack.size = pad.size;
        // A negative size marks the absence of a drill. For a through hole both sides are the
        // diameter, even for a slot, whose length is kept separately.
        padstack.drill = pad.kind == IrPadKind::ThroughHole
                             ? QSizeF(pad.holeDiameter, pad.holeDiameter)
                             : QSizeF(-1, -1);
        padstack.slotLength = pad.holeLength;
        // Same condition as in the key, so that a padstack's slot angle is set just when the key
        // tells such angles apart.
        if (pad.kind == IrPadKind::ThroughHole && pad.holeLength > 0.0)
            padstack.slotRotation = pad.slotAngleInPad();
        padstack.rotation = pad.rotation;
        padstack.plated = pad.plated;
        padstack.layer = pad.layer;
        padstack.polygon = pad.polygon;
        padstack.canonicalKey = key;
        package.padstacks << padstack;
        padstackByKey.insert(key, name);
        return true;
    };
    for (const IrPad &pad : footprint.pads) {
        // A pad without any number is a via: a mechanical pin that no symbol pin joins.
        const bool mechanical = pad.number.isEmpty();
        // An entirely empty number is accepted as mechanical, but one made of blanks is refused:
        // it looks numbered and yet could not be matched to a symbol pin.
        if (!mechanical && pad.number.trimmed().isEmpty()) {
            messages << AllegroMessages::text(
                            QT_TRANSLATE_NOOP("AllegroMessages",
                                              "Allegro: 封装 %1 存在空编号焊盘，无法建立 Pin 关联"))
                            .arg(package.name);
            return false;
        }
        // Mechanical pads skip this test, because they all have the same empty number and any
        // count of them is allowed.
        if (!mechanical && numbers.contains(pad.number)) {
            messages << AllegroMessages::text(
                            QT_TRANSLATE_NOOP("AllegroMessages",
                                              "Allegro: 封装 %1 存在重复 Pin 编号 %2"))
                            .arg(package.name, pad.number);
            return false;
        }
        numbers.insert(pad.number);
        // Each rotation is applied once, by the pin: padstacks stand unturned, so that turned
        // copies of one pad share theirs. An outline already carries its pad's orientation.
        const double rotation = pad.shape == IrPadShape::Polygon && !pad.polygon.isEmpty()
                                    ? 0.0
                                    : snapToRightAngle(pad.rotation);
        QString name;
        // The rotation given here has to be the one stored in the pin below. With two different
        // values a slot would be turned back by one angle and forward by another.
        if (!padstackOf(unturnedPad(pad, rotation), name))
            return false;
        package.pins << AllegroPin{pad.number, name, frame.point(pad.x, pad.y), rotation,
                                   mechanical};
    }
    // A hole of its own is a mechanical pin with a non-plated drill of the hole's size.
    for (const IrHole &hole : footprint.holes) {
        // A pad is made up for the hole so that it takes the same way into the padstack table;
        // holes of equal radius thus share one padstack.
        IrPad drill;
        drill.x = hole.x;
        drill.y = hole.y;
        drill.shape = IrPadShape::Ellipse;
        drill.kind = IrPadKind::ThroughHole;
        // Land and drill have the same size: a radius of 0.5 gives a 1 by 1 ellipse around a drill
        // of 1, leaving no ring.
        drill.size = QSizeF(2.0 * hole.radius, 2.0 * hole.radius);
        drill.layer = IrLayer::MultiLayer;
        drill.holeDiameter = 2.0 * hole.radius;
        drill.plated = false;
        QString name;
        if (!padstackOf(drill, name))
            return false;
        package.pins << AllegroPin{QString(), name, frame.point(hole.x, hole.y), 0.0, true};
    }

    for (const IrTrack &track : footprint.tracks) {
        // A track is described by its points and width; bounds, centre, radius and rotation are
        // passed as empty values and are still written to the document.
        if (!frame.add(track.layer, QStringLiteral("track"), frame.points(track.points), QRectF(),
                       QPointF(), 0, 0, track.width))
            return false;
    }
    for (const IrCircle &circle : footprint.circles) {
        // The centre is moved first and the square is built around the moved one, so bounds and
        // centre agree in the anchored frame.
        const QPointF centre = frame.point(circle.centerX, circle.centerY);
        if (!frame.add(circle.layer, QStringLiteral("circle"), {},
                       GeometryBuilder::square(centre, circle.radius), centre, circle.radius, 0,
                       circle.width))
            return false;
    }
    for (const IrRectangle &rectangle : footprint.rectangles) {
        // The anchored position of the origin is the negated anchor, which is just the shift
        // needed: with the anchor at (3, 1) the rectangle moves by (-3, -1). The bounds stay
        // unturned, and the rotation is handed on beside them.
        const QRectF moved = rectangle.rect.translated(frame.point(0, 0));
        if (!frame.add(rectangle.layer, QStringLiteral("rotated-rectangle"), {}, moved,
                       moved.center(), 0, rectangle.rotation, rectangle.strokeWidth))
            return false;
    }
    for (const IrArc &arc : footprint.arcs) {
        const QPointF centre = frame.point(arc.centerX, arc.centerY);
        if (!frame.add(arc.layer, QStringLiteral("arc"), {},
                       GeometryBuilder::square(centre, arc.radius), centre, arc.radius,
                       arc.startAngle, arc.width))
            return false;
    }
    for (const IrText &text : footprint.texts) {
        // Remembered because add also returns true for a text whose layer has no subclass. Without
        // the comparison below, its strokes would land on the previous primitive, or last() would
        // be called on an empty list.
        const qsizetype before = package.geometry.size();
        if (!frame.add(text.layer, QStringLiteral("text"), {}, QRectF(),
                       frame.point(text.x, text.y), 0, text.rotation, text.strokeWidth, text.text))
            return false;
        if (package.geometry.size() > before) {
            // The strokes are attached afterwards, since addAllegroGeometry leaves that field
            // empty. They go through the same shift as the text's own position.
            for (const QList<QPointF> &stroke : text.strokes)
                package.geometry.last().strokes << frame.points(stroke);
        }
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        // The flag overrides the region's own layer, which does not appear in the output then. As
        // KeepOut has a mapping, such a region cannot cause a refusal.
        const bool keepOut = region.keepOut;
        if (!frame.add(keepOut ? IrLayer::KeepOut : region.layer,
                       keepOut ? QStringLiteral("keep-out") : QStringLiteral("region"),
                       frame.points(region.points), QRectF(), QPointF(), 0, 0, 0))
            return false;
    }
    for (const IrOutline &outline : footprint.outlines) {
        if (!frame.add(outline.layer, QStringLiteral("outline"), frame.points(outline.points),
                       QRectF(), QPointF(), 0, 0, outline.width))
            return false;
    }

    if (footprint.hasBoundingBox) {
        // Starts as a null rectangle, which united ignores, so the origin is not drawn into the
        // result by accident.
        QRectF united;
        for (const IrPad &pad : footprint.pads) {
            const QPointF centre = frame.point(pad.x, pad.y);
            united = united.united(QRectF(centre.x() - pad.size.width() / 2,
                                          centre.y() - pad.size.height() / 2, pad.size.width(),
                                          pad.size.height()));
        }
        // Null when there are no pads or all have zero size; then neither a fallback nor its
        // message is made.
        if (!united.isNull()) {
            // Grows by 0.25 on each side: a single 1 by 2 pad at the anchor covers -0.5 to 0.5 and
            // -1 to 1, and the bound becomes 1.5 by 2.5 from (-0.75, -1.25).
            const QRectF grown = united.adjusted(-0.25, -0.25, 0.25, 0.25);
            package.placeBoundFallback = true;
            messages << AllegroMessages::text(
                            QT_TRANSLATE_NOOP(
                                "AllegroMessages",
                                "Allegro: 封装 %1 没有可靠 Place Bound，已按焊盘包围盒回退"))
                            .arg(package.name);
            // The result can be ignored, because Mechanical1 has a mapping and the call can only
            // fail without one.
            addAllegroGeometry(allegroLayerFromIr(IrLayer::Mechanical1),
                               QStringLiteral("place-bound-fallback"), {}, grown, grown.center(), 0,
                               0, 0.05, QString(), package, messages);
        }
    }

    for (const Model3DIr &model : footprint.models) {
        // A model without data costs a message but not the package. It gets no entry in either
        // list, so from there on positions in the package's lists no longer match those in the
        // footprint.
        if (model.stepData.isEmpty()) {
            messages << AllegroMessages::text(
                            QT_TRANSLATE_NOOP("AllegroMessages",
                                              "Allegro: 封装 %1 的 STEP 模型 %2 缺少数据，未写入"))
                            .arg(package.name, model.name);
            continue;
        }
        // The fallback is numbered by the models accepted so far, so the first nameless one
        // becomes model_0.step.
        QString name = sanitizeAllegroName(
            model.name, QStringLiteral("model_%1.step").arg(package.stepModels.size()));
        // A name without an extension gets one, and a trailing dot is completed rather than
        // doubled: "abc" and "abc." both become "abc.step", while "abc.stp" stays.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || dot == name.size() - 1)
            name += dot < 0 ? QStringLiteral(".step") : QStringLiteral("step");
        // There is certainly a dot by now, so the split into base and extension always succeeds.
        const qsizetype suffix = name.lastIndexOf(QLatin1Char('.'));
        const QString base = name.left(suffix);
        const QString extension = name.mid(suffix);
        QString unique = name;
        // A repeated name gets its counter before the extension, starting at 2: "x.step", then
        // "x_2.step", then "x_3.step". Below, name and placement are appended together, so that
        // equal positions in the two lists belong to one model.
        for (int counter = 2; package.stepModels.contains(unique); ++counter)
            unique = QStringLiteral("%1_%2%3").arg(base).arg(counter).arg(extension);
        package.stepModels << unique;
        package.stepTransforms << AllegroStepPlacement{
            model.rotationX,   model.rotationY,   model.rotationZ,
            model.stepOffsetX, model.stepOffsetY, model.stepOffsetZ,
            model.offsetX,     model.offsetY,     model.offsetZ};
    }
    // Reached only on success; a refused footprint ends with the reason for the refusal and
    // without the counts of left-out primitives.
    frame.addNotes();
    return true;
}

void writeAllegroXyJson(AllegroJsonWriter &json, double x, double y)
{
    json.beginObject();
    json.member(QLatin1String("x"), x);
    json.member(QLatin1String("y"), y);
    json.endObject();
}

namespace {

void writeXyzJson(AllegroJsonWriter &json, double x, double y, double z)
{
    json.beginObject();
    json.member(QLatin1String("x"), x);
    json.member(QLatin1String("y"), y);
    json.member(QLatin1String("z"), z);
    json.endObject();
}

void writeLayerJson(AllegroJsonWriter &json, const AllegroGeometry &geometry)
{
    json.beginObject();
    json.member(QLatin1String("class"), geometry.layerClass);
    json.member(QLatin1String("source_semantic"), geometry.sourceLayer);
    json.member(QLatin1String("subclass"), geometry.layerSubclass);
    json.endObject();
}

// The pin refers to its padstack by name, and its position is relative to the footprint's anchor.
// A mechanical pin that came from an unnumbered pad or a hole has an empty number.
void writePinJson(AllegroJsonWriter &json, const AllegroPin &pin)
{
    json.beginObject();
    json.member(QLatin1String("mechanical"), pin.mechanical);
    json.member(QLatin1String("number"), pin.number);
    json.member(QLatin1String("padstack"), pin.padstack);
    json.member(QLatin1String("rotation_deg"), pin.rotation);
    json.member(QLatin1String("x_mm"), pin.position.x());
    json.member(QLatin1String("y_mm"), pin.position.y());
    json.endObject();
}

// Rotations and offsets are passed on unconverted, which is why the coordinate system is spelled
// out beside them for whoever imports them.
void writeStepPlacementJson(AllegroJsonWriter &json, const AllegroStepPlacement &placement)
{
    json.beginObject();
    json.member(QLatin1String("coordinate_system"),
                CORVANE_FOR_DATA(QLatin1String("IR-mm, Allegro import mapping required")));
    json.key(QLatin1String("rotation_deg"));
    writeXyzJson(json, placement.rotationX, placement.rotationY, placement.rotationZ);
    json.key(QLatin1String("step_offset_mm"));
    writeXyzJson(json, placement.stepOffsetX, placement.stepOffsetY, placement.stepOffsetZ);
    json.key(QLatin1String("translation_mm"));
    writeXyzJson(json, placement.offsetX, placement.offsetY, placement.offsetZ);
    json.endObject();
}

} // namespace

void writeAllegroPointsJson(AllegroJsonWriter &json, const QList<QPointF> &points)
{
    json.beginArray();
    for (const QPointF &point : points) {
        json.beginObject();
        json.member(QLatin1String("x_mm"), point.x());
        json.member(QLatin1String("y_mm"), point.y());
        json.endObject();
    }
    json.endArray();
}

// Every primitive gets the same set of members, whatever its kind. Those that do not apply hold
// zeros, empty arrays or empty text, so a reader has to go by "primitive" to know which ones
// count.
void writeAllegroGeometryJson(AllegroJsonWriter &json, const AllegroGeometry &geometry)
{
    const QRectF &b = geometry.bounds;
    json.beginObject();
    json.key(QLatin1String("bounds_mm"));
    json.beginObject();
    json.member(QLatin1String("height"), b.height());
    json.member(QLatin1String("width"), b.width());
    json.member(QLatin1String("x"), b.x());
    json.member(QLatin1String("y"), b.y());
    json.endObject();
    json.key(QLatin1String("center_mm"));
    writeAllegroXyJson(json, geometry.center.x(), geometry.center.y());
    json.key(QLatin1String("layer"));
    writeLayerJson(json, geometry);
    json.key(QLatin1String("points_mm"));
    writeAllegroPointsJson(json, geometry.points);
    json.member(QLatin1String("primitive"), geometry.primitive);
    json.member(QLatin1String("radius_mm"), geometry.radius);
    json.member(QLatin1String("rotation_deg"), geometry.rotation);
    json.key(QLatin1String("strokes_mm"));
    // An array of point arrays: the strokes stay separate, so a reader does not join the end of
    // one to the start of the next.
    json.beginArray();
    for (const QList<QPointF> &stroke : geometry.strokes)
        writeAllegroPointsJson(json, stroke);
    json.endArray();
    json.member(QLatin1String("text"), geometry.text);
    json.member(QLatin1String("width_mm"), geometry.width);
    json.endObject();
}

// Used both inside the package document and for a padstack's own document, so the two describe it
// alike and a change here reaches both.
void writeAllegroPadstackJson(AllegroJsonWriter &json, const AllegroPadstack &padstack)
{
    json.beginObject();
    json.member(QLatin1String("canonical_key"), padstack.canonicalKey);
    json.key(QLatin1String("drill_mm"));
    // The x and y here are the drill's width and height, not a position; a surface pad shows -1
    // for both.
    writeAllegroXyJson(json, padstack.drill.width(), padstack.drill.height());
    // Written as the enumeration's number, so renumbering the layers changes the meaning of
    // documents written earlier.
    json.member(QLatin1String("layer"), static_cast<int>(padstack.layer));
    json.member(QLatin1String("name"), padstack.name);
    json.member(QLatin1String("pad_type"), allegroPadType(padstack.padType));
    json.member(QLatin1String("plated"), padstack.plated);
    json.key(QLatin1String("polygon_mm"));
    writeAllegroPointsJson(json, padstack.polygon);
    json.member(QLatin1String("rotation_deg"), padstack.rotation);
    json.member(QLatin1String("shape"), allegroShapeName(padstack.shape));
    json.key(QLatin1String("size_mm"));
    writeAllegroXyJson(json, padstack.size.width(), padstack.size.height());
    json.member(QLatin1String("slot_length_mm"), padstack.slotLength);
    json.member(QLatin1String("slot_rotation_deg"), padstack.slotRotation);
    json.endObject();
}

// Writes the whole package as one object, entirely in memory, as the writer is given no device.
// Padstacks are listed in full once, and the pins refer to them by name.
QByteArray allegroPackageDocument(const AllegroPackage &package)
{
    AllegroJsonWriter json;
    json.beginObject();
    json.member(QLatin1String("description"), package.description);
    json.key(QLatin1String("geometry"));
    json.beginArray();
    for (const AllegroGeometry &primitive : package.geometry)
        writeAllegroGeometryJson(json, primitive);
    json.endArray();
    json.member(QLatin1String("height_mm"), package.height);
    json.member(QLatin1String("mask_paste_semantics"),
                CORVANE_FOR_DATA(QStringLiteral(
                    "IR 当前未提供独立阻焊/锡膏扩展，需在 Allegro 导入环境按工艺规则补充")));
    json.member(QLatin1String("name"), package.name);
    json.key(QLatin1String("padstacks"));
    json.beginArray();
    for (const AllegroPadstack &padstack : package.padstacks)
        writeAllegroPadstackJson(json, padstack);
    json.endArray();
    json.key(QLatin1String("pins"));
    json.beginArray();
    for (const AllegroPin &pin : package.pins)
        writePinJson(json, pin);
    json.endArray();
    json.member(QLatin1String("place_bound_fallback"), package.placeBoundFallback);
    // An array of names whose positions match those of "step_transforms" below.
    json.member(QLatin1String("step_models"), package.stepModels);
    json.key(QLatin1String("step_transforms"));
    json.beginArray();
    for (const AllegroStepPlacement &placement : package.stepTransforms)
        writeStepPlacementJson(json, placement);
    json.endArray();
    json.endObject();
    // The bytes are returned by value, so the result stays valid after the local writer is gone.
    return json.bytes();
}

QByteArray allegroPadstackDocument(const AllegroPadstack &padstack)
{
    AllegroJsonWriter json;
    writeAllegroPadstackJson(json, padstack);
    return json.bytes();
}

// Holds just the outline, tied to its padstack by name. A padstack without vertices still gives a
// valid document with an empty point array.
QByteArray allegroShapeDocument(const AllegroPadstack &padstack)
{
    AllegroJsonWriter json;
    json.beginObject();
    json.member(QLatin1String("padstack"), padstack.name);
    json.key(QLatin1String("points_mm"));
    writeAllegroPointsJson(json, padstack.polygon);
    json.member(QLatin1String("shape"), allegroShapeName(padstack.shape));
    json.endObject();
    return json.bytes();
}

// Opening empties an existing file, so after a later failure the old content is gone and the path
// may hold part of the new one. The reason may be null when the caller only needs the verdict; on
// success it is left untouched.
bool writeBytesToFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (reason != nullptr)
            *reason = CheckedFileWrite::whyNotOpened(file);
        return false;
    }
    // A buffered write fails only when it reaches the disk: flush, close and look (the reason
    // is asked before the close forgets it).
    const bool written = CheckedFileWrite::writeAll(file, bytes) && file.flush();
    // Kept before the close, which resets the error state that the text is drawn from.
    QString why = written ? QString() : CheckedFileWrite::reasonOf(file);
    file.close();
    // The error is looked at once more because closing can itself fail after a good flush. In that
    // case no reason was kept, and it is asked for now.
    if (written && file.error() == QFileDevice::NoError)
        return true;
    if (reason != nullptr)
        *reason = why.isEmpty() ? CheckedFileWrite::reasonOf(file) : why;
    return false;
}

} // namespace Corvane
