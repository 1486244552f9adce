#pragma once

#include <QString>

namespace Corvane {

// Which files a run writes form one library that is the run's whole or the user's whole, by
// target: the files or folders of one library that name each other and that the run replaces
// whole. After an interruption, the start that finishes the commit puts in place every entry of
// a unit or none (UnfinishedCommit): a file of it left as the user had it, or that the run
// cannot finish, keeps the others as they were too, and a file of it the user edited after the
// run had put it in place takes the others of the run with it.
//
//  - PADS: the decal folder "<name>_PADS", the CAE decals "<name>_PADS.c" and the part types
//    "<name>_PADS.p", which name both.
//  - Altium: "<name>.PcbLib" and "<name>.SchLib", whose components name its footprints.
//  - P-CAD: the patterns "<name>.lia" and "<name>_PCAD_SCH.lia", whose components name them.
//  - Xpedition: "<name>_Footprints.zip" and "<name>_Symbols.zip", whose parts name its cells.
//  - None: KiCad, whose symbols name footprints that the run merges into the ".pretty" one by
//    one and never removes (nor the 3D models they name), so a footprint a kept symbol names
//    stays; Eagle, CADSTAR, Allegro, LibrePCB and Horizon, which write symbols and footprints
//    into one file or folder, one entry; OrCAD, which writes symbols alone. What names the
//    library from outside (a library table, an import note, a model manifest) is no part of
//    it: it waits for the library by rank (CommitRank).
class LibraryUnit
{
public:
    // The unit of the library `libraryName` of the target `targetFormat` in the folder
    // `outputDirectory`, the same for each of its files; empty for a target without units.
    static QString of(int targetFormat, const QString &outputDirectory, const QString &libraryName);
};

} // namespace Corvane
