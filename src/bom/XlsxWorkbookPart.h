#pragma once

#include "bom/XlsxDocument.h"

#include <QList>
#include <QString>

#include <functional>

class QXmlStreamReader;

namespace Corvane {

class XlsxPackage;

// The workbook part of a package (xl/workbook.xml) and its relationships: the sheets in
// workbook order with the parts that hold them, the part of the shared strings, and whether
// the workbook asks to be calculated anew when opened.
class XlsxWorkbookPart
{
public:
    using Problem = XlsxDocument::Problem;

    struct Sheet
    {
        QString name;
        QString entryPath;
        QString relationshipId;
    };

    // Reads the workbook part and its relationships from `package`; false, with the reason in
    // `problem` (Kind::NotAWorkbook), when the file is no readable workbook.
    bool read(XlsxPackage &package, Problem *problem);

    const QList<Sheet> &sheets() const { return m_sheets; }
    // The part of the shared strings, and whether the relationships name it (it must then be
    // there).
    const QString &sharedStringsEntry() const { return m_sharedStringsEntry; }
    bool sharedStringsNamed() const { return m_sharedStringsNamed; }
    // Whether the workbook asks to be calculated anew when opened (<calcPr fullCalcOnLoad>): the
    // formula results it stores are then not to be trusted.
    bool recalculatedOnLoad() const { return m_recalculatedOnLoad; }

private:
    // Reads the part of entryPath through the bound every part is read through, calling
    // `startElement` at each start element; false, with the reason in `problem`
    // (Kind::NotAWorkbook), when it is not there or cannot be read whole.
    static bool readPart(XlsxPackage &package, const QString &entryPath,
                         const std::function<void(QXmlStreamReader &)> &startElement,
                         Problem *problem);

    QList<Sheet> m_sheets;
    QString m_sharedStringsEntry;
    bool m_sharedStringsNamed = false;
    bool m_recalculatedOnLoad = false;
};

} // namespace Corvane
