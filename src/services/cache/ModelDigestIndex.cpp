#include "services/cache/ModelDigestIndex.h"

#include "core/logging/Logger.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheValidators.h"
#include "utils/AtomicFileWriter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include <cerrno>
#include <unistd.h>

namespace Corvane {

namespace {

const QLatin1String kRecordSuffix(".digest");

// A record as the cache writes it: a size and 64 lower-case hex digits; false for anything else.
bool parseRecord(const QJsonValue &value, ModelDigestIndex::Record *record)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    const QJsonValue size = object.value(QLatin1String("size"));
    const QByteArray digest = object.value(QLatin1String("sha256")).toString().toLatin1();
    if (!size.isDouble() || size.toDouble() < 0 || digest.size() != 64)
        return false;
    for (const char c : digest) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    record->size = qint64(size.toDouble());
    if (double(record->size) != size.toDouble())
        return false;
    record->sha256 = digest;
    return true;
}

// A name the shared file may give a record: a model file directly in the folder.
bool isModelFileName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           CacheSafety::hasModelFileSuffix(name);
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Puts the written file `temp` in place as `target` unless something is there already: a
// record another writer put in place is never replaced. The temporary file goes either way.
void placeIfAbsent(const QString &temp, const QString &target)
{
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(target);
    if (::link(from.constData(), to.constData()) != 0 && errno != EEXIST && !entryExists(target))
        ::rename(from.constData(), to.constData()); // a file system without hard links
    ::unlink(from.constData());
}

} // namespace

QString ModelDigestIndex::recordPath(const QString &modelPath)
{
    return modelPath + kRecordSuffix;
}

bool ModelDigestIndex::isRecordFileName(const QString &fileName)
{
    return fileName.endsWith(kRecordSuffix) &&
           isModelFileName(fileName.chopped(kRecordSuffix.size()));
}

QString ModelDigestIndex::sharedFileName()
{
    return QStringLiteral(".corvane-model3d-digests.json");
}

ModelDigestIndex::Record ModelDigestIndex::recordOf(const QByteArray &bytes)
{
    return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

QByteArray ModelDigestIndex::recordBytes(const Record &record)
{
    const QJsonObject object{{QStringLiteral("size"), double(record.size)},
                             {QStringLiteral("sha256"), QString::fromLatin1(record.sha256)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

ModelDigestIndex::Verdict ModelDigestIndex::check(const QString &modelPath, const QByteArray &bytes)
{
    const RegularFileRead file = CacheFileReader::read(recordPath(modelPath));
    if (file.outcome == RegularFileRead::Outcome::Missing)
        return Verdict::Unrecorded;
    QJsonObject object;
    Record record;
    const bool readable = file.ok() && parseJsonObject(file.bytes, &object) &&
                          parseRecord(QJsonValue(object), &record);
    if (!readable) {
        CORVANE_LOG_WARN(Core,
                         QStringLiteral("The digest record of a cached 3D model is "
                                        "unreadable, so the model is not trusted: {}"),
                         recordPath(modelPath));
        return Verdict::Differs;
    }
    // The size first: a cut or padded copy is told without hashing it.
    if (record.size != bytes.size())
        return Verdict::Differs;
    return record.sha256 == recordOf(bytes).sha256 ? Verdict::Matches : Verdict::Differs;
}

bool ModelDigestIndex::holds(const QString &modelPath, const QByteArray &bytes)
{
    const QFileInfo model(modelPath);
    if (!model.isFile() || model.isSymLink() || model.size() != bytes.size())
        return false;
    QByteArray stored;
    return CacheFileReader::readWhole(modelPath, &stored) && stored == bytes &&
           check(modelPath, bytes) == Verdict::Matches;
}

void ModelDigestIndex::adoptSharedRecords(const QString &modelFolder)
{
    const QString shared = QDir(modelFolder).filePath(sharedFileName());
    const QFileInfo seen(shared);
    if (!seen.exists() && !seen.isSymLink())
        return;
    // A FIFO, a device or a link is refused at once (and stays: it is no file of the cache's).
    const RegularFileRead file = CacheFileReader::read(shared);
    if (!file.ok())
        return;
    QJsonObject records;
    if (!parseJsonObject(file.bytes, &records))
        CORVANE_LOG_WARN(Core,
                         QStringLiteral("The model digest records of an earlier version are "
                                        "unreadable; their models stay unverified: {}"),
                         shared);

    // Every record file is written first, then one sync carries them all, and only then do
    // they take their names.
    QList<QPair<QString, QString>> written; // temporary file, record file
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        Record record;
        if (!isModelFileName(it.key()) || !parseRecord(it.value(), &record))
            continue;
        const QString model = QDir(modelFolder).filePath(it.key());
        const QString target = recordPath(model);
        const QFileInfo modelInfo(model);
        if (!modelInfo.isFile() || modelInfo.isSymLink() || entryExists(target))
            continue;
        const QString temp = AtomicFileWriter::makeTempPath(
            modelFolder, QLatin1Char('.') + QFileInfo(target).fileName(), QStringLiteral(".tmp"));
        QFile out(temp);
        const QByteArray bytes = recordBytes(record);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        const bool complete = out.write(bytes) == bytes.size() && out.flush();
        out.close();
        if (complete && out.error() == QFileDevice::NoError)
            written.append({temp, target});
        else
            QFile::remove(temp);
    }
    if (!written.isEmpty() && !AtomicFileWriter::syncFileSystem(modelFolder)) {
        for (auto it = written.begin(); it != written.end();) {
            if (AtomicFileWriter::syncToDisk(it->first, false)) {
                ++it;
            } else {
                QFile::remove(it->first);
                it = written.erase(it);
            }
        }
    }
    for (const auto &[temp, target] : std::as_const(written))
        placeIfAbsent(temp, target);
    if (!written.isEmpty())
        AtomicFileWriter::syncToDisk(modelFolder, true);

    // The shared file goes once its records are in place, unless an earlier version has added
    // to it meanwhile (its new records are adopted next time).
    const QFileInfo now(shared);
    if (now.size() != seen.size() || now.lastModified() != seen.lastModified())
        return;
    QString error;
    if (CacheSafety::moveToTrash(shared, &error))
        CORVANE_LOG_INFO(Core,
                         QStringLiteral("Gave {} 3D models the digest records an earlier "
                                        "version kept in {}, now in the trash"),
                         written.size(), shared);
    else
        CORVANE_LOG_WARN(Core,
                         QStringLiteral("Gave {} 3D models their digest records, but could not "
                                        "move {} to the trash: {}"),
                         written.size(), shared, error);
}

} // namespace Corvane
