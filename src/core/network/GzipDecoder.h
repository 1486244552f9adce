#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Corvane {

// Limits of gzip decoding, fixed.
inline constexpr qint64 kGzipMaxOutputBytes = 524288000; // 500 MiB whatever the caller allows
inline constexpr qint64 kGzipMaxRatio = 100;  // output size / input size, integer quotient
inline constexpr int kGzipMinInputBytes = 18; // smallest possible gzip stream
inline constexpr int kGzipChunkBytes = 8192;  // output grows by at most this much per step

// Outcome of decompressGzip.
struct GzipDecodeResult
{
    QByteArray data; // the decoded bytes; empty on failure
    bool ok = false;
    // The output passed the caller's byte cap (or the absolute cap); `outputBytes` then holds
    // how far decoding got before it stopped.
    bool limitExceeded = false;
    qint64 outputBytes = 0;
};

// True when the data starts with the gzip magic bytes 0x1f 0x8b.
bool isGzipData(const QByteArray &data);

// Inflates a gzip body in memory. Input shorter than 18 bytes fails; input without the gzip
// magic comes back unchanged. Every member of a multi-member stream is decoded; bytes after the
// last member that are not another member fail the whole body, so nothing is cut silently.
// Decoding stops with a failure once the output passes `maxOutputBytes` (when above 0), the
// absolute cap of 500 MiB, or 100 times the input size. Warnings go to Qt's message output.
GzipDecodeResult decompressGzip(const QByteArray &input, qint64 maxOutputBytes = 0);

} // namespace Corvane
