#pragma once

#include "support/ChildProcess.h"

#include <QString>

namespace Corvane::Test {

// Writes an Excel workbook with a real spreadsheet writer of Debian's own Python (another
// python3 earlier on the search path may lack the modules): `writer` is "openpyxl" (text in
// inline strings) or "xlsxwriter" (text in shared strings). `sheetsJson` is a JSON array of
// [sheet name, rows], each row an array of cells (text, number or null for an empty cell).
ChildRun writeWorkbook(const QString &writer, const QString &path, const QByteArray &sheetsJson);

// True when the run failed only because the writer's module is not installed.
bool workbookWriterMissing(const ChildRun &run);

} // namespace Corvane::Test
