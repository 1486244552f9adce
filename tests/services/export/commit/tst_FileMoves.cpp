#include "services/export/commit/FileMoves.h"
#include "utils/FolderListing.h"

#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/RawNameFiles.h"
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
    void namesThatAreNotTextAreCarried_data();
    void namesThatAreNotTextAreCarried();
    void entryThatCannotBeCopiedIsNamed();
    void sharedModeReadsASampleOfALargeFolder_data();
    void sharedModeReadsASampleOfALargeFolder();

private:
    // A library folder at `path` of two read-only files, the folder of the mode given.
    bool makeLibrary(const QString &path, int folderMode);
    // A library folder at `path` whose entries have names that are not UTF-8 text: files, a
    // folder, a link, and a read-only folder.
    static bool makeRawLibrary(const QString &path);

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

bool TestFileMoves::makeRawLibrary(const QString &path)
{
    using Test::RawNameFiles;
    const QByteArray root = QFile::encodeName(path);
    return QDir().mkpath(path) && RawNameFiles::writeFile(root + "/user\xe9.txt", "mine") &&
           RawNameFiles::writeFile(root + "/plain.txt", "plain") &&
           RawNameFiles::makeFolder(root + "/\xff\xfe") &&
           RawNameFiles::writeFile(root + "/\xff\xfe/\xc0\xaf.json", "{}") &&
           RawNameFiles::makeLink("user\xe9.txt", root + "/link\xe9") &&
           RawNameFiles::makeFolder(root + "/locked\xe9") &&
           RawNameFiles::writeFile(root + "/locked\xe9/\xe9", "locked") &&
           ::chmod((root + "/locked\xe9").constData(), 0555) == 0;
}

void TestFileMoves::namesThatAreNotTextAreCarried_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addRow("copy") << "copy";
    QTest::addRow("copy of a folder") << "copyRecursively";
    QTest::addRow("move by copy") << "move by copy";
    QTest::addRow("remove") << "remove";
}

// Every entry of a folder is copied, moved and removed, whatever bytes its name holds: a
// listing that left one out would lose it from a backup, a restore or a library put in place,
// or keep a folder that was to go.
void TestFileMoves::namesThatAreNotTextAreCarried()
{
    QFETCH(QString, operation);
    const QString library = m_dir->filePath("out/Lib.pool");
    const QString copy = m_dir->filePath("backups/Lib.pool");
    QVERIFY(makeRawLibrary(library));
    const auto before = Test::RawNameFiles::tree(QFile::encodeName(library));
    QCOMPARE(before.size(), 7);
    const auto forced = qScopeGuard([] { FileMoves::setForceCopyForTesting(false); });

    if (operation == QLatin1String("remove")) {
        QVERIFY2(FileMoves::removeAny(library), qPrintable(FileMoves::lastError()));
        QVERIFY(!FileMoves::occupied(library));
        return;
    }
    bool done = false;
    if (operation == QLatin1String("copy")) {
        done = FileMoves::copyAny(library, copy);
    } else if (operation == QLatin1String("copyRecursively")) {
        done = FileMoves::copyRecursively(library, copy);
    } else {
        FileMoves::setForceCopyForTesting(true);
        done = FileMoves::moveDirectory(library, copy, true, RunStop::make());
    }
    QVERIFY2(done, qPrintable(FileMoves::lastError()));
    QCOMPARE(Test::RawNameFiles::tree(QFile::encodeName(copy)), before);
    QCOMPARE(modeOf(copy + QString::fromUtf8("/locked\uFFFD")), -1); // no other name made
    QCOMPARE(FileMoves::occupied(library), operation != QLatin1String("move by copy"));
}

// A pipe cannot be carried: the copy stops, and says which entry, its name as it is written.
void TestFileMoves::entryThatCannotBeCopiedIsNamed()
{
    const QString library = m_dir->filePath("out/Lib.pool");
    QVERIFY(QDir().mkpath(library));
    QVERIFY(::mkfifo((QFile::encodeName(library) + "/pipe\xe9").constData(), 0600) == 0);
    FileMoves::clearLastError();
    QVERIFY(!FileMoves::copyAny(library, m_dir->filePath("backups/Lib.pool")));
    QVERIFY2(FileMoves::lastError().contains(QStringLiteral("Lib.pool/pipe\\xe9")),
             qPrintable(FileMoves::lastError()));
}

void TestFileMoves::sharedModeReadsASampleOfALargeFolder_data()
{
    QTest::addColumn<QString>("layout"); // where the library's files lie
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("modesDiffer"); // the first files listed have another mode each
    QTest::addRow("a footprint folder of many files") << "flat" << 4000 << false;
    QTest::addRow("many files below a folder and beside it") << "nested" << 4000 << false;
    QTest::addRow("many files of different modes") << "flat" << 4000 << true;
    QTest::addRow("fewer files than the sample") << "flat" << 10 << false;
}

// A part added to a library folder of thousands of files takes the mode the library's files
// share, judged by a sample of them: the folder is read no further than the sample takes (what
// the system listed is counted), where it had been listed whole. Files of differing modes give
// the new file none of them.
void TestFileMoves::sharedModeReadsASampleOfALargeFolder()
{
    QFETCH(QString, layout);
    QFETCH(int, files);
    QFETCH(bool, modesDiffer);
    const QString library = m_dir->filePath("out/Big.pretty");
    QVERIFY(QDir().mkpath(layout == "nested" ? library + "/sub" : library));
    const QStringList folders =
        layout == "nested" ? QStringList{library + "/sub", library} : QStringList{library};
    for (const QString &folder : folders) {
        for (int i = 0; i < files; ++i) {
            const QString file = folder + QStringLiteral("/F%1.kicad_mod").arg(i);
            QVERIFY(Test::writeFile(file, "x"));
            QVERIFY(setMode(file, modesDiffer ? 0600 + (i % 2) * 040 : 0640));
        }
    }
    const QString added = m_dir->filePath("staged.kicad_mod");
    QVERIFY(Test::writeFile(added, "new"));
    QVERIFY(setMode(added, 0600));
    const quint64 before = FolderListing::entriesRead();
    FileMoves::takeSharedFileMode(library, {added});
    const quint64 read = FolderListing::entriesRead() - before;
    qInfo("entries read of a folder of %lld: %llu", qint64(folders.size()) * files, read);
    // The sample of 32 files, with the folders' "." and ".." and a folder passed on the way.
    QVERIFY2(read <= quint64(qMin(files * int(folders.size()), 32) + 8),
             qPrintable(QString::number(read)));
    QCOMPARE(modeOf(added), modesDiffer ? 0600 : 0640);
}

CORVANE_TEST_GUILESS_MAIN(TestFileMoves)

#include "tst_FileMoves.moc"
