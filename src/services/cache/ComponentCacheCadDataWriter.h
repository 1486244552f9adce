#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace Corvane {

class ComponentCacheService;
class StagedCacheFile;

// Writes a part's raw CAD answer ("cad_data.json") into its cache folder.
class ComponentCacheCadDataWriter
{
public:
    explicit ComponentCacheCadDataWriter(ComponentCacheService &service);

    // Stores the bytes when they are a JSON object and the write is still current; anything
    // else is dropped quietly.
    void writeCadFile(const QString &lcscId, const QByteArray &json, quint64 generation);
    // The file staged alone, for a caller that holds the cache's write lock and has checked the
    // generation; the caller puts it in place. Null when the bytes are no JSON object, the
    // folder was refused or the file could not be written. Without `sync` the file is only
    // written: the caller syncs it before it commits it.
    std::unique_ptr<StagedCacheFile> stageLocked(const QString &lcscId, const QByteArray &json,
                                                 bool sync = true);
    // The file kind in the log.
    static QString label();

private:
    // The part's "cad_data.json", its folder made first; empty when the folder is refused.
    // Called under the limit lock.
    QString path(const QString &lcscId) const;

    ComponentCacheService &m_service;
};

} // namespace Corvane
