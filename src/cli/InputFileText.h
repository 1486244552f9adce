#pragma once

#include "bom/BomParser.h"
#include "bom/LineFileReader.h"

#include <QString>

namespace Corvane {

// The console's error text for an input file (a part list or a BOM) that the reader refused, in
// the translation context "CliConverter"; empty when `status` is Ok.
QString inputFileRefusalText(const LineFileReader::Result &result, const QString &path);

// Why a BOM that could be opened gave no part numbers because it could not be read to its end;
// empty when nothing kept it from that.
QString bomReadProblemText(const BomParser::ReadProblem &problem, const QString &path);

} // namespace Corvane
