#include "services/export/commit/FileMoves.h"

#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Corvane;
using Corvane::Test::snapshotTree;

namespace {

int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

bool setMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

} // namespace

// The moves of a commit on folders the user made read-only (0555). A folder that moves into
// another folder changes its own ".." entry, which the system allows an account other than root
// only where the folder may be written: such a folder stays where it is, whole, and the move
// says why (a run is refused, a recovery waits). A folder that goes whole (a backup of such a
// library, a staged copy) is removed by its owner all the same.
class TestFileMoves : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readOnlyFolderMovesOnlyForRoot_data();
    void readOnlyFolderMovesOnlyForRoot();
    void treeWithReadOnlyFoldersIsRemoved();
    void unsyncedFolderSaysWhy_data();
    void unsyncedFolderSaysWhy();

private:
    // A library folder at `path` of two read-only files, the folder of the mode given.
    bool makeLibrary(const QString &path, int folderMode);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileMoves::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("out")) && QDir().mkpath(m_dir->filePath("backups")));
}

void TestFileMoves::cleanup()
{
    // What a failed test left read-only is opened, so that the folder goes.
    FileMoves::removeAny(m_dir->path());
    m_dir.reset();
}

bool TestFileMoves::makeLibrary(const QString &path, int folderMode)
{
    return Test::writeTree(path, {{"a.kicad_mod", "a"}, {"b.kicad_mod", "b"}}) &&
           setMode(path + "/a.kicad_mod", 0444) && setMode(path + "/b.kicad_mod", 0444) &&
           setMode(path, folderMode);
}

void TestFileMoves::readOnlyFolderMovesOnlyForRoot_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("moves");
    const bool root = ::geteuid() == 0;
    QTest::addRow("read-only") << 0555 << root;
    QTest::addRow("read-only, set-group-id") << 02555 << root;
    QTest::addRow("writable") << 0755 << true;
}

// A library goes to its backup folder by a rename, and into the other's place by an exchange.
void TestFileMoves::readOnlyFolderMovesOnlyForRoot()
{
    QFETCH(int, mode);
    QFETCH(bool, moves);
    const QString library = m_dir->filePath("out/Lib.pretty");
    const QString backup = m_dir->filePath("backups/0000_Lib.pretty");
    QVERIFY(makeLibrary(library, mode));
    const auto before = snapshotTree(library);

    QCOMPARE(FileMoves::renamePlain(library, backup), moves);
    const QString now = moves ? backup : library;
    QCOMPARE(snapshotTree(now), before);
    QCOMPARE(modeOf(now), mode);
    QVERIFY(!QFileInfo::exists(moves ? library : backup));
    if (!moves)
        QCOMPARE(FileMoves::lastError(), QStringLiteral("Permission denied"));

    QVERIFY(makeLibrary(moves ? library : backup, 0755));
    const auto other = snapshotTree(moves ? library : backup);
    if (!FileMoves::exchangePaths(library, backup) && moves) {
        QVERIFY2(FileMoves::lastError() == QLatin1String("Invalid argument"),
                 qPrintable(FileMoves::lastError()));
        QSKIP("the file system cannot exchange two paths");
    }
    if (!moves) {
        QCOMPARE(FileMoves::lastError(), QStringLiteral("Permission denied"));
        QCOMPARE(snapshotTree(library), before);
        QCOMPARE(snapshotTree(backup), other);
        return;
    }
    QCOMPARE(snapshotTree(library), before);
    QCOMPARE(snapshotTree(backup), other);
    QCOMPARE(modeOf(library), mode);
}

// A backup of a read-only library goes whole when its set is pruned.
void TestFileMoves::treeWithReadOnlyFoldersIsRemoved()
{
    const QString set = m_dir->filePath("backups/set");
    QVERIFY(makeLibrary(set + "/0000_Lib.pretty", 0555));
    QVERIFY(makeLibrary(set + "/0001_Other.pretty/nested", 0555));
    QVERIFY(setMode(set + "/0001_Other.pretty", 0555));
    QVERIFY(FileMoves::removeAny(set));
    QVERIFY(!QFileInfo::exists(set));
}

void TestFileMoves::unsyncedFolderSaysWhy_data()
{
    QTest::addColumn<QString>("setup"); // what stands at the path
    QTest::addColumn<QString>("reason");
    QTest::addRow("nothing") << "nothing"
                             << "No such file or directory";
    QTest::addRow("a file") << "file"
                            << "Not a directory";
    QTest::addRow("below a file") << "below a file"
                                  << "Not a directory";
    QTest::addRow("an unreadable folder") << "unreadable folder"
                                          << "Permission denied";
}

// A folder whose entries cannot be made durable says why, in the system's words, as every
// other operation of a commit does; a folder that can is synced with the reason left alone.
void TestFileMoves::unsyncedFolderSaysWhy()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    QString path = m_dir->filePath("out/folder");
    if (setup == QLatin1String("file")) {
        QVERIFY(Test::writeTree(m_dir->filePath("out"), {{"folder", "a file"}}));
    } else if (setup == QLatin1String("below a file")) {
        QVERIFY(Test::writeTree(m_dir->filePath("out"), {{"folder", "a file"}}));
        path += QStringLiteral("/inner");
    } else if (setup == QLatin1String("unreadable folder")) {
        // Root reads any folder.
        if (::geteuid() == 0)
            QSKIP("root opens a folder whatever its mode");
        QVERIFY(QDir().mkpath(path) && setMode(path, 0300));
    }
    const auto restore = qScopeGuard([path] { setMode(path, 0755); });
    FileMoves::setLastError(QStringLiteral("an earlier failure"));
    QVERIFY(!FileMoves::syncFolder(path));
    QCOMPARE(FileMoves::lastError(), reason);

    FileMoves::setLastError(QStringLiteral("an earlier failure"));
    QVERIFY(FileMoves::syncFolder(m_dir->filePath("backups")));
    QCOMPARE(FileMoves::lastError(), QStringLiteral("an earlier failure"));
}

CORVANE_TEST_GUILESS_MAIN(TestFileMoves)

#include "tst_FileMoves.moc"
