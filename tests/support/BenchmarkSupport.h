#pragma once

#include <QtGlobal>

#include <functional>

namespace Corvane::Test {

// Resident memory of the process in KiB (Linux /proc), 0 when unknown.
qint64 residentKiB();

// Runs the event loop until the condition holds or the time is up; false on time-out.
bool waitFor(const std::function<bool()> &condition, int timeoutMs);

// Runs the event loop for this long.
void runEventsFor(int ms);

} // namespace Corvane::Test
