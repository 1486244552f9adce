#include "services/export/commit/FinishedSetSummary.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>

namespace Corvane {

namespace {

constexpr int kFormatVersion = 1;
// Far more than three days of runs: a file beyond it is not this program's.
constexpr qint64 kLargestSummaryBytes = 64 * 1024 * 1024;

} // namespace

const QString FinishedSetSummary::kFileName = QStringLiteral(".finished-sets.json");

FinishedSetSummary FinishedSetSummary::load(const QString &backupRoot)
{
    FinishedSetSummary summary;
    QFile file(QDir(backupRoot).filePath(kFileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestSummaryBytes)
        return summary;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError ||
        root.value(QStringLiteral("version")).toInt() != kFormatVersion) {
        qInfo().noquote() << "FinishedSetSummary: Cannot read" << file.fileName()
                          << "; the backup sets are read again";
        // Rewritten at the end of this start.
        summary.m_changed = true;
        return summary;
    }
    const QJsonObject sets = root.value(QStringLiteral("sets")).toObject();
    summary.m_entries.reserve(sets.size());
    for (auto it = sets.constBegin(); it != sets.constEnd(); ++it) {
        const QJsonObject set = it.value().toObject();
        Entry entry;
        entry.number = qint64(set.value(QStringLiteral("number")).toDouble());
        const QJsonArray targets = set.value(QStringLiteral("targets")).toArray();
        entry.targets.reserve(targets.size());
        for (const QJsonValue &target : targets)
            entry.targets.append(target.toString());
        // A set's name is a single folder name; anything else is not an entry of ours.
        if (it.key().isEmpty() || it.key().contains(QLatin1Char('/')) || entry.number < 0 ||
            entry.targets.contains(QString())) {
            summary.m_changed = true;
            continue;
        }
        summary.m_entries.insert(it.key(), entry);
    }
    return summary;
}

const FinishedSetSummary::Entry *FinishedSetSummary::find(const QString &setName) const
{
    const auto it = m_entries.constFind(setName);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

void FinishedSetSummary::insert(const QString &setName, const Entry &entry)
{
    m_entries.insert(setName, entry);
    m_changed = true;
}

void FinishedSetSummary::keepOnly(const QStringList &setNames)
{
    const QSet<QString> kept(setNames.cbegin(), setNames.cend());
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        it = m_entries.erase(it);
        m_changed = true;
    }
}

bool FinishedSetSummary::saveIfChanged(const QString &backupRoot)
{
    if (!m_changed)
        return true;
    QJsonObject sets;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        sets.insert(it.key(), QJsonObject{{QStringLiteral("number"), double(it.value().number)},
                                          {QStringLiteral("targets"),
                                           QJsonArray::fromStringList(it.value().targets)}});
    }
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("version"), kFormatVersion},
                                                      {QStringLiteral("sets"), sets}})
                                .toJson(QJsonDocument::Compact);
    const QString path = QDir(backupRoot).filePath(kFileName);
    const QString written = path + QStringLiteral(".new");
    QFile file(written);
    // Not synced: a summary lost in a crash only makes the next start read the sets again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
        !file.flush()) {
        qWarning().noquote() << "FinishedSetSummary: Cannot write" << written << ":"
                             << file.errorString();
        file.close();
        file.remove();
        return false;
    }
    file.close();
    // rename(2) replaces the old summary in one step.
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) !=
        0) {
        qWarning().noquote() << "FinishedSetSummary: Cannot replace" << path;
        QFile::remove(written);
        return false;
    }
    m_changed = false;
    return true;
}

} // namespace Corvane
