#pragma once

#include "utils/RunStop.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

// Placement of the libraries that a design tool reads in place: a LibrePCB library installed
// into a project's own library and the workspace's local libraries, and a Horizon pool whose
// index Horizon's own tooling rebuilds and registers. Free functions without state; they touch
// only the file system and never log.

// The LibrePCB project the output path is, or whose "library" folder it is; empty otherwise.
QString findLibrePcbProjectDirectory(const QString &outputPath);
// The workspace holding the project: the project folder or one of its five nearest ancestors
// that has the folders "data/libraries" and "projects"; empty when there is none.
QString findLibrePcbWorkspaceRoot(const QString &projectDirectory);
// "<workspace>/data/libraries/local/<name>.lplib" for the last path element of the trimmed
// library name ("Corvane" when that is empty, "." or "..").
QString resolveLibrePcbLibraryPaths(const QString &workspaceRoot, const QString &libraryName);
// Copies a folder tree into the destination, replacing files of the same name. A missing
// source copies nothing and succeeds; a symbolic link anywhere in the source fails the copy.
// On failure `reason` (when given) gets the system's words, or "it holds a symbolic link".
bool copyDirectoryTree(const QString &source, const QString &destination,
                       QString *reason = nullptr);
// Builds in mergeDirectory the project library merged with the element folders ("cmp", "dev",
// "pkg", "sym") of the staged library. On failure `reason` (when given) gets the reason, as
// copyDirectoryTree gives it.
bool mergeLibrePcbProjectLibrary(const QString &stagedLibrary, const QString &projectLibrary,
                                 const QString &mergeDirectory, QString *reason = nullptr);
// The element folders of a staged library that a merge adds to a project library, as paths
// below the library ("cmp/<uuid>", "dev/<uuid>", "pkg/<uuid>", "sym/<uuid>"), sorted.
QStringList librePcbElementsOf(const QString &stagedLibrary);
// Adds the element folders `elements` (as librePcbElementsOf names them) of `fromLibrary` to the
// project library as it is now, each copied beside the library and renamed into place whole. An
// element the project library holds already is kept as it is, and so is one `fromLibrary` lacks.
// `added` (when given) gets whether anything was added. False with the system's reason when an
// element cannot be added, or a name is not that of an element folder; what was added stays.
// Whether the project library holds every one of the element folders `elements`.
bool holdsLibrePcbElements(const QString &projectLibrary, const QStringList &elements);
bool addLibrePcbElements(const QString &fromLibrary, const QString &projectLibrary,
                         const QStringList &elements, bool *added, QString *reason);

// Horizon's pool tooling (an external Python process): by default the runner of the Horizon
// exporter (updateHorizonPool, registerHorizonPool). setHorizonPoolTooling replaces it; an
// empty member makes that operation fail with a note saying the tooling is not available.
// Each takes a pool folder and appends its notes.
struct HorizonPoolTooling
{
    std::function<bool(const QString &poolDirectory, QStringList &notes)> updatePool;
    std::function<bool(const QString &poolDirectory, QStringList &notes)> registerPool;
};

// Installs the tooling (an empty member means "not available"). Thread-safe.
void setHorizonPoolTooling(const HorizonPoolTooling &tooling);
// Rebuilds the index of a staged pool; false with the reason in the notes.
// The default tooling gives up at `stop` (ending its child) and says its waits through it.
bool updateHorizonPoolThroughTooling(const QString &poolDirectory, QStringList &notes,
                                     const RunStop &stop);
// Whether the default tooling can run (an interpreter with Horizon's module found), asked
// before anything is staged; a tooling installed by setHorizonPoolTooling is taken as ready.
// False with the reason in the notes.
bool checkHorizonPoolToolingReady(QStringList &notes, const RunStop &stop);
// Registers a committed pool with Horizon; false with the reason in the notes.
bool registerHorizonPoolThroughTooling(const QString &poolDirectory, QStringList &notes,
                                       const RunStop &stop);

} // namespace Corvane
