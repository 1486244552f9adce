#pragma once

#include <QString>

namespace Corvane {

// Makes the folders an export writes into (the output folder, the 3D model, preview and
// datasheet folders, a staging folder) and says why one cannot be made, in the one form the
// messages translate: "Cannot create the folder <path>: <the system's reason>". Any thread.
class ExportFolder
{
public:
    // Makes the folder and its parents; true when it is there. On failure `failure` (when
    // given) gets the text.
    static bool make(const QString &path, QString *failure = nullptr);
    // The text of a folder that could not be made, with the system's reason given.
    static QString notMadeText(const QString &path, const QString &reason);
};

} // namespace Corvane
