#pragma once

#include "utils/RunStop.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QThread;

namespace Corvane {

class RunStopLines;

// What the window does beside its runs that may wait for another program: the start's finish of
// interrupted conversions and its cache trim, Clear Cache, the trim to a new disk limit. Each
// step runs on a thread of its own, one step after the other, never on the GUI thread, with a
// stop of its own below the window's: Stop (stop()) or quitting ends the wait under way, and the
// thread is joined (finish()) before what the steps use goes.
//
// The status line shows, while a step runs, what it does and what its waits say (RunStop::
// report: what it waits for, once that lasts a second); after it, what a stopped step left and
// the notices the steps returned (what the start finished or left of an interrupted conversion),
// until the window's next action or run. Each line is kept as it was made and said in the
// language of the moment (shownLines). Lives on the GUI thread.
class WindowWork : public QObject
{
    Q_OBJECT

public:
    // A step, run off the GUI thread: waits with `stop`, and returns its notices for the user
    // (texts of the catalogue, said as a run's notices are).
    using Step = std::function<QStringList(const RunStop &stop)>;

    // What a step does, as the status line says it while it runs.
    enum class Kind { FinishInterruptedRuns, TrimCache, ClearCache };

    // Steps stop when `windowStop` (the window's, stopped as it quits) does.
    explicit WindowWork(const RunStop &windowStop, QObject *parent = nullptr);
    // finish().
    ~WindowWork() override;

    // Queues `step` after the steps queued before; a step of the same kind that has not begun
    // is replaced (the newest disk limit is the one to trim to).
    void run(Kind kind, const Step &step);
    // A step runs or waits to run.
    bool isBusy() const { return m_thread != nullptr || !m_queue.isEmpty(); }
    // Ends the wait of the step under way (it says what it left) and drops the queued steps.
    void stop();
    // stop(), then joins the thread of the step under way.
    void finish();
    // Forgets what the steps before said (a new action or run of the window begins).
    void clearShown();

    // The lines for the status line in the current language, in order.
    QStringList shownLines() const;
    bool hasShownLines() const { return isBusy() || !m_left.isEmpty() || !m_notices.isEmpty(); }

    // The words of a kind in the current language.
    static QString kindText(Kind kind);

signals:
    void busyChanged();
    void linesChanged();
    // A step has ended (stopped or not), its notices taken.
    void stepEnded(Corvane::WindowWork::Kind kind);

private:
    struct Queued
    {
        Kind kind;
        Step step;
    };

    void startNext();
    void endStep();

    RunStop m_windowStop;
    RunStopLines *m_lines = nullptr;
    QList<Queued> m_queue;
    QThread *m_thread = nullptr;
    Kind m_kind = Kind::TrimCache;
    RunStop m_stepStop = RunStop::make(); // the running step's, replaced for each step
    QStringList m_stepNotices; // written by the step's thread, read once it has been joined
    QStringList m_left;
    QStringList m_notices;
};

} // namespace Corvane
