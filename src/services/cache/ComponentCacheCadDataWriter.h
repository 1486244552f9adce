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
    // The part's "cad_data.json", its folder made first; empty when the folder is refused.
    // Called under the limit lock.
    QString path(const QString &lcscId) const;
    static QString label();

    ComponentCacheService &m_service;
};

} // namespace Corvane
