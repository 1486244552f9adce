#pragma once

#include "cli/CommandLineParser.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace Corvane::Test {

// A command line ("corvane" followed by `arguments`) in the form main() receives it, with a
// CommandLineParser over it (not parsed yet). The argument vector lives as long as the parser.
class CommandLineArguments
{
public:
    explicit CommandLineArguments(const QStringList &arguments);
    // The arguments as the bytes a shell hands over, which need not be text.
    struct Bytes
    {
        explicit Bytes(QList<QByteArray> given)
            : arguments(std::move(given))
        {}
        QList<QByteArray> arguments;
    };
    explicit CommandLineArguments(const Bytes &bytes);
    CommandLineArguments(const CommandLineArguments &) = delete;
    CommandLineArguments &operator=(const CommandLineArguments &) = delete;

    CommandLineParser &parser() { return *m_parser; }

private:
    QList<QByteArray> m_bytes;
    std::vector<char *> m_pointers;
    std::unique_ptr<CommandLineParser> m_parser;
};

} // namespace Corvane::Test
