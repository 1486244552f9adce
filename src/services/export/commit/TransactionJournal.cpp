#include "services/export/commit/TransactionJournal.h"

#include "services/export/commit/FileMoves.h"
#include "utils/CheckedFileWrite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace Corvane {

QJsonObject TransactionJournal::toJson(const QString &transactionId, const QString &outputRoot,
                                       const QList<TransactionEntry> &entries, bool committed,
                                       bool rolledBack)
{
    QJsonArray array;
    for (const TransactionEntry &entry : entries) {
        QJsonObject item{{QStringLiteral("backupPath"), entry.backupPath},
                         {QStringLiteral("existedBefore"), entry.existedBefore},
                         {QStringLiteral("finalPath"), entry.finalPath},
                         {QStringLiteral("isDirectory"), entry.isDirectory},
                         {QStringLiteral("stagedInode"), QString::number(entry.stagedInode)},
                         {QStringLiteral("tempPath"), entry.tempPath}};
        if (!entry.newFingerprint.isEmpty())
            item.insert(QStringLiteral("newFingerprint"), entry.newFingerprint);
        if (!entry.oldFingerprint.isEmpty())
            item.insert(QStringLiteral("oldFingerprint"), entry.oldFingerprint);
        if (!entry.library.isEmpty())
            item.insert(QStringLiteral("library"), entry.library);
        array.append(item);
    }
    QJsonObject object{
        {QStringLiteral("appVersion"), QCoreApplication::applicationVersion()},
        {QStringLiteral("committed"), committed},
        {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("entries"), array},
        {QStringLiteral("outputRoot"), outputRoot},
        {QStringLiteral("transactionId"), transactionId}};
    if (rolledBack)
        object.insert(QStringLiteral("rolledBack"), true);
    return object;
}

bool TransactionJournal::save(const QString &path, const QJsonObject &object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "TransactionJournal: Failed to write manifest:" << path << file.errorString();
        return false;
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QString reason;
    bool written = CheckedFileWrite::writeAll(file, bytes);
    if (!written) {
        reason = CheckedFileWrite::reasonOf(file);
        file.cancelWriting();
        file.commit();
    } else {
        written = CheckedFileWrite::commit(file, &reason);
    }
    if (!written) {
        qWarning() << "TransactionJournal: Failed to write manifest:" << path << reason;
        FileMoves::setLastError(reason);
        return false;
    }
    // The file's content is on disk (QSaveFile syncs it); its name is once its folder is.
    FileMoves::syncFolder(QFileInfo(path).path());
    return true;
}

TransactionJournal TransactionJournal::load(const QString &path, bool *readable)
{
    TransactionJournal manifest;
    QFile file(path);
    *readable = file.open(QIODevice::ReadOnly);
    if (!*readable) {
        qWarning() << "TransactionJournal: Failed to read manifest:" << path << file.errorString();
        return manifest;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    manifest.transactionId = object.value(QStringLiteral("transactionId")).toString();
    manifest.outputRoot = object.value(QStringLiteral("outputRoot")).toString();
    manifest.committed = object.value(QStringLiteral("committed")).toBool();
    manifest.rolledBack = object.value(QStringLiteral("rolledBack")).toBool();
    manifest.setDir = object.value(QStringLiteral("setDir")).toString();
    manifest.notice = object.value(QStringLiteral("notice")).toString();
    manifest.recoveryBegun = object.value(QStringLiteral("recoveryBegun")).toBool();
    const QJsonArray entries = object.value(QStringLiteral("entries")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject item = value.toObject();
        TransactionEntry entry;
        entry.finalPath = item.value(QStringLiteral("finalPath")).toString();
        entry.backupPath = item.value(QStringLiteral("backupPath")).toString();
        entry.tempPath = item.value(QStringLiteral("tempPath")).toString();
        entry.isDirectory = item.value(QStringLiteral("isDirectory")).toBool();
        entry.existedBefore = item.value(QStringLiteral("existedBefore")).toBool();
        entry.stagedInode = item.value(QStringLiteral("stagedInode")).toString().toULongLong();
        entry.newFingerprint = item.value(QStringLiteral("newFingerprint")).toString();
        entry.oldFingerprint = item.value(QStringLiteral("oldFingerprint")).toString();
        // Only a folder the entry lies in counts as its library.
        const QString library = item.value(QStringLiteral("library")).toString();
        if (!library.isEmpty() && entry.finalPath.startsWith(library + QLatin1Char('/')))
            entry.library = library;
        manifest.entries.append(entry);
    }
    return manifest;
}

bool TransactionJournal::keepNotice(const QString &path, const QString &notice)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    object.insert(QStringLiteral("notice"), notice);
    return save(path, object);
}

void TransactionJournal::markRecoveryBegun(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    if (object.value(QStringLiteral("recoveryBegun")).toBool())
        return;
    object.insert(QStringLiteral("recoveryBegun"), true);
    save(path, object);
}

void TransactionJournal::dropNotice(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    object.remove(QStringLiteral("notice"));
    save(path, object);
}

bool TransactionJournal::writeManifest(const QString &path, const QString &transactionId,
                                       const QString &outputRoot,
                                       const QList<TransactionEntry> &entries, bool committed)
{
    return save(path, toJson(transactionId, outputRoot, entries, committed, false));
}

QList<TransactionEntry> TransactionJournal::readManifest(const QString &path, bool *committed)
{
    bool readable = false;
    const TransactionJournal manifest = load(path, &readable);
    if (readable && committed != nullptr)
        *committed = manifest.committed;
    return manifest.entries;
}

} // namespace Corvane
