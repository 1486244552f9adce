/*
 * Checks how CacheDirectoryMigrator::migrate moves a cache's parts and models from a source folder
 * to a claimed target, and what it leaves alone. The tests build both folders from small files,
 * take a snapshot of each tree, migrate, and compare the trees with what should have moved.
 * Covered are sources with nothing to move, owned and legacy sources, obstacles that must be
 * refused with both trees unchanged, and failures in the middle of a move that must be rolled
 * back. Snapshots have to come after the whole setup and before migrate, or the comparison proves
 * nothing.
 */
#include "services/cache/CacheDirectoryMigrator.h"
#include "services/cache/CacheSafety.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// A claimed, empty cache root with its model folder.
QString claimedTarget(const QString &name)
{
    const QString target = makeSandbox(name);
    QString error;
    // The root is claimed before its model folder, and the first failure stops the chain, so error
    // describes the step that failed. No test can go on without a target, hence the fatal end.
    if (!CacheSafety::ensureCacheRoot(target, &error) ||
        !CacheSafety::ensureModel3DDirectory(target, &error))
        qFatal("Cannot claim %s: %s", qPrintable(target), qPrintable(error));
    return target;
}

// The device a path lies on; 0 when it cannot be asked.
dev_t deviceOf(const QString &path)
{
    struct stat info = {};
    // A failed stat gives 0, which otherFileSystemSandbox takes as "not usable" rather than as a
    // device of its own.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}

// A file-size limit for this process while it lives: a write beyond it fails with "File too
// large" (EFBIG) instead of ending the process, for root as well.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of SIGXFSZ ends the process; once it is ignored, the write itself
        // returns the error that the migration has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        rlimit limit = m_previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        // If the old limit could not be read, none is set: m_previous would then hold zeros, and
        // the destructor must not put those in force. It restores only when both calls succeeded.
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_ok)
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
    }
    // A copy would put the old limit back when it is destroyed, while the first object should
    // still hold the new one.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_previous = {};
    bool m_ok = false;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration; a slot ending in _data
// supplies the rows for the slot of the same name, which runs once for each row.
class TestCacheDirectoryMigrator : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void nothingToMigrate();
    void movesOwnedEntries_data();
    void movesOwnedEntries();
    void fillsEmptyTargetFolder();
    void refusesWhenAnythingIsInTheWay_data();
    void refusesWhenAnythingIsInTheWay();
    void takesOverLegacyCache();
    void rollsBackWhenAMoveFails_data();
    void rollsBackWhenAMoveFails();

private:
    // A fresh folder on another file system than the sandboxes (a memory file system), so that
    // a move between the two copies; empty where there is none.
    QString otherFileSystemSandbox();
    // A fresh source folder: a sandbox, or one on another file system for "across".
    QString sourceFolder(const QString &where, const QString &name);

    // Owns the folder on the memory file system; it is deleted from disk with this object, so it
    // has to outlive the test row that uses it.
    std::unique_ptr<QTemporaryDir> m_other;
};

void TestCacheDirectoryMigrator::cleanup()
{
    // Runs after each row, also after a failed or skipped one, so that no folder stays behind in
    // /dev/shm.
    m_other.reset();
}

QString TestCacheDirectoryMigrator::otherFileSystemSandbox()
{
    m_other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/corvane-migrator-XXXXXX"));
    // A folder in /dev/shm is not enough: where it lies on the same device as the sandboxes, a
    // move would be a plain rename and the "across" rows would test nothing new. A device that
    // cannot be asked counts as unusable as well.
    if (!m_other->isValid() || deviceOf(m_other->path()) == 0 ||
        deviceOf(m_other->path()) == deviceOf(makeSandbox("mig-device")))
        return QString();
    return m_other->path();
}

QString TestCacheDirectoryMigrator::sourceFolder(const QString &where, const QString &name)
{
    if (where == QLatin1String("same"))
        return makeSandbox(name);
    const QString other = otherFileSystemSandbox();
    // Only the path is put together here; an empty result tells the caller to skip the row.
    return other.isEmpty() ? QString() : other + "/" + name;
}

void TestCacheDirectoryMigrator::nothingToMigrate()
{
    const QString target = claimedTarget("mig-none-target");
    const auto before = snapshotTree(target);
    QString error;
    // Three sources without anything to move: the target itself, a folder that does not exist, and
    // an empty path. Each counts as success, and for the first it matters most that no file is
    // removed as "moved", since it would be the target's own.
    QVERIFY(CacheDirectoryMigrator::migrate(target, target, &error));
    QVERIFY(CacheDirectoryMigrator::migrate(target + "/missing", target, &error));
    QVERIFY(CacheDirectoryMigrator::migrate(QString(), target, &error));
    // An unowned, empty source is a legacy cache with nothing in it.
    const QString empty = makeSandbox("mig-none-empty");
    QVERIFY(CacheDirectoryMigrator::migrate(empty, target, &error));
    // One comparison after all four calls covers them together: none may have added, changed or
    // removed anything in the target.
    QCOMPARE(snapshotTree(target), before);
    QVERIFY(snapshotTree(empty).isEmpty());
}

void TestCacheDirectoryMigrator::movesOwnedEntries_data()
{
    QTest::addColumn<QString>("where"); // of the source: "same" file system, or "across"
    QTest::addRow("on one file system") << "same";
    QTest::addRow("to another file system") << "across";
}

void TestCacheDirectoryMigrator::movesOwnedEntries()
{
    QFETCH(QString, where);
    const QString source = sourceFolder(where, "mig-owned-source");
    if (source.isEmpty())
        QSKIP("No second file system (/dev/shm) here");
    QVERIFY(makeOwnedRoot(source));
    QVERIFY(writeOwnedComponent(source, "C2040"));
    QVERIFY(writeBytes(source + "/C2040/symbol.json", "{\"s\":1}"));
    QVERIFY(writeOwnedComponent(source, "C2041"));
    QVERIFY(writeBytes(source + "/C2041/datasheet.pdf", pdfBytes()));
    QVERIFY(writeBytes(source + "/model3d/x.step", stepBytes()));
    // This folder and the unmarked part C2042 below are not the cache's. In an owned source they
    // do not stop the migration; they have to stay where they are, which the comparison of the
    // source at the end checks.
    QVERIFY(writeBytes(source + "/photos/cat.jpg", "meow"));
    QVERIFY(writeJson(source + "/C2042/component.json", {{"lcscId", "C2042"}})); // not owned
    // The complete list of files that should move. Anything else in the source, its ownership
    // markers included, is expected to remain.
    const QStringList moved{"C2040/component.json", "C2040/symbol.json", "C2041/component.json",
                            "C2041/datasheet.pdf", "model3d/x.step"};
    // Trimming goes by the files' times: a copy keeps them.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    for (const QString &entry : moved) {
        // The time can only be set on an open file. ReadWrite keeps the contents, where WriteOnly
        // would empty the file; this also comes after the last write, which would set a new time.
        QFile file(source + "/" + entry);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const auto sourceBefore = snapshotTree(source);
    const QString target = claimedTarget("mig-owned-target");

    QString error;
    QVERIFY2(CacheDirectoryMigrator::migrate(source, target, &error), qPrintable(error));

    const auto targetTree = snapshotTree(target);
    for (const QString &entry : moved) {
        QCOMPARE(targetTree.value(entry), sourceBefore.value(entry));
        // Compared in whole seconds, so the result does not depend on how finely a file system
        // stores times.
        QCOMPARE(QFileInfo(target + "/" + entry).lastModified().toSecsSinceEpoch(),
                 old.toSecsSinceEpoch());
    }
    // Beyond equal bytes, the moved entries must be recognised as owned in their new place, or the
    // cache would not treat them as its own.
    QVERIFY(CacheSafety::isOwnedComponentDir(target, target + "/C2040"));
    QVERIFY(CacheSafety::isOwnedModelFile(target, target + "/model3d/x.step"));

    auto expectedSource = sourceBefore;
    for (const QString &entry : moved)
        expectedSource.remove(entry);
    // Keys ending in "/" are folders. The emptied part folders must be gone from the source, while
    // "model3d/" stays in the expected tree although its only model has moved.
    expectedSource.remove("C2040/");
    expectedSource.remove("C2041/");
    QCOMPARE(snapshotTree(source), expectedSource);
}

void TestCacheDirectoryMigrator::fillsEmptyTargetFolder()
{
    const QString source = makeSandbox("mig-fill-source");
    QVERIFY(makeOwnedRoot(source));
    QVERIFY(writeOwnedComponent(source, "C2040"));
    const QString target = claimedTarget("mig-fill-target");
    // An empty folder of the part's name holds nothing that could be lost, so the part moves into
    // it. The same folder with a foreign file in it is refused, as the row "unowned target folder"
    // shows.
    QVERIFY(QDir().mkpath(target + "/C2040"));
    QString error;
    QVERIFY2(CacheDirectoryMigrator::migrate(source, target, &error), qPrintable(error));
    QVERIFY(CacheSafety::isOwnedComponentDir(target, target + "/C2040"));
}

void TestCacheDirectoryMigrator::refusesWhenAnythingIsInTheWay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");   // %1 filled by the test
    // The path that the message must name: "T:C2040" stands for the folder C2040 in the target,
    // "S:" alone for the source folder itself.
    QTest::addColumn<QString>("subject"); // relative to "S:" source or "T:" target
    QTest::addRow("part cached on both sides")
        << "same part" << QStringLiteral("缓存迁移目标已存在同名文件：%1")
        << "T:C2040/component.json";
    QTest::addRow("unowned target folder")
        << "unowned target folder" << QStringLiteral("缓存迁移目标包含未托管目录：%1") << "T:C2040";
    QTest::addRow("unknown file in part folder")
        << "notes" << QStringLiteral("缓存迁移遇到无法验证的组件内容：%1") << "S:C2040/notes.txt";
    QTest::addRow("hidden file in part folder")
        << "hidden" << QStringLiteral("缓存迁移遇到无法验证的组件内容：%1") << "S:C2040/.notes";
    QTest::addRow("subfolder in part folder")
        << "subfolder" << QStringLiteral("缓存迁移遇到无法验证的组件内容：%1") << "S:C2040/sub";
    QTest::addRow("model on both sides")
        << "same model" << QStringLiteral("缓存迁移目标已存在同名三维模型：%1")
        << "T:model3d/x.obj";
    // Here the message names the source folder as a whole, not the stray file that caused the
    // refusal.
    QTest::addRow("stray file in unowned source")
        << "stray" << QStringLiteral("旧缓存目录包含无法验证归属的数据，源目录已保留：%1") << "S:";
    QTest::addRow("unowned target")
        << "unowned target" << QStringLiteral("缓存迁移目标没有有效所有权标记：%1") << "T:";
}

void TestCacheDirectoryMigrator::refusesWhenAnythingIsInTheWay()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(QString, subject);
    const QString source = makeSandbox("mig-refuse-source");
    QString target = claimedTarget("mig-refuse-target");
    // Without its marker the source is treated as a legacy cache, and one file that cannot be
    // verified is enough to refuse all of it.
    if (kind != "stray")
        QVERIFY(makeOwnedRoot(source));
    // A part and a model that could move are present whatever the obstacle is, so the unchanged
    // trees at the end show that a single obstacle holds back everything.
    QVERIFY(writeOwnedComponent(source, "C2040"));
    QVERIFY(writeBytes(source + "/model3d/x.obj", objBytes()));

    if (kind == "same part") {
        QVERIFY(writeOwnedComponent(target, "C2040"));
    } else if (kind == "unowned target folder") {
        // The folder holds a file but no component metadata, so nothing shows that it belongs to
        // the cache.
        QVERIFY(writeBytes(target + "/C2040/mine.txt", "x"));
    } else if (kind == "notes") {
        QVERIFY(writeBytes(source + "/C2040/notes.txt", "x"));
    } else if (kind == "hidden") {
        QVERIFY(writeBytes(source + "/C2040/.notes", "x"));
    } else if (kind == "subfolder") {
        QVERIFY(QDir().mkpath(source + "/C2040/sub"));
    } else if (kind == "same model") {
        QVERIFY(writeBytes(target + "/model3d/x.obj", objBytes()));
    } else if (kind == "stray") {
        QVERIFY(writeBytes(source + "/readme.txt", "x"));
    } else if (kind == "unowned target") {
        // Replaces the claimed target with a plain sandbox that has no ownership marker.
        target = makeSandbox("mig-refuse-unowned");
    }
    // Taken after the obstacle was put in place, so that it is part of the state that must
    // survive.
    const auto sourceBefore = snapshotTree(source);
    const auto targetBefore = snapshotTree(target);

    QString message;
    QVERIFY(!CacheDirectoryMigrator::migrate(source, target, &message));
    // "S:C2040/notes.txt" becomes the source path plus "/C2040/notes.txt". A subject of just two
    // characters adds nothing, not even a slash.
    QString path = (subject.startsWith("S:") ? source : target);
    if (subject.size() > 2)
        path += "/" + subject.mid(2);
    QCOMPARE(message, error.arg(path));
    QCOMPARE(snapshotTree(source), sourceBefore);
    QCOMPARE(snapshotTree(target), targetBefore);
}

void TestCacheDirectoryMigrator::takesOverLegacyCache()
{
    const QString source = makeSandbox("mig-legacy-source");
    // The id is in lower case while the folder is named C2040. The part must be accepted all the
    // same, and its id kept as written.
    const QJsonObject legacy{{"lcscId", "c2040"}, {"name", "RP2040"}, {"datasheet", "x"}};
    QVERIFY(writeJson(source + "/C2040/component.json", legacy));
    QVERIFY(writeBytes(source + "/C2040/cad_data.json", cadResultBytes()));
    // A name with a space and an extension in capitals has to arrive unchanged.
    QVERIFY(writeBytes(source + "/model3d/Some Model.OBJ", objBytes()));
    const QString target = claimedTarget("mig-legacy-target");

    QString error;
    QVERIFY2(CacheDirectoryMigrator::migrate(source, target, &error), qPrintable(error));

    // Taking a part over adds exactly these two fields to its metadata; the earlier fields keep
    // their values.
    QJsonObject upgraded = legacy;
    upgraded.insert("cacheOwner", "Corvane");
    upgraded.insert("cacheEntryVersion", 1);
    // Compared as parsed objects, so the order of the keys and the spacing in the file do not
    // matter.
    QCOMPARE(QJsonDocument::fromJson(readBytes(target + "/C2040/component.json")).object(),
             upgraded);
    QCOMPARE(readBytes(target + "/C2040/cad_data.json"), cadResultBytes());
    QCOMPARE(readBytes(target + "/model3d/Some Model.OBJ"), objBytes());
    QVERIFY(CacheSafety::isOwnedComponentDir(target, target + "/C2040"));
    // The old folder is not claimed; it keeps its (now empty) model folder only.
    QCOMPARE(snapshotTree(source).keys(), QStringList{"model3d/"});
}

void TestCacheDirectoryMigrator::rollsBackWhenAMoveFails_data()
{
    QTest::addColumn<QString>("where"); // of the source: "same" file system, or "across"
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("failing"); // the file that cannot move, below the source
    QTest::addColumn<QString>("reason");  // the system's words for it
    // The last part's image cannot be renamed, nor its copy's original removed: three or four
    // moves succeed before it fails.
    QTest::addRow("an immutable file") << "same"
                                       << "immutable"
                                       << "C2041/preview_0.jpg"
                                       << "Operation not permitted";
    QTest::addRow("an immutable file on another file system") << "across"
                                                              << "immutable"
                                                              << "C2041/preview_0.jpg"
                                                              << "Operation not permitted";
    // The copy to the other file system is cut short.
    QTest::addRow("a copy larger than a file may grow") << "across"
                                                        << "too large"
                                                        << "C2041/preview_0.jpg"
                                                        << "File too large";
    // Fails at the metadata of the second part, the first file to enter the locked folder.
    QTest::addRow("a target folder without write permission") << "same"
                                                              << "no permission"
                                                              << "C2041/component.json"
                                                              << "Permission denied";
}

void TestCacheDirectoryMigrator::rollsBackWhenAMoveFails()
{
    QFETCH(QString, where);
    QFETCH(QString, cause);
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    // Root may write to a folder whatever its permission bits say, so the move would succeed and
    // the row could not show a failure.
    if (cause == QLatin1String("no permission") && ::geteuid() == 0)
        QSKIP("Folder permissions refuse nothing to root");
    const QString source = sourceFolder(where, "mig-rollback-source");
    if (source.isEmpty())
        QSKIP("No second file system (/dev/shm) here");
    // The source gets no marker, so this is a legacy cache: the rollback also has to undo the
    // fields that a takeover adds to the metadata.
    QVERIFY(writeJson(source + "/C2040/component.json", {{"lcscId", "C2040"}, {"name", "a"}}));
    QVERIFY(writeBytes(source + "/C2040/cad_data.json", cadResultBytes()));
    QVERIFY(writeBytes(source + "/C2040/symbol.json", "{}"));
    QVERIFY(writeJson(source + "/C2041/component.json", {{"lcscId", "C2041"}, {"name", "b"}}));
    // Larger than every other file: a size limit between stops only its copy.
    const QByteArray image = pngBytes() + QByteArray(2 * cadResultBytes().size(), 'x');
    QVERIFY(writeBytes(source + "/C2041/preview_0.jpg", image));
    const QString target = claimedTarget("mig-rollback-target");
    const QString lockedFolder = target + "/C2041";
    // Gives the write permission back however the test ends, a failed check or a skip included, so
    // that the sandbox can be cleared later. In rows that never made the folder the call merely
    // fails.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(lockedFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (cause == QLatin1String("no permission")) {
        QVERIFY(QDir().mkpath(lockedFolder));
        // Reading and entering stay allowed, so the folder can still be examined; only creating
        // files in it is refused.
        QVERIFY(QFile::setPermissions(lockedFolder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto sourceBefore = snapshotTree(source);
    const auto targetBefore = snapshotTree(target);

    // Held by a pointer so that only the immutable rows have one, and so that it can be let go
    // right after the migration.
    std::unique_ptr<ImmutableFile> pinned;
    if (cause == QLatin1String("immutable")) {
        pinned = std::make_unique<ImmutableFile>(source + "/" + failing);
        if (!pinned->ok())
            QSKIP("Files cannot be made immutable here");
    }
    QString error;
    // Has to exist before migrate runs to catch the line that it logs.
    LogCollector log;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (cause == QLatin1String("too large")) {
            // Half the image lies just above the size of the CAD file. With a CAD file of 1000
            // bytes and a PNG of 100, the image has 2100 and the limit is 1050: the CAD file can
            // be copied whole, while the image's copy is cut short.
            limit = std::make_unique<FileSizeLimit>(image.size() / 2);
            QVERIFY(limit->ok());
        }
        // The limit holds for the whole process, so it covers this call alone and ends with the
        // block, before the test goes on.
        QVERIFY(!CacheDirectoryMigrator::migrate(source, target, &error));
    }
    pinned.reset();
    const QString file = source + "/" + failing;
    // The user's message names only the source file and the system's reason; the log line below
    // gives the target path as well.
    QCOMPARE(error, QStringLiteral("无法迁移缓存文件：%1 (%2)").arg(file, reason));
    const QString failure = "Failed to migrate cache file: " + file + " -> " + target + "/" +
                            failing + " (" + reason + ")";
    // Looks the line up by its full text and checks which function logged it, so a failure
    // reported from elsewhere does not pass.
    QCOMPARE(log.functionOf(failure),
             QStringLiteral("Corvane::CacheDirectoryMigrator::moveEntriesTransactional"));
    // Every file is back with its earlier bytes, the legacy metadata included; no copy is left.
    QCOMPARE(snapshotTree(source), sourceBefore);
    // The target is compared without empty folders, since part folders made for the move may
    // remain once their files have gone back. The source above is compared in full.
    QCOMPARE(withoutEmptyFolders(snapshotTree(target)), withoutEmptyFolders(targetBefore));
}

CORVANE_TEST_GUILESS_MAIN(TestCacheDirectoryMigrator)
#include "tst_CacheDirectoryMigrator.moc"
