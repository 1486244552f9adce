#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace Corvane::Test {

// Another program holding the component cache's lock: the test program started again as a
// child scenario that trims the cache on a root and stays inside the trim, the lock held, until
// it is let go. A test program that uses it runs holdScenario() for the scenario kScenario
// (CORVANE_TEST_CHILD_SCENARIOS). Killed instead of let go, the child lets go by dying; the
// destructor kills a child still running.
class CacheLockHolder
{
public:
    static constexpr char kScenario[] = "hold-cache-lock";

    // In the child: trims the cache, and while the trim holds the lock reads the root's marker
    // (as every change does: a lock that a close of the marker drops is gone after it), says
    // "held" and waits for a line on standard input; then says whether the part C2040 got a
    // folder meanwhile ("clean" or "written") and lets go. The exit code of the scenario.
    static int holdScenario();

    // Starts the child on the cache root `root`, with `environment` added to this process's
    // (a preload that takes the file system's locks away).
    explicit CacheLockHolder(const QString &root,
                             const QProcessEnvironment &environment = QProcessEnvironment());
    // The child's process id.
    qint64 processId() const { return m_child.processId(); }
    ~CacheLockHolder();
    CacheLockHolder(const CacheLockHolder &) = delete;
    CacheLockHolder &operator=(const CacheLockHolder &) = delete;

    // Whether the child holds the lock now (waits until it says so, or has ended).
    bool waitUntilHeld();
    // Lets the child go and waits for its end; what it said after "held" ("clean\n" or
    // "written\n"), empty when it did not end well.
    QByteArray letGo();
    // Kills the child while it holds the lock; whether it ended.
    bool kill();

private:
    QProcess m_child;
    QByteArray m_said;
};

} // namespace Corvane::Test
