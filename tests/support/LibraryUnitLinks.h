#pragma once

#include <QMultiMap>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// What the files of one library "M" in an output folder name that the others lack, read back
// by the real readers of each format: the libraries of several files that a conversion replaces
// whole (LibraryUnit). A file that is not there holds nothing and names nothing (a library the
// user took a file of names no more than the rest names): a test that expects every file there
// asks missingFiles() too. A file that cannot be read is named with the reason.
class LibraryUnitLinks
{
public:
    // The files and folders of the library "M" of `target` ("pads", "altium", "pcad",
    // "xpedition"), what names the others last.
    static QStringList unitFiles(const QString &target);
    // Those of them that are not in `output`.
    static QStringList missingFiles(const QString &target, const QString &output);
    // PADS: the decals the part types of "M_PADS.p" name that the decal folder "M_PADS" or the
    // schematic decals of "M_PADS.c" lack, each as "<part type>: <decal>".
    static QStringList danglingDecals(const QString &output);
    // P-CAD: the patterns the components of "M_PCAD_SCH.lia" name that "M.lia" lacks.
    static QStringList danglingPatterns(const QString &output);
    // Altium: the footprints the components of "M.SchLib" name that "M.PcbLib" lacks, as
    // olefile reads the two compound files.
    static QStringList danglingAltiumFootprints(const QString &output);
    // Xpedition: of `cellsOfSymbol` (a symbol's name to the cells its part has), the cells the
    // symbols of "M_Symbols.zip" name that "M_Footprints.zip" lacks, each as "<symbol>: <cell>",
    // as Python's zipfile reads the two archives.
    static QStringList danglingXpeditionCells(const QString &output,
                                              const QMultiMap<QString, QString> &cellsOfSymbol);
    // The names of the symbols of "M_Symbols.zip" and of the cells of "M_Footprints.zip" in
    // `output`; false with the reason when an archive there cannot be read.
    static bool xpeditionNames(const QString &output, QStringList *symbols, QStringList *cells,
                               QString *error);
    // Of `target` ("pads", "altium", "pcad", "xpedition").
    static QStringList dangling(const QString &target, const QString &output,
                                const QMultiMap<QString, QString> &cellsOfSymbol = {});
};

} // namespace Corvane::Test
