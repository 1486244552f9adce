#pragma once

#include "export/core/SymbolIr.h"
#include "model/ComponentData.h"

#include <QByteArray>
#include <QMap>
#include <QProcessEnvironment>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace Corvane {
class ComponentCacheService;
}

namespace Corvane::Test {

// Helpers for the export pipeline tests.

// The part numbers of every saved components answer (tests/fixtures/easyeda/C*.json), found
// at run time.
QStringList savedComponentIds();
// The record of a saved components answer, read the way the component service reads it (raw
// CAD answer included); null when the answer is missing or unreadable.
QSharedPointer<ComponentData> savedComponent(const QString &partNumber);
// Stores the part's saved answer in the cache the way a fetch stores it (metadata and raw CAD
// answer) and waits for the writes; false when the answer or the cache fails.
bool cacheSavedComponent(ComponentCacheService *cache, const QString &partNumber);

// A symbol of one pin ("A", designator 1) with the prefix "R", named `name`.
SymbolIr onePinSymbol(const QString &name);

// Writes the files (relative path to content; a path ending in "/" is a folder) below root.
bool writeTree(const QString &root, const QMap<QString, QByteArray> &files);

// Where KiCad's command-line tool is; empty when it is not installed.
QString kicadCli();
// The environment kicad-cli runs in: `environment`, but for a home folder whose path is not
// ASCII, which KiCad refuses to start from ("Environment variable HOME is empty"); there it gets
// a home of its own below an ASCII folder. Its temporary folder is in the test's home
// (giveTemporaryFolderInTheHome), so that what KiCad leaves there goes with the test.
QProcessEnvironment
kicadCliEnvironment(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
// Runs kicad-cli; the exit code (-1 when it did not finish), with its output in `output`.
int runKicadCli(const QStringList &arguments, QString *output = nullptr);

} // namespace Corvane::Test

// KiCad is part of the set-up: without it a test is skipped on a developer's machine, but
// fails in CI, where a skipped check would pass unnoticed.
#define CORVANE_REQUIRE_KICAD()                                                                    \
    do {                                                                                           \
        if (Corvane::Test::kicadCli().isEmpty()) {                                                 \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("kicad-cli is missing; scripts/setup-debian.sh installs it");                \
            QSKIP("kicad-cli is not installed (scripts/setup-debian.sh installs it)");             \
        }                                                                                          \
    } while (false)

namespace Corvane::Test {

// A KiCad project file with nothing in it but its name.
QByteArray kicadProjectFile(const QString &name);
// A schematic placing one symbol "<library>:<symbol>" (its own copy of the symbol is a plain
// box: ERC then compares it with the library, which is not what the tests look at).
QByteArray kicadSchematicPlacing(const QString &libraryId);
// A board placing one footprint "<library>:<footprint>".
QByteArray kicadBoardPlacing(const QString &libraryId);
// The violation types kicad-cli reports for a schematic ("sch erc") or a board ("pcb drc"),
// run with --severity-all and JSON output; empty with the reason in `error` when it fails.
QStringList kicadViolationTypes(const QString &file, QString *error = nullptr);

} // namespace Corvane::Test

namespace Corvane {
class ExportTypeStage;
struct ExportItemStatus;
struct ExportTypeProgress;
} // namespace Corvane

namespace Corvane::Test {

// What a stage reported, collected on the test's thread (the stages emit from their own
// threads, so every connection is queued).
struct StageRecord
{
    bool done = false;
    int success = -1;
    int failed = -1;
    int skipped = -1;
    int completedSignals = 0;
    QMap<QString, int> itemStatus;         // last status by part
    QMap<QString, QString> itemErrors;     // last error text by part
    QStringList exporterDiagnostics;       // of the last progress record
    QMap<QString, int> lastProgressStatus; // item statuses of the last progress record
};

// Connects the record to the stage; the record must outlive the stage's signals.
void recordStage(ExportTypeStage &stage, StageRecord &record);
// Starts the stage and waits (at most two minutes) for its completion.
void runStage(ExportTypeStage &stage, StageRecord &record, const QStringList &ids,
              const QMap<QString, QSharedPointer<ComponentData>> &parts);

} // namespace Corvane::Test
