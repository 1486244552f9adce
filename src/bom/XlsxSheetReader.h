#pragma once

#include "bom/XlsxDocument.h"
#include "bom/XlsxWorkbookPart.h"

#include <QString>
#include <QVariant>

namespace Corvane {

class XlsxEntryFile;
class XlsxPackage;
class XlsxSharedStrings;

// Reads the cells of a sheet part as they stream, deciding what its formula cells hold
// (SpreadsheetFormula), and hands over each cell that holds a value. A cell whose value cannot be
// found, a sheet past the bounds, or XML that cannot be read ends the reading, with the problem.
class XlsxSheetReader
{
public:
    using Problem = XlsxDocument::Problem;

    XlsxSheetReader(XlsxPackage &package, const XlsxSharedStrings &sharedStrings,
                    bool recalculatedOnLoad);

    // Reads `sheet`, calling `cell` for each cell that holds a value; true when the sheet was
    // read whole, false with `problem` otherwise.
    bool read(const XlsxWorkbookPart::Sheet &sheet, const XlsxDocument::CellHandler &cell,
              Problem &problem);

private:
    // Goes to the part of `sheet` and opens it in `file`; false, with `problem`, when it is not
    // there or cannot be read.
    bool openSheet(const XlsxWorkbookPart::Sheet &sheet, XlsxEntryFile &file, Problem &problem);
    // The value a cell stores by its type ("t"), its <v> and its inline string; with `fault`
    // set when it cannot be found.
    QVariant storedValue(const QString &type, const QString &rawValue, bool hasValue,
                         const QString &inlineText, bool hasInline,
                         Problem::CellFault *fault) const;

    XlsxPackage &m_package;
    const XlsxSharedStrings &m_sharedStrings;
    const bool m_recalculatedOnLoad;
};

} // namespace Corvane
