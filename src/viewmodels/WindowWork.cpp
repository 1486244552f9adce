#include "viewmodels/WindowWork.h"

#include "export/core/ExportMessageText.h"
#include "viewmodels/RunStopLines.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QThread>

namespace Corvane {

WindowWork::WindowWork(const RunStop &windowStop, QObject *parent)
    : QObject(parent)
    , m_windowStop(windowStop)
    , m_lines(new RunStopLines(windowStop.child(), this))
{
    connect(m_lines, &RunStopLines::linesChanged, this, &WindowWork::linesChanged);
}

WindowWork::~WindowWork()
{
    finish();
}

QString WindowWork::kindText(Kind kind)
{
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("WindowWork", "正在完成被中断的转换留下的提交..."),
        QT_TRANSLATE_NOOP("WindowWork", "正在按磁盘上限整理元件缓存..."),
        QT_TRANSLATE_NOOP("WindowWork", "正在将元件缓存移入回收站..."),
    };
    return QCoreApplication::translate("WindowWork", texts[static_cast<int>(kind)]);
}

void WindowWork::run(Kind kind, const Step &step)
{
    for (Queued &queued : m_queue) {
        if (queued.kind == kind) {
            queued.step = step;
            return;
        }
    }
    const bool wasBusy = isBusy();
    // A new action of the window: what the ones before said is done with.
    if (!wasBusy)
        clearShown();
    m_queue.append({kind, step});
    if (m_thread == nullptr)
        startNext();
    if (!wasBusy)
        emit busyChanged();
}

void WindowWork::startNext()
{
    if (m_thread != nullptr || m_queue.isEmpty())
        return;
    const Queued next = m_queue.takeFirst();
    m_kind = next.kind;
    m_stepStop = m_lines->stop().child();
    m_stepNotices.clear();
    m_thread = QThread::create(
        [this, step = next.step, stop = m_stepStop] { m_stepNotices = step(stop); });
    m_thread->setObjectName(QStringLiteral("WindowWork"));
    connect(m_thread, &QThread::finished, this, &WindowWork::endStep, Qt::QueuedConnection);
    qInfo() << "WindowWork: began" << static_cast<int>(m_kind);
    m_thread->start();
    emit linesChanged();
}

void WindowWork::endStep()
{
    if (m_thread == nullptr)
        return;
    // Joins the step's thread: it has returned (finished), or its waits end at its stop within
    // a step of their poll (finish).
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // What the step said on its way out is handed over before its lines are taken.
    QCoreApplication::sendPostedEvents(m_lines, QEvent::MetaCall);
    // What the step's waits said after its stop is what it left; its notices are kept.
    m_left += m_lines->leftLines();
    for (const QString &notice : std::as_const(m_stepNotices)) {
        if (!m_notices.contains(notice))
            m_notices.append(notice);
    }
    const bool stopped = m_stepStop.isStopRequested();
    qInfo() << "WindowWork: ended" << static_cast<int>(m_kind) << (stopped ? "(stopped)" : "");
    m_lines->clear();
    const Kind kind = m_kind;
    // The notices and what the step left stay said while the next one runs.
    if (!m_windowStop.isStopRequested())
        startNext();
    else
        m_queue.clear();
    emit stepEnded(kind);
    emit linesChanged();
    if (!isBusy())
        emit busyChanged();
}

void WindowWork::stop()
{
    const bool dropped = !m_queue.isEmpty();
    m_queue.clear();
    if (m_thread != nullptr) {
        // Lines said from now on tell what the step left.
        m_lines->markStopped();
        m_stepStop.requestStop();
    }
    if (dropped && !isBusy())
        emit busyChanged();
}

void WindowWork::finish()
{
    stop();
    endStep();
}

void WindowWork::clearShown()
{
    if (m_left.isEmpty() && m_notices.isEmpty())
        return;
    m_left.clear();
    m_notices.clear();
    emit linesChanged();
}

QStringList WindowWork::shownLines() const
{
    QStringList lines;
    if (m_thread != nullptr) {
        lines << kindText(m_kind);
        for (const QString &line : m_lines->waitingLines())
            lines << exportMessageText(line);
    }
    for (const QString &line : m_lines->leftLines() + m_left)
        lines << exportMessageText(line);
    for (const QString &notice : m_notices)
        lines << exportNoticeText(notice);
    lines.removeDuplicates();
    return lines;
}

} // namespace Corvane
