/*
 * Symbols are built in memory or imported from EasyEDA answers, exported into a shared temporary
 * folder and compared with expected bytes, keys and diagnostics. The checks on content send the
 * written file through readBack, which gives a map from stream path to bytes, and then through
 * parseRecords, which cuts one stream into records. pinFractions feeds the writer directly with
 * integer coordinates, while coordinates and recordCount call its static helpers and need no file.
 * A parse error comes back in a separate string, so a test has to look at that string as well as
 * at the records.
 */
#include "export/altium/AltiumRecordEncoding.h"
#include "export/altium/AltiumSchLibWriter.h"
#include "export/altium/ExporterAltiumSymbol.h"
#include "export/core/SymbolIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "support/CompoundFileReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <array>

using namespace Corvane;

// The .SchLib file read back through two real compound-document readers (olefile, gsf) and
// a small record parser: header, record counts, UniqueIDs, pin and component records, the
// picture storage, and the refusals that must leave an existing target untouched.

namespace {

// Offsets into bytes count from the header, so the payload starts at 4 and payload byte 7 is
// bytes.at(11).
struct Record
{
    bool binary = false;
    QByteArray bytes;            // the whole record, header included
    // Empty for a binary record. Loops that look up a key without testing binary first rely on
    // this: a pin then gives an empty string and matches no record kind.
    QMap<QString, QString> keys; // text records only
};

// The text starts and ends with a separator, so "|RECORD=1|PartCount=2|" splits into an empty
// piece, two pairs and another empty piece; the empty ones have no '=' and drop out. Key names are
// case-sensitive, and a key given twice keeps its last value.
QMap<QString, QString> parseText(const QByteArray &text)
{
    QMap<QString, QString> keys;
    for (const QByteArray &pair : text.split('|')) {
        // Only the first '=' divides key from value, so a value may itself contain '='.
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            keys.insert(QString::fromLatin1(pair.left(eq)), QString::fromLatin1(pair.mid(eq + 1)));
    }
    return keys;
}

// Records of a Data or Storage stream: a 32-bit header (24-bit length, flag in the top byte)
// then the payload; flag 0 is a NUL-terminated text record, flag 1 a binary one.
QList<Record> parseRecords(const QByteArray &stream, QString *error)
{
    QList<Record> records;
    qsizetype pos = 0;
    // An empty stream gives an empty list and no error. Looking up a missing stream in the map
    // also yields empty bytes, so an empty error string alone does not prove that the stream
    // exists.
    while (pos < stream.size()) {
        if (pos + 4 > stream.size()) {
            *error = QStringLiteral("cut header at %1").arg(pos);
            // The records read so far are returned with the error set. The string is written only
            // on failure and not cleared on entry, so callers pass one that starts empty.
            return records;
        }
        const quint32 header = qFromLittleEndian<quint32>(stream.constData() + pos);
        // The low 24 bits are the payload length. The header bytes 21 00 00 01 read as 0x01000021:
        // flag 1 and length 0x21 = 33, which makes a record of 37 bytes with its header.
        const qsizetype length = header & 0xFFFFFF;
        if (pos + 4 + length > stream.size()) {
            *error = QStringLiteral("record at %1 runs past the end").arg(pos);
            return records;
        }
        Record record;
        record.binary = (header >> 24) == 1;
        record.bytes = stream.mid(pos, 4 + length);
        if (!record.binary) {
            // Length 0 has to be ruled out first. Otherwise the index would point at the header's
            // own top byte, which is 0 for a text record and would pass for the terminator, and
            // the length of -1 passed to mid() would then take the whole rest of the stream.
            if (length == 0 || stream.at(pos + 4 + length - 1) != '\0') {
                *error = QStringLiteral("text record at %1 without NUL").arg(pos);
                return records;
            }
            record.keys = parseText(stream.mid(pos + 4, length - 1));
        }
        records.append(record);
        // Advances by at least the four header bytes even when a binary payload is empty, so the
        // loop ends.
        pos += 4 + length;
    }
    return records;
}

// Pins go down the left side in steps of 2.54 from y = 7.62, so pin 0 is at 7.62 and pin 1 at
// 5.08. Designators count from 1. Names are "A", "P2", "P3" and so on; pinRecordIs37Bytes depends
// on the one-letter first name. With zero pins only the body rectangle is left.
SymbolIr symbolWithPins(const QString &name, int pins)
{
    SymbolIr symbol;
    symbol.name = name;
    symbol.designatorPrefix = QStringLiteral("U");
    IrSymbolRectangle body;
    body.x0 = -5.08;
    body.y0 = -10.16;
    body.x1 = 5.08;
    body.y1 = 10.16;
    symbol.rectangles.append(body);
    for (int i = 0; i < pins; ++i) {
        IrPin pin;
        pin.name = i == 0 ? QStringLiteral("A") : QStringLiteral("P%1").arg(i + 1);
        pin.designator = QString::number(i + 1);
        pin.x = -7.62;
        pin.y = 7.62 - 2.54 * i;
        pin.length = 2.54;
        pin.direction = IrPinDirection::Left;
        symbol.pins.append(pin);
    }
    return symbol;
}

// qUncompress wants the unpacked size as four big-endian bytes in front of the zlib data, and the
// library's streams do not store that prefix. The caller therefore passes the size it expects and
// compares the result, since corrupt data comes back as an empty array.
QByteArray inflate(const QByteArray &zlib, qsizetype size)
{
    QByteArray prefixed(4, '\0');
    qToBigEndian<quint32>(quint32(size), prefixed.data());
    return qUncompress(prefixed + zlib);
}

} // namespace

// Qt Test runs the private slots in the order declared here, initTestCase first, and calls a slot
// once for each row of the _data slot with the same name. A new test has to be declared in this
// section to run.
class TestAltiumSchLibWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixturesReadBack();
    void givenFillColoursAreWritten();
    void pinRecordIs37Bytes();
    void pinFractions();
    void componentRecordGolden();
    void storageWithoutPictures();
    void embeddedPictures();
    void badInputLeavesTargetAlone_data();
    void badInputLeavesTargetAlone();
    void appendOrUpdateRefused_data();
    void appendOrUpdateRefused();
    void failedSaveGivesReason();
    void coordinates_data();
    void coordinates();
    void recordCount();
    void footprintLinkNamesTheLibrary_data();
    void footprintLinkNamesTheLibrary();

private:
    // The streams of a written library, the same through both readers.
    QMap<QString, QByteArray> readBack(const QString &path);

    // Shared by all tests and deleted with its contents when the object goes. Each test picks its
    // own file names, and data-driven ones add the row to the name, so that no test finds
    // another's output at its target.
    QTemporaryDir m_dir;
};

void TestAltiumSchLibWriter::initTestCase()
{
    // German uses a decimal comma and dots between thousands. A number formatted through the
    // default locale would come out as 1.000 instead of 1000 and break the comparisons with
    // expected text.
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());
}

// Keys are stream paths such as "PIN/Data". Failure is reported as an empty map plus a warning, so
// a test that only checks for the absence of a stream must first see that some other stream is
// there.
QMap<QString, QByteArray> TestAltiumSchLibWriter::readBack(const QString &path)
{
    const Test::CompoundFileContent ole = Test::readWithOlefile(path);
    const Test::CompoundFileContent gsf = Test::readWithGsf(path);
    if (!ole.ok || !gsf.ok) {
        qWarning().noquote() << "readers failed:" << ole.error << gsf.error;
        return {};
    }
    // Compares stream names and contents together, so a stream seen by only one reader counts as a
    // disagreement too.
    if (ole.streams != gsf.streams) {
        qWarning() << "olefile and gsf disagree";
        return {};
    }
    return ole.streams;
}

void TestAltiumSchLibWriter::fixturesReadBack()
{
    REQUIRE_COMPOUND_READERS();
    QList<SymbolIr> symbols;
    const QStringList answers =
        QDir(Test::fixturePath("easyeda")).entryList({"C*.json"}, QDir::Files, QDir::Name);
    // A wrong fixture path would give an empty list and the loop below would check nothing; the
    // minimum count turns that into a failure.
    QVERIFY(answers.size() >= 10);
    for (const QString &answer : answers) {
        const auto data = EasyedaImporter::importSymbolData(
            Test::readAnswerResult(Test::fixturePath("easyeda/" + answer)));
        QVERIFY(data);
        SymbolIr symbol = buildSymbolIr(*data);
        // The answer's base name keeps the component names apart, since a library with duplicate
        // names is refused. The blank after it is what makes the SectionKeys stream appear further
        // down.
        symbol.name = QFileInfo(answer).completeBaseName() + u' ' + symbol.name;
        symbols.append(symbol);
    }
    const QString path = m_dir.filePath("fixtures.SchLib");
    ExporterAltiumSymbol exporter;
    // The two false arguments are append and update, in that order. Success may still come with
    // notes, which is why the diagnostics are searched below instead of being expected empty.
    QVERIFY2(exporter.exportSymbolLibrary(symbols, "fixtures", path, false, false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    // The drawing order of every fixture is complete and drives the writing.
    for (const QString &note : exporter.diagnostics())
        QVERIFY2(!note.contains("graphicOrder"), qPrintable(note));
    const QMap<QString, QByteArray> streams = readBack(path);
    QVERIFY(!streams.isEmpty());

    // FileHeader: the header record, then the component names.
    const QByteArray fileHeader = streams.value("FileHeader");
    QVERIFY(fileHeader.size() > 8);
    // FileHeader cannot go through parseRecords, because a plain component count and the names
    // follow its first record. The length includes the closing NUL, hence the - 1 when the text is
    // cut out.
    const quint32 headerLength = qFromLittleEndian<quint32>(fileHeader.constData());
    const auto header = parseText(fileHeader.mid(4, headerLength - 1));
    QCOMPARE(
        header.value("HEADER"),
        QStringLiteral("Protel for Windows - Schematic Library Editor Binary File Version 5.0"));
    QCOMPARE(header.value("COMPCOUNT").toInt(), symbols.size());
    // The library's own id is eight capital letters, unlike the eight-digit decimal ids of the
    // records checked below.
    QVERIFY(QRegularExpression("^[A-Z]{8}$").match(header.value("UniqueID")).hasMatch());
    QCOMPARE(qFromLittleEndian<quint32>(fileHeader.constData() + 4 + headerLength),
             quint32(symbols.size()));

    // Every Data stream parses; WEIGHT counts their records; UniqueIDs run upward from 1
    // across the components in library order; every record is in display mode 0.
    QStringList names;
    for (const SymbolIr &symbol : std::as_const(symbols))
        names << symbol.name;
    // Storage names can differ from component names, so they are worked out from the same names in
    // the same order as the library was given.
    const QStringList storages = makeUniqueStorageNames(names);
    QVERIFY(streams.contains("SectionKeys")); // the names hold blanks
    int records = 0;
    // Declared outside the loop because the numbering goes on from one component to the next;
    // resetting it per storage would expect 00000001 again in the second one.
    int uniqueId = 0;
    for (const QString &storage : storages) {
        QString error;
        const QList<Record> data = parseRecords(streams.value(storage + "/Data"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(storage + ": " + error));
        QVERIFY(!data.isEmpty());
        QCOMPARE(data.first().keys.value("RECORD"), QStringLiteral("1"));
        records += data.size();
        for (const Record &record : data) {
            if (record.binary) {
                // Offset 11 is payload byte 7, after the four header bytes. A pin has no keys, so
                // its mode can only be checked by position.
                QCOMPARE(record.bytes.at(11), '\0'); // display mode byte of the pin
                continue;
            }
            // In a text record, mode 0 shows as the absence of the key, so a key written with the
            // value 0 would fail here as well.
            QVERIFY2(!record.keys.contains("OWNERPARTDISPLAYMODE"), qPrintable(storage));
            // Records without an id are passed over and do not advance the counter; the ids that
            // are present must have no gaps, so the second one found is 00000002.
            if (record.keys.contains("UniqueID")) {
                ++uniqueId;
                QCOMPARE(record.keys.value("UniqueID"),
                         QStringLiteral("%1").arg(uniqueId, 8, 10, QLatin1Char('0')));
            }
        }
    }
    // The sum covers binary pins as well as text records, over all components.
    QCOMPARE(header.value("WEIGHT").toInt(), records);
}

// Every fill colour an answer gives a filled polygon, circle or ellipse (in every unit) is the
// area colour of a solid record of its component, encoded as Altium keeps colours
// (blue * 65536 + green * 256 + red), not the stand-in for a missing colour.
void TestAltiumSchLibWriter::givenFillColoursAreWritten()
{
    REQUIRE_COMPOUND_READERS();
    const QStringList answers =
        QDir(Test::fixturePath("easyeda")).entryList({"C*.json"}, QDir::Files, QDir::Name);
    QVERIFY(answers.size() >= 10);
    int compared = 0;
    for (const QString &answer : answers) {
        const auto data = EasyedaImporter::importSymbolData(
            Test::readAnswerResult(Test::fixturePath("easyeda/" + answer)));
        QVERIFY(data);
        QSet<quint32> given;
        // A generic lambda, because polygons, circles and ellipses are different types that share
        // the fill_text and fill_color members.
        const auto collect = [&given](const auto &shapes) {
            for (const auto &shape : shapes) {
                const QColor colour = QColor::fromString(shape.fill_text);
                // Black encodes to 0, which is also what toUInt() gives for a record without
                // AreaColor, so finding it would prove nothing. Pure red gives 255 and pure blue
                // 255 * 65536 = 16711680.
                if (shape.fill_color && colour.isValid() && colour != QColor(Qt::black))
                    given.insert(
                        quint32(colour.blue() * 65536 + colour.green() * 256 + colour.red()));
            }
        };
        collect(data->polygons);
        collect(data->circles);
        collect(data->ellipses);
        // Shapes inside the units count too: the units are exported as one component, so their
        // records are looked for in the same Data stream.
        for (const SymbolPart &part : data->parts) {
            collect(part.polygons);
            collect(part.circles);
            collect(part.ellipses);
        }
        // An answer without a usable fill colour is left out of compared, so the check after the
        // loop fails if no answer tested anything.
        if (given.isEmpty())
            continue;
        SymbolIr symbol = buildSymbolIr(*data);
        // A short fixed name gives a storage path known in advance, FILLS/Data; the answer's own
        // name goes into the file name instead.
        symbol.name = QStringLiteral("FILLS");
        const QString path = m_dir.filePath(QFileInfo(answer).completeBaseName() + ".SchLib");
        ExporterAltiumSymbol exporter;
        QVERIFY2(exporter.exportSymbolLibrary({symbol}, "fills", path, false, false, QString()),
                 qPrintable(exporter.diagnostics().join('\n')));
        const QMap<QString, QByteArray> streams = readBack(path);
        QString error;
        const QList<Record> records = parseRecords(streams.value("FILLS/Data"), &error);
        QVERIFY2(error.isEmpty() && !records.isEmpty(), qPrintable(answer + ": " + error));
        QSet<quint32> written;
        for (const Record &record : records) {
            if (record.keys.value("IsSolid") == QLatin1String("T"))
                written.insert(record.keys.value("AreaColor").toUInt());
        }
        QStringList seen;
        for (const quint32 colour : std::as_const(written))
            seen << QString::number(colour);
        // QSet has no fixed order, so the list is sorted to keep the failure message the same from
        // run to run. The order is that of text, with 16711680 before 255.
        seen.sort();
        for (const quint32 colour : std::as_const(given)) {
            // The check goes one way only: solid records may hold further colours that no shape in
            // the answer gave.
            QVERIFY2(written.contains(colour),
                     qPrintable(QStringLiteral("%1: fill %2 not written; solid records have %3")
                                    .arg(answer)
                                    .arg(colour)
                                    .arg(seen.join(u','))));
        }
        ++compared;
    }
    QVERIFY2(compared > 0, "no answer gives a fill colour");
}

void TestAltiumSchLibWriter::pinRecordIs37Bytes()
{
    REQUIRE_COMPOUND_READERS();
    const QString path = m_dir.filePath("pin.SchLib");
    ExporterAltiumSymbol exporter;
    QVERIFY(exporter.exportSymbol(symbolWithPins("PIN", 1), path));
    QString error;
    const QList<Record> data = parseRecords(readBack(path).value("PIN/Data"), &error);
    QVERIFY(error.isEmpty());
    const auto pin =
        std::find_if(data.begin(), data.end(), [](const Record &r) { return r.binary; });
    QVERIFY(pin != data.end());
    // 4 header bytes and 33 of payload. The size holds for a one-character name and designator,
    // which symbolWithPins gives its first pin.
    QCOMPARE(pin->bytes.size(), 37);
    QCOMPARE(pin->bytes.left(4), QByteArray::fromHex("21000001"));
    QCOMPARE(pin->bytes.mid(4, 4), QByteArray::fromHex("02000000"));
    // Name and designator are each stored as a length byte and the characters: 01 'A' 01 '1'. The
    // literal is split because a hex escape takes every hex digit that follows, so "\x01A" would
    // be read as one character.
    QCOMPARE(pin->bytes.mid(30, 4), QByteArray("\x01"
                                               "A\x01"
                                               "1",
                                               4));
}

// A pin between 10-mil steps: the pin record holds whole units toward zero, and the
// component's PinFrac stream the rest of its place and length under the pin's position among
// the pins, so that whole * 100000 + rest is the place. Pins on the grid have no entry, and
// a component without such pins no PinFrac stream.
void TestAltiumSchLibWriter::pinFractions()
{
    REQUIRE_COMPOUND_READERS();
    AltiumSchComponent offGrid;
    offGrid.name = QStringLiteral("OFF");
    // One unit is 100000. Pin 0 is on the grid in all values; pin 1 is off it in all, with both
    // signs; pin 2 has places of less than one unit, where the whole part is 0 and the sign
    // survives only in the rest, but a length on the grid.
    const QList<QPoint> places{{200000, -300000}, {123456, -123456}, {-50000, 99999}};
    const QList<qint32> lengths{300000, 250001, 100000};
    SchRectangle body;
    body.corner = QPoint(100000, 100000);
    body.orderIndex = 0;
    offGrid.rectangles.append(body);
    for (qsizetype i = 0; i < places.size(); ++i) {
        SchPin pin;
        pin.name = QStringLiteral("P%1").arg(i);
        pin.designator = QString::number(i + 1);
        pin.location = places.at(i);
        pin.length = lengths.at(i);
        offGrid.pins.append(pin);
    }
    // Drawn before the second pin: keys count pins, not records.
    offGrid.graphicOrder = {{"P", 0, 0}, {"R", 0, 0}, {"P", 1, 0}, {"P", 2, 0}};
    AltiumSchComponent onGrid = offGrid;
    onGrid.name = QStringLiteral("ON");
    // Moves all pins of the copy to multiples of 100000, so that this component needs no
    // fractions.
    for (SchPin &pin : onGrid.pins) {
        pin.location = QPoint(300000, -200000);
        pin.length = 200000;
    }
    const QString path = m_dir.filePath("fractions.SchLib");
    AltiumSchLibWriter writer;
    QVERIFY2(writer.write({offGrid, onGrid}, path, QStringLiteral("lib")),
             qPrintable(writer.diagnostics().join('\n')));
    QVERIFY2(writer.diagnostics().isEmpty(), qPrintable(writer.diagnostics().join('\n')));
    const QMap<QString, QByteArray> streams = readBack(path);
    // Shows that the file was read at all. Without it, the empty map of a failed readBack would
    // satisfy the next check.
    QVERIFY(streams.contains("OFF/Data"));
    QVERIFY(!streams.contains("ON/PinFrac"));

    // Whole units of each pin record: length, x, y.
    QString error;
    // The order is length, x, y, as in the record, while the unpacked rest further down is x, y,
    // length. The indices in the comparisons differ for that reason.
    QList<std::array<qint16, 3>> whole;
    QString kinds;
    for (const Record &record : parseRecords(streams.value("OFF/Data"), &error)) {
        kinds += record.binary ? u'P' : record.keys.value("RECORD") == "14" ? u'R' : u'-';
        if (record.binary) {
            const char *b = record.bytes.constData();
            // Signed 16-bit fields at payload offsets 16, 18 and 20; the header adds 4.
            whole.append({qFromLittleEndian<qint16>(b + 20), qFromLittleEndian<qint16>(b + 22),
                          qFromLittleEndian<qint16>(b + 24)});
        }
    }
    QVERIFY(error.isEmpty());
    QCOMPARE(whole.size(), places.size());
    // Component record, pin 0, rectangle, pins 1 and 2, as graphicOrder asks. Only the start is
    // compared, since other records may follow.
    QVERIFY2(kinds.startsWith("-PRPP"), qPrintable(kinds));

    const QList<Record> fractions = parseRecords(streams.value("OFF/PinFrac"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(fractions.size(), 3);
    QCOMPARE(fractions.first().keys.value("HEADER"), QStringLiteral("PinFrac"));
    // Weight leaves out the header record itself: three records, two entries.
    QCOMPARE(fractions.first().keys.value("Weight"), QStringLiteral("2"));
    QList<int> keys;
    for (const Record &entry : fractions.mid(1)) {
        QVERIFY(entry.binary);
        const QByteArray body = entry.bytes.mid(4);
        QCOMPARE(quint8(body.at(0)), quint8(0xD0));
        // An entry is the byte 0xD0, a key length byte, the key as decimal text, a 32-bit packed
        // size and the zlib data. For key "1" the size is at offset 3 and the data at offset 7.
        const int keyLength = quint8(body.at(1));
        const int pin = body.mid(2, keyLength).toInt();
        keys.append(pin);
        const qsizetype size = qFromLittleEndian<qint32>(body.constData() + 2 + keyLength);
        // The stored size must account for the entry exactly, with nothing after the packed data.
        QCOMPARE(body.size(), 2 + keyLength + 4 + size);
        const QByteArray rest = inflate(body.mid(2 + keyLength + 4), 12);
        QCOMPARE(rest.size(), 12);
        const auto at = [&rest](int i) {
            return qFromLittleEndian<qint32>(rest.constData() + 4 * i);
        };
        // For pin 1 this is 1 * 100000 + 23456 = 123456, and for pin 2 it is 0 * 100000 - 50000 =
        // -50000.
        QCOMPARE(whole.at(pin)[1] * 100000 + at(0), places.at(pin).x());
        QCOMPARE(whole.at(pin)[2] * 100000 + at(1), places.at(pin).y());
        QCOMPARE(whole.at(pin)[0] * 100000 + at(2), lengths.at(pin));
        // The rest has the sign of the value, as the text records' fractions.
        QVERIFY(std::abs(at(0)) < 100000 && qint64(at(0)) * places.at(pin).x() >= 0);
    }
    // Pin 0 is on the grid and has no entry, yet the others keep their own positions instead of
    // being numbered from 0.
    QCOMPARE(keys, (QList<int>{1, 2}));
    QCOMPARE(whole.at(0), (std::array<qint16, 3>{3, 2, -3}));
}

void TestAltiumSchLibWriter::componentRecordGolden()
{
    REQUIRE_COMPOUND_READERS();
    const QString path = m_dir.filePath("ne555.SchLib");
    ExporterAltiumSymbol exporter;
    QVERIFY(exporter.exportSymbolLibrary({symbolWithPins("NE555", 8)}, "timers", path, false, false,
                                         QString()));
    QString error;
    const QList<Record> data = parseRecords(readBack(path).value("NE555/Data"), &error);
    QVERIFY(error.isEmpty());
    const QByteArray first = data.first().bytes;
    // Cuts off the four header bytes and the closing NUL. Comparing bytes instead of parsed keys
    // also fixes the order and spelling of the keys. ALLPINCOUNT follows the eight pins, while
    // PartCount is 2 for this symbol of a single unit.
    QCOMPARE(first.mid(4, first.size() - 5),
             QByteArray("|RECORD=1|IndexInSheet=-1|OwnerPartId=-1|ALLPINCOUNT=8|CurrentPartId=1|"
                        "DisplayModeCount=1|LibReference=NE555|LibraryPath=*|PartCount=2|"
                        "SheetPartFileName=*|SourceLibraryName=*|TargetFileName=*|"
                        "UniqueID=00000001|"));
}

void TestAltiumSchLibWriter::storageWithoutPictures()
{
    REQUIRE_COMPOUND_READERS();
    const QString path = m_dir.filePath("nopictures.SchLib");
    ExporterAltiumSymbol exporter;
    QVERIFY(exporter.exportSymbol(symbolWithPins("R1", 2), path));
    const QMap<QString, QByteArray> streams = readBack(path);
    // The stream exists even with nothing to store. Its length field 0x1f = 31 is 30 characters of
    // text plus the NUL, and the header brings the total to 35.
    QCOMPARE(streams.value("Storage"),
             QByteArray::fromHex("1f000000") + "|HEADER=Icon storage|Weight=0|" + '\0');
    QCOMPARE(streams.value("Storage").size(), 35);
    // The name R1 needs no replacement as a storage name, in contrast to the names with blanks in
    // fixturesReadBack.
    QVERIFY(!streams.contains("SectionKeys"));
}

void TestAltiumSchLibWriter::embeddedPictures()
{
    REQUIRE_COMPOUND_READERS();
    // Only the signature is real PNG; the 300 bytes after it are filler. The export therefore has
    // to carry the data through unchanged without decoding a picture.
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    for (int i = 0; i < 300; ++i)
        png += char(i * 7);
    QList<SymbolIr> symbols;
    for (const QString &name : {QStringLiteral("LOGO1"), QStringLiteral("LOGO2")}) {
        SymbolIr symbol = symbolWithPins(name, 1);
        IrSymbolImage image;
        image.x1 = image.y1 = 2.54;
        // Of the Windows path only logo.png may remain, on any platform. Both components use the
        // same name, and since one Storage stream serves the whole library, the second has to be
        // renamed.
        image.fileName = QStringLiteral("C:\\pics\\logo.png");
        image.data = png;
        symbol.images.append(image);
        symbols.append(symbol);
    }
    const QString path = m_dir.filePath("pictures.SchLib");
    ExporterAltiumSymbol exporter;
    QVERIFY(exporter.exportSymbolLibrary(symbols, "pictures", path, false, false, QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"组件 LOGO2 图片 0 的嵌入文件名 logo.png 重复，已改为 logo_2.png"});
    const QMap<QString, QByteArray> streams = readBack(path);
    QString error;
    const QList<Record> storage = parseRecords(streams.value("Storage"), &error);
    QVERIFY(error.isEmpty());
    // The header record and one entry per picture: identical data is stored twice, not shared
    // between the components.
    QCOMPARE(storage.size(), 3);
    QCOMPARE(storage.first().keys.value("Weight"), QStringLiteral("2"));
    const QStringList expected{"logo.png", "logo_2.png"};
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the header record, so picture i is at i + 1. The entry is laid out like those
        // of PinFrac, with the file name as its key.
        const QByteArray entry = storage.at(i + 1).bytes.mid(4);
        QCOMPARE(quint8(entry.at(0)), quint8(0xD0));
        const int nameLength = quint8(entry.at(1));
        QCOMPARE(QString::fromLocal8Bit(entry.mid(2, nameLength)), expected.at(i));
        const qint32 size = qFromLittleEndian<qint32>(entry.constData() + 2 + nameLength);
        const QByteArray data = entry.mid(2 + nameLength + 4);
        QCOMPARE(data.size(), size);
        // 78 DA is the zlib header for the highest compression level; the default level would
        // start with 78 9C.
        QCOMPARE(data.left(2), QByteArray::fromHex("78da"));
        QCOMPARE(inflate(data, png.size()), png);
        // The image record names its stored picture.
        const QList<Record> records =
            parseRecords(streams.value(QStringLiteral("LOGO%1/Data").arg(i + 1)), &error);
        const auto image = std::find_if(records.begin(), records.end(), [](const Record &r) {
            return r.keys.value("RECORD") == QLatin1String("30");
        });
        QVERIFY(image != records.end());
        // The renamed file has to show up here too, or the second component would point at the
        // first one's picture.
        QCOMPARE(image->keys.value("FileName"), expected.at(i));
        QCOMPARE(image->keys.value("EmbedImage"), QStringLiteral("T"));
    }
}

void TestAltiumSchLibWriter::badInputLeavesTargetAlone_data()
{
    QTest::addColumn<QList<SymbolIr>>("symbols");
    QTest::addColumn<bool>("blankPath");
    QTest::addColumn<QString>("refusal");
    QTest::addRow("empty list") << QList<SymbolIr>() << false
                                << "Altium SchLib 输入组件为空，已拒绝写入";
    QTest::addRow("blank path") << QList<SymbolIr>{symbolWithPins("U1", 1)} << true
                                << "Altium SchLib 输出路径为空，已拒绝写入";
    // The names differ in case and in the blanks around them, so neither is enough to tell two
    // components apart. The message quotes the name with its blanks.
    QTest::addRow("duplicate name")
        << QList<SymbolIr>{symbolWithPins("LM358", 1), symbolWithPins(" lm358 ", 1)} << false
        << "Altium SchLib 组件名称重复（不区分大小写）:  lm358 ，已拒绝写入";
    QTest::addRow("name Ω") << QList<SymbolIr>{symbolWithPins("R1Ω", 1)} << false
                            << "Altium SchLib 组件名称包含无法编码的字符: R1Ω，已拒绝写入";
    // The component name is fine here, so the refusal has to come from the check of the pin. The
    // message gives the pin's index 0, not its designator 1.
    SymbolIr pinName = symbolWithPins("U1", 1);
    pinName.pins.first().name = QStringLiteral("Ω");
    QTest::addRow("pin name Ω")
        << QList<SymbolIr>{pinName} << false
        << "Altium SchLib 组件 U1 的引脚 0 名称包含无法编码的字符，已拒绝写入";
    SymbolIr description = symbolWithPins("U1", 1);
    // The bar separates the pairs of a text record: a reader would end the description at "dual "
    // and take the rest for another pair.
    description.description = QStringLiteral("dual | op-amp");
    QTest::addRow("description |")
        << QList<SymbolIr>{description} << false
        << "Altium SchLib 组件 U1 的组件描述包含参数分隔符或 NUL，已拒绝写入";
}

void TestAltiumSchLibWriter::badInputLeavesTargetAlone()
{
    QFETCH(QList<SymbolIr>, symbols);
    QFETCH(bool, blankPath);
    QFETCH(QString, refusal);
    const QString target =
        m_dir.filePath(QStringLiteral("bad_%1.SchLib").arg(QTest::currentDataTag()));
    const QByteArray before("an existing library");
    // The target starts with known bytes, so a file that was emptied or partly written before the
    // refusal would show in the comparison below.
    QVERIFY(Test::writeFile(target, before));
    ExporterAltiumSymbol exporter;
    QVERIFY(!exporter.exportSymbolLibrary(
        symbols, "bad", blankPath ? QStringLiteral("   ") : target, false, false, QString()));
    // Exactly one message is allowed, so the refusal must not bring further notes with it.
    QCOMPARE(exporter.diagnostics(), QStringList{refusal});
    QCOMPARE(Test::readFile(target), before);
    QVERIFY(!QFileInfo::exists(m_dir.filePath("   ")));
}

void TestAltiumSchLibWriter::appendOrUpdateRefused_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<bool>("update");
    QTest::addRow("append") << true << false;
    QTest::addRow("update") << false << true;
    QTest::addRow("both") << true << true;
}

void TestAltiumSchLibWriter::appendOrUpdateRefused()
{
    QFETCH(bool, append);
    QFETCH(bool, update);
    const QString target =
        m_dir.filePath(QStringLiteral("existing_%1.SchLib").arg(QTest::currentDataTag()));
    ExporterAltiumSymbol exporter;
    // Nothing there yet: the library is written as new.
    QVERIFY(exporter.exportSymbolLibrary({symbolWithPins("U1", 1)}, "lib", target, append, update,
                                         QString()));
    const QByteArray before = Test::readFile(target);
    QVERIFY(!before.isEmpty());
    // The second call brings a different symbol, U2, so writing it over the target would change
    // the bytes compared below.
    QVERIFY(!exporter.exportSymbolLibrary({symbolWithPins("U2", 1)}, "lib", target, append, update,
                                          QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"Altium SchLib 暂不支持在已有库上追加或更新，已拒绝覆盖: " + target});
    QCOMPARE(Test::readFile(target), before);
}

void TestAltiumSchLibWriter::failedSaveGivesReason()
{
    // A folder where the file should go: the save fails, and says so.
    const QString target = m_dir.filePath("folder.SchLib");
    QVERIFY(QDir().mkpath(target));
    ExporterAltiumSymbol exporter;
    QVERIFY(!exporter.exportSymbol(symbolWithPins("U1", 1), target));
    QCOMPARE(exporter.diagnostics().size(), 1);
    // Only the fixed beginning is compared; the reason after the colon is left open.
    QVERIFY2(exporter.diagnostics().first().startsWith("Altium SchLib 写入文件失败："),
             qPrintable(exporter.diagnostics().first()));
    QVERIFY(QFileInfo(target).isDir());
}

void TestAltiumSchLibWriter::coordinates_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QString>("whole");
    QTest::addColumn<QString>("fraction"); // "" when no fraction key
    QTest::addRow("0") << 0 << "0"
                       << "";
    QTest::addRow("100000") << 100000 << "1"
                            << "";
    QTest::addRow("123456") << 123456 << "1"
                            << "23456";
    // The split goes toward zero and the fraction keeps the sign: -1 * 100000 - 23456 = -123456.
    // Rounding down would give -2 and 76544 instead.
    QTest::addRow("-123456") << -123456 << "-1"
                             << "-23456";
    QTest::addRow("99999") << 99999 << "0"
                           << "99999";
    // With a whole part of 0, the minus sign is found only in the fraction.
    QTest::addRow("-50000") << -50000 << "0"
                            << "-50000";
}

void TestAltiumSchLibWriter::coordinates()
{
    QFETCH(qint32, value);
    QFETCH(QString, whole);
    QFETCH(QString, fraction);
    AltiumProperties map;
    AltiumSchLibWriter::setSchCoordinate(map, "Location.X", value);
    QCOMPARE(map.value("Location.X"), whole);
    QCOMPARE(map.value("Location.X_Frac"), fraction);
    // value() gives the same empty string for a missing key and an empty one, so presence is
    // checked separately: on the grid the key must not be written at all.
    QCOMPARE(map.contains("Location.X_Frac"), !fraction.isEmpty());
}

void TestAltiumSchLibWriter::recordCount()
{
    // 3 pins, 5 rectangles, 2 curves, 4 parameter records and 2 implementations:
    // 2 + (3 + 5) + 2 + (4 + 1) + 2 * (3 + 3).
    AltiumSchComponent c;
    c.name = QStringLiteral("U1");
    // Default pins and rectangles are enough, because only their number matters here.
    c.pins.resize(3);
    c.rectangles.resize(5);
    SchBezier curve;
    curve.controlPoints = {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)};
    c.beziers = {curve, curve};
    c.properties = {{"manufacturer", "TI"}, {"lcscId", "C1"}};
    c.description = QStringLiteral("a part"); // Comment, Description, 2 properties
    c.implementations.resize(2);
    QCOMPARE(AltiumSchLibWriter::buildSchParameters(c).size(), 4);
    // 2 + 8 + 2 + 5 + 12 = 29. In the last term each implementation takes three records and one
    // more for each of the three pins, so adding a pin here raises the total by 3: the pin itself
    // and one for each implementation.
    QCOMPARE(AltiumSchLibWriter::schRecordCount(c), 29);
}

void TestAltiumSchLibWriter::footprintLinkNamesTheLibrary_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("entity");
    QTest::addRow("library") << false << "MyLib.PcbLib";
    // exportSymbol is given no library name, so the link has none to point at and holds "*".
    QTest::addRow("single symbol") << true << "*";
}

void TestAltiumSchLibWriter::footprintLinkNamesTheLibrary()
{
    REQUIRE_COMPOUND_READERS();
    QFETCH(bool, single);
    QFETCH(QString, entity);
    SymbolIr symbol = symbolWithPins("U1", 2);
    // Three names that must become one link: the first two are equal once trimmed, and the empty
    // one is dropped.
    symbol.footprintNames = {QStringLiteral(" SOT-23 "), QStringLiteral("SOT-23"), QString()};
    const QString path = m_dir.filePath(QStringLiteral("link_%1.SchLib").arg(single));
    ExporterAltiumSymbol exporter;
    QVERIFY(single
                ? exporter.exportSymbol(symbol, path)
                : exporter.exportSymbolLibrary({symbol}, "MyLib", path, false, false, QString()));
    QString error;
    const QList<Record> data = parseRecords(readBack(path).value("U1/Data"), &error);
    QVERIFY(error.isEmpty());
    QStringList kinds;
    for (const Record &record : data) {
        const QString kind = record.keys.value("RECORD");
        // Kinds from 44 up are the footprint link records. A binary pin has no RECORD key, and its
        // empty text converts to 0, so it is filtered out here.
        if (kind.toInt() >= 44)
            kinds << kind;
        if (kind == QLatin1String("45")) {
            QCOMPARE(record.keys.value("MODELNAME"), QStringLiteral("SOT-23"));
            QCOMPARE(record.keys.value("MODELTYPE"), QStringLiteral("PCBLIB"));
            QCOMPARE(record.keys.value("MODELDATAFILEENTITY1"), entity);
            QCOMPARE(record.keys.value("ISCURRENT"), QStringLiteral("T"));
        }
    }
    // A single 45 shows that the names were merged. The two 47 records go with the two pins, in
    // line with the count of three records plus one per pin in recordCount.
    QCOMPARE(kinds, (QStringList{"44", "45", "46", "47", "47", "48"}));
}

CORVANE_TEST_GUILESS_MAIN(TestAltiumSchLibWriter)
#include "tst_AltiumSchLibWriter.moc"
