#include "services/export/commit/RecoveryReport.h"

#include "services/export/commit/CommitPaths.h"

namespace Corvane {

bool RecoveryReport::worthANotice() const
{
    return diedInCommit || changedAnything || !finished.isEmpty() || !changed.isEmpty() ||
           !removed.isEmpty() || !failed.isEmpty();
}

QString RecoveryReport::notice(const QString &outputRoot) const
{
    const auto libraryOf = [&outputRoot](const QString &path) {
        if (!CommitPaths::isInside(path, outputRoot))
            return CommitPaths::native(path);
        const QString below = path.mid(outputRoot.size() + 1);
        return CommitPaths::native(outputRoot + QLatin1Char('/') +
                                   below.section(QLatin1Char('/'), 0, 0));
    };
    const auto summary = [&](const QStringList &paths) {
        QStringList libraries;
        for (const QString &path : paths) {
            const QString library = libraryOf(path);
            if (!libraries.contains(library))
                libraries.append(library);
        }
        return QStringLiteral("%1 (%2 %3)")
            .arg(libraries.join(QStringLiteral(", ")))
            .arg(paths.size())
            .arg(paths.size() == 1 ? QStringLiteral("path") : QStringLiteral("paths"));
    };
    // Each path left as it was found, with where the run's content and the earlier content are.
    const auto described = [](const QList<Left> &paths) {
        QStringList lines;
        for (const Left &left : paths) {
            QStringList kept;
            if (!left.runVersion.isEmpty())
                kept.append(QStringLiteral("the conversion's version is kept for three days in %1")
                                .arg(CommitPaths::native(left.runVersion)));
            if (!left.previous.isEmpty())
                kept.append(QStringLiteral("the content from before the conversion is kept for "
                                           "three days in %1")
                                .arg(CommitPaths::native(left.previous)));
            lines.append(kept.isEmpty()
                             ? CommitPaths::native(left.path)
                             : QStringLiteral("%1 (%2)").arg(CommitPaths::native(left.path),
                                                             kept.join(QStringLiteral("; "))));
        }
        return lines.join(QStringLiteral("; "));
    };
    QString text =
        QStringLiteral("A conversion into %1 was interrupted; it was finished at this start")
            .arg(CommitPaths::native(outputRoot));
    if (!finished.isEmpty())
        text += QStringLiteral(": %1 now hold what it wrote").arg(summary(finished));
    else if (!inPlace.isEmpty())
        text += QStringLiteral(": %1 hold what it wrote").arg(summary(inPlace));
    if (!replaced.isEmpty()) {
        QStringList kept;
        for (const QString &path : replaced)
            kept.append(CommitPaths::native(path));
        text += QStringLiteral(". What they held before is kept for three days in %1")
                    .arg(kept.join(QStringLiteral(", ")));
    }
    if (!changed.isEmpty())
        text += QStringLiteral(". Left as you had them, because they changed after the "
                               "interruption: %1")
                    .arg(described(changed));
    if (!removed.isEmpty())
        text += QStringLiteral(". Removed after the interruption, and left so: %1")
                    .arg(described(removed));
    if (!failed.isEmpty())
        text += QStringLiteral(". Could not be finished: %1").arg(described(failed));
    return text;
}

QString RecoveryReport::untouchedNotice(const QString &outputRoot, const QString &journalPath,
                                        const QString &reason)
{
    return QStringLiteral("A conversion into %1 was interrupted and could not be finished (%2); "
                          "nothing of it was changed, and its record is kept in %3")
        .arg(CommitPaths::native(outputRoot), reason, CommitPaths::native(journalPath));
}

} // namespace Corvane
