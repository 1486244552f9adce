#include "services/export/ParallelExportService.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitEntry.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/TransactionRecovery.h"

#include "core/AppConstants.h"
#include "core/config/ConfigService.h"
#include "core/network/NetworkClient.h"
#include "export/core/ExportMessageText.h"
#include "export/core/Exporter3DModel.h"
#include "export/core/ExporterFactory.h"
#include "export/core/TargetFormat.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/DatasheetExportWorker.h"
#include "services/export/ExportTypeStage.h"
#include "services/export/ExporterProvider.h"
#include "services/export/LibraryLock.h"
#include "services/export/Model3DExportStage.h"
#include "services/export/PreviewImagesExportWorker.h"
#include "services/export/TempFileManager.h"

#include "support/CacheTestSupport.h"
#include "support/CachedParts.h"
#include "support/CommitFixture.h"
#include "support/CompoundFileReader.h"
#include "support/ExportTestSupport.h"
#include "support/HeldCommit.h"
#include "support/HorizonTestSupport.h"
#include "support/LanguageWords.h"
#include "support/LiveCommitInFolder.h"
#include "support/QtMessageLog.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtEndian>

#include <QtTest>
#include <atomic>
#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QString kObjPath = QStringLiteral("/3dmodel/%1");
const QString kStepPath = QStringLiteral("/Rm2TnWb8ZcEu5YpLg9HoVf3S/%1");
// A second part number under which C6186 is served with another model uuid: both models then
// carry the same name.
const QString kTwin = QStringLiteral("C9000001");
const QString kTwinUuid = QStringLiteral("0123456789abcdef0123456789abcdef");

QByteArray pngImage(int seed)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(qAbs(seed) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray stepText(const QString &uuid)
{
    return QStringLiteral("ISO-10303-21;\nHEADER;\nFILE_NAME('%1.step');\nENDSEC;\nDATA;\nENDSEC;\n"
                          "END-ISO-10303-21;\n")
        .arg(uuid)
        .toUtf8();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of every file below `folder`, the 3D models an Altium library embeds (compressed,
// each in a stream of its own) unpacked: where a model body written may be found.
QByteArray everythingWritten(const QString &folder)
{
    QByteArray all;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        all += readAll(path);
        if (!path.endsWith(QLatin1String(".PcbLib")))
            continue;
        const CompoundFileContent library = readWithOlefile(path);
        for (auto it = library.streams.cbegin(); it != library.streams.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("Library/Models/")))
                continue;
            QByteArray prefixed(4, '\0');
            qToBigEndian(quint32(4096), prefixed.data()); // a first guess; it grows
            all += qUncompress(prefixed + it.value());
        }
    }
    return all;
}

// Every file below `root` by relative path, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return files;
}

// What the writers of another target below refuse, and what happens as a library of `count`
// elements is begun (not for the elements written alone while the refused ones are found).
struct StandInRules
{
    QString refusedName;
    std::function<void(qsizetype count)> beforeLibrary;
    // The writers check parts without writing them (canCheckParts, canCheckSymbols).
    bool checks = false;
};
StandInRules standIn;

// What a stand-in writer's check makes of the element of this name: the write's refusal.
PartCheck standInCheck(const QString &name)
{
    if (name == standIn.refusedName)
        return PartCheck{false, {QStringLiteral("Cannot write %1").arg(name)}};
    return PartCheck{true, {}};
}

// Writes one line per element into the file it is given; refuses the element named
// standIn.refusedName with a reason that names that file, as writers do.
QByteArray standInLines(const QStringList &names, const QString &path, QStringList &notes,
                        bool *written)
{
    QByteArray text;
    for (const QString &name : names) {
        if (name == standIn.refusedName) {
            notes << QStringLiteral("Cannot write %1 into %2")
                         .arg(name, QDir::toNativeSeparators(path));
            *written = false;
            return text;
        }
        text += name.toUtf8() + '\n';
    }
    *written = writeBytes(path, text);
    return text;
}

class StandInSymbolWriter : public ISymbolExporter
{
public:
    QString fileExtension() const override { return QStringLiteral("_PADS.c"); }
    QStringList diagnostics() const override { return m_notes; }
    bool exportSymbol(const SymbolIr &, const QString &) override { return false; }
    bool canCheckSymbols() const override { return standIn.checks; }
    PartCheck checkSymbol(const SymbolIr &symbol) const override
    {
        return standInCheck(symbol.name);
    }
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &,
                             const QString &outputPath, bool, bool, const QString &) override
    {
        QStringList names;
        for (const SymbolIr &symbol : symbols)
            names << symbol.name;
        bool written = false;
        standInLines(names, outputPath, m_notes, &written);
        return written;
    }
    bool exportSymbolLibraryFrom(qsizetype count, const std::function<SymbolIr(qsizetype)> &at,
                                 const QString &name, const QString &outputPath, bool append,
                                 bool update, const QString &description) override
    {
        if (count > 1 && standIn.beforeLibrary)
            standIn.beforeLibrary(count);
        return ISymbolExporter::exportSymbolLibraryFrom(count, at, name, outputPath, append, update,
                                                        description);
    }

private:
    QStringList m_notes;
};

class StandInFootprintWriter : public IFootprintExporter
{
public:
    QString fileExtension() const override { return QStringLiteral("_PADS.d"); }
    bool isDirectoryOutput() const override { return false; }
    QStringList diagnostics() const override { return m_notes; }
    bool exportFootprint(const FootprintIr &, const QString &, const QString &) override
    {
        return false;
    }
    bool canCheckParts() const override { return standIn.checks; }
    PartCheck checkFootprint(const FootprintIr &footprint, bool, bool, bool,
                             const QString &) const override
    {
        return standInCheck(footprint.name);
    }
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &at,
                                    const QString &, const QString &outputPath, bool, bool,
                                    const QString &, const QString &, bool,
                                    const QString &) override
    {
        if (count > 1 && standIn.beforeLibrary)
            standIn.beforeLibrary(count);
        QStringList names;
        for (qsizetype i = 0; i < count; ++i) {
            if (!partLeftOut(i))
                names << at(i).name;
        }
        bool written = false;
        standInLines(names, outputPath, m_notes, &written);
        return written;
    }

private:
    QStringList m_notes;
};

// Every text a run showed: its failures, item reasons and diagnostics.
QStringList shownTexts(const ExportOverallProgress &progress,
                       const QMap<QString, QMap<QString, ExportItemStatus>> &statuses)
{
    QStringList texts;
    for (const ExportTypeProgress &type : progress.typeProgress) {
        texts << type.exporterDiagnostics << type.notices;
        for (const ExportItemStatus &item : type.itemStatuses)
            texts << item.errorMessage << item.diagnostics;
    }
    for (const QMap<QString, ExportItemStatus> &type : statuses) {
        for (const ExportItemStatus &item : type)
            texts << item.errorMessage << item.diagnostics;
    }
    return texts;
}

// The footprint writer of a target, which refuses every footprint (or none) while
// s_refuseAll is set: a library whose every part fails; and a library that holds a footprint
// named s_refusedName.
class RefusingFootprintExporter : public IFootprintExporter
{
public:
    explicit RefusingFootprintExporter(std::unique_ptr<IFootprintExporter> writer)
        : m_writer(std::move(writer))
    {}
    QString fileExtension() const override { return m_writer->fileExtension(); }
    bool isDirectoryOutput() const override { return m_writer->isDirectoryOutput(); }
    QStringList diagnostics() const override { return m_diagnostics; }
    bool exportFootprint(const FootprintIr &, const QString &, const QString &) override
    {
        return false;
    }
    bool exportFootprintLibraryFrom(qsizetype count,
                                    const std::function<FootprintIr(qsizetype)> &footprintAt,
                                    const QString &libraryName, const QString &outputPath,
                                    bool exportWrl, bool exportStep,
                                    const QString &libraryDescription, const QString &keywords,
                                    bool absoluteModelPaths, const QString &modelBaseDir) override
    {
        if (count > 0 && s_refuseAll) {
            m_diagnostics << QStringLiteral("cannot express %1").arg(footprintAt(0).name);
            return false;
        }
        for (qsizetype i = 0; i < count && !s_refusedName.isEmpty(); ++i) {
            if (footprintAt(i).name == s_refusedName) {
                m_diagnostics << QStringLiteral("cannot express %1").arg(s_refusedName);
                return false;
            }
        }
        const bool written = m_writer->exportFootprintLibraryFrom(
            count, footprintAt, libraryName, outputPath, exportWrl, exportStep, libraryDescription,
            keywords, absoluteModelPaths, modelBaseDir);
        m_diagnostics = m_writer->diagnostics();
        return written;
    }

    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override
    {
        return m_writer->exportSymbolLibrary(symbols, libraryName, outputPath, appendMode,
                                             updateMode, libraryDescription);
    }
    bool exportFullLibraryFrom(qsizetype count,
                               const std::function<LibraryExportItem(qsizetype)> &itemAt,
                               const QString &libraryName, const QString &outputPath,
                               bool embedModels, const QString &modelPath) override
    {
        if (count > 0 && s_refuseAll) {
            m_diagnostics << QStringLiteral("cannot express %1").arg(itemAt(0).lcscId);
            return false;
        }
        const bool written = m_writer->exportFullLibraryFrom(count, itemAt, libraryName, outputPath,
                                                             embedModels, modelPath);
        m_diagnostics = m_writer->diagnostics();
        return written;
    }

    static std::atomic<bool> s_refuseAll;
    // Set before a run starts, read by its threads.
    static QString s_refusedName;

private:
    std::unique_ptr<IFootprintExporter> m_writer;
    QStringList m_diagnostics;
};

std::atomic<bool> RefusingFootprintExporter::s_refuseAll{false};
QString RefusingFootprintExporter::s_refusedName;

// A parallel export service, on a component service of its own or a shared one, and
// everything it reported, in order.
struct RecordedService
{
    RecordedService()
        : ownComponents(std::make_unique<ComponentService>())
        , components(*ownComponents)
    {
        record();
    }
    explicit RecordedService(ComponentService &shared)
        : components(shared)
    {
        record();
    }

    // Preloads the parts; false when the preload does not end in time.
    bool preload(const QStringList &ids)
    {
        const qsizetype before = preloads.size();
        service.startPreload(ids);
        return QTest::qWaitFor([&] { return preloads.size() > before; }, 120000);
    }

    // Runs one export; false when it neither completes nor fails in time.
    bool runExport()
    {
        const qsizetype before = completions.size() + failures.size();
        service.startExport();
        return QTest::qWaitFor([&] { return completions.size() + failures.size() > before; },
                               180000);
    }

    // Sets the options, preloads the parts and runs one export; false, with a warning that says
    // which, when the preload or the export does not end in time.
    bool exportParts(const ExportOptions &options, const QStringList &ids)
    {
        service.setOptions(options);
        if (!preload(ids)) {
            qWarning("The preload did not end in time");
            return false;
        }
        if (!runExport()) {
            qWarning("The export did not end in time");
            return false;
        }
        return true;
    }

    // "type part: text" of every failed item, for messages.
    QString failedItems() const
    {
        QStringList lines;
        for (auto type = statuses.cbegin(); type != statuses.cend(); ++type) {
            for (auto item = type->cbegin(); item != type->cend(); ++item) {
                if (item->status == ExportItemState::Failed)
                    lines << QStringLiteral("%1 %2: %3")
                                 .arg(type.key(), item.key(), item->errorMessage);
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

    std::unique_ptr<ComponentService> ownComponents; // null when the service is shared
    ComponentService &components;
    ParallelExportService service;
    QList<QPair<int, int>> preloads;
    QList<QPair<int, int>> completions;
    QStringList failures;
    int cancels = 0;
    int progressSignals = 0;
    ExportOverallProgress last;
    QMap<QString, QMap<QString, ExportItemStatus>> statuses;
    QStringList events;

private:
    // Puts the service on the component service and records what it reports.
    void record()
    {
        service.setComponentService(&components);
        QObject::connect(&service, &ParallelExportService::preloadCompleted, &service,
                         [this](int ok, int bad) {
                             preloads << qMakePair(ok, bad);
                             events << "preloadCompleted";
                         });
        QObject::connect(&service, &ParallelExportService::completed, &service,
                         [this](int ok, int bad) {
                             completions << qMakePair(ok, bad);
                             events << "completed";
                         });
        QObject::connect(&service, &ParallelExportService::failed, &service,
                         [this](const QString &text) {
                             failures << text;
                             events << "failed";
                         });
        QObject::connect(&service, &ParallelExportService::cancelled, &service, [this] {
            ++cancels;
            events << "cancelled";
        });
        QObject::connect(&service, &ParallelExportService::progressChanged, &service,
                         [this](const ExportOverallProgress &progress) {
                             ++progressSignals;
                             last = progress;
                         });
        QObject::connect(
            &service, &ParallelExportService::itemStatusChanged, &service,
            [this](const QString &id, const QString &type, const ExportItemStatus &status) {
                statuses[type][id] = status;
                events << QStringLiteral("item %1 %2 %3").arg(type, id).arg(status.status);
            });
    }
};

} // namespace

class TestParallelExportService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportsKicadWithModelsPreviewsAndDatasheets();
    void warmCacheMakesNoRequestAndBadCachedModelOneDownload();
    void warmRunWritesWhatTheFetchingRunWrote_data();
    void warmRunWritesWhatTheFetchingRunWrote();
    void partChangedInTheCacheAfterThePreloadFailsAlone();
    void libraryWhosePartsAllFailLeavesEveryLibraryAsItWas_data();
    void libraryWhosePartsAllFailLeavesEveryLibraryAsItWas();
    void modelGoesOnlyWithAPartALibraryHolds();
    void partChangedAfterItWasCheckedFailsAlone_data();
    void partChangedAfterItWasCheckedFailsAlone();
    void checkedLibraryWrittenOnce_data();
    void checkedLibraryWrittenOnce();
    void modelDownloadsNeverOverlap();
    void countsEveryPartOnce_data();
    void countsEveryPartOnce();
    void typeWithoutAStageDoesNotHoldTheCount();
    void otherPartsModelInTheRecordIsNeverWritten_data();
    void otherPartsModelInTheRecordIsNeverWritten();
    void missingModelKeepsSymbolAndFootprint_data();
    void missingModelKeepsSymbolAndFootprint();
    void refusesAndRepeatsExports();
    void preloadTakesOnlyItsOwnAnswer();
    void cancelDuringModelDownloadsChangesNothing();
    void cancelDuringPreloadIgnoresTheLateResult();
    void otherRunsCommitIsAwaitedOffTheCallersThread_data();
    void otherRunsCommitIsAwaitedOffTheCallersThread();
    void cancelDuringBackgroundCommitsLeavesEachFileOldOrNew();
    void stopAfterTheCommitKeepsTheSuccess();
    void deadRunsCommitIsFinishedOffTheCallersThread();
    void cancelDuringTheLibraryCommitLetsItFinish_data();
    void cancelDuringTheLibraryCommitLetsItFinish();
    void cancelTellsAsWrittenOnlyWhatACommitWrote_data();
    void cancelTellsAsWrittenOnlyWhatACommitWrote();
    void existingManifestWithoutOverwriteKeepsTheFolder();
    void reportIsWrittenOnlyInDebugMode();
    void appendKeepsExistingKicadFootprints();

private:
    // Serves the part's answer, its model (OBJ and STEP), a preview and a datasheet, all at
    // their real paths on the loopback server; the answer's picture and datasheet addresses
    // point at the server.
    void servePart(const QString &part, int modelDelayMs = 0);
    void serveAll(int modelDelayMs = 0);
    int requestsSoFar() const;
    ExportOptions kicadOptions(const QString &output) const;
    // The KiCad options without previews and datasheets: the libraries and their models.
    ExportOptions libraryOptions(const QString &output) const;
    // Serves the parts and puts them in the cache with a first run.
    void cacheParts(const QStringList &ids);
    // The options of a PADS library of symbols or footprints alone, written by the stand-in
    // writers, which it installs.
    ExportOptions standInOptions(const QString &output, bool symbols) const;

    ServiceTestEnvironment m_env;
    LoopbackHttpsServer &m_server = m_env.server();
    QStringList m_paths;
    QMap<QString, QString> m_uuids;   // model uuid by part
    QMap<QString, QByteArray> m_objs; // served OBJ by part
};

void TestParallelExportService::initTestCase()
{
    QtMessageLog::install();
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
}

void TestParallelExportService::init()
{
    ConfigService::instance()->setWeakNetworkSupport(false);
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
    m_paths.clear();
    m_uuids.clear();
    m_objs.clear();
    QtMessageLog::clear();
}

void TestParallelExportService::cleanup()
{
    // The stand-in writers a test installed (standInOptions) go with it.
    ExporterProvider::setFactoriesForTesting({}, {});
    standIn = StandInRules();
    m_env.endTest();
}

void TestParallelExportService::servePart(const QString &part, int modelDelayMs)
{
    const bool twin = part == kTwin;
    const QString source = twin ? QStringLiteral("C6186") : part;
    QByteArray answer = savedAnswerAs(source, part);
    const QSharedPointer<ComponentData> saved = savedComponent(source);
    QString uuid = saved && saved->model3DData ? saved->model3DData->uuid : QString();
    if (twin) {
        // Another model (same name) and another footprint name.
        answer.replace(uuid.toUtf8(), kTwinUuid.toUtf8());
        const QByteArray footprint = saved->footprintData->info.name.toUtf8();
        answer.replace(footprint, footprint + "-TWIN");
        uuid = kTwinUuid;
    }
    QJsonObject envelope = QJsonDocument::fromJson(answer).object();
    QJsonObject result = envelope.value("result").toObject();
    result.insert("thumb", m_env.origin() + "/component/" + part + ".png");
    QJsonObject lcsc = result.value("lcsc").toObject();
    lcsc.insert("url", m_env.origin() + "/datasheet/" + part + ".pdf");
    result.insert("lcsc", lcsc);
    envelope.insert("result", result);
    const auto route = [this](const QString &path, const HttpResponse &response) {
        m_server.setRoute(path, response);
        m_paths << path;
    };
    route(componentsPath(part), HttpResponse::json(QJsonDocument(envelope).toJson()));
    route("/component/" + part + ".png",
          HttpResponse::text(200, pngImage(int(qHash(part)))).header("Content-Type", "image/png"));
    route("/datasheet/" + part + ".pdf",
          HttpResponse::text(200, "%PDF-1.4\n% " + part.toUtf8() + "\n%%EOF\n")
              .header("Content-Type", "application/pdf"));
    if (uuid.isEmpty())
        return;
    static const QStringList objs{"C1027.obj", "C3116.obj"};
    const QByteArray obj = source == QLatin1String("C6186") && !twin
                               ? savedAnswer("C6186.obj")
                               : savedAnswer(objs.at(int(m_uuids.size() % objs.size())));
    m_uuids.insert(part, uuid);
    m_objs.insert(part, obj);
    route(kObjPath.arg(uuid), HttpResponse::text(200, obj).delayed(modelDelayMs));
    route(kStepPath.arg(uuid), HttpResponse::text(200, stepText(uuid)).delayed(modelDelayMs));
}

void TestParallelExportService::serveAll(int modelDelayMs)
{
    for (const QString &part : savedComponentIds())
        servePart(part, modelDelayMs);
    servePart(kTwin, modelDelayMs);
}

int TestParallelExportService::requestsSoFar() const
{
    int total = 0;
    for (const QString &path : m_paths)
        total += m_server.requestCount(path);
    return total;
}

ExportOptions TestParallelExportService::kicadOptions(const QString &output) const
{
    ExportOptions options;
    options.outputPath = output;
    options.libName = QStringLiteral("Lib");
    options.targetFormat = 0;
    options.exportModel3D = true;
    options.exportModel3DFormat = 3;
    options.exportPreviewImages = true;
    options.exportDatasheet = true;
    options.overwriteExistingFiles = true;
    return options;
}

ExportOptions TestParallelExportService::libraryOptions(const QString &output) const
{
    ExportOptions options = kicadOptions(output);
    options.exportPreviewImages = false;
    options.exportDatasheet = false;
    return options;
}

void TestParallelExportService::exportsKicadWithModelsPreviewsAndDatasheets()
{
    CORVANE_REQUIRE_KICAD();
    serveAll();
    QTemporaryDir output;
    RecordedService record;
    record.service.setOptions(kicadOptions(output.path()));
    QStringList ids = savedComponentIds();
    ids << kTwin;
    QVERIFY(record.preload(ids));
    QCOMPARE(record.preloads.last(), qMakePair(int(ids.size()), 0));
    QVERIFY(record.runExport());
    QVERIFY2(record.failures.isEmpty(), qPrintable(record.failures.join("; ")));
    QVERIFY2(record.completions.last() == qMakePair(int(ids.size()), 0),
             qPrintable(record.failedItems()));

    const QDir root(output.path());
    QVERIFY(QFile::exists(root.filePath("Lib.kicad_sym")));
    QImage preview;
    QVERIFY(preview.load(root.filePath("Lib.preview/C2040_preview_1.png"), "PNG"));
    QVERIFY(readAll(root.filePath("Lib.datasheet/C2040.pdf")).startsWith("%PDF-"));
    QVERIFY(!QFileInfo::exists(root.filePath("Lib.3dmodels/.tmp")));

    // The manifest, exactly as written: sorted keys, four-space indent.
    const QByteArray manifestBytes = readAll(root.filePath("Lib.3dmodels/manifest.json"));
    const QJsonObject manifest = QJsonDocument::fromJson(manifestBytes).object();
    QCOMPARE(QJsonDocument(manifest).toJson(QJsonDocument::Indented), manifestBytes);
    QCOMPARE(manifest.value("format").toString(), QStringLiteral("Corvane.3d-model-manifest"));
    QCOMPARE(manifest.value("version").toInt(), 1);
    QCOMPARE(manifest.value("library").toString(), QStringLiteral("Lib"));
    QCOMPARE(manifest.value("targetFormat").toInt(), 0);
    const QJsonArray entries = manifest.value("components").toArray();
    QCOMPARE(entries.size(), ids.size());
    QMap<QString, QString> stemOf;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString id = entry.value("componentId").toString();
        const QSharedPointer<ComponentData> saved =
            savedComponent(id == kTwin ? QStringLiteral("C6186") : id);
        // A part without a 3D model (no SVGNODE in its answer) is skipped, with no file.
        if (!saved->model3DData || saved->model3DData->uuid.isEmpty()) {
            QCOMPARE(entry.value("status").toString(), QStringLiteral("skipped"));
            QVERIFY(entry.value("files").toObject().isEmpty());
            continue;
        }
        QCOMPARE(entry.value("status").toString(), QStringLiteral("success"));
        const QString stem = entry.value("modelStem").toString();
        stemOf.insert(id, stem);
        QCOMPARE(entry.value("files").toObject().value("wrl").toString(), stem + ".wrl");
        QCOMPARE(entry.value("files").toObject().value("step").toString(), stem + ".step");
        const QJsonObject model = entry.value("model").toObject();
        QCOMPARE(model.value("uuid").toString(), m_uuids.value(id));
        const QJsonObject translation = model.value("translationMm").toObject();
        QCOMPARE(translation.value("x").toDouble(), saved->model3DData->translation.x * 0.254);
        QCOMPARE(translation.value("y").toDouble(), saved->model3DData->translation.y * 0.254);
        // Each model file holds that part's own model.
        QCOMPARE(readAll(root.filePath("Lib.3dmodels/" + stem + ".step")),
                 stepText(m_uuids.value(id)));
    }
    QVERIFY(stemOf.value("C6186") != stemOf.value(kTwin));
    QVERIFY(readAll(root.filePath("Lib.3dmodels/" + stemOf.value("C6186") + ".wrl")) !=
            readAll(root.filePath("Lib.3dmodels/" + stemOf.value(kTwin) + ".wrl")));

    // Every footprint names the model files of its own part.
    QMap<QString, QString> partOfFootprint;
    for (const QString &id : std::as_const(ids)) {
        const QSharedPointer<ComponentData> saved =
            savedComponent(id == kTwin ? QStringLiteral("C6186") : id);
        QString name = saved->footprintData->info.name;
        if (id == kTwin)
            name += "-TWIN";
        partOfFootprint.insert(name, id);
    }
    const QStringList footprints =
        QDir(root.filePath("Lib.pretty")).entryList({"*.kicad_mod"}, QDir::Files);
    QCOMPARE(footprints.size(), ids.size());
    static const QRegularExpression modelLine(
        QStringLiteral("\\(model \"\\.\\./Lib\\.3dmodels/([^\"]+)\\.(wrl|step)\""));
    for (const QString &file : footprints) {
        const QString text = QString::fromUtf8(readAll(root.filePath("Lib.pretty/" + file)));
        const QString id = partOfFootprint.value(QFileInfo(file).completeBaseName());
        QVERIFY2(!id.isEmpty(), qPrintable(file));
        auto it = modelLine.globalMatch(text);
        // Exactly the parts with a model refer to one.
        QCOMPARE(it.hasNext(), stemOf.contains(id));
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            QCOMPARE(match.captured(1), stemOf.value(id));
            QVERIFY(QFile::exists(
                root.filePath("Lib.3dmodels/" + match.captured(1) + "." + match.captured(2))));
        }
    }

    // KiCad loads both libraries.
    QTemporaryDir svg;
    QString log;
    QCOMPARE(
        runKicadCli({"fp", "export", "svg", root.filePath("Lib.pretty"), "-o", svg.path()}, &log),
        0);
    QCOMPARE(runKicadCli({"sym", "export", "svg", root.filePath("Lib.kicad_sym"), "-o", svg.path()},
                         &log),
             0);
    QVERIFY2(QDir(svg.path()).entryList({"*.svg"}).size() >= ids.size(), qPrintable(log));
}

void TestParallelExportService::warmCacheMakesNoRequestAndBadCachedModelOneDownload()
{
    const QStringList ids{"C2040", "C6186", "C8545"};
    for (const QString &id : ids)
        servePart(id);
    RecordedService record;
    QTemporaryDir first;
    QVERIFY(record.exportParts(kicadOptions(first.path()), ids));
    QCOMPARE(record.completions.last(), qMakePair(3, 0));
    const int afterFirst = requestsSoFar();
    QVERIFY(afterFirst > 0);

    // A new pair of services over the warm cache asks nothing of the server.
    {
        RecordedService warm;
        QTemporaryDir second;
        QVERIFY(warm.exportParts(kicadOptions(second.path()), ids));
        QCOMPARE(warm.completions.last(), qMakePair(3, 0));
        QCOMPARE(requestsSoFar(), afterFirst);
        QVERIFY(QFile::exists(second.filePath("Lib.datasheet/C2040.pdf")));
        QVERIFY(QFile::exists(second.filePath("Lib.preview/C2040_preview_1.png")));
    }

    // A malformed cached model (and no VRML to fall back on) costs exactly one download.
    const QString uuid = m_uuids.value("C6186");
    ComponentCacheService *cache = m_env.cache();
    const QString modelDir =
        QFileInfo(cache->componentCacheDir("C6186")).absolutePath() + "/model3d/";
    QVERIFY(writeBytes(modelDir + uuid + ".obj", "v 1 2\nnot a model\n"));
    QFile::remove(modelDir + uuid + ".wrl");
    RecordedService third;
    QTemporaryDir out;
    ExportOptions options = kicadOptions(out.path());
    options.exportModel3DFormat = 1;
    const int objBefore = m_server.requestCount(kObjPath.arg(uuid));
    QVERIFY(third.exportParts(options, ids));
    QCOMPARE(third.completions.last(), qMakePair(3, 0));
    QCOMPARE(m_server.requestCount(kObjPath.arg(uuid)), objBefore + 1);
    QVERIFY(Exporter3DModel::isValidObjData(cache->loadModel3D(uuid, "obj")));
}

void TestParallelExportService::warmRunWritesWhatTheFetchingRunWrote_data()
{
    QTest::addColumn<int>("format");
    // Targets whose files hold no time or random identity, so that two runs compare.
    QTest::newRow("kicad") << int(TargetFormat::KiCad);
    QTest::newRow("eagle") << int(TargetFormat::Eagle);
    QTest::newRow("allegro") << int(TargetFormat::Allegro);
    QTest::newRow("cadstar") << int(TargetFormat::Cadstar);
}

// A run over a warm cache keeps each part's geometry on disk until the writer asks for it; the
// libraries must be those of the run that fetched the parts and held them whole.
void TestParallelExportService::warmRunWritesWhatTheFetchingRunWrote()
{
    QFETCH(int, format);
    serveAll();
    const QStringList ids = savedComponentIds() << kTwin;
    ExportOptions options = libraryOptions(QString());
    options.targetFormat = format;
    options.exportModel3D = false;

    RecordedService fetching;
    QTemporaryDir first;
    options.outputPath = first.path();
    QVERIFY(fetching.exportParts(options, ids));

    RecordedService warm;
    QTemporaryDir second;
    options.outputPath = second.path();
    QVERIFY(warm.exportParts(options, ids));
    QCOMPARE(warm.completions, fetching.completions);
    QVERIFY2(warm.completions.last().first > 0, qPrintable(warm.failedItems()));
    QCOMPARE(warm.failedItems(), fetching.failedItems());

    const QMap<QString, QByteArray> fetched = filesBelow(first.path());
    const QMap<QString, QByteArray> parked = filesBelow(second.path());
    QCOMPARE(parked.keys(), fetched.keys());
    for (auto it = fetched.cbegin(); it != fetched.cend(); ++it)
        QVERIFY2(parked.value(it.key()) == it.value(), qPrintable(it.key()));
}

void TestParallelExportService::libraryWhosePartsAllFailLeavesEveryLibraryAsItWas_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("models");
    // Targets whose libraries cannot be merged, and KiCad, which merges.
    QTest::newRow("pads") << int(TargetFormat::Pads) << false;
    QTest::newRow("eagle") << int(TargetFormat::Eagle) << false;
    QTest::newRow("allegro") << int(TargetFormat::Allegro) << false;
    QTest::newRow("kicad") << int(TargetFormat::KiCad) << false;
    // With the parts' 3D models, written by a stage of their own: none of them either.
    QTest::newRow("kicad with models") << int(TargetFormat::KiCad) << true;
    QTest::newRow("pads with models") << int(TargetFormat::Pads) << true;
}

// A run whose every part fails in the footprint library writes no library at all: the symbol
// library of the same parts is not committed either, nor their 3D models, and every file stays
// byte for byte.
void TestParallelExportService::libraryWhosePartsAllFailLeavesEveryLibraryAsItWas()
{
    QFETCH(int, format);
    QFETCH(bool, models);
    serveAll();
    ExporterProvider::setFactoriesForTesting(
        [](int target) -> std::unique_ptr<IFootprintExporter> {
            std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
            if (!writer)
                return nullptr;
            return std::make_unique<RefusingFootprintExporter>(std::move(writer));
        },
        {});
    const auto restore = qScopeGuard([] {
        ExporterProvider::setFactoriesForTesting({}, {});
        RefusingFootprintExporter::s_refuseAll = false;
    });
    const QStringList ids = savedComponentIds();
    QTemporaryDir output;
    ExportOptions options = libraryOptions(output.path());
    options.targetFormat = format;
    options.exportModel3D = models;
    options.overwriteExistingFiles = true;

    RefusingFootprintExporter::s_refuseAll = false;
    RecordedService good;
    QVERIFY(good.exportParts(options, ids.mid(0, 3)));
    QVERIFY2(good.completions.last().first > 0, qPrintable(good.failedItems()));
    const QMap<QString, QByteArray> before = filesBelow(output.path());
    QVERIFY(!before.isEmpty());

    RefusingFootprintExporter::s_refuseAll = true;
    RecordedService refused;
    QVERIFY(refused.exportParts(options, ids.mid(3, 3)));
    QCOMPARE(refused.completions.last(), qMakePair(0, 3));
    QCOMPARE(filesBelow(output.path()), before);
    if (models) {
        // The first run's models were written; the refused run's are not, and it says so.
        QVERIFY(std::any_of(before.keyBegin(), before.keyEnd(), [](const QString &path) {
            return path.contains(".3dmodels/") && !path.endsWith("manifest.json");
        }));
        int notWritten = 0;
        for (const ExportItemStatus &item : refused.statuses.value(exportTypeNames[2]))
            notWritten += item.status == ExportItemState::Success ? 0 : 1;
        QVERIFY2(notWritten == 3, qPrintable(refused.failedItems()));
    }
}

// A part whose footprint the writer refuses is in no library of the run (its symbol is left
// out with it): its 3D model is not written either, and the manifest says so, while every
// footprint written names model files that are there.
void TestParallelExportService::modelGoesOnlyWithAPartALibraryHolds()
{
    QStringList ids;
    QSet<QString> footprintNames;
    for (const QString &id : savedComponentIds()) {
        const QSharedPointer<ComponentData> saved = savedComponent(id);
        if (ids.size() < 3 && saved && saved->model3DData && !saved->model3DData->uuid.isEmpty() &&
            saved->footprintData && !footprintNames.contains(saved->footprintData->info.name)) {
            ids << id;
            footprintNames.insert(saved->footprintData->info.name);
        }
    }
    QCOMPARE(ids.size(), qsizetype(3));
    for (const QString &id : std::as_const(ids))
        servePart(id);
    const QString refused = ids.at(1);
    ExporterProvider::setFactoriesForTesting(
        [](int target) -> std::unique_ptr<IFootprintExporter> {
            std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(target);
            if (!writer)
                return nullptr;
            return std::make_unique<RefusingFootprintExporter>(std::move(writer));
        },
        {});
    RefusingFootprintExporter::s_refusedName = savedComponent(refused)->footprintData->info.name;
    const auto restore = qScopeGuard([] {
        ExporterProvider::setFactoriesForTesting({}, {});
        RefusingFootprintExporter::s_refusedName.clear();
    });
    QTemporaryDir output;
    ExportOptions options = libraryOptions(output.path());
    options.exportModel3DFormat = 1; // the footprints name their VRML models
    RecordedService record;
    QVERIFY(record.exportParts(options, ids));
    QVERIFY2(record.completions.last() == qMakePair(2, 1), qPrintable(record.failedItems()));
    const ExportItemStatus model = record.statuses.value(exportTypeNames[2]).value(refused);
    QCOMPARE(model.status, int(ExportItemState::Failed));

    const QDir models(output.filePath("Lib.3dmodels"));
    const QJsonArray components = QJsonDocument::fromJson(readAll(models.filePath("manifest.json")))
                                      .object()
                                      .value("components")
                                      .toArray();
    QCOMPARE(components.size(), qsizetype(3));
    QByteArray footprints;
    const QDir pretty(output.filePath("Lib.pretty"));
    for (const QString &name : pretty.entryList({"*.kicad_mod"}, QDir::Files))
        footprints += readAll(pretty.filePath(name));
    for (const QJsonValue &value : components) {
        const QJsonObject component = value.toObject();
        const QString stem = component.value("modelStem").toString();
        const bool written = component.value("componentId").toString() != refused;
        QCOMPARE(models.exists(stem + ".wrl"), written);
        QCOMPARE(component.value("files").toObject().contains("wrl"), written);
        QCOMPARE(component.value("status").toString(),
                 written ? QStringLiteral("success") : QStringLiteral("failed"));
        QCOMPARE(footprints.contains(QString(stem + ".wrl").toUtf8()), written);
    }
    QCOMPARE(models.entryList({"*.wrl"}, QDir::Files).size(), qsizetype(2));
}

// Another run refreshed a part in the cache between this run's preload and its writing: that
// part fails with a reason of its own, the others are written.
void TestParallelExportService::partChangedInTheCacheAfterThePreloadFailsAlone()
{
    const QStringList ids{"C2040", "C6186", "C8545"};
    for (const QString &id : ids)
        servePart(id);
    RecordedService fetching;
    QTemporaryDir first;
    QVERIFY(fetching.exportParts(libraryOptions(first.path()), ids));
    QCOMPARE(fetching.completions.last(), qMakePair(3, 0));

    RecordedService warm;
    QTemporaryDir out;
    ExportOptions options = libraryOptions(out.path());
    options.exportModel3D = false;
    warm.service.setOptions(options);
    QVERIFY(warm.preload(ids));
    const QString cad = QDir(m_env.cache()->componentCacheDir("C6186")).filePath("cad_data.json");
    QByteArray bytes = readAll(cad);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeBytes(cad, bytes + ' '));
    QVERIFY(warm.runExport());

    for (const QString &type : {QStringLiteral("Symbol"), QStringLiteral("Footprint")}) {
        const ExportItemStatus changed = warm.statuses.value(type).value("C6186");
        QCOMPARE(changed.status, ExportItemState::Failed);
        QVERIFY2(changed.errorMessage.contains("C6186") &&
                     changed.errorMessage.contains("changed or went missing"),
                 qPrintable(changed.errorMessage));
        // Said in the language of the window or the console, with no word of the other one.
        const QList<std::pair<QString, QString>> said{
            {QStringLiteral("en"), QStringLiteral("The cached CAD data of C6186 changed or went "
                                                  "missing during the conversion")},
            {QStringLiteral("zh_CN"),
             QStringLiteral("C6186 的缓存 CAD 数据在转换期间已更改或丢失；请重新转换该元器件")}};
        for (const auto &[language, text] : said) {
            QTranslator translator;
            QVERIFY(
                translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)));
            QVERIFY(QCoreApplication::installTranslator(&translator));
            const QString shown = exportMessageText(changed.errorMessage);
            QCoreApplication::removeTranslator(&translator);
            QVERIFY2(shown.contains(text), qPrintable(shown));
            QVERIFY2(otherLanguageWordsOf(shown, language).isEmpty(), qPrintable(shown));
        }
        for (const QString &id : {QStringLiteral("C2040"), QStringLiteral("C8545")})
            QVERIFY2(warm.statuses.value(type).value(id).status == ExportItemState::Success,
                     qPrintable(warm.failedItems()));
    }
    const QByteArray symbols = readAll(out.filePath("Lib.kicad_sym"));
    QVERIFY(symbols.contains("C2040") && symbols.contains("C8545"));
    QVERIFY(!symbols.contains("C6186"));
    QCOMPARE(QDir(out.filePath("Lib.pretty")).entryList({"*.kicad_mod"}).size(), qsizetype(2));
}

void TestParallelExportService::cacheParts(const QStringList &ids)
{
    for (const QString &id : ids)
        servePart(id);
    RecordedService fetching;
    QTemporaryDir first;
    QVERIFY(fetching.exportParts(libraryOptions(first.path()), ids));
    QCOMPARE(fetching.completions.last(), qMakePair(int(ids.size()), 0));
}

ExportOptions TestParallelExportService::standInOptions(const QString &output, bool symbols) const
{
    ExporterProvider::setFactoriesForTesting(
        [](int format) -> std::unique_ptr<IFootprintExporter> {
            if (format != int(TargetFormat::Pads))
                return nullptr;
            return std::make_unique<StandInFootprintWriter>();
        },
        [](int format) -> std::unique_ptr<ISymbolExporter> {
            if (format != int(TargetFormat::Pads))
                return nullptr;
            return std::make_unique<StandInSymbolWriter>();
        });
    ExportOptions options = libraryOptions(output);
    options.targetFormat = int(TargetFormat::Pads);
    options.exportModel3D = false;
    options.exportSymbol = symbols;
    options.exportFootprint = !symbols;
    return options;
}

void TestParallelExportService::partChangedAfterItWasCheckedFailsAlone_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("symbols") << QStringLiteral("Symbol");
    QTest::newRow("footprints") << QStringLiteral("Footprint");
}

// The writer refuses one part, and while the others are written again without it, another run
// refreshes one of them in the cache (the window and a console run share one cache): that part
// fails alone with its own reason, the refused one with the writer's, and the third is written.
// The writer's reason names the user's library, never the scratch folder it was found in.
void TestParallelExportService::partChangedAfterItWasCheckedFailsAlone()
{
    QFETCH(QString, type);
    const bool symbols = type == QLatin1String("Symbol");
    const QString kept = QStringLiteral("C2040");
    const QString changed = QStringLiteral("C6186");
    const QString refused = QStringLiteral("C8545");
    const QStringList ids{kept, changed, refused};
    cacheParts(ids);

    const QSharedPointer<ComponentData> saved = savedComponent(refused);
    QVERIFY(saved && saved->symbolData && saved->footprintData);
    standIn.refusedName = symbols ? saved->symbolData->info.name : saved->footprintData->info.name;
    const QString cad = QDir(m_env.cache()->componentCacheDir(changed)).filePath("cad_data.json");
    int rewrites = 0;
    standIn.beforeLibrary = [&](qsizetype count) {
        // The library of the two accepted parts: the first one written after the check.
        if (count == 2 && rewrites++ == 0)
            writeBytes(cad, readAll(cad) + ' ');
    };
    RecordedService warm;
    QTemporaryDir out;
    QVERIFY(warm.exportParts(standInOptions(out.path(), symbols), ids));
    QCOMPARE(rewrites, 1);
    QCOMPARE(warm.completions.last(), qMakePair(1, 2));

    const QMap<QString, ExportItemStatus> items = warm.statuses.value(type);
    QCOMPARE(items.value(kept).status, int(ExportItemState::Success));
    const ExportItemStatus stale = items.value(changed);
    QCOMPARE(stale.status, int(ExportItemState::Failed));
    QVERIFY2(stale.errorMessage.contains(changed) &&
                 stale.errorMessage.contains("changed or went missing"),
             qPrintable(stale.errorMessage));
    const QString library = out.filePath(symbols ? "Lib_PADS.c" : "Lib_PADS.d");
    QCOMPARE(items.value(refused).status, int(ExportItemState::Failed));
    QCOMPARE(items.value(refused).errorMessage,
             QStringLiteral("Cannot write %1 into %2")
                 .arg(standIn.refusedName, QDir::toNativeSeparators(library)));

    const QSharedPointer<ComponentData> written = savedComponent(kept);
    QCOMPARE(
        readAll(library),
        (symbols ? written->symbolData->info.name : written->footprintData->info.name).toUtf8() +
            '\n');
    for (const QString &text : shownTexts(warm.last, warm.statuses))
        QVERIFY2(!text.contains("corvane-parts-") && !text.contains("corvane-run-"),
                 qPrintable(text));
}

void TestParallelExportService::checkedLibraryWrittenOnce_data()
{
    partChangedAfterItWasCheckedFailsAlone_data();
}

// A writer that checks parts is given every part once: each is read back, built and checked as
// the writer comes to it, and the one the checks refuse is left out of the library, which is
// written in that one pass (a thousand parts read back twice would cost twice). The refused part
// fails with the checks' reason, the others are written.
void TestParallelExportService::checkedLibraryWrittenOnce()
{
    QFETCH(QString, type);
    const bool symbols = type == QLatin1String("Symbol");
    const QString refused = QStringLiteral("C6186");
    const QStringList ids{QStringLiteral("C2040"), refused, QStringLiteral("C8545")};
    cacheParts(ids);

    const QSharedPointer<ComponentData> saved = savedComponent(refused);
    QVERIFY(saved && saved->symbolData && saved->footprintData);
    standIn.checks = true;
    standIn.refusedName = symbols ? saved->symbolData->info.name : saved->footprintData->info.name;
    QList<qsizetype> libraries; // the parts of each library the writer was given
    standIn.beforeLibrary = [&](qsizetype count) { libraries << count; };
    RecordedService warm;
    QTemporaryDir out;
    QVERIFY(warm.exportParts(standInOptions(out.path(), symbols), ids));
    QCOMPARE(libraries, QList<qsizetype>{3});
    QCOMPARE(warm.completions.last(), qMakePair(2, 1));

    const QMap<QString, ExportItemStatus> items = warm.statuses.value(type);
    QCOMPARE(items.value(refused).status, int(ExportItemState::Failed));
    QCOMPARE(items.value(refused).errorMessage,
             QStringLiteral("Cannot write %1").arg(standIn.refusedName));
    QByteArray expected;
    for (const QString &id : {ids.at(0), ids.at(2)}) {
        QCOMPARE(items.value(id).status, int(ExportItemState::Success));
        const QSharedPointer<ComponentData> written = savedComponent(id);
        expected += (symbols ? written->symbolData->info.name : written->footprintData->info.name)
                        .toUtf8() +
                    '\n';
    }
    QCOMPARE(readAll(out.filePath(symbols ? "Lib_PADS.c" : "Lib_PADS.d")), expected);
}

void TestParallelExportService::modelDownloadsNeverOverlap()
{
    const QStringList ids{"C2040", "C6186", "C8545", "C25744", "C14663"};
    for (const QString &id : ids)
        servePart(id, 150);
    RecordedService record;
    QTemporaryDir output;
    ExportOptions options = libraryOptions(output.path());
    options.exportModel3DFormat = 1; // VRML only: the footprint stage fetches no STEP
    record.service.setOptions(options);
    QVERIFY(record.preload(ids));
    // From here on only the model downloads reach the server.
    m_server.reset();
    for (const QString &id : ids)
        servePart(id, 150);
    QVERIFY(record.runExport());
    QCOMPARE(record.completions.last(), qMakePair(int(ids.size()), 0));
    int downloads = 0;
    for (const QString &id : ids) {
        const QString path = kObjPath.arg(m_uuids.value(id));
        downloads += m_server.requestCount(path);
        QCOMPARE(m_server.maxInFlight(path), m_server.requestCount(path) > 0 ? 1 : 0);
    }
    QCOMPARE(downloads, int(ids.size()));
    // Across all model paths at once, too.
    QCOMPARE(m_server.totalMaxInFlight(), 1);
}

void TestParallelExportService::countsEveryPartOnce_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("datasheets");
    QTest::addColumn<int>("modelFormat");
    QTest::addColumn<int>("success");
    QTest::addColumn<int>("failed");

    QTest::addRow("all fine") << QStringList{"C2040", "C8545"} << false << 1 << 2 << 0;
    QTest::addRow("missing part") << QStringList{"C2040", "C911202", "C8545"} << false << 1 << 2
                                  << 1;
    QTest::addRow("malformed part number")
        << QStringList{"C2040", "../C8545"} << false << 1 << 1 << 1;
    QTest::addRow("failed datasheet") << QStringList{"C2040", "C25744"} << true << 1 << 1 << 1;
    QTest::addRow("skipped models count as done")
        << QStringList{"C2040", "C8545"} << false << 0 << 2 << 0;
}

void TestParallelExportService::countsEveryPartOnce()
{
    QFETCH(QStringList, ids);
    QFETCH(bool, datasheets);
    QFETCH(int, modelFormat);
    QFETCH(int, success);
    QFETCH(int, failed);
    for (const QString &id : QStringList{"C2040", "C8545"})
        servePart(id);
    m_server.setRoute(componentsPath("C911202"),
                      HttpResponse::json(savedAnswer("not-found-C911202.json"), 404));
    // C25744 names a datasheet the server does not have.
    servePart("C25744");
    m_server.setRoute("/datasheet/C25744.pdf", HttpResponse::text(404));

    RecordedService record;
    QTemporaryDir output;
    ExportOptions options = libraryOptions(output.path());
    options.exportDatasheet = datasheets;
    options.exportModel3DFormat = modelFormat;
    QVERIFY(record.exportParts(options, ids));
    QCOMPARE(record.completions.last(), qMakePair(success, failed));
    // The parts failed before the stages stay in every type's entry.
    for (const ExportTypeProgress &type : std::as_const(record.last.typeProgress)) {
        QCOMPARE(type.totalCount, int(ids.size()));
        QCOMPARE(type.itemStatuses.size(), ids.size());
    }
}

void TestParallelExportService::otherPartsModelInTheRecordIsNeverWritten_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("modelFormat");
    QTest::addColumn<QString>("ownModel"); // "served" (not cached), "cached" (not served), "none"
    // The models as a file of their own (VRML from the OBJ, and STEP) ...
    QTest::addRow("kicad, own model fetched") << 0 << 3 << "served";
    QTest::addRow("kicad, own model cached") << 0 << 3 << "cached";
    QTest::addRow("kicad, own model nowhere") << 0 << 3 << "none";
    // ... and embedded in the library or its package.
    QTest::addRow("altium, own model cached") << 1 << 2 << "cached";
    QTest::addRow("allegro, own model fetched") << 3 << 2 << "served";
    QTest::addRow("librepcb, own model nowhere") << 9 << 3 << "none";
    QTest::addRow("horizon, own model cached") << 10 << 3 << "cached";
}

void TestParallelExportService::otherPartsModelInTheRecordIsNeverWritten()
{
    QFETCH(int, target);
    QFETCH(int, modelFormat);
    QFETCH(QString, ownModel);
    if (target == 0)
        CORVANE_REQUIRE_KICAD();
    if (target == 1)
        REQUIRE_COMPOUND_READERS();
    if (target == 10) {
        REQUIRE_HORIZON_MODULE();
        qputenv("CORVANE_HORIZON_PYTHON", horizonPython().toLocal8Bit());
    }
    // A run caches both parts and their models.
    const QStringList ids{"C2040", "C8545"};
    for (const QString &id : ids)
        servePart(id);
    ExportOptions options = libraryOptions(QString());
    options.targetFormat = target;
    options.exportModel3DFormat = modelFormat;
    {
        RecordedService warm;
        QTemporaryDir output;
        options.outputPath = output.path();
        QVERIFY(warm.exportParts(options, ids));
        QVERIFY2(warm.completions.last() == qMakePair(2, 0), qPrintable(warm.failedItems()));
    }
    // Then C2040's record names the model of C8545 (a transistor): the issue's case.
    ComponentCacheService *cache = m_env.cache();
    const QString own = m_uuids.value("C2040");
    const QString foreign = m_uuids.value("C8545");
    const QString record = cache->metadataPath("C2040");
    QJsonObject metadata = QJsonDocument::fromJson(readAll(record)).object();
    QCOMPARE(metadata.value("model3duuid").toString(), own);
    metadata.insert("model3duuid", foreign);
    QVERIFY(writeBytes(record, QJsonDocument(metadata).toJson()));
    const QString models =
        QFileInfo(cache->componentCacheDir("C2040")).absolutePath() + "/model3d/";
    if (ownModel != QLatin1String("cached")) {
        for (const QString &name : QDir(models).entryList({own + ".*"}, QDir::Files))
            QVERIFY(QFile::remove(models + name));
    }
    if (ownModel != QLatin1String("served")) {
        m_server.setRoute(kObjPath.arg(own), HttpResponse::text(404));
        m_server.setRoute(kStepPath.arg(own), HttpResponse::text(404));
    }
    const QByteArray foreignWrl = readAll(models + foreign + ".wrl");

    RecordedService record2;
    QTemporaryDir output;
    options.outputPath = output.path();
    QVERIFY(record2.exportParts(options, {"C2040"}));
    // The symbol and footprint are written; the model is the part's own, or (nowhere to be had)
    // none, which fails the model alone.
    QVERIFY2(record2.completions.last() == qMakePair(1, 0), qPrintable(record2.failedItems()));
    for (const char *type : {"Symbol", "Footprint"}) {
        if (record2.statuses.contains(type))
            QCOMPARE(record2.statuses[type].value("C2040").status, int(ExportItemState::Success));
    }
    QCOMPARE(record2.statuses["Model3D"].value("C2040").status,
             int(ownModel == QLatin1String("none") ? ExportItemState::Failed
                                                   : ExportItemState::Success));
    const QByteArray written = everythingWritten(output.path());
    QVERIFY(!written.contains(stepText(foreign)));
    QVERIFY(foreignWrl.isEmpty() || !written.contains(foreignWrl));
    QCOMPARE(written.contains(stepText(own)), ownModel != QLatin1String("none"));
    // Nothing of the other model was asked for, and the record names no other model any more.
    QVERIFY(!cache->loadMetadata("C2040").contains("model3duuid"));
}

void TestParallelExportService::missingModelKeepsSymbolAndFootprint_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("modelFormat");
    QTest::addRow("kicad") << 0 << 3;
    QTest::addRow("altium") << 1 << 2;
    QTest::addRow("allegro") << 3 << 2;
    QTest::addRow("librepcb") << 9 << 3;
    QTest::addRow("horizon") << 10 << 3;
}

void TestParallelExportService::missingModelKeepsSymbolAndFootprint()
{
    QFETCH(int, target);
    QFETCH(int, modelFormat);
    if (target == 0)
        CORVANE_REQUIRE_KICAD();
    if (target == 10) {
        REQUIRE_HORIZON_MODULE();
        qputenv("CORVANE_HORIZON_PYTHON", horizonPython().toLocal8Bit());
    }
    // Two parts whose models the server does not have: the model cannot be had.
    const QStringList ids{"C2040", "C8545"};
    for (const QString &id : ids)
        servePart(id);
    for (auto it = m_uuids.cbegin(); it != m_uuids.cend(); ++it) {
        m_server.setRoute(kObjPath.arg(it.value()), HttpResponse::text(404));
        m_server.setRoute(kStepPath.arg(it.value()), HttpResponse::text(404));
    }
    QVERIFY(!m_uuids.isEmpty());

    RecordedService record;
    QTemporaryDir output;
    ExportOptions options = libraryOptions(output.path());
    options.targetFormat = target;
    options.exportModel3DFormat = modelFormat;
    QVERIFY(record.exportParts(options, ids));
    // Every part is converted; the models that could not be had fail in their own type.
    QVERIFY2(record.completions.last() == qMakePair(int(ids.size()), 0),
             qPrintable(record.failedItems()));
    for (const QString &id : ids) {
        for (const char *type : {"Symbol", "Footprint"}) {
            if (record.statuses.contains(type))
                QCOMPARE(record.statuses[type].value(id).status, int(ExportItemState::Success));
        }
        if (m_uuids.contains(id))
            QCOMPARE(record.statuses["Model3D"].value(id).status, int(ExportItemState::Failed));
    }
    QVERIFY(!QDir(output.path()).entryList({"Lib*"}, QDir::AllEntries).isEmpty());
    if (target != 0)
        return;
    // No footprint names a model file that was not written, and KiCad loads the library.
    const QDir pretty(QDir(output.path()).filePath("Lib.pretty"));
    const QStringList footprints = pretty.entryList({"*.kicad_mod"}, QDir::Files);
    QCOMPARE(footprints.size(), ids.size());
    for (const QString &file : footprints) {
        const QByteArray text = readAll(pretty.filePath(file));
        QVERIFY2(!text.contains("(model "), qPrintable(file));
    }
    QTemporaryDir svg;
    QString log;
    QCOMPARE(runKicadCli({"fp", "export", "svg", pretty.path(), "-o", svg.path()}, &log), 0);
}

void TestParallelExportService::typeWithoutAStageDoesNotHoldTheCount()
{
    // LibrePCB symbols only, with 3D models: the footprint stage runs as "Symbol", and the
    // planned "Model3D" has no stage that reports into it.
    servePart("C2040");
    RecordedService record;
    QTemporaryDir output;
    ExportOptions options = libraryOptions(output.path());
    options.targetFormat = 9;
    options.exportFootprint = false;
    QVERIFY(record.exportParts(options, {"C2040"}));
    QVERIFY(record.last.typeProgress.contains("Model3D"));
    QVERIFY(!record.last.typeProgress.contains("Footprint"));
    QCOMPARE(record.statuses["Symbol"]["C2040"].status, int(ExportItemState::Success));
    QCOMPARE(record.completions.last(), qMakePair(1, 0));
}

void TestParallelExportService::refusesAndRepeatsExports()
{
    servePart("C2040");
    RecordedService record;
    QTemporaryDir output;
    ExportOptions options = libraryOptions(output.path());
    options.exportModel3D = false;
    record.service.setOptions(options);

    record.service.startExport();
    QCOMPARE(record.failures, QStringList{"Preload has not completed"});
    QCOMPARE(record.last.state, ExportRunState::Idle);

    QVERIFY(record.preload({" c2040 ", "C2040", "c2040"}));
    QCOMPARE(record.preloads.last(), qMakePair(1, 0));
    // A second service on the same library, preloaded: refused at once while the first one
    // exports, and free to run once the first one has announced its end.
    RecordedService other(record.components);
    other.service.setOptions(options);
    QVERIFY(other.preload({"C2040"}));
    const QString lock = LibraryLock::lockPath(output.path(), options.libName);
    bool lockedAtTheEnd = true;
    connect(&record.service, &ParallelExportService::completed, &record.service,
            [&] { lockedAtTheEnd = QFileInfo::exists(lock); });
    record.service.startExport();
    QVERIFY(QFileInfo::exists(lock));
    other.service.startExport();
    QCOMPARE(other.failures.size(), 1);
    QVERIFY2(other.failures.first().startsWith("Library \"Lib\" in " +
                                               QDir::toNativeSeparators(output.path()) +
                                               " is being written by another conversion (process "),
             qPrintable(other.failures.first()));
    QVERIFY(!other.service.isBusy());
    const qsizetype events = record.events.size();
    record.service.startExport(); // while exporting: only a warning
    QCOMPARE(record.events.size(), events);
    QTRY_COMPARE_WITH_TIMEOUT(record.completions.size(), 1, 120000);
    QCOMPARE(record.completions.last(), qMakePair(1, 0));
    QVERIFY(!lockedAtTheEnd);
    QVERIFY(other.runExport());
    QCOMPARE(other.completions.last(), qMakePair(1, 0));

    // Again on the same preload, with fresh progress.
    QVERIFY(record.runExport());
    QCOMPARE(record.completions.size(), 2);
    QCOMPARE(record.completions.last(), qMakePair(1, 0));

    // Nothing enabled: completed at once with no figures.
    options.exportSymbol = false;
    options.exportFootprint = false;
    record.service.setOptions(options);
    record.service.startExport();
    QCOMPARE(record.completions.size(), 3);
    QCOMPARE(record.completions.last(), qMakePair(0, 0));
    QVERIFY(!record.service.isBusy());
    QVERIFY(QtMessageLog::contains(
        "ParallelExportService network runtime stats [export-no-types-enabled]"));

    // Nothing exportable: the missing statuses first, then the failure. Each part fails with
    // the reason its preload gave.
    QString preloadReason;
    connect(&record.service, &ParallelExportService::preloadProgressChanged, &record.service,
            [&preloadReason](const PreloadProgress &progress) {
                preloadReason = progress.failures.value(QStringLiteral("C911202"));
            });
    QVERIFY(record.preload({"C911202"}));
    QVERIFY(!preloadReason.isEmpty());
    options.exportSymbol = true;
    record.service.setOptions(options);
    record.events.clear();
    record.service.startExport();
    QCOMPARE(record.failures.last(), QStringLiteral("No exportable components after preload"));
    QCOMPARE(record.events.last(), QStringLiteral("failed"));
    QVERIFY(record.events.first().startsWith("item Symbol C911202 3"));
    QCOMPARE(record.statuses["Symbol"]["C911202"].errorMessage, preloadReason);
    QVERIFY(!record.service.isBusy());

    // An empty list completes at once.
    record.service.startPreload({" ", ""});
    QCOMPARE(record.preloads.last(), qMakePair(0, 0));
    record.service.startExport();
    QCOMPARE(record.failures.last(), QStringLiteral("No components to export"));
}

void TestParallelExportService::preloadTakesOnlyItsOwnAnswer()
{
    for (const QString &id : QStringList{"C2040", "C8545", "C6186"})
        servePart(id);
    // Held by the server until released, so that the preload is still running, however slow
    // the machine, when the other batch ends.
    m_server.setRoute(componentsPath("C2040"),
                      HttpResponse::json(savedAnswer("C2040.json")).heldUntilReleased());
    RecordedService record;

    // Another caller's batch is refused while the preload's runs: its answer names other
    // parts and must not end the preload.
    record.service.startPreload({"C2040", "C8545"});
    QSignalSpy pairs(&record.components, &ComponentService::allComponentsDataCollectedWithErrors);
    record.components.fetchMultipleComponentsData({"C6186"}, false, RunStop::make());
    QTRY_COMPARE_WITH_TIMEOUT(pairs.size(), 1, 30000);
    QVERIFY(record.preloads.isEmpty());
    QVERIFY(record.service.isBusy());
    m_server.releaseHeld(componentsPath("C2040"));
    QTRY_COMPARE_WITH_TIMEOUT(record.preloads.size(), 1, 60000);
    QCOMPARE(record.preloads.last(), qMakePair(2, 0));

    // The preload's own batch refused (someone else's runs): answered at once, all failed.
    servePart("C25744");
    m_server.setRoute(componentsPath("C25744"),
                      HttpResponse::json(savedAnswer("C25744.json")).heldUntilReleased());
    record.components.fetchMultipleComponentsData({"C25744"}, false, RunStop::make());
    QVERIFY(record.components.isBatchRunning());
    record.service.startPreload({"C8545", "C6186"});
    QTRY_COMPARE_WITH_TIMEOUT(record.preloads.size(), 2, 30000);
    QCOMPARE(record.preloads.last(), qMakePair(0, 2));
    QVERIFY(record.components.isBatchRunning());
    m_server.releaseHeld(componentsPath("C25744"));
    QTRY_VERIFY_WITH_TIMEOUT(!record.components.isBatchRunning(), 60000);
}

void TestParallelExportService::cancelDuringModelDownloadsChangesNothing()
{
    const QStringList ids{"C2040", "C6186", "C8545", "C25744"};
    for (const QString &id : ids)
        servePart(id, 3000);
    QTemporaryDir output;
    const QMap<QString, QByteArray> existing{{"Lib.kicad_sym", "(kicad_symbol_lib)\n"},
                                             {"Lib.3dmodels/old.wrl", "#VRML V2.0 utf8\n"},
                                             {"Lib.3dmodels/manifest.json", "{}\n"}};
    QVERIFY(writeTree(output.path(), existing));
    const QMap<QString, QByteArray> before = snapshotTree(output.path());

    RecordedService record;
    ExportOptions options = libraryOptions(output.path());
    options.exportSymbol = false;
    options.exportFootprint = false;
    record.service.setOptions(options);
    QVERIFY(record.preload(ids));
    record.service.startExport();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.totalInFlight() > 0, 30000);
    record.service.cancelExport();
    QCOMPARE(record.cancels, 1);
    QVERIFY(!record.service.isBusy());
    const int progressAtCancel = record.progressSignals;
    const ExportOverallProgress atCancel = record.last;

    // The retained stage goes once its workers are done; nothing changes meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(record.service.findChildren<ExportTypeStage *>().isEmpty(), 60000);
    QTest::qWait(50);
    QCOMPARE(record.progressSignals, progressAtCancel);
    QCOMPARE(record.completions.size(), 0);
    QCOMPARE(record.last.typeProgress.value("Model3D").completedCount,
             atCancel.typeProgress.value("Model3D").completedCount);
    QCOMPARE(snapshotTree(output.path()), before);
    QVERIFY(
        QtMessageLog::contains("ParallelExportService network runtime stats [export-cancelled]"));
}

// A Stop that comes once the run's library is committed, before the run has heard of its end
// (the window was busy), cuts nothing short: the run ends as completed, as its results say, and
// never as cancelled.
void TestParallelExportService::stopAfterTheCommitKeepsTheSuccess()
{
    servePart(QStringLiteral("C2040"));
    QTemporaryDir output;
    RecordedService record;
    ExportOptions options = kicadOptions(output.path());
    options.exportFootprint = false;
    options.exportModel3D = false;
    options.exportPreviewImages = false;
    options.exportDatasheet = false;
    record.service.setOptions(options);
    QVERIFY(record.preload({QStringLiteral("C2040")}));

    // The Stop is queued on the service's thread as this run's commit lets go of its library
    // (in place by then), ahead of everything the stage says after it.
    std::atomic<bool> stopQueued{false};
    const QString library = output.filePath(QStringLiteral("Lib.kicad_sym"));
    CommitCheckpoints::setForTesting([&record, &stopQueued, library](const QString &point) {
        if (point != QLatin1String("output-journal-released") || !QFileInfo::exists(library) ||
            stopQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            &record.service, [&record] { record.service.cancelExport(); }, Qt::QueuedConnection);
    });
    const auto restore = qScopeGuard([] { CommitCheckpoints::setForTesting({}); });
    record.service.startExport();
    QTRY_VERIFY_WITH_TIMEOUT(
        record.completions.size() + record.cancels + record.failures.size() > 0, 120000);
    QVERIFY(stopQueued);
    QCOMPARE(record.cancels, 0);
    QCOMPARE(record.completions, (QList<QPair<int, int>>{qMakePair(1, 0)}));
    QVERIFY(QFileInfo(library).size() > 0);
    QVERIFY(!record.service.isBusy());
}

// A dead run's commit into the output folder is finished before the run reads its libraries,
// on the run's own side: whatever it waits for (a library table another conversion holds), the
// caller's thread (the window's) goes on meanwhile.
void TestParallelExportService::deadRunsCommitIsFinishedOffTheCallersThread()
{
    servePart("C2040");
    QTemporaryDir output;
    const QString root = QDir::cleanPath(output.path());
    const QString set = QDir(CommitPaths::backupRoot()).filePath("20260101T000000000Z_1");
    const QString staged = root + "/.tmp/corvane-run-1/Old.pretty";
    QVERIFY(writeTree(
        root, {{"Old.pretty/old.kicad_mod", "old"}, {".tmp/corvane-run-1.lock", "999999\n"}}));
    QVERIFY(writeTree(staged, {{"new.kicad_mod", "new"}}));
    QVERIFY(Test::CommitFixture::leaveInterruptedCommit(
        set, root, {{root + "/Old.pretty", set + "/0000_Old.pretty", staged, true, true}}, true));

    QThread *const callers = QThread::currentThread();
    std::atomic<int> recovered{0};
    std::atomic<bool> onCallersThread{false};
    CommitCheckpoints::setForTesting([&](const QString &point) {
        if (point != QLatin1String("recovered-entry"))
            return;
        ++recovered;
        if (QThread::currentThread() == callers)
            onCallersThread = true;
    });
    const auto restore = qScopeGuard([] { CommitCheckpoints::setForTesting({}); });

    RecordedService record;
    ExportOptions options = libraryOptions(root);
    options.exportModel3D = false;
    record.service.setOptions(options);
    QVERIFY(record.preload({"C2040"}));
    record.service.startExport();
    QVERIFY(record.service.isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(record.completions.size() + record.failures.size() > 0, 120000);
    QCOMPARE(record.completions.size(), 1);
    QVERIFY(recovered > 0);
    QVERIFY(!onCallersThread);
    QCOMPARE(readFile(root + "/Old.pretty/new.kicad_mod"), QByteArray("new"));
}

void TestParallelExportService::cancelDuringBackgroundCommitsLeavesEachFileOldOrNew()
{
    const QStringList ids{"C2040", "C6186", "C8545", "C25744"};
    QMap<QString, QSharedPointer<ComponentData>> data;
    for (const QString &id : ids) {
        servePart(id);
        data.insert(id, savedComponent(id));
    }
    // An older export of every file the run writes.
    QTemporaryDir output;
    const QHash<QString, QString> stems = Model3DExportStage::computeModelStems(ids, data);
    QMap<QString, QByteArray> old;
    for (const QString &id : ids) {
        old.insert("Lib.datasheet/" + id + ".pdf", "old datasheet " + id.toUtf8());
        old.insert("Lib.preview/" + PreviewImagesExportWorker::fileName(id, 1), "old preview");
        old.insert("Lib.3dmodels/" + stems.value(id) + ".wrl", "old wrl");
        old.insert("Lib.3dmodels/" + stems.value(id) + ".step", "old step");
    }
    QVERIFY(writeTree(output.path(), old));

    // The first commit stops with its old files moved aside and the new ones not yet in place;
    // the cancel comes meanwhile, and the commit is let go while the cancel runs.
    Test::HeldCommit commit(QStringLiteral("backed-up"));

    RecordedService record;
    ExportOptions options = kicadOptions(output.path());
    options.exportSymbol = false;
    options.exportFootprint = false;
    record.service.setOptions(options);
    QVERIFY(record.preload(ids));
    record.service.startExport();
    QTRY_VERIFY_WITH_TIMEOUT(commit.isHeld(), 120000);
    commit.releaseDuring([&] { record.service.cancelExport(); });
    QCOMPARE(record.cancels, 1);
    const QStringList eventsAtCancel = record.events;
    const int progressAtCancel = record.progressSignals;

    // No stage reports after the cancel, and the retired stages go once their workers are done.
    QTRY_VERIFY_WITH_TIMEOUT(record.service.findChildren<ExportTypeStage *>().isEmpty(), 120000);
    QTest::qWait(50);
    QCOMPARE(record.events, eventsAtCancel);
    QCOMPARE(record.progressSignals, progressAtCancel);
    QCOMPARE(record.completions.size(), 0);

    // Each file is the old one or the whole new one; no staging is left behind.
    const auto isNew = [](const QString &path, const QByteArray &bytes) {
        if (path.endsWith(".pdf"))
            return bytes.startsWith("%PDF-1.4\n% ") && bytes.endsWith("%%EOF\n");
        if (path.endsWith(".png"))
            return !QImage::fromData(bytes, "PNG").isNull();
        if (path.endsWith(".wrl"))
            return bytes.startsWith("#VRML V2.0 utf8");
        if (path.endsWith(".step"))
            return bytes.startsWith("ISO-10303-21;") &&
                   bytes.trimmed().endsWith("END-ISO-10303-21;");
        return false;
    };
    const QMap<QString, QByteArray> after = snapshotTree(output.path());
    int replaced = 0;
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        QVERIFY2(after.contains(it.key()), qPrintable(it.key() + " is missing"));
        const QByteArray bytes = after.value(it.key());
        QVERIFY2(bytes == it.value() || isNew(it.key(), bytes), qPrintable(it.key()));
        if (bytes != it.value())
            ++replaced;
    }
    QVERIFY(replaced >= 1); // the commit held at the cancel ended
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QVERIFY2(!it.key().contains(".tmp") && !it.key().contains(".partial"),
                 qPrintable(it.key()));
        if (it.key().endsWith(QLatin1Char('/')))
            continue; // a folder
        QVERIFY2(old.contains(it.key()) || isNew(it.key(), it.value()), qPrintable(it.key()));
    }
    // Every transaction of the run finished: recovery finds nothing to undo.
    QVERIFY(TransactionRecovery::recoverTransactions(nullptr, RunStop::make()));
    QCOMPARE(snapshotTree(output.path()), after);
}

void TestParallelExportService::cancelTellsAsWrittenOnlyWhatACommitWrote_data()
{
    QTest::addColumn<bool>("holdModel");
    // The model of one part never comes: the libraries wait for it and nothing is committed,
    // while every other part has finished its symbol and footprint.
    QTest::addRow("before the libraries' commit") << true;
    // The datasheet of one part never comes: the libraries are committed meanwhile.
    QTest::addRow("after the libraries' commit") << false;
}

void TestParallelExportService::cancelTellsAsWrittenOnlyWhatACommitWrote()
{
    QFETCH(bool, holdModel);
    const QStringList ids{"C2040", "C6186", "C8545", "C25744"};
    const QString held = ids.at(1);
    QString heldPath = QStringLiteral("/datasheet/") + held + ".pdf";
    if (holdModel) {
        // Cached, the held part without its models: the model stage asks the server for it.
        for (const QString &id : ids)
            QVERIFY(cacheSavedPart(id, id, id != held));
        m_env.cache()->waitForPendingSaves();
        const QSharedPointer<ComponentData> saved = savedComponent(held);
        QVERIFY(saved && saved->model3DData);
        heldPath = kObjPath.arg(saved->model3DData->uuid);
    } else {
        for (const QString &id : ids)
            servePart(id);
    }
    m_server.setRoute(heldPath, HttpResponse::hangForever());
    QTemporaryDir output;
    QVERIFY(output.isValid());

    RecordedService record;
    ExportOptions options = kicadOptions(output.path());
    options.exportModel3DFormat = 1;
    options.exportPreviewImages = false;
    options.exportDatasheet = !holdModel;
    record.service.setOptions(options);
    QVERIFY(record.preload(ids));
    record.service.startExport();
    const auto reads = [&record](const QString &type, const QString &id, int state) {
        return record.statuses.value(type).value(id).status == state;
    };
    // Every part has finished its symbol and footprint; the held request is on its way.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(ids.cbegin(), ids.cend(),
                                         [&](const QString &id) {
                                             return reads("Symbol", id, ExportItemState::Success) &&
                                                    reads("Footprint", id,
                                                          ExportItemState::Success);
                                         }),
                             120000);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.inFlight(heldPath) > 0, 120000);
    if (!holdModel)
        QTRY_VERIFY_WITH_TIMEOUT(record.events.contains("item Footprint " + ids.last() + " 2") &&
                                     QFileInfo::exists(output.filePath("Lib.kicad_sym")),
                                 120000);
    record.events.clear();
    record.service.cancelExport();
    QCOMPARE(record.cancels, 1);
    // Every correction is told before the cancel.
    QCOMPARE(record.events.constLast(), QStringLiteral("cancelled"));

    const QString symbols = QString::fromUtf8(readAll(output.filePath("Lib.kicad_sym")));
    const QStringList footprints =
        QDir(output.filePath("Lib.pretty")).entryList({"*.kicad_mod"}, QDir::Files);
    for (const QString &id : ids) {
        const ExportItemStatus symbol = record.statuses.value("Symbol").value(id);
        const ExportItemStatus footprint = record.statuses.value("Footprint").value(id);
        if (holdModel) {
            QCOMPARE(symbol.status, int(ExportItemState::Failed));
            QCOMPARE(footprint.status, int(ExportItemState::Failed));
            QCOMPARE(symbol.errorMessage, QStringLiteral("Export cancelled"));
            QVERIFY2(record.statuses.value("Model3D").value(id).status != ExportItemState::Success,
                     qPrintable(id));
        } else {
            QCOMPARE(symbol.status, int(ExportItemState::Success));
            QCOMPARE(footprint.status, int(ExportItemState::Success));
            QCOMPARE(record.statuses.value("Datasheet").value(id).status ==
                         ExportItemState::Success,
                     QFileInfo::exists(output.filePath("Lib.datasheet/" + id + ".pdf")));
        }
    }
    // What the items say agrees with the disk.
    if (holdModel) {
        QVERIFY2(symbols.isEmpty(), qPrintable(symbols));
        QVERIFY2(footprints.isEmpty(), qPrintable(footprints.join(", ")));
    } else {
        QVERIFY(symbols.contains("(symbol \""));
        QVERIFY(!footprints.isEmpty());
        QCOMPARE(record.statuses.value("Datasheet").value(held).status,
                 int(ExportItemState::Failed));
    }
    QTRY_VERIFY_WITH_TIMEOUT(record.service.findChildren<ExportTypeStage *>().isEmpty(), 120000);
}

void TestParallelExportService::otherRunsCommitIsAwaitedOffTheCallersThread_data()
{
    // How the wait for the other run's commit ends.
    QTest::addColumn<QString>("end");
    QTest::newRow("Stop") << "cancel";
    QTest::newRow("the program's stop") << "program stop";
    QTest::newRow("the service goes") << "destroyed";
    QTest::newRow("the other commit ends") << "other ends";
}

// Another run's commit into the output folder that has not ended (its run stopped mid-commit)
// is waited for before the run reads its libraries, but not on the caller's thread: startExport
// returns, the caller's event loop goes on, a second start is refused, and the run's Stop, the
// program's stop or the service's end ends the wait at once, the run cancelled with nothing of
// it begun and its lock let go. Once the other commit ends, the run goes on as ever.
void TestParallelExportService::otherRunsCommitIsAwaitedOffTheCallersThread()
{
    QFETCH(QString, end);
    servePart("C2040");
    QTemporaryDir output;
    auto record = std::make_unique<RecordedService>();
    ExportOptions options = libraryOptions(output.path());
    options.exportModel3D = false;
    const RunStop programStop = RunStop::make();
    record->service.setStopSource(programStop);
    record->service.setOptions(options);
    QVERIFY(record->preload({"C2040"}));
    record->events.clear();

    // The other run's commit, stopped once its journal lies in the output folder.
    Test::LiveCommitInFolder other(output.path(), "Other.kicad_sym", "other");
    QVERIFY(other.waitUntilHeld());
    QVERIFY(TransactionRecovery::hasLiveCommit(output.path()));

    // The caller's thread is not held: a timer of its own fires while the run waits.
    bool firedDuringTheWait = false;
    QTimer::singleShot(0, &record->service,
                       [&] { firedDuringTheWait = other.isHeld() && record->service.isBusy(); });
    record->service.startExport();
    QTRY_VERIFY_WITH_TIMEOUT(firedDuringTheWait, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(other.waits() > 0, 60000);
    QVERIFY(record->service.isBusy());
    const QString lock = LibraryLock::lockPath(output.path(), options.libName);
    QVERIFY(QFileInfo::exists(lock));
    QVERIFY(record->events.isEmpty());

    // A second start, and a preload, while it waits: refused, the wait goes on.
    QtMessageLog::clear();
    record->service.startExport();
    record->service.startPreload({"C2040"});
    QVERIFY(QtMessageLog::contains("Export already in progress"));
    QVERIFY(QtMessageLog::contains("Preload already in progress"));
    QVERIFY(record->events.isEmpty());
    QVERIFY(record->service.isBusy());

    if (end == QLatin1String("other ends")) {
        QVERIFY(other.finish());
        QTRY_VERIFY_WITH_TIMEOUT(record->completions.size() + record->failures.size() > 0, 180000);
        QVERIFY2(record->failures.isEmpty(), qPrintable(record->failures.join("; ")));
        QCOMPARE(record->completions.last(), qMakePair(1, 0));
        QVERIFY(QFileInfo::exists(output.filePath("Lib.kicad_sym")));
        QVERIFY(QFileInfo::exists(output.filePath("Lib.pretty")));
        QVERIFY(!record->service.isBusy());
        QVERIFY(!QFileInfo::exists(lock));
        QCOMPARE(readAll(other.finalPath()), QByteArray("other"));
        return;
    }
    if (end == QLatin1String("destroyed")) {
        // The service ends its wait and joins its thread before anything it uses goes.
        record.reset();
        QVERIFY(!QFileInfo::exists(lock));
    } else {
        if (end == QLatin1String("cancel")) {
            // The window's Stop: the run has ended as cancelled when the cancel returns.
            record->service.cancelExport();
            QCOMPARE(record->cancels, 1);
        } else {
            // The console's signal: the run ends as cancelled through the caller's event loop.
            programStop.requestStop();
            QTRY_COMPARE_WITH_TIMEOUT(record->cancels, 1, 10000);
        }
        QCOMPARE(record->events, QStringList{"cancelled"});
        QVERIFY(!record->service.isBusy());
        QVERIFY(!QFileInfo::exists(lock));
        // The run can start again once the other commit has ended.
        QVERIFY(other.finish());
        if (end == QLatin1String("cancel")) {
            QVERIFY(record->runExport());
            QCOMPARE(record->completions.last(), qMakePair(1, 0));
            QVERIFY(QFileInfo::exists(output.filePath("Lib.kicad_sym")));
            return;
        }
    }
    // Nothing of the stopped run began; the other run's commit is left as it was, and ends.
    QVERIFY(!QFileInfo::exists(output.filePath("Lib.kicad_sym")));
    QVERIFY(!QFileInfo::exists(output.filePath("Lib.pretty")));
    QVERIFY(other.finish());
    QCOMPARE(readAll(other.finalPath()), QByteArray("other"));
}

void TestParallelExportService::cancelDuringPreloadIgnoresTheLateResult()
{
    servePart("C2040");
    // The answer is let go only after the cancel, however slow the machine.
    m_server.setRoute(componentsPath("C2040"),
                      HttpResponse::json(savedAnswer("C2040.json")).heldUntilReleased());
    RecordedService record;
    record.service.startPreload({"C2040"});
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(componentsPath("C2040")) == 1, 30000);
    record.service.cancelExport();
    QCOMPARE(record.cancels, 1);
    QCOMPARE(record.last.state, ExportRunState::Cancelled);
    m_server.releaseHeld(componentsPath("C2040"));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.totalInFlight() == 0, 30000);
    QTest::qWait(100);
    QVERIFY(record.preloads.isEmpty());
    record.service.startExport();
    QCOMPARE(record.failures, QStringList{"Preload has not completed"});
    QVERIFY(
        QtMessageLog::contains("ParallelExportService network runtime stats [preload-cancelled]"));
}

void TestParallelExportService::cancelDuringTheLibraryCommitLetsItFinish_data()
{
    QTest::addColumn<bool>("footprints");
    QTest::addColumn<QStringList>("libraries");
    // The two libraries as one transaction, and the symbol library committed alone.
    QTest::addRow("symbols and footprints") << true << QStringList{"Lib.kicad_sym", "Lib.pretty"};
    QTest::addRow("symbols alone") << false << QStringList{"Lib.kicad_sym"};
}

// The Stop of the window and a signal to the console: a cancel that comes while the libraries
// are being committed returns once the commit has finished, and the service tells what it
// committed; before the commit, it tells nothing. The commit having written every part of the
// run, the run ends as completed, as its results say: never as cancelled.
void TestParallelExportService::cancelDuringTheLibraryCommitLetsItFinish()
{
    QFETCH(bool, footprints);
    QFETCH(QStringList, libraries);
    const QStringList ids{"C2040", "C8545"};
    for (const QString &id : ids)
        servePart(id);
    QTemporaryDir output;
    Test::HeldCommit commit(QStringLiteral("manifest-written"));

    RecordedService record;
    ExportOptions options = libraryOptions(output.path());
    options.exportModel3D = false;
    options.exportFootprint = footprints;
    record.service.setOptions(options);
    QVERIFY(record.preload(ids));
    record.service.startExport();
    QTRY_VERIFY_WITH_TIMEOUT(commit.isHeld(), 120000);
    QVERIFY(record.service.committedLibraryPaths().isEmpty());
    // Let go once the cancel has begun (it then waits for the commit, which holds the
    // staging); either way, the commit ends before the cancel returns.
    bool endedFirst = false;
    commit.releaseDuring([&] {
        record.service.cancelExport();
        endedFirst = commit.wasReleased();
    });
    QVERIFY(endedFirst);
    QCOMPARE(record.cancels, 0);
    QCOMPARE(record.completions, (QList<QPair<int, int>>{qMakePair(int(ids.size()), 0)}));
    QStringList committed;
    for (const QString &path : record.service.committedLibraryPaths())
        committed << QFileInfo(path).fileName();
    committed.sort();
    QCOMPARE(committed, libraries);
    for (const QString &library : std::as_const(libraries))
        QVERIFY2(QFileInfo::exists(output.filePath(library)), qPrintable(library));
}

void TestParallelExportService::existingManifestWithoutOverwriteKeepsTheFolder()
{
    const QStringList ids{"C2040", "C6186"};
    for (const QString &id : ids)
        servePart(id);
    QTemporaryDir output;
    RecordedService record;
    ExportOptions options = libraryOptions(output.path());
    QVERIFY(record.exportParts(options, ids));
    const QString folder = output.filePath("Lib.3dmodels");
    QVERIFY(QFile::remove(folder + "/" + QDir(folder).entryList({"*.step"}).first()));
    const QMap<QString, QByteArray> before = snapshotTree(folder);

    options.overwriteExistingFiles = false;
    record.service.setOptions(options);
    QVERIFY(record.runExport());
    QCOMPARE(snapshotTree(folder), before);
    const QStringList diagnostics = record.last.typeProgress.value("Model3D").exporterDiagnostics;
    const QString text = QStringLiteral("3D 关联清单已存在且禁止覆盖：%1")
                             .arg(folder + QDir::separator() + "manifest.json");
    QCOMPARE(diagnostics.count(text), 1);
}

void TestParallelExportService::appendKeepsExistingKicadFootprints()
{
    // A part whose model is served: a footprint names only the model files that were written.
    servePart("C6186");
    QTemporaryDir output;
    RecordedService record;
    ExportOptions options = libraryOptions(output.path());
    options.exportModel3DFormat = 1; // the footprints name their VRML models
    QVERIFY(record.exportParts(options, {"C6186"}));
    const QString library = output.filePath("Lib.pretty");
    const QMap<QString, QByteArray> first = snapshotTree(library);
    QCOMPARE(first.size(), 1);

    // Append with the STEP models: the same-name footprint stays as it was.
    options.overwriteExistingFiles = false;
    options.updateMode = false;
    options.exportModel3DFormat = 2;
    QVERIFY(record.exportParts(options, {"C6186"}));
    QCOMPARE(record.completions.last().second, 0);
    QCOMPARE(snapshotTree(library), first);

    // The STEP model was new, so it was written beside the first run's VRML model, which
    // stays as it was.
    const QDir models(output.filePath("Lib.3dmodels"));
    const QStringList wrl = models.entryList({"*.wrl"}, QDir::Files);
    const QStringList step = models.entryList({"*.step"}, QDir::Files);
    QCOMPARE(wrl.size(), 1);
    QCOMPARE(step.size(), 1);
    const QByteArray firstWrl = readAll(models.filePath(wrl.first()));
    QVERIFY(!firstWrl.isEmpty());

    // Update mode rewrites it, with the model lines of this run: it names the STEP model that
    // is there, not the VRML model of the first run.
    options.updateMode = true;
    QVERIFY(record.exportParts(options, {"C6186"}));
    const QMap<QString, QByteArray> updated = snapshotTree(library);
    QCOMPARE(updated.keys(), first.keys());
    QVERIFY(updated.first() != first.first());
    QVERIFY(first.first().contains(".wrl"));
    QVERIFY(!updated.first().contains(".wrl"));
    QCOMPARE(updated.first().count("(model"), 1);
    QVERIFY(updated.first().contains("/" + step.first().toUtf8() + "\""));
    QCOMPARE(readAll(models.filePath(wrl.first())), firstWrl);
}

void TestParallelExportService::reportIsWrittenOnlyInDebugMode()
{
    servePart("C2040");
    QTemporaryDir output;
    RecordedService record;
    ExportOptions options = kicadOptions(output.path());
    options.exportModel3D = false;
    options.exportPreviewImages = false;
    QVERIFY(record.exportParts(options, {"C2040"}));
    const QString report = output.filePath("corvane_export_detailed_report.md");
    QVERIFY(!QFile::exists(report));
    for (const QString &reason :
         QStringList{"preload-start", "preload-completed", "export-start", "export-completed"})
        QVERIFY2(QtMessageLog::contains(
                     QStringLiteral("ParallelExportService network runtime stats [%1]\n"
                                    "NetworkRuntimeStats total{")
                         .arg(reason)),
                 qPrintable(reason));

    // A debug run with failures and skips, stamped with a fixed time.
    options.debugMode = true;
    options.libName = "Lib";
    ExportOverallProgress progress;
    progress.state = ExportRunState::Completed;
    progress.totalComponents = 3;
    progress.startTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    progress.endTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 9));
    progress.preload.total = 3;
    progress.preload.completed = 3;
    progress.preload.successCount = 2;
    progress.preload.failedCount = 1;
    progress.preload.failures.insert("C911202", "元器件不存在（404）");
    ExportTypeProgress model;
    ExportItemStatus ok;
    ok.status = ExportItemState::Success;
    ExportItemStatus skipped;
    skipped.status = ExportItemState::Skipped;
    skipped.errorMessage = "3D model file already exists";
    ExportItemStatus bad;
    bad.status = ExportItemState::Failed;
    bad.diagnostics = QStringList{"Pin 3 has empty number"};
    model.itemStatuses.insert("C2040", ok);
    model.itemStatuses.insert("C6186", skipped);
    model.itemStatuses.insert("C911202", bad);
    model.exporterDiagnostics << "无法写入 3D 关联清单：/x/manifest.json";
    model.reset("Model3D", 3);
    progress.typeProgress.insert("Model3D", model);
    ExportTypeProgress symbol;
    symbol.itemStatuses.insert("C2040", ok);
    symbol.reset("Symbol", 3);
    progress.typeProgress.insert("Symbol", symbol);
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 10));
    ParallelExportService::writeDetailedReport("export-completed", options, progress, now);
    const QString expected =
        QStringLiteral("# Corvane Export Detailed Report\n\n"
                       "- Generated: 2026-01-02T03:04:10\n"
                       "- Reason: export-completed\n"
                       "- Weak network support: disabled\n"
                       "- Output path: %1\n"
                       "- Current stage: 3\n"
                       "- Start time: 2026-01-02T03:04:05\n"
                       "- End time: 2026-01-02T03:04:09\n"
                       "- Total components: 3\n\n"
                       "## Export Options\n\n"
                       "- Library name: Lib\n"
                       "- Export symbol: yes\n"
                       "- Export footprint: yes\n"
                       "- Export 3D model: no\n"
                       "- Export preview images: no\n"
                       "- Export datasheet: yes\n"
                       "- Overwrite existing files: yes\n"
                       "- Update mode: no\n"
                       "- Debug mode: yes\n\n"
                       "## Preload\n\n"
                       "- Completed: 3/3\n"
                       "- Success: 2\n"
                       "- Failed: 1\n"
                       "- In progress: 0\n\n"
                       "### Preload Failures\n\n"
                       "- `C911202`: 元器件不存在（404）\n\n"
                       "## Export Type Progress\n\n"
                       "### Model3D\n\n"
                       "- Completed: 3/3\n"
                       "- Success: 1\n"
                       "- Failed: 1\n"
                       "- Skipped: 1\n"
                       "- In progress: 0\n\n"
                       "#### Exporter Diagnostics\n\n"
                       "- 无法写入 3D 关联清单：/x/manifest.json\n\n"
                       "#### Failed or Skipped Items\n\n"
                       "- `C6186`: skipped \u2014 3D model file already exists\n"
                       "- `C911202`: failed \u2014 未提供原因\n\n"
                       "#### Input Diagnostics\n\n"
                       "- `C911202`:\n"
                       "  - Pin 3 has empty number\n"
                       "### Symbol\n\n"
                       "- Completed: 1/3\n"
                       "- Success: 1\n"
                       "- Failed: 0\n"
                       "- Skipped: 0\n"
                       "- In progress: 0\n\n"
                       "## Weak Network Diagnostics\n\n"
                       "### Network Runtime Stats\n\n"
                       "```\n%2\n```\n")
            .arg(output.path(), NetworkClient::instance()->runtimeStatsText());
    QCOMPARE(QString::fromUtf8(readAll(report)), expected);

    // A run in debug mode rewrites it at its trace points.
    record.service.setOptions(options);
    QVERIFY(record.runExport());
    QVERIFY(readAll(report).contains("- Reason: export-completed\n- Weak"));
    QVERIFY(readAll(report).contains("### Symbol"));
}

CORVANE_TEST_MAIN(TestParallelExportService)
#include "tst_ParallelExportService.moc"
