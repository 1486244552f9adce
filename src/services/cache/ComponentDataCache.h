#pragma once

#include "model/ComponentData.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace Corvane {

// A small stand-alone store of parsed components that writes one JSON file per component (its
// symbol and footprint in their JSON forms) into a folder of its own: "<folder>/<id>.json".
// Independent of the component cache and its layout; its destructor flushes every held
// component. Nothing in the program fills one yet; tools set a folder and hand it components.
class ComponentDataCache : public QObject
{
    Q_OBJECT

public:
    explicit ComponentDataCache(QObject *parent = nullptr);
    ~ComponentDataCache() override;

    // The folder that receives the files; it is not created.
    void setCacheDir(const QString &folder);
    // Holds the component under the id (used unchanged), replacing what the id held.
    void setComponent(const QString &componentId, const QSharedPointer<ComponentData> &data);

    // Writes the file of one held component, or of every held one for an empty id. Ids that
    // are not held are ignored. Each file is replaced whole or not at all. Safe on any thread.
    void writeCacheFile(const QString &componentId);

signals:
    void cacheUpdated(QString componentId);
    void cacheCleared();

private:
    QString m_cacheDir;
    QMutex m_mutex;
    QMap<QString, QSharedPointer<ComponentData>> m_components;
};

} // namespace Corvane
