#pragma once

#include <QString>
#include <QStringList>

namespace Corvane::Test {

// Fills the process's component cache the way a finished fetch leaves it, from the saved
// answers of tests/fixtures/easyeda, so that a preload finds every part without a request.

// Caches the saved answer of `source` ("C2040") under the part number `part` (its part-number
// fields changed), with the component metadata and, with `withFiles`, a preview picture, a
// datasheet and the OBJ and STEP models. False when the answer does not parse.
bool cacheSavedPart(const QString &source, const QString &part, bool withFiles = true);

// Caches `count` parts made from the saved answers in turn, numbered C<firstNumber>,
// C<firstNumber + 1>, ..., and waits for the cache's writes. Returns their part numbers.
QStringList cacheSavedPartCopies(int count, int firstNumber = 7000000, bool withFiles = true);

} // namespace Corvane::Test
