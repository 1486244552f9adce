#include "core/network/FetchErrorClassifiers.h"
#include "utils/UnshownText.h"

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

// Whether the text holds the HTTP status 403 as a number of its own. A failure text carries the
// address it was sent to, whose port or part number may hold the same digits ("127.0.0.1:40435",
// ".../C4030/components"), and a server error there is no refusal.
bool containsForbiddenStatus(const QString &text)
{
    static const QRegularExpression forbidden(QStringLiteral("(?<![0-9A-Za-z])403(?![0-9])"));
    return forbidden.match(text).hasMatch();
}

} // namespace

bool isCadDataFetchError(const QString &error)
{
    // "parse.*EasyEDA" is a literal text, not a pattern.
    static const QStringList exactWords{CORVANE_FOR_DATA(QStringLiteral("CAD data")),
                                        CORVANE_FOR_DATA(QStringLiteral("Symbol data")),
                                        CORVANE_FOR_DATA(QStringLiteral("Footprint data")),
                                        CORVANE_FOR_DATA(QStringLiteral("Empty CAD")),
                                        QStringLiteral("parse.*EasyEDA")};
    static const QStringList anyCaseWords{QStringLiteral("No result"),
                                          QStringLiteral("API returned success=false"),
                                          QStringLiteral("API response missing result field"),
                                          QStringLiteral("timeout"),
                                          CORVANE_FOR_DATA(QStringLiteral("access denied")),
                                          QStringLiteral("forbidden")};
    static const QStringList networkWords{CORVANE_FOR_DATA(QStringLiteral("connection closed")),
                                          CORVANE_FOR_DATA(QStringLiteral("operation canceled")),
                                          CORVANE_FOR_DATA(QStringLiteral("Request cancelled")),
                                          CORVANE_FOR_DATA(QStringLiteral("network error")),
                                          CORVANE_FOR_DATA(QStringLiteral("fetch error"))};
    return containsAny(error, exactWords, Qt::CaseSensitive) || containsForbiddenStatus(error) ||
           containsAny(error, anyCaseWords, Qt::CaseInsensitive) || isNotFoundFetchError(error) ||
           containsAny(error, networkWords, Qt::CaseInsensitive) || isNetworkFetchError(error);
}

bool isNonRetryableFetchError(const QString &error)
{
    return isNotFoundFetchError(error) ||
           error.contains(QLatin1String("[NO_RETRY]"), Qt::CaseInsensitive);
}

bool isNotFoundFetchError(const QString &error)
{
    // The status as the request road writes it ("HTTP 404: ..."), a server's reason phrase,
    // and the service's own answer for a part number it does not know, whose catalogue texts
    // all end in the code in brackets.
    static const QRegularExpression status(
        QStringLiteral(
            "(\\bHTTP 404(?![0-9])|(?<![0-9A-Za-z])404 Not Found\\b|[(\\x{FF08}]404[)\\x{FF09}])"),
        QRegularExpression::CaseInsensitiveOption);
    if (status.match(error).hasMatch())
        return true;
    return error.contains(QLatin1String("No result"), Qt::CaseInsensitive) ||
           error.contains(CORVANE_FOR_DATA(QStringLiteral("元器件不存在")));
}

bool isNetworkFetchError(const QString &error)
{
    if (isNotFoundFetchError(error))
        return false;
    static const QRegularExpression words(
        QStringLiteral(
            "(\\bHost\\b.*\\bnot found\\b|host not found|name or service not known|"
            "connection refused|connection closed|remote host closed|"
            "connection timed out|timed out|\\btimeout\\b|network (is )?unreachable|"
            "network error|network access is disabled|temporary failure in name resolution|"
            "\\bSSL\\b|\\bTLS\\b|handshake|certificate|\\bproxy\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(error).hasMatch();
}

} // namespace Corvane
