/*
 * Fills the shared ComponentCacheService with parts made from saved answers, without any network.
 * An answer is rewritten to another part number, parsed by CadDataParser and saved as CAD data and
 * metadata, with preview, datasheet and model files on request. cacheSavedPartCopies() repeats
 * this over the list of sources and then waits for the saves; cacheSavedPart() alone does not
 * wait.
 */
#include "CachedParts.h"

#include "ServiceTestData.h"
#include "support/CacheTestSupport.h"

#include "services/cache/ComponentCacheService.h"
#include "services/component/CadDataParser.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Corvane::Test {

namespace {

// The saved answers that parse into a symbol and a footprint.
const QStringList &savedSources()
{
    static const QStringList sources{
        "C12084", "C131337",  "C136720",  "C14663",  "C14877", "C15464", "C165948", "C2040",
        "C25744", "C2848306", "C2961147", "C309274", "C46749", "C6186",  "C8545",   "C7728"};
    return sources;
}

} // namespace

bool cacheSavedPart(const QString &source, const QString &part, bool withFiles)
{
    const QByteArray answer = savedAnswerAs(source, part);
    const QJsonObject envelope = QJsonDocument::fromJson(answer).object();
    const CadParseResult parsed = CadDataParser(part, envelope);
    // Returns before the first save, so a part that does not parse leaves nothing in the cache.
    if (!parsed.success)
        return false;
    ComponentData data = parsed.data;
    ComponentCacheService *cache = ComponentCacheService::instance();
    if (withFiles) {
        // Set before the metadata is saved below, so that the metadata names the datasheet too.
        data.datasheet = QStringLiteral("https://127.0.0.4/datasheet/%1.pdf").arg(part);
        data.datasheetFormat = QStringLiteral("pdf");
    }
    cache->saveCadData(part, QJsonDocument(parsed.cadData).toJson(QJsonDocument::Compact), 0);
    cache->saveComponentMetadata(part, data, 0, true);
    if (!withFiles)
        return true;
    cache->savePreviewImage(part, pngBytes(), 0, 0);
    cache->saveDatasheet(part, "%PDF-1.4\n% " + part.toUtf8() + "\n%%EOF\n", QStringLiteral("pdf"),
                         0);
    // Model files are saved under the model's uuid, not the part number, so a part without one
    // gets none, and this still counts as success.
    if (data.model3DData && !data.model3DData->uuid.isEmpty()) {
        const QString uuid = data.model3DData->uuid;
        const QByteArray obj =
            savedAnswer(source == QLatin1String("C6186") ? QStringLiteral("C6186.obj")
                                                         : QStringLiteral("C1027.obj"));
        cache->saveModel3D(uuid, obj, QStringLiteral("obj"), 0);
        cache->saveModel3D(uuid,
                           "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\n"
                           "END-ISO-10303-21;\n",
                           QStringLiteral("step"), 0);
    }
    return true;
}

QStringList cacheSavedPartCopies(int count, int firstNumber, bool withFiles)
{
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        const QString part = QStringLiteral("C%1").arg(firstNumber + i);
        // Goes round the 16 sources: with `firstNumber` 900, C900 and C916 both come from C12084.
        // A part that fails is left out and its number skipped, so the list can be shorter than
        // `count`.
        if (cacheSavedPart(savedSources().at(i % savedSources().size()), part, withFiles))
            parts << part;
    }
    ComponentCacheService::instance()->waitForPendingSaves();
    return parts;
}

} // namespace Corvane::Test
