/*
 * Checks ContentHash against known values and against itself. Fixed inputs with their expected
 * 64-bit values pin the algorithm down, and seeded pseudo-random content then shows that cutting a
 * stream into pieces does not alter the result and that small edits do. The one-shot hash() serves
 * as the reference for the streaming path of addData() and result(). Each test takes its rows from
 * the _data method of the same name, and the inputs are the same on every run.
 */
#include "support/TestSupport.h"
#include "utils/ContentHash.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace Corvane;

namespace {

// Serves both as the start of the generator in sanityBuffer and as the non-zero seed of the seeded
// rows. It is 64 bits wide so that it fits the seed column without a cast.
constexpr quint64 kPrime32 = 2654435761U;

// The input of the algorithm's published sanity checks: each byte the top byte of a sequence
// that starts at 2654435761 and is multiplied by 11400714785074694797 after each byte.
QByteArray sanityBuffer(int size)
{
    // Left uninitialised because the loop below writes every byte.
    QByteArray buffer(size, Qt::Uninitialized);
    quint64 generator = kPrime32;
    for (char &byte : buffer) {
        // The start value is below 2^32, so its top byte is 0 and the first byte of every buffer
        // is 0. A shorter buffer is always a prefix of a longer one.
        byte = char(generator >> 56);
        // Unsigned arithmetic wraps modulo 2^64, which the sequence relies on.
        generator *= 11400714785074694797ULL;
    }
    return buffer;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    // A fixed seed gives the same bytes on each run, so a failing row can be repeated.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

} // namespace

class TestContentHash : public QObject
{
    Q_OBJECT

private slots:
    void publishedValues_data();
    void publishedValues();
    void resultDoesNotDependOnHowTheStreamIsCut_data();
    void resultDoesNotDependOnHowTheStreamIsCut();
    void everyChangeOfContentChangesTheHash_data();
    void everyChangeOfContentChangesTheHash();
};

void TestContentHash::publishedValues_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<quint64>("expected");
    QTest::addRow("empty") << QByteArray() << quint64(0) << quint64(0xEF46DB3751D8E999ULL);
    QTest::addRow("a") << QByteArray("a") << quint64(0) << quint64(0xD24EC4F1A98C6E5BULL);
    QTest::addRow("abc") << QByteArray("abc") << quint64(0) << quint64(0x44BC2CF5AD770999ULL);
    QTest::addRow("sentence") << QByteArray("Nobody inspects the spammish repetition") << quint64(0)
                              << quint64(0xFBCEA83C8A378BF1ULL);
    // The sanity checks: lengths below one word, below one stripe and of several stripes.
    QTest::addRow("empty, seeded") << QByteArray() << kPrime32 << quint64(0xAC75FDA2929B17EFULL);
    QTest::addRow("sanity 1") << sanityBuffer(1) << quint64(0) << quint64(0xE934A84ADB052768ULL);
    QTest::addRow("sanity 1, seeded")
        << sanityBuffer(1) << kPrime32 << quint64(0x5014607643A9B4C3ULL);
    QTest::addRow("sanity 4") << sanityBuffer(4) << quint64(0) << quint64(0x9136A0DCA57457EEULL);
    QTest::addRow("sanity 14") << sanityBuffer(14) << quint64(0) << quint64(0x8282DCC4994E35C8ULL);
    QTest::addRow("sanity 14, seeded")
        << sanityBuffer(14) << kPrime32 << quint64(0xC3BD6BF63DEB6DF0ULL);
    QTest::addRow("sanity 222") << sanityBuffer(222) << quint64(0)
                                << quint64(0xB641AE8CB691C174ULL);
    QTest::addRow("sanity 222, seeded")
        << sanityBuffer(222) << kPrime32 << quint64(0x20CB8AB7AE10C14AULL);
}

void TestContentHash::publishedValues()
{
    QFETCH(QByteArray, input);
    QFETCH(quint64, seed);
    QFETCH(quint64, expected);
    QCOMPARE(ContentHash::hash(input, seed), expected);
    // Fed a byte at a time.
    ContentHash streamed(seed);
    // as_const keeps the loop from detaching the array. For empty input the loop does not run, so
    // result() is checked on a hasher that was never fed.
    for (const char byte : std::as_const(input))
        streamed.addData(QByteArrayView(&byte, 1));
    QCOMPARE(streamed.result(), expected);
}

void TestContentHash::resultDoesNotDependOnHowTheStreamIsCut_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("piece"); // 0: pieces of random sizes
    // Around the 4- and 8-byte words and the 32-byte stripes, and a stream of many blocks.
    for (const int size : {3, 4, 7, 8, 31, 32, 33, 63, 64, 65, 100, 1000})
        for (const int piece : {1, 3, 8, 31, 32, 33})
            QTest::addRow("%d bytes in pieces of %d", size, piece) << size << piece;
    QTest::addRow("1000 bytes in random pieces") << 1000 << 0;
    // The 17 extra bytes keep the size off a block boundary: three full blocks of 1048576 bytes,
    // then a last piece of 17.
    QTest::addRow("3 MiB in blocks of 1 MiB") << (3 << 20) + 17 << (1 << 20);
    QTest::addRow("3 MiB in random pieces") << (3 << 20) + 17 << 0;
}

void TestContentHash::resultDoesNotDependOnHowTheStreamIsCut()
{
    QFETCH(int, size);
    QFETCH(int, piece);
    // The seed is the size, so all rows of one size cut the same content.
    const QByteArray content = randomBytes(size, quint32(size));
    const quint64 whole = ContentHash::hash(content);
    ContentHash streamed;
    QRandomGenerator random(quint32(piece + size));
    for (qsizetype at = 0; at < content.size();) {
        // Random pieces are 1 to 127 bytes long, as the upper bound is excluded. The minimum
        // shortens the last piece: 7 bytes in pieces of 3 go in as 3, 3 and 1.
        const qsizetype length =
            std::min<qsizetype>(piece > 0 ? piece : random.bounded(1, 4 * 32), content.size() - at);
        streamed.addData(QByteArrayView(content).sliced(at, length));
        // From here on, at is the length of the prefix fed so far. With 100 bytes in pieces of 8,
        // the check below runs at 40, 80 and 100.
        at += length;
        // The result may be read between pieces without changing what follows.
        if (content.size() <= 1000 && at % 5 == 0)
            QCOMPARE(streamed.result(), ContentHash::hash(QByteArrayView(content).first(at)));
    }
    QCOMPARE(streamed.result(), whole);
}

void TestContentHash::everyChangeOfContentChangesTheHash_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {1, 7, 31, 32, 33, 96, 200})
        QTest::addRow("%d bytes", size) << size;
}

void TestContentHash::everyChangeOfContentChangesTheHash()
{
    QFETCH(int, size);
    const QByteArray content = randomBytes(size, 7);
    const quint64 original = ContentHash::hash(content);
    QSet<quint64> seen{original};
    // Each single bit flipped, in every byte.
    for (int byte = 0; byte < size; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            // Writing to the copy detaches it, so content stays as it was for the next flip.
            QByteArray changed = content;
            changed[byte] = char(changed[byte] ^ (1 << bit));
            seen.insert(ContentHash::hash(changed));
        }
    }
    // A set drops duplicates, so two equal hashes would make it smaller. For 200 bytes it must
    // hold 1601 values: the original and 1600 flips.
    QCOMPARE(seen.size(), 1 + size * 8);
    // Longer or shorter by a zero byte, or under another seed.
    QVERIFY(ContentHash::hash(content + '\0') != original);
    // Needs at least one byte. For size 1 this compares with the hash of empty input.
    QVERIFY(ContentHash::hash(QByteArrayView(content).chopped(1)) != original);
    QVERIFY(ContentHash::hash(content, 1) != original);
}

CORVANE_TEST_GUILESS_MAIN(TestContentHash)
#include "tst_ContentHash.moc"
