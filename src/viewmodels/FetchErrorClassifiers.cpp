#include "viewmodels/FetchErrorClassifiers.h"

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

} // namespace

bool isCadDataFetchError(const QString &error)
{
    // "parse.*EasyEDA" is a literal text, not a pattern.
    static const QStringList exactWords{QStringLiteral("CAD data"),
                                        QStringLiteral("Symbol data"),
                                        QStringLiteral("Footprint data"),
                                        QStringLiteral("Empty CAD"),
                                        QStringLiteral("parse.*EasyEDA"),
                                        QStringLiteral("403"),
                                        QStringLiteral("404")};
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
    return containsAny(error, exactWords, Qt::CaseSensitive) ||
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
    static const QStringList words{QStringLiteral("No result"), QStringLiteral("404"),
                                   QStringLiteral("not found")};
    return containsAny(error, words, Qt::CaseInsensitive);
}

} // namespace Corvane
