#include "services/export/commit/FinishedSetSummary.h"

#include "utils/CheckedFileWrite.h"
#include "utils/RegularFileRead.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>

#include <limits>

namespace Corvane {

namespace {

// A line per set: its name, number, running time when made ("-": not known) and targets,
// separated by tabs; a last line says the file is whole. A tab, a line break or a percent sign
// inside a path is written as %09, %0A, %0D or %25. The summary of an earlier version (1) has
// no running times: its sets were made by that version, which recorded none.
const QByteArray kFirstLine = CORVANE_FOR_DATA(QByteArrayLiteral("corvane finished backup sets 2"));
const QByteArray kFirstLineWithoutTimes =
    CORVANE_FOR_DATA(QByteArrayLiteral("corvane finished backup sets 1"));
const QByteArray kLastLine = QByteArrayLiteral("end");
// Far more than three days of runs: a file beyond it is not this program's.
constexpr qint64 kLargestSummaryBytes = 64 * 1024 * 1024;

QByteArray encodedField(const QString &text)
{
    QByteArray field = text.toUtf8();
    if (field.contains('%') || field.contains('\t') || field.contains('\n') ||
        field.contains('\r')) {
        field.replace("%", "%25").replace("\t", "%09").replace("\n", "%0A").replace("\r", "%0D");
    }
    return field;
}

QString decodedField(QByteArrayView field)
{
    if (!field.contains('%'))
        return QString::fromUtf8(field);
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field.toByteArray()));
}

} // namespace

const QString FinishedSetSummary::kFileName = QStringLiteral(".finished-sets");

FinishedSetSummary FinishedSetSummary::load(const QString &backupRoot)
{
    FinishedSetSummary summary;
    // Without a wait on a FIFO or a device in its place (refused as a file that is not there).
    const QString path = QDir(backupRoot).filePath(kFileName);
    QFile file;
    if (!RegularFileRead::open(path, std::numeric_limits<qint64>::max(), &file,
                               RegularFileRead::Links::Follow)
             .ok())
        return summary;
    const QByteArray text = file.size() <= kLargestSummaryBytes ? file.readAll() : QByteArray();
    const auto unreadable = [&] {
        qInfo().noquote() << QStringLiteral("FinishedSetSummary: Cannot read %1; the backup sets "
                                            "are read again")
                                 .arg(path);
        FinishedSetSummary empty;
        // Rewritten at the end of this start.
        empty.m_changed = true;
        return empty;
    };
    const QByteArrayView whole(text);
    const bool withTimes = whole.startsWith(kFirstLine + '\n');
    if ((!withTimes && !whole.startsWith(kFirstLineWithoutTimes + '\n')) ||
        !whole.endsWith('\n' + kLastLine + '\n'))
        return unreadable();
    // Both first lines are of one length.
    const QByteArrayView lines = whole.sliced(
        kFirstLine.size() + 1, whole.size() - kFirstLine.size() - kLastLine.size() - 2);
    const qsizetype firstTarget = withTimes ? 3 : 2;
    qsizetype from = 0;
    while (from < lines.size()) {
        qsizetype end = lines.indexOf('\n', from);
        if (end < 0)
            end = lines.size();
        const QByteArrayView line = lines.sliced(from, end - from);
        from = end + 1;
        QList<QByteArrayView> fields;
        qsizetype fieldFrom = 0;
        for (;;) {
            const qsizetype tab = line.indexOf('\t', fieldFrom);
            fields.append(line.sliced(fieldFrom, (tab < 0 ? line.size() : tab) - fieldFrom));
            if (tab < 0)
                break;
            fieldFrom = tab + 1;
        }
        bool numbered = false;
        Entry entry;
        entry.number = fields.size() >= firstTarget ? fields.at(1).toLongLong(&numbered) : -1;
        const QString name = decodedField(fields.first());
        // A set's name is a single folder name; anything else is not an entry of ours.
        if (!numbered || entry.number < 0 || name.isEmpty() || name.contains(QLatin1Char('/')))
            return unreadable();
        if (withTimes && fields.at(2) != "-") {
            entry.made = BackupSetOrder::uptimeFromText(QString::fromLatin1(fields.at(2)));
            if (!entry.made.isKnown())
                return unreadable();
        }
        for (qsizetype i = firstTarget; i < fields.size(); ++i) {
            if (fields.at(i).isEmpty())
                return unreadable();
            entry.targets.append(decodedField(fields.at(i)));
        }
        summary.m_entries.insert(name, entry);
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
    QByteArray text = kFirstLine + '\n';
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const Entry &entry = it.value();
        text += encodedField(it.key()) + '\t' + QByteArray::number(entry.number) + '\t' +
                (entry.made.isKnown() ? BackupSetOrder::toText(entry.made).toLatin1()
                                      : QByteArrayLiteral("-"));
        for (const QString &target : it.value().targets)
            text += '\t' + encodedField(target);
        text += '\n';
    }
    text += kLastLine + '\n';
    const QString path = QDir(backupRoot).filePath(kFileName);
    // Not synced: a summary lost in a crash only makes the next start read the sets again.
    QString reason;
    if (!CheckedFileWrite::replaceWithoutSync(path, text, &reason)) {
        qWarning().noquote()
            << QStringLiteral("FinishedSetSummary: Cannot write %1: %2").arg(path, reason);
        return false;
    }
    m_changed = false;
    return true;
}

} // namespace Corvane
