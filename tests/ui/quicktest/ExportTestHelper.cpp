/*
 * Connects QML export tests to the server, the export service and the file system around a run.
 * Component answers are scripted as routes under componentsPath(part), and the options of a run
 * are read back from the environment's export service. The helper also owns what must outlast a
 * single call: the temporary folders and the library lock, which stays held between lockLibrary()
 * and unlockLibrary().
 */
#include "ExportTestHelper.h"

#include "services/export/ExportRecords.h"
#include "services/export/ParallelExportService.h"
#include "support/LoopbackHttpsServer.h"
#include "support/ServiceTestData.h"
#include "support/UiTestEnvironment.h"
#include "viewmodels/ExportProgressViewModel.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

namespace Corvane::Test {

ExportTestHelper::ExportTestHelper(UiTestEnvironment *environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{}

ExportTestHelper::~ExportTestHelper() = default;

void ExportTestHelper::serveComponent(const QString &part)
{
    m_environment->server().setRoute(
        componentsPath(part), HttpResponse::json(savedAnswer(part + QStringLiteral(".json"))));
}

void ExportTestHelper::serveMissingComponent(const QString &part)
{
    // The failure is told in the JSON body, with success false and a null result; no HTTP status
    // is passed here.
    m_environment->server().setRoute(
        componentsPath(part),
        HttpResponse::json(R"({"success":false,"code":404,"message":"No result","result":null})"));
}

void ExportTestHelper::serveHangingComponent(const QString &part)
{
    m_environment->server().setRoute(componentsPath(part), HttpResponse::hangForever());
}

void ExportTestHelper::setStartHoldMs(int milliseconds)
{
    m_environment->exportProgress()->setStartHoldMs(milliseconds);
}

QString ExportTestHelper::temporaryFolder()
{
    auto folder = std::make_unique<QTemporaryDir>();
    // An empty string tells the test that no folder could be created.
    if (!folder->isValid())
        return QString();
    const QString path = folder->path();
    // QTemporaryDir deletes its folder when destroyed, so ownership moves to m_folders; as a local
    // it would take the folder away on return. The path is read first because the move leaves
    // `folder` null.
    m_folders.push_back(std::move(folder));
    return path;
}

QVariantMap ExportTestHelper::exportOptions() const
{
    // Works on a local copy of the options. QML reads the result by these keys, and a key that is
    // not in the map gives undefined there instead of an error.
    const ExportOptions options = m_environment->exportService()->options();
    return {
        {QStringLiteral("outputPath"), options.outputPath},
        {QStringLiteral("libName"), options.libName},
        {QStringLiteral("targetFormat"), options.targetFormat},
        {QStringLiteral("exportSymbol"), options.exportSymbol},
        {QStringLiteral("exportFootprint"), options.exportFootprint},
        {QStringLiteral("exportModel3D"), options.exportModel3D},
        {QStringLiteral("exportModel3DFormat"), options.exportModel3DFormat},
        {QStringLiteral("exportModel3DPathMode"), options.exportModel3DPathMode},
        {QStringLiteral("exportPreviewImages"), options.exportPreviewImages},
        {QStringLiteral("exportDatasheet"), options.exportDatasheet},
        {QStringLiteral("overwriteExistingFiles"), options.overwriteExistingFiles},
        {QStringLiteral("retryMode"), options.retryMode},
        {QStringLiteral("weakNetworkSupport"), options.weakNetworkSupport},
        {QStringLiteral("updateMode"), options.updateMode},
        {QStringLiteral("debugMode"), options.debugMode},
        {QStringLiteral("symbolLibraryDescription"), options.symbolLibraryDescription},
        {QStringLiteral("footprintLibraryDescription"), options.footprintLibraryDescription},
        {QStringLiteral("footprintLibraryKeywords"), options.footprintLibraryKeywords},
    };
}

QStringList ExportTestHelper::trashedEntries() const
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash/files");
    // Hidden entries are asked for explicitly, so a trashed name starting with a dot is listed
    // too. Sorting by name keeps the order stable, and a trash folder that does not exist gives an
    // empty list.
    return QDir(trash).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                 QDir::Name);
}

QString ExportTestHelper::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

bool ExportTestHelper::replaceWithFile(const QString &path) const
{
    // A path that does not exist counts as removed, so the file is still created then. When
    // removal fails, part of the contents may already be gone.
    if (!QDir(path).removeRecursively())
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0;
}

bool ExportTestHelper::lockLibrary(const QString &folder, const QString &libName)
{
    QString error;
    // The reason for a refusal is dropped; the test sees only false.
    return m_libraryLock.acquire(folder, libName, &error);
}

void ExportTestHelper::unlockLibrary()
{
    m_libraryLock.release();
}

} // namespace Corvane::Test
