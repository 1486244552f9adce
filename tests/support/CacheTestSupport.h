#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace Corvane {
class ComponentCacheService;
}

namespace Corvane::Test {

// Helpers for tests of the component cache: build cache folders on disk the way the cache
// (or an older version of it, or a stranger) leaves them, and look into the freedesktop trash
// of the test home.

// A fresh, empty folder below the test home (same file system as the home's trash).
QString makeSandbox(const QString &name);

// Writes bytes to a file, creating its folder; false when that fails.
bool writeBytes(const QString &path, const QByteArray &bytes);
// Writes a file and dates its last change `hoursAgo` hours back.
bool writeAged(const QString &path, const QByteArray &bytes, int hoursAgo);
QByteArray readBytes(const QString &path);
// The lines of /proc/locks of an open file description's lock on the file `path`.
QStringList fileDescriptionLocksOn(const QString &path);
bool writeJson(const QString &path, const QJsonObject &object);

// The exact marker bytes of the two kinds, "root" and "model3d".
QByteArray markerBytes(const QString &kind);
// Writes the root marker (and, with `withModelFolder`, "model3d" with its marker).
bool makeOwnedRoot(const QString &root, bool withModelFolder = true);
// "component.json" content of an owned entry: owner stamp, part number and a name.
QJsonObject ownedMetadata(const QString &id, const QJsonObject &extra = QJsonObject());
// An owned component folder root/<folderName> with the given metadata (ownedMetadata when
// empty).
bool writeOwnedComponent(const QString &root, const QString &folderName,
                         const QJsonObject &metadata = QJsonObject());

// Puts `shape` in the place of the file `path`: "fifo", "zero" (a link to /dev/zero), "folder",
// "link" (a link to a copy of `content` two folders up), "large" (a regular file one byte past
// `bound`, without its bytes on the disk); any other text becomes the file's content. What a
// cache file may be found to be instead of a regular file of its bound.
bool putInPlaceOf(const QString &path, const QString &shape, qint64 bound,
                  const QByteArray &content = QByteArray());

// A cache of its own on `root` (claimed on the way); stops the test program when the root
// cannot be set.
std::unique_ptr<ComponentCacheService> makeCacheService(const QString &root);

// Log records of the logger with the given minimum level, collected from any thread while the
// object lives. Turns the logger's level down to Debug meanwhile.
class LogCollector
{
public:
    LogCollector();
    ~LogCollector();
    LogCollector(const LogCollector &) = delete;
    LogCollector &operator=(const LogCollector &) = delete;
    // Messages of records of at least `level` (a LogLevel value).
    QStringList messages(int level) const;
    bool contains(const QString &message) const;
    // The function name the first record with this message was logged under; empty if none.
    QString functionOf(const QString &message) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    int m_previousLevel = 0;
};

// Small valid contents of each kind of cache file.
QByteArray pdfBytes();
QByteArray htmlBytes();
QByteArray pngBytes();
QByteArray objBytes();
QByteArray stepBytes();
QByteArray wrlBytes();
// The "result" object of a saved components answer, as compact JSON.
QByteArray cadResultBytes(const QString &fixture = QStringLiteral("easyeda/C2040.json"));
// The "result" object of C2040's saved answer with the part numbers in it (the catalogue
// entries' "number" and the symbol head's "Supplier Part") made `part`'s: a valid answer for
// a part of which no answer is saved.
QByteArray cadResultBytesOf(const QString &part);

// Every file and folder below root, hidden ones included, by relative path ("dir/" for
// folders) with the content of files.
QMap<QString, QByteArray> snapshotTree(const QString &root);
// A snapshot without its folders that hold nothing (what a rolled-back move may leave).
QMap<QString, QByteArray> withoutEmptyFolders(QMap<QString, QByteArray> tree);

// The trash that QFile::moveToTrash fills for files below the test home.
QString trashDir();
// The original paths of everything in the trash, each with a "files/" entry and its
// ".trashinfo" in "info/".
QStringList trashedPaths();
// Whether the path was moved to the trash, with a "files/" entry holding `content` (when not
// null) and an info entry naming the path.
bool isInTrash(const QString &originalPath, const QByteArray &content = QByteArray());

// Puts a file where the user's trash must be a folder, so that every move to the system trash
// fails ("Not a directory", for root as well), and puts the trash back when it goes out of scope
// or on restore(). ok() is false when the trash could not be set aside.
class BlockedTrash
{
public:
    BlockedTrash();
    ~BlockedTrash();
    BlockedTrash(const BlockedTrash &) = delete;
    BlockedTrash &operator=(const BlockedTrash &) = delete;
    bool ok() const { return m_ok; }
    // The trash as it was; true when it is.
    bool restore();

private:
    QString m_aside;
    bool m_ok = false;
};

// Marks a file immutable (Linux, as root) so that renaming it fails, and lifts the mark when
// it goes out of scope. ok() is false where the file system or the user cannot do that.
class ImmutableFile
{
public:
    explicit ImmutableFile(const QString &path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;
    bool ok() const { return m_ok; }

private:
    bool setFlag(bool on);
    QString m_path;
    bool m_ok = false;
};

} // namespace Corvane::Test
