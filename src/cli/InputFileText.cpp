#include "cli/InputFileText.h"

#include "bom/XlsxDocument.h"
#include "cli/CliText.h"

namespace Corvane {

QString inputFileRefusalText(const LineFileReader::Result &result, const QString &path)
{
    switch (result.status) {
    case LineFileReader::Status::Ok:
        return QString();
    case LineFileReader::Status::Missing:
        return cliText("输入文件不存在: %1").arg(path);
    case LineFileReader::Status::NotRegularFile:
        return cliText("输入文件不是普通文件: %1").arg(path);
    case LineFileReader::Status::TooLarge:
        return cliText("输入文件过大: %1 (上限 %2 字节)")
            .arg(path)
            .arg(LineFileReader::MaxFileBytes);
    case LineFileReader::Status::CannotOpen:
        return cliText("无法打开输入文件: %1").arg(path);
    case LineFileReader::Status::LineTooLong:
        return cliText("输入文件第 %1 行过长: %2 (上限 %3 个字符)")
            .arg(result.lineNumber)
            .arg(path)
            .arg(LineFileReader::MaxLineLength);
    }
    return QString();
}

QString bomReadProblemText(const BomParser::ReadProblem &problem, const QString &path)
{
    switch (problem.kind) {
    case BomParser::ReadProblem::Kind::None:
        return QString();
    case BomParser::ReadProblem::Kind::UnclosedQuote:
        return cliText("BOM 表第 %1 行的引号没有闭合，其后各行无法分开，未读取任何元器件: %2")
            .arg(problem.line)
            .arg(path);
    case BomParser::ReadProblem::Kind::SheetTooLarge:
        return cliText("BOM 表的工作表 \"%1\" 超过 %2 个单元格，未读取任何元器件: %3")
            .arg(problem.sheet)
            .arg(XlsxDocument::MaxCellsPerSheet)
            .arg(path);
    }
    return QString();
}

} // namespace Corvane
