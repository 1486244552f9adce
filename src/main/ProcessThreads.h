#pragma once

#include <QStringList>

namespace Corvane {

// The threads of this process as the kernel lists them.
//
// QThread::wait() returns once a thread has finished its run, but the system thread goes on a
// moment longer: it runs the destructors of its thread-local data (OpenSSL's, glib's, Qt's own),
// and those free state that the libraries also free when the process exits. A program whose
// exit handlers begin in that moment can free one block twice. So the end of every program of
// ours waits here, once its threads are stopped, until they have left the process.
class ProcessThreads
{
public:
    // The other threads of the process that are expected to end before it does, by name. Left
    // out: threads that system libraries keep until the process ends (glib's, D-Bus's, the
    // worker threads of OpenMP and a sanitizer, which carry the program's own name).
    static QStringList endingThreads();

    // Waits until endingThreads() is empty, for at most `timeoutMs` (-1: without a bound).
    // False when threads are left then; their names go to `left`. True at once where the
    // process's threads cannot be listed.
    static bool waitForEndingThreads(int timeoutMs, QStringList *left = nullptr);
};

} // namespace Corvane
