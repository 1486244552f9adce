/*
 * Runs the Altium stream and record writers into memory and compares what they produce with
 * hand-written hex. goldenBytes_data() fills the table through the small builders, and
 * goldenBytes() compares it row by row. The primitive records start with a type byte and a
 * four-byte length, so many offsets here count from byte 5; a pad instead puts four sized strings
 * before its geometry block. The other tests call the writers directly to check warnings, shared
 * strings, flag bits, and the properties and sizes of regions and bodies.
 */
#include "export/altium/AltiumPcbLibWriter.h"
#include "export/altium/AltiumPcbRecords.h"
#include "export/altium/AltiumRecordEncoding.h"
#include "export/altium/AltiumStreamWriter.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QtEndian>

#include <cstring>
#include <functional>

using namespace Corvane;

// The byte layouts of the stream elements, text records and primitive records, as one table
// of golden bytes: each row builds some bytes and gives the exact hex they must have.

namespace {

// The stream's output lands in bytes, so the array is declared first and has to outlive the
// stream. The result is raw, which is why the rows wrap the call in hexOf().
QByteArray build(const std::function<void(AltiumStreamWriter &)> &write)
{
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    write(stream);
    return bytes;
}

// Makes a new writer on each call, so no row depends on the records written before it. The result
// stays raw because the pad and text rows slice it by byte offset before converting to hex.
QByteArray record(const std::function<void(AltiumPcbLibWriter &, AltiumStreamWriter &)> &write)
{
    AltiumPcbLibWriter writer;
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    write(writer, stream);
    return bytes;
}

QByteArray hexOf(const QByteArray &bytes)
{
    return bytes.toHex();
}

// Gives hex text that can be joined to literal hex. Negative values come out in two's complement:
// -200 is 0xFFFFFF38 and gives 38ffffff.
QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes.toHex();
}

// Copies the bits with memcpy because reading a double through an integer pointer is undefined
// behaviour. 90.0 is 0x4056800000000000 and gives 0000000000805640.
QByteArray leDouble(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, 8);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes.toHex();
}

QByteArray text(const char *latin1)
{
    return QByteArray(latin1).toHex();
}

// A text record: uint32 byte count + 1, the bytes, NUL.
QByteArray textRecord(const QByteArray &bytes)
{
    return le32(static_cast<qint32>(bytes.size() + 1)) + bytes.toHex() + "00";
}

// Already hex, twenty characters for ten bytes. They follow one layer byte and two flag bytes,
// which makes the head of a primitive 13 bytes long.
const QByteArray kHeadFill = QByteArray(10, '\xFF').toHex();

// Width differs from height and x from y, so swapped fields show up in the geometry row. Callers
// may change the returned pad, but the offsets below hold only while the name stays one character
// long.
AltiumPcbPad samplePad()
{
    AltiumPcbPad pad;
    pad.name = QStringLiteral("1");
    pad.x = 100;
    pad.y = -200;
    pad.topXSize = pad.midXSize = pad.bottomXSize = 300000;
    pad.topYSize = pad.midYSize = pad.bottomYSize = 400000;
    pad.surfaceMount = true;
    pad.layer = 1;
    pad.topShape = pad.midShape = pad.bottomShape = 2;
    return pad;
}

// Offsets of a pad record whose name is one character long.
constexpr int kPadGeometry = 1 + 6 + 5 + 9 + 5 + 4; // payload of the geometry block
// 30 + 114 + 4 = 148. With 596 payload bytes the record ends at 744, the sum checked by the length
// row.
constexpr int kPadShape = kPadGeometry + 114 + 4;   // payload of the size-and-shape block

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after, so goldenBytes() and goldenBytes_data() must be renamed together.
class TestAltiumPcbRecords : public QObject
{
    Q_OBJECT

private slots:
    void goldenBytes_data();
    void goldenBytes();
    void nonFiniteValuesAreNormalised();
    void wideStringsAreShared();
    void regionAndBodyProperties();
};

void TestAltiumPcbRecords::goldenBytes_data()
{
    // Each expected value starts with a QByteArray, since two string literals can't be added;
    // plain hex literals may follow it.
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected"); // hex

    // Stream elements.
    QTest::addRow("block flag 1 around three bytes") << hexOf(build([](AltiumStreamWriter &s) {
        // The flag takes the top byte of the little-endian header and the length the lower three:
        // 3 bytes with flag 1 give 03 00 00 01.
        s.beginBlock(1);
        s.writeBytes("abc");
        s.endBlock();
    })) << QByteArray("03000001") + text("abc");
    // The inner header counts towards the outer length: 4 + 1 = 5 outside, 1 inside.
    QTest::addRow("nested blocks") << hexOf(build([](AltiumStreamWriter &s) {
        s.beginBlock(0);
        s.beginBlock(0);
        s.writeByte(7);
        s.endBlock();
        s.endBlock();
    })) << QByteArray("050000000100000007");
    QTest::addRow("endBlock without block")
        << hexOf(build([](AltiumStreamWriter &s) { s.endBlock(); })) << QByteArray();
    QTest::addRow("numbers") << hexOf(build([](AltiumStreamWriter &s) {
        s.writeInt16(-2);
        s.writeUInt16(0x1234);
        s.writeInt32(-1);
        s.writeDouble(1.0);
    })) << QByteArray("feff3412ffffffff000000000000f03f");
    QTest::addRow("pascal string")
        << hexOf(build([](AltiumStreamWriter &s) { s.writePascalString("ab"); }))
        << QByteArray("02") + text("ab");
    // The outer length includes the count byte, so an empty string has length 1 and count 0.
    QTest::addRow("sized pascal string, empty")
        << hexOf(build([](AltiumStreamWriter &s) { s.writeSizedPascalString(QString()); }))
        << QByteArray("0100000000");
    // The single count byte can't exceed 255, so the text is cut there. The outer length becomes 1
    // + 255 = 256, written as 00010000.
    QTest::addRow("sized pascal string, 300 characters")
        << hexOf(build([](AltiumStreamWriter &s) { s.writeSizedPascalString(QString(300, u'a')); }))
        << QByteArray("00010000ff") + QByteArray(255, 'a').toHex();
    QTest::addRow("latin-1 and beyond")
        << hexOf(build([](AltiumStreamWriter &s) { s.writePascalString(QStringLiteral("µΩ")); }))
        << QByteArray("02b53f");
    // The block holds a count byte, the text and a closing NUL: 1 + 2 + 1 = 4.
    QTest::addRow("C-string block")
        << hexOf(build([](AltiumStreamWriter &s) { s.writeCStringBlock("ab"); }))
        << QByteArray("0400000002616200");

    // Text records.
    const auto pcb = [](const AltiumProperties &p) {
        return hexOf(build([&](AltiumStreamWriter &s) { encodePcbRecord(s, p); }));
    };
    const auto sch = [](const AltiumProperties &p) {
        return hexOf(build([&](AltiumStreamWriter &s) { encodeSchRecord(s, p); }));
    };
    // The text has 19 characters and the NUL makes 20, or 0x14. A '|' left inside the value would
    // look like the start of another property.
    QTest::addRow("record, priority key first and '|' escaped")
        << pcb({{"NAME", "a|b"}, {"RECORD", "1"}})
        << QByteArray("14000000") + text("|RECORD=1|NAME=a b|") + "00";
    QTest::addRow("record, empty") << pcb({}) << QByteArray("020000007c00");
    QTest::addRow("record, key order") << pcb({{"Zeta", "1"}, {"alpha", "2"}, {"Beta", "3"}})
                                       << textRecord("|Beta=3|Zeta=1|alpha=2|");
    QTest::addRow("record, priority keys")
        << pcb({{"OwnerPartId", "1"}, {"A", "x"}, {"HEADER", "h"}, {"IndexInSheet", "2"}})
        << textRecord("|HEADER=h|IndexInSheet=2|OwnerPartId=1|A=x|");
    QTest::addRow("record, line feed kept and NUL blanked")
        << pcb({{"T", QStringLiteral("a\nb") + QChar(0)}}) << textRecord("|T=a\nb |");
    QTest::addRow("schematic record, UTF-8 twin")
        << sch({{"TEXT", QStringLiteral("Ω")}}) << textRecord("|TEXT=?|%UTF8%TEXT=\xce\xa9|");
    QTest::addRow("schematic record, latin-1 without twin")
        << sch({{"TEXT", QStringLiteral("µ")}}) << textRecord("|TEXT=\xb5|");

    // Primitive records.
    AltiumPcbArc arc;
    arc.x = 100;
    arc.y = -200;
    arc.radius = 300;
    arc.startAngle = 0.0;
    arc.endAngle = 90.0;
    arc.width = 10;
    arc.layer = 33;
    // Head 13, centre and radius 12, angles 16, width 4, then 7 + 4 + 4 make 60, or 0x3c. The end
    // angle starts at payload offset 13 + 12 + 8 = 33, where nonFiniteValuesAreNormalised() reads
    // it.
    QTest::addRow("arc, 60 bytes with its V7 layer id")
        << hexOf(record(
               [&](AltiumPcbLibWriter &w, AltiumStreamWriter &s) { writePcbArc(w, s, arc); }))
        << QByteArray("01") + "3c000000" + "21" + "0c00" + kHeadFill + le32(100) + le32(-200) +
               le32(300) + leDouble(0.0) + leDouble(90.0) + le32(10) + "00000000000000" +
               "06000301" + "00000000";
    AltiumPcbTrack track;
    track.x1 = 1;
    track.y1 = 2;
    track.x2 = 3;
    track.y2 = -4;
    track.width = 5;
    track.layer = 33;
    QTest::addRow("track, 36 bytes")
        << hexOf(record(
               [&](AltiumPcbLibWriter &, AltiumStreamWriter &s) { writePcbTrack(s, track); }))
        << QByteArray("04") + "24000000" + "21" + "0c00" + kHeadFill + le32(1) + le32(2) + le32(3) +
               le32(-4) + le32(5) + "ffff" + "00";
    AltiumPcbFill fill;
    fill.x1 = -10;
    fill.y1 = -20;
    fill.x2 = 30;
    fill.y2 = 40;
    fill.layer = 57;
    QTest::addRow("fill, 50 bytes")
        << hexOf(record(
               [&](AltiumPcbLibWriter &w, AltiumStreamWriter &s) { writePcbFill(w, s, fill); }))
        << QByteArray("06") + "32000000" + "39" + "0800" + kHeadFill + le32(-10) + le32(-20) +
               le32(30) + le32(40) + leDouble(0.0) + "00000000" + "00" + "01000201" + "00000000";

    const AltiumPcbPad pad = samplePad();
    const QByteArray padBytes =
        record([&](AltiumPcbLibWriter &w, AltiumStreamWriter &s) { writePcbPad(w, s, pad); });
    // The length of "|&|0" is 5 because it includes the count byte. The last four bytes are the
    // geometry block's length, 114, so the slice stops where that payload begins.
    QTest::addRow("pad, leading strings and blocks")
        << hexOf(padBytes.left(kPadGeometry))
        << QByteArray("02") + "0200000001" + text("1") + "0100000000" + "0500000004" +
               text("|&|0") + "0100000000" + "72000000";
    // Both columns hold decimal text in this row, not hex; the comparison only needs equal bytes.
    QTest::addRow("pad, length") << QByteArray::number(padBytes.size())
                                 << QByteArray::number(1 + (4 + 1 + 1) + 5 + 9 + 5 + (4 + 114) +
                                                       (4 + 596));
    QTest::addRow("pad, surface head on its layer, unlocked")
        << hexOf(padBytes.mid(kPadGeometry, 13)) << QByteArray("01") + "0c00" + kHeadFill;
    // Starts after the head. Position takes 8 bytes, the three size pairs 24 and the hole 4, which
    // puts the shape bytes at payload offset 13 + 36 = 49, the offset used for the rounded pad.
    QTest::addRow("pad, geometry")
        << hexOf(padBytes.mid(kPadGeometry + 13, 48))
        << le32(100) + le32(-200) + le32(300000) + le32(400000) + le32(300000) + le32(400000) +
               le32(300000) + le32(400000) + le32(0) + "020202" + leDouble(0.0) + "01";
    QTest::addRow("pad, shape block header")
        << hexOf(padBytes.mid(kPadShape - 4, 4)) << QByteArray("54020000");
    // The layer stays 1, yet the record must carry 0x4a, so a through-hole pad's own layer is not
    // what gets written. Locking clears bit 0x0004, turning flags 0x000C into 0x0008.
    AltiumPcbPad locked = samplePad();
    locked.locked = true;
    locked.surfaceMount = false;
    locked.holeSize = 100000;
    locked.layer = 1;
    const QByteArray lockedBytes =
        record([&](AltiumPcbLibWriter &w, AltiumStreamWriter &s) { writePcbPad(w, s, locked); });
    QTest::addRow("pad, through-hole head on the multi-layer, locked")
        << hexOf(lockedBytes.mid(kPadGeometry, 3)) << QByteArray("4a0800");
    // Shape 9 is split over two blocks: the geometry block gets 1 in its place, while the shape
    // block gets 9 and the corner radius percentage.
    AltiumPcbPad rounded = samplePad();
    rounded.topShape = rounded.midShape = rounded.bottomShape = 9;
    rounded.cornerRadiusPercent = 50;
    const QByteArray roundedBytes =
        record([&](AltiumPcbLibWriter &w, AltiumStreamWriter &s) { writePcbPad(w, s, rounded); });
    QTest::addRow("rounded pad, round in the geometry block")
        << hexOf(roundedBytes.mid(kPadGeometry + 49, 3)) << QByteArray("010101");
    // The slice is 1 + 1 + 30 + 1 + 32 = 65 bytes, and 531 + 65 = 596, so it reaches the end of
    // the record.
    QTest::addRow("rounded pad, 9 among the alternative shapes")
        << hexOf(roundedBytes.mid(kPadShape + 531, 65))
        << QByteArray("01") + "09" + QByteArray(30, '\x09').toHex() + "09" +
               QByteArray(32, char(50)).toHex();
    QTest::addRow("rounded pad, middle shapes")
        << hexOf(roundedBytes.mid(kPadShape + 232, 29)) << QByteArray(29, '\x09').toHex();

    AltiumPcbText label;
    label.x = 5;
    label.y = -6;
    label.height = 60000;
    label.strokeWidth = 10000;
    label.rotation = 90.0;
    label.layer = 33;
    label.text = QStringLiteral("U1");
    const QByteArray textBytes =
        record([&](AltiumPcbLibWriter &w, AltiumStreamWriter &s) { writePcbText(w, s, label); });
    QTest::addRow("text, head and position")
        << hexOf(textBytes.left(5 + 44))
        << QByteArray("05") + "fc000000" + "21" + "0800" + kHeadFill + le32(5) + le32(-6) +
               le32(60000) + "0000" + leDouble(90.0) + "00" + le32(10000) + "00000000";
    // Joins two distant slices into one value. Index 0 is right only because record() starts with
    // a new writer.
    QTest::addRow("text, wide-string index and V7 layer id")
        << hexOf(textBytes.mid(5 + 115, 4) + textBytes.mid(5 + 226, 4)) << le32(0) + "06000301";
    QTest::addRow("text, string after the block")
        << hexOf(textBytes.mid(5 + 252)) << QByteArray("0300000002") + text("U1");
}

void TestAltiumPcbRecords::goldenBytes()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(actual, expected);
}

void TestAltiumPcbRecords::nonFiniteValuesAreNormalised()
{
    AltiumPcbLibWriter writer;
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    AltiumPcbArc arc;
    arc.radius = 10;
    arc.width = 1;
    arc.layer = 33;
    // A NaN end angle must become a full turn in the bytes and leave exactly one warning. The pad
    // below goes through the same writer, whose warnings accumulate, so its own is read with
    // last().
    arc.endAngle = qQNaN();
    writePcbArc(writer, stream, arc);
    QCOMPARE(bytes.mid(5 + 33, 8).toHex(), leDouble(360.0));
    QCOMPARE(writer.warnings(), QStringList{QStringLiteral(
                                    "Altium PcbLib PCB 弧线结束角度无效，已规范化为 360.000000")});
    AltiumPcbPad pad = samplePad();
    pad.rotation = qInf();
    writePcbPad(writer, stream, pad);
    QCOMPARE(writer.warnings().last(),
             QStringLiteral("Altium PcbLib 焊盘旋转角度无效，已规范化为 0.000000"));
}

void TestAltiumPcbRecords::wideStringsAreShared()
{
    QStringList table;
    QCOMPARE(internWideString(table, "A"), 0);
    QCOMPARE(internWideString(table, "B"), 1);
    QCOMPARE(internWideString(table, "A"), 0);
    // Matching is case-sensitive, so "a" gets a new index. It is 2 because the repeated "A" added
    // no entry.
    QCOMPARE(internWideString(table, "a"), 2);
    QCOMPARE(pcbPrimitiveFlags(false, false, false, false), quint16(0x000C));
    QCOMPARE(pcbPrimitiveFlags(true, false, false, false), quint16(0x0008));
    QCOMPARE(pcbPrimitiveFlags(false, true, true, true), quint16(0x026C));
}

void TestAltiumPcbRecords::regionAndBodyProperties()
{
    AltiumPcbRegion region;
    region.layer = 1;
    region.vertices = {QPointF(0, 0), QPointF(10, 0), QPointF(0, 10)};
    const AltiumProperties properties = pcbRegionProperties(region);
    QCOMPARE(properties.value("V7_LAYER"), QStringLiteral("TOP"));
    // For this region the key is left out altogether instead of being written as false.
    QVERIFY(!properties.contains("ISBOARDCUTOUT"));
    QCOMPARE(properties.keys(),
             QStringList({"ARCRESOLUTION", "KIND", "SUBPOLYINDEX", "UNIONINDEX", "V7_LAYER"}));
    AltiumPcbLibWriter writer;
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    writePcbRegion(writer, stream, region);
    QCOMPARE(bytes.at(0), char(11));
    QCOMPARE(bytes.mid(5, 3).toHex(), QByteArray("010c00"));
    QVERIFY(bytes.contains("|ARCRESOLUTION=0mil|KIND=0|SUBPOLYINDEX=0|UNIONINDEX=0|V7_LAYER=TOP|"));
    // The 5 bytes are the type and the length field. The size function must agree with what the
    // writer really emits.
    QCOMPARE(bytes.size(), 5 + pcbRegionPayloadSize(region));
    // A keep-out region carries the keep-out bit.
    region.keepOut = true;
    // The stream goes on appending to the same array, so clearing it puts the next record back at
    // offset 0, where the slices expect it.
    bytes.clear();
    writePcbRegion(writer, stream, region);
    QCOMPARE(bytes.mid(5, 3).toHex(), QByteArray("010c02"));

    AltiumPcbComponentBody body;
    // The name is trimmed and upper-cased in the text, and its number picks the layer byte: 57 +
    // 13 - 1 = 69.
    body.v7Layer = QStringLiteral(" mechanical13 ");
    body.model2dX = -12345;
    body.outline = {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)};
    bytes.clear();
    writePcbComponentBody(writer, stream, body);
    QCOMPARE(bytes.at(0), char(12));
    QCOMPARE(quint8(bytes.at(5)), quint8(69));
    QVERIFY(bytes.contains("|V7_LAYER=MECHANICAL13|"));
    QVERIFY(bytes.contains("|ARCRESOLUTION=0.5000mil|BODYCOLOR3D=8421504|BODYOPACITY3D=1.000|"));
    // One mil is 10000 units, so -12345 gives -1.2345.
    QVERIFY(bytes.contains("|MODEL.2D.X=-1.2345mil|"));
    QCOMPARE(bytes.size(), 5 + pcbComponentBodyPayloadSize(body));
    // A name without a number, or with 17, falls back to 57, while 16 still counts up to 57 + 15 =
    // 72.
    QCOMPARE(pcbBodyLayer("MECHANICAL"), quint8(57));
    QCOMPARE(pcbBodyLayer("Mechanical16"), quint8(72));
    QCOMPARE(pcbBodyLayer("MECHANICAL17"), quint8(57));
}

// The Q_OBJECT class is declared in a .cpp file, so its moc file has to be included after it;
// without that the program would not link.
CORVANE_TEST_GUILESS_MAIN(TestAltiumPcbRecords)
#include "tst_AltiumPcbRecords.moc"
