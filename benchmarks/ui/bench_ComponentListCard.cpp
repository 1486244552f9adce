// The component list card in a real window (QQuickView; run it under `xvfb-run -a`) over the
// real list view model and a component cache that holds every part with a preview picture:
// - addComponentsBatch of 1000 and 5000 parts: the time until every row is validated and the
//   preview round has ended, the longest and the 95th-percentile gap between two frames while
//   the tiles fill in, the longest gap of a 10 ms timer on the GUI thread, how many times the
//   list asked for a re-filter and how long one filter pass over all rows takes;
// - a scroll through the grid of 1000 tiles, one row of tiles per step: the 95th-percentile and
//   the longest frame gap;
// - resident memory with 1000 rows of three previews on screen and after clearing the list.
//
// Usage: xvfb-run -a bench_ComponentListCard [parts...]   (default 1000 5000)

#include "services/component/ComponentService.h"
#include "support/BenchmarkSupport.h"
#include "support/CachedParts.h"
#include "support/TestSupport.h"
#include "support/UiTestEnvironment.h"
#include "viewmodels/ComponentListViewModel.h"

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QByteArray kHost = R"(
import QtQuick
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/components"
import "qrc:/qt/qml/CorvaneUi/src/ui/qml/styles"

Item {
    width: 1200
    height: 800
    Component.onCompleted: {
        ResponsiveHelper.windowWidth = 1200
        ResponsiveHelper.windowHeight = 800
    }
    ComponentListCard {
        objectName: "card"
        x: 20
        y: 20
        width: 1160
        componentListController: componentListViewModel
        exportProgressController: exportProgressViewModel
    }
}
)";

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Frame times of the window, as gaps between two swaps.
class FrameMeter
{
public:
    explicit FrameMeter(QQuickWindow *window)
    {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] { m_swaps.append(m_clock.nsecsElapsed()); }, Qt::DirectConnection);
        m_clock.start();
    }

    void reset() { m_swaps.clear(); }
    int frames() const { return m_swaps.size(); }

    // The longest and the 95th-percentile gap in milliseconds.
    QPair<double, double> gaps() const
    {
        QList<double> gaps;
        for (int i = 1; i < m_swaps.size(); ++i)
            gaps.append((m_swaps.at(i) - m_swaps.at(i - 1)) / 1e6);
        if (gaps.isEmpty())
            return {0, 0};
        std::sort(gaps.begin(), gaps.end());
        const int at = qMin(int(gaps.size() * 0.95), int(gaps.size()) - 1);
        return {gaps.last(), gaps.at(at)};
    }

private:
    QElapsedTimer m_clock;
    QList<qint64> m_swaps;
};

// The longest wait of a 10 ms timer on the GUI thread while it runs.
class TimerMeter
{
public:
    TimerMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

class Bench
{
public:
    Bench(UiTestEnvironment &environment, QQuickView &view, QQuickItem *card)
        : m_environment(environment)
        , m_frames(&view)
        , m_listView(card->findChild<QQuickItem *>(QStringLiteral("componentListView")))
        , m_grid(card->findChild<QQuickItem *>(QStringLiteral("componentGrid")))
    {}

    bool ready() const { return m_listView && m_grid; }

    bool batch(int count, int firstNumber)
    {
        ComponentListViewModel *list = m_environment.componentList();
        list->clearComponentList();
        runEventsFor(500);
        QElapsedTimer fill;
        fill.start();
        const QStringList parts = cacheSavedPartCopies(count, firstNumber, true);
        const double fillSeconds = fill.nsecsElapsed() / 1e9;

        int refilterRequests = 0;
        const QMetaObject::Connection counting =
            QObject::connect(list, &ComponentListViewModel::filteredCountChanged, list,
                             [&refilterRequests] { ++refilterRequests; });
        QElapsedTimer clock;
        m_frames.reset();
        m_timer.start();
        clock.start();
        list->addComponentsBatch(parts);
        const bool validated = waitFor(
            [&] { return list->componentCount() == count && list->validCount() == count; }, 600000);
        const qint64 validatedMs = clock.elapsed();
        const bool previewsDone = waitFor([&] { return list->previewReadyHint(); }, 600000);
        const qint64 previewsMs = clock.elapsed();
        const bool shown =
            waitFor([&] { return m_grid->property("count").toInt() == count; }, 60000);
        const qint64 shownMs = clock.elapsed();
        const qint64 timerGap = m_timer.stop();
        const auto gaps = m_frames.gaps();
        const int frames = m_frames.frames();
        QObject::disconnect(counting);

        QElapsedTimer pass;
        pass.start();
        QMetaObject::invokeMethod(m_listView, "updateFilter");
        const double passMs = pass.nsecsElapsed() / 1e6;
        m_listView->setProperty("searchText", QStringLiteral("C 1"));
        pass.restart();
        QMetaObject::invokeMethod(m_listView, "updateFilter");
        const double searchPassMs = pass.nsecsElapsed() / 1e6;
        m_listView->setProperty("searchText", QString());
        QMetaObject::invokeMethod(m_listView, "updateFilter");
        runEventsFor(200);

        out() << QStringLiteral("\n== addComponentsBatch of %1 cached parts in the card ==\n")
                     .arg(count);
        out() << QStringLiteral("cache filled in %1 s\n").arg(fillSeconds, 0, 'f', 2);
        out() << QStringLiteral("every row valid after %1 ms, preview round over after %2 ms, "
                                "grid shows every row after %3 ms\n")
                     .arg(validatedMs)
                     .arg(previewsMs)
                     .arg(shownMs);
        out() << QStringLiteral("%1 frames; frame gap longest %2 ms, 95th percentile %3 ms; "
                                "longest 10 ms timer gap %4 ms\n")
                     .arg(frames)
                     .arg(gaps.first, 0, 'f', 1)
                     .arg(gaps.second, 0, 'f', 1)
                     .arg(timerGap);
        out() << QStringLiteral("%1 re-filter requests (filteredCountChanged); one filter pass "
                                "over %2 rows: %3 ms, with a search text: %4 ms\n")
                     .arg(refilterRequests)
                     .arg(count)
                     .arg(passMs, 0, 'f', 1)
                     .arg(searchPassMs, 0, 'f', 1);
        out().flush();
        return validated && previewsDone && shown;
    }

    // Scrolls the grid from top to bottom one row of tiles per step, a step every 16 ms.
    bool flick()
    {
        const qreal rowHeight = m_grid->property("cellHeight").toReal();
        const qreal end = m_grid->property("contentHeight").toReal() - m_grid->height();
        const int count = m_grid->property("count").toInt();
        m_grid->setProperty("contentY", 0);
        runEventsFor(300);
        m_frames.reset();
        m_timer.start();
        QElapsedTimer clock;
        clock.start();
        qreal y = 0;
        QTimer step;
        step.setInterval(16);
        QObject::connect(&step, &QTimer::timeout, &step, [&] {
            y = qMin(end, y + rowHeight);
            m_grid->setProperty("contentY", y);
        });
        step.start();
        const bool reached = waitFor([&] { return y >= end; }, 120000);
        step.stop();
        runEventsFor(100);
        const qint64 ms = clock.elapsed();
        const qint64 timerGap = m_timer.stop();
        const auto gaps = m_frames.gaps();
        out() << QStringLiteral("\n== scroll through %1 tiles (%2 px in steps of %3 px) ==\n")
                     .arg(count)
                     .arg(end, 0, 'f', 0)
                     .arg(rowHeight, 0, 'f', 0);
        out() << QStringLiteral("%1 ms, %2 frames; frame gap 95th percentile %3 ms, longest %4 "
                                "ms; longest 10 ms timer gap %5 ms\n")
                     .arg(ms)
                     .arg(m_frames.frames())
                     .arg(gaps.second, 0, 'f', 1)
                     .arg(gaps.first, 0, 'f', 1)
                     .arg(timerGap);
        out().flush();
        return reached;
    }

    // Three previews a row, as the service hands them over, then the list cleared.
    void memory()
    {
        ComponentListViewModel *list = m_environment.componentList();
        const QStringList parts = list->getAllComponentIds();
        const qint64 before = residentKiB();
        for (const QString &part : parts) {
            QStringList encoded;
            for (int i = 0; i < 3; ++i)
                encoded << QString::fromLatin1(previewPicture(i).toBase64());
            emit m_environment.componentService()->previewImagesReady(part, encoded);
        }
        runEventsFor(1000);
        flickQuietly();
        const qint64 withPreviews = residentKiB();
        list->clearComponentList();
        runEventsFor(1500);
        const qint64 cleared = residentKiB();
        out() << QStringLiteral("\n== resident memory, %1 rows ==\n").arg(parts.size());
        out() << QStringLiteral("before the previews %1 MiB, with three previews a row on "
                                "screen %2 MiB, after clearing the list %3 MiB\n")
                     .arg(before / 1024.0, 0, 'f', 1)
                     .arg(withPreviews / 1024.0, 0, 'f', 1)
                     .arg(cleared / 1024.0, 0, 'f', 1);
        out().flush();
    }

private:
    // A 900 x 900 JPEG picture of its own for each seed, about the size of a catalogue preview.
    static QByteArray previewPicture(int seed)
    {
        static QByteArray pictures[3];
        if (pictures[seed].isEmpty()) {
            QImage image(900, 900, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((seed * 97) % 360, 140, 220));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPG", 85);
            pictures[seed] = bytes;
        }
        return pictures[seed];
    }

    void flickQuietly()
    {
        const qreal end = m_grid->property("contentHeight").toReal() - m_grid->height();
        for (qreal y = 0; y <= end; y += m_grid->height()) {
            m_grid->setProperty("contentY", y);
            runEventsFor(20);
        }
    }

    UiTestEnvironment &m_environment;
    FrameMeter m_frames;
    TimerMeter m_timer;
    QQuickItem *m_listView;
    QQuickItem *m_grid;
};

} // namespace

int main(int argc, char *argv[])
{
    isolateHome();
    // Frames are swapped on the GUI thread, so the meters see the same clock as the timer.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false\n"
                                                    "default.warning=false"));
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << qMax(1, QString::fromLocal8Bit(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {1000, 5000};

    UiTestEnvironment environment;
    QString error;
    if (!environment.start(&error)) {
        std::fprintf(stderr, "bench_ComponentListCard: cannot set up the services: %s\n",
                     qPrintable(error));
        return 1;
    }
    QQuickView view;
    environment.publishTo(view.engine());
    QQmlComponent component(view.engine());
    component.setData(kHost, QUrl(QStringLiteral("qrc:/bench/Host.qml")));
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem *>(component.create()));
    if (!host) {
        std::fprintf(stderr, "bench_ComponentListCard: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    host->setParentItem(view.contentItem());
    view.resize(1200, 800);
    view.show();
    QQuickItem *card = host->findChild<QQuickItem *>(QStringLiteral("card"));
    Bench bench(environment, view, card);
    if (!card || !bench.ready()) {
        std::fprintf(stderr, "bench_ComponentListCard: the card's grid is missing\n");
        return 1;
    }
    out() << QStringLiteral("bench_ComponentListCard: %1 CPU cores, platform %2\n")
                 .arg(QThread::idealThreadCount())
                 .arg(QGuiApplication::platformName());

    bool ok = true;
    int firstNumber = 8000000;
    for (int count : std::as_const(counts)) {
        ok = bench.batch(count, firstNumber) && ok;
        firstNumber += count;
        if (count == counts.first())
            ok = bench.flick() && ok;
        // Three previews of catalogue size take about 0.6 MiB a row.
        if (count <= 1000)
            bench.memory();
    }
    host.reset();
    return ok ? 0 : 1;
}
