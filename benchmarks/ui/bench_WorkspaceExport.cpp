// The workspace's export in the real window (run it under `xvfb-run -a`): 100 parts of the
// component cache are pasted into the list and exported to KiCad (symbols and footprints) with
// the Start button, several times in one window. For each run it reports how long the click
// held the GUI thread, the longest and the 95th-percentile wait of a 10 ms timer on the GUI
// thread from the click until the results are shown, the frames the window swapped meanwhile
// and the run's total time, each against the 200 ms a window may stop drawing for.
//
// The first run of a process also draws the run's new items for the first time: a software
// renderer (Xvfb's llvmpipe) compiles their shaders on the render thread, which the GUI thread
// waits for at its next frame (300-700 ms). A user's driver keeps compiled shaders on disk
// between starts; the isolated home of the benchmark would start that cache empty every time,
// so Mesa's cache stays in the real home ("~/.cache/corvane-bench-mesa"), and only the very first
// run on a machine pays for the compiling. The first run of the process is reported on its own
// and counts like the others: the exit status is non-zero when any run's longest wait exceeds
// the bound.
//
// Usage: xvfb-run -a bench_WorkspaceExport [parts [runs]]   (default 100 parts, 3 runs)

#include "core/config/ConfigService.h"
#include "services/export/ParallelExportService.h"
#include "viewmodels/ComponentListItemData.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"

#include "support/BenchmarkSupport.h"
#include "support/CachedParts.h"
#include "support/TestSupport.h"
#include "support/WindowTestHarness.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr qint64 kBoundMs = 200;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Every wait of a 10 ms precise timer on the GUI thread while it runs.
class WaitMeter
{
public:
    WaitMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.elapsed();
            m_waits.append(now - m_last);
            m_last = now;
        });
    }

    void start()
    {
        m_waits.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }

    // The longest and the 95th-percentile wait in milliseconds.
    QPair<qint64, qint64> stop()
    {
        m_timer.stop();
        m_waits.append(m_clock.elapsed() - m_last);
        std::sort(m_waits.begin(), m_waits.end());
        const int at = qMin(int(m_waits.size() * 0.95), int(m_waits.size()) - 1);
        return {m_waits.last(), m_waits.at(at)};
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QList<qint64> m_waits;
};

struct RunFigures
{
    qint64 clickMs = 0;
    qint64 longestWaitMs = 0;
    qint64 p95WaitMs = 0;
    int frames = 0;
    qint64 totalMs = 0;
    int succeeded = 0;
};

class Bench
{
public:
    // Starts the services, fills their component cache with `count` parts, opens the window and
    // pastes the parts into its list.
    bool open(int count);
    bool run(RunFigures *figures);

private:
    ComponentListViewModel *list() { return m_harness.environment().componentList(); }
    ExportProgressViewModel *progress() { return m_harness.environment().exportProgress(); }
    bool chooseKicad();
    // Waits until the item is enabled and scrolls the workspace until it is in view.
    bool showItem(QQuickItem *start);

    WindowTestHarness m_harness;
    QStringList m_parts;
    std::atomic<int> m_frames{0};
};

bool Bench::open(int count)
{
    QString error;
    if (!m_harness.start(&error)) {
        std::fprintf(stderr, "bench_WorkspaceExport: %s\n", qPrintable(error));
        return false;
    }
    const QStringList parts = cacheSavedPartCopies(count, 7600000);
    if (parts.size() != count) {
        std::fprintf(stderr, "bench_WorkspaceExport: cannot fill the component cache\n");
        return false;
    }
    m_parts = parts;
    // The single-column layout the window test uses.
    ConfigService::instance()->setWindowState({{QStringLiteral("x"), 20},
                                               {QStringLiteral("y"), 20},
                                               {QStringLiteral("width"), 860},
                                               {QStringLiteral("height"), 1100},
                                               {QStringLiteral("maximized"), false}});
    ExportSettingsViewModel *settings = m_harness.environment().exportSettings();
    settings->setExportModel3D(false);
    settings->setExportPreviewImages(false);
    settings->setExportDatasheet(false);
    QQuickWindow *window = m_harness.openWindow(&error);
    if (!window) {
        std::fprintf(stderr, "bench_WorkspaceExport: %s\n", qPrintable(error));
        return false;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [this] { ++m_frames; }, Qt::DirectConnection);
    // The whole window on the screen, so that a click reaches every part of it.
    const QRect screen = window->screen()->availableGeometry();
    window->setGeometry(screen.x() + 20, screen.y() + 20, 860, qMin(1100, screen.height() - 40));
    // Clicks go to the active window only.
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window, 10000)) {
        std::fprintf(stderr, "bench_WorkspaceExport: the window does not become active\n");
        return false;
    }
    if (!chooseKicad())
        return false;
    // The window's first press only gives it focus: it goes to the output folder field.
    if (QQuickItem *field = m_harness.findItem(QStringLiteral("outputPathInput"));
        field && showItem(field)) {
        const QPointF centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        runEventsFor(200);
    }

    QGuiApplication::clipboard()->setText(parts.join(QLatin1Char('\n')));
    list()->pasteFromClipboard();
    const bool validated = waitFor(
        [&] {
            for (const QString &part : parts) {
                const ComponentListItemData *row = list()->findItem(part);
                if (!row || !row->isValid())
                    return false;
            }
            return true;
        },
        120000);
    if (!validated)
        std::fprintf(stderr, "bench_WorkspaceExport: the parts were not validated\n");
    return validated;
}

bool Bench::chooseKicad()
{
    ExportTargetModel *targets = m_harness.environment().targetModel();
    const QVariantList available = targets->availableTargets();
    for (int i = 0; i < available.size(); ++i) {
        if (available.at(i).toMap().value("displayName").toString().contains("KiCad")) {
            QObject *combo = m_harness.find(QStringLiteral("targetCombo"));
            if (!combo)
                break;
            combo->setProperty("currentIndex", i);
            QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, i));
            return targets->currentIndex() == i;
        }
    }
    std::fprintf(stderr, "bench_WorkspaceExport: KiCad is not offered\n");
    return false;
}

bool Bench::showItem(QQuickItem *start)
{
    if (!waitFor([start] { return start->isVisible() && start->isEnabled(); }, 30000))
        return false;
    QQuickItem *flickable = m_harness.findItem(QStringLiteral("workspaceFlickable"));
    auto *content = flickable ? flickable->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content)
        return false;
    // The window may reach below the screen: the part on the screen is what a click reaches.
    QQuickWindow *window = m_harness.window();
    const qreal shown =
        qMin(qreal(window->height()), qreal(window->screen()->geometry().bottom() - window->y()));
    const qreal top = start->mapToItem(content, QPointF(0, 0)).y();
    const qreal room = flickable->property("contentHeight").toReal() - flickable->height();
    flickable->setProperty("contentY", qBound(0.0, top - shown / 3, qMax(0.0, room)));
    return waitFor(
        [&] {
            return start->mapToScene(QPointF(0, 0)).y() >= 0 &&
                   start->mapToScene(QPointF(0, start->height())).y() <= shown;
        },
        10000);
}

bool Bench::run(RunFigures *figures)
{
    QTemporaryDir output;
    ExportSettingsViewModel *settings = m_harness.environment().exportSettings();
    settings->setOutputPath(output.path());
    QQuickItem *start = m_harness.findItem(QStringLiteral("startExportButton"));
    if (!output.isValid() || !start || !showItem(start)) {
        std::fprintf(stderr, "bench_WorkspaceExport: the Start button cannot be clicked\n");
        return false;
    }
    runEventsFor(500);

    WaitMeter waits;
    QElapsedTimer clock;
    const int framesBefore = m_frames;
    const auto isRunning = [this] {
        return progress()->isExporting() || progress()->hasCompletedExport();
    };
    // The button's own click handler, the one a press and release run: a synthetic press can
    // miss a button that has just scrolled into view.
    clock.start();
    QMetaObject::invokeMethod(start, "clicked");
    figures->clickMs = clock.elapsed();
    waits.start();
    const bool started = waitFor(isRunning, 10000);
    const bool completed =
        started && waitFor([this] { return progress()->hasCompletedExport(); }, 300000);
    // The finished run is published to the tiles and the results card, the rows appearing
    // over a few frames: the measurement ends once the window has settled.
    runEventsFor(1000);
    figures->totalMs = clock.elapsed();
    const QPair<qint64, qint64> waited = waits.stop();
    figures->longestWaitMs = waited.first;
    figures->p95WaitMs = waited.second;
    figures->frames = m_frames - framesBefore;
    figures->succeeded = progress()->successCount();
    if (!started)
        std::fprintf(stderr, "bench_WorkspaceExport: the click did not start an export\n");
    else if (!completed)
        std::fprintf(stderr, "bench_WorkspaceExport: the export did not complete\n");
    return completed && figures->succeeded == m_parts.size();
}

QString against(qint64 ms)
{
    return QStringLiteral("%1 ms (%2 the %3 ms bound)")
        .arg(ms)
        .arg(ms <= kBoundMs ? QStringLiteral("within") : QStringLiteral("OVER"))
        .arg(kBoundMs);
}

void report(const QString &label, const RunFigures &figures)
{
    out()
        << label << QStringLiteral(": %1 of the parts exported\n").arg(figures.succeeded)
        << QStringLiteral("  Start click handled in      %1\n").arg(against(figures.clickMs))
        << QStringLiteral("  longest 10 ms-timer wait    %1\n").arg(against(figures.longestWaitMs))
        << QStringLiteral("  95th-percentile timer wait  %1\n").arg(against(figures.p95WaitMs))
        << QStringLiteral("  frames swapped              %1\n").arg(figures.frames)
        << QStringLiteral("  total time (with 1 s settling) %1 ms\n").arg(figures.totalMs);
    out().flush();
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DIR"))
        qputenv("MESA_SHADER_CACHE_DIR",
                QDir::homePath().toLocal8Bit() + "/.cache/corvane-bench-mesa");
    isolateHome();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false\n"
                                                    "default.warning=false"));
    const int count = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    const int runs = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;

    Bench bench;
    if (!bench.open(count))
        return 1;
    out() << QStringLiteral("bench_WorkspaceExport: %1 parts to KiCad, %2 CPU cores, platform %3\n")
                 .arg(count)
                 .arg(QThread::idealThreadCount())
                 .arg(QGuiApplication::platformName());

    bool ok = true;
    qint64 longestFirst = 0;
    qint64 longestLater = 0;
    for (int run = 0; run <= runs; ++run) {
        RunFigures figures;
        ok = bench.run(&figures) && ok;
        if (run == 0) {
            report(QStringLiteral("first run of the process"), figures);
            longestFirst = figures.longestWaitMs;
        } else {
            report(QStringLiteral("run %1").arg(run), figures);
            longestLater = qMax(longestLater, figures.longestWaitMs);
        }
    }
    out() << QStringLiteral("longest wait of the first run: %1\n").arg(against(longestFirst))
          << QStringLiteral("longest wait of runs 1-%1: %2\n").arg(runs).arg(against(longestLater));
    return ok && qMax(longestFirst, longestLater) <= kBoundMs ? 0 : 1;
}
