#include "services/export/ExportPathText.h"

#include "services/export/PartScratchFolder.h"

#include <QDir>
#include <QRegularExpression>

namespace Corvane {

namespace {

// `text` with every match of `pattern` replaced by `replacement`, taken literally.
QString replaceAll(const QString &text, const QRegularExpression &pattern,
                   const QString &replacement)
{
    QString result;
    qsizetype from = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += replacement;
        from = match.capturedEnd();
    }
    if (from == 0)
        return text;
    result += QStringView(text).mid(from);
    return result;
}

} // namespace

QString ExportPathText::forUser(const QString &text, const QString &outputDirectory)
{
    if (!text.contains(QLatin1String("corvane-")))
        return text;
    // The staging folder's segment goes: the rest of the path is the same below the root.
    static const QRegularExpression staging(
        QStringLiteral("[/\\\\]\\.tmp[/\\\\]corvane-run-[0-9a-f]{1,16}(?=[/\\\\])"));
    QString shown = replaceAll(text, staging, QString());

    // A scratch folder with its part's folder stands for the output folder. The temp folder is
    // matched as written, in either form of its separators.
    const QString temp = QDir::tempPath();
    QString prefix = QRegularExpression::escape(temp);
    const QString native = QDir::toNativeSeparators(temp);
    if (native != temp)
        prefix = QStringLiteral("(?:%1|%2)").arg(prefix, QRegularExpression::escape(native));
    const QRegularExpression scratch(prefix + QStringLiteral("[/\\\\]") +
                                     QRegularExpression::escape(PartScratchFolder::kPrefix) +
                                     QStringLiteral("[A-Za-z0-9]+[/\\\\][0-9]+(?=[/\\\\])"));
    const QString output =
        QDir::toNativeSeparators(QDir::cleanPath(QDir(outputDirectory).absolutePath()));
    return replaceAll(shown, scratch, output);
}

} // namespace Corvane
