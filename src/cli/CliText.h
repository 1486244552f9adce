#pragma once

#include <QCoreApplication>
#include <QString>

namespace Corvane {

// The console converters' user texts, all of the translation context "CliConverter".
inline QString cliText(const char *source)
{
    return QCoreApplication::translate("CliConverter", source);
}

} // namespace Corvane
