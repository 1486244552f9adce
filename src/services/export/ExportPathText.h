#pragma once

#include <QString>

namespace Corvane {

// Makes the texts an export shows name the user's own paths. A writer reports the paths it was
// given, and during a run those are in places of the run's own that are gone by the time the
// user reads the text:
// - the run's staging folder, "<output root>/.tmp/corvane-run-<hex>/<name>", which stands for
//   "<output root>/<name>";
// - a scratch folder of the system temp folder where a part is written alone while the refused
//   parts of a library are found, "<temp>/corvane-parts-<random>/<n>/<name>" (PartScratchFolder),
//   which stands for "<output folder>/<name>".
// Any other text comes back as it is.
class ExportPathText
{
public:
    // `text` with those paths replaced; `outputDirectory` is the run's output folder.
    static QString forUser(const QString &text, const QString &outputDirectory);
};

} // namespace Corvane
