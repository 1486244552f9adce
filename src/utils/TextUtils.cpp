#include "utils/TextUtils.h"

#include <QDebug>
#include <QLocale>

#include <cmath>

namespace Corvane {

namespace {

constexpr double kMilsPerUnit = 10.0; // one EasyEDA unit is 10 mil
constexpr double kMmPerMil = 0.0254;
constexpr double kReasonableRangeMm = 1000.0;

} // namespace

double convertToMm(double value)
{
    if (std::isnan(value)) {
        qWarning() << "convertToMm: Input is NaN, returning 0.0";
        return 0.0;
    }
    if (std::isinf(value)) {
        qWarning() << "convertToMm: Input is infinite, returning 0.0";
        return 0.0;
    }
    // Two steps on purpose: value × 0.254 rounds differently for some inputs.
    const double mils = value * kMilsPerUnit;
    const double mm = mils * kMmPerMil;
    if (std::fabs(mm) > kReasonableRangeMm) {
        qWarning().noquote() << QStringLiteral("convertToMm: Converted value (%1mm) exceeds "
                                               "reasonable range, original value: %2")
                                    .arg(mm, 0, 'g', QLocale::FloatingPointShortest)
                                    .arg(value, 0, 'g', QLocale::FloatingPointShortest);
    }
    return mm;
}

QString escapeSexprString(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8 + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '"':
            escaped += QLatin1String("\\\"");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

QColor colorFromString(const QString &text, const QColor &fallback)
{
    if (text.isEmpty()) {
        return fallback;
    }
    const QColor direct = QColor::fromString(text);
    if (direct.isValid()) {
        return direct;
    }
    if (!text.startsWith(QLatin1Char('#'))) {
        const QColor withHash = QColor::fromString(QLatin1Char('#') + text);
        if (withHash.isValid()) {
            return withHash;
        }
    }
    return fallback;
}

} // namespace Corvane
