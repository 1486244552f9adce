#pragma once

#include "model/FootprintData.h"
#include "model/SymbolData.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

namespace Corvane {

// Turns the `result` object of an EasyEDA components answer (or the same object read back
// from the cache) into the component model.
//
// The imports hold no state and never fail as a whole: missing or mistyped keys give
// defaults, short shape strings give default records, unknown shapes are logged. Values stay
// in EasyEDA source units (10 mil, y down, degrees). Both entry points are re-entrant and run
// on worker threads; call them without creating an importer.
//
// Shape strings: one drawing element per string, fields separated by "~" with empty fields
// kept, field 0 the shape tag; pin strings are divided into segments by "^^".
//
// Text taken from the answer (model uuids, image file names, titles) is stored as the
// service sent it. Before such text names a file or folder, it must pass
// Model3DData::isValidUuid (uuids) or FileUtils::sanitizeFileName (other names).
class EasyedaImporter : public QObject
{
    Q_OBJECT

public:
    explicit EasyedaImporter(QObject *parent = nullptr);
    ~EasyedaImporter() override;

    // The symbol of the answer; never null.
    static QSharedPointer<SymbolData> importSymbolData(const QJsonObject &result);
    // The same for the part asked for as `partNumber`: an answer whose symbol names no
    // "Supplier Part" gets that number as its LCSC number, so that the part keeps its LCSC
    // field in every library.
    static QSharedPointer<SymbolData> importSymbolData(const QJsonObject &result,
                                                       const QString &partNumber);
    // The footprint of the answer; never null.
    static QSharedPointer<FootprintData> importFootprintData(const QJsonObject &result);

    // The 3D model uuids the answer names, in the order a conversion takes them: the symbol
    // head's "uuid_3d", the footprint's model (its SVGNODE shapes, read as
    // importFootprintData reads them, the last that names a model winning) and the first
    // "outline3D" SVGNODE of the symbol's shapes; empty and unsafe ones
    // (Model3DData::isValidUuid) left out. The first is the part's model.
    static QStringList answerModelUuids(const QJsonObject &result);

    // --- Shape-string conventions shared by both imports ---

    // The fields of a shape string, split on "~" with empty fields kept.
    static QStringList splitShapeFields(const QString &shape);
    // The same fields as views into the shape string, which must outlive them: the imports
    // read most fields as numbers and copy only the texts they keep.
    static QList<QStringView> splitShapeFieldViews(QStringView shape);
    // The same into a list that holds up to 24 fields without allocating, which is more
    // than nearly every shape has: the imports split every shape of every answer.
    using ShapeFieldViews = QVarLengthArray<QStringView, 24>;
    static void splitShapeFieldViews(QStringView shape, ShapeFieldViews &fields);
    // Divides a text at every "^^" and returns the "~" fields of each segment.
    static QList<QStringList> splitShapeSegments(const QString &text);
    static QList<QList<QStringView>> splitShapeSegmentViews(QStringView text);
    // False for "", "0" and (in any letter case) "false", "none", "transparent"; else true.
    static bool parseShapeFlag(QStringView field);
    // Decimal number in the C locale; anything that is not a finite number gives 0.
    static double shapeNumber(QStringView field);
    // A length or position field (a coordinate, a size, a hole, a stroke width): a decimal
    // number as shapeNumber reads it, and an empty or blank field reads 0. Other text gives 0
    // as well, but it is not a finite number ("NaN", "Infinity", "abc", "1e999"): then `name`
    // is added to `unreadable` (when given), so that the import can say which field of the
    // answer is spoilt. A number too small for a double reads 0 and is no fault.
    static double shapeLength(QStringView field, const char *name, QStringList *unreadable);
    // The same for an angle: a number of degrees; an empty or blank field reads 0, text that
    // is not a finite number adds `name` to `unreadable`.
    static double shapeAngle(QStringView field, const char *name, QStringList *unreadable);
    // A list of numbers kept as source text (a point list "x0 y0 x1 y1 ...", separated by
    // white space), checked the way the exporters will read it: every entry must be a finite
    // decimal number, and there must be an even count of them, or else the place of the first
    // entry that is no number, or of the missing last one, is added to `unreadable` as
    // `name` with its 0-based position ("points[3]"). An empty or blank list is no fault.
    static void checkShapePointList(QStringView field, const char *name, QStringList *unreadable);
    // Whole number; a number written with decimals is rounded, anything else (or a value
    // outside the 32-bit range) gives 0.
    static int shapeInteger(QStringView field);
    // A layer id of a shape: a whole number ("3", "3.0"); an empty or blank field reads 0.
    // Anything else names no layer, a fraction ("1.5") and a number beyond 32 bits included:
    // it reads as shapeInteger reads it, and `name` is added to `unreadable` (when given), as
    // such a shape would land on a layer the answer did not name.
    static int shapeLayerId(QStringView field, const char *name, QStringList *unreadable);

    // --- Footprint shapes; each takes the whole shape string, tag included ---
    // Those with numbers add to `unreadable` the names of their length and angle fields whose
    // text is not a number ("center_x"; see shapeLength), of their layer ids that name no
    // layer ("layer_id"; see shapeLayerId), and of the entries of their point lists that are
    // none ("points[3]"; see checkShapePointList).
    static FootprintPad importPadData(const QString &shape, QStringList *unreadable = nullptr);
    static FootprintTrack importTrackData(const QString &shape, QStringList *unreadable = nullptr);
    static FootprintHole importHoleData(const QString &shape, QStringList *unreadable = nullptr);
    static FootprintVia importViaData(const QString &shape, QStringList *unreadable = nullptr);
    static FootprintCircle importCircleData(const QString &shape,
                                            QStringList *unreadable = nullptr);
    static FootprintArc importArcData(const QString &shape, QStringList *unreadable = nullptr);
    static FootprintRectangle importRectangleData(const QString &shape,
                                                  QStringList *unreadable = nullptr);
    static FootprintText importTextData(const QString &shape, QStringList *unreadable = nullptr);
    static FootprintSolidRegion importSolidRegionData(const QString &shape,
                                                      QStringList *unreadable = nullptr);
    // One entry of the footprint's layer table and of its object-visibility table. A layer
    // entry adds "expansion" to `unreadable` when that holds text that is no number; its id
    // keeps its reading, as the tables name some layers by a word ("Hole", "DRCError").
    static FootprintLayer importLayerData(const QString &entry, QStringList *unreadable = nullptr);
    static FootprintObjectVisibility importObjectVisibilityData(const QString &entry);
    // An SVGNODE shape: may replace the footprint's model_3d and may append one outline.
    static void importSvgNodeData(const QString &shape, QSharedPointer<FootprintData> footprint);
    // Placement of a 3D model from its origin, given in the answer either as an absolute
    // position or as an offset from the footprint's bounding-box centre.
    static Vector3D resolveModel3DTranslation(double x, double y, double z,
                                              const FootprintBoundingBox &bbox);

    // --- Symbol shapes; each takes the whole shape string, tag included ---
    // Those with numbers add to `unreadable` the names of their length and angle fields whose
    // text is not a number ("settings.pos_x", "name.rotation"; see shapeLength). An arc's
    // stroke field keeps its reading: real answers fill it with the stroke colour.
    // The point lists of polylines and polygons are checked by the symbol import
    // (checkShapePointList), which knows the tag: a path's field holds path data.
    static SymbolPin importSymbolPinData(const QString &shape, QStringList *unreadable = nullptr);
    static SymbolRectangle importSymbolRectangleData(const QString &shape,
                                                     QStringList *unreadable = nullptr);
    static SymbolCircle importSymbolCircleData(const QString &shape,
                                               QStringList *unreadable = nullptr);
    static SymbolArc importSymbolArcData(const QString &shape);
    static SymbolPolyline importSymbolPolylineData(const QString &shape,
                                                   QStringList *unreadable = nullptr);
    static SymbolImage importSymbolImageData(const QString &shape,
                                             QStringList *unreadable = nullptr);
    static SymbolText importSymbolTextData(const QString &shape, QStringList *unreadable = nullptr);
    static SymbolEllipse importSymbolEllipseData(const QString &shape,
                                                 QStringList *unreadable = nullptr);
};

} // namespace Corvane
