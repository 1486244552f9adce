#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Corvane::Test {

// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// A path below the checkout the tests were built from, named from the checkout's root
// ("src/cli/CliOptions.cpp"), whatever folders lie above the checkout.
QString sourceRelativePath(const QString &path);

// Replaces the file with the bytes; false when it cannot be written completely.
bool writeFile(const QString &path, const QByteArray &bytes);

// Writes a program (a script whose first line names its interpreter) that may be run; false when
// it cannot be written completely.
bool writeScript(const QString &path, const QByteArray &text);

// True once the clock the file system stamps changes with has moved past the change time of
// `path`. A file changed in the present tick may still change unseen within it, so a run reads a
// file that new once more to record what it replaces; a library saved before the run has settled.
bool changeTimeHasPassed(const QString &path);

// The bytes this process has read through system calls so far (the kernel's "rchar"); -1 when
// unknown.
qint64 bytesReadSoFar();

// The "result" object of a saved EasyEDA components answer; empty when the file cannot be
// read or holds none.
QJsonObject readAnswerResult(const QString &path);

} // namespace Corvane::Test
