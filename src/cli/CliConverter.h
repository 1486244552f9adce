#pragma once

#include "cli/CliContext.h"

#include <QObject>
#include <QString>

class QIODevice;

namespace Corvane {

class BaseConverter;
class CommandLineParser;

// Runs the console conversion the command line names (`convert bom|component|batch`) with a
// component service and an export service of its own. The entry point makes one on its stack,
// calls run() once and prints errorMessage() when it returns false.
//
// Destruction deletes the converter first, then the context, which cancels and deletes the
// services.
class CliConverter : public QObject
{
    Q_OBJECT

public:
    explicit CliConverter(const CommandLineParser &parser, QObject *parent = nullptr);
    ~CliConverter() override;

    bool run();
    QString errorMessage() const;
    // The signal that interrupted the run (see interrupt), 0 when none did.
    int interruptSignal() const;

    // Stops the running conversion on a signal (SIGINT, SIGTERM) the way the window's Stop
    // does; a call while nothing runs is remembered and stops the conversion at its first wait.
    void interrupt(int signalNumber);

    // The services of this run, for tools and tests that tune them before run().
    CliContext &context() { return m_context; }
    // Sends the converter's lines to `device` instead of standard output (not owned).
    void setOutputDevice(QIODevice *device) { m_output = device; }

private:
    CliContext m_context;
    BaseConverter *m_converter = nullptr;
    QIODevice *m_output = nullptr;
    int m_pendingSignal = 0;
};

} // namespace Corvane
