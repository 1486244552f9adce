#include "cli/ConsolePrinter.h"

#include <QIODevice>

#include <cstdio>

namespace Corvane {

void ConsolePrinter::print(const QString &text) const
{
    if (m_quiet)
        return;
    const QByteArray bytes = text.toUtf8();
    if (m_device) {
        m_device->write(bytes);
        return;
    }
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace Corvane
