#include "services/export/commit/FileMoves.h"

#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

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

// The moves of a commit on folders the user made read-only (0555): a folder that moves into
// another folder changes its own ".." entry, which the system allows an account other than root
// only where the folder may be written. Each move works for the folder's owner as it does for
// root, and leaves the folder's mode as the user set it. (Run as root, these pass trivially;
// the account pass of the tests runs them as an account that is not root.)
class TestFileMoves : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readOnlyFolderMovesIntoAnotherFolder_data();
    void readOnlyFolderMovesIntoAnotherFolder();
    void readOnlyFoldersExchangeTheirPlaces_data();
    void readOnlyFoldersExchangeTheirPlaces();
    void treeWithReadOnlyFoldersIsRemoved();

private:
    // A library folder at `path` of two files, its folder and files with the modes given.
    bool makeLibrary(const QString &path, const QByteArray &content, int folderMode);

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

bool TestFileMoves::makeLibrary(const QString &path, const QByteArray &content, int folderMode)
{
    return Test::writeTree(path,
                           {{"a.kicad_mod", content + " a"}, {"b.kicad_mod", content + " b"}}) &&
           setMode(path + "/a.kicad_mod", 0444) && setMode(path + "/b.kicad_mod", 0444) &&
           setMode(path, folderMode);
}

void TestFileMoves::readOnlyFolderMovesIntoAnotherFolder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addRow("read-only") << 0555;
    QTest::addRow("read-only, set-group-id") << 02555;
    QTest::addRow("writable") << 0755;
}

// A library goes to its backup folder, and back, by renames.
void TestFileMoves::readOnlyFolderMovesIntoAnotherFolder()
{
    QFETCH(int, mode);
    const QString library = m_dir->filePath("out/Lib.pretty");
    const QString backup = m_dir->filePath("backups/0000_Lib.pretty");
    QVERIFY(makeLibrary(library, "old", mode));
    const auto before = snapshotTree(library);

    QVERIFY2(FileMoves::renamePlain(library, backup), qPrintable(FileMoves::lastError()));
    QVERIFY(!QFileInfo::exists(library));
    QCOMPARE(snapshotTree(backup), before);
    QCOMPARE(modeOf(backup), mode);
    QVERIFY2(FileMoves::moveDirectory(backup, library, true), qPrintable(FileMoves::lastError()));
    QCOMPARE(snapshotTree(library), before);
    QCOMPARE(modeOf(library), mode);
}

void TestFileMoves::readOnlyFoldersExchangeTheirPlaces_data()
{
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("newMode");
    QTest::addRow("the old one read-only") << 0555 << 0755;
    QTest::addRow("the new one read-only") << 0755 << 0555;
    QTest::addRow("both read-only") << 0555 << 0555;
}

// The new library takes the old one's place in one step, the old one the new one's place in the
// backups.
void TestFileMoves::readOnlyFoldersExchangeTheirPlaces()
{
    QFETCH(int, oldMode);
    QFETCH(int, newMode);
    const QString library = m_dir->filePath("out/Lib.pretty");
    const QString staged = m_dir->filePath("backups/0000_Lib.pretty");
    QVERIFY(makeLibrary(library, "old", oldMode));
    QVERIFY(makeLibrary(staged, "new", newMode));
    const auto oldTree = snapshotTree(library);
    const auto newTree = snapshotTree(staged);

    if (!FileMoves::exchangePaths(staged, library)) {
        QVERIFY2(FileMoves::lastError() == QLatin1String("Invalid argument"),
                 qPrintable(FileMoves::lastError()));
        QSKIP("the file system cannot exchange two paths");
    }
    QCOMPARE(snapshotTree(library), newTree);
    QCOMPARE(snapshotTree(staged), oldTree);
    QCOMPARE(modeOf(library), newMode);
    QCOMPARE(modeOf(staged), oldMode);
}

// A backup of a read-only library goes whole when its set is pruned; its files keep their modes
// until then.
void TestFileMoves::treeWithReadOnlyFoldersIsRemoved()
{
    const QString set = m_dir->filePath("backups/set");
    QVERIFY(makeLibrary(set + "/0000_Lib.pretty", "old", 0555));
    QVERIFY(makeLibrary(set + "/0001_Other.pretty/nested", "old", 0555));
    QVERIFY(setMode(set + "/0001_Other.pretty", 0555));
    QVERIFY(FileMoves::removeAny(set));
    QVERIFY(!QFileInfo::exists(set));
}

CORVANE_TEST_GUILESS_MAIN(TestFileMoves)

#include "tst_FileMoves.moc"
