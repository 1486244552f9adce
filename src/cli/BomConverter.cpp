/*
 * Gets the part numbers out of a BOM file and hands them to convertList, which does the
 * conversion. Failures to read travel as text: the reader fills an error string, and run() stops
 * on it before any part is converted.
 */
#include "cli/BomConverter.h"

#include "bom/BomParser.h"
#include "cli/CliContext.h"
#include "cli/CliText.h"
#include "cli/CommandLineParser.h"
#include "cli/InputFileText.h"
#include "utils/TextUtils.h"

#include <QFile>

namespace Corvane {

bool BomConverter::run()
{
    printLine(cliText("开始转换 BOM 表..."));
    QString error;
    const QStringList ids = readBomComponentIds(m_context.parser->inputPath(), &error);
    // Tested before the list is used: the reader returns whatever the parser gave, even when it
    // also sets an error.
    if (!error.isEmpty()) {
        m_error = error;
        return false;
    }
    if (ids.isEmpty()) {
        m_error = noPartNumbersText(m_context.parser->inputPath());
        return false;
    }
    return convertList(ids);
}

QStringList BomConverter::readBomComponentIds(const QString &filePath, QString *error)
{
    if (!QFile::exists(filePath)) {
        *error = cliText("输入文件不存在: %1").arg(escapeControlCharacters(filePath));
        return {};
    }
    BomParser parser;
    const QStringList ids = parser.parse(filePath);
    // The first cause that applies is reported, so an empty list is named as such only without a
    // refusal or read problem.
    if (parser.refusal().status != LineFileReader::Status::Ok)
        *error = inputFileRefusalText(parser.refusal(), filePath);
    else if (parser.problem().kind != BomParser::ReadProblem::Kind::None)
        *error = bomReadProblemText(parser.problem(), filePath);
    else if (ids.isEmpty())
        *error = noPartNumbersText(filePath);
    return ids;
}

QString BomConverter::noPartNumbersText(const QString &filePath)
{
    return cliText("BOM 表中没有找到有效的元器件编号: %1").arg(escapeControlCharacters(filePath));
}

} // namespace Corvane
