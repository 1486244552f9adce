/*
 * Turns text into UTF-8 for standard output, standard error or a set device, and remembers, for
 * the whole process, which notices were said.
 */
#include "cli/ConsolePrinter.h"

#include "utils/TextUtils.h"

#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cstdio>

namespace Corvane {

namespace {

void writeToStream(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // One call per text: stdio locks the stream during it, so lines from several threads do not
    // mix.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QMutex saidMutex;
QSet<QString> saidNotices;

QString shownLine(const QString &text)
{
    return escapeControlCharactersInLines(text) + QLatin1Char('\n');
}

} // namespace

void ConsolePrinter::printLine(const QString &text) const
{
    print(shownLine(text));
}

void ConsolePrinter::print(const QString &text) const
{
    if (m_quiet)
        return;
    if (m_device) {
        m_device->write(text.toUtf8());
        return;
    }
    writeToStream(stdout, text);
}

void ConsolePrinter::printErrorLine(const QString &text)
{
    writeToStream(stderr, shownLine(text));
}

bool ConsolePrinter::firstSaying(const QString &text)
{
    // Held over both lookup and insert, so of two threads bringing the same new text only one gets
    // true.
    QMutexLocker locker(&saidMutex);
    if (saidNotices.contains(text))
        return false;
    saidNotices.insert(text);
    return true;
}

} // namespace Corvane
