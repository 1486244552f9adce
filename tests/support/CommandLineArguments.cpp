#include "support/CommandLineArguments.h"

namespace Corvane::Test {

CommandLineArguments::CommandLineArguments(const QStringList &arguments)
{
    m_bytes.append(QByteArrayLiteral("corvane"));
    for (const QString &argument : arguments)
        m_bytes.append(argument.toLocal8Bit());
    for (QByteArray &bytes : m_bytes)
        m_pointers.push_back(bytes.data());
    m_pointers.push_back(nullptr);
    m_parser =
        std::make_unique<CommandLineParser>(static_cast<int>(m_bytes.size()), m_pointers.data());
}

} // namespace Corvane::Test
