#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane {

class ComponentCacheService;

// Writes one preview image ("preview_<0..2>.jpg") into a part's cache folder.
class ComponentCachePreviewImageWriter
{
public:
    explicit ComponentCachePreviewImageWriter(ComponentCacheService &service);

    // Stores the bytes as they are when the index is 0 to 2, the bytes decode as an image and
    // the write is still current.
    void write(const QString &lcscId, const QByteArray &data, int index, quint64 generation);

private:
    ComponentCacheService &m_service;
};

} // namespace Corvane
