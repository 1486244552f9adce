#include "support/ConsoleProgram.h"
#include "support/HorizonTestSupport.h"
#include "support/SpecialFiles.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Corvane;
using namespace Corvane::Test;

// A FIFO, a socket or a device where the real console program reads a file (the KiCad symbol
// library, the 3D model manifest, the project's library tables, the library's lock, the
// account's configuration, a Horizon pool's record and Horizon's own list of pools) or writes
// its log is refused at once, naming it in the language of the run, and the library and its
// project stay as they were. Each run is given a generous time to end and fails the test when it
// has not: nothing ever opens a FIFO's other end, so a run that waited on one would wait until
// it is killed.
// Files that are read only to decide what to write (a footprint of the same name, a backup
// set's record) may stand as a FIFO too: the run ends all the same and leaves it where it was.

namespace {

const QString kPart = QStringLiteral("C6186");
const QString kLibrary = QStringLiteral("M");

} // namespace

class TestNotRegularFilesIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileThatIsNoRegularFileIsRefusedAtOnce_data();
    void fileThatIsNoRegularFileIsRefusedAtOnce();

private:
    // `corvane convert component` of kPart into "<work>/proj/libs" for `target`, in `language`,
    // with the home folder "<work>/home".
    // With the options `more` besides.
    ChildRun convert(const QString &work, const QString &target, const QString &language,
                     const QStringList &more = {}) const;

    QTemporaryDir m_root;
    QString m_cache;
};

void TestNotRegularFilesIntegration::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCacheOfFixtureParts({kPart}, m_root.filePath(QStringLiteral("answers")), m_cache));
    // Horizon pools are refreshed by the interpreter that has Horizon's module.
    qputenv("CORVANE_HORIZON_PYTHON", horizonPython().toLocal8Bit());
}

ChildRun TestNotRegularFilesIntegration::convert(const QString &work, const QString &target,
                                                 const QString &language,
                                                 const QStringList &more) const
{
    ProgramRun run;
    run.program = corvaneExecutable();
    run.arguments = {"convert",
                     "component",
                     "-c",
                     kPart,
                     "-o",
                     work + QStringLiteral("/proj/libs"),
                     "--lib-name",
                     kLibrary,
                     "--cache-dir",
                     m_cache,
                     "--language",
                     language,
                     "--target-format",
                     target};
    run.arguments << more;
    run.environment = consoleEnvironment(work + QStringLiteral("/home"));
    // Far more than a run of one part takes on a loaded machine (and less than the time Qt Test
    // gives a row): a run that waits on a FIFO is killed then, and fails the test.
    run.timeoutMs = 120000;
    return runProgram(run);
}

void TestNotRegularFilesIntegration::fileThatIsNoRegularFileIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("target");
    // Below the row's folder; "*" stands for the one entry of its folder.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("standing"); // "fifo", "socket" or "device" (a link to /dev/null)
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("firstRun"); // the library is written once before
    // What the refusal says after the path; empty where the run is not refused. A refusal of
    // the start ("Error: ...", %1 the path) is all the run says, before it writes anything.
    QTest::addColumn<QString>("refusal");

    const QString fifoEn = QStringLiteral(" is a FIFO (named pipe), not a regular file, and was "
                                          "not read");
    const QString fifoZh = QStringLiteral(" 是一个 FIFO（命名管道），不是普通文件，没有读取它");
    const QString symbols = QStringLiteral("proj/libs/M.kicad_sym");
    const QString tables = QStringLiteral("proj/fp-lib-table");

    QTest::addRow("symbol library, FIFO") << "kicad" << symbols << "fifo"
                                          << "en" << false << fifoEn;
    QTest::addRow("symbol library, FIFO, zh_CN") << "kicad" << symbols << "fifo"
                                                 << "zh_CN" << true << fifoZh;
    QTest::addRow("symbol library, socket")
        << "kicad" << symbols << "socket"
        << "en" << true << " is a socket, not a regular file, and was not read";
    QTest::addRow("symbol library, device, zh_CN")
        << "kicad" << symbols << "device"
        << "zh_CN" << false << " 是一个设备文件，不是普通文件，没有读取它";
    QTest::addRow("model manifest") << "kicad"
                                    << "proj/libs/M.3dmodels/manifest.json"
                                    << "fifo"
                                    << "en" << true << fifoEn;
    QTest::addRow("model manifest, PADS") << "pads"
                                          << "proj/libs/M.3dmodels/manifest.json"
                                          << "fifo"
                                          << "zh_CN" << false << fifoZh;
    QTest::addRow("symbol table") << "kicad"
                                  << "proj/sym-lib-table"
                                  << "fifo"
                                  << "zh_CN" << true << fifoZh;
    QTest::addRow("footprint table") << "kicad" << tables << "fifo"
                                     << "en" << false << fifoEn;
    QTest::addRow("footprint table, device")
        << "kicad" << tables << "device"
        << "en" << true << " is a device file, not a regular file, and was not read";
    // Refused by the lock, which names what stands in its place (main_LibraryLockPlace).
    QTest::addRow("library lock") << "kicad"
                                  << "proj/libs/.M.corvane-lock"
                                  << "fifo"
                                  << "en" << true
                                  << " is a FIFO (named pipe), not a lock file: library \"M\" in ";
    QTest::addRow("library lock, Horizon")
        << "horizon"
        << "proj/libs/.M.corvane-lock"
        << "fifo"
        << "zh_CN" << false << " 是一个 FIFO（命名管道），不是锁文件：无法锁定库“M”";
    QTest::addRow("configuration")
        << "kicad"
        << "home/.config/Corvane/Corvane/config.json"
        << "fifo"
        << "en" << false << "Error: Configuration file is not a regular file: %1";
    QTest::addRow("log file") << "kicad"
                              << "home/corvane.log"
                              << "fifo"
                              << "zh_CN" << false
                              << "错误: 无法打开日志文件 %1: 一个没有程序读取的 FIFO（命名管道）";
    QTest::addRow("pool record") << "horizon"
                                 << "proj/libs/M.pool/pool.json"
                                 << "fifo"
                                 << "en" << true << fifoEn;
    QTest::addRow("Horizon's pools") << "horizon"
                                     << "home/.config/horizon/pools.json"
                                     << "fifo"
                                     << "zh_CN" << true << fifoZh;
    // Read to decide what to write: left as they stand.
    QTest::addRow("footprint of the same name") << "kicad"
                                                << "proj/libs/M.pretty/*"
                                                << "fifo"
                                                << "en" << true << "";
    QTest::addRow("backup set record")
        << "kicad"
        << "home/.local/share/Corvane/Corvane/backups/*/manifest.json"
        << "fifo"
        << "en" << true << "";
}

void TestNotRegularFilesIntegration::fileThatIsNoRegularFileIsRefusedAtOnce()
{
    QFETCH(QString, target);
    QFETCH(QString, place);
    QFETCH(QString, standing);
    QFETCH(QString, language);
    QFETCH(bool, firstRun);
    QFETCH(QString, refusal);
    if (target == QLatin1String("horizon"))
        REQUIRE_HORIZON_MODULE();

    const QString work = m_root.filePath(QStringLiteral("row-%1")
                                             .arg(QTest::currentDataTag())
                                             .replace(QLatin1Char(' '), QLatin1Char('-'))
                                             .remove(QLatin1Char(',')));
    const QString project = work + QStringLiteral("/proj");
    QVERIFY(QDir().mkpath(project + QStringLiteral("/libs/M.3dmodels")));
    QVERIFY(writeFile(project + QStringLiteral("/p.kicad_pro"), "{}\n"));
    QVERIFY(writeFile(project + QStringLiteral("/sym-lib-table"),
                      "(sym_lib_table\n  (version 7)\n)\n"));
    QVERIFY(
        writeFile(project + QStringLiteral("/fp-lib-table"), "(fp_lib_table\n  (version 7)\n)\n"));
    // Twice: the second run replaces what the first wrote, and keeps a backup set of it.
    for (int run = 0; firstRun && run < 2; ++run) {
        const ChildRun first = convert(work, target, QStringLiteral("en"));
        QVERIFY2(first.finished && first.exitCode == 0, first.standardError.constData());
    }

    // The place, with its "*" the one entry there is.
    QString path = work;
    for (const QString &part : place.split(QLatin1Char('/'))) {
        if (part == QLatin1String("*")) {
            const QStringList there = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            QCOMPARE(there.size(), 1);
            path += QLatin1Char('/') + there.first();
        } else {
            path += QLatin1Char('/') + part;
        }
    }
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    if (standing == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (standing == QLatin1String("socket"))
        QVERIFY2(makeSocket(path), "no socket could be made there");
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    consoleEnvironment(work + QStringLiteral("/home")); // makes the folders the run is given
    const QMap<QString, QString> before = entriesBelow(project);
    const QMap<QString, QString> homeBefore = entriesBelow(work + QStringLiteral("/home"));

    // The log where the row puts its file; the 3D models where its file is their manifest.
    QStringList more;
    if (place.endsWith(QLatin1String(".log")))
        more << QStringLiteral("--log-file") << path;
    if (place.contains(QLatin1String(".3dmodels/")))
        more << QStringLiteral("--3d-model");
    const ChildRun run = convert(work, target, language, more);
    QVERIFY2(run.finished, "the run did not end: it waits on what stands in a file's place");
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    const QString said = QString::fromUtf8(run.standardError);
    const bool atStart = refusal.startsWith(QLatin1String("Error: ")) ||
                         refusal.startsWith(QStringLiteral("错误: "));
    if (atStart) {
        // Refused before anything is read or written, as a --config that is no regular file.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(said, refusal.arg(path) + QLatin1Char('\n'));
        QCOMPARE(entriesBelow(work + QStringLiteral("/home")), homeBefore);
    } else if (!refusal.isEmpty()) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(said.contains(QDir::toNativeSeparators(path) + refusal), qPrintable(said));
        // In the language of the run, after the log's English lines.
        const QString error =
            language == QLatin1String("en") ? QStringLiteral("Error: ") : QStringLiteral("错误: ");
        QVERIFY2(said.startsWith(error) || said.contains(QLatin1Char('\n') + error),
                 qPrintable(said));
    } else {
        QVERIFY2(run.exitCode == 0, qPrintable(said));
    }
    // The library and its project are as they were, what stands in the file's place with them.
    if (!refusal.isEmpty())
        QCOMPARE(entriesBelow(project), before);
    struct stat status = {};
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &status) == 0);
    QVERIFY(standing != QLatin1String("fifo") || S_ISFIFO(status.st_mode));
    QVERIFY(standing != QLatin1String("socket") || S_ISSOCK(status.st_mode));
    QVERIFY(standing != QLatin1String("device") || S_ISLNK(status.st_mode));
}

CORVANE_TEST_GUILESS_MAIN(TestNotRegularFilesIntegration)
#include "tst_NotRegularFilesIntegration.moc"
