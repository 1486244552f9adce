#pragma once

#include <QString>

namespace Corvane {

// A name that the ASCII-only library formats (Eagle, P-CAD) accept: every UTF-16 code unit
// other than an ASCII letter, digit, '_' or '-' becomes '_' (a character outside the basic
// plane becomes two), then the first 64 code units are kept. No trimming, no change of case;
// an empty text stays empty and a non-empty one never becomes empty. Different names can
// clean to the same result ("R 0603" and "R_0603"): callers check for clashes.
QString sanitizeCadName(const QString &name);

} // namespace Corvane
