#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane {

class ComponentCacheService;

// Writes a part's raw CAD answer ("cad_data.json") into its cache folder.
class ComponentCacheCadDataWriter
{
public:
    explicit ComponentCacheCadDataWriter(ComponentCacheService &service);

    // Stores the bytes when they are a JSON object and the write is still current; anything
    // else is dropped quietly.
    void writeCadFile(const QString &lcscId, const QByteArray &json, quint64 generation);
    // The write alone, for a caller that holds the disk lock and has checked the generation;
    // true when the file was written.
    bool writeLocked(const QString &lcscId, const QByteArray &json);

private:
    ComponentCacheService &m_service;
};

} // namespace Corvane
