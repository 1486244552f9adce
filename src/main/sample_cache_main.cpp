// corvane-sample-cache ANSWERS_DIR CACHE_DIR
//
// Fills a component cache from saved EasyEDA components answers, offline: every "C*.json" of
// ANSWERS_DIR (with "C*.obj" beside it where there is one, the part's OBJ model) is parsed and
// stored exactly as the component service stores a fetched part, so the program later reads the
// folder as its own cache. CACHE_DIR must be empty, missing or a cache of ours.
#include "core/AppInfo.h"
#include "main/BackgroundWorkEnd.h"
#include "model/ComponentId.h"
#include "model/Model3DData.h"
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

int fillCache()
{
    QCoreApplication::setApplicationName(AppInfo::applicationName);
    QCoreApplication::setOrganizationName(AppInfo::organizationName);
    QCoreApplication::setOrganizationDomain(AppInfo::organizationDomain);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        err << "Usage: corvane-sample-cache ANSWERS_DIR CACHE_DIR\n";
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
        cache.saveComponentMetadata(id, parsed.data, generation, true);
        cache.saveCadData(id, QJsonDocument(parsed.cadData).toJson(QJsonDocument::Compact),
                          generation);

        const QString objPath =
            answers.filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".obj"));
        const QString uuid = parsed.data.model3DData ? parsed.data.model3DData->uuid : QString();
        if (QFileInfo::exists(objPath) && Model3DData::isValidUuid(uuid)) {
            const QByteArray obj = readFile(objPath, &ok);
            if (ok)
                cache.saveModel3D(uuid, obj, QStringLiteral("obj"), generation);
        }
        out << "cached " << id << '\n';
        ++stored;
    }
    cache.waitForPendingSaves();

    const QStringList listed = cache.cachedComponentIds();
    out << stored << " parts cached in " << QDir::toNativeSeparators(cacheRoot) << '\n';
    if (listed.size() < stored) {
        err << "The cache lists only " << listed.size() << " of " << stored << " parts\n";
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
