#pragma once

#include "model/ComponentData.h"
#include "model/Model3DData.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Corvane {

// The per-part metadata file "component.json" of the component cache: builds it from a
// component, merges a new object over the stored one, checks its 3D keys, reads it and writes
// cache files safely. No state; safe on any thread.
class CacheMetadataStore
{
public:
    // The ownership values that make a component folder the cache's own.
    static QString ownerName() { return QStringLiteral("Corvane"); }
    static int entryVersion() { return 1; }
    // The object with the two ownership fields set, every other key kept.
    static QJsonObject stamped(QJsonObject metadata);
    // Stamps the ownership fields into an existing metadata file (an older version's, which
    // lacks them), keeping every other key; false when the file holds no object or cannot be
    // written (then with the system's reason in `reason`, when given).
    static bool upgradeFile(const QString &path, QString *reason = nullptr);

    // The full metadata object of a component: ownership fields, catalogue fields, the time
    // of the write, normalised preview addresses and the 3D reference when there is one.
    static QJsonObject build(const QString &id, const ComponentData &data);

    // `existing` with every non-empty value of `incoming` laid over it; "cachedAt" always
    // becomes the time of this write.
    static QJsonObject merge(const QJsonObject &existing, const QJsonObject &incoming);

    // The file's object; empty when it is missing, unreadable, not JSON or not an object.
    static QJsonObject read(const QString &path);

    // Replaces the file with the bytes through a save-file, creating missing parent folders:
    // a reader sees the old file or the whole new one, never a part. The one way every cache
    // file reaches the disk. On failure `reason` (when given) gets the system's words.
    static bool write(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

    // Whether the "model3d..." keys are well formed (true when there is no "model3duuid").
    static bool validateModel3D(const QJsonObject &metadata);

    // The 3D model the metadata records: the component's own, else its footprint's.
    static Model3DData effectiveModel3D(const ComponentData &data);
    static bool hasModel3D(const ComponentData &data);

    // The local time as "yyyy-MM-ddTHH:mm:ss", the form of "cachedAt".
    static QString currentTimestamp();
};

} // namespace Corvane
