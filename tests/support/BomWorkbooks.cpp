/*
 * Produces spreadsheet files for tests in two ways. One assembles the XML parts of a workbook by
 * hand and writes them into a zip through QuaZip, which allows broken, shared, cut-off or very
 * large parts. The other hands the sheets as JSON to a Python script that uses openpyxl or
 * xlsxwriter. The zip functions share one entry writer and check for errors again after closing
 * the archive, because closing still writes to it. An existing workbook can also be read whole and
 * written anew without its recalculation mark.
 */
#include "support/BomWorkbooks.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QProcessEnvironment>

#include <limits>

namespace Corvane::Test {

namespace {

// The script takes the writer, the target path and a JSON list of [name, rows] pairs. A writer
// name other than "openpyxl" selects xlsxwriter. In the openpyxl branch a text such as
// "{=SUM(A1:A2)}" loses its braces and is marked as an array formula covering just its own cell.
const char kWriteWorkbook[] = R"PY(
import json
import sys
writer, path, sheets = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
if writer == "openpyxl":
    import openpyxl
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in sheets:
        sheet = book.create_sheet(name)
        for row in rows:
            sheet.append(row)
            for cell in sheet[sheet.max_row]:
                value = cell.value
                if isinstance(value, str) and value.startswith("{=") and value.endswith("}"):
                    cell.value = value[1:-1]
                    sheet.formula_attributes[cell.coordinate] = {"t": "array", "ref": cell.coordinate}
    book.save(path)
else:
    import xlsxwriter
    book = xlsxwriter.Workbook(path)
    for name, rows in sheets:
        sheet = book.add_worksheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.write(r, c, value)
    book.close()
)PY";

// Writes one entry of `zip`: `head`, `padding` spaces a block at a time, then `tail`; no more
// than `cutAt` bytes in all when that is not negative.
bool writePackageEntry(QuaZip &zip, const QString &name, const QByteArray &head, qint64 padding,
                       const QByteArray &tail, qint64 cutAt = -1)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        return false;
    // Without a cut the budget is the largest 64-bit number, so one code path serves both cases.
    qint64 left = cutAt < 0 ? std::numeric_limits<qint64>::max() : cutAt;
    // Once the budget is used up, further writes put out nothing and still report success. With a
    // cut at 100 and a head of 150 bytes, the first 100 are written and padding and tail vanish:
    // the zip entry is intact, but its content stops midway.
    const auto write = [&file, &left](const QByteArray &bytes) {
        const qint64 count = qMin<qint64>(bytes.size(), left);
        left -= count;
        return file.write(bytes.constData(), count) == count;
    };
    bool ok = write(head);
    // One block of 1 MiB is reused, so a huge entry needs little memory. Padding of 1.5 MiB is
    // written as one full block and then 512 KiB.
    const QByteArray block(1024 * 1024, ' ');
    for (qint64 written = 0; ok && written < padding; written += block.size())
        ok = write(block.left(qMin<qint64>(block.size(), padding - written)));
    ok = ok && write(tail);
    // Closing finishes the entry in the archive, so the error is read only afterwards.
    file.close();
    return ok && file.getZipError() == UNZ_OK;
}

} // namespace

bool writeWorkbookPackage(const QString &path, const QList<PackageSheet> &sheets,
                          const QByteArray &sharedStrings, qint64 sharedStringsPadding,
                          bool recalculatedOnLoad, const QByteArray &sharedStringsAfterPadding)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The workbook and its relationships grow along with the loop over the sheets, so these two
    // parts can only be written after it.
    QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                          "2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/"
                          "officeDocument/2006/relationships\"><sheets>";
    QByteArray relationships =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray typeBase =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // After a failure no further entry is written, but the function still runs on to close the
    // archive and then returns false.
    bool ok = true;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const PackageSheet &sheet = sheets.at(i);
        // Sheet ids, relationship ids and part names count from 1, while `partOf` is an index from
        // 0.
        const QByteArray number = QByteArray::number(i + 1);
        workbook += "<sheet name=\"" + sheet.name.toHtmlEscaped().toUtf8() + "\" sheetId=\"" +
                    number + "\" r:id=\"rId" + number + "\"/>";
        // A sheet with `partOf` 0 points at sheet1.xml, the part of the first sheet, and writes
        // none of its own.
        const QByteArray part = sheet.partOf < 0 ? number : QByteArray::number(sheet.partOf + 1);
        relationships += "<Relationship Id=\"rId" + number + "\" Type=\"" + typeBase +
                         "worksheet\" Target=\"worksheets/sheet" + part + ".xml\"/>";
        // The relationship is already recorded at this point, so a missing sheet is listed in the
        // workbook but its target is not in the package.
        if (sheet.missing || sheet.partOf >= 0)
            continue;
        ok = ok &&
             writePackageEntry(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                               "2006/main\"><sheetData>" +
                                   sheet.rows,
                               sheet.paddingBytes,
                               sheet.rowsAfterPadding + "</sheetData></worksheet>", sheet.cutAt);
    }
    workbook += "</sheets>";
    if (recalculatedOnLoad)
        workbook += "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/>";
    workbook += "</workbook>";
    // Without shared strings neither the part nor its relationship is written, and the two padding
    // arguments have no effect.
    if (!sharedStrings.isEmpty()) {
        relationships += "<Relationship Id=\"rIdStrings\" Type=\"" + typeBase +
                         "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        ok = ok && writePackageEntry(zip, QStringLiteral("xl/sharedStrings.xml"),
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                     "<sst xmlns=\"http://schemas.openxmlformats.org/"
                                     "spreadsheetml/2006/main\">" +
                                         sharedStrings,
                                     sharedStringsPadding, sharedStringsAfterPadding + "</sst>");
    }
    relationships += "</Relationships>";
    ok = ok && writePackageEntry(zip, QStringLiteral("xl/workbook.xml"), workbook, 0, {});
    ok = ok &&
         writePackageEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), relationships, 0, {});
    // The zip directory is written on closing, so success is known only after this call.
    zip.close();
    return ok && zip.getZipError() == UNZ_OK;
}

bool writeZip(const QString &path, const QMap<QString, QByteArray> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The map hands out its entries sorted by name, so that is their order in the archive.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!writePackageEntry(zip, it.key(), it.value(), 0, {}))
            return false;
    }
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

bool dropRecalculationMark(const QString &path)
{
    QMap<QString, QByteArray> entries;
    // The map sorts its keys, so the names are also kept in a list to write the entries back in
    // their old order.
    QStringList names;
    {
        // The inner block ends the reading archive before the same path is opened again for
        // writing.
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip))
            return false;
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            names.append(zip.getCurrentFileName());
            entries.insert(names.constLast(), file.readAll());
        }
    }
    const QString workbook = QStringLiteral("xl/workbook.xml");
    // A reference into the map, so the replacement below changes the stored entry itself. If the
    // archive has no such part, this adds an empty one, the size does not change and the function
    // returns false.
    QByteArray &xml = entries[workbook];
    const qsizetype before = xml.size();
    xml.replace(" fullCalcOnLoad=\"1\"", "");
    // An unchanged length means the mark was not there. The return comes before the file is opened
    // for writing, so the workbook stays as it was.
    if (xml.size() == before)
        return false;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const QString &name : std::as_const(names)) {
        if (!writePackageEntry(zip, name, entries.value(name), 0, {}))
            return false;
    }
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

ChildRun writeWorkbook(const QString &writer, const QString &path, const QByteArray &sheetsJson)
{
    ProgramRun run;
    run.program = QStringLiteral("/usr/bin/python3");
    // With "-c" Python sets sys.argv[0] to "-c", so the writer, path and JSON arrive as arguments
    // 1 to 3, as the script expects.
    run.arguments = {QStringLiteral("-c"), QString::fromUtf8(kWriteWorkbook), writer, path,
                     QString::fromUtf8(sheetsJson)};
    run.environment = QProcessEnvironment::systemEnvironment();
    return runProgram(run);
}

bool workbookWriterMissing(const ChildRun &run)
{
    // Tells a Python package that is not installed from other failures, so a caller can treat the
    // two differently. The text alone is not enough: the run must also have failed.
    return run.exitCode != 0 && run.standardError.contains("ModuleNotFoundError");
}

} // namespace Corvane::Test
