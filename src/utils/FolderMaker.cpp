/*
 * Creates a folder with its parents, looking at the path before and after each attempt, so that a
 * folder made meanwhile by someone else counts as success.
 */
#include "utils/FolderMaker.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace Corvane {

bool FolderMaker::make(const QString &path, QString *reason)
{
#ifdef Q_OS_WIN
    const std::filesystem::path native(path.toStdWString());
#else
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
#endif
    constexpr int kAttempts = 5;
    std::error_code error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (QFileInfo(path).isDir())
            return true;
        error.clear();
        std::filesystem::create_directories(native, error);
        if (!error || QFileInfo(path).isDir())
            return true;
        // Only a parent vanishing midway is worth another try; other errors end the loop at once,
        // and the last one becomes the reason.
        if (error != std::errc::no_such_file_or_directory)
            break;
    }
    if (reason != nullptr)
        *reason = QString::fromLocal8Bit(error.message().c_str());
    return false;
}

} // namespace Corvane
