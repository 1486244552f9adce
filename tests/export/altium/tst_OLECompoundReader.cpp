#include "export/altium/OLECompoundReader.h"
#include "export/altium/OLECompoundWriter.h"
#include "support/CompoundFileReader.h"
#include "support/CraftedCompoundDocument.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/ToolSaves.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <iterator>

using namespace Corvane;
using Test::CraftedCompoundDocument;
using Test::nestedCompoundDocument;

namespace {

// The streams of a library: a header, small streams in the mini stream, one at the mini
// stream's cutoff and one far above it, an empty one, nested storages.
QMap<QString, QByteArray> libraryStreams()
{
    QMap<QString, QByteArray> streams;
    streams.insert(QStringLiteral("FileHeader"), "HEADER|COUNT=3\n");
    for (int i = 0; i < 3; ++i) {
        QByteArray data;
        for (int line = 0; line < 40 * (i + 1); ++line)
            data += "RECORD " + QByteArray::number(i) + '.' + QByteArray::number(line) + '\n';
        streams.insert(QStringLiteral("P%1/Data").arg(i), data);
    }
    streams.insert(QStringLiteral("P0/Models/Cutoff"), QByteArray(4096, 'c'));
    streams.insert(QStringLiteral("P1/Large"), QByteArray(200000, 'L'));
    streams.insert(QStringLiteral("P2/Empty"), QByteArray());
    return streams;
}

bool writeLibrary(const QString &path, const QMap<QString, QByteArray> &streams)
{
    OLECompoundWriter writer;
    if (!writer.initialize())
        return false;
    QSet<QString> storages;
    for (auto it = streams.cbegin(); it != streams.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        QString parent;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            if (!storages.contains(parent + QLatin1Char('/') + parts.at(i)) &&
                !writer.addStorage(parent, parts.at(i)))
                return false;
            storages.insert(parent + QLatin1Char('/') + parts.at(i));
            parent = parent.isEmpty() ? parts.at(i) : parent + QLatin1Char('/') + parts.at(i);
        }
        if (!writer.addStream(parent, parts.last(), it.value()))
            return false;
    }
    return writer.saveToFile(path);
}

OLECompoundReader::Result readAll(const QByteArray &bytes, QMap<QString, QByteArray> *streams,
                                  qint64 maxBytes = qint64(1) << 30)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    streams->clear();
    return OLECompoundReader::readStreams(
        &buffer, maxBytes, [streams](const QByteArray &path, const QByteArray &data) {
            streams->insert(QString::fromUtf8(path), data);
        });
}

// What the library's content sketch lets a document hand out: 64 times its size.
qint64 boundOf(const QByteArray &bytes)
{
    return 64 * qint64(bytes.size()) + 4096;
}

// What one reading handed out and did.
struct Reading
{
    OLECompoundReader::Result result = OLECompoundReader::Result::Damaged;
    OLECompoundReader::Work work;
    qint64 streams = 0;
    qint64 given = 0;   // the bytes of the paths and streams the callback got
    QByteArray deepest; // the longest path
};

Reading readCounting(const QByteArray &bytes, qint64 maxBytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Reading reading;
    reading.result = OLECompoundReader::readStreams(
        &buffer, maxBytes,
        [&reading](const QByteArray &path, const QByteArray &data) {
            ++reading.streams;
            reading.given += path.size() + data.size();
            if (path.size() > reading.deepest.size())
                reading.deepest = path;
        },
        &reading.work);
    return reading;
}

// The reading of `size` bytes cost at most a fixed amount per byte, besides what it handed out,
// which stays within `maxBytes`: the sectors read, the links followed, the entries reached.
QString costBeyondItsSize(const Reading &reading, qint64 size, qint64 maxBytes)
{
    const OLECompoundReader::Work &work = reading.work;
    QStringList over;
    if (reading.given > maxBytes || work.handedOut != reading.given)
        over << QStringLiteral("handed out %1 of %2 (counted %3)")
                    .arg(reading.given)
                    .arg(maxBytes)
                    .arg(work.handedOut);
    // The header, each sector table, the directory and the mini stream once, and the bytes of
    // the larger streams it handed out.
    if (work.bytesRead > 6 * size + work.handedOut)
        over << QStringLiteral("read %1 bytes").arg(work.bytesRead);
    // Each table's links once, and a link for each 64 bytes handed out, or for each stream.
    if (work.links > size + work.handedOut / 64 + work.entries)
        over << QStringLiteral("followed %1 links").arg(work.links);
    if (work.entries > size / 128)
        over << QStringLiteral("reached %1 entries").arg(work.entries);
    return over.join(QStringLiteral("; "));
}

void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// The streams of a small library of our writer: in the mini stream, above its cutoff, empty,
// nested.
QMap<QString, QByteArray> smallLibraryStreams()
{
    QMap<QString, QByteArray> streams;
    streams.insert(QStringLiteral("FileHeader"), "HEADER|COUNT=2\n");
    streams.insert(QStringLiteral("P0/Data"), QByteArray(300, 'd'));
    streams.insert(QStringLiteral("P1/Data"), QByteArray(700, 'e'));
    streams.insert(QStringLiteral("P1/Models/Large"), QByteArray(5000, 'L'));
    streams.insert(QStringLiteral("P1/Empty"), QByteArray());
    return streams;
}

} // namespace

// The streams of a compound document, read as olefile reads them, however it is laid out; a
// damaged one is refused, never read past its end or in a loop.
class TestOLECompoundReader : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheWriterWrote();
    void readsADocumentLaidOutByAnotherWriter();
    void refusesEveryCutAndLoop();
    void stopsPastTheBytesItMayRead();
    void craftedDocumentCostsItsSize_data();
    void craftedDocumentCostsItsSize();
    void readsAnyDepthWithOnePath();
    void mutatedDocumentsCostTheirSize_data();
    void mutatedDocumentsCostTheirSize();
};

void TestOLECompoundReader::readsWhatTheWriterWrote()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lib.PcbLib");
    QVERIFY(writeLibrary(path, libraryStreams()));
    QMap<QString, QByteArray> streams;
    QCOMPARE(readAll(Test::readFile(path), &streams), OLECompoundReader::Result::Read);
    QCOMPARE(streams, libraryStreams());
    QVERIFY(OLECompoundReader::looksLikeOne(Test::readFile(path).left(8)));
    QMap<QString, QByteArray> none;
    QCOMPARE(readAll("PK\x03\x04 not a compound document", &none),
             OLECompoundReader::Result::NotCompound);
}

// libgsf lays it out otherwise (and olefile, a third reader, says what it holds).
void TestOLECompoundReader::readsADocumentLaidOutByAnotherWriter()
{
    REQUIRE_COMPOUND_READERS();
    QTemporaryDir dir;
    const QString path = dir.filePath("lib.PcbLib");
    QVERIFY(writeLibrary(path, libraryStreams()));
    const QByteArray written = Test::readFile(path);
    QString error;
    QVERIFY2(Test::saveAgain(path, Test::ToolSave::Repacked, &error), qPrintable(error));
    QVERIFY(Test::readFile(path) != written);
    QMap<QString, QByteArray> streams;
    QCOMPARE(readAll(Test::readFile(path), &streams), OLECompoundReader::Result::Read);
    QCOMPARE(streams, libraryStreams());
    const Test::CompoundFileContent olefile = Test::readWithOlefile(path);
    QVERIFY2(olefile.ok, qPrintable(olefile.error));
    QCOMPARE(olefile.streams.size(), streams.size());
    for (auto it = olefile.streams.cbegin(); it != olefile.streams.cend(); ++it)
        QCOMPARE(streams.value(it.key()), it.value());
}

// Cut anywhere, or with a chain that leads back into itself: damaged, or (a link of a sector no
// chain uses) read whole.
void TestOLECompoundReader::refusesEveryCutAndLoop()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lib.PcbLib");
    QVERIFY(writeLibrary(path, libraryStreams()));
    const QByteArray bytes = Test::readFile(path);
    for (qsizetype cut = 0; cut < bytes.size(); cut += cut < 4096 ? 37 : 509) {
        QMap<QString, QByteArray> streams;
        const OLECompoundReader::Result result = readAll(bytes.left(cut), &streams);
        QVERIFY(result == OLECompoundReader::Result::Damaged ||
                result == OLECompoundReader::Result::NotCompound);
    }
    // Every entry of the first sector of the allocation table pointing at itself.
    quint32 firstFatSector = 0;
    for (int b = 3; b >= 0; --b)
        firstFatSector = (firstFatSector << 8) | quint8(bytes.at(0x4C + b));
    const qsizetype fat = (qsizetype(firstFatSector) + 1) * 512;
    for (int entry = 0; entry < 128; ++entry) {
        QByteArray looped = bytes;
        const quint32 self = quint32(entry);
        for (int b = 0; b < 4; ++b)
            looped[fat + 4 * entry + b] = char((self >> (8 * b)) & 0xFF);
        QMap<QString, QByteArray> streams;
        const OLECompoundReader::Result result = readAll(looped, &streams);
        QVERIFY(result != OLECompoundReader::Result::TooLarge);
        if (result == OLECompoundReader::Result::Read)
            QCOMPARE(streams, libraryStreams());
    }
}

void TestOLECompoundReader::stopsPastTheBytesItMayRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lib.PcbLib");
    QVERIFY(writeLibrary(path, libraryStreams()));
    QMap<QString, QByteArray> streams;
    QCOMPARE(readAll(Test::readFile(path), &streams, 100000), OLECompoundReader::Result::TooLarge);
    qint64 read = 0;
    for (const QByteArray &data : std::as_const(streams))
        read += data.size();
    QVERIFY(read <= 100000);
}

// Documents no writer makes, each read to its end or its bound at a fixed cost per byte of it
// (the bound the content sketch gives, 64 times its size): storages nested thousands deep,
// thousands of streams sharing one chain, names of three bytes a character, links and counts
// that run without end.
void TestOLECompoundReader::craftedDocumentCostsItsSize_data()
{
    using Crafted = CraftedCompoundDocument;
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<OLECompoundReader::Result>("result");

    const QString ascii = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE");
    // Every stream's path is thousands of names long: their square is past the bound.
    QTest::addRow("8,000 deep, a stream in each")
        << nestedCompoundDocument(8000, ascii, QByteArray(100, 'x'), 8000)
        << OLECompoundReader::Result::TooLarge;
    QTest::addRow("2,000 deep, 380 streams sharing one chain")
        << nestedCompoundDocument(2000, ascii, QByteArray(65536, 'x'), 380)
        << OLECompoundReader::Result::TooLarge;
    QTest::addRow("5,000 deep, three bytes a character")
        << nestedCompoundDocument(5000, QString(31, QChar(0x4E2D)), QByteArray(10, 'x'), 5000)
        << OLECompoundReader::Result::TooLarge;
    // 1 MB of storages alone, each name's 31 characters three bytes each: every path on the way
    // down is kept once, in one path.
    QTest::addRow("8,000 deep, no stream")
        << nestedCompoundDocument(8000, QString(31, QChar(0x4E2D)), QByteArray(), 0)
        << OLECompoundReader::Result::Read;

    // Thousands of streams beside each other (a list of siblings as deep), each reading the
    // first sectors of one long chain: a read of each costs what it takes of the chain.
    const auto sharing = [](bool mini) {
        Crafted document;
        Crafted::Entry stream;
        if (mini) {
            std::vector<quint32> links;
            for (quint32 i = 0; i < 2000; ++i)
                links.push_back(i + 1 < 2000 ? i + 1 : Crafted::kEnd);
            document.setMiniStream(QByteArray(2000 * 64, 'm'), links);
            stream.start = 0;
            stream.size = 100;
        } else {
            stream.start = document.addChain(QByteArray(2000 * 512, 's'));
            stream.size = 4096;
        }
        quint32 previous = 0;
        for (int i = 0; i < 3000; ++i) {
            stream.name = QString::number(i);
            const quint32 index = document.add(stream);
            if (previous == 0)
                document.entry(0).child = index;
            else
                document.entry(previous).right = index;
            previous = index;
        }
        return document.bytes();
    };
    QTest::addRow("3,000 streams sharing one chain of 2,000 sectors")
        << sharing(false) << OLECompoundReader::Result::Read;
    QTest::addRow("3,000 streams sharing one mini chain of 2,000 sectors")
        << sharing(true) << OLECompoundReader::Result::Read;

    // A tree of entries that leads back into itself: reached twice, damaged.
    const auto looped = [](bool toParent) {
        Crafted document;
        Crafted::Entry storage;
        storage.name = QStringLiteral("A");
        storage.type = Crafted::kStorage;
        document.entry(0).child = document.add(storage);
        quint32 last = 1;
        for (int i = 0; i < 1000; ++i) {
            Crafted::Entry stream;
            stream.name = QString::number(i);
            const quint32 index = document.add(stream);
            if (last == 1)
                document.entry(1).child = index;
            else
                document.entry(last).left = index;
            last = index;
        }
        document.entry(last).left = toParent ? 1 : 2;
        return document.bytes();
    };
    QTest::addRow("siblings that run in a loop")
        << looped(false) << OLECompoundReader::Result::Damaged;
    QTest::addRow("siblings that lead back to their storage")
        << looped(true) << OLECompoundReader::Result::Damaged;

    // The directory's chain in a loop, after a thousand sectors.
    {
        Crafted document;
        const quint32 first = document.addChain(QByteArray(1000 * 512, '\0'));
        document.link(first + 999, first);
        QByteArray bytes = document.bytes();
        put32(bytes, 0x30, first);
        QTest::addRow("directory without end") << bytes << OLECompoundReader::Result::Damaged;
    }
    {
        QByteArray bytes = nestedCompoundDocument(10, ascii, QByteArray(100, 'x'), 10);
        put32(bytes, 0x2C, 0xFFFFFFFF);
        QTest::addRow("an allocation table of 2^32 sectors")
            << bytes << OLECompoundReader::Result::Damaged;
    }
    {
        Crafted document;
        Crafted::Entry stream;
        stream.name = QStringLiteral("Huge");
        stream.start = document.addChain(QByteArray(8192, 'h'));
        stream.size = 0xFFFFFFFF;
        document.entry(0).child = document.add(stream);
        QTest::addRow("a stream of 4 GB")
            << document.bytes() << OLECompoundReader::Result::TooLarge;
    }
    {
        // As many entries as its sectors hold: zero-byte streams without names.
        Crafted document;
        Crafted::Entry stream;
        quint32 previous = 0;
        for (int i = 0; i < 20000; ++i) {
            const quint32 index = document.add(stream);
            if (previous == 0)
                document.entry(0).child = index;
            else
                document.entry(previous).left = index;
            previous = index;
        }
        QTest::addRow("20,000 empty streams")
            << document.bytes() << OLECompoundReader::Result::Read;
    }
}

void TestOLECompoundReader::craftedDocumentCostsItsSize()
{
    QFETCH(QByteArray, document);
    QFETCH(OLECompoundReader::Result, result);
    QVERIFY(!document.isEmpty());
    const qint64 bound = boundOf(document);
    const Reading reading = readCounting(document, bound);
    QCOMPARE(reading.result, result);
    const QString over = costBeyondItsSize(reading, document.size(), bound);
    QVERIFY2(over.isEmpty(), qPrintable(over));
}

// However deep a stream lies, its path is each name on the way, read whole.
void TestOLECompoundReader::readsAnyDepthWithOnePath()
{
    const QString name = QStringLiteral("Storage");
    const QByteArray document = nestedCompoundDocument(8000, name, QByteArray(5000, 'x'), 1);
    QMap<QString, QByteArray> streams;
    QCOMPARE(readAll(document, &streams), OLECompoundReader::Result::Read);
    QCOMPARE(streams.size(), 1);
    QStringList path;
    for (int level = 0; level < 8000; ++level)
        path << name + QString::number(level);
    path << QStringLiteral("S");
    QCOMPARE(streams.firstKey(), path.join(QLatin1Char('/')));
    QCOMPARE(streams.first(), QByteArray(5000, 'x'));
    const Reading reading = readCounting(document, boundOf(document));
    QCOMPARE(reading.result, OLECompoundReader::Result::Read);
    const QString over = costBeyondItsSize(reading, document.size(), boundOf(document));
    QVERIFY2(over.isEmpty(), qPrintable(over));
}

void TestOLECompoundReader::mutatedDocumentsCostTheirSize_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addRow("our writer") << QStringLiteral("ours");
    QTest::addRow("libgsf") << QStringLiteral("gsf");
}

// A few thousand documents, each a small library with a few of its bytes, links, counts or
// entries changed, or cut, or grown: none is read past its end, in a loop or beyond a fixed
// cost per byte of it; those read whole hand out no more than the bound.
void TestOLECompoundReader::mutatedDocumentsCostTheirSize()
{
    QFETCH(QString, writer);
    if (writer == QLatin1String("gsf"))
        REQUIRE_COMPOUND_READERS();
    QTemporaryDir dir;
    const QString path = dir.filePath("small.PcbLib");
    QVERIFY(writeLibrary(path, smallLibraryStreams()));
    if (writer == QLatin1String("gsf")) {
        QString error;
        QVERIFY2(Test::saveAgain(path, Test::ToolSave::Repacked, &error), qPrintable(error));
    }
    const QByteArray original = Test::readFile(path);
    QMap<QString, QByteArray> streams;
    QCOMPARE(readAll(original, &streams), OLECompoundReader::Result::Read);
    QCOMPARE(streams, smallLibraryStreams());

    // Where the tree and the tables are: the header's fields, the entries of the directory's
    // first sector.
    const qsizetype directory =
        (qsizetype(qFromLittleEndian<quint32>(original.constData() + 0x30)) + 1) * 512;
    const qsizetype sectors = (original.size() - 512) / 512;
    const quint32 interesting[] = {0,          1,          2,          3,
                                   4,          0x7F,       0x80,       0x1000,
                                   0x7FFFFFFF, 0x80000000, 0xFFFFFFFA, 0xFFFFFFFB,
                                   0xFFFFFFFC, 0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF};
    const int headerFields[] = {0x2C, 0x30, 0x38, 0x3C, 0x40, 0x44, 0x48, 0x4C, 0x50, 0x54};
    const int entryFields[] = {0x40, 0x42, 0x44, 0x48, 0x4C, 0x74, 0x78, 0x7C};
    QRandomGenerator random(writer == QLatin1String("gsf") ? 9517 : 4099);
    QMap<OLECompoundReader::Result, int> results;
    for (int mutation = 0; mutation < 2500; ++mutation) {
        QByteArray bytes = original;
        const int changes = 1 + int(random.bounded(4));
        for (int change = 0; change < changes && !bytes.isEmpty(); ++change) {
            const quint32 value = random.bounded(2) == 0
                                      ? interesting[random.bounded(int(std::size(interesting)))]
                                      : quint32(random.bounded(int(sectors) + 2));
            qsizetype at = 0;
            switch (random.bounded(6)) {
            case 0: // a field of the header
                at = headerFields[random.bounded(int(std::size(headerFields)))];
                break;
            case 1: // a link of an entry, its start, its size, its type, its name's length
                at = directory + 128 * random.bounded(4) +
                     entryFields[random.bounded(int(std::size(entryFields)))];
                break;
            case 2: // any aligned word: a link of a table
                at = 4 * random.bounded(qMax(1, int(bytes.size() / 4)));
                break;
            case 3: // any byte
                at = random.bounded(int(bytes.size()));
                bytes[at] = char(random.bounded(256));
                continue;
            case 4:
                bytes.truncate(random.bounded(int(bytes.size())));
                continue;
            default:
                bytes += QByteArray(512 * (1 + random.bounded(3)), char(random.bounded(256)));
                continue;
            }
            if (at + 4 <= bytes.size())
                put32(bytes, at, value);
        }
        const qint64 bound = boundOf(bytes);
        const Reading reading = readCounting(bytes, bound);
        ++results[reading.result];
        const QString over = costBeyondItsSize(reading, bytes.size(), bound);
        QVERIFY2(over.isEmpty(),
                 qPrintable(QStringLiteral("mutation %1: %2").arg(mutation).arg(over)));
    }
    qInfo("read %d, damaged %d, too large %d, not one %d",
          results.value(OLECompoundReader::Result::Read),
          results.value(OLECompoundReader::Result::Damaged),
          results.value(OLECompoundReader::Result::TooLarge),
          results.value(OLECompoundReader::Result::NotCompound));
    // The mutations reach past the header's check: some are read, some are damaged.
    QVERIFY(results.value(OLECompoundReader::Result::Read) > 0);
    QVERIFY(results.value(OLECompoundReader::Result::Damaged) > 0);
}

CORVANE_TEST_GUILESS_MAIN(TestOLECompoundReader)

#include "tst_OLECompoundReader.moc"
