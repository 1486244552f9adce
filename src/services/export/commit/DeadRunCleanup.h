#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace Corvane {

// What runs that ended without cleaning up leave, and its removal: their staging folders
// ("corvane-run-<random>" in an output's ".tmp", each with its lock beside it), the markers
// beside the backup root that name them and the library locks of runs, and a ".tmp" left empty.
class DeadRunCleanup
{
public:
    // Removes the staging folders in `tempDir` of runs that ended, but `ownName` and any that
    // holds a path of `keep` (the staged paths of live commits); then locks left without their
    // folder.
    static void removeDeadStaging(const QString &tempDir, const QString &ownName,
                                  const QStringList &keep);
    // Goes through the markers beside the backup root: a marker of a run that ended goes, with
    // its staging folder and its library lock. `outputs` gets the output folders they name,
    // whose leftovers the caller cleans; `cleanedFirst` the markers of staging folders, which
    // the caller removes once it has cleaned their outputs (removeMarkers), so that a start
    // killed in between leaves the next one the marker that leads to the folder.
    static void removeDeadMarkers(QSet<QString> *outputs, QStringList *cleanedFirst);
    static void removeMarkers(const QStringList &markers);
    // Removes the output's ".tmp" when nothing is left in it.
    static void removeEmptyTempFolder(const QString &outputRoot);
};

} // namespace Corvane
