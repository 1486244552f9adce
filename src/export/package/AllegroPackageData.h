#pragma once

#include "export/core/FootprintIr.h"
#include "export/package/AllegroJsonWriter.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace Corvane {

// The normalized footprint data of the Allegro import package (our own JSON schema, read by a
// SKILL flow in the user's Allegro installation): packages, padstacks, geometry on Allegro
// classes and subclasses, STEP model names and transforms.
//
// Lengths are millimetres and angles degrees in the footprint record's own axes (y DOWN),
// relative to the footprint's anchor (footprintAnchor: the origin of our KiCad footprint of
// the part). Nothing is mapped silently: copper on a layer without an Allegro subclass refuses
// the footprint; other elements on such layers are left out with a note.

struct AllegroLayerMapping
{
    QString layerClass;    // "PACKAGE GEOMETRY" for every mapped layer
    QString layerSubclass; // "TOP", "SILKSCREEN_TOP", ...
    QString sourceLayer;   // the IR layer's name
    bool valid = false;
};

struct AllegroGeometry
{
    QString primitive; // "track", "circle", "arc", "mounting-hole", ...
    QString layerClass;
    QString layerSubclass;
    QString sourceLayer;
    QList<QPointF> points;
    QRectF bounds; // x, y of the top-left corner, width, height
    QPointF center;
    double radius = 0.0;
    double rotation = 0.0;
    double width = 0.0;
    QString text;
    // A text's strokes, one polyline each, never joined into `points`.
    QList<QList<QPointF>> strokes;
};

struct AllegroPadstack
{
    QString name; // "PS_" and 12 hex digits of the SHA-256 of canonicalKey
    IrPadShape shape = IrPadShape::Rect;
    IrPadKind padType = IrPadKind::Smd;
    QSizeF size;
    QSizeF drill; // (-1, -1) for a surface-mount pad
    double slotLength = 0.0;
    // The slot's axis from the pad's own x axis, degrees counter-clockwise as seen, 0 up to
    // 180; 0 without a slot.
    double slotRotation = 0.0;
    double rotation = 0.0; // always 0: the pin turns the pad, once
    bool plated = true;
    IrLayer layer = IrLayer::TopCopper;
    QList<QPointF> polygon; // relative to the pad centre
    QString canonicalKey;
};

struct AllegroPin
{
    QString number; // the pad number unchanged; empty for a mechanical pin (a via)
    QString padstack;
    QPointF position;
    double rotation = 0.0;   // the pad's rotation (0 for an outline, which carries its own)
    bool mechanical = false; // a via or a hole of its own: no symbol pin connects to it
};

// Where a STEP model sits, as the record gives it: rotation in degrees, offsets in millimetres.
struct AllegroStepPlacement
{
    double rotationX = 0.0;
    double rotationY = 0.0;
    double rotationZ = 0.0;
    double stepOffsetX = 0.0;
    double stepOffsetY = 0.0;
    double stepOffsetZ = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double offsetZ = 0.0;
};

struct AllegroPackage
{
    QString name;
    QString description;
    double height = 0.0;
    QList<AllegroPadstack> padstacks; // distinct by key within the package
    QList<AllegroPin> pins;           // one per pad in pad order, then one per hole
    QList<AllegroGeometry> geometry;
    QStringList stepModels;                     // STEP file names, unique within the package
    QList<AllegroStepPlacement> stepTransforms; // one per STEP model name, same order
    bool placeBoundFallback = false;
};

// Trimmed; every character but ASCII letters, digits, '.', '_' and '-' becomes '_'; ".." runs
// become '_'; empty, "." and "_" give the fallback; at most 120 characters.
QString sanitizeAllegroName(const QString &name, const QString &fallback);

AllegroLayerMapping allegroLayerFromIr(IrLayer layer);
QString allegroShapeName(IrPadShape shape);
QString allegroPadType(IrPadKind kind);
// "smd|rect|1.500000|0.600000|0.000000|0.000000|0.000000|0|plated", polygon points appended.
QString allegroPadstackKey(const IrPad &pad);

// Appends the primitive when the mapping is valid; else the refusal and false. The strokes of
// a text are set on the added primitive afterwards.
bool addAllegroGeometry(const AllegroLayerMapping &mapping, const QString &kind,
                        const QList<QPointF> &points, const QRectF &bounds, const QPointF &center,
                        double radius, double rotation, double width, const QString &text,
                        AllegroPackage &package, QStringList &messages);

// The package record of one footprint; false, with the reason in `messages`, when refused.
// Warnings and notes are appended too.
bool normalizeAllegroPackage(const FootprintIr &footprint, AllegroPackage &package,
                             QStringList &messages);

// The JSON of the package's records, each a value written where the writer stands (member keys
// in sorted order, as the files always had them).
void writeAllegroXyJson(AllegroJsonWriter &json, double x, double y); // {"x": x, "y": y}
void writeAllegroPointsJson(AllegroJsonWriter &json, const QList<QPointF> &points);
void writeAllegroGeometryJson(AllegroJsonWriter &json, const AllegroGeometry &geometry);
void writeAllegroPadstackJson(AllegroJsonWriter &json, const AllegroPadstack &padstack);

// Whole files, in the indented form of QJsonDocument: "normalized-data/<name>.json",
// "padstacks/<name>.json" and "shapes/<name>.json" (the outline of a padstack).
QByteArray allegroPackageDocument(const AllegroPackage &package);
QByteArray allegroPadstackDocument(const AllegroPadstack &padstack);
QByteArray allegroShapeDocument(const AllegroPadstack &padstack);

// Writes the bytes; true only when the file opened and every byte reached it (flushed and
// closed without error), else false with the system's reason in *reason (when given). No
// temporary file.
bool writeBytesToFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

} // namespace Corvane
