#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/InterruptedRunFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// How long a run may take to end after the signal: far more than it needs (a second at most),
// far less than the fetch and download time-outs it gives up (20 s an attempt, with retries).
constexpr int kEndsWithinMs = 10000;

// A part the cache does not hold: its CAD data is fetched.
const QString kFetchedPart = QStringLiteral("C1002");
// A part the cache holds without its 3D model: the model is downloaded.
const QString kModelPart = QStringLiteral("C2040");

QString signalName(int signalNumber)
{
    return signalNumber == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}

// The lines of a wait for the network, in the run's language: what it waits for, and what it
// left at the stop.
struct WaitLines
{
    QString waiting;
    QString left;
};

WaitLines waitLines(const QString &kind, const QString &language)
{
    const bool english = language == QLatin1String("en");
    if (kind == QLatin1String("cad"))
        return english ? WaitLines{QStringLiteral("Waiting for easyeda.com to send the CAD data "
                                                  "of part %1"),
                                   QStringLiteral("Stopped waiting for the CAD data of part %1 "
                                                  "(from easyeda.com): the part was not converted")}
                       : WaitLines{QStringLiteral("正在等待 easyeda.com 发来元器件 %1 的 CAD 数据"),
                                   QStringLiteral("已停止等待元器件 %1 的 CAD 数据（来自 "
                                                  "easyeda.com）：该元器件未转换")};
    return english
               ? WaitLines{QStringLiteral("Waiting for modules.easyeda.com to send the 3D model "
                                          "(OBJ) of part %1"),
                           QStringLiteral("Stopped waiting for the 3D model (OBJ, from "
                                          "modules.easyeda.com) of part %1: the model was not "
                                          "written")}
               : WaitLines{
                     QStringLiteral("正在等待 modules.easyeda.com 发来元器件 %1 的 3D 模型（OBJ）"),
                     QStringLiteral("已停止等待元器件 %1 的 3D 模型（OBJ，来自 "
                                    "modules.easyeda.com）：该模型未写入")};
}

} // namespace

// A console conversion whose fetch of a part's CAD data or download of a part's 3D model waits
// on a network that does not answer (a proxy that takes the connection and says nothing), through
// the real `corvane`: past a second it names the part it waits for, once; at SIGINT or SIGTERM it
// ends within a moment, says what it left and ends by the signal. The attempts of a fetch are one
// wait, said once.
class TestNetworkWaits : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalEndsAWaitForTheNetwork_data();
    void signalEndsAWaitForTheNetwork();
    void quietRunSaysNoWait();
    void retriedFetchIsOneWait();

private:
    // The console environment with every request sent to `proxy`.
    QProcessEnvironment proxiedEnvironment(const QString &proxy) const;
    // The arguments of a conversion of `part` into `output`, in `language`.
    QStringList conversionOf(const QString &part, const QString &output, const QString &language,
                             bool models) const;

    // Takes the connections of the runs and never answers them.
    QTcpServer m_silentProxy;
};

void TestNetworkWaits::initTestCase()
{
    prepareCache();
    QVERIFY(m_silentProxy.listen(QHostAddress::LocalHost));
}

QProcessEnvironment TestNetworkWaits::proxiedEnvironment(const QString &proxy) const
{
    QProcessEnvironment environment = consoleEnvironment(home());
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.insert(QString::fromLatin1(name), proxy);
    for (const char *name : {"no_proxy", "NO_PROXY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

QStringList TestNetworkWaits::conversionOf(const QString &part, const QString &output,
                                           const QString &language, bool models) const
{
    QStringList arguments{QStringLiteral("convert"),     QStringLiteral("component"),
                          QStringLiteral("-c"),          part,
                          QStringLiteral("-o"),          output,
                          QStringLiteral("--lib-name"),  QStringLiteral("M"),
                          QStringLiteral("--cache-dir"), m_cache,
                          QStringLiteral("--language"),  language};
    if (models)
        arguments << QStringLiteral("--3d-model");
    return arguments;
}

void TestNetworkWaits::signalEndsAWaitForTheNetwork_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("language");
    for (const char *kind : {"cad", "model"}) {
        QTest::addRow("%s, SIGINT, English", kind) << kind << int(SIGINT) << "en";
        QTest::addRow("%s, SIGTERM, English", kind) << kind << int(SIGTERM) << "en";
        QTest::addRow("%s, SIGINT, Chinese", kind) << kind << int(SIGINT) << "zh_CN";
        QTest::addRow("%s, SIGTERM, Chinese", kind) << kind << int(SIGTERM) << "zh_CN";
    }
}

void TestNetworkWaits::signalEndsAWaitForTheNetwork()
{
    QFETCH(QString, kind);
    QFETCH(int, signalNumber);
    QFETCH(QString, language);
    const bool models = kind == QLatin1String("model");
    const QString part = models ? kModelPart : kFetchedPart;
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString shownOutput = QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath());

    QProcess run;
    run.setProcessEnvironment(
        proxiedEnvironment(QStringLiteral("http://127.0.0.1:%1").arg(m_silentProxy.serverPort())));
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(corvaneExecutable(), conversionOf(part, output, language, models));
    QVERIFY(run.waitForStarted(30000));

    const WaitLines lines = waitLines(kind, language);
    QByteArray out;
    QVERIFY2(awaitOutput(run, lines.waiting.arg(part), &out), out.constData());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(run.processId()), signalNumber), 0);
    const bool ended = run.waitForFinished(kEndsWithinMs);
    out += run.readAllStandardOutput();
    if (!ended) {
        run.kill();
        run.waitForFinished(30000);
    }
    QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after %2:\n%3")
                                   .arg(clock.elapsed())
                                   .arg(signalName(signalNumber), QString::fromUtf8(out))));
    // Ended by the signal itself, as a shell loop around the program expects.
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);
    QCOMPARE(run.exitCode(), signalNumber);

    const QString said = converterLines(out);
    // One line for the wait, however many attempts it made.
    QCOMPARE(said.count(lines.waiting.arg(part)), 1);
    QVERIFY2(said.contains(lines.left.arg(part)), qPrintable(said));
    const QString nothingCommitted =
        language == QLatin1String("en")
            ? QStringLiteral("Conversion interrupted by %1 before its libraries were committed; "
                             "the libraries in %2 are as they were")
            : QStringLiteral("转换已被 %1 中断：库尚未提交，%2 中的库保持原样");
    QVERIFY2(said.contains(nothingCommitted.arg(signalName(signalNumber), shownOutput)),
             qPrintable(said));
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/M.kicad_sym")));
}

void TestNetworkWaits::quietRunSaysNoWait()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString log = work.filePath(QStringLiteral("run.log"));
    QProcess run;
    run.setProcessEnvironment(
        proxiedEnvironment(QStringLiteral("http://127.0.0.1:%1").arg(m_silentProxy.serverPort())));
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(corvaneExecutable(), conversionOf(kFetchedPart, work.filePath(QStringLiteral("lib")),
                                                QStringLiteral("en"), false)
                                       << QStringLiteral("-q") << QStringLiteral("--log-level")
                                       << QStringLiteral("info") << QStringLiteral("--log-file")
                                       << log);
    QVERIFY(run.waitForStarted(30000));
    // The log has the wait's line (in English) once the run would have said it.
    const QByteArray waiting =
        waitLines(QStringLiteral("cad"), QStringLiteral("en")).waiting.arg(kFetchedPart).toUtf8();
    QByteArray out;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     out += run.readAllStandardOutput();
                     QFile file(log);
                     return file.open(QIODevice::ReadOnly) && file.readAll().contains(waiting);
                 },
                 120000),
             out.constData());
    QCOMPARE(::kill(pid_t(run.processId()), SIGINT), 0);
    QVERIFY(run.waitForFinished(kEndsWithinMs));
    out += run.readAllStandardOutput() + run.readAllStandardError();
    QVERIFY2(!out.contains("Waiting for") && !out.contains("Stopped waiting"), out.constData());
}

void TestNetworkWaits::retriedFetchIsOneWait()
{
    // A proxy where nothing listens refuses every attempt at once; the fetch tries again after
    // a second and more (its back-off), and then fails: one wait, said once, and as no stop
    // ended it, nothing said of what it left.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    ProgramRun convert;
    convert.program = corvaneExecutable();
    convert.arguments = conversionOf(kFetchedPart, work.filePath(QStringLiteral("lib")),
                                     QStringLiteral("en"), false);
    convert.environment = proxiedEnvironment(QStringLiteral("http://127.0.0.1:9"));
    const ChildRun run = runProgram(convert);
    QCOMPARE(run.exitCode, 1);
    const QString said = converterLines(run.standardOutput);
    const WaitLines lines = waitLines(QStringLiteral("cad"), QStringLiteral("en"));
    QCOMPARE(said.count(lines.waiting.arg(kFetchedPart)), 1);
    QVERIFY2(!said.contains(QStringLiteral("Stopped waiting")), qPrintable(said));
}

CORVANE_TEST_GUILESS_MAIN(TestNetworkWaits)

#include "tst_NetworkWaits.moc"
