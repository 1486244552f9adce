#pragma once

#include <QString>

namespace Corvane {

// Whether a text is an LCSC part number: "C" or "c" followed by at least four ASCII digits,
// the whole text and nothing else (no trimming). The package codes C0402, C0603, C0805 and
// C1206 look like part numbers but are not. Safe on any thread; no side effect.
bool isValidComponentId(const QString &id);

} // namespace Corvane
