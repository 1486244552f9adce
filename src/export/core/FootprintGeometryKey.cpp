/*
 * Turns a footprint into a fixed-size key by streaming its fields into a byte buffer and hashing
 * that with SHA-256. Footprints whose streamed values agree get the same key, whatever their name
 * text says. The order of elements counts, so the same pads listed in another order give another
 * key. Reordering the writes, or changing their width, changes the keys.
 */
#include "export/core/FootprintGeometryKey.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

namespace Corvane {

namespace {

QDataStream &operator<<(QDataStream &out, IrLayer layer)
{
    return out << static_cast<qint32>(layer);
}

// The count marks where the list ends, so neighbouring lists cannot run together.
void writePoints(QDataStream &out, const QList<QPointF> &points)
{
    out << qint64(points.size());
    for (const QPointF &point : points)
        out << point.x() << point.y();
}

} // namespace

// An empty list still writes its zero count, which keeps the sections apart. A field not streamed
// here has no effect: two footprints that differ only in it share a key.
QByteArray footprintGeometryKey(const FootprintIr &footprint)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Floating-point values take 64 bits and compare exactly, without tolerance: even 0.0 and -0.0
    // give different keys.
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << footprint.description << footprint.height << footprint.hasBoundingBox;
    out << qint64(footprint.pads.size());
    for (const IrPad &pad : footprint.pads) {
        out << pad.number << pad.x << pad.y << static_cast<qint32>(pad.shape)
            << static_cast<qint32>(pad.kind) << pad.size.width() << pad.size.height() << pad.layer
            << pad.rotation << pad.holeDiameter << pad.holeLength << pad.net << pad.plated
            << pad.locked << pad.maskExpansion << pad.pasteExpansion << pad.maskEnabled
            << pad.pasteEnabled;
        // Without the counts, two polygon points and no hole points would give the same bytes as
        // the reverse.
        writePoints(out, pad.polygon);
        writePoints(out, pad.holePoints);
    }
    out << qint64(footprint.tracks.size());
    for (const IrTrack &track : footprint.tracks) {
        writePoints(out, track.points);
        out << track.width << track.layer << track.net << track.locked;
    }
    out << qint64(footprint.holes.size());
    for (const IrHole &hole : footprint.holes)
        out << hole.x << hole.y << hole.radius << hole.locked;
    out << qint64(footprint.circles.size());
    for (const IrCircle &circle : footprint.circles)
        out << circle.centerX << circle.centerY << circle.radius << circle.width << circle.layer
            << circle.locked;
    out << qint64(footprint.rectangles.size());
    for (const IrRectangle &rectangle : footprint.rectangles)
        out << rectangle.rect.x() << rectangle.rect.y() << rectangle.rect.width()
            << rectangle.rect.height() << rectangle.strokeWidth << rectangle.layer
            << rectangle.rotation << rectangle.locked;
    out << qint64(footprint.arcs.size());
    for (const IrArc &arc : footprint.arcs)
        out << arc.centerX << arc.centerY << arc.radius << arc.startAngle << arc.endAngle
            << arc.width << arc.layer << arc.net << arc.locked;
    out << qint64(footprint.texts.size());
    // The flag itself is streamed too, so a blanked name text still differs from an ordinary text.
    for (const IrText &text : footprint.texts) {
        // The name text shows whatever name the library gives the footprint.
        out << (text.isNameText ? QString() : text.text) << text.x << text.y << text.rotation
            << text.mirrored << text.strokeWidth << text.fontSize << text.layer << text.visible
            << text.isNameText << text.locked;
        // Counts at both levels keep one stroke of four points apart from two strokes of two.
        out << qint64(text.strokes.size());
        for (const QList<QPointF> &stroke : text.strokes)
            writePoints(out, stroke);
    }
    out << qint64(footprint.solidRegions.size());
    for (const IrSolidRegion &region : footprint.solidRegions) {
        writePoints(out, region.points);
        out << region.layer << region.keepOut << region.locked;
    }
    out << qint64(footprint.outlines.size());
    for (const IrOutline &outline : footprint.outlines) {
        writePoints(out, outline.points);
        out << outline.width << outline.layer << outline.locked;
    }
    out << qint64(footprint.models.size());
    for (const Model3DIr &model : footprint.models)
        out << model.name << model.offsetX << model.offsetY << model.offsetZ << model.rotationX
            << model.rotationY << model.rotationZ << model.stepOffsetX << model.stepOffsetY
            << model.stepOffsetZ;
    // The result is 32 raw bytes, not hex text.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace Corvane
