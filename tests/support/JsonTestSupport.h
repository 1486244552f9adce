#pragma once

#include <QJsonObject>
#include <QStringList>

namespace Corvane::Test {

// The list sorted, for comparing sets of JSON member names.
QStringList sorted(QStringList list);

// The object written as JSON text and parsed again, the way a file on disk is read back.
QJsonObject throughText(const QJsonObject &object);

// JSON written with single quotes instead of double quotes, which keeps JSON inside C++
// string literals readable. Stops the test program on a syntax error in the test text.
QJsonObject parseQuotedJson(const char *json);

} // namespace Corvane::Test
