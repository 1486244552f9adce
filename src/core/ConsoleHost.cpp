#include "core/ConsoleHost.h"

#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace Corvane::ConsoleHost {

bool isConsoleDevice(const QString &device)
{
    return device.compare(QLatin1String("CONOUT$"), Qt::CaseInsensitive) == 0 ||
           device.compare(QLatin1String("CONIN$"), Qt::CaseInsensitive) == 0;
}

#ifdef Q_OS_WIN

bool attachParentConsole()
{
    return AttachConsole(ATTACH_PARENT_PROCESS) != 0;
}

bool allocateConsole()
{
    return AllocConsole() != 0;
}

void setTitle(const QString &title)
{
    SetConsoleTitleW(reinterpret_cast<const wchar_t *>(title.utf16()));
}

bool enableVirtualTerminal()
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr)
        return false;
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode))
        return false;
    return SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool reopen(std::FILE *stream, const QString &device, const char *mode, int *error)
{
    std::FILE *result = nullptr;
    const errno_t code =
        _wfreopen_s(&result, reinterpret_cast<const wchar_t *>(device.utf16()),
                    reinterpret_cast<const wchar_t *>(QString::fromLatin1(mode).utf16()), stream);
    if (code != 0 || !result) {
        if (error)
            *error = code != 0 ? code : errno;
        return false;
    }
    return true;
}

#else

bool attachParentConsole()
{
    return true;
}

bool allocateConsole()
{
    return false;
}

void setTitle(const QString &) {}

bool enableVirtualTerminal()
{
    return false;
}

bool reopen(std::FILE *stream, const QString &device, const char *mode, int *error)
{
    if (isConsoleDevice(device))
        return true;
    errno = 0;
    if (!std::freopen(QFile::encodeName(device).constData(), mode, stream)) {
        if (error)
            *error = errno;
        return false;
    }
    return true;
}

#endif

} // namespace Corvane::ConsoleHost
