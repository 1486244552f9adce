#include "BenchmarkSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

namespace Corvane::Test {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves objects given to deleteLater() alone (an event loop deletes
        // them when control comes back to it), so without this every delegate a view let go
        // of would live on for the whole benchmark.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void runEventsFor(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace Corvane::Test
