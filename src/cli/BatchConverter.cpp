#include "cli/BatchConverter.h"

#include "cli/CliContext.h"
#include "cli/CliText.h"
#include "cli/CommandLineParser.h"
#include "model/ComponentId.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace Corvane {

bool BatchConverter::run()
{
    printLine(cliText("开始批量转换..."));
    QString error;
    const QStringList ids = readComponentListFile(m_context.parser->inputPath(), &error);
    if (!error.isEmpty()) {
        m_error = error;
        return false;
    }
    if (ids.isEmpty()) {
        m_error = cliText("元器件列表文件为空");
        return false;
    }
    return convertList(ids);
}

QStringList BatchConverter::readComponentListFile(const QString &filePath, QString *error)
{
    if (!QFile::exists(filePath)) {
        *error = cliText("输入文件不存在: %1").arg(filePath);
        return {};
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = cliText("无法打开输入文件: %1").arg(filePath);
        return {};
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QStringList ids;
    QString line;
    while (in.readLineInto(&line)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (isValidComponentId(trimmed))
            ids << trimmed.toUpper();
        else
            qWarning() << "FileReader: skipping invalid component ID:" << trimmed;
    }
    return ids;
}

} // namespace Corvane
