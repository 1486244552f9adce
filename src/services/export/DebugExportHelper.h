#pragma once

#include "model/ComponentData.h"
#include "utils/RunStop.h"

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
    // LCSC number; anything else is refused (it becomes a folder name). A wait for another
    // writer of a file gives up when `stop` is stopped, and is said through it. `failure` (when
    // given) gets what was not written, in the words of its message (ExportServiceMessages),
    // for the user: the first file that failed.
    static bool exportComponentDebugData(const QString &componentId,
                                         const QSharedPointer<ComponentData> &data,
                                         const QString &outputDirectory, const RunStop &stop,
                                         QString *failure = nullptr);
};

} // namespace Corvane
