/*
 * Feeds the export tests: it turns saved component answers into records, caches them, writes small
 * KiCad files, runs kicad-cli on them and collects what an export stage reports. An answer goes
 * through the component parser first, and the record that comes out can be stored in the cache or
 * handed to a stage. A KiCad check runs the tool in a prepared environment, then reads the
 * violation types from the JSON report it writes next to the checked file. Stage signals are
 * delivered by the event loop of the application's thread, so runStage connects the record first,
 * starts the stage and then pumps events until completion.
 */
#include "support/ExportTestSupport.h"

#include "services/cache/ComponentCacheService.h"
#include "services/component/CadDataParser.h"
#include "services/export/ExportTypeStage.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

namespace Corvane::Test {

QStringList savedComponentIds()
{
    QStringList ids;
    const QStringList files = QDir(fixturePath(QStringLiteral("easyeda")))
                                  .entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name);
    // Only the last suffix is cut: "C2040.json" gives "C2040", which savedComponent turns back
    // into the file name. The order is that of text, so "C10" comes before "C9".
    for (const QString &file : files)
        ids.append(QFileInfo(file).completeBaseName());
    return ids;
}

QSharedPointer<ComponentData> savedComponent(const QString &partNumber)
{
    QFile file(fixturePath(QStringLiteral("easyeda/%1.json").arg(partNumber)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not a JSON object becomes an empty object here without an error; the refusal is
    // left to the parser's success flag below.
    const QJsonObject envelope = QJsonDocument::fromJson(file.readAll()).object();
    const CadParseResult parsed = CadDataParser(partNumber, envelope);
    if (!parsed.success)
        return {};
    auto data = QSharedPointer<ComponentData>::create(parsed.data);
    // The raw answer is the parser's cadData written out again in compact form, not the bytes of
    // the file. Comparisons must use this field.
    data->cadDataJson = QJsonDocument(parsed.cadData).toJson(QJsonDocument::Compact);
    return data;
}

bool cacheSavedComponent(ComponentCacheService *cache, const QString &partNumber)
{
    const QSharedPointer<ComponentData> part = savedComponent(partNumber);
    if (!part)
        return false;
    // Read once, before the first write, so that the metadata and the CAD data are stored under
    // the same generation number.
    const quint64 generation = cache->cacheGeneration();
    if (!cache->saveComponentMetadata(partNumber, *part, generation, true))
        return false;
    cache->saveCadData(partNumber, part->cadDataJson, generation);
    // The CAD write may still be pending, and its call gives no result that is checked here.
    // Waiting and then reading the bytes back is what shows that it worked; without the wait the
    // read could come too early.
    cache->waitForPendingSaves();
    return cache->loadCadData(partNumber) == part->cadDataJson;
}

SymbolIr onePinSymbol(const QString &name)
{
    // The fields not set here, such as the pin's position, keep the defaults of the IR types.
    SymbolIr symbol;
    symbol.name = name;
    symbol.designatorPrefix = QStringLiteral("R");
    IrPin pin;
    pin.name = QStringLiteral("A");
    pin.designator = QStringLiteral("1");
    symbol.pins << pin;
    return symbol;
}

bool writeTree(const QString &root, const QMap<QString, QByteArray> &files)
{
    // Stops at the first failure and leaves what was already written in place. Existing files are
    // overwritten.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = QDir(root).filePath(it.key());
        // With the key "lib/" only the folder is made and the content is ignored; with "lib/a.txt"
        // the folder "lib" is made first and then the file, so parent folders need no entry of
        // their own.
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
    // Searches the PATH of this process, not that of the environment passed to the tool.
    return QStandardPaths::findExecutable(QStringLiteral("kicad-cli"));
}

QProcessEnvironment kicadCliEnvironment(QProcessEnvironment environment)
{
    // Done before the home check, so that both ways out of the function carry the temporary
    // folder.
    giveTemporaryFolderInTheHome(environment);
    // An empty text passes, so a variable that is unset does not force a new home. A path with an
    // e acute (0xE9) fails, since that is not below 0x80.
    const auto isAscii = [](const QString &text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    // HOME must stay first: it is replaced below, while mid(1) takes the others for removal.
    const QStringList homes{QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                            QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME"),
                            QStringLiteral("XDG_STATE_HOME")};
    if (std::all_of(homes.cbegin(), homes.cend(),
                    [&](const QString &name) { return isAscii(environment.value(name)); }))
        return environment;
    // Lives until the process ends; the folder is removed then.
    static const QTemporaryDir home([&] {
        const QString temporary = QDir::tempPath();
        return (isAscii(temporary) ? temporary : QStringLiteral("/tmp")) +
               QStringLiteral("/corvane-kicad-home-XXXXXX");
    }());
    environment.insert(QStringLiteral("HOME"), home.path());
    // Without their XDG variables programs fall back to folders below HOME. Left in place, these
    // could still point into the path that is not ASCII.
    for (const QString &name : homes.mid(1))
        environment.remove(name);
    return environment;
}

int runKicadCli(const QStringList &arguments, QString *output)
{
    QProcess process;
    // Error output is merged in, so that a failure message reaches the caller's text too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(kicadCliEnvironment());
    process.start(kicadCli(), arguments);
    // Generous: the first start of KiCad sets up its configuration.
    const bool finished = process.waitForFinished(180000);
    // Read before the kill, so that a run that timed out still hands over what it printed.
    if (output != nullptr)
        *output = QString::fromLocal8Bit(process.readAll());
    if (!finished) {
        process.kill();
        // Gives the killed process time to end before the QProcess is destroyed.
        process.waitForFinished(5000);
        return -1;
    }
    // A crash counts as -1, so a code of 0 or more means that the tool ended by itself.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace Corvane::Test

namespace Corvane::Test {

QByteArray kicadProjectFile(const QString &name)
{
    // The name is inserted as it is, without JSON escaping, so it must not hold quotes or
    // backslashes.
    return QStringLiteral("{\n  \"meta\": {\n    \"filename\": \"%1.kicad_pro\",\n    \"version\": "
                          "1\n  }\n}\n")
        .arg(name)
        .toUtf8();
}

QByteArray kicadSchematicPlacing(const QString &libraryId)
{
    // Everything after the first colon: "Parts:R1" gives "R1". An id without a colon gives an
    // empty name.
    const QString symbolName = libraryId.section(QLatin1Char(':'), 1);
    // The entry in lib_symbols and the lib_id of the placed symbol must both be the full id, since
    // that is how the placement finds its copy; the nested unit takes the short name only. Both
    // values are filled in by one arg call, so a percent sign in the id is not taken for a second
    // placeholder.
    return QStringLiteral(
               "(kicad_sch (version 20231120) (generator \"eeschema\") (generator_version "
               "\"8.0\")\n"
               "  (uuid \"11111111-1111-1111-1111-111111111111\")\n"
               "  (paper \"A4\")\n"
               "  (lib_symbols\n"
               "    (symbol \"%1\" (in_bom yes) (on_board yes)\n"
               "      (property \"Reference\" \"U\" (at 0 0 0) (effects (font (size 1.27 1.27))))\n"
               "      (property \"Value\" \"%2\" (at 0 0 0) (effects (font (size 1.27 1.27))))\n"
               "      (symbol \"%2_0_1\" (rectangle (start -1 1) (end 1 -1) (stroke (width 0) "
               "(type default)) (fill (type none))))\n"
               "    )\n"
               "  )\n"
               "  (symbol (lib_id \"%1\") (at 101.6 101.6 0) (unit 1) (in_bom yes) (on_board yes) "
               "(dnp no)\n"
               "    (uuid \"22222222-2222-2222-2222-222222222222\")\n"
               "    (property \"Reference\" \"U1\" (at 101.6 96.52 0) (effects (font (size 1.27 "
               "1.27))))\n"
               "    (property \"Value\" \"%2\" (at 101.6 106.68 0) (effects (font (size 1.27 "
               "1.27))))\n"
               "  )\n"
               "  (sheet_instances (path \"/\" (page \"1\")))\n"
               ")\n")
        .arg(libraryId, symbolName)
        .toUtf8();
}

QByteArray kicadBoardPlacing(const QString &libraryId)
{
    // The footprint carries a reference text but no pads or outline, so the board's own copy
    // differs from any library footprint that has them.
    return QStringLiteral(
               "(kicad_pcb (version 20240108) (generator \"pcbnew\") (generator_version \"8.0\")\n"
               "  (general (thickness 1.6) (legacy_teardrops no))\n"
               "  (paper \"A4\")\n"
               "  (layers (0 \"F.Cu\" signal) (31 \"B.Cu\" signal) (37 \"F.SilkS\" user) (39 "
               "\"F.Mask\" user) (35 \"F.Paste\" user) (44 \"Edge.Cuts\" user) (49 \"F.Fab\" "
               "user))\n"
               "  (setup (pad_to_mask_clearance 0))\n"
               "  (net 0 \"\")\n"
               "  (footprint \"%1\" (layer \"F.Cu\") (uuid "
               "\"44444444-4444-4444-4444-444444444444\") (at 100 100)\n"
               "    (property \"Reference\" \"U1\" (at 0 -2 0) (layer \"F.SilkS\") (uuid "
               "\"55555555-5555-5555-5555-555555555555\") (effects (font (size 1 1) (thickness "
               "0.15))))\n"
               "  )\n"
               ")\n")
        .arg(libraryId)
        .toUtf8();
}

QStringList kicadViolationTypes(const QString &file, QString *error)
{
    // The suffix alone picks the check: ".kicad_sch" runs "sch erc", and any other name is treated
    // as a board and runs "pcb drc".
    const bool schematic = file.endsWith(QLatin1String(".kicad_sch"));
    const QString report = file + QStringLiteral(".report.json");
    // A report left by an earlier run would otherwise be read as the result of this one if the
    // tool wrote nothing.
    QFile::remove(report);
    QString output;
    const int code = runKicadCli({schematic ? QStringLiteral("sch") : QStringLiteral("pcb"),
                                  schematic ? QStringLiteral("erc") : QStringLiteral("drc"),
                                  QStringLiteral("--severity-all"), QStringLiteral("--format"),
                                  QStringLiteral("json"), QStringLiteral("-o"), report, file},
                                 &output);
    QFile reportFile(report);
    // A positive exit code is no failure as long as there is a report. A file without violations
    // also returns an empty list, so callers tell the two apart by `error`, which is written only
    // here and should be empty before the call.
    if (code < 0 || !reportFile.open(QIODevice::ReadOnly)) {
        if (error != nullptr)
            *error = QStringLiteral("kicad-cli exit %1: %2").arg(code).arg(output);
        return {};
    }
    const QJsonObject root = QJsonDocument::fromJson(reportFile.readAll()).object();
    // Violations are taken from the top level of the report first and then from each sheet, as a
    // schematic report groups them by sheet. Two sheets with one and two violations give three
    // entries.
    QJsonArray violations = root.value(QStringLiteral("violations")).toArray();
    const QJsonArray sheets = root.value(QStringLiteral("sheets")).toArray();
    for (const QJsonValue &sheet : sheets) {
        const QJsonArray more = sheet.toObject().value(QStringLiteral("violations")).toArray();
        for (const QJsonValue &violation : more)
            violations.append(violation);
    }
    QStringList types;
    // Repeated types are kept, so the list can also be used to count them.
    for (const QJsonValue &violation : std::as_const(violations))
        types.append(violation.toObject().value(QStringLiteral("type")).toString());
    return types;
}

} // namespace Corvane::Test

namespace Corvane::Test {

void recordStage(ExportTypeStage &stage, StageRecord &record)
{
    // The application object is the context, so the lambdas run on its thread and the record needs
    // no lock. It must exist before this call.
    QObject *context = QCoreApplication::instance();
    QObject::connect(
        &stage, &ExportTypeStage::completed, context,
        [&record](int s, int f, int k) {
            record.success = s;
            record.failed = f;
            record.skipped = k;
            // Counted apart from `done`, so that a test can notice a completion signalled twice.
            ++record.completedSignals;
            record.done = true;
        },
        Qt::QueuedConnection);
    QObject::connect(
        &stage, &ExportTypeStage::itemStatusChanged, context,
        [&record](const QString &id, const ExportItemStatus &status) {
            record.itemStatus.insert(id, status.status);
            record.itemErrors.insert(id, status.errorMessage);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &stage, &ExportTypeStage::progressChanged, context,
        [&record](const ExportTypeProgress &progress) {
            record.exporterDiagnostics = progress.exporterDiagnostics;
            // Cleared so that a part absent from the newest progress record does not keep its
            // status from an earlier one.
            record.lastProgressStatus.clear();
            for (auto it = progress.itemStatuses.cbegin(); it != progress.itemStatuses.cend(); ++it)
                record.lastProgressStatus.insert(it.key(), it->status);
        },
        Qt::QueuedConnection);
}

void runStage(ExportTypeStage &stage, StageRecord &record, const QStringList &ids,
              const QMap<QString, QSharedPointer<ComponentData>> &parts)
{
    // Connected before the start so that no early signal is lost. Use a fresh record for each run:
    // if `done` is already true, the wait below ends at once.
    recordStage(stage, record);
    stage.start(ids, parts);
    const QDeadlineTimer deadline(120000);
    // The queued lambdas run inside processEvents, so this must be called on the application's
    // thread; a plain sleep would never see `done` change. The 50 ms limit on a pass lets the
    // deadline be checked again.
    while (!record.done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Running out of time gives only a warning, so the caller has to check `done`.
    if (!record.done)
        qWarning("the stage did not complete");
}

} // namespace Corvane::Test
