#pragma once

#include "support/ChildProcess.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace Corvane::Test {

// Writes an Excel workbook with a real spreadsheet writer of Debian's own Python (another
// python3 earlier on the search path may lack the modules): `writer` is "openpyxl" (text in
// inline strings) or "xlsxwriter" (text in shared strings). `sheetsJson` is a JSON array of
// [sheet name, rows], each row an array of cells (text, number or null for an empty cell). A
// text that starts with "=" is a formula, one written "{=...}" an array formula of its cell;
// both writers store no result of their own for it (openpyxl none, xlsxwriter 0) and mark the
// workbook to be calculated anew when opened.
ChildRun writeWorkbook(const QString &writer, const QString &path, const QByteArray &sheetsJson);

// Takes the mark "calculate anew when opened" out of the workbook at `path` and keeps every
// stored result, as a spreadsheet program that does not calculate on loading (LibreOffice with
// its default settings) saves a workbook from xlsxwriter. False when the workbook had no mark or
// could not be rewritten.
bool dropRecalculationMark(const QString &path);

// True when the run failed only because the writer's module is not installed.
bool workbookWriterMissing(const ChildRun &run);

// One sheet of a workbook package written part by part (writeWorkbookPackage), for workbooks
// no spreadsheet writer makes: damaged, cut off, missing a part, or larger than a bound.
struct PackageSheet
{
    PackageSheet(const QString &sheetName, const QByteArray &sheetRows = {}, qint64 padding = 0)
        : name(sheetName)
        , rows(sheetRows)
        , paddingBytes(padding)
    {}

    QString name;
    // The XML inside <sheetData>, written as it is (an unescaped "&" stays one).
    QByteArray rows;
    // Spaces after `rows`, still inside <sheetData>, written a block at a time, and rows after
    // them: a sheet of any size whose last row holds a part, compressed to almost nothing.
    qint64 paddingBytes = 0;
    QByteArray rowsAfterPadding;
    // Bytes of the sheet's XML written at most (-1: all): the sheet cut off there.
    qint64 cutAt = -1;
    // Listed in the workbook but not written into the package.
    bool missing = false;
    // When not negative: the sheet names the part of the sheet at this index of the list (one
    // written before it) instead of a part of its own, as sheets of a workbook made to inflate
    // one part many times do.
    qsizetype partOf = -1;
};

// A workbook package of `sheets` in workbook order and, when `sharedStrings` is not empty, the
// shared strings: their <si> items as they are, followed by `sharedStringsPadding` spaces and
// `sharedStringsAfterPadding` (the end of an item the padding is the text of, say). With
// `recalculatedOnLoad` the workbook asks to be calculated anew when opened, as xlsxwriter and
// openpyxl mark theirs (<calcPr calcId="124519" fullCalcOnLoad="1"/>). False when the package
// could not be written.
bool writeWorkbookPackage(const QString &path, const QList<PackageSheet> &sheets,
                          const QByteArray &sharedStrings = {}, qint64 sharedStringsPadding = 0,
                          bool recalculatedOnLoad = false,
                          const QByteArray &sharedStringsAfterPadding = {});

// A ZIP archive of `entries` (entry name -> content), for packages that are not workbooks or
// whose every part is hand-made. False when it could not be written.
bool writeZip(const QString &path, const QMap<QString, QByteArray> &entries);

} // namespace Corvane::Test
