#pragma once

#include "model/Vector3D.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Corvane {

// One 3D model of the EasyEDA model store, with its placement on the footprint and,
// once loaded, its OBJ text and STEP bytes.
//
// Names from the answer are kept as the service sent them. `uuid` and `name` are
// untrusted text: code that turns them into a file or folder name must only use a
// uuid that passes Model3DData::isValidUuid, and must pass any other name through
// FileUtils::sanitizeFileName first. Never join them into a path unchecked.
struct Model3DData
{
    Model3DData() = default;

    QString name; // the model's title
    QString uuid; // identifier in the model store; see isValidUuid before using it in a path
    // Placement offset in EasyEDA units (1 unit = 10 mil = 0.254 mm), y pointing down.
    Vector3D translation;
    Vector3D rotation;       // rotation about x, y and z in degrees, as the source gives it
    Vector3D step_offset_mm; // offset of the STEP geometry in millimetres
    QString raw_obj;         // OBJ text, once loaded
    QByteArray step;         // STEP bytes, once loaded

    // True when the record names a model: its name or its uuid is not empty.
    bool hasModel() const;

    // Reads the record's JSON form ("name", "uuid", "raw_obj", "translation", "rotation",
    // "step_offset_mm", "step" as Base64). Every key is optional; a missing key keeps the
    // current value. On failure the record is left unchanged and the result is false.
    bool fromJson(const QJsonObject &object);

    // Whether a model uuid is safe to use as a file or folder name: 1 to 64 characters
    // from A-Z, a-z, 0-9, "_" and "-".
    static bool isValidUuid(const QString &uuid);
};

} // namespace Corvane
