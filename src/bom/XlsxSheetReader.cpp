#include "bom/XlsxSheetReader.h"

#include "bom/SheetFormulaCells.h"
#include "bom/SpreadsheetFormula.h"
#include "bom/XlsxEntryFile.h"
#include "bom/XlsxEntryStream.h"
#include "bom/XlsxPackage.h"
#include "bom/XlsxSharedStrings.h"
#include "bom/XlsxXmlText.h"

#include <QDebug>
#include <QList>
#include <QXmlStreamReader>

#include <algorithm>

namespace Corvane {

namespace {

// How a cell stores its value, as the kinds of value a formula may give.
enum class StoredKind { Number, Truth, Error, Text };

StoredKind storedKind(const QString &type)
{
    if (type == QLatin1String("b"))
        return StoredKind::Truth;
    if (type == QLatin1String("e"))
        return StoredKind::Error;
    if (type == QLatin1String("s") || type == QLatin1String("str") ||
        type == QLatin1String("inlineStr"))
        return StoredKind::Text;
    return StoredKind::Number;
}

// A cell of the row being read, held back (from the row's first formula on) until the row's end
// decides what its formulas give.
struct HeldCell
{
    int row = 0;
    int column = 0;
    // What the cell gives as it is stored, unless its formula decides otherwise.
    QVariant value;
    XlsxDocument::Problem::CellFault fault = XlsxDocument::Problem::CellFault::None;
    // The stored value, or the element inside it, for the report.
    QString shownValue;
    // A formula cell: the index of its formula among the row's, and how its result is stored.
    qsizetype formula = -1;
    bool resultMissing = false;
    bool resultUntrusted = false;
    StoredKind stored = StoredKind::Number;
    // A formula that gives one text whatever the workbook holds ("C131337"), whose result is
    // stored as a text: whether that text is not the formula's.
    bool otherText = false;
};

// What a cell holds, as readCellContent() reads it.
struct CellContent
{
    QString rawValue;
    bool hasValue = false;
    // The value's text was too long, or holds an element (named here).
    bool valueCut = false;
    QString valueElement;
    QString inlineText;
    bool hasInline = false;
    bool hasFormula = false;
    SheetFormulaCells::Formula formula;
};

// What a cell holds: its value <v>, its inline string <is> and its formula <f> (whose text tells
// what a result that is not stored, not to be trusted or of another kind could be). The reader
// stands on the cell's start element and ends on its end.
CellContent readCellContent(QXmlStreamReader &xml, SheetFormulaCells &formulas, int row, int column)
{
    CellContent content;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("v")) {
            content.rawValue =
                XlsxXmlText::readTextOnly(xml, &content.valueElement, &content.valueCut);
            content.hasValue = true;
        } else if (xml.name() == QLatin1String("is")) {
            content.inlineText =
                XlsxXmlText::readStringItem(xml, &content.valueElement, &content.valueCut);
            content.hasInline = true;
        } else if (xml.name() == QLatin1String("f")) {
            content.hasFormula = true;
            const QXmlStreamAttributes formulaAttributes = xml.attributes();
            const QStringView formulaType = formulaAttributes.value("t");
            const QString sharedIndex = formulaAttributes.value("si").toString();
            QString formulaElement;
            bool formulaCut = false;
            const QString text = XlsxXmlText::readTextOnly(xml, &formulaElement, &formulaCut);
            const bool shared = formulaType == QLatin1String("shared");
            content.formula = {};
            if (!formulaElement.isEmpty() || formulaCut ||
                formulaType == QLatin1String("dataTable")) {
                content.formula.readable = false;
            } else if (shared && text.trimmed().isEmpty()) {
                // A cell of a shared formula whose first cell was not seen may give anything.
                content.formula = formulas.sharedFormula(sharedIndex, row, column);
            } else {
                content.formula.text = text;
                if (shared)
                    formulas.noteSharedFormula(sharedIndex, text, row, column);
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return content;
}

// Logs why the cell `problem` names cannot be read.
void logCellProblem(const XlsxDocument::Problem &problem)
{
    using Problem = XlsxDocument::Problem;
    const auto cellLog = [&problem]() {
        return qWarning() << "XlsxDocument: Sheet" << problem.sheet << problem.entry << "cell"
                          << problem.cell;
    };
    switch (problem.cellFault) {
    case Problem::CellFault::None:
        break;
    case Problem::CellFault::IndexInvalid:
    case Problem::CellFault::IndexPastTable:
        cellLog() << "refers to shared string" << problem.value << "of" << problem.count;
        break;
    case Problem::CellFault::NoSharedStrings:
        cellLog() << "refers to shared strings the workbook does not have";
        break;
    case Problem::CellFault::FormulaWithoutResult:
        cellLog() << "holds a formula that may give a part number, without a stored result";
        break;
    case Problem::CellFault::FormulaResultUntrusted:
        cellLog() << "holds a formula that may give a part number, whose stored result is not "
                     "to be trusted: the workbook asks to be calculated anew when opened";
        break;
    case Problem::CellFault::FormulaResultNotItsOwn:
        cellLog() << "holds a formula that may give a part number, with a stored result"
                  << problem.value << "that the formula cannot give";
        break;
    case Problem::CellFault::ValueHasElement:
        cellLog() << "has the element" << problem.value << "inside its value";
        break;
    case Problem::CellFault::TextTooLong:
        cellLog() << "holds a text longer than" << XlsxDocument::MaxTextBytes << "bytes";
        break;
    case Problem::CellFault::UnreadableEntity:
        cellLog() << "refers to the entity" << problem.value << ", which cannot be read";
        break;
    }
}

// What a formula cell holds, from what its formula may give. One that cannot give a part number
// holds none: without a result to be trusted it holds no value, and a stored result is read as
// any value is. One that may give a part number needs its own result: a result not stored, not
// to be trusted (the workbook asks to be calculated anew when opened), of a kind the formula
// cannot give (a number stored for ="C131337", as a spreadsheet program that keeps the results
// it was given leaves it), or a text other than the one text it gives, stops the reading.
void decideFormula(HeldCell &cell, const SpreadsheetFormula::Yield &yield)
{
    using CellFault = XlsxDocument::Problem::CellFault;
    if (cell.fault == CellFault::ValueHasElement || cell.fault == CellFault::TextTooLong)
        return;
    if (!yield.partNumber) {
        if (cell.resultMissing || cell.resultUntrusted) {
            cell.value = QVariant();
            cell.fault = CellFault::None;
        }
        return;
    }
    bool itsOwn = true;
    switch (cell.stored) {
    case StoredKind::Number:
        itsOwn = yield.number;
        break;
    case StoredKind::Truth:
        itsOwn = yield.truth;
        break;
    case StoredKind::Error:
        itsOwn = yield.error;
        break;
    case StoredKind::Text:
        itsOwn = yield.text;
        break;
    }
    if (cell.resultMissing)
        cell.fault = CellFault::FormulaWithoutResult;
    else if (cell.resultUntrusted)
        cell.fault = CellFault::FormulaResultUntrusted;
    else if (!itsOwn || cell.otherText)
        cell.fault = CellFault::FormulaResultNotItsOwn;
}

} // namespace

XlsxSheetReader::XlsxSheetReader(XlsxPackage &package, const XlsxSharedStrings &sharedStrings,
                                 bool recalculatedOnLoad)
    : m_package(package)
    , m_sharedStrings(sharedStrings)
    , m_recalculatedOnLoad(recalculatedOnLoad)
{}

QVariant XlsxSheetReader::storedValue(const QString &type, const QString &rawValue, bool hasValue,
                                      const QString &inlineText, bool hasInline,
                                      Problem::CellFault *fault) const
{
    if (type == QLatin1String("inlineStr")) {
        // An inline string whose text stands in <v> rather than in <is> is read as well.
        if (hasInline)
            return inlineText;
        return hasValue ? QVariant(rawValue) : QVariant();
    }
    if (!hasValue)
        return {};
    if (type == QLatin1String("s")) {
        // The index is digits only: "1 5", "+1" or "0x1" name no string for certain.
        const QString digits = rawValue.trimmed();
        const bool whole =
            !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
        bool fits = false;
        const qlonglong index = whole ? digits.toLongLong(&fits) : -1;
        if (!m_sharedStrings.exists())
            *fault = Problem::CellFault::NoSharedStrings;
        else if (!whole)
            *fault = Problem::CellFault::IndexInvalid;
        else if (!fits || index >= m_sharedStrings.count())
            *fault = Problem::CellFault::IndexPastTable;
        else if (m_sharedStrings.isCut(qsizetype(index)))
            *fault = Problem::CellFault::TextTooLong;
        else
            return m_sharedStrings.at(qsizetype(index));
        return {};
    }
    if (type == QLatin1String("b"))
        return rawValue.trimmed() == QLatin1String("1");
    if (type == QLatin1String("str") || type == QLatin1String("e"))
        return rawValue;
    bool ok = false;
    const double number = rawValue.trimmed().toDouble(&ok);
    return ok ? QVariant(number) : QVariant(rawValue);
}

bool XlsxSheetReader::openSheet(const XlsxWorkbookPart::Sheet &sheet, XlsxEntryFile &file,
                                Problem &problem)
{
    int zipError = UNZ_OK;
    const XlsxPackage::EntryLookup found =
        file.openEntry(m_package, sheet.entryPath, XlsxDocument::MaxStreamedEntrySize, &zipError);
    switch (found) {
    case XlsxPackage::EntryLookup::Found:
        break;
    case XlsxPackage::EntryLookup::Missing:
        qWarning() << "XlsxDocument: Sheet" << problem.sheet << "missing:" << problem.entry;
        problem.kind = Problem::Kind::Missing;
        return false;
    case XlsxPackage::EntryLookup::TooLarge:
        qWarning() << "XlsxDocument: Sheet" << problem.sheet << "larger than"
                   << XlsxDocument::MaxStreamedEntrySize << "bytes:" << problem.entry;
        problem.kind = Problem::Kind::TooLarge;
        problem.bound = XlsxDocument::MaxStreamedEntrySize;
        return false;
    case XlsxPackage::EntryLookup::Unpacked:
        problem.kind = Problem::Kind::Damaged;
        XlsxEntryFile::noteUnpacked(problem, m_package.method(sheet.entryPath));
        qWarning() << "XlsxDocument: Sheet" << problem.sheet << problem.entry
                   << "packed with method" << problem.zipMethod << ", which is not read";
        return false;
    case XlsxPackage::EntryLookup::Damaged:
        qWarning() << "XlsxDocument: Sheet" << problem.sheet << "unreadable:" << problem.entry;
        problem.kind = Problem::Kind::Damaged;
        XlsxEntryFile::noteZipFailure(problem, zipError);
        return false;
    }
    return true;
}

bool XlsxSheetReader::read(const XlsxWorkbookPart::Sheet &sheet,
                           const XlsxDocument::CellHandler &cell, Problem &problem)
{
    // The names taken from the file are kept short, for any message that shows them.
    problem.sheet = XlsxDocument::shownName(sheet.name);
    problem.entry =
        XlsxDocument::shownName(sheet.entryPath.isEmpty() ? sheet.relationshipId : sheet.entryPath);
    XlsxEntryFile file(m_package.unzipHandle());
    if (!openSheet(sheet, file, problem))
        return false;

    XlsxEntryStream stream(&file, XlsxDocument::MaxStreamedEntrySize, m_package.inflatedBytes());
    QXmlStreamReader xml(&stream);
    int row = 0;
    int column = 0;
    int cells = 0;
    bool inSheetData = false;
    // What the cells read so far may give to the formulas that name them.
    SheetFormulaCells formulas(sheet.name);
    // The cells of the current row from its first formula on, held back until the row's end
    // decides what its formulas give: a formula may name a cell to its right.
    QList<HeldCell> held;
    int pastBoundsRow = 0;
    // The cell a piece of XML too long broke off, if one did.
    QString cutCell;
    // The cell whose text refers to an entity that cannot be read, and the entity.
    QString entityCell;
    QString entity;

    // Hands a cell's value over; false, with the problem, past the bounds.
    const auto handOver = [&](int cellRow, int cellColumn, const QVariant &value) {
        if (cellRow > XlsxDocument::MaxRows || cellColumn > XlsxDocument::MaxColumns ||
            cells >= XlsxDocument::MaxCellsPerSheet) {
            problem.kind = Problem::Kind::CellsPastBounds;
            pastBoundsRow = cellRow;
            return false;
        }
        ++cells;
        cell(cellRow, cellColumn, value);
        return true;
    };
    // Decides the held cells' formulas and hands the cells over, in order, up to the first that
    // cannot be read (false, with the problem). `rowWhole`: the row was read to its end.
    const auto releaseHeld = [&](bool rowWhole) {
        bool whole = true;
        for (HeldCell &heldCell : held) {
            if (heldCell.formula >= 0)
                decideFormula(heldCell, formulas.rowFormulaYield(heldCell.formula, rowWhole));
            if (heldCell.fault != Problem::CellFault::None) {
                problem.kind = Problem::Kind::UnresolvedCell;
                problem.cellFault = heldCell.fault;
                problem.cell = XlsxDocument::cellReference(heldCell.row, heldCell.column);
                problem.place = heldCell.row;
                problem.value = heldCell.shownValue.left(XlsxDocument::MaxShownValueLength);
                problem.count = m_sharedStrings.count();
                whole = false;
                break;
            }
            if (heldCell.value.isValid() &&
                !handOver(heldCell.row, heldCell.column, heldCell.value)) {
                whole = false;
                break;
            }
        }
        held.clear();
        formulas.endRowFormulas();
        return whole;
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData")) {
            inSheetData = false;
            if (!held.isEmpty() && !releaseHeld(true))
                break;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (xml.name() == QLatin1String("row")) {
            if (!held.isEmpty() && !releaseHeld(true))
                break;
            bool ok = false;
            const int r = xml.attributes().value("r").toInt(&ok);
            row = ok && r > 0 ? r : row + 1;
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;

        const QXmlStreamAttributes attributes = xml.attributes();
        int cellRow = 0;
        int cellColumn = 0;
        if (attributes.hasAttribute("r") &&
            XlsxDocument::parseCellReference(attributes.value("r").toString(), &cellRow,
                                             &cellColumn)) {
            row = cellRow;
            column = cellColumn;
        } else {
            row = qMax(row, 1);
            ++column;
        }
        // A cell of another row than the held ones ends theirs.
        if (!held.isEmpty() && held.constFirst().row != row && !releaseHeld(true))
            break;
        formulas.noteCell(row, column);
        const QString type = attributes.value("t").toString();

        // Read the cell's children: <v> value, <is> inline string, <f> formula.
        const CellContent content = readCellContent(xml, formulas, row, column);
        // A cell the XML breaks off in is no cell: the damage is reported below, or the cell
        // where a piece of it too long broke it off.
        if (xml.hasError()) {
            entity = XlsxEntryStream::undeclaredEntity(xml);
            if (stream.pieceTooLong())
                cutCell = XlsxDocument::cellReference(row, column);
            else if (!entity.isNull())
                entityCell = XlsxDocument::cellReference(row, column);
            break;
        }

        // A cell whose value cannot be found stops the reading: a value left out in silence,
        // or read as another, could be the part number the user converts the BOM for.
        HeldCell read;
        read.row = row;
        read.column = column;
        read.shownValue = content.rawValue;
        if (content.valueCut) {
            read.fault = Problem::CellFault::TextTooLong;
            read.shownValue.clear();
        } else if (!content.valueElement.isEmpty()) {
            read.fault = Problem::CellFault::ValueHasElement;
            read.shownValue = content.valueElement;
        } else {
            read.value = storedValue(type, content.rawValue, content.hasValue, content.inlineText,
                                     content.hasInline, &read.fault);
        }
        if (content.hasFormula) {
            // A program that writes formulas without calculating them leaves <v> out or empty;
            // an empty <v> of a text result (t="str") is a stored empty text. A workbook that
            // asks to be calculated anew when opened may store any result, as xlsxwriter stores
            // 0 for each. The other cells an array formula or a data table spans store values
            // only: when its formula may give a part number, the reading stops at its first
            // cell, before them.
            const bool textResult =
                type == QLatin1String("str") || type == QLatin1String("inlineStr");
            read.resultMissing =
                !content.hasInline &&
                (!content.hasValue || (!textResult && content.rawValue.trimmed().isEmpty()));
            read.resultUntrusted = m_recalculatedOnLoad;
            read.stored = storedKind(type);
            QString constant;
            read.otherText = read.stored == StoredKind::Text && !read.resultMissing &&
                             content.formula.readable &&
                             SpreadsheetFormula::isConstantText(content.formula.text, &constant) &&
                             read.value.toString() != constant;
            read.formula = formulas.addRowFormula(column, content.formula);
        } else if (read.fault == Problem::CellFault::None &&
                   read.value.typeId() == QMetaType::QString) {
            formulas.noteText(row, column, read.value.toString());
        }
        if (held.isEmpty() && read.formula < 0 && read.fault == Problem::CellFault::None) {
            if (read.value.isValid() && !handOver(row, column, read.value))
                break;
            continue;
        }
        held.append(read);
        // A cell that cannot be read ends the reading: the held cells before it are decided
        // without the cells after it. So does a row longer than any sheet's, held whole. (A
        // formula's stored value that cannot be read counts only if its formula needs it.)
        const bool unreadable = read.fault != Problem::CellFault::None && read.formula < 0;
        if (unreadable || held.size() > XlsxDocument::MaxColumns) {
            if (!releaseHeld(false) || unreadable)
                break;
        }
    }
    // Cells held when the XML broke off are decided without the rest of their row.
    if (problem.kind == Problem::Kind::None && !held.isEmpty())
        releaseHeld(false);
    if (problem.kind == Problem::Kind::None && !cutCell.isEmpty()) {
        problem.kind = Problem::Kind::UnresolvedCell;
        problem.cellFault = Problem::CellFault::TextTooLong;
        problem.cell = cutCell;
        problem.place = row;
    }
    if (problem.kind == Problem::Kind::None && !entityCell.isEmpty()) {
        problem.kind = Problem::Kind::UnresolvedCell;
        problem.cellFault = Problem::CellFault::UnreadableEntity;
        problem.cell = entityCell;
        problem.value = XlsxDocument::shownName(entity);
        problem.place = row;
    }
    file.close();
    if (problem.kind == Problem::Kind::CellsPastBounds) {
        qWarning() << "XlsxDocument: Sheet" << problem.sheet << "has cells past the bounds from row"
                   << pastBoundsRow;
    } else if (problem.kind == Problem::Kind::UnresolvedCell) {
        logCellProblem(problem);
    } else {
        stream.noteHowItEnded(problem, file.zipError(), xml);
        if (problem.kind == Problem::Kind::TooLarge)
            qWarning() << "XlsxDocument: Sheet" << problem.sheet << "larger than"
                       << XlsxDocument::MaxStreamedEntrySize << "bytes:" << problem.entry;
        m_package.notePassedWorkbookBound(problem);
    }
    if (problem.kind == Problem::Kind::Damaged) {
        problem.place = row;
        qWarning() << "XlsxDocument: Sheet" << problem.sheet << problem.entry
                   << "not read whole at row" << row << ":" << problem.reason;
    }
    return problem.kind == Problem::Kind::None;
}

} // namespace Corvane
