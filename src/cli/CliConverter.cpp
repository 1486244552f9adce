/*
 * Picks the converter for the subcommand, runs it, and forwards signals and error text. Until
 * run() has made the converter, this object holds the signal itself; afterwards the converter
 * answers for both.
 */
#include "cli/CliConverter.h"

#include "cli/BatchConverter.h"
#include "cli/BomConverter.h"
#include "cli/CliText.h"
#include "cli/CommandLineParser.h"
#include "cli/ComponentConverter.h"

namespace Corvane {

// Only the parser's address is kept, so the parser must outlive this object.
CliConverter::CliConverter(const CommandLineParser &parser, QObject *parent)
    : QObject(parent)
    , m_context(&parser)
{}

// Left to its QObject parent, the converter would be deleted only after the member m_context was
// gone.
CliConverter::~CliConverter()
{
    // The converter goes before the context whose services it watches.
    delete m_converter;
    m_converter = nullptr;
}

bool CliConverter::run()
{
    switch (m_context.parser->subcommand()) {
    case CommandLineParser::BomSubcommand:
        m_converter = new BomConverter(m_context, this);
        break;
    case CommandLineParser::ComponentSubcommand:
        m_converter = new ComponentConverter(m_context, this);
        break;
    case CommandLineParser::BatchSubcommand:
        m_converter = new BatchConverter(m_context, this);
        break;
    default:
        m_context.error = cliText("未知的 CLI 模式");
        return false;
    }
    m_converter->printer().setDevice(m_output);
    // A signal that came before the converter existed is passed on before the run starts.
    if (m_pendingSignal != 0)
        m_converter->interrupt(m_pendingSignal);
    return m_converter->run();
}

int CliConverter::interruptSignal() const
{
    if (m_converter)
        return m_converter->interruptSignal();
    return m_pendingSignal;
}

void CliConverter::interrupt(int signalNumber)
{
    if (m_converter) {
        m_converter->interrupt(signalNumber);
        return;
    }
    // The first signal wins: SIGINT followed by SIGTERM leaves SIGINT.
    if (m_pendingSignal == 0)
        m_pendingSignal = signalNumber;
}

QString CliConverter::errorMessage() const
{
    if (m_converter)
        return m_converter->errorText();
    if (!m_context.error.isEmpty())
        return m_context.error;
    return cliText("未知错误");
}

} // namespace Corvane
