/*
 * Collects a library in an unnamed file, piece by piece, then gives it the target's name in one
 * step. add() appends lists behind a header and records the size and running hash after each
 * piece. finishAs() cuts the file back to the first `kept` lists, lets `rest` write the remainder,
 * and links and renames the result. It closes the descriptor on success and on failure, so it ends
 * the object's use.
 */
#include "export/kicad/KicadLibraryCopy.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Corvane {

KicadLibraryCopy::KicadLibraryCopy(const QString &folder)
{
    // An O_TMPFILE file has no directory entry, so it vanishes on close unless linked first.
    // `folder` must be on the target's file system, since neither linkat nor rename crosses one.
    m_descriptor =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_descriptor < 0)
        qDebug() << "KicadLibraryCopy: No unnamed file in" << folder << std::strerror(errno);
}

KicadLibraryCopy::~KicadLibraryCopy()
{
    close();
}

void KicadLibraryCopy::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

namespace {

constexpr qsizetype kWritePiece = qsizetype(1) << 20;

} // namespace

// True may only mean buffered: m_size and m_hash run ahead of the file until flush(), so a disk
// error can surface in a later call.
bool KicadLibraryCopy::writeAll(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    m_hash.addData(bytes);
    m_size += bytes.size();
    return m_buffer.size() < kWritePiece || flush();
}

bool KicadLibraryCopy::flush()
{
    const char *data = m_buffer.constData();
    qint64 left = m_buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(m_descriptor, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_failed = true;
            return false;
        }
        // write() may take only part of the data; the loop goes on with the remainder.
        data += written;
        left -= written;
    }
    m_buffer.truncate(0);
    return true;
}

bool KicadLibraryCopy::add(const QByteArray &header, const QByteArray &text)
{
    if (!isValid())
        return false;
    // Only the first call's header is written. Entry 0 marks the header's end, entry n the end of
    // list n.
    if (m_ends.isEmpty()) {
        m_header = header;
        if (!writeAll(header))
            return false;
        m_ends.append(m_size);
        m_hashes.append(m_hash);
    }
    if (!writeAll(text))
        return false;
    m_ends.append(m_size);
    m_hashes.append(m_hash);
    return true;
}

bool KicadLibraryCopy::finishAs(const QString &path, qsizetype kept,
                                const std::function<bool(const PieceSink &)> &rest, qint64 *size,
                                quint64 *hash, QString *reason)
{
    const auto giveUp = [&](const QString &why) {
        *reason = why;
        close();
        return false;
    };
    if (!isValid() || kept < 0 || kept > listCount())
        return giveUp(CORVANE_FOR_LOG(QStringLiteral("the copy cannot be used")));
    // What follows the lists kept goes.
    if (!flush())
        return giveUp(QString::fromLocal8Bit(std::strerror(errno)));
    // With a header of 100 bytes and lists of 50 and 70, m_ends is 100, 150, 220; kept = 1 cuts to
    // 150 and resumes the hash from there.
    m_size = m_ends.at(kept);
    m_hash = m_hashes.at(kept);
    // ftruncate leaves the file offset alone; without the seek, the next write would leave a gap
    // of zeros.
    if (::ftruncate(m_descriptor, m_size) != 0 || ::lseek(m_descriptor, m_size, SEEK_SET) < 0)
        return giveUp(QString::fromLocal8Bit(std::strerror(errno)));
    int writeError = 0;
    const bool complete = rest([&](const QByteArray &bytes) {
        if (writeError == 0 && !writeAll(bytes))
            writeError = errno != 0 ? errno : EIO;
    });
    if (!complete)
        return giveUp(CORVANE_FOR_LOG(QStringLiteral("the library was not written")));
    if (writeError == 0 && !flush())
        writeError = errno != 0 ? errno : EIO;
    if (writeError != 0)
        return giveUp(QString::fromLocal8Bit(std::strerror(writeError)));
    // Named beside the target, then renamed over it: the target is whole or as it was.
    const QFileInfo target(path);
    const QString partial =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() +
        QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate64(), 0, 16);
    // linkat fails on an existing name, so replacing the target needs the rename.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_descriptor);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(partial).constData(),
                 AT_SYMLINK_FOLLOW) != 0)
        return giveUp(QString::fromLocal8Bit(std::strerror(errno)));
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) !=
        0) {
        // Saved first, as unlink may overwrite errno.
        const int error = errno;
        ::unlink(QFile::encodeName(partial).constData());
        return giveUp(QString::fromLocal8Bit(std::strerror(error)));
    }
    *size = m_size;
    *hash = m_hash.result();
    close();
    return true;
}

} // namespace Corvane
