#pragma once

// Conversions of the JSON values of an EasyEDA answer, shared by the symbol and footprint
// imports. A value of another type than the one asked for reads as empty, 0 or false.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <cmath>
#include <limits>

namespace Corvane::EasyedaJson {

inline QString text(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

inline bool flag(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

// A JSON number; another type, or a number that is not finite, gives 0.
inline double number(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0.0;
    const double result = value.toDouble();
    return std::isfinite(result) ? result : 0.0;
}

// A JSON whole number written as decimal text; any other value gives "0".
inline QString wholeNumberText(const QJsonValue &value)
{
    return QString::number(value.toInteger(0));
}

// A 64-bit time value: a whole number exactly, a numeric string parsed, anything else 0.
inline qint64 int64(const QJsonValue &value)
{
    constexpr double limit = 9.2233720368547758e18; // 2^63
    double asDouble = 0.0;
    if (value.isDouble()) {
        const QVariant variant = value.toVariant();
        if (variant.typeId() == QMetaType::LongLong)
            return variant.toLongLong();
        asDouble = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        const qint64 whole = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return whole;
        asDouble = value.toString().toDouble(&ok);
        if (!ok)
            return 0;
    } else if (value.isBool()) {
        return value.toBool() ? 1 : 0;
    } else {
        return 0;
    }
    if (!std::isfinite(asDouble) || asDouble >= limit || asDouble < -limit)
        return 0;
    return static_cast<qint64>(std::llround(asDouble));
}

inline QJsonObject object(const QJsonValue &value)
{
    return value.toObject();
}

inline QJsonArray array(const QJsonValue &value)
{
    return value.toArray();
}

} // namespace Corvane::EasyedaJson
