/*
 * Turns free text, pad data and millimetre lengths into the identifiers, file stems, integers and
 * length texts used in a Horizon pool, and writes the pool's files and folders. The naming and
 * unit helpers depend on their arguments alone, so equal input gives equal output; the hash object
 * and text buffer behind the identifiers are kept per thread. Both JSON writers end in
 * writeHorizonPoolFile, which reports failure through its out-parameters, and the layer above
 * turns that into a message. Folder creation reports in the same way and has to come before files
 * are written below those folders.
 */
#include "export/horizon/HorizonPoolConventions.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/DecimalText.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderMaker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

namespace Corvane {

namespace {

constexpr qsizetype kMaxStemLength = 120;

// Judges a single UTF-16 unit. Half of a surrogate pair has a category of its own and falls to the
// default, so an unpaired one is replaced; combining marks and tabs are replaced too.
bool keepsCharacter(QChar c)
{
    switch (c.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
               c == QLatin1Char('_');
    }
}

} // namespace

namespace {

// Adds the UTF-8 form of the text to the hash: ASCII through a buffer of this thread, anything
// else converted.
void addUtf8(QCryptographicHash &hash, QStringView text)
{
    thread_local QByteArray ascii;
    ascii.resize(text.size());
    char *out = ascii.data();
    for (const QChar c : text) {
        // Nothing has reached the hash yet at this point, so converting the whole text from its
        // start feeds no character twice.
        if (c.unicode() >= 0x80) {
            hash.addData(text.toUtf8());
            return;
        }
        *out++ = static_cast<char>(c.unicode());
    }
    hash.addData(ascii);
}

} // namespace

QString horizonUuid(const QString &kind, const QString &key)
{
    // A package names thousands of elements: one hash object per thread, and the text made in
    // place.
    thread_local QCryptographicHash sha1(QCryptographicHash::Sha1);
    // The object still holds the previous call's input; without the reset the identifier would
    // depend on what this thread hashed before.
    sha1.reset();
    // Every identifier depends on this prefix: changing a byte of it renames all of them, and a
    // re-export would no longer match the files already in a pool.
    sha1.addData(QByteArrayView("Corvane/Horizon/1/"));
    addUtf8(sha1, kind);
    // The separator keeps kind "ab" with key "c" apart from kind "a" with key "bc".
    sha1.addData(QByteArrayView("/"));
    addUtf8(sha1, key);
    // A view into the hash object, valid until its next reset. SHA-1 gives 20 bytes, of which the
    // first 16 are used.
    const QByteArrayView digest = sha1.resultView();
    quint8 bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<quint8>(digest.at(i));
    // Sets the UUID version in the high four bits and keeps the low four: 0xA7 becomes 0x57.
    bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x50);
    // Sets the top two bits to binary 10, the RFC variant: 0xFF becomes 0xBF, so the digit here is
    // 8, 9, a or b.
    bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);
    // Lower-case 8-4-4-4-12, as QUuid::toString(QUuid::WithoutBraces) writes it.
    static constexpr char kHex[] = "0123456789abcdef";
    // 32 hex digits and 4 hyphens. The text starts uninitialized, so the loop has to fill exactly
    // these 36 places.
    QString text(36, Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = QLatin1Char('-');
        *out++ = QLatin1Char(kHex[bytes[i] >> 4]);
        *out++ = QLatin1Char(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

QString cleanHorizonName(const QString &text)
{
    QString cleaned = text.trimmed();
    // Whole code points: a character outside the basic plane is one letter or one '_'.
    QString replaced;
    replaced.reserve(cleaned.size());
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        const QChar c = cleaned.at(i);
        if (c.isHighSurrogate() && i + 1 < cleaned.size() && cleaned.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, cleaned.at(i + 1));
            const QChar::Category category = QChar::category(code);
            const bool keep =
                category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase ||
                category == QChar::Letter_Titlecase || category == QChar::Letter_Modifier ||
                category == QChar::Letter_Other || category == QChar::Number_DecimalDigit ||
                category == QChar::Number_Letter || category == QChar::Number_Other;
            if (keep)
                replaced += cleaned.mid(i, 2);
            else
                replaced += QLatin1Char('_');
            // Steps over the low surrogate, which was handled together with its high one.
            ++i;
            continue;
        }
        replaced += keepsCharacter(c) ? c : QChar(QLatin1Char('_'));
    }
    // Runs after the replacement, so only spaces are left to collapse: "R/C  0402" becomes "R_C
    // 0402", while a tab inside the text is already '_'.
    cleaned = replaced.simplified();
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return QStringLiteral("unnamed");
    cleaned = cleaned.left(kMaxStemLength);
    if (cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return QStringLiteral("unnamed");
    return cleaned;
}

bool isHorizonNpthPad(const IrPad &pad)
{
    return pad.kind == IrPadKind::ThroughHole && !pad.plated;
}

QString horizonPadKey(const IrPad &pad, int index)
{
    // Unnumbered through-hole pads carry no pin: unplated holes and (plated) vias. They are
    // named by their place in the pad list.
    if (pad.kind == IrPadKind::ThroughHole && pad.number.trimmed().isEmpty())
        return (pad.plated ? QStringLiteral("VIA") : QStringLiteral("NPTH")) +
               QString::number(index + 1);
    // The index plays no part here: pads with the same number share a key, and an unnumbered pad
    // that is not a through-hole gives "unnamed".
    return cleanHorizonName(pad.number);
}

qint64 toHorizonNanometres(double mm)
{
    // The bounds are tested before the cast because converting a double outside the integer's
    // range is undefined. They are not symmetric: -2^63 fits qint64, 2^63 does not.
    const double nm = mm * 1000000.0;
    // 2^63 itself does not fit; everything below it does.
    if (!std::isfinite(nm) || nm >= 9223372036854775808.0 || nm < -9223372036854775808.0)
        return 0;
    // Halves move away from zero on both sides: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0)
    // = -3, so mirrored coordinates stay mirrored.
    const double rounded = nm >= 0.0 ? std::floor(nm + 0.5) : std::ceil(nm - 0.5);
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return 0;
    return static_cast<qint64>(rounded);
}

void writeHorizonCoordinate(HorizonJsonText &json, const QString &member, double x, double y)
{
    json.beginArray(member);
    json.integer(toHorizonNanometres(x));
    json.integer(toHorizonNanometres(y));
    json.end();
}

QString horizonLengthText(double mm)
{
    // Going through whole nanometres makes the text agree with the integers written elsewhere:
    // 0.12345678 mm becomes 123457 nm, then "0.123457mm".
    const double value = static_cast<double>(toHorizonNanometres(mm)) / 1000000.0;
    QString text;
    DecimalText::appendFixed(text, value, 6);
    return text + QStringLiteral("mm");
}

bool writeHorizonPoolFile(const QString &path, const QByteArray &bytes, bool *opened,
                          QString *reason)
{
    QFile file(path);
    // Opening truncates, so from here on an earlier file's content is gone; if the open fails, the
    // function returns without removing whatever is at the path.
    const bool open = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (opened != nullptr)
        *opened = open;
    if (!open) {
        if (reason != nullptr)
            *reason = CheckedFileWrite::whyNotOpened(file);
        return false;
    }
    // The flush hands Qt's buffered bytes to the system, so that an error such as a full disk
    // shows here and not only at the close.
    const bool written = CheckedFileWrite::writeAll(file, bytes) && file.flush();
    // The reason is asked before the close forgets it.
    QString why = written ? QString() : CheckedFileWrite::reasonOf(file);
    file.close();
    // Checked again after the close, which can itself fail; in that case the reason is still empty
    // and is fetched below.
    if (written && file.error() == QFileDevice::NoError)
        return true;
    if (why.isEmpty())
        why = CheckedFileWrite::reasonOf(file);
    if (reason != nullptr)
        *reason = why;
    file.remove();
    return false;
}

bool writeHorizonJsonFile(const QString &path, const QByteArray &document, QStringList &messages)
{
    bool opened = false;
    QString reason;
    // The opened flag picks the message: a file that never opened is reported differently from one
    // that failed during writing.
    if (!writeHorizonPoolFile(path, document, &opened, &reason)) {
        messages.append(CheckedFileWrite::withReason(
            opened ? HorizonMessages::text(
                         QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 文件提交失败：%1"))
                         .arg(path)
                   : HorizonMessages::text(
                         QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 无法写入文件：%1"))
                         .arg(path),
            reason));
        return false;
    }
    return true;
}

bool writeJsonDocument(const QString &path, const QJsonObject &object, QStringList &messages)
{
    return writeHorizonJsonFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented),
                                messages);
}

bool makeHorizonPoolFolder(const QString &path, QStringList &messages)
{
    if (QString reason; !FolderMaker::make(path, &reason)) {
        messages.append(CheckedFileWrite::withReason(
            HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 无法创建 Pool 目录：%1"))
                .arg(path),
            reason));
        return false;
    }
    return true;
}

bool createHorizonPoolDirectories(const QString &poolDir, QStringList &messages)
{
    static const char *const kFolders[] = {"units",    "symbols", "entities", "padstacks",
                                           "packages", "parts",   "3d_models"};
    for (const char *folder : kFolders) {
        const QString path = QDir(poolDir).filePath(QLatin1String(folder));
        // Stops at the first folder that fails, leaving those already made in place; the failure's
        // message is already in the list.
        if (!makeHorizonPoolFolder(path, messages))
            return false;
    }
    return true;
}

} // namespace Corvane
