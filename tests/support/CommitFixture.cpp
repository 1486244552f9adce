/*
 * Builds on disk the states a commit or its recovery can meet: staged files, backup sets of a
 * chosen age and commits cut off midway. setUpRoots() has to run before path() is used, as it
 * makes the temporary folder that the output root lies in. It also redirects the backup root,
 * which resetCommitHooks() clears again together with the other test settings.
 */
#include "support/CommitFixture.h"

#include "services/export/TempFileManager.h"
#include "services/export/commit/BackupSetOrder.h"
#include "services/export/commit/CommitCheckpoints.h"
#include "services/export/commit/CommitPaths.h"
#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "services/export/commit/TransactionJournal.h"
#include "services/export/commit/TransactionRecovery.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utime.h>

namespace Corvane::Test {

// Newest modification time first, so setModificationTime() on a set changes its place in the list.
QStringList CommitFixture::backupSets(const QString &root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
}

bool CommitFixture::setModificationTime(const QString &path, const QDateTime &time)
{
    // Holds whole seconds: two times that differ only in milliseconds end up equal.
    utimbuf times;
    times.actime = time.toSecsSinceEpoch();
    times.modtime = time.toSecsSinceEpoch();
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

QString CommitFixture::setMadeAt(const QDateTime &time, const QString &suffix)
{
    return time.toUTC().toString("yyyyMMddTHHmmsszzz") + "Z_" + suffix;
}

QString CommitFixture::ageSet(const QString &root, const QString &name, const QDateTime &time)
{
    // The time stamp takes 18 characters and "Z_" two more, so mid(20) keeps just the suffix of
    // the old name.
    const QString aged = setMadeAt(time, name.mid(20));
    if (!QDir(root).rename(name, aged))
        return QString();
    // Made in an earlier boot that the root's starts saw run for long after: for as long as
    // the time passed since `time` (sets are aged by the running clock).
    const QString manifestPath = QDir(root).filePath(aged + "/manifest.json");
    // A set without a manifest is aged by its name alone.
    if (!QFileInfo::exists(manifestPath))
        return aged;
    constexpr qint64 kEarlierBootMs = qint64(400) * 24 * 3600 * 1000;
    const QString earlierBoot = QStringLiteral("earlier-boot-of-the-test");
    bool readable = false;
    TransactionJournal manifest = TransactionJournal::load(manifestPath, &readable);
    // Places the set inside a boot 400 days long: one aged by 30 days was made at day 370, which
    // leaves 30 days of running clock after it. A time more than 400 days back would give a
    // negative position.
    manifest.madeIn = {earlierBoot, kEarlierBootMs - time.msecsTo(QDateTime::currentDateTimeUtc())};
    // On failure here the folder already has its new name, though the result is empty.
    if (!readable || !manifest.save(manifestPath))
        return QString();
    const QString bootsPath = QDir(root).filePath(".boots");
    QByteArray boots = BackupSetOrder::toText({earlierBoot, kEarlierBootMs}).toLatin1() + '\n';
    // Keeps the lines of other boots but drops an earlier one of this boot, so that ageing several
    // sets leaves a single line for it.
    for (const QByteArray &line : readFile(bootsPath).split('\n')) {
        if (!line.isEmpty() && !line.startsWith(earlierBoot.toLatin1()))
            boots += line + '\n';
    }
    return writeFile(bootsPath, boots) ? aged : QString();
}

QString CommitFixture::stagedFile(TempFileManager &manager, const QString &name,
                                  const QByteArray &content)
{
    const QString path = manager.createSymbolTempPath(name, QString());
    if (path.isEmpty() || !writeFile(path, content))
        return QString();
    return path;
}

bool CommitFixture::setUpRoots()
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return false;
    m_root = QDir(m_dir->path()).filePath("out");
    // Only named here, not created, unlike the output root.
    m_backups = QDir(m_dir->path()).filePath("backups");
    if (!QDir().mkpath(m_root))
        return false;
    CommitPaths::setBackupRootForTesting(m_backups);
    return true;
}

void CommitFixture::resetCommitHooks()
{
    CommitPaths::setBackupRootForTesting(QString());
    FileMoves::setForceCopyForTesting(false);
    FileMoves::setExchangeUnavailableForTesting(false);
    CommitCheckpoints::setForTesting({});
    TransactionRecovery::setLiveCommitWaitForTesting(-1);
}

QString CommitFixture::path(const QString &relative) const
{
    return QDir(m_root).filePath(relative);
}

// Takes the entries by value to fill in missing fingerprints. Those are read from the files as
// they are now, so call this while tempPath holds the new content and finalPath the old, or pass
// the fingerprints in.
bool CommitFixture::leaveInterruptedCommit(const QString &setDir, const QString &outputRoot,
                                           QList<TransactionEntry> entries, bool journalBeside)
{
    TransactionJournal journal;
    journal.transactionId = QFileInfo(setDir).fileName();
    journal.outputRoot = QDir::cleanPath(outputRoot);
    journal.setDir = setDir;
    for (TransactionEntry &entry : entries) {
        if (entry.newFingerprint.isEmpty())
            entry.newFingerprint = ContentFingerprint::of(entry.tempPath);
        if (entry.existedBefore && entry.oldFingerprint.isEmpty())
            entry.oldFingerprint = ContentFingerprint::of(entry.finalPath);
    }
    journal.entries = entries;
    if (!QDir().mkpath(setDir) || !journal.save(setDir + QStringLiteral("/manifest.json")))
        return false;
    if (!journalBeside)
        return true;
    // The same journal is saved a second time, in the folder CommitPaths derives from the output
    // root and the set.
    const QString beside = CommitPaths::besideFolder(journal.outputRoot, setDir);
    return QDir().mkpath(beside) && journal.save(beside + QStringLiteral("/journal.json"));
}

} // namespace Corvane::Test
