#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace Corvane {

// A folder of one run's own in the system temp folder, "corvane-parts-<six letters or
// digits>", where the library stages write parts alone while they look for the parts a writer
// refuses. Its owner is known by a lock file beside it, "<folder>.lock", made before the folder
// and removed after it: a folder whose lock is stale (its process ended) or that has none was
// left by a run that was killed, and the next start removes it. A live run's folder, in this
// process or another, is never touched.
//
// One object, one folder, used by one thread; removeDeadFolders may run on any thread.
class PartScratchFolder
{
public:
    static const QString kPrefix; // "corvane-parts-"

    // Makes the folder (owner only) in `parent`, the system temp folder by default; isValid
    // tells whether it could.
    explicit PartScratchFolder(const QString &parent = QString());
    // Removes the folder with everything in it, then its lock.
    ~PartScratchFolder();
    PartScratchFolder(const PartScratchFolder &) = delete;
    PartScratchFolder &operator=(const PartScratchFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

    // Removes the scratch folders in `parent` (the system temp folder by default) whose run has
    // ended, each with its lock, and stale locks left without a folder. Returns how many
    // folders went.
    static int removeDeadFolders(const QString &parent = QString());

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};

} // namespace Corvane
