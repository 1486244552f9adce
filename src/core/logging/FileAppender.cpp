#include "core/logging/FileAppender.h"

#include "core/logging/AppenderWorker.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane {

namespace {

// Names tried per roll-over before the appender gives up on finding a free one.
constexpr int maxNameAttempts = 100;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Name order with digit runs compared as numbers, so that backup 10 of a second
// sorts after backup 9; with the fixed-width time stamps this is oldest first.
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a.at(i)) && isAsciiDigit(b.at(j))) {
            qsizetype endA = i;
            while (endA < a.size() && isAsciiDigit(a.at(endA)))
                ++endA;
            qsizetype endB = j;
            while (endB < b.size() && isAsciiDigit(b.at(endB)))
                ++endB;
            while (i < endA - 1 && a.at(i) == QLatin1Char('0'))
                ++i;
            while (j < endB - 1 && b.at(j) == QLatin1Char('0'))
                ++j;
            const QStringView digitsA = QStringView(a).mid(i, endA - i);
            const QStringView digitsB = QStringView(b).mid(j, endB - j);
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size();
            const int order = digitsA.compare(digitsB);
            if (order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

} // namespace

// The log file itself, shared between the appender and its writer thread.
class FileAppender::LogFile
{
public:
    LogFile(qint64 maxFileSize, int maxFiles)
        : maxFileSize(maxFileSize)
        , maxFiles(maxFiles)
        , rollSize(maxFileSize)
    {}

    // Set once by the constructor, before the writer thread starts.
    QString path;
    const qint64 maxFileSize;
    const int maxFiles;

    std::atomic<bool> enabled{false};

    // Guards the file, the roll-over and rollSize.
    QRecursiveMutex lock;
    QFile file;
    // The system's error number of the last failed open(), 0 when it opened or was not tried.
    int openErrorCode = 0;
    // Whether the last open() found a FIFO that no one reads (or a socket, `openRefusedSocket`)
    // and did not wait for a reader.
    bool openRefused = false;
    bool openRefusedSocket = false;
    // The size at which the next roll-over is tried; raised after a failed one.
    qint64 rollSize;

    mutable QMutex errorMutex;
    QString lastError;

    void fail(const QString &reason)
    {
        enabled.store(false);
        QMutexLocker locker(&errorMutex);
        lastError = reason;
    }

    bool open()
    {
        QMutexLocker locker(&lock);
        if (file.isOpen())
            file.close();
        file.setFileName(path);
        openErrorCode = 0;
        if (!isUnderAllowedRoot(QFileInfo(file).absoluteFilePath()))
            return false;
        openRefused = false;
        // Looked at without a wait first: a FIFO that no one reads (or a socket) named as the
        // log file would hold the start until a reader came, and is refused saying what it is.
        // A pipe that is read (a shell's process substitution) takes the log as a file does.
        const QByteArray name = QFile::encodeName(path);
        const int probe =
            ::open(name.constData(),
                   O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (struct stat status = {};
            probe < 0 && errno == ENXIO && ::stat(name.constData(), &status) == 0) {
            openRefused = true;
            openRefusedSocket = S_ISSOCK(status.st_mode);
            return false;
        }
        if (probe >= 0)
            ::close(probe);
        errno = 0;
        const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        // The system's error number of the failed open, read before anything else may set it.
        if (!opened)
            openErrorCode = errno;
        return opened;
    }

    void writeLine(const QByteArray &utf8Line)
    {
        QMutexLocker locker(&lock);
        if (!enabled.load())
            return;
        if (!file.isOpen() && !open())
            return;
        // Write errors are ignored; the next line tries again.
        file.write(utf8Line);
        file.write("\n", 1);
        if (file.size() >= rollSize)
            rollOver();
    }

    void flush()
    {
        QMutexLocker locker(&lock);
        if (file.isOpen())
            file.flush();
    }

    void close()
    {
        QMutexLocker locker(&lock);
        if (file.isOpen()) {
            file.flush();
            file.close();
        }
    }

    void rollOver()
    {
        file.flush();
        file.close();
        pruneBackups();

        // Never overwrite a backup: a second roll-over within the same second takes
        // the number after the highest one of that second, which keeps the name order
        // oldest first.
        const QDateTime now = QDateTime::currentDateTime();
        QString backup;
        const int firstNumber = nextBackupNumber(now);
        for (int number = firstNumber; number < firstNumber + maxNameAttempts; ++number) {
            const QString candidate = backupFileName(path, now, number);
            const QFileInfo info(candidate);
            if (!info.exists() && !info.isSymLink()) {
                backup = candidate;
                break;
            }
        }
        // A file that cannot be moved aside is kept and written on: losing the log
        // is worse than a file above its size limit.
        const bool renamed = !backup.isEmpty() && QFile::rename(path, backup);

        if (!open()) {
            fail(CORVANE_FOR_LOG(QStringLiteral("Failed to reopen log file after rollover")));
            return;
        }
        rollSize = renamed ? maxFileSize : file.size() + maxFileSize;
    }

    QStringList backups() const
    {
        QStringList names = QFileInfo(path).absoluteDir().entryList(QDir::Files, QDir::NoSort);
        names.removeIf([this](const QString &name) { return !isBackupName(path, name); });
        std::sort(names.begin(), names.end(), naturalLess);
        return names;
    }

    // One more than the highest number among the backups of `time`'s second.
    int nextBackupNumber(const QDateTime &time) const
    {
        const QString first = QFileInfo(backupFileName(path, time, 1)).fileName();
        const QString suffix = QFileInfo(path).completeSuffix();
        const QString ending = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        const QString prefix = first.left(first.size() - ending.size() - 1);
        int highest = 0;
        for (const QString &name : backups()) {
            if (!name.startsWith(prefix) || !name.endsWith(ending))
                continue;
            bool ok = false;
            const int number = QStringView(name)
                                   .mid(prefix.size(), name.size() - prefix.size() - ending.size())
                                   .toInt(&ok);
            if (ok)
                highest = std::max(highest, number);
        }
        return highest + 1;
    }

    void pruneBackups()
    {
        QDir dir = QFileInfo(path).absoluteDir();
        QStringList backups = this->backups();
        while (!backups.isEmpty() && backups.size() >= maxFiles - 1)
            dir.remove(backups.takeFirst());
    }
};

FileAppender::FileAppender(const QString &path, qint64 maxFileSize, int maxFiles, bool async)
    : m_file(std::make_shared<LogFile>(maxFileSize, std::max(1, maxFiles)))
    , m_async(async)
{
    QString absolutePath;
    if (!isSafePath(path, &absolutePath)) {
        m_file->fail(CORVANE_FOR_LOG(QStringLiteral("Invalid or unsafe file path: ")) + path);
        m_openFailure = LogFileFailure::notBelowAllowedFolders(path, allowedRoots());
        return;
    }
    // A path that ends in a separator names a folder, never a file: refused before its folder
    // is made, so that the refusal leaves nothing behind.
    if (absolutePath.endsWith(QLatin1Char('/'))) {
        m_file->fail(CORVANE_FOR_LOG(QStringLiteral("Log file path names a folder: ")) +
                     absolutePath);
        m_openFailure = LogFileFailure::systemError(absolutePath, EISDIR, QFileDevice::OpenError,
                                                    QString::fromLocal8Bit(std::strerror(EISDIR)));
        return;
    }
    m_file->path = absolutePath;
    m_file->enabled.store(true);

    const QDir dir = QFileInfo(absolutePath).absoluteDir();
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        m_file->fail(CORVANE_FOR_LOG(QStringLiteral("Failed to create directory: ")) +
                     dir.absolutePath());
        m_openFailure = LogFileFailure::cannotCreateFolder(dir.absolutePath());
        return;
    }
    if (!m_file->open()) {
        const QString reason = m_file->file.errorString();
        // No reason from the system: the path left the allowed folders once it was resolved.
        m_openFailure = m_file->openRefused
                            ? LogFileFailure::unreadPipe(absolutePath, m_file->openRefusedSocket)
                        : reason.isEmpty() || m_file->file.error() == QFileDevice::NoError
                            ? LogFileFailure::notBelowAllowedFolders(absolutePath, {})
                            : LogFileFailure::systemError(absolutePath, m_file->openErrorCode,
                                                          m_file->file.error(), reason);
        m_file->fail(CORVANE_FOR_LOG(QStringLiteral("Failed to open log file: ")) + absolutePath +
                     QStringLiteral(": ") + m_openFailure.logText());
        return;
    }

    if (m_async) {
        AppenderWorker::Output output;
        output.write = [file = m_file](const QByteArray &entry) { file->writeLine(entry); };
        output.reportOverflow = [file = m_file] {
            file->writeLine(CORVANE_FOR_LOG(QByteArrayLiteral(
                "[WARNING] Log queue overflow occurred, some messages were dropped")));
        };
        output.flush = [file = m_file] { file->flush(); };
        m_worker =
            std::make_unique<AppenderWorker>(std::move(output), maxQueueLength, flushTimeoutMs,
                                             stopTimeoutMs, QStringLiteral("CorvaneFileLog"));
    }
}

FileAppender::~FileAppender()
{
    close();
}

void FileAppender::append(const LogRecord &record, const QString &formattedText)
{
    Q_UNUSED(record);
    if (!m_file->enabled.load())
        return;
    if (m_worker)
        m_worker->enqueue(formattedText.toUtf8());
    else
        m_file->writeLine(formattedText.toUtf8());
}

void FileAppender::flush()
{
    if (!m_file->enabled.load())
        return;
    if (m_worker) {
        // A writer that is stuck, or was given up on, holds the file lock; waiting
        // for it here would block the logger as long as it does.
        if (m_worker->isAbandoned())
            return;
        if (m_worker->isRunning() && !m_worker->flush())
            return;
    }
    m_file->flush();
}

void FileAppender::close()
{
    if (m_worker) {
        // A writer left running owns the file until it ends; it is closed when the
        // writer lets go of it.
        if (m_worker->isAbandoned() || !m_worker->stop())
            return;
    }
    m_file->close();
}

bool FileAppender::isEnabled() const
{
    return m_file->enabled.load();
}

QString FileAppender::lastError() const
{
    QMutexLocker locker(&m_file->errorMutex);
    return m_file->lastError;
}

QString FileAppender::filePath() const
{
    return m_file->path;
}

qint64 FileAppender::maxFileSize() const
{
    return m_file->maxFileSize;
}

int FileAppender::maxFiles() const
{
    return m_file->maxFiles;
}

void FileAppender::setWorkerTimeouts(int flushTimeoutMs, int stopTimeoutMs)
{
    if (m_worker)
        m_worker->setTimeouts(flushTimeoutMs, stopTimeoutMs);
}

bool FileAppender::isSafePath(const QString &path, QString *absolutePath)
{
    if (path.isEmpty())
        return false;
    if (path.contains(QLatin1String("..")) || path.contains(QLatin1Char('~')))
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!isUnderAllowedRoot(absolute))
        return false;
    if (absolutePath)
        *absolutePath = absolute;
    return true;
}

bool FileAppender::isUnderAllowedRoot(const QString &absolutePath)
{
    const QString path = QDir::cleanPath(absolutePath);
    const QStringList roots = allowedRoots();
    return std::any_of(roots.cbegin(), roots.cend(), [&path](const QString &root) {
        // Whole path components: "/home/ann" admits "/home/ann/x.log", not "/home/anna/x.log".
        return path.size() > root.size() && path.startsWith(root, Qt::CaseSensitive) &&
               path.at(root.size()) == QLatin1Char('/');
    });
}

QStringList FileAppender::allowedRoots()
{
    QStringList roots;
    if (QCoreApplication::instance())
        roots.append(QCoreApplication::applicationDirPath());
    roots.append(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    roots.append(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    roots.append(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    roots.append(QDir::homePath());
    roots.append(QDir::currentPath());
    // A location the platform cannot name comes back empty, and a program started from a
    // desktop launcher has "/" as its working folder: either would admit every path.
    QStringList usable;
    for (const QString &root : std::as_const(roots)) {
        if (root.isEmpty())
            continue;
        const QString cleaned = QDir::cleanPath(QDir(root).absolutePath());
        if (cleaned != QDir::rootPath() && !usable.contains(cleaned))
            usable.append(cleaned);
    }
    return usable;
}

QString FileAppender::backupFileName(const QString &logPath, const QDateTime &time, int number)
{
    const QFileInfo info(logPath);
    QString name = QStringLiteral("%1_%2_%3")
                       .arg(info.baseName(), time.toString(QStringLiteral("yyyyMMdd_HHmmss")),
                            QString::number(number));
    const QString suffix = info.completeSuffix();
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return info.absoluteDir().absoluteFilePath(name);
}

bool FileAppender::isBackupName(const QString &logPath, const QString &fileName)
{
    const QFileInfo info(logPath);
    if (fileName == info.fileName())
        return false;
    const QString prefix = info.baseName() + QLatin1Char('_');
    const QString suffix = info.completeSuffix();
    if (!fileName.startsWith(prefix))
        return false;
    if (suffix.isEmpty())
        return true;
    const QString ending = QLatin1Char('.') + suffix;
    return fileName.size() >= prefix.size() + ending.size() && fileName.endsWith(ending);
}

} // namespace Corvane
