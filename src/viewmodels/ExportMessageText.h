#pragma once

#include <QString>

namespace Corvane {

// The text the window shows for a part's export error or warning, in the current language
// (translation context "ExportMessages"). The export writes its reasons as plain texts of its
// own, some in English and some in Chinese; the known ones are shown translated, the path or
// number inside them kept as it is. Any other text (a reason from outside, a server's message)
// is shown as it came.
QString exportMessageText(const QString &message);

} // namespace Corvane
