/*
 * Compresses a byte array in memory with zlib, collecting the output chunk by chunk; an empty
 * result means failure.
 */
#include "support/TestGzip.h"

#include <zlib.h>

namespace Corvane::Test {

QByteArray gzipCompress(const QByteArray &data, int level)
{
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer.
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());

    QByteArray output;
    char chunk[16384];
    int ret = Z_OK;
    // `Z_OK` means the chunk filled up: 40000 compressed bytes take three passes.
    do {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof(chunk);
        ret = deflate(&stream, Z_FINISH);
        output.append(chunk, int(sizeof(chunk) - stream.avail_out));
    } while (ret == Z_OK);
    deflateEnd(&stream);
    return ret == Z_STREAM_END ? output : QByteArray();
}

} // namespace Corvane::Test
