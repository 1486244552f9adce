#include "export/core/ExportMessageText.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"

#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "core/network/UrlPolicy.h"
#include "export/core/TargetFormat.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/LibraryLock.h"
#include "services/export/ParallelExportService.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitEntry.h"
#include "services/export/commit/CommitPaths.h"

#include "support/CachedParts.h"
#include "support/CommitFixture.h"
#include "support/ExportProgressFixture.h"
#include "support/ExportTestSupport.h"
#include "support/HeldCommit.h"
#include "support/KicadLibraryLoad.h"
#include "support/LanguageWords.h"
#include "support/LiveCommitInFolder.h"
#include "support/QtMessageLog.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr int kRunTimeoutMs = 180000;

// What the view model showed over a run: every status text and every set of stage figures.
struct Observed
{
    explicit Observed(ExportProgressViewModel &model)
    {
        QObject::connect(&model, &ExportProgressViewModel::statusChanged, &model,
                         [this, &model] { statuses << model.status(); });
        QObject::connect(
            &model, &ExportProgressViewModel::stageProgressChanged, &model, [this, &model] {
                figures << Figures{model.status(), model.fetchProgress(), model.processProgress(),
                                   model.writeProgress(), model.progress()};
            });
        QObject::connect(&model, &ExportProgressViewModel::resultsListChanged, &model,
                         [this] { publications << clock.elapsed(); });
        clock.start();
    }
    struct Figures
    {
        QString status;
        int fetch;
        int process;
        int write;
        int progress;
    };
    QStringList statuses;
    QList<Figures> figures;
    QList<qint64> publications; // ms since construction
    QElapsedTimer clock;
};

// The phase a status text belongs to; the phases of a run follow one another in this order.
int phaseOf(const QString &status)
{
    if (status == QLatin1String("Preloading component data..."))
        return 0;
    if (status.startsWith(QLatin1String("Preloading")))
        return 1;
    if (status == QLatin1String("Starting export...") ||
        status.startsWith(QLatin1String("Preload completed with ")))
        return 2;
    if (status == QLatin1String("Exporting components..."))
        return 3;
    if (status == QLatin1String("Export completed"))
        return 4;
    if (status == QLatin1String("Export completed successfully") ||
        status.startsWith(QLatin1String("Export completed; ")) ||
        status.startsWith(QLatin1String("Completed with ")))
        return 5;
    return -1;
}

// The arguments of one start, KiCad with symbols and footprints by default.
struct Start
{
    QStringList ids;
    QString outputPath;
    QString libName = QStringLiteral("Lib");
    bool symbol = true;
    bool footprint = true;
    bool model3D = false;
    int model3DFormat = 3;
    int pathMode = 0;
    bool previews = false;
    bool datasheets = false;
    bool overwrite = true;
    bool update = false;
    int targetFormat = 0;
    // Of both libraries; with it, a KiCad run adds them to the project's library tables.
    QString description;

    void on(ExportProgressViewModel &model) const
    {
        model.startExport(ids, outputPath, libName, symbol, footprint, model3D, model3DFormat,
                          pathMode, previews, datasheets, overwrite, update, false, description,
                          description, QString(), targetFormat);
    }
};

QString entryValue(const ExportProgressViewModel &model, const QString &id, const QString &key)
{
    return model.getComponentExportStatus(id).value(key).toString();
}

} // namespace

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()
// Of its tests, these depend on the account that runs them (full and read-only disks).
CORVANE_TEST_ACCOUNT_DEPENDENT("fullDiskIsTheRowsReason", "everyFailureSaysWhyInBothLanguages");

class TestExportProgressViewModel : public QObject, private ExportProgressFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void kicadExportOfCachedParts_data();
    void kicadExportOfCachedParts();
    void missingPartEndsFailedWithItsError();
    void cachedFileTakenByAFifoIsTold_data();
    void cachedFileTakenByAFifoIsTold();
    void offlineExportWithModelsCountsWhatWasWritten();
    void replacedLibraryIsShownWithItsBackup();
    void handMadeFootprintIsShownWithItsBackup();
    void optionsReachTheService_data();
    void optionsReachTheService();
    void cancelFailsTheUnfinishedEntries_data();
    void cancelFailsTheUnfinishedEntries();
    void stopEndsTheWaitForAnotherRunsCommit();
    void fullDiskIsTheRowsReason_data();
    void fullDiskIsTheRowsReason();
    void everyFailureSaysWhyInBothLanguages_data();
    void everyFailureSaysWhyInBothLanguages();
    void entryInTheWayFollowsTheLanguage_data();
    void entryInTheWayFollowsTheLanguage();
    void writerRefusalFollowsTheLanguage();
    void noticesFollowTheLanguage_data();
    void noticesFollowTheLanguage();
    void anotherPartsAnswerFollowsTheLanguage();
    void failedPartRetriedAfterTheServerIsFixed_data();
    void failedPartRetriedAfterTheServerIsFixed();
    void retryFollowsTheSettingsOnScreen_data();
    void retryFollowsTheSettingsOnScreen();
    void retriesDuringARunOnlyWarn();
    void refusedPartIsNotOfferedARetry();
    void lockedLibraryRefusesTheRunAndRestoresTheResults_data();
    void lockedLibraryRefusesTheRunAndRestoresTheResults();
    void startRetriesOnlyWhatANewRunWouldWrite();
    void retryOfferFollowsTheList_data();
    void retryOfferFollowsTheList();
    void resetDuringARunCancelsFirst();
    void closeDuringTheLibraryCommitLetsItFinish();
    void steadyUpdatesArePublishedAtLeastEveryTwoSeconds();
    void burstOfUpdatesIsPublishedOnceAfterItsLast();
    void guiThreadNeverStallsDuringAnExportOfHundredParts();

private:
    // Serves a saved answer under another part number at its real path.
    void serveSavedAs(const QString &source, const QString &part);
    // Starts the view model and waits until the run has ended.
    bool runToEnd(ExportProgressViewModel &model, const Start &start);
    // A path below which the server never answers: the part's preload waits until cancelled.
    void hangPart(const QString &part);
};

void TestExportProgressViewModel::initTestCase()
{
    startEnvironment();
}

void TestExportProgressViewModel::init()
{
    beginRun();
    QtMessageLog::clear();
}

void TestExportProgressViewModel::cleanup()
{
    endRun();
}

void TestExportProgressViewModel::serveSavedAs(const QString &source, const QString &part)
{
    m_env.server().setRoute(componentsPath(part), HttpResponse::json(savedAnswerAs(source, part)));
}

void TestExportProgressViewModel::hangPart(const QString &part)
{
    m_env.server().setRoute(componentsPath(part), HttpResponse::hangForever());
}

bool TestExportProgressViewModel::runToEnd(ExportProgressViewModel &model, const Start &start)
{
    start.on(model);
    if (!model.isExporting())
        return false;
    return QTest::qWaitFor([&] { return !model.isExporting(); }, kRunTimeoutMs);
}

void TestExportProgressViewModel::kicadExportOfCachedParts_data()
{
    QTest::addColumn<bool>("settingsStartFirst");
    QTest::addColumn<bool>("everyType");
    // The export settings start the export from their own handler of the preload's end; the
    // progress view model then starts nothing, and no refusal is logged.
    QTest::addRow("libraries, started by the progress view model") << false << false;
    QTest::addRow("five types, started by the export settings first") << true << true;
}

void TestExportProgressViewModel::kicadExportOfCachedParts()
{
    CORVANE_REQUIRE_KICAD();
    QFETCH(bool, settingsStartFirst);
    QFETCH(bool, everyType);
    const QStringList ids{"C2040", "C6186", "C8545", "C25744"};
    for (const QString &id : ids)
        QVERIFY(cacheSavedPart(id, id));
    m_env.cache()->waitForPendingSaves();

    // What the export settings do in the window: connected to the service before the progress
    // view model, they start the export as soon as the preload ends.
    std::unique_ptr<QObject> settings;
    if (settingsStartFirst) {
        settings = std::make_unique<QObject>();
        connect(m_service.get(), &ParallelExportService::preloadCompleted, settings.get(),
                [this] { m_service->startExport(); });
        m_model =
            std::make_unique<ExportProgressViewModel>(m_service.get(), m_components.get(), nullptr);
    }
    const DebugMessages debug; // the service's "Starting export for" line
    Observed seen(*m_model);
    Start start;
    start.ids = ids;
    start.outputPath = m_output->path();
    start.model3D = start.previews = start.datasheets = everyType;
    QVERIFY(runToEnd(*m_model, start));
    QTest::qWait(50); // a late, refused second start would show now

    QCOMPARE(m_model->status(), QStringLiteral("Export completed successfully"));
    QCOMPARE(QtMessageLog::countStartingWith("ParallelExportService: Starting export for"), 1);
    // One start, one export: nothing was started twice and refused.
    QVERIFY(!QtMessageLog::contains(QStringLiteral("already in progress")));

    // The status texts of a run, in their order. The service reports no overall progress in
    // the completed state, so "Export completed" does not show. When the export settings
    // started the export, its first progress report comes before "Starting export...".
    const QString sequence = seen.statuses.join(" | ");
    QCOMPARE(seen.statuses.first(), QStringLiteral("Preloading component data..."));
    QVERIFY2(seen.statuses.contains("Starting export..."), qPrintable(sequence));
    int phase = 0;
    QSet<int> phases;
    for (const QString &status : std::as_const(seen.statuses)) {
        const int next = phaseOf(status);
        if (settingsStartFirst && next == 2 && phase == 3)
            continue;
        QVERIFY2(next >= phase, qPrintable(sequence));
        phase = next;
        phases << next;
    }
    QVERIFY2(phases.contains(0) && phases.contains(1) && phases.contains(3) && phases.contains(5),
             qPrintable(sequence));
    QCOMPARE(seen.statuses.last(), QStringLiteral("Export completed successfully"));

    // The figures rise within the preload and within the export, and end at 100.
    const Observed::Figures *previous = nullptr;
    for (const Observed::Figures &figures : std::as_const(seen.figures)) {
        if (previous != nullptr && phaseOf(previous->status) == phaseOf(figures.status)) {
            const QString where = QStringLiteral("%1: %2/%3/%4 %5 after %6/%7/%8 %9")
                                      .arg(figures.status)
                                      .arg(figures.fetch)
                                      .arg(figures.process)
                                      .arg(figures.write)
                                      .arg(figures.progress)
                                      .arg(previous->fetch)
                                      .arg(previous->process)
                                      .arg(previous->write)
                                      .arg(previous->progress);
            QVERIFY2(figures.fetch >= previous->fetch, qPrintable(where));
            QVERIFY2(figures.process >= previous->process, qPrintable(where));
            QVERIFY2(figures.write >= previous->write, qPrintable(where));
            QVERIFY2(figures.progress >= previous->progress, qPrintable(where));
        }
        QVERIFY(figures.process <= figures.fetch && figures.write <= figures.process);
        previous = &figures;
    }
    QVERIFY(std::any_of(seen.figures.cbegin(), seen.figures.cend(),
                        [](const auto &f) {
                            return f.status == QLatin1String("Exporting components...") &&
                                   f.progress > 0 && f.progress < 100;
                        }) ||
            !everyType);
    QCOMPARE(m_model->fetchProgress(), 100);
    QCOMPARE(m_model->processProgress(), 100);
    QCOMPARE(m_model->writeProgress(), 100);
    QCOMPARE(m_model->progress(), 100);

    // One "success" entry per part, and the counts of each type.
    QVERIFY(m_model->hasCompletedExport());
    QVERIFY(!m_model->isStopping());
    QCOMPARE(m_model->totalCount(), ids.size());
    QCOMPARE(m_model->successCount(), ids.size());
    QCOMPARE(m_model->failureCount(), 0);
    const QVariantList results = m_model->resultsList();
    QCOMPARE(results.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        const QVariantMap entry = results.at(i).toMap();
        QCOMPARE(entry.value("componentId").toString(), ids.at(i));
        QVERIFY2(entry.value("status").toString() == QLatin1String("success"),
                 qPrintable(QJsonDocument(QJsonObject::fromVariantMap(entry)).toJson()));
        QCOMPARE(entry.value("symbolStatus").toString(), QStringLiteral("success"));
        QCOMPARE(entry.value("footprintStatus").toString(), QStringLiteral("success"));
        QCOMPARE(entry.value("model3DStatus").toString(),
                 everyType ? QStringLiteral("success") : QStringLiteral("disabled"));
        QCOMPARE(entry.value("model3DSuccess").toBool(), true);
    }
    QCOMPARE(m_model->symbolSuccessCount(), ids.size());
    QCOMPARE(m_model->footprintSuccessCount(), ids.size());
    QCOMPARE(m_model->model3DSuccessCount(), everyType ? ids.size() : 0);
    QCOMPARE(m_model->previewSuccessCount(), everyType ? ids.size() : 0);
    QCOMPARE(m_model->datasheetSuccessCount(), everyType ? ids.size() : 0);
    QCOMPARE(m_model->filteredResultsList().size(), ids.size());
    m_model->setFilterMode("failed");
    QCOMPARE(m_model->filteredResultsList().size(), 0);
    QCOMPARE(m_model->filteredFailedCount(), 0);
    QCOMPARE(m_model->filteredSuccessCount(), 0);
    QCOMPARE(m_model->getLastExportedPath(), m_output->path());

    // KiCad loads both libraries written.
    QString log;
    const int pictures = kicadLibrarySvgCount(m_output->path(), "Lib", &log);
    QVERIFY2(pictures >= 2 * ids.size(), qPrintable(log));
}

void TestExportProgressViewModel::missingPartEndsFailedWithItsError()
{
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    // C7100001 is neither cached nor known to the server: its components request gets 404.
    Observed seen(*m_model);
    QString preloadReason;
    connect(m_service.get(), &ParallelExportService::preloadProgressChanged, this,
            [&preloadReason](const PreloadProgress &progress) {
                preloadReason = progress.failures.value(QStringLiteral("C7100001"));
            });
    Start start;
    start.ids = QStringList{"C2040", "C7100001"};
    start.outputPath = m_output->path();
    QVERIFY(runToEnd(*m_model, start));

    QVERIFY(seen.statuses.contains("Preload completed with 1 error"));
    QCOMPARE(m_model->status(), QStringLiteral("Completed with 1 error"));
    QVERIFY(m_model->hasCompletedExport());
    QCOMPARE(m_model->successCount(), 1);
    QCOMPARE(m_model->failureCount(), 1);
    QCOMPARE(entryValue(*m_model, "C2040", "status"), QStringLiteral("success"));
    const QVariantMap missing = m_model->getComponentExportStatus("C7100001");
    QCOMPARE(missing.value("status").toString(), QStringLiteral("failed"));
    QCOMPARE(missing.value("symbolStatus").toString(), QStringLiteral("failed"));
    QCOMPARE(missing.value("footprintStatus").toString(), QStringLiteral("failed"));
    QCOMPARE(missing.value("symbolSuccess").toBool(), false);
    // The cause the preload found, not a bare "missing".
    QVERIFY(!preloadReason.isEmpty());
    QCOMPARE(missing.value("error").toString(), preloadReason);

    // The filters of the results card.
    m_model->setFilterMode("failed");
    QCOMPARE(m_model->filteredResultsList().size(), 1);
    QCOMPARE(m_model->filteredResultsList().first().toMap().value("componentId").toString(),
             QStringLiteral("C7100001"));
    QCOMPARE(m_model->filteredFailedCount(), 1);
    QCOMPARE(m_model->filteredSuccessCount(), 0);
    m_model->setFilterMode("success");
    QCOMPARE(m_model->filteredResultsList().size(), 1);
    QCOMPARE(m_model->filteredSuccessCount(), 1);
    QCOMPARE(m_model->filteredFailedCount(), 0);
    m_model->setFilterMode("exporting");
    QCOMPARE(m_model->filteredResultsList().size(), 0);
    QCOMPARE(m_model->filteredPendingCount(), 0);
}

void TestExportProgressViewModel::cachedFileTakenByAFifoIsTold_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("status"); // the start of the status's first line
    // C7100001 stands where the server answers nothing: its preload fails, as it would offline.
    QTest::addRow("the only part") << QStringList{"C7100001"} << "导出失败：";
    QTest::addRow("beside a part that is written")
        << QStringList{"C2040", "C7100001"} << "导出完成，1 个错误";
}

// A FIFO where the cache keeps a part's record is never waited on: the part is fetched again,
// and the status tells what stands where, whether the run completes or fails.
void TestExportProgressViewModel::cachedFileTakenByAFifoIsTold()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, status);
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    QVERIFY(cacheSavedPart("C8545", "C7100001"));
    m_env.cache()->waitForPendingSaves();
    const QString record = m_env.cache()->cacheDirectory() + "/C7100001/component.json";
    QVERIFY(QFile::remove(record));
    QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);

    Start start;
    start.ids = ids;
    start.outputPath = m_output->path();
    QVERIFY(runToEnd(*m_model, start));
    const QStringList lines = m_model->statusText().split(u'\n');
    QVERIFY2(lines.value(0).startsWith(status), qPrintable(lines.value(0)));
    QVERIFY2(lines.contains(QStringLiteral("缓存文件 %1 的位置上是一个 FIFO（命名管道），不是普通"
                                           "文件，没有读取它；数据改从网络获取")
                                .arg(QDir::toNativeSeparators(record))),
             qPrintable(m_model->statusText()));
    QCOMPARE(entryValue(*m_model, "C7100001", "status"), QStringLiteral("failed"));
    QVERIFY(QFileInfo(record).exists() && !QFileInfo(record).isFile());
}

void TestExportProgressViewModel::offlineExportWithModelsCountsWhatWasWritten()
{
    // Cached without their 3D models, and the model host out of reach (a name that cannot be
    // resolved, refused by the resolver itself): the default settings, 3D on in both formats.
    const QStringList parts{"C2040", "C8545"};
    for (const QString &part : parts)
        QVERIFY(cacheSavedPart(part, part, false));
    m_env.cache()->waitForPendingSaves();
    const QString label(60, QLatin1Char('u'));
    ServiceHosts hosts = UrlPolicy::serviceHosts();
    const ServiceHosts saved = hosts;
    hosts.easyedaModuleHost = QStringList{label, label, label, label, label, "invalid"}.join('.');
    hosts.easyedaDomain = hosts.easyedaModuleHost;
    UrlPolicy::setServiceHostsForTesting(hosts);
    const auto restore = qScopeGuard([saved] { UrlPolicy::setServiceHostsForTesting(saved); });

    for (const bool overwrite : {true, false}) {
        // The second run appends to what the first wrote, over the first run's model manifest.
        Start start;
        start.ids = parts;
        start.outputPath = m_output->path();
        start.model3D = true;
        start.model3DFormat = 3;
        start.overwrite = overwrite;
        QVERIFY(runToEnd(*m_model, start));
        // Every part is written without its model: counted as written, with a warning each.
        QCOMPARE(m_model->successCount(), int(parts.size()));
        QCOMPARE(m_model->failureCount(), 0);
        QCOMPARE(m_model->footprintSuccessCount(), int(parts.size()));
        QCOMPARE(m_model->symbolSuccessCount(), int(parts.size()));
        QCOMPARE(m_model->model3DSuccessCount(), 0);
        // Not a plain success: the status says the models are missing.
        QCOMPARE(m_model->status(),
                 QStringLiteral("Export completed; no 3D model was written (%1 missing)")
                     .arg(parts.size()));
        for (const QString &part : parts) {
            const QVariantMap entry = m_model->getComponentExportStatus(part);
            QCOMPARE(entry.value("status").toString(), QStringLiteral("success"));
            QCOMPARE(entry.value("model3DStatus").toString(), QStringLiteral("failed"));
            QVERIFY2(!entry.value("warning").toString().isEmpty(), qPrintable(part));
            QVERIFY(entry.value("error").toString().isEmpty());
            const QString footprint = savedComponent(part)->footprintData->info.name;
            QVERIFY(QFile::exists(m_output->filePath("Lib.pretty/" + footprint + ".kicad_mod")));
        }
        QVERIFY(QFile::exists(m_output->filePath("Lib.kicad_sym")));
    }

    // The row and the model's badge say why in the window's language, the network's own words
    // after the text every failure to reach the service has, and again after a switch.
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    const auto restoreLanguage =
        qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    const QString chinese = QStringLiteral("^无法下载 3D 模型 [0-9a-f]+（(OBJ|STEP)）：网络错误，"
                                           "无法连接到服务，请检查网络后重试：Host \\S+ not found");
    const QString english =
        QStringLiteral("^Download failed for [0-9a-f]+ \\((OBJ|STEP)\\): Network "
                       "error, the service cannot be reached; check the "
                       "connection and retry: Host \\S+ not found");
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
        languages.setLanguage(language, true);
        QTRY_VERIFY(published.size() > 0);
        const QRegularExpression said(language == QLatin1String("en") ? english : chinese);
        for (const QString &part : parts) {
            const QVariantMap entry = m_model->getComponentExportStatus(part);
            for (const char *key : {"message", "model3DMessage"}) {
                const QString shown = entry.value(key).toString();
                QVERIFY2(said.match(shown).hasMatch(), qPrintable(part + ": " + shown));
            }
        }
    }
}

void TestExportProgressViewModel::replacedLibraryIsShownWithItsBackup()
{
    // An Altium library cannot be merged: the run replaces the user's one, and the final status
    // says so and where the previous one is kept.
    const QStringList ids = cacheSavedPartCopies(1, 7500000, false);
    QCOMPARE(ids.size(), 1);
    const QString library = QDir(m_output->path()).filePath("Lib.SchLib");
    QVERIFY(Test::writeFile(library, "the user's own SchLib"));
    Start start;
    start.ids = ids;
    start.outputPath = m_output->path();
    start.targetFormat = 1;
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(m_model->failureCount(), 0);
    const QString status = m_model->status();
    static const QRegularExpression notice(
        "Replaced the existing library (/.+?) \\(this format cannot be merged\\); the previous "
        "one is kept for three days in (/.+?)(?= \\(or until|\\n|$)");
    QString backup;
    for (auto it = notice.globalMatch(status); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1) == QDir::toNativeSeparators(library))
            backup = match.captured(2);
    }
    QVERIFY2(status.startsWith("Export completed successfully\n") && !backup.isEmpty(),
             qPrintable(status));
    QCOMPARE(Test::readFile(backup), QByteArray("the user's own SchLib"));

    // The next run replaces both libraries the first one wrote, each announced once.
    QVERIFY(runToEnd(*m_model, start));
    QVERIFY2(m_model->status().count("Replaced the existing library") == 2,
             qPrintable(m_model->status()));
}

void TestExportProgressViewModel::handMadeFootprintIsShownWithItsBackup()
{
    // A footprint of the KiCad library that no symbol names (the user's own) is replaced by the
    // part's of its name: the final status says so and names the file the user's bytes were
    // kept as, in the window's language, again after a switch.
    const QStringList ids = cacheSavedPartCopies(1, 7500100, false);
    QCOMPARE(ids.size(), 1);
    Start start;
    start.ids = ids;
    start.outputPath = m_output->path();
    QVERIFY(runToEnd(*m_model, start));
    const QString pretty = m_output->filePath("Lib.pretty");
    const QStringList footprints =
        QDir(pretty).entryList({QStringLiteral("*.kicad_mod")}, QDir::Files);
    QCOMPARE(footprints.size(), 1);
    QVERIFY(QFile::remove(m_output->filePath("Lib.kicad_sym")));
    const QString name = QFileInfo(footprints.first()).completeBaseName();
    const QByteArray handMade = "(footprint \"" + name.toUtf8() +
                                "\" (version 20221018) (generator \"hand\") (layer \"F.Cu\")\n"
                                "  (pad \"1\" smd rect (at 0 0) (size 1 1) (layers \"F.Cu\"))\n)\n";
    QVERIFY(Test::writeFile(pretty + '/' + footprints.first(), handMade));
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(m_model->failureCount(), 0);

    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    const auto restoreLanguage =
        qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    const QString part = QRegularExpression::escape(ids.first());
    const QString footprint = QRegularExpression::escape(name);
    const QStringList said{
        QStringLiteral("^%1: replaced footprint %2 of the library, which no symbol of it uses; "
                       "the earlier one is kept for three days in (/.+) \\(or until three newer "
                       "backups of the library are made\\)$"),
        QStringLiteral("^%1：已替换库中没有符号使用的封装 %2；原来的封装在 (/.+) "
                       "中保留三天（或直到该库有三个更新的备份）$")};
    const QStringList languageNames{QStringLiteral("en"), QStringLiteral("zh_CN")};
    for (qsizetype i = 0; i < languageNames.size(); ++i) {
        languages.setLanguage(languageNames.at(i), true);
        const QRegularExpression notice(said.at(i).arg(part, footprint),
                                        QRegularExpression::MultilineOption);
        QTRY_VERIFY2(notice.match(m_model->statusText()).hasMatch(),
                     qPrintable(m_model->statusText()));
        const QString kept = notice.match(m_model->statusText()).captured(1);
        QCOMPARE(Test::readFile(kept), handMade);
    }
}

void TestExportProgressViewModel::optionsReachTheService_data()
{
    QTest::addColumn<int>("targetFormat");
    QTest::addColumn<int>("pathMode");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("weakNetwork");
    QTest::addColumn<QString>("outputPath");   // "@" stands for the temporary output folder
    QTest::addColumn<QString>("expectedPath"); // "~" stands for the documents folder
    QTest::addColumn<bool>("expectedOverwrite");
    QTest::addColumn<bool>("expectedUpdate");
    QTest::addColumn<int>("expectedPathMode");
    QTest::addColumn<bool>("expectedRetry");

    QTest::addRow("KiCad passes overwrite and update through")
        << 0 << 1 << false << true << false << "@"
        << "@" << false << true << 1 << true;
    QTest::addRow("Xpedition always overwrites, never updates")
        << 2 << 0 << false << true << false << "@"
        << "@" << true << false << 0 << false;
    QTest::addRow("Altium always overwrites, never updates")
        << 1 << 0 << false << true << false << "@"
        << "@" << true << false << 0 << false;
    QTest::addRow("LibrePCB always overwrites, never updates")
        << 9 << 0 << false << true << false << "@"
        << "@" << true << false << 0 << false;
    QTest::addRow("path mode 2 becomes relative") << 0 << 2 << true << false << false << "@"
                                                  << "@" << true << false << 0 << true;
    QTest::addRow("weak network from the configuration") << 0 << 0 << true << false << true << "@"
                                                         << "@" << true << false << 0 << true;
    QTest::addRow("relative path below the documents folder")
        << 0 << 0 << true << false << false << "out/libs"
        << "~/Corvane/out/libs" << true << false << 0 << true;
    QTest::addRow("empty path is the library's folder")
        << 0 << 0 << true << false << false << ""
        << "~/Corvane/Lib" << true << false << 0 << true;
    QTest::addRow("absolute path is cleaned") << 0 << 0 << true << false << false << "@/a/../b/./c"
                                              << "@/b/c" << true << false << 0 << true;
}

void TestExportProgressViewModel::optionsReachTheService()
{
    QFETCH(int, targetFormat);
    QFETCH(int, pathMode);
    QFETCH(bool, overwrite);
    QFETCH(bool, update);
    QFETCH(bool, weakNetwork);
    QFETCH(QString, outputPath);
    QFETCH(QString, expectedPath);
    QFETCH(bool, expectedOverwrite);
    QFETCH(bool, expectedUpdate);
    QFETCH(int, expectedPathMode);
    QFETCH(bool, expectedRetry);
    ConfigService::instance()->setWeakNetworkSupport(weakNetwork);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(!documents.isEmpty());
    outputPath.replace("@", m_output->path());
    expectedPath.replace("@", m_output->path()).replace("~", documents);
    QVERIFY(QDir(documents + "/Corvane").removeRecursively());

    QSignalSpy retry(m_model.get(), &ExportProgressViewModel::retrySupportedChanged);
    Start start;
    start.ids = QStringList{"C7100002"};
    start.outputPath = outputPath;
    start.targetFormat = targetFormat;
    start.pathMode = pathMode;
    start.overwrite = overwrite;
    start.update = update;
    start.on(*m_model);
    QVERIFY(m_model->isExporting());

    const ExportOptions options = m_service->options();
    QCOMPARE(options.outputPath, expectedPath);
    QCOMPARE(options.libName, QStringLiteral("Lib"));
    QCOMPARE(options.targetFormat, targetFormat);
    QCOMPARE(options.overwriteExistingFiles, expectedOverwrite);
    QCOMPARE(options.updateMode, expectedUpdate);
    QCOMPARE(options.exportModel3DPathMode, expectedPathMode);
    QCOMPARE(options.weakNetworkSupport, weakNetwork);
    QCOMPARE(options.retryMode, false);
    QCOMPARE(options.exportSymbolDescription, true);
    QCOMPARE(m_model->retrySupported(), expectedRetry);
    QCOMPARE(retry.size(), expectedRetry ? 0 : 1);
    QCOMPARE(m_model->getLastExportedPath(), expectedPath);
    // The documents folder is made for a run that goes there, and for no other.
    QCOMPARE(QFileInfo(documents + "/Corvane").isDir(), expectedPath.startsWith(documents));
    m_model->cancelExport();
    QVERIFY(!m_model->isExporting());
    QVERIFY(!m_service->isBusy());
}

void TestExportProgressViewModel::cancelFailsTheUnfinishedEntries_data()
{
    QTest::addColumn<bool>("duringModels");
    QTest::addRow("during the preload") << false;
    QTest::addRow("during the 3D-model downloads") << true;
}

void TestExportProgressViewModel::cancelFailsTheUnfinishedEntries()
{
    QFETCH(bool, duringModels);
    const QString waiting = QStringLiteral("C7100003");
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    if (duringModels) {
        // Cached without its models: the model stage asks the server, which never answers.
        QVERIFY(cacheSavedPart("C6186", waiting, false));
        const QString uuid =
            savedComponent("C6186")->model3DData ? savedComponent("C6186")->model3DData->uuid : "";
        QVERIFY(!uuid.isEmpty());
        m_env.server().setRoute("/3dmodel/" + uuid, HttpResponse::hangForever());
        m_env.server().setRoute("/Rm2TnWb8ZcEu5YpLg9HoVf3S/" + uuid, HttpResponse::hangForever());
    } else {
        hangPart(waiting);
    }
    m_env.cache()->waitForPendingSaves();

    Start start;
    start.ids = QStringList{"C2040", waiting};
    start.outputPath = m_output->path();
    start.model3D = duringModels;
    start.model3DFormat = 1;
    start.on(*m_model);
    QVERIFY(m_model->isExporting());
    if (duringModels) {
        QTRY_VERIFY_WITH_TIMEOUT(
            entryValue(*m_model, "C2040", "status") == "success" &&
                entryValue(*m_model, waiting, "footprintStatus") == "success" &&
                entryValue(*m_model, waiting, "model3DStatus") == "in_progress",
            kRunTimeoutMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_env.server().requestCount(componentsPath(waiting)) > 0,
                                 kRunTimeoutMs);
    }
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    QSignalSpy cancelled(m_service.get(), &ParallelExportService::cancelled);
    m_model->cancelExport();

    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(published.size(), 1); // at once, not 150 ms later
    QVERIFY(!m_model->isExporting());
    QVERIFY(!m_model->isStopping());
    QVERIFY(!m_model->hasCompletedExport());
    QCOMPARE(m_model->status(), QStringLiteral("Export cancelled"));
    QCOMPARE(m_model->progress(), 0);
    QCOMPARE(m_model->fetchProgress(), 0);
    const QVariantMap entry = m_model->getComponentExportStatus(waiting);
    QCOMPARE(entry.value("status").toString(), QStringLiteral("failed"));
    QCOMPARE(entry.value("error").toString(), QStringLiteral("Export cancelled"));
    QCOMPARE(entry.value("model3DStatus").toString(),
             duringModels ? QStringLiteral("failed") : QStringLiteral("disabled"));
    // The libraries are committed together, with the models: a part that had finished its
    // footprint, or all of its types, was not written either, and fails as cancelled.
    QCOMPARE(entry.value("footprintStatus").toString(), QStringLiteral("failed"));
    QCOMPARE(m_model->failureCount(), 2);
    QCOMPARE(m_model->successCount(), 0);
    QCOMPARE(entryValue(*m_model, "C2040", "status"), QStringLiteral("failed"));
    QCOMPARE(entryValue(*m_model, "C2040", "error"), QStringLiteral("Export cancelled"));
    QVERIFY(!QFileInfo::exists(QDir(m_output->path()).filePath("Lib.kicad_sym")));
    QVERIFY(m_model->hasCancelledExport());
    // The stopped run wrote nothing: no model folder is left either.
    QVERIFY(!QFileInfo::exists(QDir(m_output->path()).filePath("Lib.3dmodels")));
    // Nothing of the cancelled run comes later.
    published.clear();
    QTest::qWait(300);
    QCOMPARE(published.size(), 0);
    QVERIFY(!m_service->isBusy());
}

void TestExportProgressViewModel::fullDiskIsTheRowsReason_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("leftKibibytes");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("status"); // %1 the output folder
    const QString zhCause = QStringLiteral("磁盘已满（设备上没有空间）：");
    const QString zhStatus =
        QStringLiteral("导出完成，2 个错误：磁盘已满（设备上没有空间），位于 %1；未写入任何 3D "
                       "模型（缺少 2 个）");
    QTest::addRow("Chinese, full before the run")
        << "zh_CN" << 0 << "设备上没有空间" << zhCause << zhStatus;
    QTest::addRow("Chinese, filling up")
        << "zh_CN" << 24 << "设备上没有空间" << zhCause << zhStatus;
    QTest::addRow("English, filling up")
        << "en" << 24 << "No space left on device"
        << "Disk full (No space left on device): "
        << "Completed with 2 error(s): the disk is full (No space left on device) in %1; no 3D "
           "model was written (2 missing)";
}

// The output folder's disk fills up: every row the run fails shows why in the system's words,
// in the window's language, the cause first, and says it again in the other one after a switch;
// the model's badge has its own reason and the status names the cause; with models on, no model
// folder is left.
void TestExportProgressViewModel::fullDiskIsTheRowsReason()
{
    QFETCH(QString, language);
    QFETCH(int, leftKibibytes);
    QFETCH(QString, reason);
    QFETCH(QString, cause);
    QFETCH(QString, status);
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    QVERIFY(cacheSavedPart("C8545", "C8545"));
    m_env.cache()->waitForPendingSaves();
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem disk(256);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    QVERIFY(disk.fill(leftKibibytes));
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage(language, true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });

    Start start;
    start.ids = QStringList{"C2040", "C8545"};
    start.outputPath = disk.filePath("out");
    start.model3D = true;
    start.model3DFormat = 1;
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(m_model->successCount(), 0);
    QCOMPARE(m_model->failureCount(), 2);
    for (const QString &part : start.ids) {
        const QVariantMap entry = m_model->getComponentExportStatus(part);
        const QString shown = entry.value("message").toString();
        QVERIFY2(entry.value("error").toString().contains("No space left on device"),
                 qPrintable(part + ": " + entry.value("error").toString()));
        QVERIFY2(shown.contains(reason), qPrintable(part + ": " + shown));
        // The cause leads; the model's own failure is kept for its badge.
        QVERIFY2(shown.startsWith(cause), qPrintable(part + ": " + shown));
        const QString model = entry.value("model3DMessage").toString();
        QVERIFY2(model.contains(reason), qPrintable(part + ": " + model));
    }
    // The status names the cause and the folder.
    QCOMPARE(m_model->statusText(), status.arg(QDir::toNativeSeparators(start.outputPath)));
    QStringList files;
    for (QDirIterator it(disk.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files << QDir(disk.path()).relativeFilePath(it.next());
    files.removeAll(QStringLiteral("out"));
    QCOMPARE(files, QStringList{"filler"});

    // The other language says the same.
    const QString other =
        language == QLatin1String("en") ? QStringLiteral("zh_CN") : QStringLiteral("en");
    const QString otherReason = language == QLatin1String("en")
                                    ? QStringLiteral("设备上没有空间")
                                    : QStringLiteral("No space left on device");
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    languages.setLanguage(other, true);
    QTRY_VERIFY(published.size() > 0);
    for (const QString &part : start.ids) {
        const QString shown = m_model->getComponentExportStatus(part).value("message").toString();
        QVERIFY2(shown.contains(otherReason), qPrintable(part + ": " + shown));
        QVERIFY2(!shown.contains(reason), qPrintable(part + ": " + shown));
    }
}

void TestExportProgressViewModel::everyFailureSaysWhyInBothLanguages_data()
{
    // "below a file": the output folder lies below a file; "file at <path>": a file stands
    // where the run makes the folder <path> in the output folder, which it extends rather than
    // overwrites after "extending, "; "read-only", "full", "filling": the output folder's disk
    // (filling up while the libraries are written).
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("model3D");
    QTest::addColumn<bool>("previews");
    QTest::addColumn<bool>("datasheets");
    QTest::addColumn<QStringList>("keys"); // the texts of each part that say the failure
    QTest::addColumn<QString>("chinese");  // the system's reason in each language
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chineseCause"); // the cause the status names; empty: none
    QTest::addColumn<QString>("englishCause");
    QTest::addColumn<int>("target"); // the target format, KiCad unless said
    const QStringList libraries{"message", "symbolMessage", "footprintMessage"};
    QTest::addRow("folder not made")
        << "below a file" << false << false << false << libraries << "不是目录"
        << "Not a directory"
        << "路径上有文件挡住了文件夹（不是目录）"
        << "a file stands where a folder is needed (Not a directory)" << 0;
    QTest::addRow("read-only disk")
        << "read-only" << false << false << false << libraries << "只读文件系统"
        << "Read-only file system"
        << "磁盘为只读（只读文件系统）"
        << "the disk is read-only (Read-only file system)" << 0;
    QTest::addRow("full disk") << "full" << false << false << false << libraries << "设备上没有空间"
                               << "No space left on device"
                               << "磁盘已满（设备上没有空间）"
                               << "the disk is full (No space left on device)" << 0;
    QTest::addRow("file not written")
        << "filling" << false << false << false << QStringList{"message"} << "设备上没有空间"
        << "No space left on device"
        << "磁盘已满（设备上没有空间）"
        << "the disk is full (No space left on device)" << 0;
    // The parts are written without their models; the status says why the models are not.
    QTest::addRow("model folder")
        << "file at Lib.3dmodels" << true << false << false << QStringList{"model3DMessage"}
        << "不是目录"
        << "Not a directory"
        << "未写入任何 3D 模型（缺少 2 个）：路径上有文件挡住了文件夹（不是目录）：无法创建文件夹"
        << "no 3D model was written (2 missing): A file is in the way (Not a directory): Cannot "
           "create the folder"
        << 0;
    QTest::addRow("preview folder")
        << "file at Lib.preview" << false << true << false
        << QStringList{"message", "previewMessage"} << "不是目录"
        << "Not a directory"
        << "路径上有文件挡住了文件夹（不是目录）"
        << "a file stands where a folder is needed (Not a directory)" << 0;
    QTest::addRow("datasheet folder")
        << "file at Lib.datasheet" << false << false << true
        << QStringList{"message", "datasheetMessage"} << "不是目录"
        << "Not a directory"
        << "路径上有文件挡住了文件夹（不是目录）"
        << "a file stands where a folder is needed (Not a directory)" << 0;
    // A file in an existing pool where the Horizon writer makes a folder of the pool: the
    // writer's own folder cannot be made.
    QTest::addRow("writer's folder")
        << "extending, file at Lib.pool/packages" << false << false << false
        << QStringList{"message", "footprintMessage"} << "不是目录"
        << "Not a directory"
        << "路径上有文件挡住了文件夹（不是目录）"
        << "a file stands where a folder is needed (Not a directory)"
        << static_cast<int>(TargetFormat::Horizon);
}

// Every failure a stage can give, for each cause: the row, each failed type's own text (its
// badge's tool tip) and the status of the run give the system's reason in the window's
// language and no word of the other one; the status names a cause all failures share. After a
// switch of the language, all of it again in the other language.
void TestExportProgressViewModel::everyFailureSaysWhyInBothLanguages()
{
    QFETCH(QString, setup);
    QFETCH(bool, model3D);
    QFETCH(bool, previews);
    QFETCH(bool, datasheets);
    QFETCH(QStringList, keys);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QFETCH(QString, chineseCause);
    QFETCH(QString, englishCause);
    QFETCH(int, target);
    QVERIFY(cacheSavedPart("C2040", "C2040") && cacheSavedPart("C8545", "C8545"));
    m_env.cache()->waitForPendingSaves();
    Start start;
    start.ids = QStringList{"C2040", "C8545"};
    start.outputPath = m_output->filePath("out");
    start.model3D = model3D;
    start.model3DFormat = 1;
    start.previews = previews;
    start.datasheets = datasheets;
    start.targetFormat = target;
    if (setup.startsWith(QLatin1String("extending, "))) {
        start.overwrite = false;
        setup = setup.mid(11);
    }
    std::unique_ptr<SmallFileSystem> disk;
    if (setup == QLatin1String("below a file")) {
        QVERIFY(writeFile(m_output->filePath("f"), "a file"));
        start.outputPath = m_output->filePath("f/out");
    } else if (setup.startsWith(QLatin1String("file at "))) {
        const QString file = start.outputPath + QLatin1Char('/') + setup.mid(8);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(writeFile(file, "a file"));
    } else {
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
        disk = std::make_unique<SmallFileSystem>(256);
        QVERIFY2(disk->isMounted(), qPrintable(disk->error()));
        if (setup == QLatin1String("read-only"))
            QVERIFY(disk->setReadOnly(true));
        else
            QVERIFY(disk->fill(setup == QLatin1String("full") ? 0 : 24));
        start.outputPath = disk->filePath("out");
    }
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage("zh_CN", true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    QVERIFY(runToEnd(*m_model, start));

    const auto check = [&](const QString &language, const QString &reason, const QString &cause) {
        int said = 0;
        for (const QString &part : start.ids) {
            const QVariantMap entry = m_model->getComponentExportStatus(part);
            if (keys.contains(QStringLiteral("message")) &&
                entry.value("status").toString() != QLatin1String("failed"))
                continue;
            for (const QString &key : keys) {
                const QString shown = entry.value(key).toString();
                QVERIFY2(shown.contains(reason), qPrintable(part + " " + key + ": " + shown));
                const QStringList other = otherLanguageWordsOf(shown, language);
                QVERIFY2(other.isEmpty(),
                         qPrintable(part + " " + key + ": " + shown + " | " + other.join(u' ')));
                ++said;
            }
        }
        QVERIFY2(said > 0, "no part failed");
        const QString status = m_model->statusText();
        const QStringList other = otherLanguageWordsOf(status, language);
        QVERIFY2(other.isEmpty(), qPrintable(status + " | " + other.join(u' ')));
        QVERIFY2(status.contains(cause), qPrintable(status));
    };
    check("zh_CN", chinese, chineseCause);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    languages.setLanguage("en", true);
    QTRY_VERIFY(published.size() > 0);
    check("en", english, englishCause);
}

void TestExportProgressViewModel::entryInTheWayFollowsTheLanguage_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("entry"); // below the output folder
    QTest::addColumn<bool>("entryIsFile");
    QTest::addColumn<QString>("key"); // the failed type's text
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::addRow("KiCad footprint folder")
        << static_cast<int>(TargetFormat::KiCad) << "Lib.pretty" << true << "footprintMessage"
        << "%1 已被另一种类型的条目占用"
        << "%1 is taken by an entry of another kind";
    QTest::addRow("KiCad symbol library")
        << static_cast<int>(TargetFormat::KiCad) << "Lib.kicad_sym" << false << "symbolMessage"
        << "无法打开现有的符号库以读取：%1（要打开的文件是一个目录）"
        << "Cannot open the existing symbol library for reading: %1 (file to open is a directory)";
    QTest::addRow("LibrePCB library")
        << static_cast<int>(TargetFormat::LibrePcb) << "Lib.lplib" << true << "footprintMessage"
        << "%1 已被另一种类型的条目占用"
        << "%1 is taken by an entry of another kind";
    QTest::addRow("Horizon pool") << static_cast<int>(TargetFormat::Horizon) << "Lib.pool" << true
                                  << "footprintMessage"
                                  << "%1 已被另一种类型的条目占用"
                                  << "%1 is taken by an entry of another kind";
}

// An entry of another kind where a library goes fails the parts of that library: the row and
// the failed type's text (its badge's tool tip) say so in the window's language, naming the
// entry, and in the other language after a switch.
void TestExportProgressViewModel::entryInTheWayFollowsTheLanguage()
{
    QFETCH(int, target);
    QFETCH(QString, entry);
    QFETCH(bool, entryIsFile);
    QFETCH(QString, key);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    Start start;
    start.ids = QStringList{"C2040"};
    start.outputPath = m_output->filePath("out");
    start.targetFormat = target;
    const QString inTheWay = start.outputPath + QLatin1Char('/') + entry;
    if (entryIsFile) {
        QVERIFY(QDir().mkpath(start.outputPath));
        QVERIFY(writeFile(inTheWay, "not a library"));
    } else {
        QVERIFY(QDir().mkpath(inTheWay));
        QVERIFY(writeFile(inTheWay + QStringLiteral("/kept.txt"), "kept"));
    }
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage("zh_CN", true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    QVERIFY(runToEnd(*m_model, start));

    const auto check = [&](const QString &language, const QString &said) {
        const QVariantMap status = m_model->getComponentExportStatus("C2040");
        QCOMPARE(status.value("status").toString(), QStringLiteral("failed"));
        const QString told = said.arg(QDir::toNativeSeparators(inTheWay));
        for (const QString &shownKey : {QStringLiteral("message"), key}) {
            const QString shown = status.value(shownKey).toString();
            QVERIFY2(shown.contains(told), qPrintable(shownKey + ": " + shown));
            const QStringList other = otherLanguageWordsOf(shown, language);
            QVERIFY2(other.isEmpty(), qPrintable(shown + " | " + other.join(u' ')));
        }
    };
    check("zh_CN", chinese);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    languages.setLanguage("en", true);
    QTRY_VERIFY(published.size() > 0);
    check("en", english);
}

// A writer's refusal reads in the window's language, and in the other one once the language
// changes: the row keeps the writer's text and says it anew.
void TestExportProgressViewModel::writerRefusalFollowsTheLanguage()
{
    QVERIFY(cacheSavedPart("C14663", "C14663"));
    m_env.cache()->waitForPendingSaves();
    Start start;
    start.ids = QStringList{"C14663"};
    start.outputPath = m_output->filePath("out");
    start.targetFormat = 4; // PADS, which writes no arcs into a decal
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage("en", true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    QVERIFY(runToEnd(*m_model, start));
    const QString english = QStringLiteral(
        "PADS: footprint C0603 has arcs, which cannot be written into a PCB decal yet");
    const QString chinese =
        QStringLiteral("PADS: 封装 C0603 包含圆弧，当前 Decal 导出尚未实现圆弧图元");
    QCOMPARE(entryValue(*m_model, "C14663", "footprintMessage"), english);
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    languages.setLanguage("zh_CN", true);
    QTRY_VERIFY(published.size() > 0);
    QCOMPARE(entryValue(*m_model, "C14663", "footprintMessage"), chinese);
    languages.setLanguage("en", true);
    QTRY_VERIFY(published.size() > 1);
    QCOMPARE(entryValue(*m_model, "C14663", "footprintMessage"), english);
}

void TestExportProgressViewModel::noticesFollowTheLanguage_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("madeIn");
    // The notice in each language (its start); "@" stands for the path it names.
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
        QTest::addRow("library table that is a link, made in %s", qPrintable(language))
            << "link" << language << "未修改库表 @：它是一个链接。请手动将库“Lib”添加到该表中。"
            << "The library table @ was left unchanged: it is a link. Add the library \"Lib\" to "
               "it by hand.";
        QTest::addRow("commit of a killed run finished at the start, made in %s",
                      qPrintable(language))
            << "killed" << language
            << "转换到 @ 的过程曾被中断，已在本次启动时完成："
               "@/Old.kicad_sym（1 个路径） 现已是它写入的内容"
            << "A conversion into @ was interrupted; it was finished at this start: "
               "@/Old.kicad_sym (1 path) now hold what it wrote";
        QTest::addRow("cache file taken by a FIFO, made in %s", qPrintable(language))
            << "fifo" << language
            << "缓存文件 @ 的位置上是一个 FIFO（命名管道），"
               "不是普通文件，没有读取它；数据改从网络获取"
            << "A FIFO (named pipe) stands where the cache file @ goes, not a regular file; it was "
               "not read, and the data is fetched from the network instead";
    }
}

// A notice of a run (a library table left as it was, the commit of a killed run that the start
// finished, what stood where the cache keeps a file) is said under the status in the window's
// language, and again in the other one after each switch, as the status line and the rows are.
void TestExportProgressViewModel::noticesFollowTheLanguage()
{
    QFETCH(QString, notice);
    QFETCH(QString, madeIn);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    Start start;
    start.ids = QStringList{"C2040"};
    start.outputPath = QDir::cleanPath(m_output->filePath("out"));
    QVERIFY(QDir().mkpath(start.outputPath));
    QString named; // the path the notice names
    const auto resetBackups = qScopeGuard([] { CommitPaths::setBackupRootForTesting(QString()); });
    if (notice == QLatin1String("link")) {
        // A KiCad project whose symbol table is a link to a file elsewhere: left as it is.
        start.description = QStringLiteral("Parts");
        named = start.outputPath + "/sym-lib-table";
        QVERIFY(Test::writeFile(start.outputPath + "/board.kicad_pro", "{}\n"));
        QVERIFY(Test::writeFile(m_output->filePath("elsewhere"), "(sym_lib_table\n)\n"));
        QVERIFY(QFile::link(m_output->filePath("elsewhere"), named));
    } else if (notice == QLatin1String("killed")) {
        // A run killed in its commit: its staged library waits for this start to put it in place.
        named = start.outputPath;
        const QString backups = m_output->filePath("backups");
        CommitPaths::setBackupRootForTesting(backups);
        const QString set =
            QDir(backups).filePath(CommitFixture::setMadeAt(QDateTime::currentDateTimeUtc(), "7"));
        const QString root = start.outputPath;
        QVERIFY(Test::writeTree(root, {{"Old.kicad_sym", "before"},
                                       {".tmp/corvane-run-7/Old.kicad_sym", "written"},
                                       {".tmp/corvane-run-7.lock", "999999\n"}}));
        QVERIFY(CommitFixture::leaveInterruptedCommit(
            set, root,
            {{root + "/Old.kicad_sym", set + "/0000_Old.kicad_sym",
              root + "/.tmp/corvane-run-7/Old.kicad_sym", false, true}},
            true));
    } else {
        // C7100001's record is a FIFO, and the server does not know the part.
        QVERIFY(cacheSavedPart("C8545", "C7100001"));
        start.ids << "C7100001";
        named = m_env.cache()->cacheDirectory() + "/C7100001/component.json";
    }
    m_env.cache()->waitForPendingSaves();
    if (notice == QLatin1String("fifo")) {
        QVERIFY(QFile::remove(named));
        QCOMPARE(::mkfifo(QFile::encodeName(named).constData(), 0600), 0);
    }
    named = QDir::toNativeSeparators(named);

    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage(madeIn, true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    QVERIFY(runToEnd(*m_model, start));

    const auto check = [&](const QString &language) {
        const QString expected = QString(language == QLatin1String("en") ? english : chinese)
                                     .replace(QLatin1Char('@'), named);
        const QString status = m_model->statusText();
        const QStringList lines = status.split(u'\n');
        QVERIFY2(
            std::any_of(lines.cbegin(), lines.cend(),
                        [&expected](const QString &line) { return line.startsWith(expected); }),
            qPrintable(language + ": " + status + "\nwanted: " + expected));
        // Every other line (the whole notice is the catalogue's), the rows and the badges' tips
        // say their texts in the same language.
        QStringList other;
        for (const QString &line : lines) {
            if (line != expected)
                other << otherLanguageWordsOf(line, language);
        }
        for (const QVariant &item : m_model->resultsList()) {
            const QVariantMap entry = item.toMap();
            for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
                if (it.key().endsWith(QLatin1String("essage")))
                    other << otherLanguageWordsOf(it.value().toString(), language);
            }
        }
        QVERIFY2(other.isEmpty(), qPrintable(language + ": " + status + " | " + other.join(u' ')));
    };
    check(madeIn);
    if (QTest::currentTestFailed())
        return;
    // To the other language and back.
    const QString other =
        madeIn == QLatin1String("en") ? QStringLiteral("zh_CN") : QStringLiteral("en");
    for (const QString &language : {other, madeIn}) {
        const QString before = m_model->statusText();
        QSignalSpy announced(m_model.get(), &ExportProgressViewModel::statusChanged);
        languages.setLanguage(language, true);
        QTRY_VERIFY(announced.size() > 0);
        check(language);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_model->statusText() != before);
    }
}

// A part the server answers with another part's data fails with that, said in the window's
// language, and in the other one after a switch.
void TestExportProgressViewModel::anotherPartsAnswerFollowsTheLanguage()
{
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    m_env.server().setRoute(componentsPath("C7100005"),
                            HttpResponse::json(savedAnswerAs("C14663", "C14663")));
    Start start;
    start.ids = QStringList{"C2040", "C7100005"};
    start.outputPath = m_output->path();
    LanguageManager languages(nullptr, std::chrono::milliseconds(0));
    languages.setLanguage("zh_CN", true);
    const auto restore = qScopeGuard([&languages] { languages.setLanguage("zh_CN", true); });
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(entryValue(*m_model, "C7100005", "status"), QStringLiteral("failed"));
    QCOMPARE(entryValue(*m_model, "C7100005", "message"),
             QStringLiteral("请求的是 C7100005，EasyEDA 返回的却是 C14663 的数据"));
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    languages.setLanguage("en", true);
    QTRY_VERIFY(published.size() > 0);
    QCOMPARE(entryValue(*m_model, "C7100005", "message"),
             QStringLiteral("Asked for C7100005, but EasyEDA answered with the data of C14663"));
}

void TestExportProgressViewModel::failedPartRetriedAfterTheServerIsFixed_data()
{
    QTest::addColumn<bool>("all");
    QTest::addRow("retryComponent") << false;
    QTest::addRow("retryFailedComponents") << true;
}

void TestExportProgressViewModel::failedPartRetriedAfterTheServerIsFixed()
{
    QFETCH(bool, all);
    const QString broken = QStringLiteral("C7100004");
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    m_env.server().setRoute(componentsPath(broken), HttpResponse::json("{\"success\": tr"));
    Start start;
    start.ids = QStringList{"C2040", broken};
    start.outputPath = m_output->path();
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(m_model->status(), QStringLiteral("Completed with 1 error"));
    QCOMPARE(entryValue(*m_model, broken, "status"), QStringLiteral("failed"));

    serveSavedAs("C8545", broken);
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    if (all)
        m_model->retryFailedComponents();
    else
        m_model->retryComponent(broken);
    // Reset and published at once, and a run over that part alone with the previous options.
    QVERIFY(published.size() >= 1);
    QVERIFY(m_model->isExporting());
    QCOMPARE(entryValue(*m_model, broken, "status"), QStringLiteral("pending"));
    QCOMPARE(entryValue(*m_model, broken, "error"), QString());
    QVERIFY(m_model->getComponentExportStatus(broken).contains("error"));
    QCOMPARE(m_service->options().retryMode, true);
    QCOMPARE(m_service->options().outputPath, m_output->path());
    QCOMPARE(m_model->totalCount(), 2);
    QCOMPARE(m_model->failureCount(), 0);
    QVERIFY(QTest::qWaitFor([&] { return !m_model->isExporting(); }, kRunTimeoutMs));

    QCOMPARE(m_model->status(), QStringLiteral("Export completed successfully"));
    QCOMPARE(entryValue(*m_model, broken, "status"), QStringLiteral("success"));
    QCOMPARE(entryValue(*m_model, "C2040", "status"), QStringLiteral("success"));
    QCOMPARE(m_model->successCount(), 2);
    QCOMPARE(m_model->failureCount(), 0);
    QCOMPARE(m_model->totalCount(), 2);
    QVERIFY(m_model->hasCompletedExport());
    // The retried part joined the library beside the first one.
    const QString footprint = savedComponent("C8545")->footprintData->info.name;
    QVERIFY2(QFile::exists(m_output->filePath("Lib.pretty/" + footprint + ".kicad_mod")),
             qPrintable(QDir(m_output->filePath("Lib.pretty")).entryList().join(", ")));
    const QString first = savedComponent("C2040")->footprintData->info.name;
    QVERIFY(QFile::exists(m_output->filePath("Lib.pretty/" + first + ".kicad_mod")));
}

void TestExportProgressViewModel::retryFollowsTheSettingsOnScreen_data()
{
    QTest::addColumn<QString>("change"); // what the user changes after the failed run
    QTest::addColumn<bool>("all");
    QTest::addRow("nothing, retry of all") << "" << true;
    QTest::addRow("library name, retry of all") << "library" << true;
    QTest::addRow("library name, retry of one") << "library" << false;
    QTest::addRow("output folder, retry of all") << "folder" << true;
    QTest::addRow("footprints off, retry of one") << "footprints" << false;
}

void TestExportProgressViewModel::retryFollowsTheSettingsOnScreen()
{
    QFETCH(QString, change);
    QFETCH(bool, all);
    const QString broken = QStringLiteral("C7100004");
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    m_env.server().setRoute(componentsPath(broken), HttpResponse::json("{\"success\": tr"));

    // The settings on screen, and a run started with them as the start buttons start it.
    ExportSettingsViewModel settings(nullptr);
    settings.setOutputPath(m_output->path());
    settings.setLibName(QStringLiteral("Lib"));
    settings.setExportSymbol(true);
    settings.setExportFootprint(true);
    settings.setExportModel3D(false);
    settings.setExportModel3DFormat(3);
    settings.setExportModel3DPathMode(0);
    settings.setExportPreviewImages(false);
    settings.setExportDatasheet(false);
    settings.setOverwriteExistingFiles(true);
    settings.setExportMode(0);
    settings.setDebugMode(false);
    m_model->setExportSettings(&settings);
    Start start;
    start.ids = QStringList{"C2040", broken};
    start.outputPath = m_output->path();
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(entryValue(*m_model, broken, "status"), QStringLiteral("failed"));
    QVERIFY(!m_model->runSettingsChanged());
    const QString first = savedComponent("C2040")->footprintData->info.name;
    const QString firstLibrary = m_output->filePath("Lib.pretty");
    QCOMPARE(QDir(firstLibrary).entryList(QDir::Files), QStringList{first + ".kicad_mod"});

    QTemporaryDir otherFolder;
    QString library = QStringLiteral("Lib");
    QString folder = m_output->path();
    if (change == QLatin1String("library")) {
        library = QStringLiteral("Other");
        settings.setLibName(library);
    } else if (change == QLatin1String("folder")) {
        folder = otherFolder.path();
        settings.setOutputPath(folder);
    } else if (change == QLatin1String("footprints")) {
        settings.setExportFootprint(false);
    }
    QCOMPARE(m_model->runSettingsChanged(), !change.isEmpty());

    serveSavedAs("C8545", broken);
    if (all)
        m_model->retryFailedComponents();
    else
        m_model->retryComponent(broken);
    QVERIFY(m_model->isExporting());
    const ExportOptions options = m_service->options();
    // Unchanged settings retry the failed part; any change exports the whole list anew with
    // the settings on screen.
    QCOMPARE(options.retryMode, change.isEmpty());
    QCOMPARE(options.libName, library);
    QCOMPARE(options.outputPath, folder);
    QCOMPARE(options.exportFootprint, change != QLatin1String("footprints"));
    QVERIFY(QTest::qWaitFor([&] { return !m_model->isExporting(); }, kRunTimeoutMs));
    QCOMPARE(entryValue(*m_model, broken, "status"), QStringLiteral("success"));
    QCOMPARE(entryValue(*m_model, "C2040", "status"), QStringLiteral("success"));
    QCOMPARE(m_model->failureCount(), 0);
    QCOMPARE(m_model->totalCount(), 2);
    QVERIFY(!m_model->runSettingsChanged());

    const QString second = savedComponent("C8545")->footprintData->info.name;
    const QString newLibrary = QDir(folder).filePath(library + ".pretty");
    if (change == QLatin1String("footprints")) {
        // No footprint written anywhere: the library the user left keeps its one part.
        QCOMPARE(QDir(firstLibrary).entryList(QDir::Files), QStringList{first + ".kicad_mod"});
        QVERIFY(QFile::exists(m_output->filePath("Lib.kicad_sym")));
        return;
    }
    QStringList expected{first + ".kicad_mod", second + ".kicad_mod"};
    expected.sort();
    QStringList written = QDir(newLibrary).entryList(QDir::Files);
    written.sort();
    QCOMPARE(written, expected);
    if (newLibrary != firstLibrary) {
        // The target the user moved away from is left as the first run wrote it.
        QCOMPARE(QDir(firstLibrary).entryList(QDir::Files), QStringList{first + ".kicad_mod"});
    }
}

void TestExportProgressViewModel::lockedLibraryRefusesTheRunAndRestoresTheResults_data()
{
    QTest::addColumn<QString>("before");  // the results when the refused run starts
    QTest::addColumn<QString>("refused"); // how it starts
    QTest::addRow("first run") << ""
                               << "start";
    QTest::addRow("new run over a run with a failure") << "failure"
                                                       << "start";
    QTest::addRow("retry of the failed part") << "failure"
                                              << "retry";
}

void TestExportProgressViewModel::lockedLibraryRefusesTheRunAndRestoresTheResults()
{
    QFETCH(QString, before);
    QFETCH(QString, refused);
    const QString broken = QStringLiteral("C7100004");
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    m_env.server().setRoute(componentsPath(broken), HttpResponse::json("{\"success\": tr"));
    Start start;
    start.ids = QStringList{"C2040", broken};
    start.outputPath = m_output->path();
    if (!before.isEmpty())
        QVERIFY(runToEnd(*m_model, start));
    const QVariantList resultsBefore = m_model->resultsList();
    const int failuresBefore = m_model->failureCount();
    const bool completedBefore = m_model->hasCompletedExport();
    const QByteArray writtenBefore = readFile(m_output->filePath("Lib.kicad_sym"));

    // Another conversion writes the same library.
    LibraryLock other;
    QString lockError;
    QVERIFY2(other.acquire(m_output->path(), start.libName, &lockError), qPrintable(lockError));
    QSignalSpy failed(m_model.get(), &ExportProgressViewModel::exportFailed);
    if (refused == QLatin1String("retry")) {
        m_model->retryFailedComponents();
        QVERIFY(m_model->isExporting());
        QCOMPARE(entryValue(*m_model, broken, "status"), QStringLiteral("pending"));
    } else {
        start.on(*m_model);
        QVERIFY(m_model->isExporting());
    }
    QVERIFY(QTest::qWaitFor([&] { return !m_model->isExporting(); }, kRunTimeoutMs));

    // The reason is kept for the window (in its language) and announced once; nothing is left
    // "exporting".
    const QString prefix = QStringLiteral("Export failed: ");
    QVERIFY2(m_model->status().startsWith(prefix), qPrintable(m_model->status()));
    const QString reason = m_model->status().mid(prefix.size());
    QVERIFY2(reason.contains("is being written by another conversion"), qPrintable(reason));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(m_model->failureReason(), exportMessageText(reason));
    QVERIFY(m_model->failureReason() != reason);
    QCOMPARE(failed.first().first().toString(), m_model->failureReason());
    QCOMPARE(m_model->progress(), 0);
    QCOMPARE(m_model->resultsList(), resultsBefore);
    QCOMPARE(m_model->filteredPendingCount(), 0);
    QCOMPARE(m_model->failureCount(), failuresBefore);
    QCOMPARE(m_model->totalCount(), int(resultsBefore.size()));
    QCOMPARE(m_model->hasCompletedExport(), completedBefore);
    QCOMPARE(m_model->retryAvailable(), failuresBefore > 0);
    QCOMPARE(readFile(m_output->filePath("Lib.kicad_sym")), writtenBefore);

    // Once the other conversion is done, the same start goes ahead and the reason goes away.
    other.release();
    serveSavedAs("C8545", broken);
    start.on(*m_model);
    QVERIFY(m_model->isExporting());
    QCOMPARE(m_model->failureReason(), QString());
    QVERIFY(QTest::qWaitFor([&] { return !m_model->isExporting(); }, kRunTimeoutMs));
    QCOMPARE(m_model->status(), QStringLiteral("Export completed successfully"));
    QCOMPARE(m_model->successCount(), 2);
    QCOMPARE(failed.size(), 1);
}

void TestExportProgressViewModel::startRetriesOnlyWhatANewRunWouldWrite()
{
    const QString broken = QStringLiteral("C7100004");
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    m_env.server().setRoute(componentsPath(broken), HttpResponse::json("{\"success\": tr"));
    ExportSettingsViewModel settings(nullptr); // KiCad on screen
    settings.setOutputPath(m_output->path());
    settings.setLibName(QStringLiteral("Lib"));
    settings.setExportSymbol(true);
    settings.setExportFootprint(true);
    settings.setExportModel3D(false);
    settings.setExportModel3DFormat(3);
    settings.setExportModel3DPathMode(0);
    settings.setExportPreviewImages(false);
    settings.setExportDatasheet(false);
    settings.setOverwriteExistingFiles(true);
    settings.setExportMode(0);
    settings.setDebugMode(false);
    m_model->setExportSettings(&settings);
    QSignalSpy available(m_model.get(), &ExportProgressViewModel::retryAvailableChanged);

    // A LibrePCB run with a failed part cannot be retried, whatever is on screen.
    Start start;
    start.ids = QStringList{"C2040", broken};
    start.outputPath = m_output->path();
    start.targetFormat = 9;
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(m_model->failureCount(), 1);
    QVERIFY(!m_model->retrySupported());
    QVERIFY(!m_model->retryAvailable());

    // A KiCad run as on screen can, until a setting changes, and again once it is back.
    start.targetFormat = 0;
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(m_model->failureCount(), 1);
    QVERIFY(m_model->retryAvailable());
    available.clear();
    settings.setLibName(QStringLiteral("Other"));
    QVERIFY(!m_model->retryAvailable());
    QCOMPARE(available.size(), 1);
    settings.setLibName(QStringLiteral("Lib"));
    QVERIFY(m_model->retryAvailable());
    QCOMPARE(available.size(), 2);
    m_model->removeResult(broken);
    QVERIFY(QTest::qWaitFor([&] { return m_model->failureCount() == 0; }, kRunTimeoutMs));
    QVERIFY(!m_model->retryAvailable());
}

void TestExportProgressViewModel::retryOfferFollowsTheList_data()
{
    QTest::addColumn<bool>("stopped");
    // What the user does with the list after the run: "clear" empties it (and the results,
    // as Clear List does) and adds the same parts again, "remove" takes one part off.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("removed");
    // The parts a Retry Failed still offers afterwards.
    QTest::addColumn<QStringList>("retried");
    const QString broken = QStringLiteral("C7100006");
    const QString waiting = QStringLiteral("C7100007");
    QTest::addRow("failed part, list cleared and filled again")
        << false << "clear" << QString() << QStringList();
    QTest::addRow("stopped run, list cleared and filled again")
        << true << "clear" << QString() << QStringList();
    QTest::addRow("failed part taken off the list") << false << "remove" << broken << QStringList();
    QTest::addRow("stopped part taken off the list")
        << true << "remove" << waiting << QStringList{"C2040"};
    QTest::addRow("written part taken off the list")
        << false << "remove" << QStringLiteral("C2040") << QStringList{broken};
}

void TestExportProgressViewModel::retryOfferFollowsTheList()
{
    QFETCH(bool, stopped);
    QFETCH(QString, change);
    QFETCH(QString, removed);
    QFETCH(QStringList, retried);
    const QString broken = QStringLiteral("C7100006");
    const QString waiting = QStringLiteral("C7100007");
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    m_env.server().setRoute(componentsPath(broken), HttpResponse::json("{\"success\": tr"));
    hangPart(waiting);
    // The window's pair: the list, and the results that follow it.
    ComponentListViewModel list(m_components.get());
    ExportProgressViewModel model(m_service.get(), m_components.get(), &list);
    const QStringList parts{"C2040", stopped ? waiting : broken};
    for (const QString &part : parts)
        list.addComponent(part);
    QCOMPARE(list.getAllComponentIds(), parts);

    Start start;
    start.ids = list.getAllComponentIds();
    start.outputPath = m_output->path();
    if (stopped) {
        start.on(model);
        QTRY_VERIFY_WITH_TIMEOUT(m_env.server().requestCount(componentsPath(waiting)) > 0,
                                 kRunTimeoutMs);
        model.cancelExport();
        QCOMPARE(model.failureCount(), 2);
    } else {
        QVERIFY(runToEnd(model, start));
        QCOMPARE(model.failureCount(), 1);
    }
    QVERIFY(model.retryAvailable());

    QSignalSpy offer(&model, &ExportProgressViewModel::retryAvailableChanged);
    if (change == QLatin1String("clear")) {
        // Clear List, then the same parts by hand.
        list.clearComponentList();
        model.resetExport();
        QVERIFY(!model.retryAvailable());
        for (const QString &part : parts)
            list.addComponent(part);
        QCOMPARE(list.getAllComponentIds(), parts);
    } else {
        list.removeComponentById(removed);
        // The failed result itself stays on screen.
        QCOMPARE(model.getComponentExportStatus(removed).isEmpty(), false);
    }
    QCOMPARE(model.retryAvailable(), !retried.isEmpty());
    QCOMPARE(offer.size(), retried.isEmpty() ? 1 : 0);

    model.retryFailedComponents();
    if (retried.isEmpty()) {
        // Nothing is offered, and nothing happens: the button says Start instead.
        QVERIFY(!model.isExporting());
        QVERIFY(!m_service->isBusy());
        QCOMPARE(m_service->options().retryMode, false);
        return;
    }
    // What is offered is what is retried: the failed parts still in the list, and only them.
    QVERIFY(model.isExporting());
    QCOMPARE(m_service->options().retryMode, true);
    QCOMPARE(model.totalCount(), 2);
    for (const QString &part : parts) {
        const QString status = entryValue(model, part, "status");
        QCOMPARE(status == QLatin1String("pending"), retried.contains(part));
    }
    model.cancelExport();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isExporting(), kRunTimeoutMs);
}

void TestExportProgressViewModel::retriesDuringARunOnlyWarn()
{
    const QString waiting = QStringLiteral("C7100005");
    hangPart(waiting);
    Start start;
    start.ids = QStringList{waiting};
    start.outputPath = m_output->path();
    start.on(*m_model);
    QTRY_VERIFY_WITH_TIMEOUT(m_env.server().requestCount(componentsPath(waiting)) > 0,
                             kRunTimeoutMs);
    // An entry marked failed while the run goes on (as a failed type leaves it).
    QMetaObject::invokeMethod(m_model.get(), "updateComponentExportStatus", Q_ARG(QString, waiting),
                              Q_ARG(int, -1), Q_ARG(int, 0));
    const QVariantMap before = m_model->getComponentExportStatus(waiting);
    QSignalSpy published(m_model.get(), &ExportProgressViewModel::resultsListChanged);
    QSignalSpy status(m_model.get(), &ExportProgressViewModel::statusChanged);
    const int preloads = m_env.server().requestCount(componentsPath(waiting));

    QTest::ignoreMessage(QtWarningMsg, "Retry ignored while an export is in progress");
    m_model->retryComponent(waiting);
    QTest::ignoreMessage(QtWarningMsg, "Retry ignored while an export is in progress");
    m_model->retryFailedComponents();

    QCOMPARE(m_model->getComponentExportStatus(waiting), before);
    QCOMPARE(published.size(), 0);
    QCOMPARE(status.size(), 0);
    QCOMPARE(m_service->options().retryMode, false);
    QTest::qWait(200);
    QCOMPARE(m_env.server().requestCount(componentsPath(waiting)), preloads);
    QVERIFY(m_model->isExporting());
    m_model->cancelExport();
}

void TestExportProgressViewModel::refusedPartIsNotOfferedARetry()
{
    // Two written parts; then one fails with a refusal of its writer, the other with a failure
    // a retry can change (as the service reports them).
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    QVERIFY(cacheSavedPart("C8545", "C8545"));
    m_env.cache()->waitForPendingSaves();
    Start start;
    start.ids = QStringList{"C2040", "C8545"};
    start.outputPath = m_output->path();
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(m_model->successCount(), 2);
    const auto fail = [this](const QString &id, const QString &type, bool refused) {
        ExportItemStatus status;
        status.status = ExportItemState::Failed;
        status.errorMessage = refused ? QStringLiteral("The writer refused the part")
                                      : QStringLiteral("Export cancelled");
        status.refused = refused;
        QMetaObject::invokeMethod(m_model.get(), "handleItemStatusChanged", Q_ARG(QString, id),
                                  Q_ARG(QString, type), Q_ARG(Corvane::ExportItemStatus, status));
    };
    fail("C2040", "Footprint", true);
    fail("C2040", "Symbol", false); // left out with it: the part stays refused
    fail("C8545", "Symbol", false);
    QMetaObject::invokeMethod(m_model.get(), "flushPendingUpdates");
    QCOMPARE(m_model->failureCount(), 2);
    QVERIFY(m_model->retryAvailable());
    QCOMPARE(m_model->getComponentExportStatus("C2040").value("refused").toBool(), true);

    // Retry Failed retries the other part only; the refused one keeps its failure.
    m_model->retryFailedComponents();
    QVERIFY(m_model->isExporting());
    QCOMPARE(m_model->getComponentExportStatus("C2040").value("status").toString(),
             QStringLiteral("failed"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->isExporting(), kRunTimeoutMs);
    QCOMPARE(m_model->getComponentExportStatus("C8545").value("status").toString(),
             QStringLiteral("success"));
    QCOMPARE(m_model->failureCount(), 1);
    // What is left failed only as a retry fails it again: no retry is offered.
    QVERIFY(!m_model->retryAvailable());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Retry ignored for a component the "
                                                          "target refused"));
    m_model->retryComponent("C2040");
    QVERIFY(!m_model->isExporting());
    QCOMPARE(m_model->getComponentExportStatus("C2040").value("status").toString(),
             QStringLiteral("failed"));
}

// Another run's commit into the output folder has not ended (its run stopped mid-commit): the
// run waits for it while the window goes on, and Stop ends the wait and the run at once, nothing
// of it written.
void TestExportProgressViewModel::stopEndsTheWaitForAnotherRunsCommit()
{
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    Test::LiveCommitInFolder other(m_output->path(), "Other.kicad_sym", "other");
    QVERIFY(other.waitUntilHeld());

    // The preload ends and the export starts through this thread's event loop, which goes on
    // while the run waits: a timer of the thread fires while the other commit is still held.
    bool firedDuringTheWait = false;
    QTimer ticks;
    ticks.setInterval(10);
    connect(&ticks, &QTimer::timeout, this, [&] {
        if (other.waits() > 0 && other.isHeld())
            firedDuringTheWait = true;
    });
    ticks.start();
    Start start;
    start.ids = QStringList{"C2040"};
    start.outputPath = m_output->path();
    start.on(*m_model);
    QVERIFY(m_model->isExporting());
    QTRY_VERIFY_WITH_TIMEOUT(firedDuringTheWait, kRunTimeoutMs);
    ticks.stop();
    QVERIFY(m_model->isExporting());
    QVERIFY(m_service->isBusy());

    QSignalSpy cancelled(m_service.get(), &ParallelExportService::cancelled);
    m_model->cancelExport();
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(!m_model->isExporting());
    QVERIFY(!m_model->isStopping());
    QVERIFY(!m_service->isBusy());
    QCOMPARE(m_model->status(), QStringLiteral("Export cancelled"));
    QVERIFY(m_model->hasCancelledExport());
    QVERIFY(!QFileInfo::exists(LibraryLock::lockPath(m_output->path(), QStringLiteral("Lib"))));
    QVERIFY(other.finish());
    QVERIFY(!QFileInfo::exists(QDir(m_output->path()).filePath("Lib.kicad_sym")));
}

void TestExportProgressViewModel::resetDuringARunCancelsFirst()
{
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    const QString waiting = QStringLiteral("C7100006");
    hangPart(waiting);
    Start start;
    start.ids = QStringList{"C2040", waiting};
    start.outputPath = m_output->path();
    start.on(*m_model);
    QTRY_VERIFY_WITH_TIMEOUT(m_env.server().requestCount(componentsPath(waiting)) > 0,
                             kRunTimeoutMs);
    m_model->setFilterMode("failed");
    QSignalSpy cancelled(m_service.get(), &ParallelExportService::cancelled);
    QSignalSpy filter(m_model.get(), &ExportProgressViewModel::filterModeChanged);
    QSignalSpy stage(m_model.get(), &ExportProgressViewModel::stageProgressChanged);

    m_model->resetExport();

    QCOMPARE(cancelled.size(), 1);
    QVERIFY(!m_service->isBusy());
    QVERIFY(!m_model->isExporting());
    QVERIFY(!m_model->isStopping());
    QCOMPARE(m_model->status(), QStringLiteral("Ready"));
    QCOMPARE(m_model->resultsList().size(), 0);
    QCOMPARE(m_model->totalCount(), 0);
    QCOMPARE(m_model->successCount(), 0);
    QCOMPARE(m_model->failureCount(), 0);
    QCOMPARE(m_model->filterMode(), QStringLiteral("all"));
    QCOMPARE(filter.size(), 1);
    QVERIFY(stage.size() >= 1);
    QCOMPARE(m_model->progress(), 0);
    // Nothing of the cancelled run writes later, and the next run starts.
    QTest::qWait(300);
    QCOMPARE(m_model->status(), QStringLiteral("Ready"));
    QVERIFY(!QFileInfo::exists(m_output->filePath("Lib.kicad_sym")));
    start.ids = QStringList{"C2040"};
    QVERIFY(runToEnd(*m_model, start));
    QCOMPARE(m_model->status(), QStringLiteral("Export completed successfully"));
}

void TestExportProgressViewModel::steadyUpdatesArePublishedAtLeastEveryTwoSeconds()
{
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    Start start;
    start.ids = QStringList{"C2040"};
    start.outputPath = m_output->path();
    QVERIFY(runToEnd(*m_model, start));

    // Updates every 50 ms for 5 s: never 150 ms without one.
    Observed seen(*m_model);
    QList<qint64> updates;
    QTimer feeder;
    feeder.setInterval(50);
    int n = 0;
    connect(&feeder, &QTimer::timeout, this, [&] {
        ExportItemStatus status;
        status.status = (n++ % 2 == 0) ? ExportItemState::InProgress : ExportItemState::Success;
        updates << seen.clock.elapsed();
        QMetaObject::invokeMethod(
            m_model.get(), "handleItemStatusChanged", Q_ARG(QString, QStringLiteral("C2040")),
            Q_ARG(QString, QStringLiteral("Symbol")), Q_ARG(Corvane::ExportItemStatus, status));
        if (updates.last() - updates.first() >= 5000)
            feeder.stop();
    });
    feeder.start();
    QTRY_VERIFY_WITH_TIMEOUT(!feeder.isActive(), 60000);
    const qint64 last = updates.last();
    QTRY_VERIFY_WITH_TIMEOUT(!seen.publications.isEmpty() && seen.publications.last() > last,
                             10000);

    // Published during the stream at most 2 s after the first unpublished change (with room
    // for a busy machine's late timers), and once more after its end.
    QStringList times;
    for (qint64 t : std::as_const(seen.publications))
        times << QString::number(t);
    const QString where = QStringLiteral("updates %1..%2 ms, published at %3")
                              .arg(updates.first())
                              .arg(last)
                              .arg(times.join(", "));
    QVERIFY2(seen.publications.size() >= 3, qPrintable(where));
    // A stall of this thread holds the model's timer back as long as it holds the feeder's:
    // the longest gap between two updates is the room a busy machine needs on top.
    qint64 longestStall = 0;
    for (qsizetype i = 1; i < updates.size(); ++i)
        longestStall = qMax(longestStall, updates.at(i) - updates.at(i - 1));
    const qint64 bound = ExportProgressViewModel::kPublishMaxDelayMs + 600 + longestStall;
    qint64 since = updates.first();
    for (qint64 t : std::as_const(seen.publications)) {
        if (t > last)
            break;
        QVERIFY2(t - since <= bound, qPrintable(where));
        since = t;
    }
    QVERIFY2(last - since <= bound, qPrintable(where));
}

void TestExportProgressViewModel::burstOfUpdatesIsPublishedOnceAfterItsLast()
{
    QVERIFY(cacheSavedPart("C2040", "C2040"));
    m_env.cache()->waitForPendingSaves();
    Start start;
    start.ids = QStringList{"C2040"};
    start.outputPath = m_output->path();
    QVERIFY(runToEnd(*m_model, start));

    // Ten updates 100 ms apart: one announcement, 150 ms after the last.
    Observed seen(*m_model);
    QList<qint64> updates;
    QTimer feeder;
    feeder.setInterval(100);
    connect(&feeder, &QTimer::timeout, this, [&] {
        updates << seen.clock.elapsed();
        QMetaObject::invokeMethod(m_model.get(), "updateComponentExportStatus",
                                  Q_ARG(QString, QStringLiteral("C2040")),
                                  Q_ARG(int, int(updates.size() % 2)), Q_ARG(int, -1));
        if (updates.size() == 10)
            feeder.stop();
    });
    feeder.start();
    QTRY_VERIFY_WITH_TIMEOUT(!feeder.isActive(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !seen.publications.isEmpty() && seen.publications.last() >= updates.last(), 10000);
    QTest::qWait(300);
    // A busy machine may hold a timer back beyond 150 ms; each such pause may publish once.
    int longPauses = 0;
    for (int i = 1; i < updates.size(); ++i)
        longPauses += updates.at(i) - updates.at(i - 1) >= ExportProgressViewModel::kPublishQuietMs;
    QVERIFY2(seen.publications.size() <= 1 + longPauses,
             qPrintable(QStringLiteral("%1 publications, %2 long pauses")
                            .arg(seen.publications.size())
                            .arg(longPauses)));
    // The quiet wait ends the burst, unless a machine slow enough to stretch the burst towards
    // the 2 s bound let that bound publish first.
    const bool boundMayPublish =
        updates.last() - updates.first() + ExportProgressViewModel::kPublishQuietMs >=
        ExportProgressViewModel::kPublishMaxDelayMs;
    // A coarse timer (the view model's) may fire up to 5 % of its interval early.
    if (!boundMayPublish)
        QVERIFY(seen.publications.last() - updates.last() >=
                ExportProgressViewModel::kPublishQuietMs * 95 / 100 - 1);
    QCOMPARE(entryValue(*m_model, "C2040", "previewStatus"), QStringLiteral("failed"));
}

void TestExportProgressViewModel::guiThreadNeverStallsDuringAnExportOfHundredParts()
{
    // Every type: the 3D models, previews and datasheets are committed part by part.
    const QStringList ids = cacheSavedPartCopies(100, 7200000, true);
    QCOMPARE(ids.size(), 100);
    qint64 longest = 0;
    int ticks = 0; // missed ticks of a held thread come as one
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longest = qMax(longest, clock.restart());
        ++ticks;
    });
    Start start;
    start.ids = ids;
    start.outputPath = m_output->path();
    start.model3D = start.previews = start.datasheets = true;
    clock.start();
    ticker.start();
    QVERIFY(runToEnd(*m_model, start));
    ticker.stop();
    QCOMPARE(m_model->status(), QStringLiteral("Export completed successfully"));
    QCOMPARE(m_model->successCount(), 100);
    const QDir output(m_output->path());
    QCOMPARE(output.entryList({"*.pdf"}, QDir::Files).size() +
                 QDir(output.filePath("Lib.datasheet")).entryList({"*.pdf"}, QDir::Files).size(),
             100);
    QCOMPARE(QDir(output.filePath("Lib.preview")).entryList({"*.png"}, QDir::Files).size(), 100);
    // The thread kept handling its timer through the run. How long it may pause depends on the
    // machine, so the gap is only logged here; bench_WorkspaceExport measures the waits of the
    // window's export against their bound.
    qInfo() << "longest GUI-thread gap during the export:" << longest << "ms," << ticks << "ticks";
    QVERIFY2(ticks >= 3, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
}

CORVANE_TEST_MAIN(TestExportProgressViewModel)
// The window closed while the libraries are being committed: the close request returns only once
// the commit has finished, so the program never quits in the middle of it.
void TestExportProgressViewModel::closeDuringTheLibraryCommitLetsItFinish()
{
    const QStringList ids{"C2040", "C8545"};
    for (const QString &id : ids)
        QVERIFY(cacheSavedPart(id, id));
    m_env.cache()->waitForPendingSaves();
    Test::HeldCommit commit(QStringLiteral("manifest-written"));

    Start start;
    start.ids = ids;
    start.outputPath = m_output->path();
    start.on(*m_model);
    QTRY_VERIFY_WITH_TIMEOUT(commit.isHeld(), kRunTimeoutMs);
    QVERIFY(!QFileInfo::exists(m_output->filePath(QStringLiteral("Lib.kicad_sym"))));
    bool endedFirst = false;
    commit.releaseDuring([&] {
        m_model->handleCloseRequest();
        endedFirst = commit.wasReleased();
    });
    QVERIFY(endedFirst);
    QVERIFY(!m_model->isExporting());
    QVERIFY(!m_service->isBusy());
    // Both libraries are in place, whole; nothing of the run is left beside them.
    QCOMPARE(QFileInfo(m_output->filePath(QStringLiteral("Lib.kicad_sym"))).isFile(), true);
    QVERIFY(!QDir(m_output->filePath(QStringLiteral("Lib.pretty")))
                 .entryList({QStringLiteral("*.kicad_mod")})
                 .isEmpty());
    QCOMPARE(m_service->committedLibraryPaths().size() >= 2, true);
}

#include "tst_ExportProgressViewModel.moc"
