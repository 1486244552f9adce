#include "cli/InputFileText.h"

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

} // namespace Corvane
