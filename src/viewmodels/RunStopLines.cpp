#include "viewmodels/RunStopLines.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

namespace Corvane {

// What the reporter reaches from any thread: this object while it lives, guarded so that it
// never goes while a line is handed over to it.
struct RunStopLines::Inbox
{
    QMutex mutex;
    RunStopLines *owner = nullptr;
};

RunStopLines::RunStopLines(const RunStop &stop, QObject *parent)
    : QObject(parent)
    , m_stop(stop)
    , m_inbox(std::make_shared<Inbox>())
{
    m_inbox->owner = this;
    m_stop.setReporter([inbox = m_inbox](const QString &line) {
        QMutexLocker locker(&inbox->mutex);
        if (inbox->owner == nullptr)
            return;
        RunStopLines *owner = inbox->owner;
        QMetaObject::invokeMethod(
            owner, [owner, line] { owner->take(line); }, Qt::QueuedConnection);
    });
}

RunStopLines::~RunStopLines()
{
    {
        QMutexLocker locker(&m_inbox->mutex);
        m_inbox->owner = nullptr;
    }
    m_stop.setReporter({});
}

void RunStopLines::clear()
{
    m_stopped = false;
    if (m_waiting.isEmpty() && m_left.isEmpty())
        return;
    m_waiting.clear();
    m_left.clear();
    emit linesChanged();
}

void RunStopLines::markStopped()
{
    m_stopped = true;
}

void RunStopLines::take(const QString &line)
{
    QStringList &lines = m_stopped ? m_left : m_waiting;
    if (line.isEmpty() || lines.contains(line))
        return;
    lines.append(line);
    emit linesChanged();
}

} // namespace Corvane
