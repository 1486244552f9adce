#include "support/CacheTestSupport.h"
#include "support/ConsoleProgram.h"
#include "support/InterruptedRunFixture.h"
#include "support/TestSupport.h"

#include "utils/AtomicFileWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

// A debug run (`-d`) whose dump of a part cannot be written, through the real `corvane`: the
// file's lock is held by another writer (this test). The failure is said, in the run's
// language, and the run does not end as a success; while it waits for the lock it says so, and
// a signal ends that wait.
class TestDebugDumpFailure : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heldDumpFailsThePart_data();
    void heldDumpFailsThePart();
    void signalEndsTheWaitForTheDump_data();
    void signalEndsTheWaitForTheDump();

private:
    // A debug conversion of the first parts into the folder "lib" of a work folder, whose dump
    // of C8545's symbol.json another writer (this test) holds the lock of.
    struct HeldDump
    {
        QTemporaryDir work;
        QString output = work.filePath(QStringLiteral("lib"));
        QString dump = output + QStringLiteral("/debug/C8545/symbol.json");
        QLockFile other{AtomicFileWriter::lockPath(dump)};
    };

    static void addLanguageRows();
    // Makes the folder of the dump and takes its lock; the arguments of the conversion in
    // `language` into `convert`.
    void holdDump(HeldDump &held, const QString &language, QStringList *convert) const;
    // Starts the conversion `arguments` in `environment`, reading nothing; false when it did not
    // start.
    static bool startConversion(QProcess &run, const QProcessEnvironment &environment,
                                const QStringList &arguments);
};

void TestDebugDumpFailure::initTestCase()
{
    prepareCache();
}

void TestDebugDumpFailure::addLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::addRow("English") << "en";
    QTest::addRow("Chinese") << "zh_CN";
}

void TestDebugDumpFailure::holdDump(HeldDump &held, const QString &language,
                                    QStringList *convert) const
{
    QVERIFY(QDir().mkpath(QFileInfo(held.dump).path()));
    QVERIFY(held.other.tryLock(0));
    *convert = conversion(held.work.path(), QStringLiteral("parts"), kFirstParts, held.output,
                          {QStringLiteral("-d")});
    (*convert)[convert->indexOf(QStringLiteral("--language")) + 1] = language;
}

bool TestDebugDumpFailure::startConversion(QProcess &run, const QProcessEnvironment &environment,
                                           const QStringList &arguments)
{
    run.setProcessEnvironment(environment);
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(corvaneExecutable(), arguments);
    return run.waitForStarted(30000);
}

void TestDebugDumpFailure::heldDumpFailsThePart_data()
{
    addLanguageRows();
}

// The lock of C8545's symbol.json is held throughout (the run gives up at once): C8545 fails,
// said with the file, and the run exits 1; C2040 is converted.
void TestDebugDumpFailure::heldDumpFailsThePart()
{
    QFETCH(QString, language);
    HeldDump held;
    QStringList convert;
    holdDump(held, language, &convert);
    if (QTest::currentTestFailed())
        return;
    QProcessEnvironment environment = consoleEnvironment(home());
    environment.insert(QStringLiteral("CORVANE_TEST_DEBUG_LOCK_WAIT_MS"), QStringLiteral("0"));
    QProcess run;
    QVERIFY(startConversion(run, environment, convert));
    QVERIFY(run.waitForFinished(300000));
    const QString said =
        QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());

    const bool english = language == QLatin1String("en");
    const QString failure =
        (english ? QStringLiteral("Could not write the debug data of C8545 to %1: another writer "
                                  "held its lock throughout")
                 : QStringLiteral("无法写入 C8545 的调试数据 %1：另一个写入者一直持有它的锁"))
            .arg(QDir::toNativeSeparators(QFileInfo(held.dump).absoluteFilePath()));
    const QString counts = english ? QStringLiteral("Conversion completed: 1 succeeded, 1 failed")
                                   : QStringLiteral("转换完成: 成功 1, 失败 1");
    QVERIFY2(said.contains(failure), qPrintable(said));
    QVERIFY2(said.contains(counts), qPrintable(said));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(held.dump));
    // The other part's dump is whole.
    QVERIFY(QFileInfo(held.output + QStringLiteral("/debug/C2040/symbol.json")).size() > 0);
}

void TestDebugDumpFailure::signalEndsTheWaitForTheDump_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("language");
    QTest::addRow("SIGINT, English") << int(SIGINT) << "en";
    QTest::addRow("SIGTERM, Chinese") << int(SIGTERM) << "zh_CN";
}

// With its usual wait, the run says what it waits for once that lasts, and a signal ends the
// wait: what was left is said, and the run ends by the signal.
void TestDebugDumpFailure::signalEndsTheWaitForTheDump()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, language);
    HeldDump held;
    QStringList convert;
    holdDump(held, language, &convert);
    if (QTest::currentTestFailed())
        return;
    QProcess run;
    QVERIFY(startConversion(run, consoleEnvironment(home()), convert));

    const bool english = language == QLatin1String("en");
    const QString shown = QDir::toNativeSeparators(QFileInfo(held.dump).absoluteFilePath());
    const QString waiting =
        (english ? QStringLiteral("Waiting for another writer of %1 to let it go")
                 : QStringLiteral("正在等待 %1 的另一个写入者放开它"))
            .arg(shown);
    const QString left =
        (english ? QStringLiteral("Stopped waiting for another writer of %1: the file was not "
                                  "written")
                 : QStringLiteral("已停止等待 %1 的另一个写入者：该文件未写入"))
            .arg(shown);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // The converter's own lines: with -d the log reaches the console too, in English.
    while (!converterLines(out += run.readAllStandardOutput()).contains(waiting)) {
        QVERIFY2(run.state() == QProcess::Running && !clock.hasExpired(120000), out.constData());
        run.waitForReadyRead(1000);
    }
    QCOMPARE(::kill(pid_t(run.processId()), signalNumber), 0);
    QVERIFY(run.waitForFinished(120000));
    out += run.readAllStandardOutput();
    QVERIFY2(converterLines(out).contains(left), out.constData());
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);
    QCOMPARE(run.exitCode(), signalNumber);
    QVERIFY(!QFileInfo::exists(held.dump));
}

CORVANE_TEST_GUILESS_MAIN(TestDebugDumpFailure)

#include "tst_DebugDumpFailure.moc"
