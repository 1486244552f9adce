/*
 * Writes .PcbLib files from fixture footprints and hand-built components, then compares what comes
 * back with what went in. Some cases go through ExporterAltiumFootprint, which takes FootprintIr
 * values; others hand AltiumPcbComponent values straight to AltiumPcbLibWriter. The small parsers
 * at the top share one convention: a cursor passed by reference that a call moves past what it
 * read, so calls must follow the order of the stream. The table-driven cases expect exact
 * messages, so rewording one in the writer means changing it here too. The cases share one
 * temporary folder and keep their file names apart.
 */
#include "export/altium/AltiumPcbComponentBuilder.h"
#include "export/altium/AltiumPcbLibWriter.h"
#include "export/altium/ExporterAltiumFootprint.h"
#include "export/core/ExporterFactory.h"
#include "export/core/FootprintIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "support/CompoundFileReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

using namespace Corvane;

// The .PcbLib file as a whole: its streams read back by olefile and gsf and parsed record by
// record, and every refusal, which must leave an existing target as it was.

namespace {

// Precondition: four bytes must be present at offset, since the raw pointer is read without a
// bounds check. The pointer needs no alignment, which matters because records start at arbitrary
// offsets.
quint32 u32(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Parses a text record at `offset`; moves offset past it.
QMap<QString, QString> textRecord(const QByteArray &bytes, qsizetype &offset)
{
    // The length counts the text and its closing NUL, so the text is length - 1 bytes long while
    // the cursor moves by 4 + length.
    const quint32 length = u32(bytes, offset);
    const QByteArray text = bytes.mid(offset + 4, length - 1);
    offset += 4 + length;
    QMap<QString, QString> map;
    for (const QByteArray &item : text.split('|')) {
        const qsizetype equals = item.indexOf('=');
        // Only the first '=' separates key from value, so a value may contain more of them. Items
        // without a key, such as the empty one before a leading '|', are dropped, and a repeated
        // key keeps its last value.
        if (equals > 0)
            map.insert(QString::fromLatin1(item.left(equals)),
                       QString::fromLatin1(item.mid(equals + 1)));
    }
    return map;
}

// Reads a string that carries two lengths: a 32-bit block size, then a one-byte character count
// that is skipped. For 07000000 06 "R_0603" the size is 7, so six characters are taken from offset
// + 5 and the cursor moves 11 bytes.
QString sizedString(const QByteArray &bytes, qsizetype &offset)
{
    const quint32 size = u32(bytes, offset);
    const QString text = QString::fromLatin1(bytes.mid(offset + 5, size - 1));
    offset += 4 + size;
    return text;
}

// One block: returns its payload length and moves offset past it.
quint32 block(const QByteArray &bytes, qsizetype &offset)
{
    // Only the low 24 bits are the length; the top byte must be masked off or the cursor would
    // jump far past the record. A payload can therefore be at most 0xFFFFFF bytes.
    const quint32 length = u32(bytes, offset) & 0xFFFFFF;
    offset += 4 + length;
    return length;
}

// What the tests keep of one parsed record. Fields that a record type does not fill stay at their
// defaults, so properties is an empty map for everything but types 11 and 12.
struct DataRecord
{
    int type = 0;
    QList<quint32> blocks;             // payload lengths
    QString name;                      // pad number or text
    QMap<QString, QString> properties; // regions and bodies
    qsizetype payload = 0;             // offset of the first block's payload
};

// Parses a footprint's Data stream record by record; false when it does not add up.
bool parseData(const QByteArray &data, QString &name, QList<DataRecord> &records)
{
    // There is no record count in this stream: the footprint's name comes first and records follow
    // until the bytes run out. Records are appended without clearing the list, so callers pass an
    // empty one, and after a failure it holds those parsed so far.
    qsizetype offset = 0;
    name = sizedString(data, offset);
    while (offset < data.size()) {
        DataRecord record;
        record.type = quint8(data.at(offset++));
        switch (record.type) {
        // A pad: three sized strings, of which only the first is kept, then three blocks.
        case 2:
            record.name = sizedString(data, offset);
            sizedString(data, offset);
            sizedString(data, offset);
            record.blocks << block(data, offset);
            record.payload = offset + 4;
            // The two calls both move offset, so they must run left to right; C++17 guarantees
            // that order for <<.
            record.blocks << block(data, offset) << block(data, offset);
            break;
        // A text: here the block comes first and the string follows it, the reverse of a pad.
        case 5:
            record.payload = offset + 4;
            record.blocks << block(data, offset);
            record.name = sizedString(data, offset);
            break;
        case 11:
        case 12: {
            record.payload = offset + 4;
            // A second cursor reads the properties inside the block: 4 bytes of block length and
            // 18 more come before them. offset itself stays at the start of the block, so that
            // block() below can step over all of it, including what follows the properties.
            qsizetype inner = offset + 4 + 13 + 5;
            record.properties = textRecord(data, inner);
            record.blocks << block(data, offset);
            break;
        }
        case 1:
        case 4:
        case 6:
            record.payload = offset + 4;
            record.blocks << block(data, offset);
            break;
        // The length of an unknown record cannot be known, so there is no place to resume from.
        default:
            return false;
        }
        // A damaged length shows up as a cursor beyond the end. The check runs before the append,
        // so such a record never reaches the list.
        if (offset > data.size())
            return false;
        records.append(record);
    }
    // Also catches a stream whose name alone runs past the end: the loop is then never entered,
    // but the offset does not match.
    return offset == data.size();
}

// Builds about 75 kB of STEP-like text, the same bytes on every call, so that a model read back
// from a library can be compared with its source.
QByteArray syntheticStep()
{
    QByteArray step = "ISO-10303-21;\nHEADER;\nFILE_NAME('synthetic.step');\nENDSEC;\nDATA;\n";
    for (int i = 0; i < 2000; ++i)
        step += QByteArray("#") + QByteArray::number(i) + "=CARTESIAN_POINT('',(0.,0.,0.));\n";
    return step + "ENDSEC;\nEND-ISO-10303-21;\n";
}

FootprintIr fixtureFootprint(const QString &id)
{
    QFile file(Test::fixturePath("easyeda/" + id + ".json"));
    // An unreadable fixture gives an empty footprint instead of a failure here, which is why
    // libraryStructure checks that the pads are not empty before it goes on.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject result =
        QJsonDocument::fromJson(file.readAll()).object().value("result").toObject();
    return buildFootprintIr(*EasyedaImporter::importFootprintData(result));
}

// A footprint with one primitive of every kind.
AltiumPcbComponent everyPrimitive(const QString &name)
{
    // Seven primitives in all: one pad, track, arc, fill and region and two texts. There is no 3D
    // body, so cases that need one add it themselves. The component has to pass the writer
    // unchanged, because the validation rows each break it in one place.
    AltiumPcbComponent c;
    c.name = name;
    c.description = "all kinds";
    AltiumPcbPad pad;
    pad.name = "1";
    // All three layers of the pad need a positive size, even though the pad is surface mounted.
    pad.topXSize = pad.topYSize = pad.midXSize = pad.midYSize = pad.bottomXSize = pad.bottomYSize =
        100000;
    // Lets the hole size stay at its default; clearing this flag is all it takes to get the pad
    // refused for its hole.
    pad.surfaceMount = true;
    c.pads = {pad};
    c.tracks = {{0, 0, 100, 100, 1000, 33, -1}};
    AltiumPcbArc arc;
    arc.radius = 5000;
    arc.endAngle = 360;
    arc.width = 100;
    arc.layer = 33;
    c.arcs = {arc};
    AltiumPcbText text;
    // The '|' is the separator of the parameter records, so this text shows whether the wide
    // strings are encoded before they are joined.
    text.text = "T|1";
    // The same text twice: two text records must come out, but a single wide string.
    c.texts = {text, text};
    AltiumPcbFill fill;
    fill.x2 = fill.y2 = 1000;
    fill.layer = 1;
    c.fills = {fill};
    AltiumPcbRegion region;
    // Three vertices are the fewest the writer accepts; validation_data removes one to get the
    // refusal.
    region.vertices = {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1)};
    region.layer = 56;
    region.keepOut = true;
    c.regions = {region};
    return c;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, after initTestCase, and feeds a slot
// from the one of the same name ending in _data. As the class with Q_OBJECT lives in a .cpp file,
// the .moc include at the end is needed for it to link.
class TestAltiumPcbLibWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void factoryGivesTheAltiumExporter();
    void libraryStructure();
    void dataStreamsParseRecordByRecord();
    void badInput_data();
    void badInput();
    void validation_data();
    void validation();
    void unwritableTargetFailsWithAReason();
    void diagnosticsDescribeTheLastCall();
    void singleFootprintWithStepFile();

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestAltiumPcbLibWriter::initTestCase()
{
    // German uses a decimal comma. Any number formatted through the default locale would then
    // break the expected texts, such as ROTZ=0.000000 or the offset (1.000, 0.000) mm.
    QLocale::setDefault(QLocale(QLocale::German));
    QVERIFY(m_dir.isValid());
}

void TestAltiumPcbLibWriter::factoryGivesTheAltiumExporter()
{
    const auto exporter = createFootprintExporter(TargetFormat::Altium);
    QVERIFY(exporter);
    QCOMPARE(exporter->fileExtension(), QStringLiteral(".PcbLib"));
    QVERIFY(!exporter->isDirectoryOutput());
    QVERIFY(exporter->diagnostics().isEmpty());
    // This exporter writes footprints only, so the symbol and full library calls of the common
    // interface must report failure.
    QVERIFY(!exporter->exportSymbolLibrary({}, "x", m_dir.filePath("x"), false, false, QString()));
    QVERIFY(!exporter->exportFullLibrary({}, "x", m_dir.filePath("x"), false, QString()));
}

void TestAltiumPcbLibWriter::libraryStructure()
{
    REQUIRE_COMPOUND_READERS();
    FootprintIr first = fixtureFootprint("C8545");
    QVERIFY(!first.pads.isEmpty());
    first.name = "R 0603"; // a blank: its storage name differs
    Model3DIr model;
    model.name = "synthetic";
    model.stepData = syntheticStep();
    model.offsetX = 0.5;
    first.models = {model};
    FootprintIr second = fixtureFootprint("C6186");
    second.name = "R_0603";
    // Leaves one model in the whole library, which is why a single stream Library/Models/0 and a
    // model count of 1 are expected below.
    second.models.clear();
    const QString path = m_dir.filePath("structure.PcbLib");
    ExporterAltiumFootprint exporter;
    QVERIFY2(exporter.exportFootprintLibrary({first, second}, "lib", path, true, true, "d", "k",
                                             false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    QVERIFY(exporter.diagnostics().isEmpty());

    const Test::CompoundFileContent ole = Test::readWithOlefile(path);
    QVERIFY2(ole.ok, qPrintable(ole.error));
    const Test::CompoundFileContent gsf = Test::readWithGsf(path);
    QVERIFY2(gsf.ok, qPrintable(gsf.error));
    // Two independent readers must agree on every stream name and its bytes, so the remaining
    // checks need only one of the results.
    QCOMPARE(gsf.streams, ole.streams);

    QStringList expected{"FileHeader",
                         "SectionKeys",
                         "Library/Header",
                         "Library/Data",
                         "Library/Models/Header",
                         "Library/Models/Data",
                         "Library/Models/0",
                         "Library/Textures/Header",
                         "Library/Textures/Data",
                         "Library/ModelsNoEmbed/Header",
                         "Library/ModelsNoEmbed/Data"};
    // Each footprint has its own storage with the same six streams. Both lists are sorted before
    // they are compared, so the order in the file does not matter, but an extra stream fails the
    // test as much as a lacking one.
    for (const QString &storage : {QStringLiteral("R_0603"), QStringLiteral("R_0603_2")}) {
        for (const char *stream :
             {"Header", "Parameters", "WideStrings", "Data", "UniqueIdPrimitiveInformation/Header",
              "UniqueIdPrimitiveInformation/Data"})
            expected << storage + '/' + stream;
    }
    QStringList streams = ole.streams.keys();
    streams.sort();
    expected.sort();
    QCOMPARE(streams, expected);
    QStringList storages = ole.storages;
    storages.sort();
    QCOMPARE(storages,
             QStringList({"Library", "Library/Models", "Library/ModelsNoEmbed", "Library/Textures",
                          "R_0603", "R_0603/UniqueIdPrimitiveInformation", "R_0603_2",
                          "R_0603_2/UniqueIdPrimitiveInformation"}));

    const QByteArray header = ole.streams.value("FileHeader");
    QCOMPARE(header.size(), 32);
    // Both lengths are visible here: 0x1c = 28 counts the length byte and the text, 0x1b = 27 the
    // text alone. With the 4 bytes of the first length that makes the 32 checked above.
    QCOMPARE(header.toHex(),
             (QByteArray("1c0000001b") + QByteArray("PCB 6.0 Binary Library File").toHex()));
    QCOMPARE(ole.streams.value("Library/Header").toHex(), QByteArray("01000000"));
    QCOMPARE(ole.streams.value("Library/Textures/Header").toHex(), QByteArray("00000000"));
    QVERIFY(ole.streams.value("Library/Textures/Data").isEmpty());

    // Section keys: the footprints whose storage name differs from their name, both here
    // ("R 0603" is stored as R_0603, so "R_0603" becomes R_0603_2).
    const QByteArray keys = ole.streams.value("SectionKeys");
    QCOMPARE(u32(keys, 0), 2u);
    // After the count come pairs of footprint name and storage name in two different encodings.
    // The name has a closing NUL that its outer length counts (8 = 1 + 6 + 1); the storage name
    // has none (7 = 1 + 6).
    QCOMPARE(keys.mid(4).toHex(), QByteArray("0800000006") + QByteArray("R 0603").toHex() + "00" +
                                      "0700000006" + QByteArray("R_0603").toHex() + "0800000006" +
                                      QByteArray("R_0603").toHex() + "00" + "0900000008" +
                                      QByteArray("R_0603_2").toHex());

    // The board record: 18 lines, 761 items, then the footprint names.
    const QByteArray data = ole.streams.value("Library/Data");
    const quint32 recordLength = u32(data, 0) & 0xFFFFFF;
    QCOMPARE(data.at(4 + recordLength - 1), '\0');
    const QString board = QString::fromLatin1(data.mid(4, recordLength - 1));
    // Seventeen separators make eighteen lines, as the first line has no separator before it.
    QCOMPARE(board.count(QStringLiteral("\r|RECORD=Board|")), 17);
    // Joining the lines with '|' first removes the repeated RECORD=Board, so that it is not
    // counted among the items.
    QCOMPARE(board.split(QStringLiteral("\r|RECORD=Board|")).join(u'|').split(u'|').size(), 761);
    // The path is expected with backslashes on every platform. toNativeSeparators gives them on
    // Windows only, hence the replace after it.
    QVERIFY(board.startsWith(
        "FILENAME=" +
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).replace('/', '\\')));
    qsizetype offset = 4 + recordLength;
    QCOMPARE(u32(data, offset), 2u);
    offset += 4;
    QCOMPARE(sizedString(data, offset), QStringLiteral("R 0603"));
    QCOMPARE(sizedString(data, offset), QStringLiteral("R_0603"));
    // Nothing may follow the last name.
    QCOMPARE(offset, data.size());

    // The model: one record, its stream inflates to the STEP bytes.
    QCOMPARE(ole.streams.value("Library/Models/Header").toHex(), QByteArray("01000000"));
    const QByteArray modelData = ole.streams.value("Library/Models/Data");
    const quint32 modelLength = u32(modelData, 0);
    const QString modelText = QString::fromLatin1(modelData.mid(4, modelLength - 1));
    QVERIFY(modelText.startsWith(QStringLiteral("EMBED=TRUE|MODELSOURCE=Undefined|ID={")));
    QVERIFY(modelText.endsWith(QStringLiteral(
        "|ROTX=0.000000|ROTY=0.000000|ROTZ=0.000000|DZ=0|CHECKSUM=0|NAME=synthetic")));
    const QByteArray compressed = ole.streams.value("Library/Models/0");
    // 0x78 is the usual first byte of a zlib stream, so the model is stored without the size
    // prefix that qCompress puts in front.
    QCOMPARE(quint8(compressed.at(0)), quint8(0x78));
    // qUncompress expects the uncompressed size as four big-endian bytes before the zlib data.
    // They are added here because the stream does not contain them.
    QByteArray prefixed(4, '\0');
    qToBigEndian(quint32(model.stepData.size()), prefixed.data());
    QCOMPARE(qUncompress(prefixed + compressed), model.stepData);

    // Parameters and primitive counts.
    qsizetype p = 0;
    const QMap<QString, QString> parameters = textRecord(ole.streams.value("R_0603/Parameters"), p);
    // The storage is called R_0603, but the parameters must carry the footprint's real name with
    // the blank.
    QCOMPARE(parameters.value("PATTERN"), QStringLiteral("R 0603"));
    QCOMPARE(parameters.value("HEIGHT"), QStringLiteral("0"));
    QVERIFY(ole.streams.value("R_0603/Parameters")
                .startsWith(QByteArray::fromHex("00").isEmpty() ? "" : ""));
    QVERIFY(ole.streams.value("R_0603/Parameters").mid(4).startsWith("|PATTERN=R 0603|"));
    const quint32 primitives = u32(ole.streams.value("R_0603/Header"), 0);
    // The number of primitives is written in two headers; both must agree with each other and,
    // below, with the records actually found.
    QCOMPARE(u32(ole.streams.value("R_0603/UniqueIdPrimitiveInformation/Header"), 0), primitives);
    QString name;
    QList<DataRecord> records;
    QVERIFY(parseData(ole.streams.value("R_0603/Data"), name, records));
    QCOMPARE(name, QStringLiteral("R 0603"));
    QCOMPARE(quint32(records.size()), primitives);
    const QByteArray unique = ole.streams.value("R_0603/UniqueIdPrimitiveInformation/Data");
    qsizetype u = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QMap<QString, QString> info = textRecord(unique, u);
        // The first primitive has no index value: an absent key and an empty one both compare
        // equal to QString(). From the second on the index is written out, so the record at i = 1
        // must say 1.
        QCOMPARE(info.value("PRIMITIVEINDEX"), i == 0 ? QString() : QString::number(i));
    }
    QCOMPARE(u, unique.size());

    // The body: the last record, showing the model in the pads' frame.
    const DataRecord &body = records.last();
    QCOMPARE(body.type, 12);
    // Converts the footprint a second time, after the export has done so. The comparison of the
    // IDs below holds only while the conversion gives the same model the same ID on each run.
    const AltiumPcbComponent model0 = buildAltiumPcbComponent(first);
    // Coordinates are kept in units of 1/10000 mil, so dividing by 10000 with four decimals loses
    // nothing: 5000 becomes 0.5000mil.
    QCOMPARE(body.properties.value("MODEL.2D.X"),
             QString::number(model0.embeddedModels.first().offsetX / 10000.0, 'f', 4) + "mil");
    QCOMPARE(body.properties.value("MODELID"), model0.embeddedModels.first().id);
    // The body and the model record are linked by this ID alone, so the text in
    // Library/Models/Data must contain the very same one.
    QVERIFY(modelText.contains("ID=" + model0.embeddedModels.first().id + "|"));
    // No region of the fixtures cuts the board.
    for (const DataRecord &record : std::as_const(records)) {
        if (record.type == 11)
            QVERIFY(!record.properties.contains("ISBOARDCUTOUT"));
    }
}

void TestAltiumPcbLibWriter::dataStreamsParseRecordByRecord()
{
    REQUIRE_COMPOUND_READERS();
    // Every fixture and a footprint with one primitive of each kind.
    QList<AltiumPcbComponent> components{everyPrimitive("ALL")};
    const QStringList answers =
        QDir(Test::fixturePath("easyeda")).entryList({"C*.json"}, QDir::Files, QDir::Name);
    for (const QString &answer : answers) {
        FootprintIr ir = fixtureFootprint(QFileInfo(answer).completeBaseName());
        // The file names are unique, and made of characters a storage name can keep. That allows
        // the loop below to use the component's name as its storage name and avoids the refusal of
        // duplicate names.
        ir.name = QFileInfo(answer).completeBaseName();
        components.append(buildAltiumPcbComponent(ir));
    }
    const QString path = m_dir.filePath("records.PcbLib");
    AltiumPcbLibWriter writer;
    QVERIFY2(writer.write(components, path), qPrintable(writer.warnings().join('\n')));
    const Test::CompoundFileContent ole = Test::readWithOlefile(path);
    QVERIFY2(ole.ok, qPrintable(ole.error));
    // Block lengths by record type, for the types whose layout is fixed. Type 11 is left out
    // because its length varies with its properties and vertices; for type 5 the string after the
    // block is not counted.
    const QMap<int, QList<quint32>> sizes{
        {1, {60}}, {2, {1, 114, 596}}, {4, {36}}, {5, {252}}, {6, {50}}};
    QSet<int> seen;
    for (const AltiumPcbComponent &component : std::as_const(components)) {
        const QString storage = component.name;
        QString name;
        QList<DataRecord> records;
        QVERIFY2(parseData(ole.streams.value(storage + "/Data"), name, records),
                 qPrintable(storage));
        QCOMPARE(name, component.name);
        // Every primitive must give exactly one record, whatever its kind.
        QCOMPARE(records.size(),
                 qsizetype(component.pads.size() + component.tracks.size() + component.arcs.size() +
                           component.texts.size() + component.fills.size() +
                           component.regions.size() + component.bodies.size()));
        for (const DataRecord &record : std::as_const(records)) {
            seen.insert(record.type);
            if (sizes.contains(record.type))
                QCOMPARE(record.blocks, sizes.value(record.type));
            if (record.type == 11) {
                QVERIFY(!record.properties.contains("ISBOARDCUTOUT"));
                QVERIFY(record.properties.contains("V7_LAYER"));
            }
        }
    }
    // Checked as a whole set, so it fails both when a kind was never exercised and when an
    // unexpected one appears. Type 12 is absent: none of these components has a body.
    QCOMPARE(seen, QSet<int>({1, 2, 4, 5, 6, 11}));

    // Two equal texts share one wide string.
    qsizetype w = 0;
    const QMap<QString, QString> wide = textRecord(ole.streams.value("ALL/WideStrings"), w);
    // Characters are written as decimal codes: 'T' is 84, '|' is 124 and '1' is 49. The separator
    // inside the text therefore cannot split the record, and comparing the whole map proves that
    // there is no ENCODEDTEXT1.
    QCOMPARE(wide, (QMap<QString, QString>{{"ENCODEDTEXT0", "84,124,49"}}));
}

void TestAltiumPcbLibWriter::badInput_data()
{
    QTest::addColumn<QList<AltiumPcbComponent>>("components");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    AltiumPcbComponent good = everyPrimitive("GOOD");
    QTest::addRow("empty list") << QList<AltiumPcbComponent>{} << "target.PcbLib"
                                << "Altium PcbLib 输入封装为空，已拒绝写入";
    QTest::addRow("blank path") << QList<AltiumPcbComponent>{good} << "  "
                                << "Altium PcbLib 输出路径为空，已拒绝写入";
    AltiumPcbComponent lower = good;
    // Differs from GOOD in case and in the blanks around it, and still counts as the same name.
    // The message quotes the name untrimmed, hence the two blanks after its colon.
    lower.name = " good ";
    QTest::addRow("names equal but for case")
        << QList<AltiumPcbComponent>{good, lower} << "target.PcbLib"
        << "Altium PcbLib 封装名称重复（不区分大小写）:  good ，已拒绝写入";
    AltiumPcbComponent layer = good;
    layer.tracks.first().layer = 0;
    QTest::addRow("layer 0") << QList<AltiumPcbComponent>{layer} << "target.PcbLib"
                             << "Altium PcbLib 封装 GOOD 包含无效走线层号，已拒绝写入";
    AltiumPcbComponent latin = good;
    latin.name = QStringLiteral("电阻");
    QTest::addRow("non-latin-1 name")
        << QList<AltiumPcbComponent>{latin} << "target.PcbLib"
        << QStringLiteral("Altium PcbLib 封装 电阻 的封装名称包含无法编码的字符，已拒绝写入");
    AltiumPcbComponent longText = good;
    // One more than a one-byte length can hold. Only the first of the two texts is changed; one
    // bad primitive refuses the whole library.
    longText.texts.first().text = QString(256, u'x');
    QTest::addRow("256-byte text") << QList<AltiumPcbComponent>{longText} << "target.PcbLib"
                                   << "Altium PcbLib 封装 GOOD 的文本内容超过 255 字节，已拒绝写入";
    // The path ends up as the FILENAME value of the board record, where a separator or line break
    // would be read as the start of something else.
    QTest::addRow("path with a line feed")
        << QList<AltiumPcbComponent>{good} << "a\nb.PcbLib"
        << "Altium PcbLib 输出路径包含参数分隔符、换行或 NUL，已拒绝写入";
}

void TestAltiumPcbLibWriter::badInput()
{
    QFETCH(QList<AltiumPcbComponent>, components);
    QFETCH(QString, file);
    QFETCH(QString, message);
    const QDir folder(m_dir.filePath(QStringLiteral("bad-%1").arg(QTest::currentDataTag())));
    QVERIFY(folder.mkpath("."));
    const QString target = folder.filePath("target.PcbLib");
    QVERIFY(Test::writeFile(target, "existing library"));
    // A blank path is passed on as it is; joined to the folder it would no longer be blank and the
    // check would not be reached.
    const QString path = file.trimmed().isEmpty() ? file : folder.filePath(file);
    AltiumPcbLibWriter writer;
    QVERIFY(!writer.write(components, path));
    QCOMPARE(writer.warnings(), QStringList{message});
    QCOMPARE(Test::readFile(target), QByteArray("existing library"));
    // Besides the untouched target there must be no other file, hidden ones included, so a refused
    // write may not leave a temporary file behind.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"target.PcbLib"});
}

void TestAltiumPcbLibWriter::validation_data()
{
    QTest::addColumn<std::function<void(AltiumPcbComponent &)>>("change");
    QTest::addColumn<QString>("message"); // empty: accepted
    using Change = std::function<void(AltiumPcbComponent &)>;
    // addRow takes a printf-style format, so the row name goes through "%s" and a '%' in it would
    // do no harm.
    const auto row = [](const char *name, Change change, const QString &message) {
        QTest::addRow("%s", name) << change << message;
    };
    // Start of most messages. Rows that change the name spell theirs out, because the message
    // quotes the changed name.
    const QString p = QStringLiteral("Altium PcbLib 封装 GOOD ");
    row(
        "unchanged", [](AltiumPcbComponent &) {}, QString());
    row(
        "blank name", [](AltiumPcbComponent &c) { c.name = "  "; },
        "Altium PcbLib 封装名称为空，已拒绝写入");
    row(
        "description with line feed", [](AltiumPcbComponent &c) { c.description = "a\nb"; },
        p + "的封装描述包含换行字符，已拒绝写入");
    row(
        "name with bar", [](AltiumPcbComponent &c) { c.name = "A|B"; },
        "Altium PcbLib 封装 A|B 的封装名称包含参数分隔符或 NUL，已拒绝写入");
    // The longest name accepted; the next row is one character longer and refused. In Latin-1 a
    // character is one byte, so characters and bytes count the same here.
    row(
        "255-character name", [](AltiumPcbComponent &c) { c.name = QString(255, u'N'); },
        QString());
    row(
        "256-character name", [](AltiumPcbComponent &c) { c.name = QString(256, u'N'); },
        "Altium PcbLib 封装 " + QString(256, u'N') + " 名称超过 255 字节，已拒绝写入");
    // NaN compares false with every number, so a test for height < 0 alone would let it through.
    row(
        "NaN height", [](AltiumPcbComponent &c) { c.height = qQNaN(); },
        p + "的高度必须为非负有限值，已拒绝写入");
    row(
        "negative height", [](AltiumPcbComponent &c) { c.height = -0.1; },
        p + "的高度必须为非负有限值，已拒绝写入");
    row(
        "pad shape 3", [](AltiumPcbComponent &c) { c.pads[0].topShape = 3; }, QString());
    // Shape 3 passes in the row above, so 4 is the first value refused. The shape is checked per
    // layer: here it is the middle one, there the top one.
    row(
        "pad shape 4", [](AltiumPcbComponent &c) { c.pads[0].midShape = 4; },
        p + "包含无效焊盘形状，已拒绝写入");
    row(
        "pad layer 75", [](AltiumPcbComponent &c) { c.pads[0].layer = 75; },
        p + "包含无效焊盘层号，已拒绝写入");
    row(
        "pad size 0", [](AltiumPcbComponent &c) { c.pads[0].bottomYSize = 0; },
        p + "包含非正焊盘尺寸，已拒绝写入");
    row(
        "through-hole without hole", [](AltiumPcbComponent &c) { c.pads[0].surfaceMount = false; },
        p + "包含非正通孔尺寸，已拒绝写入");
    row(
        "aux short 3", [](AltiumPcbComponent &c) { c.pads[0].auxShort = 3; },
        p + "包含无效焊盘扩展属性，已拒绝写入");
    // The pad is still surface mounted in this row, so a slot needs a positive length even there.
    row(
        "slot without length", [](AltiumPcbComponent &c) { c.pads[0].holeShape = 2; },
        p + "的槽孔长度非正，已拒绝写入");
    row(
        "pad number beyond latin-1",
        [](AltiumPcbComponent &c) { c.pads[0].name = QStringLiteral("Ω"); },
        p + "的焊盘编号包含无法编码的字符，已拒绝写入");
    row(
        "track width 0", [](AltiumPcbComponent &c) { c.tracks[0].width = 0; },
        p + "包含非正走线宽度，已拒绝写入");
    // Accepted, unlike a '|' in a name: the name is written as a parameter value, whereas a text
    // is stored as a sized string and as character codes.
    row(
        "text with bar", [](AltiumPcbComponent &c) { c.texts[0].text = "a|b"; }, QString());
    row(
        "text height 0", [](AltiumPcbComponent &c) { c.texts[0].height = 0; },
        p + "包含无效文本尺寸，已拒绝写入");
    row(
        "arc radius 0", [](AltiumPcbComponent &c) { c.arcs[0].radius = 0; },
        p + "包含非正弧线半径，已拒绝写入");
    row(
        "fill layer 0", [](AltiumPcbComponent &c) { c.fills[0].layer = 0; },
        p + "包含无效填充层号，已拒绝写入");
    row(
        "region of two vertices", [](AltiumPcbComponent &c) { c.regions[0].vertices.removeLast(); },
        p + "区域顶点不足，已拒绝写入");
    // A string of one NUL character, not an empty string.
    row(
        "region net with NUL", [](AltiumPcbComponent &c) { c.regions[0].net = QString(QChar(0)); },
        p + "的区域网络名称包含参数分隔符或 NUL，已拒绝写入");
    row(
        "region past 16 MiB",
        [](AltiumPcbComponent &c) {
            // 0x1000000 / 16 = 1,048,576 vertices of two doubles each take 16 bytes apiece, which
            // is 16 MiB exactly. That alone is one byte more than the 24-bit block length can
            // express.
            c.regions[0].vertices = QList<QPointF>(0x1000000 / 16, QPointF(1, 1));
        },
        p + "的区域数据超过 16 MiB，已拒绝写入");
    row(
        "model without data",
        [](AltiumPcbComponent &c) {
            // The ID, second in the list, is blank as well, but the expected reason is the empty
            // data.
            c.embeddedModels = {{"m", "", {}, 0, 0, 0, 0, 0, 0}};
        },
        p + "的 3D 模型数据为空，已拒绝写入");
    row(
        "models colliding",
        [](AltiumPcbComponent &c) {
            // IDs are compared like footprint names, ignoring case and surrounding blanks, so "
            // step1 " collides with STEP1.
            c.embeddedModels = {{"m", "STEP1", "x", 0, 0, 0, 0, 0, 0},
                                {"n", " step1 ", "y", 0, 0, 0, 0, 0, 0}};
        },
        p + "的 3D 模型 ID 重复，已拒绝写入");
    row(
        "body without model",
        [](AltiumPcbComponent &c) {
            // A body that names no model is accepted in the mechanical16 row, where the component
            // has no models. Once there is one, the body has to refer to it.
            c.embeddedModels = {{"m", "ID1", "x", 0, 0, 0, 0, 0, 0}};
            c.bodies = {AltiumPcbComponentBody()};
        },
        p + "的 3D 元件体未关联有效模型，已拒绝写入");
    row(
        "body on mechanical16",
        [](AltiumPcbComponent &c) {
            AltiumPcbComponentBody body;
            // The last mechanical layer accepted. Lower case passes, so the refusal of
            // MECHANICAL17 in the next row comes from the number.
            body.v7Layer = "mechanical16";
            c.bodies = {body};
        },
        QString());
    row(
        "body on MECHANICAL17",
        [](AltiumPcbComponent &c) {
            AltiumPcbComponentBody body;
            body.v7Layer = "MECHANICAL17";
            c.bodies = {body};
        },
        p + "包含无效 3D 元件体层名，已拒绝写入");
    row(
        "body opacity 1.5",
        [](AltiumPcbComponent &c) {
            AltiumPcbComponentBody body;
            body.opacity = 1.5;
            c.bodies = {body};
        },
        p + "包含无效 3D 元件体透明度，已拒绝写入");
    row(
        "extended index at the count",
        [](AltiumPcbComponent &c) {
            // The component has seven primitives, so 8 lies past them all.
            c.extendedPrimitives = {{8, "Pad", {}}};
        },
        p + "的扩展图元索引无效: 8，已拒绝写入");
    row(
        "extended index twice",
        [](AltiumPcbComponent &c) {
            c.extendedPrimitives = {{0, "Pad", {}}, {0, "Pad", {}}};
        },
        p + "的扩展图元索引重复: 0，已拒绝写入");
}

void TestAltiumPcbLibWriter::validation()
{
    QFETCH(std::function<void(AltiumPcbComponent &)>, change);
    QFETCH(QString, message);
    // A fresh component per row, so that no change carries over to the next.
    AltiumPcbComponent component = everyPrimitive("GOOD");
    change(component);
    // The row name becomes part of the file name. It has to be unique, or a file written by an
    // earlier row would spoil the exists check below, and it may not contain a path separator.
    const QString path =
        m_dir.filePath(QStringLiteral("valid-%1.PcbLib").arg(QTest::currentDataTag()));
    AltiumPcbLibWriter writer;
    const bool written = writer.write({component}, path);
    QCOMPARE(written, message.isEmpty());
    QCOMPARE(writer.warnings(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(QFile::exists(path), message.isEmpty());
}

void TestAltiumPcbLibWriter::unwritableTargetFailsWithAReason()
{
    // A folder already occupies the target path, so the footprint is valid and the failure comes
    // from writing the file.
    const QString folder = m_dir.filePath("is-a-folder.PcbLib");
    QVERIFY(QDir().mkpath(folder));
    ExporterAltiumFootprint exporter;
    QVERIFY(!exporter.exportFootprintLibrary({fixtureFootprint("C8545")}, "lib", folder, false,
                                             false, QString(), QString(), false, QString()));
    QCOMPARE(exporter.diagnostics().size(), 1);
    // Only the start is compared; what follows the colon is the reason and is not fixed here.
    QVERIFY2(
        exporter.diagnostics().first().startsWith(QStringLiteral("Altium PcbLib 写入文件失败：")),
        qPrintable(exporter.diagnostics().first()));
    QVERIFY(QFileInfo(folder).isDir());
}

void TestAltiumPcbLibWriter::diagnosticsDescribeTheLastCall()
{
    // One exporter serves all calls in this test, so a message kept from an earlier call would
    // show up in a later comparison.
    ExporterAltiumFootprint exporter;
    QVERIFY(!exporter.exportFootprintLibrary({}, "lib", m_dir.filePath("none.PcbLib"), false, false,
                                             QString(), QString(), false, QString()));
    QCOMPARE(exporter.diagnostics(), QStringList{"Altium PcbLib 输入封装为空，已拒绝写入"});
    QVERIFY(!QFile::exists(m_dir.filePath("none.PcbLib")));
    // A number that is not finite refuses the footprint, with the value named.
    FootprintIr footprint = fixtureFootprint("C8545");
    footprint.pads.first().rotation = qQNaN();
    QVERIFY(!exporter.exportFootprintLibrary({footprint}, "lib", m_dir.filePath("one.PcbLib"),
                                             false, false, QString(), QString(), false, QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"Altium: 封装 " + footprint.name +
                         " 的数值 pads[0].rotation 不是有限数，已拒绝写入该封装"});
    QVERIFY(!QFile::exists(m_dir.filePath("one.PcbLib")));
    // A through-hole polygon pad whose outline lies beside its hole cannot be written (the
    // pad's rectangle is centred on the hole); one centred on its hole can.
    footprint.pads.first().rotation = 0.0;
    // A reference into footprint.pads, so changes to pad reach the footprint exported below. It
    // must not be used after footprint is assigned anew further down.
    IrPad &pad = footprint.pads.first();
    pad.kind = IrPadKind::ThroughHole;
    pad.layer = IrLayer::MultiLayer;
    pad.holeDiameter = 0.5;
    pad.shape = IrPadShape::Polygon;
    // Spans x from 0 to 2 and y from -0.5 to 0.5, so its centre is (1, 0) while the hole sits at
    // the origin. That is the (1.000, 0.000) mm in the message.
    pad.polygon = {{0.0, -0.5}, {2.0, -0.5}, {2.0, 0.5}, {0.0, 0.5}};
    QVERIFY(!exporter.exportFootprintLibrary({footprint}, "lib", m_dir.filePath("one.PcbLib"),
                                             false, false, QString(), QString(), false, QString()));
    QCOMPARE(exporter.diagnostics(),
             QStringList{"Altium: 封装 " + footprint.name + " 的通孔焊盘 " + pad.number +
                         " 的多边形外形偏离其孔 (1.000, 0.000) mm，Altium 焊盘无法表示，"
                         "已拒绝写入该封装"});
    QVERIFY(!QFile::exists(m_dir.filePath("one.PcbLib")));
    // The single-footprint call has to refuse the same pad, not only the library call.
    QVERIFY(!exporter.exportFootprint(footprint, m_dir.filePath("single-th.PcbLib"), QString()));
    QCOMPARE(exporter.diagnostics().size(), 1);
    QVERIFY(!QFile::exists(m_dir.filePath("single-th.PcbLib")));
    // The same 2 x 1 rectangle moved left by 1, which puts its centre on the hole.
    pad.polygon = {{-1.0, -0.5}, {1.0, -0.5}, {1.0, 0.5}, {-1.0, 0.5}};
    QVERIFY2(exporter.exportFootprintLibrary({footprint}, "lib", m_dir.filePath("th.PcbLib"), false,
                                             false, QString(), QString(), false, QString()),
             qPrintable(exporter.diagnostics().join('\n')));
    // The next call starts afresh.
    footprint = fixtureFootprint("C8545");
    // Writes to the path refused twice above: earlier failures may affect neither the result nor
    // the diagnostics of this call.
    QVERIFY(exporter.exportFootprintLibrary({footprint}, "lib", m_dir.filePath("one.PcbLib"), false,
                                            false, QString(), QString(), false, QString()));
    QCOMPARE(exporter.diagnostics(), QStringList());
}

void TestAltiumPcbLibWriter::singleFootprintWithStepFile()
{
    REQUIRE_COMPOUND_READERS();
    const QString step = m_dir.filePath("single.step");
    QVERIFY(Test::writeFile(step, syntheticStep()));
    ExporterAltiumFootprint exporter;
    // The folder "single" does not exist yet and the test does not create it, so the export has
    // to.
    const QString path = m_dir.filePath("single/one.PcbLib");
    QVERIFY(exporter.exportFootprint(fixtureFootprint("C8545"), path, step));
    const Test::CompoundFileContent ole = Test::readWithOlefile(path);
    QVERIFY2(ole.ok, qPrintable(ole.error));
    // The model is named after the STEP file, extension included. In libraryStructure the name
    // comes from the model itself.
    QVERIFY(ole.streams.value("Library/Models/Data").contains("|NAME=single.step"));
    QVERIFY(ole.streams.contains("Library/Models/0"));
    // A STEP file that cannot be opened: the footprint is still written, without a model.
    QVERIFY(exporter.exportFootprint(fixtureFootprint("C8545"), m_dir.filePath("nomodel.PcbLib"),
                                     m_dir.filePath("missing.step")));
    // The absent STEP file is not reported, so a caller can tell only from the library that the
    // model was left out.
    QVERIFY(exporter.diagnostics().isEmpty());
    const Test::CompoundFileContent bare = Test::readWithOlefile(m_dir.filePath("nomodel.PcbLib"));
    QVERIFY(bare.ok);
    // The stream is present even without models and holds a count of zero.
    QCOMPARE(bare.streams.value("Library/Models/Header").toHex(), QByteArray("00000000"));
}

CORVANE_TEST_GUILESS_MAIN(TestAltiumPcbLibWriter)
#include "tst_AltiumPcbLibWriter.moc"
