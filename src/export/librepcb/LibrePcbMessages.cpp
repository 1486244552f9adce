#include "export/librepcb/LibrePcbMessages.h"

#include <QCoreApplication>

namespace Corvane {

QString LibrePcbMessages::text(const char *source)
{
    return QCoreApplication::translate(kContext, source);
}

} // namespace Corvane
