#pragma once

#include <QString>

namespace Corvane::Test {

// Compares a written text with the golden file tests/fixtures/ascii/<relativePath>. With
// CORVANE_UPDATE_GOLDEN=1 in the environment the golden file is (re)written instead and the
// comparison fails, so a changed golden text is always looked at before it is committed.
// Returns "" when equal, else the first differing line and both versions of it.
QString compareWithGolden(const QString &relativePath, const QString &actual);

} // namespace Corvane::Test
