/*
 * Builds a footprint library as a compound document and saves it as the last step. Both write()
 * overloads end in one loop that asks for a component, validates it, writes its storage and keeps
 * its name, storage name and embedded models; the streams that list the components are made from
 * these afterwards and go to a place reserved earlier. Two members carry state between the
 * methods: m_warnings gathers refusals and replaced values, and m_wideStrings is the text table
 * that must be filled before the text records look up their indices in it.
 */
#include "export/altium/AltiumPcbLibWriter.h"

#include "core/i18n/WriterMessages.h"
#include "export/altium/AltiumPcbBoardRecord.h"
#include "export/altium/AltiumPcbLibValidation.h"
#include "export/altium/AltiumPcbRecords.h"
#include "export/altium/AltiumRecordEncoding.h"
#include "export/altium/AltiumStorageNames.h"
#include "export/altium/AltiumStreamWriter.h"
#include "export/altium/OLECompoundWriter.h"
#include "utils/CheckedFileWrite.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QDir>

#include <cmath>

namespace Corvane {

namespace {

// Gives a stream that holds one number and nothing else, four bytes long, which is the form of the
// Header streams written below.
QByteArray uint32Stream(quint32 value)
{
    QByteArray bytes;
    AltiumStreamWriter(bytes).writeUInt32(value);
    return bytes;
}

// Swaps each separator, NUL and line break for one blank, so that a model's name or id cannot end
// its field or its record early. The length stays the same, and unlike in normalizePcbModelKey
// nothing is trimmed or case-folded.
QString cleanModelText(QString text)
{
    for (QChar &c : text) {
        if (c == u'|' || c == QChar(0) || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

// zlib format (header, deflate data, Adler-32) at level 9, without Qt's length prefix.
QByteArray compressStep(const QByteArray &bytes)
{
    // qCompress puts the uncompressed length in four bytes ahead of the zlib data and mid(4)
    // starts after them, so qUncompress could not read the result unless they were put back.
    return qCompress(bytes, 9).mid(4);
}

} // namespace

// Catches NaN and both infinities. The fallback then goes into the record and the write carries
// on, so a caller has to pass one that makes sense in its field, such as 360 for the end angle of
// an arc.
double AltiumPcbLibWriter::normalizeDouble(double value, double fallback, const char *label)
{
    if (std::isfinite(value))
        return value;
    const QString message =
        AltiumMessages::text(
            QT_TRANSLATE_NOOP("AltiumMessages", "Altium PcbLib %1无效，已规范化为 %2"))
            .arg(AltiumMessages::text(label), QString::number(fallback, 'f', 6));
    m_warnings.append(message);
    qWarning().noquote() << "AltiumPcbLibWriter:" << message;
    return fallback;
}

bool AltiumPcbLibWriter::fail(const QString &message)
{
    m_warnings.append(message);
    qWarning().noquote() << "AltiumPcbLibWriter:" << message;
    return false;
}

// Feeds the list to the other overload through a lambda that holds a reference to it. That is
// enough because componentAt is called before write() returns and is not stored.
bool AltiumPcbLibWriter::write(const QList<AltiumPcbComponent> &components, const QString &filePath,
                               const QString &libraryName)
{
    return write(
        components.size(), [&components](qsizetype i) { return components.at(i); }, filePath,
        libraryName);
}

bool AltiumPcbLibWriter::write(qsizetype count,
                               const std::function<AltiumPcbComponent(qsizetype)> &componentAt,
                               const QString &filePath, const QString &libraryName)
{
    Q_UNUSED(libraryName) // the file does not record it
    m_warnings.clear();
    // Comes after the warnings are cleared, so that a refusal of the path or the count stays in
    // the list for the caller.
    if (!validatePcbLibraryPath(*this, count, filePath))
        return false;
    m_wideStrings.clear();
    qDebug().noquote() << "AltiumPcbLibWriter::write: components:" << count
                       << "filePath:" << filePath;

    OLECompoundWriter document;
    if (!document.initialize()) {
        qWarning() << "AltiumPcbLibWriter::write: Failed to create OLE compound document";
        return fail(AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages", "Altium PcbLib 无法创建复合文档：%1"))
                        .arg(QDir::toNativeSeparators(filePath)));
    }
    QByteArray fileHeader;
    AltiumStreamWriter(fileHeader)
        .writeSizedPascalString(CORVANE_FOR_DATA(QStringLiteral("PCB 6.0 Binary Library File")));
    document.addStream(QStringLiteral("FileHeader"), fileHeader);
    // The streams that list every component (the section keys, the library's names and
    // embedded models) come next in the file, but are known only once every component has
    // been made: they go to a place taken here, after the storages they belong to.
    const int libraryPlace = document.takeStreamPlace();
    addPcbLibraryStorages(document);

    // One round over the components, each made when it is needed, checked, written into its
    // storage and dropped. A refusal of any leaves the target untouched: the document is
    // saved only at the end. The notes come as a round of checks and then a round of writing
    // would give them: the checks' notes first, then the library's, then the components'.
    QStringList names;
    names.reserve(count);
    QStringList storageNames;
    storageNames.reserve(count);
    QSet<QString> nameKeys;
    AltiumStorageNames uniqueStorageNames;
    QList<AltiumPcbEmbeddedModel> models;
    QStringList writingNotes;
    for (qsizetype i = 0; i < count; ++i) {
        // Lives for one round of the loop. Its embedded models are appended to models below and so
        // outlast it, since Library/Models lists those of all components together.
        const AltiumPcbComponent component = componentAt(i);
        // A refusal here drops the notes already moved to writingNotes. This agrees with two
        // separate rounds, where a failed check would end the work before any component had been
        // written.
        if (!validatePcbComponent(*this, component, nameKeys))
            return false;
        names.append(component.name);
        models.append(component.embeddedModels);
        storageNames.append(uniqueStorageNames.take(component.name));
        // Marks where the notes from writing this component begin. With 2 notes so far and 3 added
        // by the writing, mid(2) copies those 3 to writingNotes and resize(2) cuts them off, so
        // the next component's check notes follow the earlier ones directly.
        const qsizetype notes = m_warnings.size();
        writePcbComponentStorage(document, component, storageNames.last());
        writingNotes += m_warnings.mid(notes);
        m_warnings.resize(notes);
    }
    // names and storageNames match index for index, because the loop appends to both for each
    // component that passed.
    writePcbSectionKeys(document, libraryPlace, names, storageNames);
    writePcbLibraryStreams(document, libraryPlace, names, models, filePath);
    // Has to follow writePcbLibraryStreams, which can note replaced model offsets and rotations of
    // its own; put earlier, the components' notes would come ahead of the library's.
    m_warnings += writingNotes;

    // The calls that add storages and streams are not checked one by one. An error they leave in
    // the document is picked up here, before the target is touched.
    if (!document.errorString().isEmpty()) {
        qWarning().noquote() << "AltiumPcbLibWriter: Failed to construct OLE document:"
                             << document.errorString();
        m_warnings.append(AltiumMessages::text(
                              QT_TRANSLATE_NOOP("AltiumMessages", "Altium PcbLib 文档结构错误：%1"))
                              .arg(document.errorString()));
        return false;
    }
    const bool saved = document.saveToFile(filePath);
    qDebug().noquote() << "AltiumPcbLibWriter::write: saveToFile result:" << saved
                       << "filePath:" << filePath;
    if (!saved) {
        m_warnings.append(CheckedFileWrite::withReason(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages", "Altium PcbLib 写入文件失败：%1"))
                .arg(QDir::toNativeSeparators(filePath)),
            document.saveErrorString()));
    }
    return saved;
}

// Maps component names to storage names where the two differ. With names A, B and C, of which B
// alone got another storage name, the stream holds the count 1 and one pair; when all agree there
// is no SectionKeys stream.
void AltiumPcbLibWriter::writePcbSectionKeys(OLECompoundWriter &document, int place,
                                             const QStringList &names,
                                             const QStringList &storageNames)
{
    // The indices are gathered first because their number stands ahead of the pairs in the stream.
    QList<qsizetype> differing;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) != storageNames.at(i))
            differing.append(i);
    }
    if (differing.isEmpty())
        return;
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    stream.writeUInt32(static_cast<quint32>(differing.size()));
    for (const qsizetype i : std::as_const(differing)) {
        // The two halves of a pair have different forms: the component's name is a C string block,
        // the storage name a sized Pascal string.
        stream.writeCStringBlock(names.at(i));
        stream.writeSizedPascalString(storageNames.at(i));
    }
    document.addStream(place, QString(), QStringLiteral("SectionKeys"), bytes);
}

// Makes the storages without their streams, the parent before its three children. The streams
// follow from writePcbLibraryStreams once the component loop has supplied the names and models.
void AltiumPcbLibWriter::addPcbLibraryStorages(OLECompoundWriter &document)
{
    const QString library = QStringLiteral("Library");
    document.addStorage(library);
    for (const QString &storage :
         {QStringLiteral("Models"), QStringLiteral("Textures"), QStringLiteral("ModelsNoEmbed")})
        document.addStorage(library, storage);
}

// Fills the Library storage from what the loop kept. Textures and ModelsNoEmbed get a zero count
// and an empty Data stream, so they are present though nothing is stored in them.
void AltiumPcbLibWriter::writePcbLibraryStreams(OLECompoundWriter &document, int place,
                                                const QStringList &names,
                                                const QList<AltiumPcbEmbeddedModel> &models,
                                                const QString &filePath)
{
    const QString library = QStringLiteral("Library");
    document.addStream(place, library, QStringLiteral("Header"), uint32Stream(1));

    QByteArray data;
    AltiumStreamWriter stream(data);
    stream.beginBlock(0);
    stream.writeBytes(writePcbLibraryHeaderRecord(filePath).toLatin1());
    // The closing zero is written before endBlock and so belongs to the block. The count and the
    // names that follow stand outside it.
    stream.writeByte(0);
    stream.endBlock();
    stream.writeUInt32(static_cast<quint32>(names.size()));
    for (const QString &name : names)
        stream.writeSizedPascalString(name);
    document.addStream(place, library, QStringLiteral("Data"), data);

    writePcbEmbeddedModels(document, place, models);

    for (const QString &storage : {QStringLiteral("Textures"), QStringLiteral("ModelsNoEmbed")}) {
        const QString path = library + u'/' + storage;
        document.addStream(place, path, QStringLiteral("Header"), uint32Stream(0));
        document.addStream(place, path, QStringLiteral("Data"), QByteArray());
    }
}

// Writes one text record per model into Data and the compressed STEP data into streams named by
// number. The number is the model's position among all records, also counting those without data:
// of three models with the second empty, the Header says 3 and the streams are "0" and "2".
void AltiumPcbLibWriter::writePcbEmbeddedModels(OLECompoundWriter &document, int place,
                                                const QList<AltiumPcbEmbeddedModel> &embedded)
{
    const QString models = QStringLiteral("Library/Models");
    QByteArray data;
    AltiumStreamWriter stream(data);
    QList<std::pair<quint32, QByteArray>> streams; // index, compressed STEP
    quint32 count = 0;
    {
        for (const AltiumPcbEmbeddedModel &model : embedded) {
            // A model without an id is listed under its name, so the ID field is empty only when
            // both are.
            const QString id = cleanModelText(model.id.isEmpty() ? model.name : model.id);
            const QString name = cleanModelText(model.name);
            const double offsetZ = normalizeDouble(
                model.offsetZ, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "3D 模型 Z 偏移"));
            const double rotZ = normalizeDouble(
                model.rotationZ, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "3D 模型 Z 旋转"));
            const double rotY = normalizeDouble(
                model.rotationY, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "3D 模型 Y 旋转"));
            const double rotX = normalizeDouble(
                model.rotationX, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "3D 模型 X 旋转"));
            // The arg() call with several strings replaces the markers in one pass, so a name that
            // itself contains "%1" is left as it is. Chained single calls would substitute inside
            // it.
            const QString text =
                QStringLiteral("EMBED=TRUE|MODELSOURCE=Undefined|ID=%1|ROTX=%2|ROTY=%3|ROTZ=%4|"
                               "DZ=%5|CHECKSUM=0|NAME=%6")
                    .arg(id, QString::number(rotX, 'f', 6), QString::number(rotY, 'f', 6),
                         QString::number(rotZ, 'f', 6), QString::number(mmToAltiumUnits(offsetZ)),
                         name);
            stream.writeTextRecord(text.toLatin1());
            if (!model.stepData.isEmpty())
                streams.append({count, compressStep(model.stepData)});
            // Counts on even when no data was queued; otherwise later stream names would no longer
            // match the position of their records.
            ++count;
        }
    }
    document.addStream(place, models, QStringLiteral("Header"), uint32Stream(count));
    document.addStream(place, models, QStringLiteral("Data"), data);
    for (const auto &[index, bytes] : std::as_const(streams))
        document.addStream(place, models, QString::number(index), bytes);
}

// Writes the streams of one footprint. The primitive count stands in two Header streams, its own
// and that of UniqueIdPrimitiveInformation, so countPcbPrimitives, writePcbComponentData and
// writePcbUniqueIdPrimitiveInformation must cover the same seven lists.
void AltiumPcbLibWriter::writePcbComponentStorage(OLECompoundWriter &document,
                                                  const AltiumPcbComponent &component,
                                                  const QString &storageName)
{
    const auto primitives = static_cast<quint32>(countPcbPrimitives(component));
    document.addStorage(storageName);
    document.addStream(storageName, QStringLiteral("Header"), uint32Stream(primitives));
    document.addStream(storageName, QStringLiteral("Parameters"),
                       writePcbComponentParameters(component));
    // Must run before writePcbComponentData. It refills the text table, and the text records then
    // find their indices in it; the other way round, they would be numbered in the table left by
    // the previous footprint.
    document.addStream(storageName, QStringLiteral("WideStrings"), writePcbWideStrings(component));
    document.addStream(storageName, QStringLiteral("Data"), writePcbComponentData(component));

    const QString unique = QStringLiteral("UniqueIdPrimitiveInformation");
    document.addStorage(storageName, unique);
    document.addStream(storageName + u'/' + unique, QStringLiteral("Header"),
                       uint32Stream(primitives));
    document.addStream(storageName + u'/' + unique, QStringLiteral("Data"),
                       writePcbUniqueIdPrimitiveInformation(component));

    // This storage exists only for footprints that have such records, while
    // UniqueIdPrimitiveInformation is written even for a footprint without primitives.
    if (!component.extendedPrimitives.isEmpty()) {
        const QString extended = QStringLiteral("ExtendedPrimitiveInformation");
        document.addStorage(storageName, extended);
        document.addStream(storageName + u'/' + extended, QStringLiteral("Header"),
                           uint32Stream(static_cast<quint32>(component.extendedPrimitives.size())));
        document.addStream(storageName + u'/' + extended, QStringLiteral("Data"),
                           writePcbExtendedPrimitiveInformation(component));
    }
}

// An empty description leaves its key out, whereas ITEMGUID and REVISIONGUID are present with
// empty values. The height is given in millimetres and stored in internal units.
QByteArray AltiumPcbLibWriter::writePcbComponentParameters(const AltiumPcbComponent &component)
{
    AltiumProperties properties;
    properties.insert("PATTERN", component.name);
    properties.insert("HEIGHT", qint64(mmToAltiumUnits(component.height)));
    if (!component.description.isEmpty())
        properties.insert("DESCRIPTION", component.description);
    properties.insert("ITEMGUID", QString());
    properties.insert("REVISIONGUID", QString());
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    encodePcbRecord(stream, properties);
    return bytes;
}

// Starts a new table for this footprint and stores each distinct text once. Texts "A", "B", "A"
// give ENCODEDTEXT0 and ENCODEDTEXT1, and the third text shares index 0 with the first.
QByteArray AltiumPcbLibWriter::writePcbWideStrings(const AltiumPcbComponent &component)
{
    m_wideStrings.clear();
    for (const AltiumPcbText &text : component.texts)
        internWideString(m_wideStrings, text.text);
    AltiumProperties properties;
    for (qsizetype i = 0; i < m_wideStrings.size(); ++i) {
        QStringList codes;
        // Each UTF-16 code unit becomes a decimal number, so "AB" is stored as "65,66". A
        // character outside the basic plane takes two numbers.
        for (const QChar c : m_wideStrings.at(i))
            codes.append(QString::number(c.unicode()));
        properties.insert(QStringLiteral("ENCODEDTEXT%1").arg(i), codes.join(u','));
    }
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    encodePcbRecord(stream, properties);
    return bytes;
}

// Writes the name and then the primitives, list by list. This order numbers the primitives, and
// writePcbUniqueIdPrimitiveInformation repeats it. Tracks need no writer because they have no
// floating-point value to normalise and no text.
QByteArray AltiumPcbLibWriter::writePcbComponentData(const AltiumPcbComponent &component)
{
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    stream.writeSizedPascalString(component.name);
    for (const AltiumPcbPad &pad : component.pads)
        writePcbPad(*this, stream, pad);
    for (const AltiumPcbTrack &track : component.tracks)
        writePcbTrack(stream, track);
    for (const AltiumPcbArc &arc : component.arcs)
        writePcbArc(*this, stream, arc);
    for (const AltiumPcbText &text : component.texts)
        writePcbText(*this, stream, text);
    for (const AltiumPcbFill &fill : component.fills)
        writePcbFill(*this, stream, fill);
    for (const AltiumPcbRegion &region : component.regions)
        writePcbRegion(*this, stream, region);
    for (const AltiumPcbComponentBody &body : component.bodies)
        writePcbComponentBody(*this, stream, body);
    return bytes;
}

// Gives one record per primitive, with an index that runs on across the lists. Two pads and a
// track give Pad without an index, Pad with 1 and Track with 2. The lists must stand in the order
// of writePcbComponentData, or an index would name the wrong primitive.
QByteArray
AltiumPcbLibWriter::writePcbUniqueIdPrimitiveInformation(const AltiumPcbComponent &component)
{
    const QList<std::pair<qsizetype, const char *>> lists = {
        {component.pads.size(), "Pad"},
        {component.tracks.size(), "Track"},
        {component.arcs.size(), "Arc"},
        {component.texts.size(), "Text"},
        {component.fills.size(), "Fill"},
        {component.regions.size(), "Region"},
        {component.bodies.size(), "ComponentBody"},
    };
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    int index = 0;
    for (const auto &[count, objectId] : lists) {
        for (qsizetype i = 0; i < count; ++i, ++index) {
            AltiumProperties properties;
            // The first primitive has no PRIMITIVEINDEX key; its absence stands for 0.
            if (index != 0)
                properties.insert("PRIMITIVEINDEX", qint64(index));
            properties.insert("PRIMITIVEOBJECTID", QString::fromLatin1(objectId));
            encodePcbRecord(stream, properties);
        }
    }
    return bytes;
}

// Unlike the unique-id records, these take their index and object id from the model, and an index
// of 0 is written out. The record's own properties are inserted after those two.
QByteArray
AltiumPcbLibWriter::writePcbExtendedPrimitiveInformation(const AltiumPcbComponent &component)
{
    QByteArray bytes;
    AltiumStreamWriter stream(bytes);
    for (const AltiumPcbExtendedPrimitive &record : component.extendedPrimitives) {
        AltiumProperties properties;
        properties.insert("PRIMITIVEINDEX", qint64(record.primitiveIndex));
        properties.insert("PRIMITIVEOBJECTID", record.objectId);
        for (auto it = record.properties.cbegin(); it != record.properties.cend(); ++it)
            properties.insert(it.key(), it.value());
        encodePcbRecord(stream, properties);
    }
    return bytes;
}

} // namespace Corvane
