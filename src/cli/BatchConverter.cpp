#include "cli/BatchConverter.h"

#include "bom/LineFileReader.h"
#include "cli/CliContext.h"
#include "cli/CliText.h"
#include "cli/CommandLineParser.h"
#include "cli/InputFileText.h"
#include "model/ComponentId.h"

#include <QDebug>
#include <QSet>

namespace Corvane {

namespace {

// Skipped lines named one by one; the rest are counted.
constexpr qsizetype kSkippedLinesShown = 20;

} // namespace

bool BatchConverter::run()
{
    printLine(cliText("开始批量转换..."));
    QString error;
    QStringList skipped;
    const QStringList lines =
        readComponentListFile(m_context.parser->inputPath(), &error, &skipped);
    if (!error.isEmpty()) {
        m_error = error;
        return false;
    }
    // A line that is not a part number is the user's mistake, not a comment: the run says
    // which lines it left out, converts the others, and ends as failed so that a script notices.
    QString skippedText;
    if (!skipped.isEmpty()) {
        skippedText = cliText("列表文件中有 %1 行不是元器件编号，已跳过:").arg(skipped.size());
        for (qsizetype i = 0; i < skipped.size() && i < kSkippedLinesShown; ++i)
            skippedText += QStringLiteral("\n  ") + skipped.at(i);
        if (skipped.size() > kSkippedLinesShown)
            skippedText += QStringLiteral("\n  ") +
                           cliText("(另有 %1 行)").arg(skipped.size() - kSkippedLinesShown);
        printLine(skippedText);
    }
    if (lines.isEmpty()) {
        m_error = cliText("元器件列表文件为空");
        if (!skippedText.isEmpty())
            m_error += QLatin1Char('\n') + skippedText;
        return false;
    }
    // Each part is converted once; the count says what the run converts.
    QStringList ids;
    QSet<QString> seen;
    for (const QString &id : lines) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    if (ids.size() < lines.size())
        printLine(cliText("%1 行重复的元器件编号只转换一次").arg(lines.size() - ids.size()));

    const bool converted = convertList(ids);
    if (skipped.isEmpty())
        return converted;
    m_error = m_error.isEmpty() ? skippedText : skippedText + QLatin1Char('\n') + m_error;
    m_success = false;
    return false;
}

QStringList BatchConverter::readComponentListFile(const QString &filePath, QString *error,
                                                  QStringList *skipped)
{
    const LineFileReader::Result file = LineFileReader::read(filePath);
    if (file.status != LineFileReader::Status::Ok) {
        *error = inputFileRefusalText(file, filePath);
        return {};
    }
    QStringList ids;
    qint64 lineNumber = 0;
    for (const QString &line : file.lines) {
        ++lineNumber;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (isValidComponentId(trimmed)) {
            ids << trimmed.toUpper();
            continue;
        }
        qWarning() << "FileReader: skipping invalid component ID:" << trimmed;
        if (skipped)
            *skipped << cliText("第 %1 行: %2").arg(lineNumber).arg(trimmed.left(80));
    }
    return ids;
}

} // namespace Corvane
