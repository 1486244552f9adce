#include "support/BomWorkbooks.h"

#include <QProcessEnvironment>

namespace Corvane::Test {

namespace {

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

} // namespace

ChildRun writeWorkbook(const QString &writer, const QString &path, const QByteArray &sheetsJson)
{
    ProgramRun run;
    run.program = QStringLiteral("/usr/bin/python3");
    run.arguments = {QStringLiteral("-c"), QString::fromUtf8(kWriteWorkbook), writer, path,
                     QString::fromUtf8(sheetsJson)};
    run.environment = QProcessEnvironment::systemEnvironment();
    return runProgram(run);
}

bool workbookWriterMissing(const ChildRun &run)
{
    return run.exitCode != 0 && run.standardError.contains("ModuleNotFoundError");
}

} // namespace Corvane::Test
