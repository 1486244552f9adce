#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace Corvane {

// Values shared by several parts of the program, each defined once for the whole process.
// They are inline variables: every translation unit that reads one includes this header first,
// so a static initialiser that uses them always finds them constructed.

// The five export type names, in the order symbol, footprint, 3D model, preview images and
// datasheet. They key every progress map and name the export stages.
inline const std::array<QString, 5> exportTypeNames{
    QStringLiteral("Symbol"), QStringLiteral("Footprint"), QStringLiteral("Model3D"),
    QStringLiteral("PreviewImages"), QStringLiteral("Datasheet")};

// File names of the per-part debug dumps: the raw components answer, the raw OBJ model, the
// symbol and footprint records, and the catalogue information.
inline const std::array<QString, 5> debugDumpFileNames{
    QStringLiteral("cad_raw.json"), QStringLiteral("model3d_raw.obj"),
    QStringLiteral("symbol.json"), QStringLiteral("footprint.json"),
    QStringLiteral("component_info.json")};

// Accepted values of the 3D model format option, in the order the command line lists them.
inline const QStringList model3DFormatNames{QStringLiteral("wrl"), QStringLiteral("step"),
                                            QStringLiteral("both")};

// Accepted values of the 3D model path option, in the order the command line lists them.
inline const QStringList model3DPathModeNames{QStringLiteral("relative"),
                                              QStringLiteral("absolute")};

// Address templates of the EasyEDA services. Each holds exactly one argument, %1, and is built
// from the host table in use (UrlPolicy::serviceHosts), so that tests which point the hosts at
// a loopback server also move these addresses. Safe on any thread.

// "https://<EasyEDA API host>/api/products/%1/components?version=6.5.51"; %1 is the LCSC part
// number.
QString easyedaComponentsUrlTemplate();

// "https://<3D model host>/3dmodel/%1"; %1 is the model uuid. Serves the OBJ form of a model.
QString model3DObjUrlTemplate();

// "https://<3D model host>/Rm2TnWb8ZcEu5YpLg9HoVf3S/%1"; %1 is the model uuid. Serves the STEP
// form of a model; the first path segment is a fixed access key of the service.
QString model3DStepUrlTemplate();

} // namespace Corvane
