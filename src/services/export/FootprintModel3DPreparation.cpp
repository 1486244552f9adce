/*
 * Fills in a footprint's 3D model record step by step and works out where its STEP model must sit.
 * prepare works on a copy of the record, looks for STEP bytes and then for an OBJ or VRML model
 * that gives the bottom height, and stores the copy back at its very end, so that a run that finds
 * no uuid or no STEP leaves the footprint as it was. stepGeometryCenter and outline3DElevation
 * parse the STEP text and the CAD answer for it and keep no state. The one state shared between
 * calls, apart from the component cache, is the client set for tests.
 */
#include "services/export/FootprintModel3DPreparation.h"

#include "export/core/Exporter3DModel.h"
#include "services/cache/ComponentCacheService.h"
#include "utils/TextUtils.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// Marks a bottom height that could not be found; it and its negative are also the start values of
// the minimum and maximum searches, which the first vertex replaces.
constexpr double kUnknown = std::numeric_limits<double>::max();

// Not owned: nothing here deletes the client, so it must outlive the downloads made with it.
// Atomic, because it may be set on one thread and read on another.
QAtomicPointer<INetworkClient> testClient;

struct Point
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Captures the entity number (1) and the coordinate list (3): "#12 =
// CARTESIAN_POINT('',(1.0,2.0,3.0))" gives "12" and "1.0,2.0,3.0".
const QRegularExpression &cartesianPointPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("#(\\d+)\\s*=\\s*CARTESIAN_POINT\\s*\\(\\s*('[^']*'|\\$)\\s*,\\s*\\(([^()]*)"
                       "\\)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Captures the number of the point a vertex refers to: "VERTEX_POINT('',#12)" gives "12", the key
// under which stepGeometryCenter keeps that point.
const QRegularExpression &vertexPointPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("VERTEX_POINT\\s*\\([^,]*,\\s*#(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A download of the run's model of `part`.
std::unique_ptr<Exporter3DModel> downloader(const RunStop &stop, const QString &part)
{
    // Read anew for each download, so a client set later takes effect from the next download on.
    INetworkClient *client = testClient.loadAcquire();
    auto made = client != nullptr ? std::make_unique<Exporter3DModel>(client)
                                  : std::make_unique<Exporter3DModel>();
    made->setRunWait(stop, part);
    return made;
}

// Reads the height of one SVGNODE's attributes; false when "z" is missing or not a number.
bool readHeight(const QJsonObject &attrs, double *elevationMm)
{
    // The height is accepted both as a JSON number and as a string holding one; on failure the
    // caller's value stays untouched.
    const QJsonValue z = attrs.value(QStringLiteral("z"));
    double value = 0.0;
    if (z.isString()) {
        bool ok = false;
        value = z.toString().toDouble(&ok);
        if (!ok)
            return false;
    } else if (z.isDouble()) {
        value = z.toDouble();
    } else {
        return false;
    }
    *elevationMm = convertToMm(value);
    return true;
}

} // namespace

void FootprintModel3DPreparation::setNetworkClientForTesting(INetworkClient *client)
{
    testClient.storeRelease(client);
}

bool FootprintModel3DPreparation::stepGeometryCenter(const QByteArray &stepData, double *x,
                                                     double *y, double *z)
{
    if (stepData.isEmpty() || x == nullptr || y == nullptr || z == nullptr)
        return false;
    const QString text = QString::fromLatin1(stepData);
    // All points are gathered before any vertex is looked up, since a STEP entity may refer to one
    // defined further down the file.
    QHash<int, Point> points;
    auto it = cartesianPointPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        if (!ok)
            continue;
        const QStringList parts = match.captured(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Points of fewer than three coordinates, such as those of 2D curves, have no place in the
        // extent.
        if (parts.size() <= 2)
            continue;
        bool okX = false;
        bool okY = false;
        bool okZ = false;
        const Point point{parts.at(0).trimmed().toDouble(&okX),
                          parts.at(1).trimmed().toDouble(&okY),
                          parts.at(2).trimmed().toDouble(&okZ)};
        if (okX && okY && okZ)
            points.insert(number, point);
    }
    double minX = kUnknown;
    double maxX = -kUnknown;
    double minY = kUnknown;
    double maxY = -kUnknown;
    double minZ = kUnknown;
    bool found = false;
    auto vertices = vertexPointPattern().globalMatch(text);
    while (vertices.hasNext()) {
        const QRegularExpressionMatch match = vertices.next();
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        if (!ok)
            continue;
        // Only points used by a vertex count; others, such as axis origins or curve control
        // points, may lie outside the body and would shift the centre.
        const auto point = points.constFind(number);
        if (point == points.constEnd())
            continue;
        found = true;
        minX = qMin(minX, point->x);
        maxX = qMax(maxX, point->x);
        minY = qMin(minY, point->y);
        maxY = qMax(maxY, point->y);
        minZ = qMin(minZ, point->z);
    }
    // x and y become the middle of the extent, z its lowest value: vertices (-1, 0, 2) and (3, 4,
    // 5) give (1, 2, 2).
    if (!found)
        return false;
    *x = (minX + maxX) * 0.5;
    *y = (minY + maxY) * 0.5;
    *z = minZ;
    return true;
}

bool FootprintModel3DPreparation::outline3DElevation(const QByteArray &cadData,
                                                     const QString &modelUuid, double *elevationMm)
{
    if (cadData.isEmpty() || modelUuid.isEmpty() || elevationMm == nullptr)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(cadData, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonArray shapes = document.object()
                                  .value(QStringLiteral("packageDetail"))
                                  .toObject()
                                  .value(QStringLiteral("dataStr"))
                                  .toObject()
                                  .value(QStringLiteral("shape"))
                                  .toArray();
    const QString prefix = QStringLiteral("SVGNODE~");
    // The first round searches all shapes for the model's uuid, and only when none has it does the
    // second take the first "outline3D" node. The first node that matches decides: if its height
    // cannot be read the result is false, with no further search.
    for (int round = 0; round < 2; ++round) {
        for (const QJsonValue &shape : shapes) {
            const QString text = shape.toString();
            if (!text.startsWith(prefix))
                continue;
            const QJsonDocument node = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8());
            if (!node.isObject())
                continue;
            const QJsonObject attrs = node.object().value(QStringLiteral("attrs")).toObject();
            const bool matches = round == 0
                                     ? attrs.value(QStringLiteral("uuid")).toString() == modelUuid
                                     : attrs.value(QStringLiteral("c_etype")).toString() ==
                                           QLatin1String("outline3D");
            if (matches)
                return readHeight(attrs, elevationMm);
        }
    }
    return false;
}

void FootprintModel3DPreparation::prepare(FootprintData &footprint,
                                          const QSharedPointer<ComponentData> &data,
                                          const QString &componentId, quint64 cacheGeneration,
                                          const RunStop &stop)
{
    ComponentCacheService *cache = ComponentCacheService::instance();
    // A working copy; the early returns below rely on the footprint not having been touched yet.
    Model3DData model = footprint.model_3d;
    const Model3DData *own = data->model3DData.data();
    // The component's own uuid replaces the footprint's, while its name only fills an empty one.
    if (own != nullptr && !own->uuid.isEmpty())
        model.uuid = own->uuid;
    if (model.name.isEmpty() && own != nullptr)
        model.name = own->name;
    if (model.name.isEmpty())
        model.name = footprint.info.model_3d_name;
    if (model.uuid.isEmpty())
        return;
    const QString uuid = model.uuid;

    QByteArray step = own != nullptr ? own->step : QByteArray();
    if (step.isEmpty())
        step = cache->loadModel3D(uuid, QStringLiteral("step"));
    // Clearing malformed bytes sends them down the same path as missing ones, to the download
    // below.
    if (!step.isEmpty() && !Exporter3DModel::isValidStepData(step)) {
        qWarning() << "FootprintModel3DPreparation: Ignoring malformed cached STEP for"
                   << componentId << "uuid" << uuid;
        step.clear();
    }
    if (!step.isEmpty()) {
        cache->saveModel3D(uuid, step, QStringLiteral("step"), cacheGeneration);
    } else {
        QByteArray downloaded;
        if (downloader(stop, componentId)->downloadStepModel(uuid, &downloaded, nullptr)) {
            if (Exporter3DModel::isValidStepData(downloaded)) {
                step = downloaded;
                cache->saveModel3D(uuid, step, QStringLiteral("step"), cacheGeneration);
            } else if (!downloaded.isEmpty()) {
                qWarning() << "FootprintModel3DPreparation: Rejecting invalid downloaded STEP for"
                           << componentId << "uuid" << uuid;
            }
        }
    }
    // Without STEP bytes there is nothing to place, so the footprint keeps its earlier record,
    // even if a uuid or name was settled above.
    if (step.isEmpty())
        return;

    double centerX = 0.0;
    double centerY = 0.0;
    // Despite its name this holds the lowest z of the STEP vertices, not their middle.
    double centerZ = 0.0;
    if (!stepGeometryCenter(step, &centerX, &centerY, &centerZ)) {
        qWarning() << "FootprintModel3DPreparation: STEP geometry center unavailable for"
                   << componentId;
        // The model is still used, with no shift in x and y.
        centerX = centerY = centerZ = 0.0;
    }

    // The OBJ model, or failing that the VRML one, serves here only to find the bottom height;
    // when neither can be had the preparation goes on with the bottom unknown.
    QByteArray obj = data->model3DObjData;
    if (obj.isEmpty() && own != nullptr)
        obj = own->raw_obj.toUtf8();
    if (!obj.isEmpty() && !Exporter3DModel::isValidObjData(obj)) {
        qWarning() << "FootprintModel3DPreparation: Ignoring malformed OBJ data for" << componentId;
        obj.clear();
    }
    if (!obj.isEmpty()) {
        cache->saveModel3D(uuid, obj, QStringLiteral("obj"), cacheGeneration);
    } else {
        obj = cache->loadModel3D(uuid, QStringLiteral("obj"));
        if (!Exporter3DModel::isValidObjData(obj))
            obj.clear();
    }
    QByteArray wrl;
    if (obj.isEmpty()) {
        wrl = cache->loadModel3D(uuid, QStringLiteral("wrl"));
        if (!Exporter3DModel::isValidWrlData(wrl))
            wrl.clear();
    }
    // A cached VRML model is enough to spare the OBJ download.
    if (obj.isEmpty() && wrl.isEmpty()) {
        QByteArray downloaded;
        if (downloader(stop, componentId)->downloadObjModel(uuid, &downloaded, nullptr) &&
            Exporter3DModel::isValidObjData(downloaded)) {
            obj = downloaded;
            cache->saveModel3D(uuid, obj, QStringLiteral("obj"), cacheGeneration);
        }
    }

    double bottom = kUnknown;
    // An OBJ bottom above the origin counts as 0: 0.5 becomes 0, while -1.2 stays. The VRML bottom
    // is taken as it is.
    if (!obj.isEmpty())
        bottom = qMin(0.0, Exporter3DModel::objMinZ(obj));
    else if (!wrl.isEmpty())
        bottom = Exporter3DModel::wrlMinZ(wrl);

    QByteArray cad = data->cadDataJson;
    if (cad.isEmpty())
        cad = cache->loadCadData(componentId);
    // The record's own z is the fallback; the 3D outline's height replaces it when the CAD data
    // has a readable one.
    double elevation = convertToMm(model.translation.z);
    double outline = 0.0;
    if (outline3DElevation(cad, uuid, &outline))
        elevation = outline;

    // Other footprint types, an unknown bottom and a rise of 0.01 mm or less keep the record's z.
    if (footprint.info.type == QLatin1String("smd") && bottom != kUnknown &&
        elevation - bottom > 0.01) {
        const double rise = elevation - bottom;
        // The rise is rounded to hundredths of a millimetre, reduced by 0.000001, divided by 0.254
        // and negated: elevation 0.3 and bottom -0.2 give a rise of 0.5 and a z of about -1.9685.
        model.translation.z = -((std::round(rise * 100.0) / 100.0) - 0.000001) / 0.254;
    }

    Vector3D offset;
    offset.x = -centerX;
    offset.y = -centerY;
    if (bottom != kUnknown) {
        // Moves the lowest STEP vertex onto the known bottom: bottom -0.2 and lowest vertex 1.3
        // give -1.5. Differences under 0.01 mm are dropped.
        const double d = bottom - centerZ;
        offset.z = std::abs(d) < 0.01 ? 0.0 : d;
    } else {
        // With no bottom to match, a model floating above the origin is lowered onto it (0.8 gives
        // -0.8), and one that reaches below it is left there.
        offset.z = centerZ > 0.01 ? -centerZ : 0.0;
    }
    model.step_offset_mm = offset;
    model.step = step;
    footprint.model_3d = model;
    qDebug() << "FootprintModel3DPreparation: Prepared model for" << componentId << "uuid" << uuid
             << "offset:" << offset.x << offset.y << offset.z;
}

} // namespace Corvane
