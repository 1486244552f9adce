#include "services/export/PartScratchFolder.h"

#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace Corvane;

// The scratch folders of the search for refused parts: each run's own, gone when it ends, and
// those of runs that were killed removed at the next start, never a live run's.
class TestPartScratchFolder : public QObject
{
    Q_OBJECT

private slots:
    void folderIsOwnAndGoesWithItsRun();
    void deadRunsFoldersGoLiveOnesStay();
};

void TestPartScratchFolder::folderIsOwnAndGoesWithItsRun()
{
    QTemporaryDir temp;
    QString path;
    {
        PartScratchFolder first(temp.path());
        PartScratchFolder second(temp.path());
        QVERIFY(first.isValid() && second.isValid());
        QVERIFY(first.path() != second.path());
        path = first.path();
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QFileInfo(path).fileName().startsWith(PartScratchFolder::kPrefix));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        QVERIFY(Test::writeBytes(first.filePath(QStringLiteral("3/Lib.pretty/a.kicad_mod")), "a"));
        // A start meanwhile leaves both alone.
        QCOMPARE(PartScratchFolder::removeDeadFolders(temp.path()), 0);
        QVERIFY(QFileInfo::exists(first.filePath(QStringLiteral("3/Lib.pretty/a.kicad_mod"))));
        QVERIFY(QFileInfo(second.path()).isDir());
    }
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // No folder where the temp folder cannot be written.
    PartScratchFolder none(temp.filePath(QStringLiteral("missing/deeper")));
    QVERIFY(!none.isValid());
    QVERIFY(none.path().isEmpty());
}

void TestPartScratchFolder::deadRunsFoldersGoLiveOnesStay()
{
    QTemporaryDir temp;
    const QDir folder(temp.path());
    const QByteArray deadLock = Test::deadProcessLock();

    // Killed runs: one with its stale lock, one of a version that made no lock, and a stale
    // lock whose folder is already gone.
    QVERIFY(Test::writeBytes(folder.filePath("corvane-parts-Dead01/7/Lib.kicad_sym"), "half"));
    QVERIFY(Test::writeBytes(folder.filePath("corvane-parts-Dead01.lock"), deadLock));
    QVERIFY(Test::writeBytes(folder.filePath("corvane-parts-NoLck2/1/x"), "half"));
    QVERIFY(Test::writeBytes(folder.filePath("corvane-parts-Gone03.lock"), deadLock));
    // A live run of another process: its lock names a process that runs (this one).
    QVERIFY(Test::writeBytes(folder.filePath("corvane-parts-Live04/2/y"), "live"));
    QLockFile otherRun(folder.filePath("corvane-parts-Live04.lock"));
    otherRun.setStaleLockTime(0);
    QVERIFY(otherRun.tryLock(0));
    // A live run of this process, and what is not a scratch folder of a run.
    std::optional<PartScratchFolder> own(std::in_place, temp.path());
    QVERIFY(own->isValid());
    QVERIFY(Test::writeBytes(folder.filePath("corvane-parts-notes/keep"), "mine"));
    QVERIFY(Test::writeBytes(folder.filePath("corvane-parts-File05"), "a file of that name"));
    QVERIFY(Test::writeBytes(folder.filePath("other/keep"), "mine"));

    QCOMPARE(PartScratchFolder::removeDeadFolders(temp.path()), 2);
    QStringList left =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QStringList expected{"corvane-parts-File05",
                         "corvane-parts-Live04",
                         "corvane-parts-Live04.lock",
                         "corvane-parts-notes",
                         "other",
                         QFileInfo(own->path()).fileName(),
                         QFileInfo(own->path()).fileName() + ".lock"};
    expected.sort();
    QCOMPARE(left, expected);
    QCOMPARE(Test::readBytes(folder.filePath("corvane-parts-Live04/2/y")), QByteArray("live"));

    // Once the other run has ended without cleaning up, the next start removes its folder too.
    own.reset();
    otherRun.unlock();
    QVERIFY(Test::writeBytes(folder.filePath("corvane-parts-Live04.lock"), deadLock));
    QCOMPARE(PartScratchFolder::removeDeadFolders(temp.path()), 1);
    left = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(left, QStringList({"corvane-parts-File05", "corvane-parts-notes", "other"}));
}

CORVANE_TEST_GUILESS_MAIN(TestPartScratchFolder)

#include "tst_PartScratchFolder.moc"
