#include "services/export/PartScratchFolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace Corvane {

namespace {

constexpr int kNameLength = 6;
constexpr int kAttempts = 16;
const QString kLockSuffix = QStringLiteral(".lock");

QString parentOrTemp(const QString &parent)
{
    return parent.isEmpty() ? QDir::tempPath() : parent;
}

QString randomName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = PartScratchFolder::kPrefix;
    for (int i = 0; i < kNameLength; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// Removes `path` when it is a folder (a link in its place only loses the link).
bool removeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    return !info.exists() || QDir(path).removeRecursively();
}

} // namespace

const QString PartScratchFolder::kPrefix = QStringLiteral("corvane-parts-");

PartScratchFolder::PartScratchFolder(const QString &parent)
{
    const QDir folder(parentOrTemp(parent));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString path = folder.filePath(randomName());
        // The lock first: while it is there, no start-up takes the folder for a dead run's.
        auto lock = std::make_unique<QLockFile>(path + kLockSuffix);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (lock->error() != QLockFile::LockFailedError)
                break; // the temp folder cannot be written
            continue;  // the name of a live run
        }
        // A stale lock taken over: what its run left goes first.
        if (!removeFolder(path))
            continue;
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            continue;
        m_lock = std::move(lock);
        m_path = path;
        return;
    }
    qWarning() << "PartScratchFolder: Cannot make a scratch folder in" << folder.path();
}

PartScratchFolder::~PartScratchFolder()
{
    if (!m_lock)
        return;
    if (!removeFolder(m_path))
        qWarning() << "PartScratchFolder: Cannot remove" << m_path;
    m_lock->unlock();
}

QString PartScratchFolder::filePath(const QString &name) const
{
    return m_path.isEmpty() ? QString() : QDir(m_path).filePath(name);
}

int PartScratchFolder::removeDeadFolders(const QString &parent)
{
    static const QRegularExpression form(
        QStringLiteral("^corvane-parts-[A-Za-z0-9]{%1}$").arg(kNameLength));
    const QDir folder(parentOrTemp(parent));
    // The folders, and the locks a run left without its folder.
    QSet<QString> names;
    const QStringList entries =
        folder.entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Files | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    for (QString name : entries) {
        if (name.endsWith(kLockSuffix))
            name.chop(kLockSuffix.size());
        if (form.match(name).hasMatch())
            names.insert(name);
    }
    int removed = 0;
    for (const QString &name : std::as_const(names)) {
        const QString path = folder.filePath(name);
        const QFileInfo info(path);
        if (info.exists() && !info.isDir() && !info.isSymLink())
            continue; // a file of that name is no folder of a run
        // A live run holds its lock; one whose process ended left a stale lock, which
        // QLockFile takes over, and a folder without a lock has no run at all.
        QLockFile lock(path + kLockSuffix);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        if (info.exists() || info.isSymLink()) {
            if (removeFolder(path)) {
                ++removed;
                qInfo() << "PartScratchFolder: Removed the scratch folder of a run that ended:"
                        << path;
            } else {
                qWarning() << "PartScratchFolder: Cannot remove the scratch folder of a run that "
                              "ended:"
                           << path;
            }
        }
        lock.unlock();
    }
    return removed;
}

} // namespace Corvane
