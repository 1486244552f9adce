#include "support/ExportTestSupport.h"

#include "services/component/CadDataParser.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace Corvane::Test {

QStringList savedComponentIds()
{
    QStringList ids;
    const QStringList files = QDir(fixturePath(QStringLiteral("easyeda")))
                                  .entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        ids.append(QFileInfo(file).completeBaseName());
    return ids;
}

QSharedPointer<ComponentData> savedComponent(const QString &partNumber)
{
    QFile file(fixturePath(QStringLiteral("easyeda/%1.json").arg(partNumber)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject envelope = QJsonDocument::fromJson(file.readAll()).object();
    const CadParseResult parsed = CadDataParser(partNumber, envelope);
    if (!parsed.success)
        return {};
    auto data = QSharedPointer<ComponentData>::create(parsed.data);
    data->cadDataJson = QJsonDocument(parsed.cadData).toJson(QJsonDocument::Compact);
    return data;
}

bool writeTree(const QString &root, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = QDir(root).filePath(it.key());
        if (it.key().endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

QString kicadCli()
{
    return QStandardPaths::findExecutable(QStringLiteral("kicad-cli"));
}

int runKicadCli(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(kicadCli(), arguments);
    // Generous: the first start of KiCad sets up its configuration.
    const bool finished = process.waitForFinished(180000);
    if (output != nullptr)
        *output = QString::fromLocal8Bit(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace Corvane::Test
