#pragma once

#include "services/export/commit/CommitEntry.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

namespace Corvane {

class TempFileManager;

// The parts whose output a commit on a stage's pool has put in place during the current run.
// A commit and its record are made under one lock, so that once the manager's rollback has
// returned, parts() is final: a commit that raced the rollback has ended and been recorded, or
// was refused and never will be. A cancelled run tells from it which parts are on disk although
// their report had not reached the stage yet.
class PoolCommitRecord
{
public:
    // Commits `entries` of the manager's `generation` (see TempFileManager::commitAll) and
    // records `componentId` once they are in place. False when the commit was refused or failed.
    bool commit(TempFileManager &manager, const QList<CommitEntry> &entries, quint64 generation,
                const QString &componentId);
    // Records a part whose worker put its output in place itself, without a commit.
    void note(const QString &componentId);
    QSet<QString> parts() const;
    // Forgets the parts of an earlier run.
    void clear();

private:
    mutable QMutex m_mutex;
    QSet<QString> m_parts;
};

} // namespace Corvane
