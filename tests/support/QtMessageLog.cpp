/*
 * Records the text of Qt messages in one process-wide list that tests then search. Messages can
 * come from several threads, so the handler and the queries take the same mutex.
 */
#include "QtMessageLog.h"

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace Corvane::Test {

namespace {

QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        // The lock ends before the earlier handler is called, so a message logged from there does
        // not meet a held mutex.
        QMutexLocker locker(&g_mutex);
        g_lines.append(text);
    }
    if (g_previous != nullptr && type != QtDebugMsg)
        g_previous(type, context, text);
}

} // namespace

void QtMessageLog::install()
{
    // A second call would store collect() as its own predecessor, and it would call itself without
    // end.
    g_previous = qInstallMessageHandler(&collect);
}

void QtMessageLog::clear()
{
    QMutexLocker locker(&g_mutex);
    g_lines.clear();
}

bool QtMessageLog::contains(const QString &text)
{
    QMutexLocker locker(&g_mutex);
    for (const QString &line : std::as_const(g_lines)) {
        if (line.contains(text))
            return true;
    }
    return false;
}

int QtMessageLog::countStartingWith(const QString &text)
{
    QMutexLocker locker(&g_mutex);
    int count = 0;
    for (const QString &line : std::as_const(g_lines)) {
        if (line.startsWith(text))
            ++count;
    }
    return count;
}

} // namespace Corvane::Test
