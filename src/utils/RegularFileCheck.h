#pragma once

#include <QString>
#include <QtGlobal>

namespace Corvane {

// What a file the user names for reading (a part list, a BOM, a configuration file) must be
// before it is opened: a regular file (after following links) of at most `maxBytes` bytes. A
// device, a FIFO or a folder would block the open or never end, so they are refused without
// opening them.
enum class RegularFileStatus {
    Ok,
    Missing,        // nothing at the path
    NotRegularFile, // a folder, a device, a FIFO, a socket
    TooLarge,       // more bytes than the bound
};

// `fileBytes` receives the size seen, for a regular file.
RegularFileStatus checkRegularFile(const QString &path, qint64 maxBytes,
                                   qint64 *fileBytes = nullptr);

} // namespace Corvane
