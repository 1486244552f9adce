#include "viewmodels/FetchErrorClassifiers.h"

#include <QRegularExpression>
#include <QStringList>

namespace Corvane {

namespace {

bool containsAny(const QString &text, const QStringList &words, Qt::CaseSensitivity sensitivity)
{
    for (const QString &word : words) {
        if (text.contains(word, sensitivity))
            return true;
    }
    return false;
}

// Whether the text holds the HTTP status as a number of its own. A failure text carries the
// address it was sent to, whose port or part number may hold the same digits ("127.0.0.1:40435",
// ".../C4040/components"), and a server error there is no missing part.
bool containsStatus(const QString &text, int status)
{
    static const QRegularExpression forbidden(QStringLiteral("(?<![0-9A-Za-z])403(?![0-9])"));
    static const QRegularExpression notFound(QStringLiteral("(?<![0-9A-Za-z])404(?![0-9])"));
    return (status == 403 ? forbidden : notFound).match(text).hasMatch();
}

} // namespace

bool isCadDataFetchError(const QString &error)
{
    // "parse.*EasyEDA" is a literal text, not a pattern.
    static const QStringList exactWords{
        QStringLiteral("CAD data"), QStringLiteral("Symbol data"), QStringLiteral("Footprint data"),
        QStringLiteral("Empty CAD"), QStringLiteral("parse.*EasyEDA")};
    static const QStringList anyCaseWords{QStringLiteral("No result"),
                                          QStringLiteral("API returned success=false"),
                                          QStringLiteral("API response missing result field"),
                                          QStringLiteral("timeout"),
                                          QStringLiteral("access denied"),
                                          QStringLiteral("forbidden")};
    static const QStringList networkWords{
        QStringLiteral("connection closed"), QStringLiteral("operation canceled"),
        QStringLiteral("Request cancelled"), QStringLiteral("network error"),
        QStringLiteral("fetch error")};
    return containsAny(error, exactWords, Qt::CaseSensitive) || containsStatus(error, 403) ||
           containsAny(error, anyCaseWords, Qt::CaseInsensitive) || isNotFoundFetchError(error) ||
           containsAny(error, networkWords, Qt::CaseInsensitive);
}

bool isNonRetryableFetchError(const QString &error)
{
    static const QStringList words{QStringLiteral("HTTP 404"),
                                   QStringLiteral("404 Not Found"),
                                   QStringLiteral("component not found"),
                                   QStringLiteral("元器件不存在"),
                                   QStringLiteral("[NO_RETRY]"),
                                   QStringLiteral("No result")};
    return containsAny(error, words, Qt::CaseInsensitive);
}

bool isNotFoundFetchError(const QString &error)
{
    static const QStringList words{QStringLiteral("No result"), QStringLiteral("not found")};
    return containsStatus(error, 404) || containsAny(error, words, Qt::CaseInsensitive);
}

} // namespace Corvane
