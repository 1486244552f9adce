#pragma once

#include <QString>

class QIODevice;

namespace Corvane {

// Writes the console's lines as UTF-8: the conversion's progress and result lines to standard
// output (nothing at all in quiet mode) and the error lines to standard error (also in quiet
// mode). Every write is flushed, so a progress bar shows at once and the lines keep their order
// with what the other stream receives.
//
// Lines carry the user's paths, file contents and option values and the services' reasons; a
// terminal acts on their control characters (ESC starts its escape sequences, CR overwrites the
// line). Every line written here has them escaped (escapeControlCharacters); log lines get the
// same from the logger. Only print() writes a text as it is.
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
    // Whether the lines go to standard output, which any thread may write.
    bool writesToStandardOutput() const { return m_device == nullptr; }

    // `text` (one line or several) with its control characters escaped and a line end, unless
    // quiet.
    void printLine(const QString &text) const;

    // `text` as it is (no line end added, nothing escaped), unless quiet: for what the program
    // draws itself, such as a progress bar that returns to the start of its line.
    void print(const QString &text) const;

    // `text` with its control characters escaped and a line end, on standard error, whatever
    // the quiet flag says.
    static void printErrorLine(const QString &text);

    // Whether the notice `text` is new to this process's console, which notes it: the start
    // that finishes a killed run's commit and the conversion that follows it in one process
    // may make the same line (a library to add to a table by hand), said once.
    static bool firstSaying(const QString &text);

private:
    bool m_quiet = false;
    QIODevice *m_device = nullptr;
};

} // namespace Corvane
