/*
 * Runs an external Python script on a folder of decals and turns the JSON it writes into lists of
 * pads keyed by decal name. read() first drops the results of the last call, then lets the child
 * process write pads.json into the work folder and parses that file into the map. What the child
 * prints goes to the log, and a failure leaves its message in the error text. available() checks
 * the interpreter and script that read() uses, but read() does not call it, so a caller has to ask
 * first.
 */
#include "support/PcbRndDecalReader.h"

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace Corvane::Test {

namespace {

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

QString script()
{
    // A variable set to nothing counts as unset.
    const QString other = qEnvironmentVariable("CORVANE_PADS_READ");
    return other.isEmpty() ? QStringLiteral(CORVANE_SOURCE_DIR "/tests/support/pads-read") : other;
}

} // namespace

// `why` is written on every failure without a check, so it must point to a string.
bool PcbRndDecalReader::available(QString *why)
{
    if (!QFile::exists(python())) {
        *why = python() + QStringLiteral(" is missing");
        return false;
    }
    // The program on the PATH is not enough, so the reader plugin is looked for as a file of its
    // own.
    if (QStandardPaths::findExecutable(QStringLiteral("pcb-rnd")).isEmpty() ||
        !QFile::exists(QStringLiteral("/usr/lib/pcb-rnd/plugins/io_pads.so"))) {
        *why = QStringLiteral("pcb-rnd with its PADS reader (pcb-rnd-io-alien) is not installed");
        return false;
    }
    if (!QFile::exists(script())) {
        *why = script() + QStringLiteral(" is missing");
        return false;
    }
    return true;
}

bool PcbRndDecalReader::read(const QString &folder, const QString &workFolder)
{
    m_decals.clear();
    m_log.clear();
    m_error.clear();
    const QString output = QDir(workFolder).filePath(QStringLiteral("pads.json"));
    // Otherwise a file left by an earlier run could be taken for this run's answer.
    QFile::remove(output);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // pcb-rnd and the script get the environment without a sanitizer runtime that the test program
    // may have been started with.
    process.setProcessEnvironment(environmentWithoutPreload());
    process.start(python(), {script(), folder, output, QStringLiteral("--keep"),
                             QDir(workFolder).filePath(QStringLiteral("pcb-rnd"))});
    // pcb-rnd has a time limit of its own in the script.
    if (!process.waitForFinished(900000)) {
        // The limit of 900000 ms is 15 minutes. The second wait lets the killed child end before
        // its QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("pads-read did not finish on ") + folder;
        return false;
    }
    m_log = QString::fromUtf8(process.readAll());
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("pads-read failed (exit %1) on %2:\n%3")
                      .arg(process.exitCode())
                      .arg(folder, m_log);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(readFile(output), &parseError);
    if (!document.isObject()) {
        m_error = QStringLiteral("pads-read wrote no JSON object: ") + parseError.errorString();
        return false;
    }
    const QJsonObject decals = document.object();
    // A member that is absent reads as 0, false or an empty string, so a pad without "dx" counts
    // as one without a hole.
    for (auto it = decals.begin(); it != decals.end(); ++it) {
        QList<RndPad> pads;
        for (const QJsonValue value : it.value().toArray()) {
            const QJsonObject o = value.toObject();
            RndPad pad;
            pad.number = o.value(QStringLiteral("n")).toString();
            pad.x = o.value(QStringLiteral("x")).toDouble();
            pad.y = o.value(QStringLiteral("y")).toDouble();
            pad.width = o.value(QStringLiteral("w")).toDouble();
            pad.height = o.value(QStringLiteral("h")).toDouble();
            pad.rotation = o.value(QStringLiteral("rot")).toDouble();
            pad.shape = o.value(QStringLiteral("shape")).toString();
            pad.drill = o.value(QStringLiteral("dx")).toDouble();
            pad.plated = o.value(QStringLiteral("plated")).toBool();
            pads.append(pad);
        }
        m_decals.insert(it.key(), pads);
    }
    return true;
}

} // namespace Corvane::Test
