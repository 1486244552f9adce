/*
 * Turns version texts into numbers and pre-release identifiers and ranks them. Parsing matches the
 * whole trimmed text against one pattern and gives an invalid value on a mismatch or on a number
 * too large for int. Comparing walks major, minor, patch and then the identifiers up to the first
 * difference; it does not look at the valid flag, so callers check that first. Normalizing and the
 * newer-than test both build on parsing and treat an unparsable text as no version.
 */
#include "services/update/SemanticVersion.h"

#include <QRegularExpression>

namespace Corvane {

namespace {

// Case-sensitive on purpose: "V1.0.0" is no version.
const QRegularExpression &versionPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^v?(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?"
        "(?:\\+[0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*)?$"));
    return pattern;
}

bool isNumericIdentifier(const QString &identifier)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(identifier).hasMatch();
}

int sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Two numeric identifiers: by value; equal values written differently (leading zeros) and
// values too large for 64 bits fall back to the text.
int compareNumeric(const QString &a, const QString &b)
{
    bool okA = false;
    bool okB = false;
    const quint64 valueA = a.toULongLong(&okA);
    const quint64 valueB = b.toULongLong(&okB);
    if (okA && okB && valueA != valueB)
        return valueA < valueB ? -1 : 1;
    if (!okA || !okB) {
        // At least one does not fit: the one with more significant digits is larger.
        const auto significant = [](const QString &text) {
            int start = 0;
            // Stops before the last character, so "000" keeps one "0" instead of becoming empty.
            while (start < text.size() - 1 && text.at(start) == QLatin1Char('0'))
                ++start;
            return text.mid(start);
        };
        const QString sigA = significant(a);
        const QString sigB = significant(b);
        // With leading zeros gone, more digits mean a larger value, and at equal length text order
        // is numeric order.
        if (sigA.size() != sigB.size())
            return sigA.size() < sigB.size() ? -1 : 1;
        if (sigA != sigB)
            return sign(QString::compare(sigA, sigB, Qt::CaseSensitive));
    }
    // Equal values end here: "01" and "1" are both 1, and the text puts "01" first.
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

// Parses a digit group of the pattern; a value beyond int makes the version unusable.
bool toComponent(const QString &text, int *value)
{
    // An omitted minor or patch is captured as empty text and counts as 0.
    if (text.isEmpty()) {
        *value = 0;
        return true;
    }
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

} // namespace

SemanticVersion SemanticVersion::parse(const QString &text)
{
    const QRegularExpressionMatch match = versionPattern().match(text.trimmed());
    if (!match.hasMatch())
        return {};
    SemanticVersion version;
    // 2147483648 fits the pattern but not int; returning a fresh value drops the components
    // already filled in.
    if (!toComponent(match.captured(1), &version.major) ||
        !toComponent(match.captured(2), &version.minor) ||
        !toComponent(match.captured(3), &version.patch))
        return {};
    const QString prerelease = match.captured(4);
    if (!prerelease.isEmpty())
        version.prerelease = prerelease.split(QLatin1Char('.'));
    version.valid = true;
    return version;
}

int SemanticVersion::compare(const SemanticVersion &other) const
{
    if (major != other.major)
        return major < other.major ? -1 : 1;
    if (minor != other.minor)
        return minor < other.minor ? -1 : 1;
    if (patch != other.patch)
        return patch < other.patch ? -1 : 1;
    // A release ranks above every pre-release of the same numbers.
    if (prerelease.isEmpty() || other.prerelease.isEmpty()) {
        if (prerelease.isEmpty() && other.prerelease.isEmpty())
            return 0;
        return prerelease.isEmpty() ? 1 : -1;
    }
    // Identifiers are compared in pairs: "rc.2" and "rc.10" tie on "rc", then 2 is below 10 by
    // value. When just one of a pair is numeric, it ranks lower.
    const int common = qMin(prerelease.size(), other.prerelease.size());
    for (int i = 0; i < common; ++i) {
        const QString &a = prerelease.at(i);
        const QString &b = other.prerelease.at(i);
        const bool numericA = isNumericIdentifier(a);
        const bool numericB = isNumericIdentifier(b);
        int result = 0;
        if (numericA && numericB)
            result = compareNumeric(a, b);
        else if (numericA != numericB)
            result = numericA ? -1 : 1;
        else
            result = sign(QString::compare(a, b, Qt::CaseSensitive));
        if (result != 0)
            return result;
    }
    // The shared identifiers are equal, so the longer list wins: "rc" is below "rc.1".
    if (prerelease.size() == other.prerelease.size())
        return 0;
    return prerelease.size() < other.prerelease.size() ? -1 : 1;
}

QString normalizeVersion(const QString &text)
{
    const QString trimmed = text.trimmed();
    const SemanticVersion version = SemanticVersion::parse(trimmed);
    if (!version.valid)
        return QString();
    QString normalized =
        QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
    if (!version.prerelease.isEmpty())
        normalized += QLatin1Char('-') + version.prerelease.join(QLatin1Char('.'));
    // The metadata is cut from the text because parse does not keep it: "v3.2+b7" becomes
    // "3.2.0+b7".
    const int plus = trimmed.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        normalized += trimmed.mid(plus).trimmed();
    return normalized;
}

bool isNewerVersion(const QString &current, const QString &candidate)
{
    const SemanticVersion currentVersion = SemanticVersion::parse(current);
    const SemanticVersion candidateVersion = SemanticVersion::parse(candidate);
    // Build metadata has no weight here, so "1.0.0+2" is not newer than "1.0.0+1".
    return currentVersion.valid && candidateVersion.valid &&
           currentVersion.compare(candidateVersion) < 0;
}

} // namespace Corvane
