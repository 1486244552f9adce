#pragma once

#include "utils/RunStop.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace Corvane {

// The lines the window's runs say through their stop (RunStop::report): what a wait of the run
// waits for once it lasts a second (another run's commit, a library table, a part's data from
// the network), and what it left at the stop. The reporter is called from whichever thread
// waits; the lines are handed over to this object's thread (the GUI thread) in the order said,
// and kept as they were made (catalogue messages with their arguments), for the status line to
// say in the language of the moment.
//
// A line said after markStopped() is one of what the run left; one said before, a wait's. Lives
// on the GUI thread; a line said after this object went is only logged.
class RunStopLines : public QObject
{
    Q_OBJECT

public:
    // Keeps the lines of `stop` (and of its children that have no reporter of their own).
    explicit RunStopLines(const RunStop &stop, QObject *parent = nullptr);
    ~RunStopLines() override;

    RunStop stop() const { return m_stop; }

    // A run begins: forgets the lines of the one before.
    void clear();
    // The run was stopped: lines said from now on tell what it left.
    void markStopped();

    // The lines said before the stop, and those said after it, each once, in order.
    QStringList waitingLines() const { return m_waiting; }
    QStringList leftLines() const { return m_left; }

signals:
    void linesChanged();

private:
    struct Inbox;
    void take(const QString &line);

    RunStop m_stop;
    std::shared_ptr<Inbox> m_inbox;
    bool m_stopped = false;
    QStringList m_waiting;
    QStringList m_left;
};

} // namespace Corvane
