#include "cli/BatchConverter.h"

#include "bom/LineFileReader.h"
#include "cli/CliContext.h"
#include "cli/CliText.h"
#include "cli/CommandLineParser.h"
#include "cli/InputFileText.h"
#include "model/ComponentId.h"
#include "utils/InvisibleCharacters.h"
#include "utils/TextUtils.h"

#include <QDebug>
#include <QSet>

#include <algorithm>

namespace Corvane {

bool BatchConverter::run()
{
    printLine(cliText("开始批量转换..."));
    QString error;
    const ComponentList list = readComponentListFile(m_context.parser->inputPath(), &error);
    if (!error.isEmpty()) {
        m_error = error;
        return false;
    }
    // A line that is not a part number is the user's mistake, not a comment: the run says
    // which lines it left out, converts the others, and ends as failed so that a script notices.
    QString skippedText;
    if (list.skippedLines > 0) {
        skippedText = cliText("列表文件中有 %1 行不是元器件编号，已跳过:").arg(list.skippedLines);
        for (const QString &line : list.firstSkipped)
            skippedText += QStringLiteral("\n  ") + line;
        if (list.skippedLines > list.firstSkipped.size())
            skippedText +=
                QStringLiteral("\n  ") +
                cliText("(另有 %1 行)").arg(list.skippedLines - list.firstSkipped.size());
        printLine(skippedText);
    }
    if (list.ids.isEmpty()) {
        m_error = cliText("元器件列表文件为空");
        if (!skippedText.isEmpty())
            m_error += QLatin1Char('\n') + skippedText;
        return false;
    }
    // Each part is converted once; the count says what the run converts.
    if (list.repeatedLines > 0)
        printLine(cliText("%1 行重复的元器件编号只转换一次").arg(list.repeatedLines));

    const bool converted = convertList(list.ids);
    if (list.skippedLines == 0)
        return converted;
    m_error = m_error.isEmpty() ? skippedText : skippedText + QLatin1Char('\n') + m_error;
    m_success = false;
    return false;
}

BatchConverter::ComponentList BatchConverter::readComponentListFile(const QString &filePath,
                                                                    QString *error)
{
    ComponentList list;
    QSet<QString> seen;
    const LineFileReader::Result file =
        LineFileReader::forEachLine(filePath, [&list, &seen](QStringView line, qint64 lineNumber) {
            const QString id = componentIdOfText(line);
            if (!id.isEmpty()) {
                if (seen.contains(id)) {
                    ++list.repeatedLines;
                } else {
                    seen.insert(id);
                    list.ids << id;
                }
                return;
            }
            // A line that looks empty (blanks and invisible characters) is an empty line.
            const QStringView trimmed = line.trimmed();
            if (withoutInvisibleCharacters(trimmed).trimmed().isEmpty())
                return;
            ++list.skippedLines;
            if (list.firstSkipped.size() >= SkippedLinesShown)
                return;
            qWarning() << "FileReader: skipping invalid component ID:" << trimmed;
            // Shown on the console with its invisible characters written out ("C8545x<U+3164>"):
            // what looks like a part number shows why it is none, and a control character of the
            // line is never sent to the terminal. Its first 80 characters are shown, a character
            // past U+FFFF never cut in two.
            qsizetype shown = std::min<qsizetype>(trimmed.size(), 80);
            if (shown < trimmed.size() && trimmed.at(shown - 1).isHighSurrogate())
                --shown;
            list.firstSkipped << cliText("第 %1 行: %2")
                                     .arg(QString::number(lineNumber),
                                          writeOutInvisibleCharacters(trimmed.left(shown)));
        });
    if (file.status != LineFileReader::Status::Ok) {
        *error = inputFileRefusalText(file, filePath);
        return {};
    }
    if (list.skippedLines > list.firstSkipped.size())
        qWarning() << "FileReader: skipped" << list.skippedLines
                   << "lines that are no component ID";
    return list;
}

} // namespace Corvane
