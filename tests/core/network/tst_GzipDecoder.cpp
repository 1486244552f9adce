/*
 * Checks gzip recognition and decompression through data tables: a _data function lays out the
 * rows and the function of the same name runs once for each. decompress() is the core. It passes
 * one input and one output cap to decompressGzip and compares the outcome flags, the bytes and,
 * where a row names one, the warning. The rows sit on both sides of the input-length, ratio and
 * cap limits, and limitsAreFixed() pins the constants behind them.
 */
#include "core/network/GzipDecoder.h"

#include "support/TestGzip.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Corvane;
using Corvane::Test::gzipCompress;

namespace {

// Each of the 200 entries ends in a comma, so the empty object added at the end keeps the text
// valid JSON. The x values vary (i = 20 gives 140 % 113 = 27), and the "json text" row needs the
// result to compress by less than 100 to 1.
QByteArray jsonText()
{
    QByteArray text = "{\"success\":true,\"result\":[";
    for (int i = 0; i < 200; ++i)
        text += "{\"pin\":" + QByteArray::number(i) + ",\"name\":\"GPIO" + QByteArray::number(i) +
                "\",\"x\":" + QByteArray::number(i * 7 % 113) + "},";
    text += "{}]}";
    return text;
}

} // namespace

class TestGzipDecoder : public QObject
{
    Q_OBJECT

private slots:
    void isGzipData_data();
    void isGzipData();
    void decompress_data();
    void decompress();
    void limitsAreFixed();
};

void TestGzipDecoder::isGzipData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("gzip");
    QTest::addRow("empty") << QByteArray() << false;
    QTest::addRow("one byte") << QByteArray("\x1f") << false;
    QTest::addRow("magic") << QByteArray("\x1f\x8b") << true;
    QTest::addRow("swapped") << QByteArray("\x8b\x1f") << false;
    QTest::addRow("json") << QByteArray("{\"a\":1}") << false;
    QTest::addRow("real stream") << gzipCompress("hello") << true;
}

void TestGzipDecoder::isGzipData()
{
    QFETCH(QByteArray, data);
    QTEST(Corvane::isGzipData(data), "gzip");
}

void TestGzipDecoder::decompress_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("limitExceeded");
    QTest::addColumn<QString>("warning"); // pattern of the warning expected, empty: none

    const QByteArray json = jsonText();
    const QByteArray jsonGzip = gzipCompress(json, 9);
    const QByteArray kibZeros(1024, '\0');
    // Long runs of zeros compress far beyond 100 to 1. The 1 KiB block cannot: gzip spends at
    // least 18 bytes on header and trailer, so its ratio stays below 1024 / 18, about 57.
    const QByteArray manyZeros(100 * 1024, '\0');
    const QByteArray first = gzipCompress("first member;");
    const QByteArray second = gzipCompress(" second member");

    // Length is judged before content: 17 bytes fail with or without the magic and log nothing,
    // while 18 bytes without it pass through unchanged.
    QTest::addRow("17 bytes with magic") << QByteArray("\x1f\x8b" + QByteArray(15, 'x'))
                                         << qint64(0) << false << QByteArray() << false << "";
    QTest::addRow("17 bytes without magic")
        << QByteArray(17, 'a') << qint64(0) << false << QByteArray() << false << "";
    QTest::addRow("18 bytes without magic")
        << QByteArray(18, 'a') << qint64(0) << true << QByteArray(18, 'a') << false << "";
    QTest::addRow("json text") << jsonGzip << qint64(0) << true << json << false << "";
    QTest::addRow("1 KiB of zeros")
        << gzipCompress(kibZeros, 9) << qint64(0) << true << kibZeros << false << "";
    QTest::addRow("100 KiB of zeros, ratio over 100")
        << gzipCompress(manyZeros, 9) << qint64(0) << false << QByteArray() << false
        << "^Gzip decompression aborted: compression ratio \\d+ exceeds limit of 100$";
    // Error -5 is zlib's Z_BUF_ERROR: the input ran out before the stream ended.
    QTest::addRow("cut short") << jsonGzip.left(jsonGzip.size() / 2) << qint64(0) << false
                               << QByteArray() << false
                               << "^Failed to decompress gzip data, error: -5$";
    QByteArray badCrc = jsonGzip;
    // The last eight bytes of a gzip member are the CRC-32 and then the length, four bytes each,
    // so size - 6 falls inside the CRC. XOR with a non-zero value is certain to change it, and
    // zlib answers with Z_DATA_ERROR, -3.
    badCrc[badCrc.size() - 6] = char(badCrc.at(badCrc.size() - 6) ^ 0x55);
    QTest::addRow("wrong checksum") << badCrc << qint64(0) << false << QByteArray() << false
                                    << "^Failed to decompress gzip data, error: -3$";
    QTest::addRow("two members") << first + second << qint64(0) << true
                                 << QByteArray("first member; second member") << false << "";
    QTest::addRow("trailing bytes after a member")
        << first + QByteArray("garbage!") << qint64(0) << false << QByteArray() << false
        << "^Gzip decompression failed: 8 bytes of trailing data after the last member$";
    // The cap is inclusive: output of exactly that size passes, and a cap one byte smaller fails
    // with limitExceeded set.
    QTest::addRow("output at the caller's cap")
        << jsonGzip << qint64(json.size()) << true << json << false << "";
    QTest::addRow("output over the caller's cap")
        << jsonGzip << qint64(json.size() - 1) << false << QByteArray() << true
        << QStringLiteral("^Gzip decompression aborted: output exceeds %1 bytes$")
               .arg(json.size() - 1);
}

void TestGzipDecoder::decompress()
{
    QFETCH(QByteArray, input);
    QFETCH(qint64, cap);
    QFETCH(bool, ok);
    QFETCH(QString, warning);

    // Must be registered before the call that logs. Qt Test also fails the row if the announced
    // warning does not arrive.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    const GzipDecodeResult result = decompressGzip(input, cap);
    QCOMPARE(result.ok, ok);
    QTEST(result.data, "expected");
    QTEST(result.limitExceeded, "limitExceeded");
    if (result.limitExceeded)
        QVERIFY(result.outputBytes > cap);
}

void TestGzipDecoder::limitsAreFixed()
{
    // Written as plain numbers so that a changed constant fails here; 524288000 is 500 * 1024 *
    // 1024.
    QCOMPARE(kGzipMaxOutputBytes, qint64(524288000));
    QCOMPARE(kGzipMaxRatio, qint64(100));
    QCOMPARE(kGzipMinInputBytes, 18);
    QCOMPARE(kGzipChunkBytes, 8192);
}

CORVANE_TEST_GUILESS_MAIN(TestGzipDecoder)
#include "tst_GzipDecoder.moc"
