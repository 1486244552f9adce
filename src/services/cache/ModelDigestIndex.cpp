#include "services/cache/ModelDigestIndex.h"

#include "services/cache/CacheValidators.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace Corvane {

namespace {

QJsonObject readRecords(const QString &path)
{
    QFile file(path);
    QJsonObject records;
    if (file.open(QIODevice::ReadOnly))
        parseJsonObject(file.readAll(), &records);
    return records;
}

} // namespace

QString ModelDigestIndex::fileName()
{
    return QStringLiteral(".corvane-model3d-digests.json");
}

ModelDigestIndex::Record ModelDigestIndex::recordOf(const QByteArray &bytes)
{
    return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

QString ModelDigestIndex::indexPath(const QString &modelFolder)
{
    return QDir(modelFolder).filePath(fileName());
}

ModelDigestIndex::Verdict ModelDigestIndex::check(const QString &modelPath, const QByteArray &bytes)
{
    const QFileInfo model(modelPath);
    const QJsonValue stored = readRecords(indexPath(model.absolutePath())).value(model.fileName());
    if (!stored.isObject())
        return Verdict::Unrecorded;
    const QJsonObject record = stored.toObject();
    // The size first: a cut or padded copy is told without hashing it.
    if (record.value(QLatin1String("size")).toDouble(-1) != double(bytes.size()))
        return Verdict::Differs;
    return record.value(QLatin1String("sha256")).toString().toLatin1() == recordOf(bytes).sha256
               ? Verdict::Matches
               : Verdict::Differs;
}

QByteArray ModelDigestIndex::updated(const QString &modelFolder,
                                     const QHash<QString, Record> &records)
{
    QJsonObject all = readRecords(indexPath(modelFolder));
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        QJsonObject record;
        record.insert(QStringLiteral("size"), double(it->size));
        record.insert(QStringLiteral("sha256"), QString::fromLatin1(it->sha256));
        all.insert(it.key(), record);
    }
    // QJsonObject keeps its keys sorted: the same records always give the same bytes.
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}

} // namespace Corvane
