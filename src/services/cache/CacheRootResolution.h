#pragma once

#include <QString>

namespace Corvane {

// What the ownership checks learn of a cache root (its resolved path, its marker and that of
// its 3D model folder), kept for the length of one export run. Resolving a root walks every
// folder up to the file-system root; within a run every part's read asks the same question of
// the same root, so it is answered once. Outside a run nothing is kept and every check resolves
// the root again. The checks of each entry (a plain folder and file, no link, stamped by this
// cache) are never kept.
class CacheRootResolution
{
public:
    struct Answer
    {
        bool valid = false;       // the root passed the path checks
        QString normalized;       // its resolved path
        bool rootOwned = false;   // it carries this cache's marker
        bool modelsOwned = false; // its 3D model folder is a plain folder with its marker
    };

    // Starts keeping answers (and forgets any kept before); ends keeping them.
    static void beginRun();
    static void endRun();
    static bool isRunActive();

    // The answer for `root`: kept one while a run is active, else resolved afresh.
    static Answer resolve(const QString &root);

private:
    static Answer compute(const QString &root);
};

} // namespace Corvane
