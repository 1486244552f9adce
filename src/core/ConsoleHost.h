#pragma once

#include <QString>

#include <cstdio>

namespace Corvane::ConsoleHost {

// The console calls of a program built for the windowed subsystem. On Windows such a program
// starts without a console: it attaches to the console of the process that started it, or opens
// one, gives it a title, reopens the standard streams on the console device ("CONOUT$",
// "CONIN$") and switches on ANSI colour processing. Elsewhere the process simply keeps the
// terminal and streams it was started with, and every call here leaves them alone.

// Attaches to the console of the parent process. True on every platform without console
// objects, where the streams are already connected.
bool attachParentConsole();

// Opens a console of the process's own; false when it already has one or the platform has no
// console objects (Linux, macOS).
bool allocateConsole();

// Sets the title of the process's console window; no effect without console objects.
void setTitle(const QString &title);

// Adds ANSI escape processing to the mode of the console behind standard output; false when the
// output is not a console or the platform has none to switch.
bool enableVirtualTerminal();

// Whether `device` names a console device of the platform ("CONOUT$", "CONIN$", any case).
bool isConsoleDevice(const QString &device);

// Reopens `stream` on `device` with the C mode text. On a platform without console devices a
// console device name is no file: the stream is left as it is and true is returned (reopening
// would create a file named "CONOUT$"). Any other path is reopened for real. On failure false
// and *error (when given) receives errno.
bool reopen(std::FILE *stream, const QString &device, const char *mode, int *error);

} // namespace Corvane::ConsoleHost
