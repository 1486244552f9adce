#pragma once

#include "export/core/Model3DIr.h"

#include <QString>

namespace Corvane {

// Writes the 3D model files of a footprint library. A plain abstract class: implementations
// may also be QObjects, but callers use only these operations.
class IModel3DExporter
{
public:
    virtual ~IModel3DExporter() = default;

    // Converts the model's OBJ text to a VRML 2.0 file (one unit = 2.54 mm) at filePath.
    // Returns false, with the reason logged, when the file cannot be written.
    virtual bool exportToWrl(const Model3DIr &model, const QString &filePath) = 0;
    // Writes the model's STEP bytes unchanged to filePath. Returns false, with the reason
    // logged, when the file cannot be written.
    virtual bool exportToStep(const Model3DIr &model, const QString &filePath) = 0;
};

} // namespace Corvane
