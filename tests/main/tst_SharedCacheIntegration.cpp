#include "services/cache/CacheSafety.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

CORVANE_TEST_SMALL_FILE_SYSTEMS()

namespace {

// Parts of the saved answers; each answer is padded so that together they pass the smallest
// disk limit (1 MiB) and a trim to it takes some of them.
const QStringList kParts{"C2040", "C8545", "C7728", "C15464", "C14877", "C165948", "C6186"};
constexpr int kPaddingBytes = 200 * 1024;

// Writes the answers of kParts into `folder`, each padded.
bool writePaddedAnswers(const QString &folder)
{
    for (const QString &part : kParts) {
        QJsonObject envelope =
            QJsonDocument::fromJson(readBytes(fixturePath("easyeda/" + part + ".json"))).object();
        QJsonObject result = envelope.value("result").toObject();
        result.insert("corvaneTestPadding", QString(kPaddingBytes, QLatin1Char('p')));
        envelope.insert("result", result);
        if (!writeBytes(folder + "/" + part + ".json", QJsonDocument(envelope).toJson()))
            return false;
    }
    return true;
}

QProcessEnvironment offlineEnvironment(const QString &home)
{
    QProcessEnvironment environment = consoleEnvironment(home);
    // Nothing reaches the network: every part must come from the cache.
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
    environment.remove(QStringLiteral("no_proxy"));
    environment.remove(QStringLiteral("NO_PROXY"));
    return environment;
}

void startTool(QProcess &process, const QString &answers, const QString &cache,
               const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setProgram(sampleCacheTool());
    process.setArguments({answers, cache});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
}

// A trim of the cache to 1 MiB by the sample-cache tool.
void startToolTrim(QProcess &process, const QString &cache, const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setProgram(sampleCacheTool());
    process.setArguments({"--trim", "1", cache});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
}

void startTrim(QProcess &process, const QString &cache, const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setProgram(corvaneExecutable());
    process.setArguments({"--cache-dir", cache, "--cache-size-mb", "1", "--complete", "lcsc-id"});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
}

// `environment` with the system's locks taken away below `cache`: flock (`locks` "no flock"),
// or flock and the locks of fcntl ("none"), as on mounts without a lock manager; nothing for
// "flock".
bool takeLocksAway(QProcessEnvironment &environment, const QString &locks, const QString &cache)
{
    if (locks == QLatin1String("flock"))
        return true;
    const QString preload = preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS));
    const QString refusal = preloadRefusal(preload);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << refusal;
        return false;
    }
    environment.insert(QStringLiteral("LD_PRELOAD"), preload);
    environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"), cache);
    if (locks == QLatin1String("none"))
        environment.insert(QStringLiteral("CORVANE_TEST_NO_RECORD_LOCKS_BELOW"), cache);
    return true;
}

// `environment` with a pause at the commit point `point`: the program makes `marker` there and,
// with `resume` given, waits until the FIFO made at `resume` is opened. False when the FIFO
// could not be made.
bool pauseAt(QProcessEnvironment &environment, const QString &point, const QString &marker,
             const QString &resume = QString())
{
    environment.insert("CORVANE_TEST_PAUSE_AT", point);
    environment.insert("CORVANE_TEST_PAUSE_MARKER", marker);
    if (resume.isEmpty())
        return true;
    environment.insert("CORVANE_TEST_PAUSE_RESUME", resume);
    return ::mkfifo(QFile::encodeName(resume).constData(), 0600) == 0;
}

// Whether `program`, started, has reached its pause (made `marker`) rather than ended first.
bool reachedPause(QProcess &program, const QString &marker)
{
    if (!program.waitForStarted(30000))
        return false;
    return QTest::qWaitFor(
               [&] { return QFileInfo::exists(marker) || program.state() == QProcess::NotRunning; },
               180000) &&
           QFileInfo::exists(marker);
}

// A store of the saved answers `answers` into `cache` by the sample-cache tool.
ProgramRun toolStore(const QString &answers, const QString &cache,
                     const QProcessEnvironment &environment)
{
    ProgramRun store;
    store.program = sampleCacheTool();
    store.arguments = {answers, cache};
    store.environment = environment;
    return store;
}

// Lets a program paused at a point with the FIFO `resume` go on.
bool resume(const QString &fifo)
{
    QFile file(fifo);
    return file.open(QIODevice::WriteOnly);
}

// Every folder of the cache named as a part is the cache's own, or empty: no part is refused.
void verifyNoPartRefused(const QString &cache)
{
    const QStringList names = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name == CacheSafety::model3dFolderName())
            continue;
        const QString dir = cache + "/" + name;
        QVERIFY2(CacheSafety::isOwnedComponentDir(cache, dir) ||
                     CacheSafety::isEmptyDirectory(dir) || CacheSafety::holdsOnlyCacheFiles(dir),
                 qPrintable(dir + ": " +
                            QDir(dir)
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                .join(", ")));
    }
}

// Stores every part again with the tool alone (exit 0, each part listed), then converts them all
// offline from the cache.
void storeAgainAndConvert(const QString &answers, const QString &cache, const QString &home,
                          const QString &output)
{
    const ChildRun stored = runProgram(toolStore(answers, cache, offlineEnvironment(home)));
    QVERIFY(stored.finished);
    QVERIFY2(stored.exitCode == 0, stored.standardError.constData());
    QVERIFY2(stored.standardOutput.contains(QByteArray::number(kParts.size()) + " parts cached"),
             stored.standardOutput.constData());

    const QString list = home + "/parts.txt";
    QVERIFY(writeBytes(list, kParts.join('\n').toUtf8() + '\n'));
    ProgramRun convert;
    convert.program = corvaneExecutable();
    convert.arguments = {"convert", "batch",       "-i",  list,         "-o",
                         output,    "--cache-dir", cache, "--language", "en"};
    convert.environment = offlineEnvironment(home);
    const ChildRun converted = runProgram(convert);
    QVERIFY(converted.finished);
    QVERIFY2(converted.exitCode == 0,
             (converted.standardOutput + converted.standardError).constData());
    const QString symbols = QString::fromUtf8(readBytes(output + "/Corvane.kicad_sym"));
    for (const QString &part : kParts)
        QVERIFY2(symbols.contains(part), qPrintable(part));
}

// Mounts the row's file system (or none, for the disk); false, with the test skipped, where it
// cannot be had.
bool mountFor(const QString &fileSystem, std::unique_ptr<SmallFileSystem> &small, QString *root,
              const QString &disk)
{
    *root = disk;
    if (fileSystem.startsWith(QLatin1String("disk")))
        return true;
    if (!SmallFileSystem::available())
        return false;
    small = std::make_unique<SmallFileSystem>(65536, fileSystem == QLatin1String("exFAT")
                                                         ? SmallFileSystem::Kind::Exfat
                                                         : SmallFileSystem::Kind::Ext4);
    if (!small->isMounted())
        return false;
    *root = small->path();
    return true;
}

// The folders of a test: its work folder, and the cache (on the row's file system), the saved
// answers to store in it and the home of its programs.
struct SharedCacheFolders
{
    QTemporaryDir work;
    std::unique_ptr<SmallFileSystem> small;
    QString answers;
    QString cache;
    QString home;

    // Whether this account can have the row's file system: an image is mounted through a loop
    // device, which only root has (the account's pass of the tests skips those rows).
    static bool mountable(const QString &fileSystem)
    {
        return fileSystem.startsWith(QLatin1String("disk")) || ::geteuid() == 0;
    }
    // Mounts the row's file system and names the folders; false where it cannot be had.
    bool mount(const QString &fileSystem)
    {
        QString root;
        if (!mountFor(fileSystem, small, &root, work.path()))
            return false;
        answers = work.filePath("answers");
        cache = root + "/cache";
        home = work.filePath("home");
        return true;
    }
    // Why mount() could not have the file system.
    QString missing(const QString &fileSystem) const
    {
        return QStringLiteral("no %1 file system here%2")
            .arg(fileSystem, small ? ": " + small->error() : QString());
    }
};

} // namespace

// Mounts the row's file system for `folders` and writes the saved answers there; skips the row
// where this account or machine cannot have that file system (an image is root's alone).
#define MOUNT_ROW_OR_SKIP(folders, fileSystem)                                                     \
    do {                                                                                           \
        QVERIFY((folders).work.isValid());                                                         \
        if (!SharedCacheFolders::mountable(fileSystem))                                            \
            QSKIP("an image's file system is mounted only by root, in the test's own namespace");  \
        if (!(folders).mount(fileSystem)) {                                                        \
            CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();                                             \
            CORVANE_SKIP_OUTSIDE_CI((folders).missing(fileSystem));                                \
        }                                                                                          \
        QVERIFY(writePaddedAnswers((folders).answers));                                            \
    } while (false)

// Separate programs sharing one cache, as the window and a console do: no kill, trim or second
// program leaves a part refused, and every part is stored again and converted afterwards.
class TestSharedCacheIntegration : public QObject
{
    Q_OBJECT

private slots:
    void writersAndTrimsOfSeparatePrograms_data();
    void writersAndTrimsOfSeparatePrograms();
    void holderInsideItsChangeKeepsOthersWaiting_data();
    void holderInsideItsChangeKeepsOthersWaiting();
    void lockFileOfNoLiveHolderOrNoFile_data();
    void lockFileOfNoLiveHolderOrNoFile();
    void killAtTheStampLeavesNoPartRefused_data();
    void killAtTheStampLeavesNoPartRefused();
};

void TestSharedCacheIntegration::writersAndTrimsOfSeparatePrograms_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("locks"); // the system's locks there (see takeLocksAway)
    QTest::newRow("ext4") << QStringLiteral("ext4") << QStringLiteral("flock");
    QTest::newRow("exFAT") << QStringLiteral("exFAT") << QStringLiteral("flock");
    // A file system without flock (NFS without a lock manager, some FUSE mounts): the lock of
    // the open file description.
    QTest::newRow("disk without flock") << QStringLiteral("disk") << QStringLiteral("no flock");
    QTest::newRow("ext4 without flock") << QStringLiteral("ext4") << QStringLiteral("no flock");
    QTest::newRow("exFAT without flock") << QStringLiteral("exFAT") << QStringLiteral("no flock");
    // Nor any lock of fcntl: the lock file.
    QTest::newRow("ext4 without any lock") << QStringLiteral("ext4") << QStringLiteral("none");
    QTest::newRow("exFAT without any lock") << QStringLiteral("exFAT") << QStringLiteral("none");
}

// Two cache writers and two trims to 1 MiB, each a program of its own, at once on one cache,
// round after round: no folder is ever left refused, and after each round every part is stored
// again and converted.
void TestSharedCacheIntegration::writersAndTrimsOfSeparatePrograms()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, locks);
    SharedCacheFolders folders;
    MOUNT_ROW_OR_SKIP(folders, fileSystem);
    QProcessEnvironment environment = offlineEnvironment(folders.home);
    QVERIFY(takeLocksAway(environment, locks, folders.cache));

    constexpr int kRounds = 6;
    for (int round = 1; round <= kRounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < 2; ++i) {
            programs.push_back(std::make_unique<QProcess>());
            startTool(*programs.back(), folders.answers, folders.cache, environment);
            programs.push_back(std::make_unique<QProcess>());
            if (i == 0)
                startTrim(*programs.back(), folders.cache, environment);
            else
                startToolTrim(*programs.back(), folders.cache, environment);
        }
        QByteArray said;
        for (const auto &program : programs) {
            QVERIFY(program->waitForStarted(30000));
            QVERIFY(program->waitForFinished(180000));
            QCOMPARE(program->exitStatus(), QProcess::NormalExit);
            said += program->readAllStandardError();
        }
        // A part may be trimmed away by the other program's trim; never refused.
        QVERIFY2(!said.contains("did not write"), said.constData());
        verifyNoPartRefused(folders.cache);
        storeAgainAndConvert(folders.answers, folders.cache, folders.home,
                             folders.work.filePath(QStringLiteral("out-%1").arg(round)));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSharedCacheIntegration::holderInsideItsChangeKeepsOthersWaiting_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("locks");
    for (const char *fileSystem : {"disk", "ext4", "exFAT"}) {
        QTest::addRow("%s without flock", fileSystem)
            << QString::fromLatin1(fileSystem) << QStringLiteral("no flock");
        QTest::addRow("%s without any lock", fileSystem)
            << QString::fromLatin1(fileSystem) << QStringLiteral("none");
    }
}

// Where flock fails, a trim paused inside its change, having read the root's marker since it
// took the lock (which a POSIX record lock would not outlast), keeps a cache writer waiting: the
// writer reaches its wait while the trim is still paused, and goes on only once the trim has
// let go. Every part is stored, and converts afterwards.
void TestSharedCacheIntegration::holderInsideItsChangeKeepsOthersWaiting()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, locks);
    SharedCacheFolders folders;
    MOUNT_ROW_OR_SKIP(folders, fileSystem);
    QProcessEnvironment environment = offlineEnvironment(folders.home);
    QVERIFY(takeLocksAway(environment, locks, folders.cache));
    const ChildRun filled = runProgram(toolStore(folders.answers, folders.cache, environment));
    QVERIFY2(filled.exitCode == 0, filled.standardError.constData());

    // The trim pauses once it has listed the cache, the lock held.
    const QString firstPaused = folders.work.filePath("first-paused");
    const QString firstResume = folders.work.filePath("first-resume");
    QProcessEnvironment pausedFirst = environment;
    QVERIFY(pauseAt(pausedFirst, "cache-trim-listed:1", firstPaused, firstResume));
    QProcess first;
    startToolTrim(first, folders.cache, pausedFirst);
    QVERIFY2(reachedPause(first, firstPaused), first.readAllStandardError().constData());
    const QString marker = folders.cache + "/" + CacheSafety::rootMarkerFileName();
    const QString lockFile = folders.cache + "/.corvane-cache.lock.held";
    if (locks == QLatin1String("no flock")) {
        QCOMPARE(fileDescriptionLocksOn(marker).size(), 1);
    } else {
        QVERIFY(fileDescriptionLocksOn(marker).isEmpty());
        QVERIFY(readBytes(lockFile).startsWith(QByteArray::number(first.processId()) + '\n'));
    }

    // The second says when it waits.
    const QString secondWaits = folders.work.filePath("second-waits");
    const QString secondResume = folders.work.filePath("second-resume");
    QProcessEnvironment waitingSecond = environment;
    QVERIFY(pauseAt(waitingSecond, "cache-lock-waiting:1", secondWaits, secondResume));
    QProcess second;
    startTool(second, folders.answers, folders.cache, waitingSecond);
    QVERIFY2(reachedPause(second, secondWaits),
             (second.readAllStandardOutput() + second.readAllStandardError()).constData());
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(resume(secondResume));
    QVERIFY(resume(firstResume));

    for (QProcess *program : {&first, &second}) {
        QVERIFY(program->waitForFinished(180000));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        const QByteArray said = program->readAllStandardOutput();
        QVERIFY2(program->exitCode() == 0, (said + program->readAllStandardError()).constData());
        QVERIFY2(said.contains(program == &first
                                   ? QByteArray("trimmed ")
                                   : QByteArray::number(kParts.size()) + " parts cached"),
                 said.constData());
    }
    QVERIFY(!QFileInfo::exists(lockFile));
    verifyNoPartRefused(folders.cache);
    storeAgainAndConvert(folders.answers, folders.cache, folders.home,
                         folders.work.filePath("out"));
}

void TestSharedCacheIntegration::lockFileOfNoLiveHolderOrNoFile_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("standing"); // what stands at the lock file's name
    for (const char *fileSystem : {"disk", "ext4", "exFAT"}) {
        // Not refreshed for an hour, naming a live process: the first one, this test.
        QTest::addRow("%s, an hour old, naming the first process", fileSystem)
            << QString::fromLatin1(fileSystem) << QStringLiteral("first");
        QTest::addRow("%s, an hour old, naming this test", fileSystem)
            << QString::fromLatin1(fileSystem) << QStringLiteral("test");
        QTest::addRow("%s, naming a zombie", fileSystem)
            << QString::fromLatin1(fileSystem) << QStringLiteral("zombie");
        QTest::addRow("%s, a folder", fileSystem)
            << QString::fromLatin1(fileSystem) << QStringLiteral("folder");
        // exFAT holds no links or FIFOs.
        if (QByteArray(fileSystem) == "exFAT")
            continue;
        QTest::addRow("%s, a dangling link", fileSystem)
            << QString::fromLatin1(fileSystem) << QStringLiteral("link");
        QTest::addRow("%s, a FIFO", fileSystem)
            << QString::fromLatin1(fileSystem) << QStringLiteral("fifo");
    }
}

// Where no lock of the system's works, a lock file whose holder has ended (not refreshed for an
// hour, though its process id is a live process now; a zombie) is taken over at once: every
// part is stored. Whatever stands at its name and is no regular file is refused, never waited
// on: each store ends at once, told why, and it is left where it is.
void TestSharedCacheIntegration::lockFileOfNoLiveHolderOrNoFile()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, standing);
    SharedCacheFolders folders;
    MOUNT_ROW_OR_SKIP(folders, fileSystem);
    QProcessEnvironment environment = offlineEnvironment(folders.home);
    QVERIFY(takeLocksAway(environment, QStringLiteral("none"), folders.cache));
    const ProgramRun store = toolStore(folders.answers, folders.cache, environment);
    const ChildRun filled = runProgram(store);
    QVERIFY2(filled.exitCode == 0, filled.standardError.constData());

    const QString lockFile = folders.cache + "/.corvane-cache.lock.held";
    const QByteArray name = QFile::encodeName(lockFile);
    qint64 zombie = 0;
    if (standing == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(lockFile));
    } else if (standing == QLatin1String("link")) {
        QCOMPARE(::symlink("nothing", name.constData()), 0);
    } else if (standing == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else {
        QVERIFY(writeEndedHolderRecord(lockFile, standing, &zombie));
    }

    const ChildRun stored = runProgram(store);
    if (zombie > 0)
        QCOMPARE(::waitpid(pid_t(zombie), nullptr, 0), pid_t(zombie));
    QVERIFY(stored.finished);
    if (standing == QLatin1String("first") || standing == QLatin1String("test") ||
        standing == QLatin1String("zombie")) {
        QVERIFY2(stored.exitCode == 0, stored.standardError.constData());
        QVERIFY2(
            stored.standardOutput.contains(QByteArray::number(kParts.size()) + " parts cached"),
            stored.standardOutput.constData());
        QVERIFY(!QFileInfo::exists(lockFile));
        storeAgainAndConvert(folders.answers, folders.cache, folders.home,
                             folders.work.filePath("out"));
        return;
    }
    const QString kind = standing == QLatin1String("folder") ? QStringLiteral("a folder")
                         : standing == QLatin1String("link")
                             ? QStringLiteral("a symbolic link")
                             : QStringLiteral("a FIFO (named pipe)");
    const QString refusal =
        QStringLiteral("%1 is %2, not a lock file: the component cache %3 cannot be locked, and "
                       "this change was not made. Move it away and try again.")
            .arg(QDir::toNativeSeparators(lockFile), kind, QDir::toNativeSeparators(folders.cache));
    QVERIFY2(stored.exitCode != 0, stored.standardOutput.constData());
    QVERIFY2(QString::fromUtf8(stored.standardError).contains(refusal),
             stored.standardError.constData());
    QVERIFY(!stored.standardError.contains("Waiting for another program"));
    QVERIFY(QFileInfo(lockFile).isSymLink() || QFileInfo::exists(lockFile));
}

void TestSharedCacheIntegration::killAtTheStampLeavesNoPartRefused_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::newRow("disk") << QStringLiteral("disk");
    QTest::newRow("exFAT") << QStringLiteral("exFAT");
}

// A cache writer killed between writing a new part's owner stamp and putting it in place leaves
// the folder with the stamp's temporary file alone: the next store claims it (the temporary
// file to the trash), and every part is stored and converted.
void TestSharedCacheIntegration::killAtTheStampLeavesNoPartRefused()
{
    QFETCH(QString, fileSystem);
    SharedCacheFolders folders;
    MOUNT_ROW_OR_SKIP(folders, fileSystem);
    const QString marker = folders.work.filePath("paused");

    QProcessEnvironment environment = offlineEnvironment(folders.home);
    QVERIFY(pauseAt(environment, "cache-stamp-staged:2", marker));
    QProcess killed;
    startTool(killed, folders.answers, folders.cache, environment);
    QVERIFY2(reachedPause(killed, marker), killed.readAllStandardError().constData());
    killed.kill();
    QVERIFY(killed.waitForFinished(30000));

    // The second part's folder holds the stamp's temporary file, and no stamp.
    QStringList leftOver;
    for (const QString &name : QDir(folders.cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = folders.cache + "/" + name;
        if (name != CacheSafety::model3dFolderName() &&
            !CacheSafety::isOwnedComponentDir(folders.cache, dir))
            leftOver << dir;
    }
    QCOMPARE(leftOver.size(), 1);
    const QStringList entries =
        QDir(leftOver.first()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(entries.size(), 1);
    QVERIFY2(CacheSafety::isCacheTemporaryFileName(entries.first()), qPrintable(entries.first()));

    storeAgainAndConvert(folders.answers, folders.cache, folders.home,
                         folders.work.filePath("out"));
    QVERIFY(!QFileInfo::exists(leftOver.first() + "/" + entries.first()));
    QVERIFY(CacheSafety::isOwnedComponentDir(folders.cache, leftOver.first()));
}

CORVANE_TEST_GUILESS_MAIN(TestSharedCacheIntegration)
#include "tst_SharedCacheIntegration.moc"
