/*
 * Reads and writes whole files for the tests, and asks the kernel about bytes read and change
 * times. Failures come back as plain values (empty, false, -1), so callers can chain the helpers,
 * as the script writer and the answer reader do.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <sys/stat.h>
#include <time.h>

namespace Corvane::Test {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString sourceRelativePath(const QString &path)
{
    return QDir(QStringLiteral(CORVANE_SOURCE_DIR)).relativeFilePath(path);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeScript(const QString &path, const QByteArray &text)
{
    return writeFile(path, text) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // "rchar: 4096" gives 4096. The read of this file counts as well, in the next call's
        // figure.
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

bool changeTimeHasPassed(const QString &path)
{
    struct stat info
    {
    };
    timespec now{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 ||
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return false;
    // Equal times are still the same tick, so false: a change at 10 s 4000000 ns has passed only
    // once the clock reads more. A path that cannot be read also gives false.
    return info.st_ctim.tv_sec < now.tv_sec ||
           (info.st_ctim.tv_sec == now.tv_sec && info.st_ctim.tv_nsec < now.tv_nsec);
}

QJsonObject readAnswerResult(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path))
        .object()
        .value(QStringLiteral("result"))
        .toObject();
}

} // namespace Corvane::Test
