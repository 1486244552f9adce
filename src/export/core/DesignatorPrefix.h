#pragma once

#include <QString>

namespace Corvane {

// The designator prefix a library carries for a part: EasyEDA writes "R?" and "U?", where the
// "?" stands for the number a schematic gives each placement later. Every "?" is dropped, so
// "R?" becomes "R" in every target; "" stays "" (a writer applies its own default then).
QString designatorPrefix(const QString &sourcePrefix);

} // namespace Corvane
