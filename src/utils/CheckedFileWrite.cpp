#include "utils/CheckedFileWrite.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace Corvane {

namespace {

// A write that takes nothing twice in a row gives up: the system said nothing and took nothing.
constexpr int kEmptyWritesAllowed = 2;

// A flush of the buffer that the disk cuts short fails without the system's reason; a second
// attempt, which finds the disk as full, gets it. The failure stands either way: this only
// learns its reason. Returns the reason to tell.
template<typename Attempt>
QString reasonAfterRetry(QFileDevice &file, Attempt attempt)
{
    const QString first = CheckedFileWrite::reasonOf(file);
    if (attempt() || file.error() == QFileDevice::NoError)
        return first;
    return CheckedFileWrite::reasonOf(file);
}

} // namespace

bool CheckedFileWrite::writeAll(QFileDevice &file, QByteArrayView bytes)
{
    qsizetype done = 0;
    int emptyWrites = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            // The buffer's flush may have failed without a reason: the next write tells it.
            reasonAfterRetry(
                file, [&] { return file.write(bytes.data() + done, bytes.size() - done) > 0; });
            return false;
        }
        if (written == 0 && ++emptyWrites >= kEmptyWritesAllowed)
            return false;
        done += written;
    }
    return true;
}

bool CheckedFileWrite::commit(QSaveFile &file, QString *reason)
{
    // The flush that commit() would make, with its failure seen.
    if (file.error() != QFileDevice::NoError || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        const QString why = reasonAfterRetry(file, [&file] { return file.flush(); });
        qWarning().noquote() << "Failed to write" << file.fileName() << "-" << why;
        if (reason != nullptr)
            *reason = why;
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        const QString why = reasonOf(file);
        qWarning().noquote() << "Failed to write" << file.fileName() << "-" << why;
        if (reason != nullptr)
            *reason = why;
        return false;
    }
    return true;
}

bool CheckedFileWrite::replaceWith(const QString &path, QByteArrayView bytes, QString *reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (reason != nullptr)
            *reason = whyNotOpened(file);
        return false;
    }
    if (!writeAll(file, bytes)) {
        if (reason != nullptr)
            *reason = reasonOf(file);
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commit(file, reason);
}

bool CheckedFileWrite::replaceWithoutSync(const QString &path, QByteArrayView bytes,
                                          QString *reason)
{
    const QString written = path + QStringLiteral(".new");
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (reason != nullptr)
            *reason = whyNotOpened(file);
        return false;
    }
    if (!writeAll(file, bytes) || !file.flush()) {
        if (reason != nullptr)
            *reason = reasonOf(file);
        file.close();
        file.remove();
        return false;
    }
    file.close();
    // rename(2) replaces the old file in one step; when it cannot, the old file stays as it is.
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) ==
        0)
        return true;
    if (reason != nullptr)
        *reason = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(written);
    return false;
}

QString CheckedFileWrite::reasonOf(const QFileDevice &file)
{
    const QString told = file.error() != QFileDevice::NoError ? file.errorString() : QString();
    if (!told.isEmpty() && told != QLatin1String("Unknown error") &&
        told != QCoreApplication::translate("QIODevice", "Unknown error"))
        return told;
    // The file did not say why (a write the disk cut short): a small file in its folder tells.
    const QString probed = whyFolderTakesNoBytes(QFileInfo(file.fileName()).absolutePath());
    if (!probed.isEmpty())
        return probed;
    return told.isEmpty() ? file.errorString() : told;
}

QString CheckedFileWrite::whyFolderTakesNoBytes(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.corvane-probe-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    // A full disk still makes empty files: only bytes tell. A flush the disk cuts short says
    // why only when tried again.
    if (probe.write(QByteArray(4096, '\0')) == 4096 && probe.flush())
        return QString();
    if (probe.flush())
        return QString();
    return probe.errorString();
}

QString CheckedFileWrite::whyNotOpened(const QFileDevice &file)
{
    // The file, or the folder a new one goes into, asked as the system sees it.
    const QFileInfo info(file.fileName());
    // Qt says "Filename refers to a directory" where the system has its own words for it.
    if (info.isDir())
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    const QString asked = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    if (::access(QFile::encodeName(asked).constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return reasonOf(file);
}

QString CheckedFileWrite::withReason(const QString &message, const QString &reason)
{
    if (reason.isEmpty())
        return message;
    return message + QStringLiteral(" (") + reason + QLatin1Char(')');
}

} // namespace Corvane
