#pragma once

#include "model/FootprintData.h"
#include "model/Model3DData.h"
#include "model/ParkedGeometry.h"
#include "model/SymbolData.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace Corvane {

// Everything known about one catalogue component.
//
// A plain value: every member is implicitly shared or a shared pointer, so copies are cheap.
// Copies share the symbol, footprint and 3D-model objects; those are read-only once built,
// and code that wants a different one replaces the pointer (see setModel3DData).
//
// The texts come from the catalogue and EasyEDA answers and are untrusted: they must pass
// FileUtils::sanitizeFileName (or, for a model uuid, Model3DData::isValidUuid) before any of
// them becomes part of a file or folder name.
struct ComponentData
{
    ComponentData();

    QString lcscId; // catalogue part number, "C" followed by digits
    QString name;   // the component's title; also serves as its description
    QString prefix; // designator prefix
    QString package;
    QString manufacturer;
    QString manufacturerPart;
    QString datasheet; // datasheet URL
    QByteArray datasheetData;
    QString datasheetFormat; // "pdf" or "html": the kind of document in datasheetData
    QStringList previewImages;
    // Image bytes per preview slot; slot i holds the image with index i, an empty array marks
    // a slot not filled yet.
    QList<QByteArray> previewImageData;
    QSharedPointer<SymbolData> symbolData;
    QSharedPointer<FootprintData> footprintData;
    QSharedPointer<Model3DData> model3DData;
    QByteArray componentInfoJson; // raw component-info answer, carried along when set
    QByteArray cadDataJson;       // raw CAD answer as stored in the cache
    QByteArray model3DObjData;    // raw OBJ text of the 3D model as stored in the cache
    // Set while the symbol's and footprint's element lists are set aside to spare memory in a
    // long batch; PartGeometry reads them back.
    QSharedPointer<const ParkedGeometry> parkedGeometry;

    // Whether the record can be exported: a part number by isValidComponentId and a symbol or
    // footprint.
    bool isValid() const;

    // Puts one preview image's bytes into its slot. Empty data is ignored, a negative index
    // appends a slot, and a filled slot is never overwritten.
    void addPreviewImageData(const QByteArray &data, int index);

    // Replaces the 3D model reference; the record then shares the model with the caller.
    void setModel3DData(const QSharedPointer<Model3DData> &model);
};

} // namespace Corvane

Q_DECLARE_METATYPE(Corvane::ComponentData)
Q_DECLARE_METATYPE(QList<Corvane::ComponentData>)
