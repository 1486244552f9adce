#include "services/export/LibraryCommitGroup.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/TransactionJournal.h"

#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// A file staged by `manager` with the given content; empty when it cannot be made.
QString staged(TempFileManager &manager, const QString &name, const QByteArray &content)
{
    const QString path = manager.createSymbolTempPath(name, QString());
    return !path.isEmpty() && writeFile(path, content) ? path : QString();
}

// What a companion heard from the group.
struct Heard
{
    int calls = 0;
    bool committed = false;
    QSet<QString> kept;
    QString reason;
};

} // namespace

// The joint commit of a run's libraries with the files of its 3D model stage (a companion that
// offers by part and never waits), on real files below a real output folder.
class TestLibraryCommitGroup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void companionFilesGoWithThePartsALibraryHolds();
    void companionThatLeavesLetsNothingBeCommitted();
    void cancelledCompanionRefusesTheCommit();

private:
    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }
    // Runs `commit` on a thread of its own, as a library stage does, and waits for it.
    static bool commitOnAThread(const std::function<bool()> &commit);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

void TestLibraryCommitGroup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = QDir(m_dir->path()).filePath("out");
    QVERIFY(QDir().mkpath(m_root));
    CommitPaths::setBackupRootForTesting(QDir(m_dir->path()).filePath("backups"));
}

void TestLibraryCommitGroup::cleanup()
{
    CommitPaths::setBackupRootForTesting(QString());
    CommitCheckpoints::setForTesting({});
}

bool TestLibraryCommitGroup::commitOnAThread(const std::function<bool()> &commit)
{
    bool result = false;
    std::unique_ptr<QThread> library(QThread::create([&] { result = commit(); }));
    library->start();
    return library->wait(60000) && result;
}

// The library holds part A only: A's model goes in with it, B's stays out, and a file the
// companion makes from what is written (a manifest) goes in too; all in one transaction, made
// on the library's thread even when the companion comes last.
void TestLibraryCommitGroup::companionFilesGoWithThePartsALibraryHolds()
{
    QVERIFY(writeFile(path("Lib.kicad_sym"), "old"));
    TempFileManager library;
    library.setOutputPath(m_root);
    const auto models = QSharedPointer<TempFileManager>::create();
    models->setOutputPath(m_root);
    const QString symbols = staged(library, "Lib.kicad_sym", "new");
    const QString modelA = staged(*models, "A.wrl", "model A");
    const QString modelB = staged(*models, "B.wrl", "model B");
    QVERIFY(!symbols.isEmpty() && !modelA.isEmpty() && !modelB.isEmpty());

    QThread *libraryThread = nullptr;
    QMutex seenMutex;
    QSet<QThread *> committingThreads;
    CommitCheckpoints::setForTesting([&](const QString &) {
        QMutexLocker locker(&seenMutex);
        committingThreads.insert(QThread::currentThread());
    });

    LibraryCommitGroup group(2);
    Heard heard;
    QSet<QString> preparedFor;
    const auto offerModels = [&] {
        group.offerCompanion(
            models,
            {{"A", {CommitEntry{modelA, path("Lib.3dmodels/A.wrl"), false}}},
             {"B", {CommitEntry{modelB, path("Lib.3dmodels/B.wrl"), false}}}},
            [&](LibraryCommitGroup::Preparation &preparation) {
                preparedFor = preparation.inSomeLibrary;
                const QString manifest = staged(*models, "manifest.json", "A");
                preparation.added.append(
                    CommitEntry{manifest, path("Lib.3dmodels/manifest.json"), false});
            },
            [&](bool committed, const QSet<QString> &kept, const QString &reason) {
                ++heard.calls;
                heard.committed = committed;
                heard.kept = kept;
                heard.reason = reason;
            });
    };
    std::unique_ptr<QThread> offering(QThread::create([&] {
        // Offered while the library member waits, or before it arrives: either way the
        // commit runs on the library's thread.
        offerModels();
    }));
    offering->start();
    QString reason;
    QVERIFY2(commitOnAThread([&] {
                 libraryThread = QThread::currentThread();
                 return group.commit(&library, {CommitEntry{symbols, path("Lib.kicad_sym"), false}},
                                     {"A"}, &reason);
             }),
             qPrintable(reason));
    QVERIFY(offering->wait(60000));

    QCOMPARE(readFile(path("Lib.kicad_sym")), QByteArray("new"));
    QCOMPARE(readFile(path("Lib.3dmodels/A.wrl")), QByteArray("model A"));
    QVERIFY(!QFileInfo::exists(path("Lib.3dmodels/B.wrl")));
    QCOMPARE(readFile(path("Lib.3dmodels/manifest.json")), QByteArray("A"));
    QCOMPARE(preparedFor, QSet<QString>{"A"});
    QCOMPARE(heard.calls, 1);
    QVERIFY(heard.committed);
    QCOMPARE(heard.kept, QSet<QString>{"A"});
    QCOMPARE(group.writtenParts(), QSet<QString>{"A"});
    QCOMPARE(committingThreads, QSet<QThread *>{libraryThread});

    // One backup set: one transaction for the library, the model and the manifest.
    const QDir backups(QDir(m_dir->path()).filePath("backups"));
    const QStringList sets = backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(sets.size(), qsizetype(1));
    bool readable = false;
    const TransactionJournal manifest =
        TransactionJournal::load(backups.filePath(sets.first() + "/manifest.json"), &readable);
    QVERIFY(readable && manifest.committed);
    QCOMPARE(manifest.entries.size(), qsizetype(3));
}

void TestLibraryCommitGroup::companionThatLeavesLetsNothingBeCommitted()
{
    QVERIFY(writeFile(path("Lib.kicad_sym"), "old"));
    TempFileManager library;
    library.setOutputPath(m_root);
    const auto models = QSharedPointer<TempFileManager>::create();
    models->setOutputPath(m_root);
    const QString symbols = staged(library, "Lib.kicad_sym", "new");
    QVERIFY(!symbols.isEmpty());

    LibraryCommitGroup group(2);
    std::unique_ptr<QThread> leaving(QThread::create([&] { group.leave(models.data()); }));
    leaving->start();
    QString reason;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nothing committed"));
    QVERIFY(!commitOnAThread([&] {
        return group.commit(&library, {CommitEntry{symbols, path("Lib.kicad_sym"), false}}, {"A"},
                            &reason);
    }));
    QVERIFY(leaving->wait(60000));
    QVERIFY2(reason.startsWith("Not written"), qPrintable(reason));
    QCOMPARE(readFile(path("Lib.kicad_sym")), QByteArray("old"));
    QVERIFY(group.writtenParts().isEmpty());
}

// The model stage was cancelled after it offered (its manager rolled back): nothing of the run
// is committed, and the companion hears why.
void TestLibraryCommitGroup::cancelledCompanionRefusesTheCommit()
{
    QVERIFY(writeFile(path("Lib.kicad_sym"), "old"));
    TempFileManager library;
    library.setOutputPath(m_root);
    const auto models = QSharedPointer<TempFileManager>::create();
    models->setOutputPath(m_root);
    const QString symbols = staged(library, "Lib.kicad_sym", "new");
    const QString model = staged(*models, "A.wrl", "model A");
    QVERIFY(!symbols.isEmpty() && !model.isEmpty());

    LibraryCommitGroup group(2);
    Heard heard;
    group.offerCompanion(models, {{"A", {CommitEntry{model, path("Lib.3dmodels/A.wrl"), false}}}},
                         {}, [&](bool committed, const QSet<QString> &kept, const QString &why) {
                             ++heard.calls;
                             heard.committed = committed;
                             heard.kept = kept;
                             heard.reason = why;
                         });
    models->rollback();
    QString reason;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nothing committed"));
    QVERIFY(!commitOnAThread([&] {
        return group.commit(&library, {CommitEntry{symbols, path("Lib.kicad_sym"), false}}, {"A"},
                            &reason);
    }));
    QVERIFY2(reason.contains("cancelled"), qPrintable(reason));
    QCOMPARE(readFile(path("Lib.kicad_sym")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path("Lib.3dmodels/A.wrl")));
    QCOMPARE(heard.calls, 1);
    QVERIFY(!heard.committed);
    QVERIFY(heard.kept.isEmpty());
    QCOMPARE(heard.reason, reason);
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryCommitGroup)

#include "tst_LibraryCommitGroup.moc"
