#pragma once

#include "bom/LineFileReader.h"

#include <QString>

namespace Corvane {

// The console's error text for an input file (a part list or a BOM) that the reader refused, in
// the translation context "CliConverter"; empty when `status` is Ok.
QString inputFileRefusalText(const LineFileReader::Result &result, const QString &path);

} // namespace Corvane
