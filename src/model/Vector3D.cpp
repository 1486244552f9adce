/*
 * Writes a Vector3D to a JSON object and reads it back, collecting the three numbers in a local
 * array so that the fields change together or not at all.
 */
#include "model/Vector3D.h"

#include <QJsonValue>

#include <cmath>

namespace Corvane {

QJsonObject Vector3D::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("x"), x);
    object.insert(QStringLiteral("y"), y);
    object.insert(QStringLiteral("z"), z);
    return object;
}

bool Vector3D::fromJson(const QJsonObject &object)
{
    double values[3] = {x, y, z};
    const QLatin1String keys[3] = {QLatin1String("x"), QLatin1String("y"), QLatin1String("z")};
    for (int i = 0; i < 3; ++i) {
        const auto it = object.constFind(keys[i]);
        if (it == object.constEnd())
            continue;
        const QJsonValue value = it.value();
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return false;
        values[i] = value.toDouble();
    }
    x = values[0];
    y = values[1];
    z = values[2];
    return true;
}

} // namespace Corvane
