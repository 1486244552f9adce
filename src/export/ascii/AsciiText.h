#pragma once

#include "export/core/FootprintAnchor.h"
#include "export/core/FootprintIr.h"

#include <QByteArray>
#include <QIODevice>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace Corvane {

// Text and file helpers shared by the line-oriented library writers (P-CAD, PADS, CADSTAR,
// Xpedition). Stateless and reentrant.

// A double-quoted string: every backslash doubled, every double quote preceded by a
// backslash, and carriage returns and line feeds each replaced by a blank, since every one of
// these formats is read line by line. The empty text gives "".
QString quoteCadString(const QString &text);

// True when the UTF-8 encoding of the text holds no byte of 0x80 or above ("" is ASCII).
bool isAsciiText(const QString &text);

// Fixed-point text with the given decimals, '.' as the decimal point whatever the locale, no
// grouping; a value that rounds to zero is written without a sign.
QString asciiFixed(double value, int decimals);

// Whether two pad sides count as equal: their difference times 10^12 is at most the smaller
// of their absolute values.
bool sameAsciiSize(double a, double b);

// Whether the text holds a white-space character or a double quote, which would split or end
// a field of the blank-separated formats.
bool hasBlankOrQuote(const QString &text);

// Writes the bytes to path (write-only, truncating; `text` selects the platform line ends),
// flushes and closes, checking every step; on failure `reason` (when given) gets the system's
// words ("No space left on device").
enum class AsciiWriteResult {
    Written,
    OpenFailed,  // the file could not be opened
    WriteFailed, // opened, but a write, the flush or the close failed
};
AsciiWriteResult writeAsciiFile(const QString &path, const QByteArray &bytes, bool text,
                                QString *reason = nullptr);

// Writes all the bytes to `out`; to a file, what the disk did not take is tried again, so that
// the file's errorString() says why (CheckedFileWrite::writeAll).
bool writeAllBytes(QIODevice &out, const QByteArray &bytes);

// The message of a failed write with the system's reason after it in parentheses, as the
// export's texts carry it ("... (No space left on device)"); the message alone without one.
QString withSystemReason(const QString &message, const QString &reason);

// writeAsciiFile, adding openMessage or ioMessage (each with %1 the path, when it has one),
// with the system's reason, to `messages` on failure.
bool writeAsciiFile(const QString &path, const QByteArray &bytes, bool text,
                    const QString &openMessage, const QString &ioMessage, QStringList &messages);

} // namespace Corvane
