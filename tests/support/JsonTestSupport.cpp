/*
 * Small helpers for tests that compare JSON or write it inline.
 */
#include "support/JsonTestSupport.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtGlobal>

namespace Corvane::Test {

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QJsonObject throughText(const QJsonObject &object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

QJsonObject parseQuotedJson(const char *json)
{
    QJsonParseError error;
    // Every single quote becomes a double one, so a value cannot hold an apostrophe. A top-level
    // array parses without error but comes back as an empty object.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json).replace('\'', '"'), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("Test JSON does not parse: %s", qPrintable(error.errorString()));
    return document.object();
}

} // namespace Corvane::Test
