#pragma once

#include "model/ComponentData.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSharedPointer>

namespace Corvane {

// Which files of a part's cache entry a load reads besides its record and its CAD answer.
struct CachedEntryRequest
{
    bool previewImages = false; // the three "preview_<n>.jpg"
    bool datasheet = false;     // "datasheet.pdf" or "datasheet.html"
};

// A part's cache entry as one load read it: each file read once, under one hold of the cache's
// read lock, and parsed or checked once. A file that failed its check is not here (an owned one
// went to the trash).
struct CachedComponentEntry
{
    QSharedPointer<ComponentData> record; // from "component.json"; null when it is unusable
    bool hasCadData = false;              // "cad_data.json" held a JSON object
    QByteArray cadJson;                   // its bytes
    QJsonObject cadObject;                // the same, parsed
    // The part that "cad_data.json" named instead of this one. Such an answer is not used
    // (hasCadData is false, the bytes are dropped) and the file is set aside as damaged.
    QString otherPart;
    // The 3D model uuid "component.json" named though the CAD answer names another model (or
    // none). The record carries no model reference then (the answer's own is taken from it),
    // and the stored metadata is repaired.
    QString foreignModel;
    QList<QByteArray> previewImages; // with previews asked for, three slots (empty if none)
    QByteArray datasheet;            // with the datasheet asked for, its bytes when valid
};

} // namespace Corvane
