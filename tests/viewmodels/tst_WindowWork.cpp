#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/ParallelExportService.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/WindowWork.h"

#include "support/CacheLockHolder.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ExportTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

// The window's own steps beside its runs (Clear Cache, the trim to a new disk limit) while
// another program holds the component cache's lock: the window's event loop keeps turning, its
// status line says what the step waits for in the language of the moment, Stop ends the wait
// with nothing changed, and quitting ends and joins the step.

namespace {

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String(CacheLockHolder::kScenario))
        return CacheLockHolder::holdScenario();
    return 3;
}

const QString kWaitingEn =
    QStringLiteral("Waiting for another program to finish its change of the component cache %1");
const QString kWaitingZh = QStringLiteral("正在等待另一个程序完成对元件缓存 %1 的更改");
const QString kStoppedEn = QStringLiteral("Stopped waiting for another program's change of the "
                                          "component cache %1: this change was not made");
const QString kStoppedZh =
    QStringLiteral("已停止等待另一个程序对元件缓存 %1 的更改：本次更改没有进行");

// The window's work, on a stop made for it, and the two view models that start its steps and
// show them.
struct WindowViewModels
{
    WindowViewModels()
    {
        progress.setWindowWork(&work);
        settings.setWindowWork(&work);
    }

    const RunStop windowStop = RunStop::make();
    WindowWork work{windowStop};
    ExportProgressViewModel progress{nullptr, nullptr, nullptr};
    ExportSettingsViewModel settings{nullptr};
};

} // namespace

class TestWindowWork : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cacheActionWaitsBesideTheWindow_data();
    void cacheActionWaitsBesideTheWindow();
    void quittingEndsAndJoinsTheStep();
    void folderChangeEndsTheWaitingStep();
    void stepsRunInTurnAndKeepTheirNotices();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_root;
};

void TestWindowWork::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    ConfigService *config = ConfigService::instance();
    config->resetToDefaults();
    config->load(m_temp->filePath(QStringLiteral("config.json")));
    m_root = CacheSafety::normalizePath(makeSandbox(QStringLiteral("cache")));
    QString error;
    QVERIFY2(ComponentCacheService::instance()->setCacheDirectory(m_root, false, &error),
             qPrintable(error));
    LanguageManager::instance()->setLanguage(QStringLiteral("en"), true);
}

void TestWindowWork::cleanup()
{
    LanguageManager::instance()->setLanguage(QStringLiteral("en"), true);
}

void TestWindowWork::cacheActionWaitsBesideTheWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("language");
    for (const char *language : {"en", "zh_CN"}) {
        QTest::addRow("Clear Cache, %s", language) << "clear" << language;
        QTest::addRow("disk limit, %s", language) << "limit" << language;
    }
}

void TestWindowWork::cacheActionWaitsBesideTheWindow()
{
    QFETCH(QString, action);
    QFETCH(QString, language);
    const bool english = language == QLatin1String("en");
    // A part the action would take (the clear) or trim away (a 1 MiB limit keeps it, so its
    // folder's files show that nothing moved).
    ComponentCacheService *cache = ComponentCacheService::instance();
    QVERIFY(cacheSavedComponent(cache, "C8545"));
    const QMap<QString, QByteArray> before = snapshotTree(m_root);

    CacheLockHolder holder(m_root);
    QVERIFY(holder.waitUntilHeld());
    LanguageManager::instance()->setLanguage(language, true);

    WindowViewModels window;
    ExportProgressViewModel &progress = window.progress;
    ExportSettingsViewModel &settings = window.settings;
    QSignalSpy working(&progress, &ExportProgressViewModel::isWindowWorkingChanged);

    // The event loop turns all along: a timer of the GUI thread counts its ticks.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(10);

    if (action == QLatin1String("clear"))
        progress.clearCache();
    else
        settings.setDiskCacheLimitMB(1);
    // The call returns without waiting for the other program.
    QVERIFY(progress.isWindowWorking());
    QVERIFY(progress.startHeld());
    QCOMPARE(working.size(), 1);

    const QString root = QDir::toNativeSeparators(m_root);
    const QString waiting = (english ? kWaitingEn : kWaitingZh).arg(root);
    QTRY_VERIFY_WITH_TIMEOUT(progress.statusText().contains(waiting), 30000);
    const int ticksAtWait = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks > ticksAtWait + 3, 30000);
    const QString doing =
        WindowWork::kindText(action == QLatin1String("clear") ? WindowWork::Kind::ClearCache
                                                              : WindowWork::Kind::TrimCache);
    QVERIFY2(progress.statusText().startsWith(doing), qPrintable(progress.statusText()));
    QVERIFY(progress.showsWindowWork());

    // The line follows a switch of the language.
    const QString other = english ? QStringLiteral("zh_CN") : QStringLiteral("en");
    LanguageManager::instance()->setLanguage(other, true);
    QVERIFY2(progress.statusText().contains((english ? kWaitingZh : kWaitingEn).arg(root)),
             qPrintable(progress.statusText()));
    LanguageManager::instance()->setLanguage(language, true);

    // Stop ends the wait: the action is not made, and the window says what it left. The last
    // run is not touched by a Stop of the window's own step.
    progress.cancelExport();
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isWindowWorking(), 10000);
    QVERIFY(!progress.startHeld());
    QVERIFY(!progress.hasCancelledExport());
    const QString stopped = (english ? kStoppedEn : kStoppedZh).arg(root);
    QTRY_VERIFY2_WITH_TIMEOUT(progress.statusText().contains(stopped),
                              qPrintable(progress.statusText()), 10000);
    QVERIFY(!progress.statusText().contains(waiting));
    QCOMPARE(holder.letGo(), QByteArray("clean\n"));
    QCOMPARE(snapshotTree(m_root), before);
}

void TestWindowWork::quittingEndsAndJoinsTheStep()
{
    CacheLockHolder holder(m_root);
    QVERIFY(holder.waitUntilHeld());
    const RunStop windowStop = RunStop::make();
    auto work = std::make_unique<WindowWork>(windowStop);
    ExportProgressViewModel progress(nullptr, nullptr, nullptr);
    progress.setWindowWork(work.get());
    progress.clearCache();
    const QString waiting = kWaitingEn.arg(QDir::toNativeSeparators(m_root));
    QTRY_VERIFY_WITH_TIMEOUT(progress.statusText().contains(waiting), 30000);

    // Quitting: the window's stop, then the work goes, its step's thread joined.
    windowStop.requestStop();
    work.reset();
    QVERIFY(!progress.isWindowWorking());
    QCOMPARE(holder.letGo(), QByteArray("clean\n"));
}

// A waiting step holds the cache's write lock, which a switch of the cache folder takes: the
// switch ends the step first, and does not wait for the other program.
void TestWindowWork::folderChangeEndsTheWaitingStep()
{
    CacheLockHolder holder(m_root);
    QVERIFY(holder.waitUntilHeld());
    WindowViewModels window;
    ExportProgressViewModel &progress = window.progress;
    ExportSettingsViewModel &settings = window.settings;
    progress.clearCache();
    const QString root = QDir::toNativeSeparators(m_root);
    QTRY_VERIFY_WITH_TIMEOUT(progress.statusText().contains(kWaitingEn.arg(root)), 30000);

    const QString target = CacheSafety::normalizePath(makeSandbox(QStringLiteral("target")));
    QSignalSpy changed(&settings, &ExportSettingsViewModel::cacheDirChanged);
    settings.setCacheDir(target);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(ComponentCacheService::instance()->cacheDirectory(), target);
    QVERIFY(!progress.isWindowWorking());
    QTRY_VERIFY2_WITH_TIMEOUT(progress.statusText().contains(kStoppedEn.arg(root)),
                              qPrintable(progress.statusText()), 10000);
    QCOMPARE(holder.letGo(), QByteArray("clean\n"));
}

void TestWindowWork::stepsRunInTurnAndKeepTheirNotices()
{
    const RunStop windowStop = RunStop::make();
    WindowWork work(windowStop);
    ExportProgressViewModel progress(nullptr, nullptr, nullptr);
    progress.setWindowWork(&work);
    QSignalSpy ended(&work, &WindowWork::stepEnded);

    // The first step holds the second back until it is let go, and the two never overlap.
    QSemaphore gate;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    const auto step = [&](const QString &notice) {
        return [&, notice](const RunStop &) {
            if (++running > 1)
                overlapped = true;
            gate.acquire();
            --running;
            return QStringList{notice};
        };
    };
    work.run(WindowWork::Kind::FinishInterruptedRuns, step(QStringLiteral("first notice")));
    work.run(WindowWork::Kind::TrimCache, step(QStringLiteral("second notice")));
    QVERIFY(work.isBusy());
    QVERIFY(progress.statusText().startsWith(
        WindowWork::kindText(WindowWork::Kind::FinishInterruptedRuns)));
    gate.release(2);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 30000);
    QVERIFY(!overlapped);
    QVERIFY(!work.isBusy());
    // The notices of both steps are shown until the window's next action.
    QCOMPARE(progress.statusText(), QStringLiteral("first notice\nsecond notice"));
    QVERIFY(progress.showsWindowWork());
    work.clearShown();
    QVERIFY(!progress.showsWindowWork());
}

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_MAIN(TestWindowWork)
#include "tst_WindowWork.moc"
