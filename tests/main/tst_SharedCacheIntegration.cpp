#include "services/cache/CacheSafety.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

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

void startTrim(QProcess &process, const QString &cache, const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setProgram(corvaneExecutable());
    process.setArguments({"--cache-dir", cache, "--cache-size-mb", "1", "--complete", "lcsc-id"});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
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
    ProgramRun store;
    store.program = sampleCacheTool();
    store.arguments = {answers, cache};
    store.environment = offlineEnvironment(home);
    const ChildRun stored = runProgram(store);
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
    void killAtTheStampLeavesNoPartRefused_data();
    void killAtTheStampLeavesNoPartRefused();
};

void TestSharedCacheIntegration::writersAndTrimsOfSeparatePrograms_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::newRow("ext4") << QStringLiteral("ext4");
    QTest::newRow("exFAT") << QStringLiteral("exFAT");
    // A file system without flock (NFS without a lock manager, some FUSE mounts).
    QTest::newRow("disk without flock") << QStringLiteral("disk without flock");
}

// Two cache writers and two trims to 1 MiB, each a program of its own, at once on one cache,
// round after round: no folder is ever left refused, and after each round every part is stored
// again and converted.
void TestSharedCacheIntegration::writersAndTrimsOfSeparatePrograms()
{
    QFETCH(QString, fileSystem);
    SharedCacheFolders folders;
    MOUNT_ROW_OR_SKIP(folders, fileSystem);
    QProcessEnvironment environment = offlineEnvironment(folders.home);
    if (fileSystem == QLatin1String("disk without flock")) {
        const QString preload = preloadable(QStringLiteral(CORVANE_NO_ADVISORY_LOCKS));
        const QString refusal = preloadRefusal(preload);
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        environment.insert(QStringLiteral("LD_PRELOAD"), preload);
        environment.insert(QStringLiteral("CORVANE_TEST_NO_FLOCK_BELOW"), folders.cache);
    }

    constexpr int kRounds = 6;
    for (int round = 1; round <= kRounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < 2; ++i) {
            programs.push_back(std::make_unique<QProcess>());
            startTool(*programs.back(), folders.answers, folders.cache, environment);
            programs.push_back(std::make_unique<QProcess>());
            startTrim(*programs.back(), folders.cache, environment);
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
    environment.insert("CORVANE_TEST_PAUSE_AT", "cache-stamp-staged:2");
    environment.insert("CORVANE_TEST_PAUSE_MARKER", marker);
    QProcess killed;
    startTool(killed, folders.answers, folders.cache, environment);
    QVERIFY(killed.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker) || killed.state() == QProcess::NotRunning,
                             180000);
    QVERIFY2(QFileInfo::exists(marker), killed.readAllStandardError().constData());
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
