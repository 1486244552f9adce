#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane {

class ComponentCacheService;

// Writes 3D models into the cache's "model3d" folder and copies them out to export paths.
class ComponentCacheModel3DCoordinator
{
public:
    explicit ComponentCacheModel3DCoordinator(ComponentCacheService &service);

    // Stores "<uuid>.<ext>" when the bytes pass the model check of the extension and the
    // generation is 0 or current (models belong to no single part, so only the generation
    // counts).
    void save(const QString &uuid, const QByteArray &data, const QString &extension,
              quint64 generation);
    // Copies a valid cached model to the destination.
    bool copyToFile(const QString &uuid, const QString &extension, const QString &destination);

private:
    ComponentCacheService &m_service;
};

} // namespace Corvane
