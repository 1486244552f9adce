#pragma once

#include <QJsonObject>

namespace Corvane {

// A triple of doubles, used for the placement of a 3D model on its footprint.
// The unit depends on the field that holds it (see Model3DData).
struct Vector3D
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // {"x": x, "y": y, "z": z}, all three as JSON numbers.
    QJsonObject toJson() const;

    // Reads "x", "y" and "z". A key that is present must hold a finite JSON number;
    // a missing key keeps the current value. On any failure nothing is changed and
    // the result is false.
    bool fromJson(const QJsonObject &object);
};

} // namespace Corvane
