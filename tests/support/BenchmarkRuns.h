#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// Running the real program from a benchmark and storing a large cache for it to convert.

// What the kernel counted for one run of the program (a child process).
struct RunFigures
{
    bool ok = false; // it ran and exited 0
    int exitCode = -1;
    double wallS = 0;
    double cpuS = 0;         // user and system
    double peakMb = 0;       // the highest resident memory
    qint64 readBytes = 0;    // read through system calls (rchar)
    qint64 writtenBytes = 0; // written through system calls (wchar)
};

// The program a benchmark measures: CORVANE_BENCH_PROGRAM when set (an older build, for a
// comparison), else the program of this build (corvaneExecutable()).
QByteArray benchProgram();

// The program of this build, whatever CORVANE_BENCH_PROGRAM says.
QByteArray ownProgram();

// Runs the program (`program`, or benchProgram() when empty) with `arguments` in `workDir`,
// which is also its home (the XDG folders below it), its output to `logPath`, without a
// display.
RunFigures runProgram(const QStringList &arguments, const QString &workDir, const QString &logPath,
                      const QByteArray &program = QByteArray());

// The 3D models storeCachedParts puts in the cache.
enum class CachedModels {
    // The saved models of the answers that have one, shared by every copy of that answer.
    Shared,
    // As Shared, and for an answer without a saved model one of the small saved models,
    // likewise shared by its copies: every part has its model in the cache, so that a run
    // that writes models needs no network.
    SharedForAll,
    // A model of its own for every part: the answer names a model uuid made from the part
    // number, and the cache holds a saved OBJ model (the small ones in turn) under it, with
    // the part number in a closing comment, so that no two models have the same bytes.
    OwnEach,
};

// Stores `count` parts in the cache at `root`, made from the saved answers of
// tests/fixtures/easyeda (found at run time) taken in turn under new part numbers from
// `firstPartNumber` on ("C8000000" ...), each copy with symbol and footprint names of its own
// (its part number appended), through the program's own cache code in one store batch. The
// part numbers stored, in order (fewer on failure, with the reason on standard error);
// `seconds` gets the time the storing took.
QStringList storeCachedParts(const QString &root, int count, int firstPartNumber,
                             double *seconds = nullptr, CachedModels models = CachedModels::Shared);

// Stores `count` small OBJ models of no part (each of other bytes) in the cache at `root`
// through the program's own cache code: what a cache that has seen many parts holds. False
// when one could not be stored.
bool storeUnusedModels(const QString &root, int count);

// The bytes of the files below `folder`, hidden ones included.
qint64 folderBytes(const QString &folder);

// Every file below `folder` (hidden ones included) by its path relative to the folder, with
// the SHA-256 of its bytes (hex).
QMap<QString, QByteArray> folderDigests(const QString &folder);

// The number of processors this process may run on; -1 when unknown.
int availableProcessors();

} // namespace Corvane::Test
