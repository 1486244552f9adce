#pragma once

#include "utils/RunStop.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace Corvane {

// Turns the interrupt and termination signals of a console run (SIGINT from Ctrl+C, SIGTERM
// from `kill`, a service manager or a shell that ends) into a Qt signal on the thread that
// made the watcher, so that the run can stop the way the window's Stop does: a commit in
// progress finishes or is undone before the program ends.
//
// The handler does nothing but write the signal's number into a pipe (the one thing a signal
// handler may safely do); a socket notifier reads it in the event loop. The first signal is
// handled so; the watcher then gives both signals back to the system, so that a second one
// ends the program at once, as a user who presses Ctrl+C twice expects. While the thread runs
// no event loop the first signal waits in the pipe, and a second one still ends the program.
//
// The handler also stops the watcher's RunStop at once (stop()), so that a run whose thread
// waits (for another run's commit, a lock, a child process) gives up within a moment, without
// the event loop.
//
// One watcher at a time; destruction puts back what was installed before. Where the platform
// has no such signals the watcher does nothing.
class ConsoleSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ConsoleSignalWatcher(QObject *parent = nullptr);
    ~ConsoleSignalWatcher() override;
    ConsoleSignalWatcher(const ConsoleSignalWatcher &) = delete;
    ConsoleSignalWatcher &operator=(const ConsoleSignalWatcher &) = delete;

    // Whether the handlers are in place (false on a platform without them, or when the pipe
    // could not be made).
    bool isActive() const { return m_active; }
    // The first signal received (SIGINT, SIGTERM), 0 while none was.
    int receivedSignal() const { return m_received; }
    // For a thread that ran no event loop while it waited (a start's waits): takes a signal that
    // came meanwhile as the event loop would (received() is emitted, and a second signal ends
    // the program), and gives the first signal received, 0 while none was.
    int takeSignal();
    // Stopped by the first signal, from its handler (before received() is emitted). Each
    // watcher has its own.
    RunStop stop() const { return m_stop; }

    // The exit status a shell gives a program that such a signal ended: 128 + its number
    // (130 for SIGINT, 143 for SIGTERM).
    static int exitCodeFor(int signalNumber);
    // Ends the process by `signalNumber` (SIGINT, SIGTERM) with the system's default action,
    // as a program that did not handle it ends; nothing for 0.
    static void endBySignal(int signalNumber);
    // The signal's name as users know it ("SIGINT", "SIGTERM"), else its number.
    static QString signalName(int signalNumber);

signals:
    // The first signal, delivered once, in the event loop of the watcher's thread.
    void received(int signalNumber);

private:
    void readPipe();
    void restoreHandlers();

    bool m_active = false;
    int m_received = 0;
    RunStop m_stop = RunStop::make();
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace Corvane
