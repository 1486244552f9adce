#include "services/export/commit/ZipStreamReader.h"

#include "export/ascii/StoredZipWriter.h"
#include "services/export/commit/ContentSketch.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/ZipTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <utility>

using namespace Corvane;

namespace {

using Members = QList<std::pair<QString, QByteArray>>;

// A library's members as a text library lays them out: a part a member, its lines indented.
Members libraryMembers(int count)
{
    Members members;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray text;
        for (int line = 0; line < 40 + i * 25; ++line)
            text += "(part P" + n + "\n  (decal D" + n + ")\n  (pin " + QByteArray::number(line) +
                    "))\n";
        members.append({QStringLiteral("cells/P%1.hkp").arg(i), text});
    }
    return members;
}

// What the reader gives of an archive: its members by name, and how the read ended.
struct ReadArchive
{
    ZipStreamReader::Result result = ZipStreamReader::Result::NotZip;
    Members members;
};

ReadArchive readArchive(QIODevice *device, qint64 maxBytes = qint64(1) << 30)
{
    ReadArchive read;
    read.result = ZipStreamReader::readMembers(
        device, maxBytes,
        [&read](const QByteArray &name) {
            read.members.append({QString::fromUtf8(name), QByteArray()});
        },
        [&read](QByteArrayView bytes) { read.members.last().second += bytes.toByteArray(); });
    return read;
}

// An archive of stored members of one byte each whose central directory declares each of
// `declared` sizes, given in its Zip64 field.
QByteArray archiveDeclaring(const QList<quint64> &declared)
{
    QByteArray archive;
    QByteArray directory;
    for (qsizetype i = 0; i < declared.size(); ++i) {
        const QByteArray name = "m" + QByteArray::number(i);
        const quint32 offset = quint32(archive.size());
        Test::appendLittleEndian32(&archive, 0x04034B50);
        Test::appendLittleEndian16(&archive, 45);
        Test::appendLittleEndian16(&archive, 0);
        Test::appendLittleEndian16(&archive, 0);
        Test::appendLittleEndian32(&archive, 0);
        Test::appendLittleEndian32(&archive, 0);
        Test::appendLittleEndian32(&archive, 1);
        Test::appendLittleEndian32(&archive, 1);
        Test::appendLittleEndian16(&archive, quint16(name.size()));
        Test::appendLittleEndian16(&archive, 0);
        archive += name + "x";
        Test::appendLittleEndian32(&directory, 0x02014B50);
        Test::appendLittleEndian16(&directory, 45);
        Test::appendLittleEndian16(&directory, 45);
        Test::appendLittleEndian16(&directory, 0);
        Test::appendLittleEndian16(&directory, 0);
        Test::appendLittleEndian32(&directory, 0);
        Test::appendLittleEndian32(&directory, 0);
        Test::appendLittleEndian32(&directory, 1);          // packed
        Test::appendLittleEndian32(&directory, 0xFFFFFFFF); // its size, in the Zip64 field
        Test::appendLittleEndian16(&directory, quint16(name.size()));
        Test::appendLittleEndian16(&directory, 12);
        Test::appendLittleEndian16(&directory, 0);
        Test::appendLittleEndian16(&directory, 0);
        Test::appendLittleEndian16(&directory, 0);
        Test::appendLittleEndian32(&directory, 0);
        Test::appendLittleEndian32(&directory, offset);
        directory += name;
        Test::appendLittleEndian16(&directory, 0x0001);
        Test::appendLittleEndian16(&directory, 8);
        Test::appendLittleEndian64(&directory, declared.at(i));
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    Test::appendLittleEndian32(&archive, 0x06054B50);
    Test::appendLittleEndian16(&archive, 0);
    Test::appendLittleEndian16(&archive, 0);
    Test::appendLittleEndian16(&archive, quint16(declared.size()));
    Test::appendLittleEndian16(&archive, quint16(declared.size()));
    Test::appendLittleEndian32(&archive, quint32(directory.size()));
    Test::appendLittleEndian32(&archive, directoryOffset);
    Test::appendLittleEndian16(&archive, 0);
    return archive;
}

} // namespace

// The reader of zip archives: each member from its own bytes alone, whatever the archive
// declares.
class TestZipStreamReader : public QObject
{
    Q_OBJECT

private slots:
    void paddedMembersAreReadAsTheirBytes_data();
    void paddedMembersAreReadAsTheirBytes();
    void declaredSizesPastTheWidestNumberAreTooLarge_data();
    void declaredSizesPastTheWidestNumberAreTooLarge();
};

// A member's packed size may run past the end of its deflate stream (bytes after it, which
// `unzip -t` passes over): the next member begins with its own bytes, none of the padding, and
// the archive holds what the same members packed without padding hold.
void TestZipStreamReader::paddedMembersAreReadAsTheirBytes_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("count");
    QTest::addRow("one byte after each stream") << 1 << 3;
    QTest::addRow("a few bytes after each stream") << 7 << 5;
    QTest::addRow("a block after each stream") << 70000 << 4;
}

void TestZipStreamReader::paddedMembersAreReadAsTheirBytes()
{
    QFETCH(int, padding);
    QFETCH(int, count);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Members members = libraryMembers(count);
    const QString padded = dir.filePath(QStringLiteral("padded.zip"));
    const QString plain = dir.filePath(QStringLiteral("plain.zip"));
    QVERIFY(Test::writePaddedZip(padded, members, padding));
    QVERIFY(Test::writeDeflatedZip(plain, members));
    QString output;
    const int unzip = Test::unzipTest(padded, &output);
    if (unzip >= 0)
        QVERIFY2(unzip == 0, qPrintable(output));

    QFile file(padded);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ReadArchive read = readArchive(&file);
    QCOMPARE(read.result, ZipStreamReader::Result::Read);
    QCOMPARE(read.members, members);

    // The sketch of what it holds: that of the members, however packed.
    StoredZipWriter stored;
    for (const auto &[name, bytes] : members)
        QVERIFY(stored.addFile(name, bytes));
    const QString storedPath = dir.filePath(QStringLiteral("stored.zip"));
    QVERIFY(stored.writeTo(storedPath));
    const QString sketch = ContentSketch::of(padded);
    QCOMPARE(sketch, ContentSketch::of(plain));
    QCOMPARE(sketch, ContentSketch::of(storedPath));
    QCOMPARE(ContentSketch::differences(padded, storedPath), QStringLiteral("normal-differs:/"));
}

// Sizes the members declare are summed against the bound without passing the widest number:
// past it, the archive is too large, before any member is read.
void TestZipStreamReader::declaredSizesPastTheWidestNumberAreTooLarge_data()
{
    const quint64 half = quint64(std::numeric_limits<qint64>::max() / 2);
    QTest::addColumn<QList<quint64>>("declared");
    QTest::addRow("three of half the widest number") << QList<quint64>{half, half, half};
    QTest::addRow("two of half, and one byte") << QList<quint64>{half, half, 1, 1};
}

void TestZipStreamReader::declaredSizesPastTheWidestNumberAreTooLarge()
{
    QFETCH(QList<quint64>, declared);
    QByteArray archive = archiveDeclaring(declared);
    QBuffer buffer(&archive);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const ReadArchive read = readArchive(&buffer, std::numeric_limits<qint64>::max() - 1);
    QCOMPARE(read.result, ZipStreamReader::Result::TooLarge);
    QVERIFY(read.members.isEmpty());
}

CORVANE_TEST_GUILESS_MAIN(TestZipStreamReader)

#include "tst_ZipStreamReader.moc"
