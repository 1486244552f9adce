#include "services/export/TempFileManager.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/TransactionRecovery.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/CommitFixture.h"
#include "support/ExportTestSupport.h"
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
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Corvane;
using Corvane::Test::snapshotTree;

namespace {

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(Test::readFile(path)).object();
}

} // namespace

class TestTransactionRecovery : public QObject, public Test::CommitFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recoveryRollsBackAnInterruptedCommit();
    void recoveryTouchesNothingForUnsafeSets_data();
    void recoveryTouchesNothingForUnsafeSets();
    void recoveryLeavesALockedSetAlone();
    void recoveryKeepsSetsWithBrokenManifest();
    void recoveryKeepsAPathChangedSinceTheCommit_data();
    void recoveryKeepsAPathChangedSinceTheCommit();
    void recoveryRemovesWhatACopyingCommitLeftAside_data();
    void recoveryRemovesWhatACopyingCommitLeftAside();
};

void TestTransactionRecovery::init()
{
    QVERIFY(setUpRoots());
}

void TestTransactionRecovery::cleanup()
{
    resetCommitHooks();
}

void TestTransactionRecovery::recoveryRollsBackAnInterruptedCommit()
{
    // The state a process leaves when it dies after promoting the first of two entries: the
    // old library in the backup set, the new one in place, the second entry still staged.
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "1");
    const QString set = QDir(m_backups).filePath(setName);
    QVERIFY(Test::writeTree(m_root, {{"Lib.pretty/new.kicad_mod", "new"},
                                     {".tmp/Lib_PADS.c", "staged"},
                                     {"Lib_PADS.c.corvane-partial", "half"}}));
    QVERIFY(Test::writeTree(
        set, {{"0000_Lib.pretty/old.kicad_mod", "old"}, {"0001_Lib_PADS.c", "old c"}}));
    const QString root = QDir::cleanPath(m_root);
    QList<TransactionEntry> entries{
        {root + "/Lib.pretty", set + "/0000_Lib.pretty", root + "/.tmp/Lib.pretty", true, true},
        {root + "/Lib_PADS.c", set + "/0001_Lib_PADS.c", root + "/.tmp/Lib_PADS.c", false, true}};
    QVERIFY(
        TransactionJournal::writeManifest(set + "/manifest.json", setName, root, entries, false));

    QVERIFY(TransactionRecovery::recoverTransactions());
    const QMap<QString, QByteArray> expected{{".tmp/", {}},
                                             {"Lib.pretty/", {}},
                                             {"Lib.pretty/old.kicad_mod", "old"},
                                             {"Lib_PADS.c", "old c"}};
    QCOMPARE(snapshotTree(m_root), expected);
    // The new library was kept in the set, not deleted; the set is marked done.
    QCOMPARE(Test::readFile(set + "/rolledback_0000_Lib.pretty/new.kicad_mod"), QByteArray("new"));
    QVERIFY(readJson(set + "/manifest.json").value("rolledBack").toBool());
    const auto setBefore = snapshotTree(set);
    QVERIFY(TransactionRecovery::recoverTransactions());
    QCOMPARE(snapshotTree(m_root), expected);
    auto setAfter = snapshotTree(set);
    QCOMPARE(setAfter.keys(), setBefore.keys());
}

void TestTransactionRecovery::recoveryTouchesNothingForUnsafeSets_data()
{
    QTest::addColumn<QString>("finalPath"); // relative to the test folder; "/" as is
    QTest::addColumn<QString>("backupName");
    QTest::addColumn<QString>("tempPath"); // relative to the test folder

    QTest::addRow("root") << "/"
                          << "0000_"
                          << "out/.tmp/x";
    QTest::addRow("sibling of the output") << "victim"
                                           << "0000_victim"
                                           << "out/.tmp/x";
    QTest::addRow("through a symlink") << "out/link/victim"
                                       << "0000_victim"
                                       << "out/.tmp/x";
    QTest::addRow("dot dot") << "out/../victim"
                             << "0000_victim"
                             << "out/.tmp/x";
    QTest::addRow("backup elsewhere") << "out/Lib"
                                      << "../../victim"
                                      << "out/.tmp/x";
    QTest::addRow("temp outside staging") << "out/Lib"
                                          << "0000_Lib"
                                          << "victim";
    // A library table beside the output, where no KiCad project is.
    QTest::addRow("table of no project") << "sym-lib-table"
                                         << "0000_sym-lib-table"
                                         << "out/.tmp/x";
}

void TestTransactionRecovery::recoveryTouchesNothingForUnsafeSets()
{
    QFETCH(QString, finalPath);
    QFETCH(QString, backupName);
    QFETCH(QString, tempPath);

    const QString base = m_dir->path();
    QVERIFY(Test::writeTree(base, {{"victim/file", "precious"}, {"other/file", "x"}}));
    QVERIFY(Test::writeTree(m_root, {{"Lib/file", "lib"}, {".tmp/x", "staged"}}));
    QVERIFY(QFile::link(QDir(base).filePath("other"), path("link")));
    const QString set = QDir(m_backups).filePath("20260101T000000000Z_2");
    QVERIFY(Test::writeTree(set, {{"0000_Lib/file", "backup"}}));
    const auto absolute = [&](const QString &relative) {
        return relative.startsWith('/') ? relative : base + "/" + relative;
    };
    const QString final = absolute(finalPath);
    QList<TransactionEntry> entries{
        {final, set + "/" + backupName, absolute(tempPath), true, true}};
    QVERIFY(TransactionJournal::writeManifest(set + "/manifest.json", "x", QDir::cleanPath(m_root),
                                              entries, false));
    const auto before = snapshotTree(base);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to recover"));
    QVERIFY(!TransactionRecovery::recoverTransactions());
    QCOMPARE(snapshotTree(base), before);
}

void TestTransactionRecovery::recoveryLeavesALockedSetAlone()
{
    const QString set = QDir(m_backups).filePath("20260101T000000000Z_3");
    QVERIFY(Test::writeTree(m_root, {{".tmp/Lib.kicad_sym", "new"}}));
    QVERIFY(Test::writeTree(set, {{"0000_Lib.kicad_sym", "old"}}));
    const QString root = QDir::cleanPath(m_root);
    QVERIFY(
        TransactionJournal::writeManifest(set + "/manifest.json", "t", root,
                                          {{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                                            root + "/.tmp/Lib.kicad_sym", false, true}},
                                          false));
    const auto before = snapshotTree(m_dir->path());
    {
        QLockFile lock(set + "/transaction.lock");
        lock.setStaleLockTime(0);
        QVERIFY(lock.tryLock(0));
        QVERIFY(TransactionRecovery::recoverTransactions());
        auto after = snapshotTree(m_dir->path());
        QVERIFY(after.remove("backups/20260101T000000000Z_3/transaction.lock") == 1);
        QCOMPARE(after, before);
    }
    // The holder is gone: now it is repaired.
    QVERIFY(TransactionRecovery::recoverTransactions());
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path(".tmp/Lib.kicad_sym")));
}

void TestTransactionRecovery::recoveryKeepsSetsWithBrokenManifest()
{
    QVERIFY(Test::writeTree(m_backups, {{"20260101T000000000Z_5/manifest.json", "not json"}}));
    const auto before = snapshotTree(m_backups);
    TransactionRecovery::recoverTransactions();
    TransactionRecovery::recoverTransactions();
    QCOMPARE(snapshotTree(m_backups), before);
}

void TestTransactionRecovery::recoveryKeepsAPathChangedSinceTheCommit_data()
{
    QTest::addColumn<QString>("state"); // what is at the final path when recovery runs
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("backupStays");
    QTest::addColumn<QString>("kind"); // how the journal's fingerprints were made
    // Journals of this version, and of earlier ones (SHA-256 fingerprints).
    for (const QString kind : {"xxh64:", "sha256:"}) {
        const char *journal = kind == "xxh64:" ? "" : ", earlier journal";
        QTest::addRow("the commit's content%s", journal) << "new"
                                                         << "old" << false << kind;
        QTest::addRow("changed since%s", journal) << "changed"
                                                  << "changed" << true << kind;
        QTest::addRow("the previous content%s", journal) << "old"
                                                         << "old" << false << kind;
    }
}

// A dead commit's journal found beside the output by a run of another account (whose backup
// root is another): the final path is put back only while it holds what the commit wrote.
void TestTransactionRecovery::recoveryKeepsAPathChangedSinceTheCommit()
{
    QFETCH(QString, state);
    QFETCH(QString, expected);
    QFETCH(bool, backupStays);
    QFETCH(QString, kind);
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "6");
    const QString set = QDir(m_backups).filePath(setName);
    const QString beside = root + "/.tmp/corvane-backup-" + setName;
    QVERIFY(Test::writeTree(root, {{"Lib.kicad_sym", state.toUtf8()}}));
    QVERIFY(Test::writeTree(set, {{"0000_Lib.kicad_sym", "old"}}));
    QVERIFY(Test::writeTree(root, {{"staging/new", "new"}, {"staging/old", "old"}}));
    TransactionEntry entry{root + "/Lib.kicad_sym", set + "/0000_Lib.kicad_sym",
                           root + "/.tmp/corvane-run-6/Lib.kicad_sym", false, true};
    entry.newFingerprint = ContentFingerprint::ofLike(path("staging/new"), kind);
    entry.oldFingerprint = ContentFingerprint::ofLike(path("staging/old"), kind);
    QVERIFY(entry.newFingerprint.startsWith(kind) && entry.oldFingerprint.startsWith(kind));
    QVERIFY(QDir(path("staging")).removeRecursively());
    QVERIFY(
        TransactionJournal::writeManifest(set + "/manifest.json", setName, root, {entry}, false));
    QVERIFY(QDir().mkpath(beside));
    QJsonObject journal = readJson(set + "/manifest.json");
    journal.insert("setDir", set);
    QVERIFY(Test::writeFile(beside + "/journal.json", QJsonDocument(journal).toJson()));

    // The other account: its own backup root, which knows nothing of the set.
    CommitPaths::setBackupRootForTesting(QDir(m_dir->path()).filePath("other-backups"));
    QStringList notices;
    QVERIFY(TransactionRecovery::recoverOutputFolder(root, &notices));
    QCOMPARE(Test::readFile(path("Lib.kicad_sym")), expected.toUtf8());
    QCOMPARE(QFileInfo::exists(set + "/0000_Lib.kicad_sym"), backupStays);
    if (state == "changed") {
        QCOMPARE(notices.size(), 1);
        QVERIFY2(
            notices.first().contains("Kept as they are") &&
                notices.first().contains(QDir::toNativeSeparators(set + "/0000_Lib.kicad_sym")),
            qPrintable(notices.first()));
    }
    QVERIFY(!QFileInfo::exists(beside + "/journal.json") || backupStays);

    // The account's own start then has nothing to do, and tells its user what the other run
    // did, once.
    CommitPaths::setBackupRootForTesting(m_backups);
    const QStringList told = notices;
    notices.clear();
    const auto output = snapshotTree(m_root);
    QVERIFY(TransactionRecovery::recoverTransactions(&notices));
    QCOMPARE(notices, told);
    notices.clear();
    QVERIFY(TransactionRecovery::recoverTransactions(&notices));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
    QCOMPARE(snapshotTree(m_root), output);
    QVERIFY(readJson(set + "/manifest.json").value("rolledBack").toBool());
}

void TestTransactionRecovery::recoveryRemovesWhatACopyingCommitLeftAside_data()
{
    QTest::addColumn<QString>("state"); // what is at the final path when recovery runs
    QTest::addColumn<bool>("backedUp"); // whether the backup holds the previous library
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("asideStays");
    QTest::addColumn<QString>("kind"); // how the journal's fingerprints were made
    // Journals of this version, and of earlier ones (SHA-256 fingerprints).
    for (const QString kind : {"xxh64:", "sha256:"}) {
        const char *journal = kind == "xxh64:" ? "" : ", earlier journal";
        QTest::addRow("the commit's library%s", journal) << "new" << true << "old" << false << kind;
        QTest::addRow("changed since%s", journal)
            << "changed" << true << "changed" << false << kind;
        QTest::addRow("no backup left%s", journal) << "new" << false << "new" << true << kind;
    }
}

// A copying commit renames the old library aside once the new one is ready beside it, and
// deletes it after the new one is in place: killed in that deletion, it leaves part of the old
// library aside. That part goes once the previous library is whole elsewhere; when it is the
// last trace of it, it stays.
void TestTransactionRecovery::recoveryRemovesWhatACopyingCommitLeftAside()
{
    QFETCH(QString, state);
    QFETCH(bool, backedUp);
    QFETCH(QString, expected);
    QFETCH(bool, asideStays);
    QFETCH(QString, kind);
    const QMap<QString, QByteArray> libraries[] = {
        {{"a.kicad_mod", "old a"}, {"b.kicad_mod", "old b"}},
        {{"a.kicad_mod", "new a"}, {"b.kicad_mod", "old b"}},
        {{"a.kicad_mod", "new a"}, {"b.kicad_mod", "old b"}, {"MY_PAD.kicad_mod", "mine"}}};
    const auto library = [&](const QString &name) {
        return libraries[name == "old" ? 0 : name == "new" ? 1 : 2];
    };
    const QString root = QDir::cleanPath(m_root);
    const QString setName = setMadeAt(QDateTime::currentDateTimeUtc(), "7");
    const QString set = QDir(m_backups).filePath(setName);
    QVERIFY(Test::writeTree(path("Lib.pretty"), library(state)));
    QVERIFY(Test::writeTree(path("Lib.pretty.corvane-aside"), {{"b.kicad_mod", "old b"}}));
    if (backedUp)
        QVERIFY(Test::writeTree(set + "/0000_Lib.pretty", library("old")));
    else
        QVERIFY(QDir().mkpath(set));
    QVERIFY(Test::writeTree(m_dir->path() + "/new", library("new")));
    QVERIFY(Test::writeTree(m_dir->path() + "/old", library("old")));
    TransactionEntry entry{root + "/Lib.pretty", set + "/0000_Lib.pretty",
                           root + "/.tmp/corvane-run-7/Lib.pretty", true, true};
    entry.newFingerprint = ContentFingerprint::ofLike(m_dir->path() + "/new", kind);
    entry.oldFingerprint = ContentFingerprint::ofLike(m_dir->path() + "/old", kind);
    QVERIFY(entry.newFingerprint.startsWith(kind) && entry.oldFingerprint.startsWith(kind));
    QVERIFY(
        TransactionJournal::writeManifest(set + "/manifest.json", setName, root, {entry}, false));

    QCOMPARE(TransactionRecovery::recoverTransactions(), backedUp);
    auto tree = snapshotTree(m_root);
    tree.remove(".tmp/");
    QMap<QString, QByteArray> wanted;
    const auto content = library(expected);
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        wanted.insert("Lib.pretty/" + it.key(), it.value());
    wanted.insert("Lib.pretty/", {});
    if (asideStays) {
        wanted.insert("Lib.pretty.corvane-aside/", {});
        wanted.insert("Lib.pretty.corvane-aside/b.kicad_mod", "old b");
    }
    QCOMPARE(tree, wanted);
    // The previous library stays in the backup while the target holds other work.
    QCOMPARE(QFileInfo::exists(set + "/0000_Lib.pretty/a.kicad_mod"), state == "changed");
}

CORVANE_TEST_GUILESS_MAIN(TestTransactionRecovery)

#include "tst_TransactionRecovery.moc"
