/*
 * Unpacks a gzip body in memory and hands data without the gzip magic bytes back unchanged as a
 * success. The input is inflated chunk by chunk into one growing buffer, and the total size and
 * expansion ratio are tested after each chunk. Concatenated members are joined into one output.
 * Partial output is not handed out when the stream is damaged, breaks a limit or has foreign
 * trailing bytes.
 */
#include "core/network/GzipDecoder.h"

#include <QDebug>

#include <zlib.h>

namespace Corvane {

namespace {

GzipDecodeResult failure()
{
    return GzipDecodeResult();
}

} // namespace

bool isGzipData(const QByteArray &data)
{
    return data.size() >= 2 && static_cast<unsigned char>(data.at(0)) == 0x1f &&
           static_cast<unsigned char>(data.at(1)) == 0x8b;
}

GzipDecodeResult decompressGzip(const QByteArray &input, qint64 maxOutputBytes)
{
    // Runs before the magic check, so input that is too short fails even when it is not gzip.
    if (input.size() < kGzipMinInputBytes)
        return failure();

    if (!isGzipData(input)) {
        GzipDecodeResult passthrough;
        passthrough.data = input;
        passthrough.ok = true;
        passthrough.outputBytes = input.size();
        return passthrough;
    }

    // A caller can only lower the built-in cap; zero or a negative value selects it unchanged.
    const qint64 outputCap =
        maxOutputBytes > 0 ? qMin(maxOutputBytes, kGzipMaxOutputBytes) : kGzipMaxOutputBytes;

    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) { // gzip wrapper only, largest window
        qWarning() << "Failed to initialize zlib";
        return failure();
    }

    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = static_cast<uInt>(input.size());

    QByteArray output;
    char chunk[kGzipChunkBytes];
    int ret = Z_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = kGzipChunkBytes;
        // Truncated input ends here too: with no progress possible, inflate returns Z_BUF_ERROR,
        // which leaves the loop and is refused below.
        ret = inflate(&stream, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END)
            break;
        output.append(chunk, kGzipChunkBytes - static_cast<int>(stream.avail_out));

        if (output.size() > outputCap) {
            qWarning() << "Gzip decompression aborted: output exceeds" << outputCap << "bytes";
            inflateEnd(&stream);
            GzipDecodeResult tooLarge;
            tooLarge.limitExceeded = true;
            tooLarge.outputBytes = output.size();
            return tooLarge;
        }
        // Measured against the whole input, with the fraction dropped: 1009 bytes from 10 count as
        // 100. The magic check guarantees a non-zero divisor.
        const qint64 ratio = output.size() / input.size();
        if (ratio > kGzipMaxRatio) {
            qWarning() << "Gzip decompression aborted: compression ratio" << ratio
                       << "exceeds limit of" << kGzipMaxRatio;
            inflateEnd(&stream);
            return failure();
        }

        if (ret == Z_STREAM_END) {
            if (stream.avail_in == 0)
                break;
            // Another member follows: decode it too. Anything else after a member is refused
            // rather than dropped.
            const QByteArray rest = QByteArray::fromRawData(
                reinterpret_cast<const char *>(stream.next_in), static_cast<int>(stream.avail_in));
            if (!isGzipData(rest)) {
                qWarning() << "Gzip decompression failed:" << rest.size()
                           << "bytes of trailing data after the last member";
                inflateEnd(&stream);
                return failure();
            }
            // The reset keeps the input position, so the next round starts at the following
            // member's header.
            if (inflateReset(&stream) != Z_OK) {
                ret = Z_STREAM_ERROR;
                break;
            }
        }
    }
    inflateEnd(&stream);

    if (ret != Z_STREAM_END) {
        qWarning() << "Failed to decompress gzip data, error:" << ret;
        return failure();
    }
    GzipDecodeResult decoded;
    decoded.outputBytes = output.size();
    decoded.data = std::move(output);
    decoded.ok = true;
    return decoded;
}

} // namespace Corvane
