/*
 * Loads saved EasyEDA answers as export items and runs Python scripts that can use the horizon
 * module. Each script runs in its own interpreter process, and its exit code and output come back
 * in a PythonRun. A test can call horizonModuleAvailable first, which goes through the same runner
 * and so checks the same interpreter and environment.
 */
#include "HorizonTestSupport.h"

#include "TestSupport.h"
#include "export/core/SymbolIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "model/ComponentData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace Corvane::Test {

QList<FixtureComponent> loadFixtureComponents()
{
    QList<FixtureComponent> components;
    const QStringList answers =
        QDir(fixturePath(QStringLiteral("easyeda")))
            .entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name);
    for (const QString &answer : answers) {
        QFile file(fixturePath(QStringLiteral("easyeda/") + answer));
        // Answers that cannot be read or imported are left out silently, so the list may be
        // shorter than the folder's.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject result = QJsonDocument::fromJson(file.readAll())
                                       .object()
                                       .value(QStringLiteral("result"))
                                       .toObject();
        if (result.isEmpty())
            continue;
        ComponentData component;
        component.lcscId = QFileInfo(answer).completeBaseName();
        component.symbolData = EasyedaImporter::importSymbolData(result);
        component.footprintData = EasyedaImporter::importFootprintData(result);
        // Both halves are required: a part with only a symbol or only a footprint is skipped.
        if (!component.symbolData || !component.footprintData)
            continue;
        components.append({component.lcscId, buildLibraryExportItem(component)});
    }
    return components;
}

QString horizonPython()
{
    const QString configured = qEnvironmentVariable("CORVANE_HORIZON_PYTHON");
    // The variable selects another interpreter, for example one that has the module installed;
    // unset and empty mean the same.
    return configured.isEmpty() ? QStringLiteral("/usr/bin/python3") : configured;
}

PythonRun runHorizonPython(const QString &script, const QStringList &arguments, int timeoutMs)
{
    PythonRun run;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    giveTemporaryFolderInTheHome(environment);
    process.setProcessEnvironment(environment);
    // With -c the script text is the program, and the arguments follow from sys.argv[1] on.
    process.start(horizonPython(), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!process.waitForStarted(30000)) {
        // On this path and on a timeout the exit code keeps its default, and the reason stands in
        // standardError.
        run.standardError = process.errorString().toUtf8();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Lets the killed interpreter end before the QProcess is destroyed.
        process.waitForFinished(30000);
        run.standardError = "timed out";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

bool horizonModuleAvailable(QString *why)
{
    // A real import also catches a module that is present but fails to load; the Python error then
    // ends up in `why`.
    const PythonRun run = runHorizonPython(QStringLiteral("import horizon"), {}, 60000);
    if (run.exitCode == 0)
        return true;
    if (why)
        *why = horizonPython() + QStringLiteral(": ") +
               QString::fromLocal8Bit(run.standardError).trimmed();
    return false;
}

QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file, invalid JSON and a top-level array all give an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace Corvane::Test
