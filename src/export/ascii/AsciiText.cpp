/*
 * Quotes, tests and formats text for the line-based writers, and writes finished bytes to disk.
 * The file helpers come in two layers: one writeAsciiFile returns a result code and the system's
 * reason, the other turns these into a message for the user. The helpers keep no state between
 * calls.
 */
#include "export/ascii/AsciiText.h"

#include "export/core/DecimalText.h"
#include "export/kicad/ExporterFootprint.h"
#include "utils/CheckedFileWrite.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace Corvane {

QString quoteCadString(const QString &text)
{
    QString escaped = text;
    // Backslashes go first. In the other order the one added before a quote would itself be
    // doubled, and a"b would become a\\"b, whose quote ends the string early.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\r'), QLatin1Char(' '));
    escaped.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool isAsciiText(const QString &text)
{
    for (const QChar c : text) {
        // Surrogates lie far above 0x80, so characters outside the basic plane are caught too.
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString asciiFixed(double value, int decimals)
{
    return DecimalText::fixed(value, decimals);
}

bool sameAsciiSize(double a, double b)
{
    // Multiplying instead of dividing keeps zero sides defined: 0 and 0 are equal, while 0 and
    // 1e-15 are not, since 0.001 is greater than 0.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool hasBlankOrQuote(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c == QLatin1Char('"'))
            return true;
    }
    return false;
}

AsciiWriteResult writeAsciiFile(const QString &path, const QByteArray &bytes, bool text,
                                QString *reason)
{
    QFile file(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (text)
        mode |= QIODevice::Text;
    if (!file.open(mode)) {
        if (reason != nullptr)
            *reason = CheckedFileWrite::whyNotOpened(file);
        return AsciiWriteResult::OpenFailed;
    }
    const bool written = CheckedFileWrite::writeAll(file, bytes);
    const bool flushed = written && file.flush();
    if (!written || !flushed || file.error() != QFileDevice::NoError) {
        // Asked before the close, which forgets the reason of a failed flush.
        if (reason != nullptr)
            *reason = CheckedFileWrite::reasonOf(file);
        file.close();
        return AsciiWriteResult::WriteFailed;
    }
    file.close();
    // Closing can itself fail, so the error state is asked again before the file counts as
    // written.
    if (file.error() != QFileDevice::NoError) {
        if (reason != nullptr)
            *reason = CheckedFileWrite::reasonOf(file);
        return AsciiWriteResult::WriteFailed;
    }
    return AsciiWriteResult::Written;
}

bool writeAllBytes(QIODevice &out, const QByteArray &bytes)
{
    // Only file devices have the retrying write; others, such as a QBuffer, get one plain write
    // whose count must match.
    if (auto *file = qobject_cast<QFileDevice *>(&out))
        return CheckedFileWrite::writeAll(*file, bytes);
    return out.write(bytes) == bytes.size();
}

QString withSystemReason(const QString &message, const QString &reason)
{
    return CheckedFileWrite::withReason(message, reason);
}

bool writeAsciiFile(const QString &path, const QByteArray &bytes, bool text,
                    const QString &openMessage, const QString &ioMessage, QStringList &messages)
{
    const auto filled = [&path](const QString &message) {
        // QString::arg warns at run time when the text has no placeholder, hence the test.
        return message.contains(QLatin1String("%1")) ? message.arg(path) : message;
    };
    QString reason;
    switch (writeAsciiFile(path, bytes, text, &reason)) {
    case AsciiWriteResult::Written:
        return true;
    case AsciiWriteResult::OpenFailed:
        messages.append(withSystemReason(filled(openMessage), reason));
        return false;
    case AsciiWriteResult::WriteFailed:
        break;
    }
    messages.append(withSystemReason(filled(ioMessage), reason));
    return false;
}

} // namespace Corvane
