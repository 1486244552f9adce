#pragma once

#include "model/ComponentData.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Corvane {

class ComponentCacheService;
class StagedCacheFile;

// Stores many parts in the component cache with disk syncs shared by all of them, for a caller
// that stores parts one after another (a whole parts list, a tool that fills a cache).
//
// A save only writes the part's files under temporary names, without syncing them. commit()
// then makes every staged part durable at once: one sync of the file system carries the
// content of all staged files, the files are renamed into place (a new part as its whole
// folder, owner stamp included, in one rename), and one more sync carries the renames. Only then
// can readers see the parts, and only then does the cache report each as stored (cacheSaved).
//
// A part counts as stored once commit() has returned with it: commit() runs when the batch
// holds `partsPerCommit` parts, when the same part is saved a second time, and when the batch
// goes. A crash or a kill -9 loses at most the parts saved since the last commit; each part is
// left as it was before or whole, never with a half-written file, and a new part's folder never
// appears without its owner stamp.
//
// New parts are staged in the cache root's hidden folder ".corvane-staging", removed again once
// empty; what a killed process left there is removed by the next batch on the same root.
//
// A batch belongs to one thread; several batches, and the cache's single-part saves, may run
// at the same time. Stale writes (an older generation, an invalidated part, another root by
// commit time) are dropped as the single-part saves drop them.
class ComponentCacheStoreBatch
{
public:
    static constexpr int kDefaultPartsPerCommit = 128;

    explicit ComponentCacheStoreBatch(ComponentCacheService &cache,
                                      int partsPerCommit = kDefaultPartsPerCommit);
    // Commits what is still staged.
    ~ComponentCacheStoreBatch();
    ComponentCacheStoreBatch(const ComponentCacheStoreBatch &) = delete;
    ComponentCacheStoreBatch &operator=(const ComponentCacheStoreBatch &) = delete;

    // Stages the part's merged metadata as "component.json" and, when given, `cadJson` (the CAD
    // answer's "result" object) as "cad_data.json", like saveComponentMetadata of the cache.
    // False, with nothing staged, when the write is stale, the part's folder exists and is not
    // the cache's own, or the files could not be written.
    bool saveComponent(const QString &id, const ComponentData &data, quint64 generation,
                       bool cadDataFetched, const QByteArray &cadJson = QByteArray());
    // Stages a 3D model file with its digest record, like saveModel3D of the cache (nothing,
    // when the cache holds these very bytes already); a second save of the same file in the
    // batch replaces the first. False when the data is no valid model or the write stale.
    bool saveModel3D(const QString &uuid, const QByteArray &data, const QString &extension,
                     quint64 generation);

    // Makes every staged part and model durable and visible; the parts stored, in the order
    // they were saved. Parts whose write became stale or failed are dropped with a warning.
    QStringList commit();
    // Parts staged and not committed yet.
    int stagedParts() const;

    // Runs before each rename of commit(), on the committing thread, with the path the rename
    // puts in place; an empty function removes it. For tests that stop a commit half-way.
    using RenameHook = std::function<void(const QString &path)>;
    static void setRenameHook(const RenameHook &hook);

    // The cache root's folder of staged new parts.
    static QString stagingFolderName();

private:
    struct StagedPart;
    struct StagedModel;

    // Makes the staged content durable: one sync of the file system, or file by file where
    // that is not available. Parts or models whose content could not be synced are dropped.
    void syncStagedContent(std::vector<StagedPart> &parts, std::vector<StagedModel> &models);
    // Puts one staged part in place, under the cache's disk lock.
    bool commitPart(StagedPart &part);
    // Makes the renames durable.
    void syncRenames(const std::vector<StagedPart> &parts, const std::vector<StagedModel> &models);
    // The part's folder in the root, existing or not; empty for an invalid part number.
    QString folderOf(const QString &id);
    // A new, empty folder in the staging area for the part; empty when none can be made.
    QString makeStagingFolder(const QString &id);
    // Removes what killed processes left in the staging area of the root.
    void removeLeftOverStaging() const;

    ComponentCacheService &m_cache;
    const int m_partsPerCommit;
    QString m_root;
    std::vector<StagedPart> m_parts;
    std::vector<StagedModel> m_models;
    QSet<QString> m_stagedIds;          // upper-case part numbers in m_parts
    QHash<QString, int> m_stagedModels; // model path -> index in m_models
    int m_stagingCounter = 0;
};

} // namespace Corvane
