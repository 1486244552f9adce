#include "services/export/TempFileManager.h"
#include "services/export/commit/BackupPruning.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/FinishedSetSummary.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/TransactionRecovery.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/CommitFixture.h"
#include "support/ExportTestSupport.h"
#include "support/RawNameFiles.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <ctime>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Corvane;
using Corvane::Test::snapshotTree;

namespace {

// The sets the summary of the finished sets names, sorted; {"unreadable"} when it is not whole.
QStringList summarisedSets(const QString &backups)
{
    const QByteArray text = Test::readFile(QDir(backups).filePath(FinishedSetSummary::kFileName));
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines.takeFirst() != "corvane finished backup sets 2" ||
        lines.takeLast() != "" || lines.takeLast() != "end")
        return {QStringLiteral("unreadable")};
    QStringList names;
    for (const QByteArray &line : std::as_const(lines))
        names.append(QString::fromUtf8(line.split('\t').first()));
    names.sort();
    return names;
}

} // namespace

class TestBackupPruning : public QObject, public Test::CommitFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setNamesAreReadAsUtc_data();
    void setNamesAreReadAsUtc();
    void setsWithoutManifestArePruned();
    void pruningKeepsThreeNewestOfThreeDays();
    void libraryBackupOutlivesNewerSetsOfOtherTargets();
    void oldSetsGoWhateverNewFilesTheyAdded_data();
    void oldSetsGoWhateverNewFilesTheyAdded();
    void twoStartsPruneTogether();
    void summaryOfFinishedSetsIsOnlyAShortcut_data();
    void summaryOfFinishedSetsIsOnlyAShortcut();
};

void TestBackupPruning::init()
{
    QVERIFY(setUpRoots());
}

void TestBackupPruning::cleanup()
{
    resetCommitHooks();
}

void TestBackupPruning::setNamesAreReadAsUtc_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("time");
    QTest::addRow("a set") << "20261214T205814579Z_bf2bf4f48571614c"
                           << QDateTime(QDate(2026, 12, 14), QTime(20, 58, 14, 579), Qt::UTC);
    // An hour that local clocks skip in spring (in Central Europe, where the test sets the
    // zone) is a time like any other in UTC.
    QTest::addRow("in a skipped local hour")
        << "20260329T023000000Z_1" << QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
    QTest::addRow("no Z") << "20261214T205814579_1" << QDateTime();
    QTest::addRow("a letter") << "2026121AT205814579Z_1" << QDateTime();
    QTest::addRow("a sign") << "+0261214T205814579Z_1" << QDateTime();
    QTest::addRow("month 13") << "20261314T205814579Z_1" << QDateTime();
    QTest::addRow("too short") << "20261214T2058Z" << QDateTime();
}

void TestBackupPruning::setNamesAreReadAsUtc()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, time);
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    const QDateTime read = BackupPruning::timeOfSetName(name);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    ::tzset();
    QCOMPARE(read, time);
    if (time.isValid())
        QCOMPARE(read.timeSpec(), Qt::UTC);
}

void TestBackupPruning::setsWithoutManifestArePruned()
{
    // A commit that failed before its manifest leaves its lock at most: gone at once. A set
    // that lost its manifest but holds something is kept like a finished set, for as long.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString kept = setMadeAt(now, "6");
    QVERIFY(Test::writeTree(
        m_backups, {{setMadeAt(now.addDays(-30), "4") + "/0000_x", "x"},
                    {kept + "/0000_y", "y"},
                    {setMadeAt(now, "7") + "/transaction.lock", Test::deadProcessLock()}}));
    QVERIFY(QDir(m_backups).mkpath(setMadeAt(now, "8")));
    // A file counts whatever bytes its name holds.
    const QString named = setMadeAt(now, "9");
    const QByteArray unnamed = Test::RawNameFiles::path(m_backups + '/' + named, "0000_\xe9");
    QVERIFY(Test::writeTree(m_backups, {{named + "/transaction.lock", Test::deadProcessLock()}}));
    QVERIFY(Test::RawNameFiles::writeFile(unnamed, "y"));
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QCOMPARE(Test::RawNameFiles::readFile(unnamed), "y");
    QVERIFY(FileMoves::removeAny(m_backups + '/' + named));
    QCOMPARE(backupSets(m_backups), QStringList{kept});

    // A failed commit leaves no set behind.
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Temp path does not exist"));
    QVERIFY(!manager.commitFile(path(".tmp/missing"), path("Lib.kicad_sym")));
    QCOMPARE(backupSets(m_backups), QStringList{kept});
}

void TestBackupPruning::pruningKeepsThreeNewestOfThreeDays()
{
    // Each commit replaces the file, so each keeps a set with its backup.
    QVERIFY(Test::writeFile(path("f.txt"), "first"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    for (int i = 0; i < 5; ++i) {
        const QString staged = stagedFile(manager, "f", QByteArray::number(i));
        QVERIFY(manager.commitFile(staged, path("f.txt")));
    }
    QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), 5);
    sets.sort();
    // A set is as old as its name says (the time it was made): made 4 days and 4, 3, 2 and 1
    // hours ago. The folders' own times say the opposite, newest first, and count for nothing.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<QDateTime> made{now.addDays(-4), now.addSecs(-4 * 3600), now.addSecs(-3 * 3600),
                                now.addSecs(-2 * 3600), now.addSecs(-3600)};
    const auto renamed = [&](const QString &set, const QDateTime &time) {
        const QString name = time.toString("yyyyMMddTHHmmsszzz") + "Z" + set.mid(19);
        return QDir(m_backups).rename(set, name) ? name : QString();
    };
    for (int i = 0; i < 5; ++i) {
        sets[i] = renamed(sets.at(i), made.at(i));
        QVERIFY(!sets.at(i).isEmpty());
        QVERIFY(setModificationTime(QDir(m_backups).filePath(sets.at(i)), now.addDays(-9 + i)));
    }
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QStringList kept = backupSets(m_backups);
    kept.sort();
    QCOMPARE(kept, sets.mid(2));

    // Sets among the three newest that were made more than three days ago (by the machine's
    // running clock) go too, but for the newest, which keeps the last backup of the file and
    // always stays.
    QStringList old;
    for (int i = 2; i < 5; ++i) {
        old << ageSet(m_backups, sets.at(i), now.addDays(-9 + i));
        QVERIFY(!old.last().isEmpty());
        QVERIFY(setModificationTime(QDir(m_backups).filePath(old.last()), now));
    }
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QCOMPARE(backupSets(m_backups), QStringList{old.last()});
}

void TestBackupPruning::libraryBackupOutlivesNewerSetsOfOtherTargets()
{
    // A library replaced, then a run that replaces five model files one commit each: the
    // library's previous content is still kept after the next start.
    QVERIFY(Test::writeTree(m_root, {{"Lib.SchLib", "old library"},
                                     {"m/0.wrl", "0"},
                                     {"m/1.wrl", "1"},
                                     {"m/2.wrl", "2"},
                                     {"m/3.wrl", "3"},
                                     {"m/4.wrl", "4"}}));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    QVERIFY(manager.commitFile(stagedFile(manager, "Lib", "new"), path("Lib.SchLib")));
    const QList<TransactionEntry> replaced = manager.takeReplacedTargets();
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(Test::readFile(replaced.first().backupPath), QByteArray("old library"));
    QVERIFY(manager.takeReplacedTargets().isEmpty());
    QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), 1);
    const QString librarySet = sets.first();
    for (int i = 0; i < 5; ++i) {
        QVERIFY(setModificationTime(QDir(m_backups).filePath(librarySet),
                                    QDateTime::currentDateTimeUtc().addSecs(-3600)));
        QVERIFY(manager.commitFile(stagedFile(manager, QString::number(i), "new"),
                                   path(QStringLiteral("m/%1.wrl").arg(i))));
    }
    QCOMPARE(backupSets(m_backups).size(), 6);
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QCOMPARE(backupSets(m_backups).size(), 6);
    QCOMPARE(Test::readFile(replaced.first().backupPath), QByteArray("old library"));
}

void TestBackupPruning::oldSetsGoWhateverNewFilesTheyAdded_data()
{
    QTest::addColumn<QString>("library");
    QTest::addRow("files of the output") << QString();
    QTest::addRow("files of one library folder") << QStringLiteral("Lib.pretty");
}

// Five old commits, each replacing one file and adding one: a set keeps the newest backup of
// what it replaced, never of what was new, and the files of one library folder are that
// library's (the newest of the library stays, the others go).
void TestBackupPruning::oldSetsGoWhateverNewFilesTheyAdded()
{
    QFETCH(QString, library);
    const QString folder = library.isEmpty() ? m_root : path(library);
    const auto replacedFile = [&](int i) {
        return folder + (library.isEmpty() ? QStringLiteral("/f.txt")
                                           : QStringLiteral("/%1.kicad_mod").arg(i));
    };
    QVERIFY(QDir().mkpath(folder));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(Test::writeFile(replacedFile(i), "old"));
        const QList<CommitEntry> entries{
            CommitEntry{stagedFile(manager, QStringLiteral("r%1").arg(i), "new"), replacedFile(i),
                        false, library.isEmpty() ? QString() : folder},
            CommitEntry{stagedFile(manager, QStringLiteral("n%1").arg(i), "added"),
                        folder + QStringLiteral("/new%1.kicad_mod").arg(i), false,
                        library.isEmpty() ? QString() : folder}};
        QVERIFY(manager.commitAll(entries));
    }
    QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), 5);
    // Made 9 to 5 days ago, oldest first.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString newest;
    for (int i = 0; i < 5; ++i) {
        newest = ageSet(m_backups, sets.at(4 - i), now.addDays(-9 + i));
        QVERIFY(!newest.isEmpty());
    }
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QCOMPARE(backupSets(m_backups), QStringList{newest});
}

void TestBackupPruning::twoStartsPruneTogether()
{
    // Old committed sets, pruned by two starts at the same moment: none is left, not even an
    // empty folder.
    constexpr int kSets = 60;
    QVERIFY(Test::writeFile(path("f.txt"), "first"));
    {
        TempFileManager manager;
        manager.setOutputPath(m_root);
        for (int i = 0; i < kSets; ++i)
            QVERIFY(
                manager.commitFile(stagedFile(manager, "f", QByteArray::number(i)), path("f.txt")));
    }
    const QStringList sets = backupSets(m_backups);
    QCOMPARE(sets.size(), kSets);
    for (const QString &set : sets)
        QVERIFY(!ageSet(m_backups, set, QDateTime::currentDateTimeUtc().addDays(-10)).isEmpty());
    QSemaphore ready;
    QSemaphore go;
    std::atomic<int> failures{0};
    std::vector<std::thread> starts;
    for (int i = 0; i < 2; ++i) {
        starts.emplace_back([&] {
            ready.release();
            go.acquire();
            if (!TransactionRecovery::recoverTransactions(nullptr, RunStop::make()))
                ++failures;
        });
    }
    ready.acquire(2);
    go.release(2);
    for (std::thread &start : starts)
        start.join();
    QCOMPARE(failures.load(), 0);
    // Only the newest set is left, since it keeps the last backup of the file, beside the
    // counter that numbers the sets, the boots the machine was seen running and the summary of
    // the finished ones: not even an empty folder.
    const QStringList left = backupSets(m_backups);
    QCOMPARE(left.size(), 1);
    QCOMPARE(BackupSetOrder::numberOf(QDir(m_backups).filePath(left.first())), qint64(kSets));
    QCOMPARE(QDir(m_backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral(".boots"), FinishedSetSummary::kFileName,
                          QStringLiteral(".sequence"), left.first()}));
    QCOMPARE(summarisedSets(m_backups), left);
}

void TestBackupPruning::summaryOfFinishedSetsIsOnlyAShortcut_data()
{
    QTest::addColumn<QByteArray>("summary"); // what the summary holds before the next start
    QTest::addColumn<QString>("folder");     // where the file of the runs is
    QTest::addRow("as the last start left it") << QByteArray() << QString();
    QTest::addRow("as left, of a folder named with a tab, a line break and %%09")
        << QByteArray() << QStringLiteral("a\tb\nc%09");
    QTest::addRow("lost") << QByteArray("-") << QString();
    QTest::addRow("empty") << QByteArray("") << QString();
    QTest::addRow("cut short") << QByteArray("corvane finished backup sets 1\n2026") << QString();
    QTest::addRow("of another version")
        << QByteArray("corvane finished backup sets 7\nend\n") << QString();
    QTest::addRow("naming a set that is gone")
        << QByteArray("corvane finished backup sets 1\n20261101T000000000Z_0\t1\t/gone\nend\n")
        << QString();
    QTest::addRow("with a line not of ours")
        << QByteArray("corvane finished backup sets 1\n../x\t2\t/gone\nend\n") << QString();
}

// Whatever became of the summary a start left, the next start keeps and prunes the sets it would
// have without one, and leaves a summary of exactly the finished sets that are left.
void TestBackupPruning::summaryOfFinishedSetsIsOnlyAShortcut()
{
    QFETCH(QByteArray, summary);
    QFETCH(QString, folder);
    const QString file = folder.isEmpty() ? path("f.txt") : path(folder + "/f.txt");
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(Test::writeFile(file, "first"));
    TempFileManager manager;
    manager.setOutputPath(m_root);
    for (int i = 0; i < 5; ++i)
        QVERIFY(manager.commitFile(stagedFile(manager, "f", QByteArray::number(i)), file));
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    // The three newest backups of the file stay, and the summary names them.
    QStringList kept = backupSets(m_backups);
    kept.sort();
    QCOMPARE(kept.size(), 3);
    QCOMPARE(summarisedSets(m_backups), kept);

    const QString summaryPath = QDir(m_backups).filePath(FinishedSetSummary::kFileName);
    if (summary == "-")
        QVERIFY(QFile::remove(summaryPath));
    else if (!summary.isNull())
        QVERIFY(Test::writeFile(summaryPath, summary));
    // One more run: the oldest backup goes.
    QVERIFY(manager.commitFile(stagedFile(manager, "f", "newest"), file));
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QStringList now = backupSets(m_backups);
    now.sort();
    QCOMPARE(now.size(), 3);
    QVERIFY(!now.contains(kept.first()));
    QVERIFY(now.contains(kept.at(1)) && now.contains(kept.at(2)));
    QCOMPARE(summarisedSets(m_backups), now);
    QCOMPARE(Test::readFile(file), QByteArray("newest"));
}

CORVANE_TEST_GUILESS_MAIN(TestBackupPruning)

#include "tst_BackupPruning.moc"
