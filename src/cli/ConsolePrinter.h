#pragma once

#include <QString>

class QIODevice;

namespace Corvane {

// Writes the console conversion's progress and result lines to standard output as UTF-8, or
// nothing at all in quiet mode. Every write is flushed, so a progress bar shows at once and the
// lines keep their order with what standard error receives.
class ConsolePrinter
{
public:
    explicit ConsolePrinter(bool quiet = false)
        : m_quiet(quiet)
    {}

    bool isQuiet() const { return m_quiet; }

    // Sends the output to `device` (open for writing, not owned) instead of standard output;
    // null goes back to standard output.
    void setDevice(QIODevice *device) { m_device = device; }

    // `text` as it is (no line end added), unless quiet.
    void print(const QString &text) const;

private:
    bool m_quiet = false;
    QIODevice *m_device = nullptr;
};

} // namespace Corvane
