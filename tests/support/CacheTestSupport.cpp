/*
 * Builds cache folders, sample files and metadata on disk for tests, and reads back what became of
 * them. The writers go through writeBytes(), the readers through readBytes(), and the trash
 * helpers all start from trashDir(), so they follow the home and data location of the running
 * process. LogCollector, BlockedTrash and ImmutableFile change something outside themselves (the
 * logger's level, the trash folder, a file's flag) in their constructors and undo it in their
 * destructors, so their scope decides how long the change lasts.
 */
#include "support/CacheTestSupport.h"

#include "support/TestSupport.h"

#include "core/logging/Logger.h"
#include "services/cache/ComponentCacheService.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_LINUX
#include <algorithm>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane::Test {

QString makeSandbox(const QString &name)
{
    // Counts over the whole process, so two calls with the name "x" get different folders, such as
    // "x-1" and "x-2"; what an earlier run left under that path is removed below.
    static int counter = 0;
    const QString path =
        QDir::homePath() + QStringLiteral("/sandbox/%1-%2").arg(name).arg(++counter);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool writeAged(const QString &path, const QByteArray &bytes, int hoursAgo)
{
    if (!writeBytes(path, bytes))
        return false;
    // Dated only after the content is written and closed, because writing would set the time to
    // now again. ReadWrite does not truncate the file; 2 hours ago means -7200 seconds.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * hoursAgo),
                            QFileDevice::FileModificationTime);
}

QStringList fileDescriptionLocksOn(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The inode stands between a colon and a space in /proc/locks. With both in the pattern, inode
    // 42 matches ":42 " but neither ":142 " nor ":421 ".
    const QString inode = QStringLiteral(":%1 ").arg(quint64(info.st_ino));
    QStringList found;
    const QStringList lines = QString::fromLatin1(readBytes("/proc/locks")).split('\n');
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("OFDLCK")) && line.contains(inode))
            found << line;
    }
    return found;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file; callers that must
    // tell them apart have to check for the file themselves.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeJson(const QString &path, const QJsonObject &object)
{
    return writeBytes(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QByteArray markerBytes(const QString &kind)
{
    // Put together by hand rather than by QJsonDocument, to fix every byte and the order of the
    // keys. `kind` goes in unescaped, so it must not hold quotes or backslashes.
    return QByteArray("{\"format\":\"") + kind.toUtf8() + "\",\"owner\":\"Corvane\",\"version\":1}";
}

bool makeOwnedRoot(const QString &root, bool withModelFolder)
{
    if (!writeBytes(root + QStringLiteral("/.corvane-cache.json"), markerBytes("root")))
        return false;
    return !withModelFolder || writeBytes(root + QStringLiteral("/model3d/.corvane-model3d.json"),
                                          markerBytes("model3d"));
}

QJsonObject ownedMetadata(const QString &id, const QJsonObject &extra)
{
    QJsonObject metadata{{"cacheOwner", "Corvane"},
                         {"cacheEntryVersion", 1},
                         {"lcscId", id},
                         {"name", QStringLiteral("Part %1").arg(id)},
                         {"cachedAt", "2024-01-01T00:00:00"}};
    // Inserted after the defaults, so a key in `extra` replaces the default of the same name, an
    // owner stamp or part number included.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        metadata.insert(it.key(), it.value());
    return metadata;
}

bool writeOwnedComponent(const QString &root, const QString &folderName,
                         const QJsonObject &metadata)
{
    return writeJson(root + QLatin1Char('/') + folderName + QStringLiteral("/component.json"),
                     metadata.isEmpty() ? ownedMetadata(folderName) : metadata);
}

bool putInPlaceOf(const QString &path, const QString &shape, qint64 bound,
                  const QByteArray &content)
{
    // Clears the place first, since mkfifo and link fail on a path that exists. The result is not
    // checked: the file may not have been there at all.
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    if (shape == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (shape == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (shape == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (shape == QLatin1String("link")) {
        // For "root/C2040/component.json" the copy is "good-component.json" beside "root", so the
        // link leads out of the cache root to content that is valid in itself.
        const QString copy =
            QFileInfo(path).absolutePath() + "/../../good-" + QFileInfo(path).fileName();
        return writeBytes(copy, content) && QFile::link(copy, path);
    }
    if (shape == QLatin1String("large")) {
        QFile file(path);
        // resize() extends the file past its one written byte with a hole that reads as zeros: a
        // bound of 100 gives a file of 101 bytes.
        return file.open(QIODevice::WriteOnly) && file.write("{") == 1 && file.resize(bound + 1);
    }
    return writeBytes(path, shape.toUtf8());
}

std::unique_ptr<ComponentCacheService> makeCacheService(const QString &root)
{
    auto service = std::make_unique<ComponentCacheService>();
    QString error;
    if (!service->setCacheDirectory(root, false, &error))
        qFatal("Cannot use %s as cache: %s", qPrintable(root), qPrintable(error));
    return service;
}

// What the collector shares with its connection. The slot holds it only weakly, so a record logged
// on another thread while the collector is being destroyed either finds it gone or keeps it alive
// until it is appended. `mutex` guards `records`.
struct LogCollector::State
{
    mutable QMutex mutex;
    QList<LogRecord> records;
    QMetaObject::Connection connection;
};

LogCollector::LogCollector()
    : m_state(std::make_shared<State>())
{
    Logger *logger = Logger::instance();
    m_previousLevel = logger->level();
    logger->setLevel(LogLevel::Debug);
    std::weak_ptr<State> weak = m_state;
    // The direct connection runs the slot on the thread that logs, before the emit returns. A
    // queued one would deliver records of other threads only when the logger's event loop runs,
    // too late for a test that looks at once.
    m_state->connection = QObject::connect(
        logger, &Logger::logRecord, logger,
        [weak](const LogRecord &record) {
            if (auto state = weak.lock()) {
                QMutexLocker locker(&state->mutex);
                state->records.append(record);
            }
        },
        Qt::DirectConnection);
}

LogCollector::~LogCollector()
{
    QObject::disconnect(m_state->connection);
    // Puts back the level found at construction, so collectors whose lives overlap must end in the
    // reverse order of their making.
    Logger::instance()->setLevel(m_previousLevel);
}

QStringList LogCollector::messages(int level) const
{
    QMutexLocker locker(&m_state->mutex);
    QStringList result;
    for (const auto &record : std::as_const(m_state->records)) {
        if (record.level >= level)
            result.append(record.message);
    }
    return result;
}

bool LogCollector::contains(const QString &message) const
{
    // Compares whole messages; a part of a message is not found.
    return messages(0).contains(message);
}

QString LogCollector::functionOf(const QString &message) const
{
    QMutexLocker locker(&m_state->mutex);
    for (const LogRecord &record : std::as_const(m_state->records)) {
        if (record.message == message)
            return record.function;
    }
    return QString();
}

QByteArray pdfBytes()
{
    return QByteArray("%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n");
}

QByteArray htmlBytes()
{
    return QByteArray("<!DOCTYPE html><html><body>Datasheet</body></html>");
}

QByteArray pngBytes()
{
    // Encoded by Qt at run time, so the bytes are a real image of 4 by 3 pixels that a decoder
    // accepts, not just a PNG signature.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray objBytes()
{
    return QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
}

QByteArray stepBytes()
{
    return QByteArray("ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n");
}

QByteArray wrlBytes()
{
    // One triangle, as in objBytes(), but the points are counted from 0 here and from 1 there; the
    // -1 ends the face.
    return QByteArray("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                      "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                      "coordIndex [ 0, 1, 2, -1 ] } }\n");
}

QByteArray cadResultBytesOf(const QString &part)
{
    QJsonObject result = QJsonDocument::fromJson(cadResultBytes()).object();
    for (const char *key : {"lcsc", "szlcsc"}) {
        QJsonObject catalogue = result.value(QLatin1String(key)).toObject();
        catalogue.insert(QStringLiteral("number"), part);
        result.insert(QLatin1String(key), catalogue);
    }
    // QJsonObject values are copies, so each changed level is inserted into its parent again, from
    // the innermost outwards; leaving out one step would lose the new part number.
    QJsonObject dataStr = result.value(QStringLiteral("dataStr")).toObject();
    QJsonObject head = dataStr.value(QStringLiteral("head")).toObject();
    QJsonObject para = head.value(QStringLiteral("c_para")).toObject();
    para.insert(QStringLiteral("Supplier Part"), part);
    head.insert(QStringLiteral("c_para"), para);
    dataStr.insert(QStringLiteral("head"), head);
    result.insert(QStringLiteral("dataStr"), dataStr);
    return QJsonDocument(result).toJson(QJsonDocument::Compact);
}

QByteArray cadResultBytes(const QString &fixture)
{
    // A fixture that cannot be read or parsed does not fail here but comes out as "{}".
    const QJsonObject answer = QJsonDocument::fromJson(readBytes(fixturePath(fixture))).object();
    return QJsonDocument(answer.value(QStringLiteral("result")).toObject())
        .toJson(QJsonDocument::Compact);
}

QMap<QString, QByteArray> snapshotTree(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = base.relativeFilePath(info.absoluteFilePath());
        // isDir() follows links, so a link to a folder is sorted out here and recorded by its
        // target below. The iterator does not descend into such links either.
        if (info.isDir() && !info.isSymLink())
            tree.insert(relative + QLatin1Char('/'), QByteArray());
        else if (info.isSymLink())
            tree.insert(relative, "-> " + info.symLinkTarget().toUtf8());
        else
            tree.insert(relative, readBytes(info.absoluteFilePath()));
    }
    return tree;
}

QMap<QString, QByteArray> withoutEmptyFolders(QMap<QString, QByteArray> tree)
{
    const QStringList keys = tree.keys();
    for (const QString &key : keys) {
        if (!key.endsWith(QLatin1Char('/')))
            continue;
        // Looks at the keys of the full snapshot, not at what is left of it: with "a/" and an
        // empty "a/b/", only "a/b/" goes, because "a/" held something.
        const bool holdsSomething = std::any_of(keys.cbegin(), keys.cend(), [&](const QString &k) {
            return k != key && k.startsWith(key);
        });
        if (!holdsSomething)
            tree.remove(key);
    }
    return tree;
}

BlockedTrash::BlockedTrash()
    : m_aside(trashDir() + QStringLiteral(".aside"))
{
    const QString trash = trashDir();
    // The order matters: the blocking file is written only once the real trash has been moved
    // aside, so a failed rename leaves the trash untouched.
    m_ok = (!QFileInfo::exists(trash) || QFile::rename(trash, m_aside)) &&
           writeBytes(trash, "not a folder");
}

BlockedTrash::~BlockedTrash()
{
    restore();
}

bool BlockedTrash::restore()
{
    const QString trash = trashDir();
    // Only a plain file is removed, never a real trash folder, so a second call, such as the
    // destructor's after an explicit restore(), changes nothing and returns true. The file has to
    // go first, since QFile::rename does not overwrite.
    if (QFileInfo(trash).isFile() && !QFile::remove(trash))
        return false;
    return !QFileInfo::exists(m_aside) || QFile::rename(m_aside, trash);
}

QString trashDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash");
}

namespace {

// Original path and "files/" entry of every ".trashinfo".
QList<QPair<QString, QString>> trashEntries()
{
    QList<QPair<QString, QString>> entries;
    const QDir info(trashDir() + QStringLiteral("/info"));
    // Hidden names are needed as well: a trashed ".corvane-cache.json" has an info file that
    // starts with a dot.
    const QStringList names =
        info.entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QList<QByteArray> lines = readBytes(info.filePath(name)).split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith("Path="))
                continue;
            // The path is stored percent-encoded after the 5 characters of "Path=":
            // "Path=/home/a%20b" gives "/home/a b". The info file "a.pdf.trashinfo" belongs to
            // "files/a.pdf".
            const QString original = QUrl::fromPercentEncoding(line.mid(5));
            const QString stored = trashDir() + QStringLiteral("/files/") +
                                   name.left(name.size() - int(qstrlen(".trashinfo")));
            entries.append({original, stored});
        }
    }
    return entries;
}

} // namespace

QStringList trashedPaths()
{
    QStringList paths;
    const auto entries = trashEntries();
    for (const auto &entry : entries) {
        const QFileInfo stored(entry.second);
        // exists() follows links, so a trashed link whose target is gone counts only through
        // isSymLink().
        if (stored.exists() || stored.isSymLink())
            paths.append(entry.first);
    }
    return paths;
}

bool isInTrash(const QString &originalPath, const QByteArray &content)
{
    const auto entries = trashEntries();
    for (const auto &entry : entries) {
        if (entry.first != originalPath)
            continue;
        const QFileInfo stored(entry.second);
        if (!stored.exists())
            continue;
        // One path may have been trashed several times, so an entry with other content does not
        // end the search. A null `content` accepts anything, a folder too; an empty but not null
        // one asks for an empty file.
        if (content.isNull() || (stored.isFile() && readBytes(entry.second) == content))
            return true;
    }
    return false;
}

ImmutableFile::ImmutableFile(const QString &path)
    : m_path(path)
{
    m_ok = setFlag(true);
}

ImmutableFile::~ImmutableFile()
{
    // Lifts the flag only if this object managed to set it.
    if (m_ok)
        setFlag(false);
}

bool ImmutableFile::setFlag(bool on)
{
#ifdef Q_OS_LINUX
    // Read-only is enough for the flag calls and is needed for lifting it, since an immutable file
    // cannot be opened for writing. O_NONBLOCK keeps the open from waiting on a FIFO.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Changes the one bit in the flags just read, so the file's other attributes stay as they
        // are.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
#else
    Q_UNUSED(on);
    return false;
#endif
}

} // namespace Corvane::Test
