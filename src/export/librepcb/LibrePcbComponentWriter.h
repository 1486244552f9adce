#pragma once

#include "export/core/LibraryExportItem.h"
#include "export/librepcb/LibrePcbLibraryFiles.h"

#include <QString>
#include <QStringList>

namespace Corvane {

// Writes the component and the device of one complete component: one signal per symbol pin
// (keyed by the trimmed pin number), one gate on the symbol, and the device binding each
// package pad to the signal of the pin with the same number, or to none. The symbol and
// package are referred to by the identifiers their own writers derive from the same names.
class LibrePcbComponentWriter
{
public:
    static bool write(const LibraryExportItem &item, const QString &libraryDir,
                      QStringList &messages);
    // The component and the device as write makes them, with the same messages, and nothing
    // written: false when the item is refused. Without elements only the verdict and messages
    // are made. Only reads its arguments.
    static bool build(const LibraryExportItem &item, LibrePcbElement *component,
                      LibrePcbElement *device, QStringList &messages);
};

} // namespace Corvane
