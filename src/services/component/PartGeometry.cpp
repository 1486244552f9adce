#include "services/component/PartGeometry.h"

#include "core/i18n/WriterMessages.h"
#include "import/EasyedaImporter.h"
#include "services/cache/ComponentCacheService.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHashSeed>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane {

namespace {

// The bytes of `path` when it is a regular file of exactly `size` bytes; empty otherwise. The
// preload read the file through the cache's checks, and what is read here must hash to what it
// read then, so a plain read suffices: opened without following a final link and without
// blocking, so that a pipe or device put in its place is never waited on.
QByteArray readExactly(const QString &path, qsizetype size)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && qsizetype(info.st_size) == size) {
        bytes.resize(size);
        qsizetype done = 0;
        while (done < size) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(size - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        if (done != size)
            bytes.clear();
    }
    ::close(fd);
    return bytes;
}

// Index just past the JSON string that starts at `at` (a '"'), or -1.
qsizetype skipString(const QByteArray &json, qsizetype at)
{
    for (qsizetype i = at + 1; i < json.size(); ++i) {
        if (json.at(i) == '\\')
            ++i;
        else if (json.at(i) == '"')
            return i + 1;
    }
    return -1;
}

// Index just past the JSON value that starts at `at`, or -1.
qsizetype skipValue(const QByteArray &json, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            i = skipString(json, i);
            if (i < 0)
                return -1;
            if (depth == 0)
                return i;
            --i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return i; // the end of the enclosing object
            if (--depth == 0)
                return i + 1;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
            return i;
        }
    }
    return depth == 0 ? json.size() : -1;
}

qsizetype skipSpace(const QByteArray &json, qsizetype at)
{
    while (at < json.size() && (json.at(at) == ' ' || json.at(at) == '\n' || json.at(at) == '\r' ||
                                json.at(at) == '\t'))
        ++at;
    return at;
}

// `json` (an object) with the value of its top-level member `key` replaced by null, or an
// empty array when the text is not what is expected. The symbol half of an answer ("dataStr")
// is a tenth of it, the footprint half ("packageDetail") most of the rest: the read-back of
// one half then parses only what it reads.
QByteArray withoutMember(const QByteArray &json, const QByteArray &key)
{
    qsizetype i = skipSpace(json, 0);
    if (i >= json.size() || json.at(i) != '{')
        return {};
    i = skipSpace(json, i + 1);
    while (i < json.size() && json.at(i) == '"') {
        const qsizetype keyEnd = skipString(json, i);
        if (keyEnd < 0)
            return {};
        const bool match = keyEnd - i - 2 == key.size() && json.mid(i + 1, key.size()) == key;
        i = skipSpace(json, keyEnd);
        if (i >= json.size() || json.at(i) != ':')
            return {};
        const qsizetype valueStart = skipSpace(json, i + 1);
        const qsizetype valueEnd = skipValue(json, valueStart);
        if (valueEnd <= valueStart)
            return {};
        if (match) {
            QByteArray reduced = json;
            reduced.replace(valueStart, valueEnd - valueStart, QByteArrayLiteral("null"));
            return reduced;
        }
        i = skipSpace(json, valueEnd);
        if (i < json.size() && json.at(i) == ',')
            i = skipSpace(json, i + 1);
    }
    return {};
}

// The part's cached CAD answer, parsed, when it is still the file the geometry came from. A
// read-back of one half leaves the other half's member (`unused`, when not empty) unparsed.
bool readParkedCad(const ParkedGeometry &parked, const QByteArray &unused, QJsonObject *cad,
                   QString *error)
{
    const QString folder = ComponentCacheService::instance()->componentCacheDir(parked.componentId);
    const QByteArray bytes =
        folder.isEmpty()
            ? QByteArray()
            : readExactly(QDir(folder).filePath(QStringLiteral("cad_data.json")), parked.cadSize);
    if (bytes.isEmpty() || PartGeometry::keyedHash(bytes) != parked.cadHash) {
        if (error != nullptr)
            *error = CacheMessages::text(
                         QT_TRANSLATE_NOOP(
                             "CacheMessages",
                             "%1 的缓存 CAD 数据在转换期间已更改或丢失；请重新转换该元器件"))
                         .arg(parked.componentId);
        return false;
    }
    QJsonParseError parseError;
    QJsonDocument document;
    if (!unused.isEmpty()) {
        const QByteArray reduced = withoutMember(bytes, unused);
        if (!reduced.isEmpty())
            document = QJsonDocument::fromJson(reduced, &parseError);
    }
    if (document.isNull())
        document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error != nullptr)
            *error = CacheMessages::text(
                         QT_TRANSLATE_NOOP("CacheMessages", "无法再次读取 %1 的缓存 CAD 数据"))
                         .arg(parked.componentId);
        return false;
    }
    *cad = document.object();
    return true;
}

// The failure of a read-back that gave no symbol (`symbol`) or no footprint.
QString importFailure(const QString &componentId, bool symbol)
{
    return (symbol ? CacheMessages::text(QT_TRANSLATE_NOOP(
                         "CacheMessages", "再次读取时，%1 的缓存 CAD 数据没有给出符号"))
                   : CacheMessages::text(QT_TRANSLATE_NOOP(
                         "CacheMessages", "再次读取时，%1 的缓存 CAD 数据没有给出封装")))
        .arg(componentId);
}

} // namespace

size_t PartGeometry::keyedHash(const QByteArray &bytes)
{
    // The process's own random seed: a file cannot be made to match another one's hash.
    return qHash(QByteArrayView(bytes), QHashSeed::globalSeed());
}

void PartGeometry::park(ComponentData &record, const QByteArray &cadBytes)
{
    park(record, parking(record, cadBytes));
}

QSharedPointer<const ParkedGeometry> PartGeometry::parking(const ComponentData &record,
                                                           const QByteArray &cadBytes)
{
    if (cadBytes.isEmpty() || !record.symbolData || !record.footprintData || record.parkedGeometry)
        return {};
    auto parked = QSharedPointer<ParkedGeometry>::create();
    parked->componentId = record.lcscId.toUpper();
    parked->cadSize = cadBytes.size();
    parked->cadHash = keyedHash(cadBytes);
    parked->symbolDiagnostics = record.symbolData->validate();
    return parked;
}

void PartGeometry::park(ComponentData &record, const QSharedPointer<const ParkedGeometry> &parked)
{
    if (!parked || !record.symbolData || !record.footprintData || record.parkedGeometry)
        return;
    record.symbolData = hollowSymbol(*record.symbolData);
    record.footprintData = hollowFootprint(*record.footprintData);
    record.parkedGeometry = parked;
}

bool PartGeometry::isParked(const ComponentData &record)
{
    return !record.parkedGeometry.isNull();
}

QSharedPointer<SymbolData> PartGeometry::hollowSymbol(const SymbolData &symbol)
{
    auto hollow = QSharedPointer<SymbolData>::create();
    hollow->info = symbol.info;
    hollow->bbox = symbol.bbox;
    hollow->unreadable_numbers = symbol.unreadable_numbers;
    return hollow;
}

QSharedPointer<FootprintData> PartGeometry::hollowFootprint(const FootprintData &footprint)
{
    auto hollow = QSharedPointer<FootprintData>::create();
    hollow->info = footprint.info;
    hollow->bbox = footprint.bbox;
    hollow->model_3d = footprint.model_3d;
    hollow->validation_errors = footprint.validation_errors;
    hollow->unreadable_numbers = footprint.unreadable_numbers;
    return hollow;
}

namespace {

bool fillSymbol(const QJsonObject &cad, const QString &componentId, SymbolData &symbol,
                QString *error)
{
    const QSharedPointer<SymbolData> fresh = EasyedaImporter::importSymbolData(cad);
    if (!fresh) {
        if (error != nullptr)
            *error = importFailure(componentId, true);
        return false;
    }
    SymbolData full = *fresh;
    full.info = symbol.info;
    full.bbox = symbol.bbox;
    symbol = std::move(full);
    return true;
}

bool fillFootprint(const QJsonObject &cad, const QString &componentId, FootprintData &footprint,
                   QString *error)
{
    const QSharedPointer<FootprintData> fresh = EasyedaImporter::importFootprintData(cad);
    if (!fresh) {
        if (error != nullptr)
            *error = importFailure(componentId, false);
        return false;
    }
    FootprintData full = *fresh;
    full.info = footprint.info;
    full.bbox = footprint.bbox;
    full.model_3d = footprint.model_3d;
    full.validation_errors = footprint.validation_errors;
    footprint = std::move(full);
    return true;
}

} // namespace

bool PartGeometry::restorePart(const ComponentData &source, SymbolData *symbol,
                               FootprintData *footprint, QString *error)
{
    if (!source.parkedGeometry || (symbol == nullptr && footprint == nullptr))
        return true;
    // Only one half wanted: the other one is left unparsed.
    const QByteArray unused = footprint == nullptr ? QByteArrayLiteral("packageDetail")
                              : symbol == nullptr  ? QByteArrayLiteral("dataStr")
                                                   : QByteArray();
    QJsonObject cad;
    if (!readParkedCad(*source.parkedGeometry, unused, &cad, error))
        return false;
    const QString &id = source.parkedGeometry->componentId;
    return (symbol == nullptr || fillSymbol(cad, id, *symbol, error)) &&
           (footprint == nullptr || fillFootprint(cad, id, *footprint, error));
}

bool PartGeometry::restoreSymbol(const ComponentData &source, SymbolData &symbol, QString *error)
{
    return restorePart(source, &symbol, nullptr, error);
}

bool PartGeometry::restoreFootprint(const ComponentData &source, FootprintData &footprint,
                                    QString *error)
{
    return restorePart(source, nullptr, &footprint, error);
}

bool PartGeometry::restored(const ComponentData &source, ComponentData &full, QString *error)
{
    full = source;
    if (!source.parkedGeometry)
        return true;
    SymbolData symbol = source.symbolData ? *source.symbolData : SymbolData();
    FootprintData footprint = source.footprintData ? *source.footprintData : FootprintData();
    if (!restorePart(source, source.symbolData ? &symbol : nullptr,
                     source.footprintData ? &footprint : nullptr, error))
        return false;
    full.parkedGeometry.reset();
    if (source.symbolData)
        full.symbolData = QSharedPointer<SymbolData>::create(std::move(symbol));
    if (source.footprintData)
        full.footprintData = QSharedPointer<FootprintData>::create(std::move(footprint));
    return true;
}

QStringList PartGeometry::symbolDiagnostics(const ComponentData &record)
{
    if (record.parkedGeometry)
        return record.parkedGeometry->symbolDiagnostics;
    return record.symbolData ? record.symbolData->validate() : QStringList();
}

} // namespace Corvane
