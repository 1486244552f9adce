#pragma once

#include "export/core/LibraryExportItem.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace Corvane::Test {

// Resident memory of the process in KiB (Linux /proc), 0 when unknown.
qint64 residentKiB();

// The highest resident memory the process has had so far, in KiB (Linux), 0 when unknown.
qint64 peakResidentKiB();

// A figure of this process: of /proc/self/io ("rchar:", "syscr:") or /proc/self/status
// ("VmHWM:", "VmRSS:", in KiB); -1 where there is none.
qint64 processFigure(const char *file, const QByteArray &name);

// Sets the kernel's peak of resident memory (VmHWM) back to what is resident now; false where
// the kernel does not let it.
bool resetPeakResident();

// The processor time (user and system) the process has used so far, in seconds.
double cpuSeconds();

// Runs the event loop until the condition holds or the time is up; false on time-out.
bool waitFor(const std::function<bool()> &condition, int timeoutMs);

// Runs the event loop for this long.
void runEventsFor(int ms);

// The number of files below the folder, hidden ones and those in subfolders included.
qsizetype countFiles(const QString &folder);

// One saved EasyEDA components answer of tests/fixtures/easyeda.
struct FixtureAnswer
{
    QString id;         // the file's base name: "C2040"
    QJsonObject result; // the answer's "result" object, never empty
};

// Every "C*.json" answer of the fixtures that holds a "result", in name order, found at run
// time: an answer added later is measured without a change.
QList<FixtureAnswer> loadFixtureAnswers();

// Every fixture answer whose symbol and footprint both import, as a combined-library item: the
// answer's id as part number, and the symbol and footprint IR; nothing else is set.
QList<LibraryExportItem> loadFixtureItems();

// `count` items taken from `items` in turn, every copy under names of its own: the copies of
// the n-th round have "_n" appended to their part number, symbol and footprint names. Empty
// when `items` is.
QList<LibraryExportItem> repeatedItems(const QList<LibraryExportItem> &items, int count);

// The part number of the `index`-th part of a benchmark's cache: "C100000", "C100001", ...
QString cachePartNumber(int index);

// The saved CAD answer of a small resistor (easyeda/C25744.json), its part number made `id`'s:
// the cache sets aside an answer that names another part.
QByteArray resistorAnswerOf(const QString &id);

// An owned component cache root with `parts` parts (cachePartNumber()), each with its metadata
// and the resistor's CAD answer made its own; false when a file could not be written.
bool buildResistorCache(const QString &root, int parts);

} // namespace Corvane::Test
