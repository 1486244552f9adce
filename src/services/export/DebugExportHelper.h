#pragma once

#include "model/ComponentData.h"

#include <QSharedPointer>
#include <QString>

namespace Corvane {

// Writes, in debug mode, the raw inputs and intermediate records of one component into
// "<output>/debug/<part number>", so that a wrong symbol or footprint can be traced back to
// its data. Each file is replaced atomically; concurrent dumps of one part are safe.
class DebugExportHelper
{
public:
    // True when every file that had a source was written. The part number must be a valid
    // LCSC number; anything else is refused (it becomes a folder name).
    static bool exportComponentDebugData(const QString &componentId,
                                         const QSharedPointer<ComponentData> &data,
                                         const QString &outputDirectory);
};

} // namespace Corvane
