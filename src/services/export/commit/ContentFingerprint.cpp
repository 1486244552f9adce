#include "services/export/commit/ContentFingerprint.h"

#include "services/export/commit/FileMoves.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace Corvane {

namespace {

// One line per entry of a tree for its fingerprint: kind, path below the root, and for a file
// its size and content hash, for a link its target. False when a file cannot be read.
bool describeTreeEntry(const QString &path, const QString &relative, QStringList *lines)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        std::error_code error;
        const std::filesystem::path target =
            std::filesystem::read_symlink(FileMoves::fsPath(path), error);
        lines->append(QStringLiteral("l ") + relative + QLatin1Char(' ') +
                      QString::fromStdString(target.string()));
        return !error;
    }
    if (info.isDir()) {
        lines->append(QStringLiteral("d ") + relative);
        bool ok = true;
        const QStringList names = QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const QString below = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
            ok = describeTreeEntry(path + QLatin1Char('/') + name, below, lines) && ok;
        }
        return ok;
    }
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return false;
    lines->append(QStringLiteral("f %1 %2 %3")
                      .arg(relative)
                      .arg(file.size())
                      .arg(QString::fromLatin1(hash.result().toHex())));
    return true;
}

} // namespace

QString ContentFingerprint::of(const QString &path)
{
    if (path.isEmpty() || !FileMoves::occupied(path))
        return QString();
    QStringList lines;
    if (!describeTreeEntry(path, QString(), &lines)) {
        // Unreadable content is never taken for any other.
        return QStringLiteral("unreadable:") +
               QString::number(QRandomGenerator::global()->generate64(), 16);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &line : std::as_const(lines)) {
        hash.addData(line.toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return QStringLiteral("sha256:") + QString::fromLatin1(hash.result().toHex());
}

bool ContentFingerprint::holds(const QString &path, const QString &fingerprint)
{
    return !fingerprint.isEmpty() && of(path) == fingerprint;
}

} // namespace Corvane
