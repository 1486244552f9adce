#pragma once

#include <QStringList>

namespace Corvane {

// The threads of this process as the kernel lists them.
//
// QThread::wait() returns once a thread has finished its run, but the system thread goes on a
// moment longer: it runs the destructors of its thread-local data (OpenSSL's among them), and
// those free state that OpenSSL also frees when the process exits. A program whose exit handlers
// begin in that moment frees one block twice. So the threads that use TLS register their names
// here, and the end of every program of ours waits, once they are stopped, until they have left
// the process.
class ProcessThreads
{
public:
    // Threads of this name are waited for at the end of the program. Qt gives a QThread's
    // object name to its system thread.
    static void waitAtExitFor(const QString &threadName);

    // The other threads of the process whose names were registered (the kernel keeps the first
    // 15 bytes of a name), sorted.
    static QStringList departingThreads();

    // Waits until departingThreads() is empty, for at most `timeoutMs` (-1: without a bound).
    // False when threads are left then; their names go to `left`. True at once where the
    // process's threads cannot be listed.
    static bool waitForDepartures(int timeoutMs, QStringList *left = nullptr);
};

} // namespace Corvane
