/*
 * Writes zip archives of chosen shapes and reads archives back with tools independent of the
 * library that wrote them. Two of the writers feed members block by block through a shared helper,
 * while the padded one compresses with zlib itself and stores the result raw. Reading and testing
 * run Python and unzip as child processes. A writer stops at its first failure and may leave a
 * partial file behind.
 */
#include "support/ZipTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <algorithm>
#include <functional>

namespace Corvane::Test {

// Puts the low byte first whatever the byte order of the host: 0x0102 is appended as 02 01.
void appendLittleEndian16(QByteArray *out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out->append(bytes, 2);
}

void appendLittleEndian32(QByteArray *out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out->append(bytes, 4);
}

void appendLittleEndian64(QByteArray *out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out->append(bytes, 8);
}

// Adds to names and entries without clearing them, so pass them empty. A name that occurs twice is
// listed twice, but the map keeps only its last bytes.
bool readZipWithPython(const QString &path, QStringList &names, QMap<QString, QByteArray> &entries,
                       QString *error, bool storedOnly)
{
    // Reading every member with testzip checks the CRCs before anything is printed. The bytes
    // travel as base64 because JSON cannot carry raw binary.
    static const char *script = R"(
import sys, zipfile, json, base64
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        print("bad entry " + bad, file=sys.stderr); sys.exit(2)
    out = [[i.filename, i.compress_type, base64.b64encode(z.read(i)).decode()] for i in z.infolist()]
print(json.dumps(out))
)";
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // The wait also fails when the interpreter could not be started, in which case the error text
    // may be empty.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    const QJsonArray array = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    for (const QJsonValue &value : array) {
        const QJsonArray entry = value.toArray();
        // Compression type 0 is a stored member. Entries ahead of the first compressed one have
        // already been added when this returns.
        if (storedOnly && entry.at(1).toInt() != 0) {
            if (error)
                *error = QStringLiteral("entry %1 is compressed").arg(entry.at(0).toString());
            return false;
        }
        names.append(entry.at(0).toString());
        entries.insert(entry.at(0).toString(),
                       QByteArray::fromBase64(entry.at(2).toString().toLatin1()));
    }
    return true;
}

// Gives unzip's own exit code, where 0 means the archive passed, or -1 when unzip is not found,
// takes over two minutes or crashes. The output is left untouched in the first two cases.
int unzipTest(const QString &path, QString *output)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return -1;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unzip, {QStringLiteral("-t"), path});
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

namespace {

// Adds a member whose bytes `next` gives a block at a time (an empty block ends them).
bool addZipMember(QuaZip *zip, const QString &name, int level,
                  const std::function<QByteArray()> &next)
{
    QuaZipFile member(zip);
    if (!member.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0,
                     level == 0 ? 0 : Z_DEFLATED, level))
        return false;
    // Blocks are asked for one at a time, so a large member never has to be in memory whole. If
    // the first block is empty, the member is empty too.
    for (QByteArray block = next(); !block.isEmpty(); block = next()) {
        if (member.write(block) != block.size())
            return false;
    }
    // Closing flushes the compressor and completes the member, so the error is read only
    // afterwards.
    member.close();
    return member.getZipError() == ZIP_OK;
}

} // namespace

bool writeDeflatedZip(const QString &path, const QList<std::pair<QString, QByteArray>> &members,
                      int level)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &[name, bytes] : members) {
        // Lets the callback give the whole content once and then the empty block that ends the
        // member.
        bool given = false;
        if (!addZipMember(&zip, name, level, [&] {
                const QByteArray block = given ? QByteArray() : bytes;
                given = true;
                return block;
            }))
            return false;
    }
    // Closing writes the central directory, so success is known only after it.
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

bool writePaddedZip(const QString &path, const QList<std::pair<QString, QByteArray>> &members,
                    int padding)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &[name, bytes] : members) {
        z_stream stream{};
        // Negative window bits give a bare deflate stream without the zlib header and trailer,
        // which is the form a zip member holds.
        if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // The bound covers the worst case, so a single call with Z_FINISH can complete the stream.
        QByteArray packed(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 64,
                          Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        stream.next_out = reinterpret_cast<Bytef *>(packed.data());
        stream.avail_out = uInt(packed.size());
        const bool ended = deflate(&stream, Z_FINISH) == Z_STREAM_END;
        packed.truncate(qsizetype(stream.total_out));
        // Runs before the result is tested, so the compressor's memory is freed on failure as
        // well.
        deflateEnd(&stream);
        if (!ended)
            return false;
        // The zeros follow the end of the deflate stream but count as packed data: 10 packed bytes
        // with a padding of 5 make a member of 15.
        packed.append(QByteArray(padding, '\0'));
        const auto crc = quint32(
            crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
        // Raw: the packed bytes as they are, with the size and check of what they inflate to.
        QuaZipNewInfo info(name);
        info.uncompressedSize = quint64(bytes.size());
        QuaZipFile member(&zip);
        if (!member.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, 9, true) ||
            member.write(packed) != packed.size())
            return false;
        member.close();
        if (member.getZipError() != ZIP_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

bool writeZipOfShortLines(const QString &path, qint64 noiseBytes, qint64 lineBytes, int members)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // A fixed seed makes the noise the same in every run.
    QRandomGenerator random(20261217);
    qint64 noiseLeft = noiseBytes;
    if (!addZipMember(&zip, QStringLiteral("noise.hkp"), 0, [&] {
            QByteArray block((std::min<qint64>(noiseLeft, 1 << 20) + 3) / 4 * 4, Qt::Uninitialized);
            // The generator fills whole 32-bit words, so the block is rounded up and then cut.
            // With 5 bytes left it has 8, gets two words and is truncated to 5; the next block is
            // empty and ends the member.
            random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            block.truncate(std::min<qint64>(noiseLeft, block.size()));
            noiseLeft -= block.size();
            return block;
        }))
        return false;
    QByteArray pattern;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        pattern += QByteArray(1, letter) + '\n';
    // The pattern is 26 lines of 2 bytes, 52 in all, and 20164 repeats make 1048528 bytes. Whole
    // patterns let consecutive blocks join without a broken line.
    const QByteArray lines = pattern.repeated((1 << 20) / pattern.size());
    for (int i = 0; i < members; ++i) {
        qint64 left = lineBytes;
        if (!addZipMember(&zip, QStringLiteral("lines-%1.hkp").arg(i), 6, [&] {
                // The last block is cut to what is left: 3000000 bytes come as two full blocks and
                // one of 902944. After that the block is empty, which ends the member.
                const QByteArray block = lines.left(std::min<qint64>(left, lines.size()));
                left -= block.size();
                return block;
            }))
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

} // namespace Corvane::Test
