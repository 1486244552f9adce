/*
 * Turns a log record into one text by filling the placeholders of a fixed pattern. format finds
 * the placeholders in the pattern and gets each value from placeholderValue, which relies on small
 * helpers for thread ids and file names. The pattern cannot change after construction and format
 * keeps nothing between calls, while the compiled placeholder expression is shared by all
 * formatters.
 */
#include "core/logging/PatternFormatter.h"
#include "utils/UnshownText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace Corvane {

namespace {

const QRegularExpression &placeholderExpression()
{
    // Compiled on the first call and kept from then on; C++ makes the initialisation of a
    // function-local static thread-safe.
    static const QRegularExpression expression = [] {
        QRegularExpression compiled(QStringLiteral("%\\{([a-zA-Z]+)\\}"));
        compiled.optimize();
        return compiled;
    }();
    return expression;
}

QString threadText(Qt::HANDLE threadId)
{
    // Written in hexadecimal capitals and zero-padded to five digits: 0x1a2b gives 01A2B. A longer
    // id keeps all its digits.
    const auto id = static_cast<quint64>(reinterpret_cast<quintptr>(threadId));
    return QStringLiteral("%1").arg(id, 5, 16, QLatin1Char('0')).toUpper();
}

QString shortFileName(const QString &file)
{
    // lastIndexOf gives -1 for a separator that is absent, so the larger index is the last
    // separator of either kind, and -1 means a bare file name.
    const qsizetype separator =
        std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    return separator < 0 ? file : file.mid(separator + 1);
}

// `name` must already be in small letters, because the comparisons are case-sensitive; format
// lowers it before the call.
QString placeholderValue(const QString &name, const LogRecord &record)
{
    const auto localTime = [&record](const QString &format) {
        return QDateTime::fromMSecsSinceEpoch(record.timestamp).toString(format);
    };

    if (name == QLatin1String("timestamp"))
        return localTime(CORVANE_FOR_DATA(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    if (name == QLatin1String("time"))
        return localTime(QStringLiteral("HH:mm:ss.zzz"));
    if (name == QLatin1String("date"))
        return localTime(QStringLiteral("yyyy-MM-dd"));
    if (name == QLatin1String("level"))
        return logLevelName(record.level);
    if (name == QLatin1String("module"))
        return logModuleName(record.module);
    if (name == QLatin1String("thread"))
        return threadText(record.threadId);
    if (name == QLatin1String("threadname"))
        return record.threadName.isEmpty() ? threadText(record.threadId) : record.threadName;
    if (name == QLatin1String("file"))
        return record.file;
    if (name == QLatin1String("shortfile"))
        return shortFileName(record.file);
    if (name == QLatin1String("line"))
        return QString::number(record.line);
    if (name == QLatin1String("function"))
        return record.function;
    if (name == QLatin1String("message"))
        return record.message;
    if (name == QLatin1String("newline"))
        return QStringLiteral("\n");
    return QStringLiteral("%{") + name + QLatin1Char('}');
}

} // namespace

PatternFormatter::PatternFormatter(const QString &pattern)
    : m_pattern(pattern)
{}

QString PatternFormatter::format(const LogRecord &record) const
{
    QString result = m_pattern;
    QStringList handled;
    QRegularExpressionMatchIterator it = placeholderExpression().globalMatch(m_pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString placeholder = match.captured(0);
        // One replace fills all copies of a spelling, so a repeat is skipped. %{Level} and
        // %{level} are different spellings and each gets its own replace.
        if (handled.contains(placeholder))
            continue;
        handled.append(placeholder);
        result.replace(placeholder, placeholderValue(match.captured(1).toLower(), record));
    }
    result.replace(QLatin1String("%%"), QLatin1String("%"));
    return result;
}

QString PatternFormatter::extraText() const
{
    return QString();
}

QSharedPointer<IFormatter> PatternFormatter::clone() const
{
    return QSharedPointer<PatternFormatter>::create(m_pattern);
}

} // namespace Corvane
