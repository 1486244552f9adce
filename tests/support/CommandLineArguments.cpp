/*
 * Encodes text arguments in the local 8-bit encoding and lays them out as the argc and argv that a
 * CommandLineParser is built over.
 */
#include "support/CommandLineArguments.h"

namespace Corvane::Test {

namespace {

QList<QByteArray> encoded(const QStringList &arguments)
{
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.append(argument.toLocal8Bit());
    return bytes;
}

} // namespace

CommandLineArguments::CommandLineArguments(const QStringList &arguments)
    : CommandLineArguments(Bytes{encoded(arguments)})
{}

CommandLineArguments::CommandLineArguments(const Bytes &bytes)
{
    m_bytes.append(QByteArrayLiteral("corvane"));
    m_bytes.append(bytes.arguments);
    // Runs once m_bytes is complete, since a later append could move the bytes these pointers
    // refer to.
    for (QByteArray &bytes : m_bytes)
        m_pointers.push_back(bytes.data());
    // Not counted in argc: two arguments give argc 3 and four pointers.
    m_pointers.push_back(nullptr);
    m_parser =
        std::make_unique<CommandLineParser>(static_cast<int>(m_bytes.size()), m_pointers.data());
}

} // namespace Corvane::Test
