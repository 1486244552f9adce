#pragma once

#include "model/ComponentData.h"

#include <QJsonObject>
#include <QString>

namespace Corvane {

// The outcome of reading one EasyEDA components answer into a component record.
struct CadParseResult
{
    QString componentId;  // the part number passed in, unchanged
    QJsonObject cadData;  // the answer's `result` object; empty when the parse failed
    ComponentData data;   // the record; default-constructed when the parse failed
    QString errorMessage; // empty on success
    bool success = false; // symbol and footprint were both imported
};

// Reads the `result` object of an EasyEDA components answer (or a whole envelope holding one
// under "result") into a ComponentData: catalogue title, package, manufacturer and datasheet,
// the preview thumbnail, the imported symbol and footprint, and the 3D model reference.
//
// The 3D model uuid is the first the answer names (EasyedaImporter::answerModelUuids): the
// answer's head, else the footprint's 3D outline, else the first "outline3D" SVGNODE shape; a
// candidate that is not a safe uuid (Model3DData::isValidUuid) is passed over, so no address or
// file name is ever built from it.
//
// An answer that names another part (otherPartNumber: its catalogue number or the "Supplier
// Part" of its symbol) fails, with a text naming both numbers.
//
// Stateless and re-entrant: runs on worker threads, logs and emits nothing.
CadParseResult CadDataParser(const QString &componentId, const QJsonObject &json);

} // namespace Corvane
