#include "cli/ConsoleSignalWatcher.h"

#include <QDebug>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif

namespace Corvane {

#ifdef Q_OS_UNIX

namespace {

// The pipe of the one watcher, and what each signal did before it.
int signalPipe[2] = {-1, -1};
// The stop flag of the one watcher (a lock-free atomic, which the handler may set).
std::atomic<std::atomic<bool> *> watcherStopFlag{nullptr};
struct sigaction previousInterrupt;
struct sigaction previousTerminate;
bool handlersInstalled = false;

extern "C" void writeSignalToPipe(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal for the event loop; nothing else may be done here.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    // After the write: whoever sees the stop finds the signal in the pipe.
    if (std::atomic<bool> *flag = watcherStopFlag.load())
        flag->store(true);
    errno = savedErrno;
}

bool makeSignalPipe()
{
    if (::pipe(signalPipe) != 0)
        return false;
    for (int fd : signalPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void closeSignalPipe()
{
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// The handler resets itself when it runs (SA_RESETHAND): a second signal that comes before
// the event loop has seen the first takes the system's action, ending the program.
bool installSignalHandler(int signalNumber, struct sigaction *previous)
{
    struct sigaction action = {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return ::sigaction(signalNumber, &action, previous) == 0;
}

void setDefaultAction(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

ConsoleSignalWatcher::ConsoleSignalWatcher(QObject *parent)
    : QObject(parent)
{
    if (handlersInstalled) {
        qWarning() << "ConsoleSignalWatcher: Another watcher is active; this one does nothing";
        return;
    }
    if (!makeSignalPipe()) {
        qWarning() << "ConsoleSignalWatcher: Cannot make the signal pipe:"
                   << qt_error_string(errno);
        return;
    }
    if (!installSignalHandler(SIGINT, &previousInterrupt)) {
        closeSignalPipe();
        return;
    }
    if (!installSignalHandler(SIGTERM, &previousTerminate)) {
        ::sigaction(SIGINT, &previousInterrupt, nullptr);
        closeSignalPipe();
        return;
    }
    handlersInstalled = true;
    m_active = true;
    watcherStopFlag.store(m_stop.stopFlag());
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ConsoleSignalWatcher::readPipe);
}

ConsoleSignalWatcher::~ConsoleSignalWatcher()
{
    if (!m_active)
        return;
    m_notifier.reset();
    restoreHandlers();
    watcherStopFlag.store(nullptr);
    closeSignalPipe();
    handlersInstalled = false;
}

void ConsoleSignalWatcher::restoreHandlers()
{
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &previousTerminate, nullptr);
}

void ConsoleSignalWatcher::readPipe()
{
    unsigned char byte = 0;
    int first = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (first == 0)
            first = byte;
    }
    if (first == 0 || m_received != 0)
        return;
    m_received = first;
    // From now on the system acts on either signal: a second one ends the program at once.
    setDefaultAction(SIGINT);
    setDefaultAction(SIGTERM);
    qInfo().noquote() << "ConsoleSignalWatcher: Received" << signalName(first);
    emit received(first);
}

int ConsoleSignalWatcher::takeSignal()
{
    if (m_active)
        readPipe();
    return m_received;
}

int ConsoleSignalWatcher::exitCodeFor(int signalNumber)
{
    return 128 + signalNumber;
}

void ConsoleSignalWatcher::endBySignal(int signalNumber)
{
    if (signalNumber != SIGINT && signalNumber != SIGTERM)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    setDefaultAction(signalNumber);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signalNumber);
}

QString ConsoleSignalWatcher::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QString::number(signalNumber);
    }
}

#else

ConsoleSignalWatcher::ConsoleSignalWatcher(QObject *parent)
    : QObject(parent)
{}

ConsoleSignalWatcher::~ConsoleSignalWatcher() = default;

void ConsoleSignalWatcher::restoreHandlers() {}

void ConsoleSignalWatcher::readPipe() {}

int ConsoleSignalWatcher::takeSignal()
{
    return m_received;
}

int ConsoleSignalWatcher::exitCodeFor(int signalNumber)
{
    return 128 + signalNumber;
}

void ConsoleSignalWatcher::endBySignal(int signalNumber)
{
    Q_UNUSED(signalNumber)
}

QString ConsoleSignalWatcher::signalName(int signalNumber)
{
    return QString::number(signalNumber);
}

#endif

} // namespace Corvane
