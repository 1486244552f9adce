#pragma once

#include "model/ComponentData.h"
#include "model/FootprintData.h"
#include "utils/RunStop.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

namespace Corvane {

class INetworkClient;

// Completes the 3D model record of one footprint before a library that refers to or embeds
// STEP models is written: settles uuid and name, finds valid STEP bytes (the component's
// record, the component cache, or a download), keeps the cache filled, and places the STEP
// model: its x/y centre on the origin, its bottom on the bottom of EasyEDA's own OBJ (or cached
// VRML) model, and, for SMD footprints, the height of the footprint's 3D outline. Stateless.
class FootprintModel3DPreparation
{
public:
    // Writes the result into footprint.model_3d; `data` is not null. A download waits as the
    // run's `stop` says (names the part's model past a second, ends at the stop).
    static void prepare(FootprintData &footprint, const QSharedPointer<ComponentData> &data,
                        const QString &componentId, quint64 cacheGeneration, const RunStop &stop);

    // The middle of the x/y extent and the lowest z of the STEP vertices (Cartesian points
    // that a VERTEX_POINT refers to); false when there is none.
    static bool stepGeometryCenter(const QByteArray &stepData, double *x, double *y, double *z);
    // The height ("z", EasyEDA units, in millimetres) of the footprint's 3D outline node in
    // the raw CAD answer: the node of the model uuid, else the first "outline3D" node.
    static bool outline3DElevation(const QByteArray &cadData, const QString &modelUuid,
                                   double *elevationMm);

    // For tests: the client the downloads go through (null: the process-wide client).
    static void setNetworkClientForTesting(INetworkClient *client);
};

} // namespace Corvane
