/*
 * Cuts a name to length, then replaces in place each code unit the ASCII test refuses.
 */
#include "export/core/CadName.h"

namespace Corvane {

namespace {

constexpr qsizetype kMaxCadNameLength = 64;

bool isCadNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'-';
}

} // namespace

QString sanitizeCadName(const QString &name)
{
    // Replacement is one for one, so cutting first gives the same text.
    QString cleaned = name.left(kMaxCadNameLength);
    for (QChar &c : cleaned) {
        if (!isCadNameCharacter(c))
            c = QLatin1Char('_');
    }
    return cleaned;
}

} // namespace Corvane
