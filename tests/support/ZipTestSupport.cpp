#include "support/ZipTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace Corvane::Test {

bool readZipWithPython(const QString &path, QStringList &names, QMap<QString, QByteArray> &entries,
                       QString *error, bool storedOnly)
{
    static const char *script = R"(
import sys, zipfile, json, base64
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        print("bad entry " + bad, file=sys.stderr); sys.exit(2)
    out = [[i.filename, i.compress_type, base64.b64encode(z.read(i)).decode()] for i in z.infolist()]
print(json.dumps(out))
)";
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    const QJsonArray array = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    for (const QJsonValue &value : array) {
        const QJsonArray entry = value.toArray();
        if (storedOnly && entry.at(1).toInt() != 0) {
            if (error)
                *error = QStringLiteral("entry %1 is compressed").arg(entry.at(0).toString());
            return false;
        }
        names.append(entry.at(0).toString());
        entries.insert(entry.at(0).toString(),
                       QByteArray::fromBase64(entry.at(2).toString().toLatin1()));
    }
    return true;
}

int unzipTest(const QString &path, QString *output)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return -1;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unzip, {QStringLiteral("-t"), path});
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace Corvane::Test
