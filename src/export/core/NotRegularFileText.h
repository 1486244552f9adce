#pragma once

#include "utils/RegularFileRead.h"

#include <QString>

namespace Corvane {

// The user's words for a file the program would read that is no regular file (a FIFO, a socket,
// a device, a folder): "PATH is a FIFO (named pipe), not a regular file, and was not read", a
// message of ExportServiceMessages, shown in the interface language wherever a stage's failure
// is shown. Reading such a file would wait for a writer that never comes (a FIFO) or never end
// (a device), so it is refused before it is opened for good.
class NotRegularFileText
{
public:
    // What `kind` says stands there, in the user's words ("a FIFO (named pipe)").
    static QString kindText(RegularFileRead::Kind kind);
    // The refusal for `path`, at which stands what `kind` says.
    static QString text(const QString &path, RegularFileRead::Kind kind);
    // The refusal of a read RegularFileRead refused as no regular file (Outcome::NotRegularFile).
    static QString text(const QString &path, const RegularFileRead &read)
    {
        return text(path, read.kind);
    }
};

} // namespace Corvane
