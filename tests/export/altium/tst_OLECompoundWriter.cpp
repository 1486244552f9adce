/*
 * Builds OLE compound files in a temporary folder and checks the bytes written, the content read
 * back, and which adds and saves are refused. A writer is driven in a fixed order: initialize, add
 * a storage before anything inside it, then save. A refused add is remembered and makes the later
 * save fail. The layout tests load the saved file and pick fields out by offset with the small
 * helpers below, while the content tests compare maps from full stream path to bytes. The tests
 * share one temporary folder, so they keep to separate file names.
 */
#include "export/altium/OLECompoundWriter.h"
#include "support/CompoundFileReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Corvane;

// The compound-document writer, byte by byte where the layout is fixed, and through two real
// readers (olefile and libgsf) for everything it writes.

namespace {

// The offset counts from the start of the array passed in: the whole file for header and FAT
// fields, a 128-byte entry for directory fields. There is no bounds check, so four bytes must
// exist at the offset.
quint32 u32(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 u16(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// Directory entry i of a file whose directory starts at sector `first` and runs on in order.
QByteArray entry(const QByteArray &file, quint32 firstDirectorySector, int i)
{
    // The header fills the first 512 bytes, so sector n starts at 512 + n * 512. With the
    // directory at sector 1, entry 2 starts at 512 + 512 + 256 = 1280. Four entries fill a sector,
    // so entry 4 is read from the sector that follows.
    return file.mid(512 + qsizetype(firstDirectorySector) * 512 + i * 128, 128);
}

QString entryName(const QByteArray &e)
{
    // The length at 0x40 is in bytes and counts the terminating null: "Root Entry" stores 22,
    // which gives 22 / 2 - 1 = 10 units. A stored 0 has to be caught first, since it would give
    // -1, which fromUtf16 takes as "read up to a terminator".
    const int bytes = u16(e, 0x40);
    return bytes < 2 ? QString()
                     : QString::fromUtf16(reinterpret_cast<const char16_t *>(e.constData()),
                                          bytes / 2 - 1);
}

// The same size and seed give the same bytes on every call, so a test can build its data twice and
// still compare. Different seeds per stream make swapped contents show up as a mismatch.
QByteArray pattern(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase before the tests, and calls a
// test once for each row its _data slot adds. A failed QVERIFY or QCOMPARE returns from the slot
// at once, so later lines may rely on what earlier ones checked.
class TestOLECompoundWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rootOnlyDocument();
    void streamsReadBackByteIdentical_data();
    void streamsReadBackByteIdentical();
    void smallAndLargeStreamPlacement();
    void streamsAtAPlaceKeepTheOrder_data();
    void streamsAtAPlaceKeepTheOrder();
    void siblingTreeOrder();
    void nameOrder();
    void largeDocumentGetsDifatSectors();
    void refusals_data();
    void refusals();
    void refusedSaveLeavesTargetUntouched();
    void unwritableTargetFails();

private:
    // Lives as long as the test object and is removed with it. Files stay in place from one test
    // to the next, so a new test needs a name no other uses.
    QTemporaryDir m_dir;
};

void TestOLECompoundWriter::initTestCase()
{
    // If this fails Qt Test skips the tests, so none of them checks the folder again.
    QVERIFY(m_dir.isValid());
}

void TestOLECompoundWriter::rootOnlyDocument()
{
    OLECompoundWriter writer;
    QVERIFY(writer.initialize());
    const QString path = m_dir.filePath("root/only.cfb"); // the parent folder is made
    QVERIFY(writer.saveToFile(path));
    const QByteArray file = Test::readFile(path);
    // 512 bytes each for the header, one FAT sector and one directory sector. The size check also
    // guards the fixed offsets read below.
    QCOMPARE(file.size(), 1536);
    QCOMPARE(file.left(8).toHex(), QByteArray("d0cf11e0a1b11ae1"));
    QCOMPARE(u16(file, 0x18), quint16(0x3E));
    QCOMPARE(u16(file, 0x1A), quint16(3));
    QCOMPARE(u16(file, 0x1C), quint16(0xFFFE));
    QCOMPARE(u32(file, 0x2C), 1u);          // FAT sectors
    QCOMPARE(u32(file, 0x30), 1u);          // first directory sector
    QCOMPARE(u32(file, 0x38), 4096u);       // mini stream cutoff
    QCOMPARE(u32(file, 0x3C), 0xFFFFFFFEu); // no mini FAT
    QCOMPARE(u32(file, 0x44), 0xFFFFFFFEu); // no DIFAT sector
    QCOMPARE(u32(file, 0x4C), 0u);          // DIFAT entry 0: the FAT sector
    QCOMPARE(u32(file, 0x50), 0xFFFFFFFFu);
    // FAT: FATSECT, ENDOFCHAIN (the directory), then free.
    QCOMPARE(u32(file, 512), 0xFFFFFFFDu);
    QCOMPARE(u32(file, 516), 0xFFFFFFFEu);
    // A FAT sector holds 512 / 4 = 128 entries. The file has two sectors, so entries 2 to 127
    // describe nothing and must be marked free.
    for (int i = 2; i < 128; ++i)
        QCOMPARE(u32(file, 512 + i * 4), 0xFFFFFFFFu);
    const QByteArray root = entry(file, 1, 0);
    QCOMPARE(entryName(root), QStringLiteral("Root Entry"));
    QCOMPARE(quint8(root.at(0x42)), quint8(5));
    QCOMPARE(u32(root, 0x4C), 0xFFFFFFFFu); // no child
    // The root's start sector is where the mini stream begins. With no small stream there is none,
    // so the chain ends at once.
    QCOMPARE(u32(root, 0x74), 0xFFFFFFFEu);
    // The directory sector has room for four entries and the root takes one, leaving three as
    // padding. Their links must be 0xFFFFFFFF: a 0 would point at entry 0, the root.
    for (int i = 1; i < 4; ++i) {
        const QByteArray free = entry(file, 1, i);
        QCOMPARE(quint8(free.at(0x42)), quint8(0));
        QCOMPARE(u32(free, 0x44), 0xFFFFFFFFu);
        QCOMPARE(u32(free, 0x48), 0xFFFFFFFFu);
        QCOMPARE(u32(free, 0x4C), 0xFFFFFFFFu);
    }
}

void TestOLECompoundWriter::streamsReadBackByteIdentical_data()
{
    QTest::addColumn<QList<int>>("sizes");
    // The sizes sit on both sides of the two limits: the 64-byte mini sector and the 4096-byte
    // cutoff from which a stream gets regular sectors.
    QTest::addRow("empty") << QList<int>{0};
    QTest::addRow("1, 64, 65") << QList<int>{1, 64, 65};
    QTest::addRow("4095") << QList<int>{4095};
    QTest::addRow("4096") << QList<int>{4096};
    QTest::addRow("all") << QList<int>{0, 1, 64, 65, 4095, 4096, 5000, 70000};
}

void TestOLECompoundWriter::streamsReadBackByteIdentical()
{
    REQUIRE_COMPOUND_READERS();
    QFETCH(QList<int>, sizes);
    OLECompoundWriter writer;
    QVERIFY(writer.initialize());
    QVERIFY(writer.addStorage("Store"));
    // Store has to exist first, because a missing parent is refused rather than created.
    QVERIFY(writer.addStorage("Store", "Inner"));
    // gsf lists a storage without children as an empty stream: every storage gets one.
    QVERIFY(writer.addStream("Store/Inner", "last", "end"));
    QMap<QString, QByteArray> expected{{"Store/Inner/last", "end"}};
    for (int i = 0; i < sizes.size(); ++i) {
        // Spreads the streams over three levels: index 0 goes to the root, 1 to Store, 2 to
        // Store/Inner, 3 to the root again. The name carries the index, so no two paths clash.
        const QString parent = i % 3 == 0 ? QString() : i % 3 == 1 ? "Store" : "Store/Inner";
        const QString name = QStringLiteral("s%1").arg(i);
        const QByteArray bytes = pattern(sizes.at(i), i + 1);
        QVERIFY(writer.addStream(parent, name, bytes));
        expected.insert(parent.isEmpty() ? name : parent + '/' + name, bytes);
    }
    const QString path =
        m_dir.filePath(QStringLiteral("streams-%1.cfb").arg(QTest::currentDataTag()));
    QVERIFY(writer.saveToFile(path));
    QCOMPARE(QFileInfo(path).size() % 512, 0);

    const Test::CompoundFileContent ole = Test::readWithOlefile(path);
    QVERIFY2(ole.ok, qPrintable(ole.error));
    // Whole maps are compared, so a stream too many fails just like a missing or altered one.
    QCOMPARE(ole.streams, expected);
    QVERIFY(ole.storages.contains("Store/Inner"));
    const Test::CompoundFileContent gsf = Test::readWithGsf(path);
    QVERIFY2(gsf.ok, qPrintable(gsf.error));
    QCOMPARE(gsf.streams, expected);
}

void TestOLECompoundWriter::smallAndLargeStreamPlacement()
{
    OLECompoundWriter writer;
    QVERIFY(writer.initialize());
    QVERIFY(writer.addStream("a", pattern(1, 1)));
    QVERIFY(writer.addStream("b", pattern(64, 2)));
    QVERIFY(writer.addStream("c", pattern(65, 3)));
    QVERIFY(writer.addStream("d", pattern(4095, 4)));
    QVERIFY(writer.addStream("e", pattern(4096, 5)));
    QVERIFY(writer.addStream("z", QByteArray()));
    const QString path = m_dir.filePath("placement.cfb");
    QVERIFY(writer.saveToFile(path));
    const QByteArray file = Test::readFile(path);
    // The directory's place depends on what was queued, so it is read from the header instead of
    // assumed.
    const quint32 firstDirectory = u32(file, 0x30);
    // Entries: root, then the streams in the order queued.
    const auto start = [&](int i) { return u32(entry(file, firstDirectory, i), 0x74); };
    const auto size = [&](int i) { return u32(entry(file, firstDirectory, i), 0x78); };
    QCOMPARE(start(1), 0u); // mini sector 0
    QCOMPARE(start(2), 1u);
    QCOMPARE(start(3), 2u); // two mini sectors: 2 and 3
    // 4095 / 64 rounds up to 64 mini sectors, the most a stream below the cutoff can take.
    QCOMPARE(start(4), 4u); // 64 mini sectors from 4
    QCOMPARE(size(5), 4096u);
    // Values near the top of the range are markers such as end of chain, so a real sector number
    // must lie below them. A size of exactly 4096 already counts as large.
    QVERIFY(start(5) < 0xFFFFFFF0u); // a regular sector
    QCOMPARE(start(6), 0xFFFFFFFEu); // empty: no sector at all
    QCOMPARE(size(6), 0u);
    // The root holds the mini stream: 1 + 1 + 2 + 64 mini sectors.
    QCOMPARE(size(0), quint32(68 * 64));
    // The 4096-byte stream is a chain of eight regular sectors.
    quint32 sector = start(5);
    // Each step looks up the current sector's FAT entry to get the next one. The FAT starts at
    // sector 0, hence the 512. The limit of 20 ends the walk if the chain loops, and the count
    // then fails the comparison with 8.
    int chain = 0;
    while (sector != 0xFFFFFFFEu && chain < 20) {
        sector = u32(file, 512 + qsizetype(sector) * 4);
        ++chain;
    }
    QCOMPARE(chain, 8);
}

void TestOLECompoundWriter::streamsAtAPlaceKeepTheOrder_data()
{
    // Which streams of the order below are added late, at a place taken where they stand.
    QTest::addColumn<QList<int>>("late");
    // The numbers are indexes into the sizes list of the test.
    QTest::addRow("a small one") << QList<int>{1};
    QTest::addRow("a large one") << QList<int>{2};
    QTest::addRow("the first") << QList<int>{0};
    QTest::addRow("the last") << QList<int>{7};
    QTest::addRow("empty and small") << QList<int>{5, 6};
    QTest::addRow("a run of all kinds") << QList<int>{1, 2, 3, 4, 5};
    QTest::addRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
}

void TestOLECompoundWriter::streamsAtAPlaceKeepTheOrder()
{
    // A file whose streams came in order, and one built with some of them added at a place
    // after the streams that follow them: the same bytes.
    QFETCH(QList<int>, late);
    const QList<int> sizes{100, 5000, 70000, 64, 4096, 0, 1, 9000};
    const auto parentOf = [](int i) { return i % 2 == 0 ? QString() : QStringLiteral("Store"); };
    const auto nameOf = [](int i) { return QStringLiteral("s%1").arg(i); };
    OLECompoundWriter inOrder;
    QVERIFY(inOrder.initialize());
    QVERIFY(inOrder.addStorage("Store"));
    for (int i = 0; i < sizes.size(); ++i)
        QVERIFY(inOrder.addStream(parentOf(i), nameOf(i), pattern(sizes.at(i), i + 1)));
    const QString expected = m_dir.filePath(QStringLiteral("in-order.cfb"));
    QVERIFY(inOrder.saveToFile(expected));

    OLECompoundWriter placed;
    QVERIFY(placed.initialize());
    QVERIFY(placed.addStorage("Store"));
    QMap<int, int> places; // stream -> place
    // Walks the streams in final order but adds only those not marked late. Neighbouring late
    // streams share the place taken at the start of their run: with 1 to 5 late, stream 0 is
    // added, one place is taken for all five, then 6 and 7 are added.
    for (int i = 0; i < sizes.size(); ++i) {
        if (!late.contains(i)) {
            QVERIFY(placed.addStream(parentOf(i), nameOf(i), pattern(sizes.at(i), i + 1)));
        } else if (!late.contains(i - 1)) {
            places.insert(i, placed.takeStreamPlace());
        } else {
            places.insert(i, places.value(i - 1));
        }
    }
    QVERIFY(placed.takeStreamPlace() >= 0); // a place left empty changes nothing
    // QMap iterates by ascending key, so streams sharing a place are added in their final order.
    // Another order would change the order within the place and the bytes with it.
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        QVERIFY(placed.addStream(*it, parentOf(it.key()), nameOf(it.key()),
                                 pattern(sizes.at(it.key()), it.key() + 1)));
    QVERIFY2(placed.errorString().isEmpty(), qPrintable(placed.errorString()));
    const QString path =
        m_dir.filePath(QStringLiteral("placed-%1.cfb").arg(QTest::currentDataTag()));
    QVERIFY(placed.saveToFile(path));
    QVERIFY(Test::readFile(path) == Test::readFile(expected));

    // A place is checked as any add: a taken path, and a place never taken, are refused.
    OLECompoundWriter refused;
    QVERIFY(refused.initialize());
    const int place = refused.takeStreamPlace();
    QVERIFY(refused.addStream("Data", "x"));
    // The place was free but the path was not: "DATA" clashes with "Data" because paths are
    // compared without regard to case. The message quotes the name as given in the refused call.
    QVERIFY(!refused.addStream(place, QString(), "DATA", "y"));
    QCOMPARE(refused.errorString(), QStringLiteral("流路径重复: DATA"));
    OLECompoundWriter nowhere;
    QVERIFY(nowhere.initialize());
    // No place was taken from this writer, so 3 refers to nothing. For a stream in the root this
    // message has a leading slash, unlike the duplicate one above.
    QVERIFY(!nowhere.addStream(3, QString(), "Data", "y"));
    QCOMPARE(nowhere.errorString(), QStringLiteral("无法写入流: /Data"));
}

void TestOLECompoundWriter::siblingTreeOrder()
{
    OLECompoundWriter writer;
    QVERIFY(writer.initialize());
    QVERIFY(writer.addStorage("S"));
    // Added out of order on purpose of the check: sorted, the names run a, B, AA, so the middle
    // one, B, has to become the root of the tree although the entries keep the order of adding.
    QVERIFY(writer.addStream("S", "B", "1"));
    QVERIFY(writer.addStream("S", "AA", "2"));
    QVERIFY(writer.addStream("S", "a", "3"));
    const QString path = m_dir.filePath("tree.cfb");
    QVERIFY(writer.saveToFile(path));
    const QByteArray file = Test::readFile(path);
    const quint32 firstDirectory = u32(file, 0x30);
    // Entries: 0 root, 1 S, 2 B, 3 AA, 4 a.
    QCOMPARE(u32(entry(file, firstDirectory, 1), 0x4C), 2u); // S's tree root is B
    const QByteArray b = entry(file, firstDirectory, 2);
    QCOMPARE(entryName(b), QStringLiteral("B"));
    QCOMPARE(quint8(b.at(0x43)), quint8(1));                              // black
    QCOMPARE(u32(b, 0x44), 4u);                                           // left: a
    QCOMPARE(u32(b, 0x48), 3u);                                           // right: AA
    QCOMPARE(quint8(entry(file, firstDirectory, 3).at(0x43)), quint8(0)); // red
    QCOMPARE(quint8(entry(file, firstDirectory, 4).at(0x43)), quint8(0));

    // Both readers find every child through that tree.
    REQUIRE_COMPOUND_READERS();
    const QMap<QString, QByteArray> expected{{"S/B", "1"}, {"S/AA", "2"}, {"S/a", "3"}};
    const Test::CompoundFileContent ole = Test::readWithOlefile(path);
    QVERIFY2(ole.ok, qPrintable(ole.error));
    QCOMPARE(ole.streams, expected);
    const Test::CompoundFileContent gsf = Test::readWithGsf(path);
    QVERIFY2(gsf.ok, qPrintable(gsf.error));
    QCOMPARE(gsf.streams, expected);
}

void TestOLECompoundWriter::nameOrder()
{
    // Case is folded first; by raw code "a" (0x61) would come after "B" (0x42).
    QVERIFY(OLECompoundWriter::compareOleEntryNames("a", "B") < 0);
    // Length decides before any letter, so one unit sorts ahead of two.
    QVERIFY(OLECompoundWriter::compareOleEntryNames("B", "AA") < 0);
    // Shows that folding goes to upper case: "A" (0x41) is below "_" (0x5F), while a lower-case
    // "a" (0x61) would be above it.
    QVERIFY(OLECompoundWriter::compareOleEntryNames("AAB", "A_B") < 0);
    QCOMPARE(OLECompoundWriter::compareOleEntryNames("abc", "ABC"), 0);
}

void TestOLECompoundWriter::largeDocumentGetsDifatSectors()
{
    REQUIRE_COMPOUND_READERS();
    // Over 13,952 sectors: more than 109 FAT sectors, so DIFAT sectors appear.
    OLECompoundWriter writer;
    QVERIFY(writer.initialize());
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < 8; ++i) {
        // Eight streams of at least 1,000,000 bytes need 1954 sectors or more each, over 15,600 in
        // all. The uneven sizes leave the last sectors partly filled by different amounts.
        const QByteArray bytes = pattern(1000000 + i * 777, 100 + i);
        QVERIFY(writer.addStream(QStringLiteral("big%1").arg(i), bytes));
        expected.insert(QStringLiteral("big%1").arg(i), bytes);
    }
    QVERIFY(writer.addStream("small", "tiny"));
    expected.insert("small", "tiny");
    const QString path = m_dir.filePath("large.cfb");
    QVERIFY(writer.saveToFile(path));
    const QByteArray file = Test::readFile(path);
    QVERIFY(file.size() > 7200000);
    const quint32 fatSectors = u32(file, 0x2C);
    // The header lists 109 FAT sectors, and 109 * 128 = 13,952 is the number of sectors they can
    // describe.
    QVERIFY(fatSectors > 109);
    QCOMPARE(u32(file, 0x48), 1u);         // one DIFAT sector
    QCOMPARE(u32(file, 0x44), fatSectors); // right after the FAT sectors
    // The last of the header's 109 slots. FAT sectors are numbered from 0, so slot 108 holds 108.
    QCOMPARE(u32(file, 0x4C + 108 * 4), 108u);
    const qsizetype difat = 512 + qsizetype(fatSectors) * 512;
    QCOMPARE(u32(file, difat), 109u);
    // The DIFAT sector carries on at FAT sector 109, so its slot k holds 109 + k. With 124 FAT
    // sectors, for example, slot 14 holds 123, the last one.
    QCOMPARE(u32(file, difat + (fatSectors - 110) * 4), fatSectors - 1);
    // The last four bytes of a DIFAT sector name the next DIFAT sector rather than a FAT sector,
    // leaving 127 usable slots. One sector is enough here, so the chain ends.
    QCOMPARE(u32(file, difat + 508), 0xFFFFFFFEu);

    const Test::CompoundFileContent ole = Test::readWithOlefile(path);
    QVERIFY2(ole.ok, qPrintable(ole.error));
    QCOMPARE(ole.streams, expected);
    const Test::CompoundFileContent gsf = Test::readWithGsf(path);
    QVERIFY2(gsf.ok, qPrintable(gsf.error));
    QCOMPARE(gsf.streams, expected);
}

void TestOLECompoundWriter::refusals_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("storage");
    QTest::addColumn<QString>("error");
    // One unit over the limit: an entry's name field has 64 bytes, room for 31 UTF-16 units and
    // the terminating null.
    const QString long32(32, u'x');
    QTest::addRow("duplicate stream") << "Library"
                                      << "data" << false << "流路径重复: Library/data";
    QTest::addRow("duplicate storage") << ""
                                       << "LIBRARY" << true << "存储路径重复: LIBRARY";
    QTest::addRow("32 units") << "" << long32 << true << "无法创建存储: /" + long32;
    QTest::addRow("slash") << "Library"
                           << "a/b" << false << "无法写入流: Library/a/b";
    QTest::addRow("backslash") << ""
                               << "a\\b" << true << "无法创建存储: /a\\b";
    QTest::addRow("colon") << ""
                           << "a:b" << false << "无法写入流: /a:b";
    QTest::addRow("bang") << ""
                          << "a!" << false << "无法写入流: /a!";
    // The null is appended as a QChar because a C string literal would end at it.
    QTest::addRow("nul") << "" << QString("a") + QChar(0) << true
                         << QString("无法创建存储: /a") + QChar(0);
    QTest::addRow("empty") << ""
                           << "" << false << "无法写入流: /";
    QTest::addRow("parent is a stream") << "Library/Data"
                                        << "x" << false << "无法写入流: Library/Data/x";
    QTest::addRow("no parent") << "Nowhere"
                               << "x" << true << "无法创建存储: Nowhere/x";
}

void TestOLECompoundWriter::refusals()
{
    QFETCH(QString, parent);
    QFETCH(QString, name);
    QFETCH(bool, storage);
    QFETCH(QString, error);
    OLECompoundWriter writer;
    QVERIFY(writer.initialize());
    QVERIFY(writer.addStorage("Library"));
    QVERIFY(writer.addStream("Library", "Data", "x"));
    // The writer already holds the storage Library and the stream Library/Data, which the
    // duplicate and parent rows run into.
    QVERIFY(storage ? !writer.addStorage(parent, name) : !writer.addStream(parent, name, "y"));
    QCOMPARE(writer.errorString(), error);
    // A second refusal keeps the first text; the save writes nothing.
    QVERIFY(!writer.addStream("Library", "Data", "z"));
    QCOMPARE(writer.errorString(), error);
    const QString path =
        m_dir.filePath(QStringLiteral("refused-%1.cfb").arg(QTest::currentDataTag()));
    QVERIFY(!writer.saveToFile(path));
    QVERIFY(!QFile::exists(path));
}

void TestOLECompoundWriter::refusedSaveLeavesTargetUntouched()
{
    const QString path = m_dir.filePath("existing.cfb");
    QVERIFY(Test::writeFile(path, "old bytes"));
    OLECompoundWriter fresh; // never initialised
    QVERIFY(!fresh.addStorage("A"));
    QVERIFY(!fresh.saveToFile(path));
    OLECompoundWriter writer;
    // Initializing again after a refusal, as done further down, gives a usable writer: the earlier
    // error no longer blocks adds or the save.
    QVERIFY(writer.initialize());
    QVERIFY(!writer.addStream("bad/name", "x"));
    QVERIFY(!writer.saveToFile(path));
    // Has to come before the successful save below, which replaces the old bytes at the same path.
    QCOMPARE(Test::readFile(path), QByteArray("old bytes"));
    // Once laid out nothing more can be added.
    QVERIFY(writer.initialize());
    QVERIFY(writer.addStream("ok", "x"));
    QVERIFY(writer.saveToFile(path));
    QVERIFY(!writer.addStream("late", "x"));
}

void TestOLECompoundWriter::unwritableTargetFails()
{
    // A folder where the file should go, and a file where a parent folder should be: both
    // hold for root too.
    const QString folder = m_dir.filePath("a-folder.cfb");
    QVERIFY(QDir().mkpath(folder));
    const QString blocker = m_dir.filePath("blocker");
    QVERIFY(Test::writeFile(blocker, "x"));
    // The adds succeed in both cases, so the failure belongs to the save alone and is reported
    // through saveErrorString, not errorString.
    for (const QString &path : {folder, blocker + "/below.cfb"}) {
        OLECompoundWriter writer;
        QVERIFY(writer.initialize());
        QVERIFY(writer.addStream("s", "bytes"));
        QVERIFY(!writer.saveToFile(path));
        QVERIFY(!writer.saveErrorString().isEmpty());
    }
    // Making the missing parent folder must not replace or alter the file that stands in its way.
    QCOMPARE(Test::readFile(blocker), QByteArray("x"));
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file, and
// it must come after the class.
CORVANE_TEST_GUILESS_MAIN(TestOLECompoundWriter)
#include "tst_OLECompoundWriter.moc"
