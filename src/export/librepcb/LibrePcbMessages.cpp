#include "export/librepcb/LibrePcbMessages.h"

#include "export/core/WriterMessages.h"

namespace Corvane {

QString LibrePcbMessages::text(const char *source)
{
    return WriterMessages::text(kContext, source);
}

} // namespace Corvane
