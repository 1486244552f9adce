/*
 * Tests the ZIP writer from three sides: whole archives written to disk and read back by other
 * programs, single bytes compared at fixed offsets, and refusals of bad names, repeated names and
 * unwritable paths. The tests that write files share one temporary folder, checked before the
 * first of them runs, and use different file names in it, so their order does not matter. unzip
 * may be absent: the test that calls it is then skipped, or fails when CI is "true".
 */
#include "export/ascii/StoredZipWriter.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

// The stored ZIP archive, read back by unzip and by Python's zipfile.

#define REQUIRE_UNZIP(code)                                                                        \
    do {                                                                                           \
        if ((code) == -1) {                                                                        \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("unzip is missing; scripts/setup-debian.sh installs it");                    \
            QSKIP("unzip is not installed (scripts/setup-debian.sh installs it)");                 \
        }                                                                                          \
    } while (false)

class TestStoredZipWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void readersAcceptTheArchive();
    void emptyArchiveIs22Bytes();
    void entryNames_data();
    void entryNames();
    void duplicatesAndCrc();
    void writeFailures();

private:
    QTemporaryDir m_dir;
};

void TestStoredZipWriter::readersAcceptTheArchive()
{
    StoredZipWriter zip;
    QVERIFY(zip.addFile("a/b.hkp", "first\n"));
    QVERIFY(zip.addFile("empty.hkp", QByteArray()));
    // More than 65535 bytes, so that a length held in 16 bits would show: 70000 would come back as
    // 4464.
    QVERIFY(zip.addFile("big.1", QByteArray(70000, 'x')));
    const QString path = m_dir.filePath("a.zip");
    QVERIFY(zip.writeTo(path));
    QString output;
    const int code = Test::unzipTest(path, &output);
    // Must come before the check for 0, or an absent unzip (-1) would count as a bad archive.
    // QSKIP and QFAIL return from the function they stand in, so the macro cannot move into a
    // helper, and a skip leaves out the Python checks below too.
    REQUIRE_UNZIP(code);
    QVERIFY2(code == 0, qPrintable(output));
    QStringList names;
    QMap<QString, QByteArray> entries;
    QString error;
    QVERIFY2(Test::readZipWithPython(path, names, entries, &error), qPrintable(error));
    // The names come back in the order they were added, not sorted.
    QCOMPARE(names, QStringList({"a/b.hkp", "empty.hkp", "big.1"}));
    QCOMPARE(entries.value("a/b.hkp"), QByteArray("first\n"));
    QCOMPARE(entries.value("big.1"), QByteArray(70000, 'x'));
    // Time and date are 0: a second run gives the same bytes.
    const QString again = m_dir.filePath("b.zip");
    QVERIFY(zip.writeTo(again));
    QCOMPARE(Test::readFile(again), Test::readFile(path));
    // A name outside ASCII is stored as its UTF-8 bytes, with general purpose flags 0 (our
    // writers only ever give it ASCII names).
    StoredZipWriter named;
    QVERIFY(named.addFile("符号.1", "x"));
    const QByteArray bytes = named.archive();
    // The archive opens with the first entry's local header, whose flags stand at offset 6 and
    // whose name follows 30 fixed bytes. The name takes 3 + 3 + 2 = 8 bytes in UTF-8.
    QCOMPARE(bytes.mid(6, 2), QByteArray(2, '\0'));
    QCOMPARE(bytes.mid(30, 8), QStringLiteral("符号.1").toUtf8());
}

void TestStoredZipWriter::emptyArchiveIs22Bytes()
{
    const QString path = m_dir.filePath("empty.zip");
    QVERIFY(StoredZipWriter().writeTo(path));
    const QByteArray bytes = Test::readFile(path);
    QCOMPARE(bytes.size(), 22);
    QCOMPARE(bytes.left(4), QByteArray("PK\x05\x06", 4));
    // With no entries only the end record is left: 4 bytes of signature, then 18 bytes of counts,
    // sizes and offsets, zero here.
    QCOMPARE(bytes.mid(4), QByteArray(18, '\0'));
    QStringList names;
    QMap<QString, QByteArray> entries;
    QString error;
    QVERIFY2(Test::readZipWithPython(path, names, entries, &error), qPrintable(error));
    QVERIFY(names.isEmpty());
}

void TestStoredZipWriter::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("nested") << "a/b.hkp" << true;
    QTest::newRow("blank and colon") << "a b:c" << true;
    QTest::newRow("absolute") << "/a.hkp" << false;
    QTest::newRow("double slash") << "a//b.hkp" << false;
    QTest::newRow("trailing slash") << "a/" << false;
    QTest::newRow("dot") << "./a.hkp" << false;
    QTest::newRow("dot dot") << "a/../b.hkp" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("empty") << "" << false;
}

void TestStoredZipWriter::entryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(StoredZipWriter::isValidEntryName(name), valid);
    StoredZipWriter zip;
    // addFile must refuse just what the static check refuses. The writer is new for each row, so a
    // refusal cannot come from a repeated name.
    QCOMPARE(zip.addFile(name, "x"), valid);
}

void TestStoredZipWriter::duplicatesAndCrc()
{
    StoredZipWriter zip;
    QVERIFY(zip.addFile("X.hkp", "1"));
    QVERIFY(!zip.addFile("X.hkp", "2"));
    // Names that differ only in case are two entries; only the exact repeat above is refused.
    QVERIFY(zip.addFile("x.hkp", "3"));
    // The usual check value of CRC-32, for the nine ASCII digits.
    QCOMPARE(StoredZipWriter::crc32("123456789"), 0xCBF43926u);
    QCOMPARE(StoredZipWriter::crc32(QByteArray()), 0u);
}

void TestStoredZipWriter::writeFailures()
{
    StoredZipWriter zip;
    QVERIFY(zip.addFile("a", "data"));
    // Each failure gives the system's reason.
    QString reason;
    QVERIFY(!zip.writeTo(m_dir.filePath("missing/a.zip"), &reason));
    QCOMPARE(reason, QStringLiteral("No such file or directory"));
    const QString folder = m_dir.filePath("folder.zip");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!zip.writeTo(folder, &reason));
    QCOMPARE(reason, QStringLiteral("Is a directory"));
    if (QFile::exists("/dev/full")) {
        // This device opens normally and refuses the data, so the reason has to come from the
        // write, not from the open. It does not exist on every system, hence the test before it.
        QVERIFY(!zip.writeTo("/dev/full", &reason));
        QCOMPARE(reason, QStringLiteral("No space left on device"));
    }
}

CORVANE_TEST_GUILESS_MAIN(TestStoredZipWriter)
#include "tst_StoredZipWriter.moc"
