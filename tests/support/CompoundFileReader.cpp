/*
 * Each reader starts an external program, waits for it and turns its standard output into a
 * CompoundFileContent, with run() alone starting processes and judging their success.
 * readWithOlefile() gets the whole document from one process as a JSON object, while readWithGsf()
 * starts one process for the listing and another for each stream it names. Both set `ok` last, so
 * a result that failed halfway carries an error and may still hold the streams read before it.
 */
#include "support/CompoundFileReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace Corvane::Test {

namespace {

// Debian's own interpreter: python3-olefile is installed for it, not for others on PATH.
const QString kPython = QStringLiteral("/usr/bin/python3");

// The stream bytes travel as base64 because JSON text cannot carry arbitrary bytes. With `-c`,
// sys.argv[0] is "-c" itself, so the document's path is sys.argv[1].
const char kDumpScript[] = R"PY(
import base64, json, sys
import olefile
ole = olefile.OleFileIO(sys.argv[1])
streams = {'/'.join(e): base64.b64encode(ole.openstream(e).read()).decode()
           for e in ole.listdir(streams=True, storages=False)}
storages = ['/'.join(e) for e in ole.listdir(streams=False, storages=True)]
json.dump({'streams': streams, 'storages': storages}, sys.stdout)
)PY";

struct Run
{
    bool ok = false;
    QByteArray output;
    QString error;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // A program that could not be started also ends up here. The error text is taken before
    // kill(), which would replace it, and the second wait keeps the QProcess from being destroyed
    // while its child still runs.
    if (!process.waitForFinished(300000)) {
        result.error = program + QStringLiteral(" did not finish: ") + process.errorString();
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.ok)
        result.error = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace

bool hasOlefile()
{
    if (!QFileInfo::exists(kPython))
        return false;
    return run(kPython, {QStringLiteral("-c"), QStringLiteral("import olefile")}).ok;
}

bool hasGsf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gsf")).isEmpty();
}

CompoundFileContent readWithOlefile(const QString &path)
{
    CompoundFileContent content;
    const Run dump = run(kPython, {QStringLiteral("-c"), QString::fromLatin1(kDumpScript), path});
    if (!dump.ok) {
        content.error = dump.error;
        return content;
    }
    const QJsonObject root = QJsonDocument::fromJson(dump.output).object();
    const QJsonObject streams = root.value(QStringLiteral("streams")).toObject();
    for (auto it = streams.begin(); it != streams.end(); ++it)
        content.streams.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    for (const QJsonValue &storage : root.value(QStringLiteral("storages")).toArray())
        content.storages.append(storage.toString());
    content.ok = true;
    return content;
}

CompoundFileContent readWithGsf(const QString &path)
{
    CompoundFileContent content;
    const Run list = run(QStringLiteral("gsf"), {QStringLiteral("list"), path});
    if (!list.ok) {
        content.error = list.error;
        return content;
    }
    // Lines read "f <size> <path>" for streams and "d <size> <path>" for storages.
    for (const QByteArray &line : list.output.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Skips lines that describe no entry, such as the empty piece split() leaves after the
        // last line break.
        if (fields.size() < 3 || (fields.first() != "f" && fields.first() != "d"))
            continue;
        // The name is cut from the raw line, since `fields` would break a name at its spaces. For
        // "f 24 Library/Data" the size is found at index 2, and what follows index 4, trimmed, is
        // "Library/Data".
        const QString name =
            QString::fromUtf8(line.mid(line.indexOf(fields.at(1)) + fields.at(1).size()).trimmed());
        if (name == QLatin1String("*root*"))
            continue;
        if (fields.first() == "d") {
            content.storages.append(name);
            continue;
        }
        const Run cat = run(QStringLiteral("gsf"), {QStringLiteral("cat"), path, name});
        if (!cat.ok) {
            content.error = name + QStringLiteral(": ") + cat.error;
            return content;
        }
        content.streams.insert(name, cat.output);
    }
    content.ok = true;
    return content;
}

} // namespace Corvane::Test
