// corvane-sample-cache ANSWERS_DIR CACHE_DIR
// corvane-sample-cache --trim MIB CACHE_DIR
//
// Fills a component cache from saved EasyEDA components answers, offline: every "C*.json" of
// ANSWERS_DIR (with "C*.obj" beside it where there is one, the part's OBJ model) is parsed and
// stored exactly as the component service stores a fetched part, so the program later reads the
// folder as its own cache. CACHE_DIR must be empty, missing or a cache of ours. With --trim, it
// trims the cache CACHE_DIR to MIB MiB instead, as a program started with that disk limit does.
#include "core/AppInfo.h"
#include "main/BackgroundWorkEnd.h"
#include "main/StartupSetup.h"
#include "model/ComponentId.h"
#include "model/Model3DData.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/CadDataParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTextStream>

using namespace Corvane;

namespace {

QByteArray readFile(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// Why the cache does not hold a part, naming it and its folder.
QString notStored(ComponentCacheService &cache, const QString &id)
{
    const QString folder = QDir::toNativeSeparators(cache.componentCacheDir(id));
    if (QFileInfo(folder).isDir() &&
        !CacheSafety::isOwnedComponentDir(cache.cacheDirectory(), cache.componentCacheDir(id)))
        return QStringLiteral("Not stored in the cache: %1 (its folder %2 holds something the "
                              "cache did not write: move that folder away or delete it)")
            .arg(id, folder);
    return QStringLiteral("Not stored in the cache: %1 (the cache could not write %2)")
        .arg(id, folder);
}

// Why a part the cache stored is no longer in it, naming it and its folder: something removed it
// after it was written (another program's trim or clear of the cache, or the cache's own trim
// to its size limit), which no write of this tool can mend.
QString removedSinceStored(ComponentCacheService &cache, const QString &id)
{
    const QString folder = QDir::toNativeSeparators(cache.componentCacheDir(id));
    return QStringLiteral("Stored in the cache, then removed from it: %1 (its folder %2 was "
                          "trimmed or cleared after the part was written, by another program or "
                          "the cache's size limit: run the tool again)")
        .arg(id, folder);
}

// Trims the cache at `root` to `mebibytes` MiB, as a program started with that disk limit does.
int trimCache(const QString &mebibytes, const QString &root)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    const int limit = mebibytes.toInt(&ok);
    if (!ok || limit < 1) {
        err << "Not a size in MiB: " << mebibytes << '\n';
        return 2;
    }
    const QString cacheRoot = QDir::cleanPath(QDir(root).absolutePath());
    ComponentCacheService cache;
    QString error;
    if (!cache.setCacheDirectory(cacheRoot, false, &error)) {
        err << "The cache refuses " << cacheRoot << ": " << error << '\n';
        return 1;
    }
    cache.setDiskCacheLimit(limit, true);
    cache.waitForPendingSaves();
    out << "trimmed " << QDir::toNativeSeparators(cacheRoot) << " to " << limit << " MiB\n";
    return 0;
}

int fillCache()
{
    QCoreApplication::setApplicationName(AppInfo::applicationName);
    QCoreApplication::setOrganizationName(AppInfo::organizationName);
    QCoreApplication::setOrganizationDomain(AppInfo::organizationDomain);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Tests stop the tool at a named point of the cache (CORVANE_TEST_PAUSE_AT).
    installTestPause();

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--trim"))
        return trimCache(arguments.at(2), arguments.at(3));
    if (arguments.size() != 3) {
        err << "Usage: corvane-sample-cache ANSWERS_DIR CACHE_DIR\n"
               "       corvane-sample-cache --trim MIB CACHE_DIR\n";
        return 2;
    }
    const QDir answers(arguments.at(1));
    if (!answers.exists()) {
        err << "No such folder: " << arguments.at(1) << '\n';
        return 1;
    }
    const QString cacheRoot = QDir::cleanPath(QDir(arguments.at(2)).absolutePath());
    if (!QDir().mkpath(cacheRoot)) {
        err << "Cannot create the cache folder: " << cacheRoot << '\n';
        return 1;
    }

    ComponentCacheService cache;
    QString error;
    if (!cache.setCacheDirectory(cacheRoot, false, &error)) {
        err << "The cache refuses " << cacheRoot << ": " << error << '\n';
        return 1;
    }

    int stored = 0;
    int failed = 0;
    QStringList cachedIds;
    const QStringList files =
        answers.entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name);
    for (const QString &fileName : files) {
        const QString id = QFileInfo(fileName).completeBaseName().toUpper();
        if (!isValidComponentId(id))
            continue;
        bool ok = false;
        const QByteArray bytes = readFile(answers.filePath(fileName), &ok);
        const QJsonObject envelope = QJsonDocument::fromJson(bytes).object();
        const QJsonObject result = envelope.value(QLatin1String("result")).toObject();
        if (!ok || !envelope.value(QLatin1String("success")).toBool() || result.isEmpty()) {
            err << fileName << ": not a successful components answer\n";
            ++failed;
            continue;
        }
        const CadParseResult parsed = CadDataParser(id, result);
        if (!parsed.success) {
            err << fileName << ": " << parsed.errorMessage << '\n';
            ++failed;
            continue;
        }
        const quint64 generation = cache.cacheGeneration();
        // The metadata and the CAD answer land together, or the part is told as not stored.
        if (!cache.saveComponentMetadata(
                id, parsed.data, generation, true,
                QJsonDocument(parsed.cadData).toJson(QJsonDocument::Compact))) {
            err << notStored(cache, id) << '\n';
            ++failed;
            continue;
        }

        const QString objPath =
            answers.filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".obj"));
        const QString uuid = parsed.data.model3DData ? parsed.data.model3DData->uuid : QString();
        if (QFileInfo::exists(objPath) && Model3DData::isValidUuid(uuid)) {
            const QByteArray obj = readFile(objPath, &ok);
            if (ok)
                cache.saveModel3D(uuid, obj, QStringLiteral("obj"), generation);
        }
        out << "cached " << id << '\n';
        cachedIds << id;
        ++stored;
    }
    cache.waitForPendingSaves();

    const QStringList listed = cache.cachedComponentIds();
    out << stored << " parts cached in " << QDir::toNativeSeparators(cacheRoot) << '\n';
    // Every part told as cached is in the cache with its CAD answer, or the run fails naming
    // each that is not: a part dropped is never a success. Each was written whole (its save
    // said so), so one missing now was removed since.
    QStringList missing;
    for (const QString &id : std::as_const(cachedIds)) {
        if (!listed.contains(id) || !cache.hasSymbolFootprintCache(id))
            missing << id;
    }
    if (!missing.isEmpty()) {
        err << "The cache lists only " << (stored - missing.size()) << " of " << stored
            << " parts\n";
        for (const QString &id : std::as_const(missing))
            err << removedSinceStored(cache, id) << '\n';
        return 1;
    }
    return failed == 0 && stored > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The importer narrates every shape at debug level; only warnings matter here.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QCoreApplication app(argc, argv);
    const int exitCode = fillCache();
    // The cache's own saves are done (fillCache waits for them with the cache); whatever else
    // runs beside the main thread ends before the application object goes.
    endBackgroundWork();
    return exitCode;
}
