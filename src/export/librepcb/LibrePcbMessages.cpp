/*
 * Looks up a writer's message under the shared context kContext.
 */
#include "export/librepcb/LibrePcbMessages.h"

#include "core/i18n/WriterMessages.h"

namespace Corvane {

QString LibrePcbMessages::text(const char *source)
{
    return WriterMessages::text(kContext, source);
}

} // namespace Corvane
