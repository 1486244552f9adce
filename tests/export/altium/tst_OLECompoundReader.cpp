#include "export/altium/OLECompoundReader.h"
#include "export/altium/OLECompoundWriter.h"
#include "support/CompoundFileReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/ToolSaves.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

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

CORVANE_TEST_GUILESS_MAIN(TestOLECompoundReader)

#include "tst_OLECompoundReader.moc"
