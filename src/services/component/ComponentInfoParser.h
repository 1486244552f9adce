#pragma once

#include "model/ComponentData.h"

#include <QJsonObject>
#include <QString>

namespace Corvane {

// A component record from a component-info answer: `lcscId` is the part number as given, and
// "title", "package", "manufacturer" and "datasheet" of the answer's "result" object become
// name, package, manufacturer and datasheet (a value that is not a string reads as empty).
// Never fails and never logs.
ComponentData ComponentInfoParser(const QString &componentId, const QJsonObject &answer);

} // namespace Corvane
