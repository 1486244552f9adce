#include "utils/RegularFileCheck.h"

#include <QFileInfo>

namespace Corvane {

RegularFileStatus checkRegularFile(const QString &path, qint64 maxBytes, qint64 *fileBytes)
{
    // QFileInfo follows links, so a link to /dev/zero is a device here, and stat() never blocks
    // on a FIFO the way open() does.
    const QFileInfo info(path);
    if (!info.exists())
        return RegularFileStatus::Missing;
    if (!info.isFile())
        return RegularFileStatus::NotRegularFile;
    if (fileBytes)
        *fileBytes = info.size();
    if (info.size() > maxBytes)
        return RegularFileStatus::TooLarge;
    return RegularFileStatus::Ok;
}

} // namespace Corvane
