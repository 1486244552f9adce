#pragma once

#include <QSemaphore>
#include <QString>

#include <atomic>
#include <functional>

namespace Corvane::Test {

// Holds the first library commit that reaches the checkpoint `point` of TempFileManager (on
// its worker thread) until the test lets it go; the destructor lets it go and clears the
// checkpoint.
class HeldCommit
{
public:
    explicit HeldCommit(const QString &point);
    ~HeldCommit();
    HeldCommit(const HeldCommit &) = delete;
    HeldCommit &operator=(const HeldCommit &) = delete;

    // A commit has reached the checkpoint and waits there.
    bool isHeld() const { return m_held; }
    // The held commit went on.
    bool wasReleased() const { return m_released; }

    // Runs `action` on this thread (a cancel or a close, which waits for the commit) and lets
    // the commit go from another thread once the action has begun.
    void releaseDuring(const std::function<void()> &action);

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_released{false};
    QSemaphore m_gate;
};

} // namespace Corvane::Test
