#include "cli/InputFileText.h"

#include "bom/XlsxDocument.h"
#include "cli/CliText.h"
#include "utils/TextUtils.h"

namespace Corvane {

// Every piece of the user's input (the path, a sheet name) is shown with its control characters
// escaped, and all of a text's values are put in at once, so that a "%1" in a path stays text.
QString inputFileRefusalText(const LineFileReader::Result &result, const QString &path)
{
    const QString shownPath = escapeControlCharacters(path);
    switch (result.status) {
    case LineFileReader::Status::Ok:
        return QString();
    case LineFileReader::Status::Missing:
        return cliText("输入文件不存在: %1").arg(shownPath);
    case LineFileReader::Status::NotRegularFile:
        return cliText("输入文件不是普通文件: %1").arg(shownPath);
    case LineFileReader::Status::TooLarge:
        return cliText("输入文件过大: %1 (上限 %2 字节)")
            .arg(shownPath, QString::number(LineFileReader::MaxFileBytes));
    case LineFileReader::Status::CannotOpen:
        return cliText("无法打开输入文件: %1").arg(shownPath);
    case LineFileReader::Status::LineTooLong:
        return cliText("输入文件第 %1 行过长: %2 (上限 %3 个字符)")
            .arg(QString::number(result.lineNumber), shownPath,
                 QString::number(LineFileReader::MaxLineLength));
    case LineFileReader::Status::Utf16Truncated:
        return cliText("输入文件以 UTF-16 字节顺序标记开头，但字节数为奇数，文件不完整: %1")
            .arg(shownPath);
    case LineFileReader::Status::Utf16BadSurrogate:
        return cliText("输入文件第 %1 行不是有效的 UTF-16 文本（有不成对的代理项）: %2")
            .arg(QString::number(result.lineNumber), shownPath);
    }
    return QString();
}

QString bomReadProblemText(const BomParser::ReadProblem &problem, const QString &path)
{
    const QString shownPath = escapeControlCharacters(path);
    switch (problem.kind) {
    case BomParser::ReadProblem::Kind::None:
        return QString();
    case BomParser::ReadProblem::Kind::UnclosedQuote:
        return cliText("BOM 表第 %1 行的引号没有闭合，其后各行无法分开，未读取任何元器件: %2")
            .arg(QString::number(problem.line), shownPath);
    case BomParser::ReadProblem::Kind::TabSeparated:
        return cliText("BOM 表第 %1 行的字段以制表符分隔，而 CSV 或文本 BOM 只以逗号分隔字段，"
                       "未读取任何元器件 (请另存为以逗号分隔的 CSV): %2")
            .arg(QString::number(problem.line), shownPath);
    case BomParser::ReadProblem::Kind::SheetTooLarge:
        return cliText("BOM 表的工作表 \"%1\" 超过 %2 个单元格，未读取任何元器件: %3")
            .arg(escapeControlCharacters(problem.sheet),
                 QString::number(XlsxDocument::MaxCellsPerSheet), shownPath);
    case BomParser::ReadProblem::Kind::WorkbookUnreadable:
        return cliText("BOM 表无法完整读取 (%1)，未读取任何元器件: %2")
            .arg(BomParser::workbookProblemText(problem), shownPath);
    case BomParser::ReadProblem::Kind::NotWorkbook:
        return cliText("BOM 表不是可读取的工作簿 (%1)，未读取任何元器件: %2")
            .arg(BomParser::workbookProblemText(problem), shownPath);
    }
    return QString();
}

} // namespace Corvane
