#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Corvane {

// Carries the entries of an old cache root into a new, already claimed one.
//
// Only what is proved to be the cache's own moves (owned component folders and model files,
// or the folders of an unmarked cache of an older version, whose metadata is upgraded on the
// way). Every move is planned before the first one is made, so anything in the way stops the
// migration while both directories are untouched; a move that fails undoes all moves made
// before it. The old root itself stays; component folders that the move emptied are removed.
class CacheDirectoryMigrator
{
public:
    // True when there was nothing to move or everything moved; false with the reason in
    // `error` (when given) when the migration was refused or rolled back.
    static bool migrate(const QString &source, const QString &target, QString *error = nullptr);

private:
    using MigrationMove = QPair<QString, QString>;     // source file, destination file
    using MetadataBackup = QPair<QString, QByteArray>; // "component.json" path, its bytes

    static bool collectComponentMoves(const QString &sourceDir, const QString &targetDir,
                                      QList<MigrationMove> &plan, QString *error);
    static bool collectModelMoves(const QStringList &modelFiles, const QString &targetRoot,
                                  QList<MigrationMove> &plan, QString *error);
    static bool isModelFileEntry(const QFileInfo &info);
    static bool isLegacyCacheFileName(const QString &name);
    static bool backupMetadata(const QStringList &paths, QList<MetadataBackup> &backups,
                               QString *error);
    static bool moveEntriesTransactional(const QList<MigrationMove> &plan, QString *error);
    static bool restoreMetadata(const QList<MetadataBackup> &backups);
};

} // namespace Corvane
