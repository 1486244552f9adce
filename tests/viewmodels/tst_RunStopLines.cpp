#include "viewmodels/RunStopLines.h"

#include "viewmodels/ExportProgressViewModel.h"

#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/ParallelExportService.h"
#include "services/export/commit/CommitCheckpoints.h"

#include "support/CacheLockHolder.h"
#include "support/CachedParts.h"
#include "support/ChildProcess.h"
#include "support/ExportProgressFixture.h"
#include "support/LiveCommitInFolder.h"
#include "support/LoopbackHttpsServer.h"
#include "support/QtMessageLog.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr int kRunTimeoutMs = 180000;

// A part neither cached nor answered: its fetch waits on the loopback server.
const QString kWaitingPart = QStringLiteral("C7100006");

void startKicadRun(ExportProgressViewModel &model, const QStringList &ids, const QString &output)
{
    model.startExport(ids, output, QStringLiteral("Lib"), true, true, false, 3, 0, false, false,
                      true, false, false, QString(), QString(), QString(), 0);
}

// The status line's words of a run waiting and stopped, in both languages.
struct Said
{
    QString waitingEn;
    QString waitingZh;
    QString leftEn;
    QString leftZh;
};

} // namespace

// The window's status line shows what a run's waits say through the run's stop, handed over
// from the thread that waits: while the run waits, what it waits for (another run's commit into
// the folder, a part's data from the network); after Stop, what the wait left. Each line is said
// in the language of the moment, and again after a switch.
class TestRunStopLines : public QObject, private ExportProgressFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linesOfAnyThreadReachTheGuiThreadInOrder();
    void lineSaidAfterTheLinesWentIsOnlyLogged();
    void statusShowsTheWaitAndWhatStopLeft_data();
    void statusShowsTheWaitAndWhatStopLeft();
    void lateStopKeepsTheCommittedRunsSuccess();
};

void TestRunStopLines::initTestCase()
{
    startEnvironment();
}

void TestRunStopLines::init()
{
    beginRun();
}

void TestRunStopLines::cleanup()
{
    endRun();
}

void TestRunStopLines::linesOfAnyThreadReachTheGuiThreadInOrder()
{
    RunStopLines lines(RunStop::make());
    const RunStop run = lines.stop().child();
    QThread *waiter = QThread::create([run] {
        run.report(QStringLiteral("first"));
        run.report(QStringLiteral("second"));
        run.report(QStringLiteral("first"));
    });
    waiter->start();
    QVERIFY(waiter->wait(60000));
    delete waiter;
    // Handed over through this thread's event loop.
    QVERIFY(lines.waitingLines().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(lines.waitingLines(),
                              QStringList({QStringLiteral("first"), QStringLiteral("second")}),
                              kRunTimeoutMs);
    lines.markStopped();
    run.report(QStringLiteral("left"));
    QTRY_COMPARE_WITH_TIMEOUT(lines.leftLines(), QStringList{QStringLiteral("left")},
                              kRunTimeoutMs);
    QCOMPARE(lines.waitingLines().size(), 2);
    lines.clear();
    QVERIFY(lines.waitingLines().isEmpty() && lines.leftLines().isEmpty());
}

void TestRunStopLines::lineSaidAfterTheLinesWentIsOnlyLogged()
{
    const RunStop source = RunStop::make();
    RunStop run = RunStop::make();
    {
        RunStopLines lines(source);
        run = lines.stop().child();
    }
    run.report(QStringLiteral("after"));
    QCoreApplication::processEvents();
}

void TestRunStopLines::statusShowsTheWaitAndWhatStopLeft_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another run's commit") << "commit";
    QTest::newRow("a part's data from the network") << "fetch";
    QTest::newRow("another program's change of the cache") << "cache";
}

void TestRunStopLines::statusShowsTheWaitAndWhatStopLeft()
{
    QFETCH(QString, kind);
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage("en", true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });

    const QString folder = QDir::toNativeSeparators(m_output->path());
    const QString pid = QString::number(QCoreApplication::applicationPid());
    std::unique_ptr<LiveCommitInFolder> other;
    std::unique_ptr<CacheLockHolder> holder;
    QStringList ids;
    Said said;
    if (kind == QLatin1String("commit")) {
        QVERIFY(cacheSavedPart("C2040", "C2040"));
        m_env.cache()->waitForPendingSaves();
        other = std::make_unique<LiveCommitInFolder>(m_output->path(), "Other.kicad_sym", "other");
        QVERIFY(other->waitUntilHeld());
        ids = QStringList{QStringLiteral("C2040")};
        said = {QStringLiteral("Waiting for the conversion into %1 (process %2) to finish its "
                               "commit")
                    .arg(folder, pid),
                QStringLiteral("正在等待转换到 %1 的运行（进程 %2）完成其提交").arg(folder, pid),
                QStringLiteral("Stopped waiting for the conversion into %1 (process %2): its "
                               "commit was left as it was")
                    .arg(folder, pid),
                QStringLiteral("已停止等待转换到 %1 的运行（进程 %2）：它的提交保持原样")
                    .arg(folder, pid)};
    } else if (kind == QLatin1String("cache")) {
        // A part that arrives while another program holds the cache: its store waits; a part
        // that never arrives keeps the run going meanwhile. The window gives the cache its
        // stop as it starts.
        m_env.cache()->setStop(m_service->stopSource());
        m_env.server().setRoute(componentsPath("C2040"),
                                HttpResponse::json(savedAnswer("C2040.json")));
        m_env.server().setRoute(componentsPath(kWaitingPart), HttpResponse::hangForever());
        holder = std::make_unique<CacheLockHolder>(m_env.cache()->cacheDirectory());
        QVERIFY(holder->waitUntilHeld());
        ids = QStringList{QStringLiteral("C2040"), kWaitingPart};
        const QString cache = QDir::toNativeSeparators(m_env.cache()->cacheDirectory());
        said = {QStringLiteral("Waiting for another program to finish its change of the "
                               "component cache %1")
                    .arg(cache),
                QStringLiteral("正在等待另一个程序完成对元件缓存 %1 的更改").arg(cache),
                QStringLiteral("Stopped waiting for another program's change of the component "
                               "cache %1: this change was not made")
                    .arg(cache),
                QStringLiteral("已停止等待另一个程序对元件缓存 %1 的更改：本次更改没有进行")
                    .arg(cache)};
    } else {
        m_env.server().setRoute(componentsPath(kWaitingPart), HttpResponse::hangForever());
        ids = QStringList{kWaitingPart};
        const QString host = LoopbackHttpsServer::primaryHost();
        said = {QStringLiteral("Waiting for %1 to send the CAD data of part %2")
                    .arg(host, kWaitingPart),
                QStringLiteral("正在等待 %1 发来元器件 %2 的 CAD 数据").arg(host, kWaitingPart),
                QStringLiteral("Stopped waiting for the CAD data of part %1 (from %2): the part "
                               "was not converted")
                    .arg(kWaitingPart, host),
                QStringLiteral("已停止等待元器件 %1 的 CAD 数据（来自 %2）：该元器件未转换")
                    .arg(kWaitingPart, host)};
    }

    // The export settings start the export as the preload ends, as in the window.
    QObject settings;
    connect(m_service.get(), &ParallelExportService::preloadCompleted, &settings,
            [this] { m_service->startExport(); });
    startKicadRun(*m_model, ids, m_output->path());
    QVERIFY(m_model->isExporting());
    // Said a second into the wait, under the run's status.
    QTRY_VERIFY2_WITH_TIMEOUT(m_model->statusText().contains(said.waitingEn),
                              qPrintable(m_model->statusText()), kRunTimeoutMs);
    QCOMPARE(m_model->statusText().count(said.waitingEn), 1);
    QVERIFY(m_model->isExporting());
    // The waiting line follows a switch of the language.
    languages.setLanguage("zh_CN", true);
    QVERIFY2(m_model->statusText().contains(said.waitingZh), qPrintable(m_model->statusText()));
    QVERIFY(!m_model->statusText().contains(said.waitingEn));

    QSignalSpy cancelled(m_service.get(), &ParallelExportService::cancelled);
    m_model->cancelExport();
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.size(), 1, kRunTimeoutMs);
    QVERIFY(!m_model->isExporting());
    // What the wait left comes from the waiting thread, after the cancel.
    QTRY_VERIFY2_WITH_TIMEOUT(m_model->statusText().contains(said.leftZh),
                              qPrintable(m_model->statusText()), kRunTimeoutMs);
    const QStringList shown = m_model->statusText().split(u'\n');
    QCOMPARE(shown.value(0), QStringLiteral("导出已取消"));
    QVERIFY2(!m_model->statusText().contains(said.waitingZh), qPrintable(m_model->statusText()));
    languages.setLanguage("en", true);
    QVERIFY2(m_model->statusText().startsWith(QStringLiteral("Export cancelled\n")),
             qPrintable(m_model->statusText()));
    QVERIFY2(m_model->statusText().contains(said.leftEn), qPrintable(m_model->statusText()));
    QCOMPARE(m_model->statusText().count(said.leftEn), 1);

    // The next run starts with a status of its own.
    if (other)
        QVERIFY(other->finish());
    if (holder) {
        // The store the Stop ended was not made.
        QCOMPARE(holder->letGo(), QByteArray("clean\n"));
        m_env.cache()->setStop(RunStop::make());
    }
    m_env.server().setRoute(componentsPath(kWaitingPart), HttpResponse::text(404));
    startKicadRun(*m_model, ids, m_output->path());
    QVERIFY2(!m_model->statusText().contains(said.leftEn), qPrintable(m_model->statusText()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->isExporting(), kRunTimeoutMs);
}

static int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String(CacheLockHolder::kScenario))
        return CacheLockHolder::holdScenario();
    return 3;
}

// A Stop that reaches the window once the run's libraries are committed, before the run's end
// (the window was busy), cuts nothing short: the status says the run completed, as its results
// do, and never "Export cancelled".
void TestRunStopLines::lateStopKeepsTheCommittedRunsSuccess()
{
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage("en", true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();

    // Stop is pressed as the commit lets go of the two libraries (both in place by then).
    const QDir output(m_output->path());
    const QStringList libraries{output.filePath(QStringLiteral("Lib.kicad_sym")),
                                output.filePath(QStringLiteral("Lib.pretty"))};
    ExportProgressViewModel *model = m_model.get();
    std::atomic<bool> stopQueued{false};
    CommitCheckpoints::setForTesting([model, libraries, &stopQueued](const QString &point) {
        if (point != QLatin1String("output-journal-released") ||
            !std::all_of(libraries.cbegin(), libraries.cend(),
                         [](const QString &path) { return QFileInfo::exists(path); }) ||
            stopQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            model, [model] { model->cancelExport(); }, Qt::QueuedConnection);
    });
    const auto noStop = qScopeGuard([] { CommitCheckpoints::setForTesting({}); });

    QObject settings;
    connect(m_service.get(), &ParallelExportService::preloadCompleted, &settings,
            [this] { m_service->startExport(); });
    startKicadRun(*m_model, {QStringLiteral("C2040")}, m_output->path());
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->isExporting(), kRunTimeoutMs);
    QVERIFY(stopQueued);
    QVERIFY(!m_model->hasCancelledExport());
    QVERIFY(m_model->hasCompletedExport());
    QCOMPARE(m_model->successCount(), 1);
    QCOMPARE(m_model->failureCount(), 0);
    QVERIFY2(m_model->statusText().startsWith(QStringLiteral("Export completed successfully")),
             qPrintable(m_model->statusText()));
    QVERIFY(!m_model->statusText().contains(QStringLiteral("Export cancelled")));
}

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestRunStopLines)

#include "tst_RunStopLines.moc"
