#pragma once

#include <QString>

namespace Corvane {

// The text the window shows for a part's export error or warning, in the current language
// (translation context "ExportMessages"). The export writes its reasons as plain texts of its
// own, some in English and some in Chinese; the known ones are shown translated, the path or
// number inside them kept as it is. Any other text (a reason from outside, a server's message)
// is shown as it came.
QString exportMessageText(const QString &message);

// The status line of an export run as the window shows it, in the current language (translation
// context "ExportStatus"). The run keeps its status in plain English (ExportProgressViewModel's
// status): its known lines, the 3D model note after "; " and the notices on the lines below, are
// shown translated with their numbers and paths; a failure's reason as exportMessageText shows
// it; any other text as it came.
QString exportStatusText(const QString &status);

} // namespace Corvane
