#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane {

// One 3D model of a footprint as every library writer sees it.
//
// Lengths are millimetres (one EasyEDA unit is 0.254 mm). offsetX and offsetY are where the
// centre of the model sits on the footprint, in the footprint's own absolute coordinates
// (y downward): the centre of the model outline EasyEDA draws, else its SVGNODE origin.
// offsetZ is EasyEDA's z: the height of the model's lowest point above the board's top, so a
// negative z sinks the model (through-hole models start at their pin tips: C46749's DIP-8
// has z = -13.7795, 3.5 mm, which puts the pins through the board and the body on it).
// Rotations are degrees about x, y and z, copied from the source.
struct Model3DIr
{
    QString name;             // model name
    double offsetX = 0.0;     // model centre along x, mm, absolute
    double offsetY = 0.0;     // model centre along y, mm, absolute (y downward)
    double offsetZ = 0.0;     // lift of the model's lowest point above the board, mm
    double rotationX = 0.0;   // rotation about x, degrees
    double rotationY = 0.0;   // rotation about y, degrees
    double rotationZ = 0.0;   // rotation about z, degrees
    double stepOffsetX = 0.0; // extra offset of the STEP model along x, mm
    double stepOffsetY = 0.0; // extra offset of the STEP model along y, mm
    double stepOffsetZ = 0.0; // extra offset of the STEP model along z, mm
    QString objText;          // the EasyEDA OBJ text of the model; empty when not loaded
    // STEP file bytes; empty when not loaded. C++ cannot hold a field and an accessor of the
    // same name, so this field is also the copying accessor: reading it hands out a copy
    // (implicitly shared, detached on write).
    QByteArray stepData;

    // True when STEP bytes are loaded.
    bool hasStepData() const { return !stepData.isEmpty(); }
    // True when OBJ text is loaded.
    bool hasObjData() const { return !objText.isEmpty(); }
    // A copy of the OBJ text.
    QString objData() const { return objText; }
    // True when either the OBJ text or the STEP bytes are loaded.
    bool hasModelData() const { return hasStepData() || hasObjData(); }
};

} // namespace Corvane
