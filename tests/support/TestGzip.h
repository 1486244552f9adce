#pragma once

#include <QByteArray>

namespace Corvane::Test {

// `data` as one gzip member (RFC 1952), the way a web server would send it.
QByteArray gzipCompress(const QByteArray &data, int level = 6);

} // namespace Corvane::Test
