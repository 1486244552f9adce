#pragma once

#include <QString>

namespace Corvane {

// Registers committed KiCad libraries in the library tables ("sym-lib-table", "fp-lib-table")
// of the KiCad project the output folder belongs to (the nearest folder, from the output
// folder up, that holds a "*.kicad_pro"), or, without a project, writes "KiCad_IMPORT.md" into
// the output folder. Static operations only; every file is replaced through QSaveFile.
class KiCadLibraryTableManager
{
public:
    enum TableRegistration : int {
        Registered = 0,
        ImportGuideWritten = 1,
        Failed = 2,
    };

    static TableRegistration registerSymbolLibrary(const QString &outputDirectory,
                                                   const QString &libraryName,
                                                   const QString &libraryPath,
                                                   const QString &description);
    static TableRegistration registerFootprintLibrary(const QString &outputDirectory,
                                                      const QString &libraryName,
                                                      const QString &libraryPath,
                                                      const QString &description);

    static QString findProjectDirectory(const QString &outputDirectory);
    // "${KIPRJMOD}" or "${KIPRJMOD}/<path relative to the project, with '/'>".
    static QString makeProjectRelativeUri(const QString &projectDirectory,
                                          const QString &libraryPath);
    // One table row, without line feed.
    static QString buildLibraryRow(const QString &libraryName, const QString &uri,
                                   const QString &description);
    // Replaces the rows of the library name with one new row, inside the table's outer list.
    // A table that is not one balanced list is left as it is (false).
    static bool updateLibraryTable(const QString &projectDirectory, const QString &tableFileName,
                                   const QString &tableKind, const QString &libraryName,
                                   const QString &uri, const QString &description);
    static bool writeImportGuide(const QString &outputDirectory);

private:
    static TableRegistration registerLibrary(const QString &outputDirectory,
                                             const QString &tableFileName, const QString &tableKind,
                                             const QString &libraryName, const QString &libraryPath,
                                             const QString &description);
};

} // namespace Corvane
