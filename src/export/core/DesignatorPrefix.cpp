/*
 * Removes question marks wherever they stand, not just last: "U?A?" gives "UA".
 */
#include "export/core/DesignatorPrefix.h"

namespace Corvane {

QString designatorPrefix(const QString &sourcePrefix)
{
    QString prefix = sourcePrefix;
    prefix.remove(QLatin1Char('?'));
    return prefix;
}

} // namespace Corvane
