#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Corvane::Test {

// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Replaces the file with the bytes; false when it cannot be written completely.
bool writeFile(const QString &path, const QByteArray &bytes);

// The "result" object of a saved EasyEDA components answer; empty when the file cannot be
// read or holds none.
QJsonObject readAnswerResult(const QString &path);

} // namespace Corvane::Test
