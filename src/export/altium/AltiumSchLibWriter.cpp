/*
 * Writes a symbol library as an OLE compound file: one storage per component, holding a Data
 * stream of property records, plus library-wide streams for the header, the section keys and the
 * images. `write` drives `writeLibrary`, which pulls components one at a time, checks each,
 * gathers its fonts, writes its records and drops it. The font table, the unique id counter and
 * the diagnostics are shared by the whole library, while the sheet index and the pin fractions
 * start afresh for each component. If a font id can't be resolved during this single pass, the
 * library is written again with the fonts gathered first.
 */
#include "export/altium/AltiumSchLibWriter.h"

#include "core/i18n/WriterMessages.h"
#include "export/altium/AltiumStorageNames.h"
#include "export/altium/AltiumStreamWriter.h"
#include "export/altium/OLECompoundWriter.h"
#include "utils/CheckedFileWrite.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QDir>
#include <QRandomGenerator64>
#include <QSet>

#include <charconv>
#include <cmath>

namespace Corvane {

namespace {

// Sizes reach this file in millimetres and are stored in the font table as whole points.
constexpr double kMillimetresPerPoint = 0.35277777777777775; // 25.4 / 72

// Rounds to the nearest point and never returns less than 1, so that a tiny but positive size
// still gives a font. For example 3.5 mm is 9.92 points and gives 10, while 0.1 mm is 0.28 points,
// rounds to 0 and is raised to 1.
qint32 pointSize(double millimetres)
{
    return std::max<qint32>(1, static_cast<qint32>(std::round(millimetres / kMillimetresPerPoint)));
}

// Zero, negative, infinite and NaN sizes all mean that no size was given. Callers test this before
// `pointSize`, whose cast to an integer needs a finite value.
bool usableSize(double size)
{
    return std::isfinite(size) && size > 0.0;
}

// A false flag is expressed by leaving the key out; no "F" is written.
void putFlag(AltiumProperties &map, const QString &key, bool value)
{
    if (value)
        map.insert(key, "T");
}

} // namespace

// Adapts a list to the callback form below. Capturing the list by reference is enough because the
// callback is used only while this call runs.
bool AltiumSchLibWriter::write(const QList<AltiumSchComponent> &components,
                               const QString &outputPath, const QString &libraryName)
{
    return write(
        components.size(), [&components](qsizetype i) { return components.at(i); }, outputPath,
        libraryName);
}

// `componentAt` may be called up to three times for the same index: once in the first attempt,
// then once for gathering fonts and once for writing in the second. It must return the same
// component each time, or the fonts gathered would not fit the records written.
bool AltiumSchLibWriter::write(qsizetype count,
                               const std::function<AltiumSchComponent(qsizetype)> &componentAt,
                               const QString &outputPath, const QString &libraryName)
{
    // Cleared here as well as in `writeLibrary`, since the two refusals below return before that
    // is reached and would otherwise leave the notes of an earlier call in place.
    m_diagnostics.clear();
    if (count == 0) {
        m_diagnostics.append(AltiumMessages::text(
            QT_TRANSLATE_NOOP("AltiumMessages", "Altium SchLib 输入组件为空，已拒绝写入")));
        qWarning() << "AltiumSchLibWriter: Refusing to write an empty library";
        return false;
    }
    if (outputPath.trimmed().isEmpty()) {
        m_diagnostics.append(AltiumMessages::text(
            QT_TRANSLATE_NOOP("AltiumMessages", "Altium SchLib 输出路径为空，已拒绝写入")));
        qWarning() << "AltiumSchLibWriter: Refusing to write without an output path";
        return false;
    }

    qInfo().noquote() << "AltiumSchLibWriter: Writing" << count << "symbols to"
                      << QDir::toNativeSeparators(outputPath);
    // One document serves both attempts, so a second one relies on `initialize()` to start it
    // over.
    OLECompoundWriter document;
    WriteResult result = writeLibrary(document, count, componentAt, outputPath, libraryName, false);
    if (result == WriteResult::NeedsWholeFontTable) {
        // A component names a font by an id past the fonts of the components so far: the
        // fonts of every component are gathered first, and the library written again.
        result = writeLibrary(document, count, componentAt, outputPath, libraryName, true);
    }
    // Failed is the one other outcome possible here: a run with `fontsFirst` set never asks for
    // another. The diagnostics already hold the reason.
    if (result != WriteResult::Written)
        return false;
    // The results of the individual `addStream` and `addStorage` calls are not looked at while
    // writing, so errors in building the document are picked up here, before anything is saved to
    // the output path.
    if (!document.errorString().isEmpty()) {
        qWarning().noquote() << "AltiumSchLibWriter: Failed to construct OLE document:"
                             << document.errorString();
        m_diagnostics.append(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages", "Altium SchLib 文档结构错误：%1"))
                .arg(document.errorString()));
        return false;
    }
    // This is the step that puts the library at `outputPath`; up to here everything went into
    // `document`. The reason for a failed save is added to the message.
    if (!document.saveToFile(outputPath)) {
        m_diagnostics.append(CheckedFileWrite::withReason(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages", "Altium SchLib 写入文件失败：%1"))
                .arg(QDir::toNativeSeparators(outputPath)),
            document.saveErrorString()));
        return false;
    }
    return true;
}

// Makes one complete attempt. With `fontsFirst` false it checks, gathers and writes in a single
// pass and may give up with NeedsWholeFontTable; with it true it goes through the components twice
// and ends in Written or Failed. Streams of an abandoned attempt stay in `document`, which the
// caller must not save.
AltiumSchLibWriter::WriteResult
AltiumSchLibWriter::writeLibrary(OLECompoundWriter &document, qsizetype count,
                                 const std::function<AltiumSchComponent(qsizetype)> &componentAt,
                                 const QString &outputPath, const QString &libraryName,
                                 bool fontsFirst)
{
    // All state of the library is reset, because a second attempt follows a partly finished first
    // one. Leftover fonts would shift the ids, and leftover notes would be reported twice.
    m_diagnostics.clear();
    m_fonts.clear();
    m_imageStorageNames.clear();
    m_uniqueIdCounter = 0;
    m_indexInSheetCounter = 0;
    m_libraryName = libraryName;
    // Registered before any component's font so that it takes id 1. The designator record, the
    // SYSTEMFONT key and the fallback for unresolved parameter fonts all use that id.
    addFont(CORVANE_FOR_DATA(QStringLiteral("Times New Roman")), 10, false, false, false);
    if (!document.initialize()) {
        qWarning().noquote() << "AltiumSchLibWriter: Failed to create OLE compound document for"
                             << outputPath;
        fail(AltiumMessages::text(
                 QT_TRANSLATE_NOOP("AltiumMessages", "Altium SchLib 无法创建复合文档：%1"))
                 .arg(QDir::toNativeSeparators(outputPath)));
        return WriteResult::Failed;
    }
    // The file header and the section keys list every component and come first in the file,
    // but are known only once every component has been made: they go to a place taken here.
    const int headerPlace = document.takeStreamPlace();

    // Each component is made when it is needed, checked, written into its storage and
    // dropped. A component may name a font by its id in the font table of the whole library;
    // when one names an id past the fonts gathered so far, the table of every component is
    // gathered in a round of checks first (`fontsFirst`). The notes come as a round of checks
    // and then a round of writing give them: the checks' notes, those of the image names
    // (named once every component has passed), those of the writing, those of the images.
    QSet<QString> seen;
    // This round only checks and gathers; the components are dropped again and made anew for
    // writing. The loop below then skips its own check, as `seen` already carries what the checks
    // of this attempt recorded.
    if (fontsFirst) {
        for (qsizetype i = 0; i < count; ++i) {
            const AltiumSchComponent component = componentAt(i);
            if (!validateSchComponent(component, seen))
                return WriteResult::Failed;
            collectSchFonts(component);
        }
    }
    // The header lists the fonts the records were written against.
    const qsizetype headerFonts = m_fonts.size();
    // Only the name, description and part count of each component are kept for the header, so the
    // components themselves need not stay in memory.
    QList<SchHeaderEntry> entries;
    entries.reserve(count);
    QStringList names;
    names.reserve(count);
    QStringList storageNames;
    storageNames.reserve(count);
    AltiumStorageNames uniqueStorageNames;
    QSet<QString> usedImageNames;
    QStringList imageNotes;
    QStringList writingNotes;
    QList<QByteArray> images;
    QStringList imageMessages;
    qint32 weight = 0;
    // In the single pass the order within an iteration matters: fonts are gathered before the ids
    // are tested, since a component may refer by id to a font that it brings along itself.
    for (qsizetype i = 0; i < count; ++i) {
        const AltiumSchComponent component = componentAt(i);
        if (!fontsFirst) {
            if (!validateSchComponent(component, seen))
                return WriteResult::Failed;
            collectSchFonts(component);
            if (!fontIdsKnown(component))
                return WriteResult::NeedsWholeFontTable;
        }
        // Marks the end of the check notes. What each later step appends is moved to its own list
        // and cut off again, so `m_diagnostics` holds only check notes during the loop. With 2
        // check notes and 1 image note, `notes` is 2, `mid(2)` takes the third and `resize(2)`
        // removes it.
        qsizetype notes = m_diagnostics.size();
        prepareSchImageStorage(i, component, usedImageNames);
        imageNotes += m_diagnostics.mid(notes);
        m_diagnostics.resize(notes);
        // WEIGHT in the header is the total number of records over all components, so it is summed
        // here while the component is at hand.
        weight += schRecordCount(component);
        entries.append({component.name, component.description, component.partCount});
        names.append(component.name);
        // The storage name can differ from the component name. Both lists grow together, index by
        // index, because `writeSchSectionKeys` compares them pairwise.
        storageNames.append(uniqueStorageNames.take(component.name));

        // Remembered so that a font registered during writing can be noticed after the component
        // is done.
        const qsizetype fonts = m_fonts.size();
        m_componentIndex = i;
        writeSchComponentData(document, component, storageNames.last());
        appendSchImageEntries(i, component, images, imageMessages);
        writingNotes += m_diagnostics.mid(notes);
        m_diagnostics.resize(notes);
        // Writing registers no font the component's own were not (the header's table is
        // written last and must be the one the records were written against).
        if (!fontsFirst && m_fonts.size() != fonts)
            return WriteResult::NeedsWholeFontTable;
    }
    // Joined in the order that two separate rounds would have produced: all the image naming notes
    // come before the first writing note, even though the loop made them alternately.
    m_diagnostics += imageNotes;
    m_diagnostics += writingNotes;
    m_diagnostics += imageMessages;
    // With `fontsFirst`, the count taken before writing is used, so the header lists the table as
    // it stood when the records were begun. In the single pass the loop has shown that writing
    // added none, so the current size is right.
    writeSchFileHeader(document, headerPlace, entries, weight,
                       fontsFirst ? headerFonts : m_fonts.size());
    // Shares the reserved place with the file header and is added after it.
    writeSchSectionKeys(document, headerPlace, names, storageNames);
    // The images of all components end up in this one stream, so it can be written only after the
    // loop has collected them.
    document.addStream(QStringLiteral("Storage"), writeSchImageStorage(images));
    return WriteResult::Written;
}

// Whether every font the component names by id is in the table so far.
bool AltiumSchLibWriter::fontIdsKnown(const AltiumSchComponent &component) const
{
    // Only the upper bound is tested. An id of 0 or less counts as known, since gathering more
    // fonts could not resolve it. With 3 fonts in the table, id 3 passes and id 4 forces the
    // second attempt.
    const auto known = [this](qint32 fontId) { return fontId <= m_fonts.size(); };
    for (const SchLabel &label : component.labels) {
        if (!known(label.fontId))
            return false;
    }
    for (const SchTextFrame &frame : component.textFrames) {
        if (!known(frame.fontId))
            return false;
    }
    for (const SchParameter &parameter : component.parameters) {
        if (!known(parameter.fontId))
            return false;
    }
    return true;
}

// Records and logs an error that ends the writing. Returning false lets a check report and leave
// in a single return statement.
bool AltiumSchLibWriter::fail(const QString &message)
{
    m_diagnostics.append(message);
    qWarning().noquote() << "AltiumSchLibWriter:" << message;
    return false;
}

// Records and logs a correction after which writing goes on; unlike `fail` it has no result to
// pass back.
void AltiumSchLibWriter::notice(const QString &message)
{
    m_diagnostics.append(message);
    qWarning().noquote() << "AltiumSchLibWriter:" << message;
}

// Returns the id of a matching font, or appends a new one. Ids are positions counted from 1, and
// fonts are never removed or reordered during an attempt, so an id handed out stays valid. Names
// match without regard to case and the first spelling is kept: "Arial" at 10 followed by "ARIAL"
// at 10 with the same style gives one entry.
qint32 AltiumSchLibWriter::addFont(const QString &name, qint32 size, bool bold, bool italic,
                                   bool underline)
{
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        const SchFont &font = m_fonts.at(i);
        if (font.name.compare(name, Qt::CaseInsensitive) == 0 && font.size == size &&
            font.bold == bold && font.italic == italic && font.underline == underline)
            return static_cast<qint32>(i + 1);
    }
    m_fonts.append({name, size, bold, italic, underline});
    return static_cast<qint32>(m_fonts.size());
}

// Registers the fonts a component brings with it, in a fixed order of labels, text frames and
// parameters. Because ids follow the order of registration, changing that order changes the ids
// that other components may refer to.
void AltiumSchLibWriter::collectSchFonts(const AltiumSchComponent &component)
{
    const auto add = [this](const QString &fontName, double fontSize, qint32 fontId, bool bold,
                            bool italic) {
        // An item with an id but neither a name nor a usable size only points into the table, so
        // it adds nothing. Any other item adds a font, with gaps filled by Times New Roman and 10
        // points. Id 3 with no name and 3.5 mm therefore registers Times New Roman at 10, while id
        // 3 with no name and size 0 registers nothing.
        const bool usable = usableSize(fontSize);
        if (fontName.isEmpty() && fontId >= 1 && !usable)
            return;
        addFont(fontName.isEmpty() ? CORVANE_FOR_DATA(QStringLiteral("Times New Roman")) : fontName,
                usable ? pointSize(fontSize) : 10, bold, italic, false);
    };
    for (const SchLabel &label : component.labels)
        add(label.fontName, label.fontSize, label.fontId, label.isBold, label.isItalic);
    for (const SchTextFrame &frame : component.textFrames)
        add(frame.fontName, frame.fontSize, frame.fontId, frame.isBold, frame.isItalic);
    // Parameters carry no font name or style here, so only a usable size leads to a font. The
    // arguments must stay equal to those in `writeSchDesignatorAndParameters`, which looks the
    // font up again and would otherwise add a new one during writing.
    for (const SchParameter &parameter : component.parameters) {
        if (usableSize(parameter.fontSize))
            addFont(CORVANE_FOR_DATA(QStringLiteral("Times New Roman")),
                    pointSize(parameter.fontSize), false, false, false);
    }
}

// Zero is expressed by a missing key.
void AltiumSchLibWriter::setSchIntProperty(AltiumProperties &map, const QString &key, qint32 value)
{
    if (value != 0)
        map.insert(key, qint64(value));
}

// Numbers the records of one component from 0. The first takes number 0 without getting a key, the
// second gets 1, the third 2; the counter moves on even when no key is written, or the following
// numbers would be off by one.
void AltiumSchLibWriter::setSchIndexInSheet(AltiumProperties &map)
{
    if (m_indexInSheetCounter != 0)
        map.insert("IndexInSheet", qint64(m_indexInSheetCounter));
    ++m_indexInSheetCounter;
}

// Splits a coordinate into whole units of 100000 and a remainder, such that whole * 100000 + frac
// gives the value back. Division truncates toward zero, so both parts carry the same sign: -250000
// becomes -2 and -50000. The whole part is written even when it is 0, the remainder only when it
// is not.
void AltiumSchLibWriter::setSchCoordinate(AltiumProperties &map, const QString &key, qint32 value)
{
    const qint32 whole = value / 100000;
    const qint32 frac = value - whole * 100000;
    map.insert(key, whole);
    if (frac != 0)
        map.insert({key, "_Frac"}, frac);
}

// Every record goes into display mode 0, the component's only mode: the OWNERPARTDISPLAYMODE
// key is left out (readers drop records of a mode the component does not have).
void AltiumSchLibWriter::setSchCommonFields(AltiumProperties &map, qint32 ownerPartId)
{
    // Each call uses up one sheet index, so it belongs once in each record, and calls must come in
    // the order in which the records are written.
    map.insert("ISNOTACCESIBLE", "T");
    setSchIndexInSheet(map);
    map.insert("OWNERPARTID", qint64(normalizeOwnerPartId(
                                  ownerPartId, QT_TRANSLATE_NOOP("AltiumMessages", "图元"))));
}

// Gives a record an id that does not repeat within the library. The counter is reset in
// `writeLibrary` but not between components, so two components never share an id.
void AltiumSchLibWriter::setSchUniqueId(AltiumProperties &map)
{
    ++m_uniqueIdCounter;
    // At least eight digits, zeros in front (the counter counts from 1).
    char text[24];
    // Number text starts at offset 8, leaving room in front for the zeros. For counter 1, `end` is
    // `digits + 1`, so `begin` lies 7 places before `digits` and the result is 00000001. With nine
    // digits or more, `end - 8` lies past `digits`, the minimum picks `digits` and nothing is
    // filled.
    char *const digits = text + 8;
    char *const end = std::to_chars(digits, std::end(text), m_uniqueIdCounter).ptr;
    char *const begin = std::min(digits, end - 8);
    std::fill(begin, digits, '0');
    map.insert("UniqueID", QLatin1StringView(begin, end));
}

// Replaces infinite and NaN angles by the fallback and leaves a note. Finite angles pass
// unchanged, including those below 0 or above 360. `label` is a translation key naming the angle
// in the note.
double AltiumSchLibWriter::normalizeSchAngle(double value, double fallback, const char *label)
{
    if (std::isfinite(value))
        return value;
    notice(AltiumMessages::text(
               QT_TRANSLATE_NOOP("AltiumMessages", "Altium SchLib %1无效，已规范化为 %2 度"))
               .arg(AltiumMessages::text(label), QString::number(fallback, 'f', 3)));
    return fallback;
}

// Accepts -1 and the range 1 to 32767, and moves other values to the nearest accepted one with a
// note: -7 becomes -1, 0 becomes 1 and 40000 becomes 32767. A value of 0 goes to the first part
// rather than to -1.
qint32 AltiumSchLibWriter::normalizeOwnerPartId(qint32 value, const char *label)
{
    if (value == -1 || (value >= 1 && value <= 32767))
        return value;
    const qint32 normalized = value < -1 ? -1 : (value == 0 ? 1 : 32767);
    notice(AltiumMessages::text(
               QT_TRANSLATE_NOOP("AltiumMessages",
                                 "Altium SchLib %1 OWNERPARTID=%2 无效，已规范化为 %3"))
               .arg(AltiumMessages::text(label))
               .arg(value)
               .arg(normalized));
    return normalized;
}

// Predicts how many records `writeSchComponentData` produces, without writing them. It has to be
// changed together with the writing methods, or WEIGHT no longer agrees with the streams.
qint32 AltiumSchLibWriter::schRecordCount(const AltiumSchComponent &c)
{
    qint64 a = c.pins.size() + c.rectangles.size() + c.roundRectangles.size() + c.lines.size() +
               c.arcs.size() + c.polygons.size() + c.ellipses.size() + c.pies.size() +
               c.ellipticalArcs.size() + c.polylines.size() + c.pathPolylines.size() +
               c.ieeeSymbols.size() + c.labels.size() + c.textFrames.size() + c.images.size();
    qint64 b = 0;
    // Curves without exactly four control points are left out of the count, as they are left out
    // of the graphic order check.
    for (const SchBezier &bezier : c.beziers) {
        if (bezier.controlPoints.size() == 4)
            ++b;
    }
    // Counted from the built list rather than from `c.parameters`, because building adds entries
    // from the properties and drops empty and repeated ones.
    const qint64 p = buildSchParameters(c).size();
    // The 2 and the extra 1 stand for the component record, the designator and the implementation
    // list. Each implementation adds its model, a record 46, one record per pin and a record 48,
    // hence pins + 3. With 4 pins, 1 rectangle, 2 built parameters and 1 implementation this is 2
    // + 5 + 0 + 3 + 7 = 17.
    const qint64 count = 2 + a + b + (p + 1) + c.implementations.size() * (c.pins.size() + 3);
    return static_cast<qint32>(count);
}

// Writes the library-wide settings, the font table and the component list as one property record,
// followed by the component count and names in binary form. `fontCount` is passed in and not read
// from `m_fonts`, so the caller decides which part of the table is listed.
void AltiumSchLibWriter::writeSchFileHeader(OLECompoundWriter &document, int place,
                                            const QList<SchHeaderEntry> &components, qint32 weight,
                                            qsizetype fontCount)
{
    AltiumProperties map;
    map.insert("HEADER", CORVANE_FOR_DATA(QStringLiteral(
                             "Protel for Windows - Schematic Library Editor Binary File "
                             "Version 5.0")));
    map.insert("WEIGHT", qint64(weight));
    map.insert("MINORVERSION", "2");
    QString uniqueId;
    // Eight random capital letters, so two runs over the same input give different bytes.
    // Multiplying a 32-bit number by 26 and keeping the bits above 32 maps it to 0 to 25:
    // 0x80000000 gives 13, which is N. The product needs 64 bits.
    for (int i = 0; i < 8; ++i) {
        const quint64 v = QRandomGenerator64::global()->generate() & 0xFFFFFFFFu;
        uniqueId.append(QChar(u'A' + static_cast<char16_t>((v * 26) >> 32)));
    }
    map.insert("UniqueID", uniqueId);
    map.insert("FontIdCount", qint64(fontCount));
    // Font keys are numbered from 1, which makes the suffix equal to the id that `addFont`
    // returned. The component keys further down are numbered from 0.
    for (qsizetype i = 0; i < fontCount; ++i) {
        const SchFont &font = m_fonts.at(i);
        const QString id = QString::number(i + 1);
        map.insert(QStringLiteral("FontName") + id, font.name);
        map.insert(QStringLiteral("Size") + id, qint64(font.size));
        putFlag(map, QStringLiteral("Bold") + id, font.bold);
        putFlag(map, QStringLiteral("Italic") + id, font.italic);
        putFlag(map, QStringLiteral("Underline") + id, font.underline);
    }
    map.insert("UseMBCS", "T");
    map.insert("IsBOC", "T");
    map.insert("SheetStyle", "9");
    map.insert("BorderOn", "T");
    map.insert("Display_Unit", "0");
    map.insert("SYSTEMFONT", "1");
    map.insert("SHEETNUMBERSPACESIZE", "12");
    map.insert("AREACOLOR", "16317695");
    map.insert("SNAPGRIDON", "T");
    map.insert("SNAPGRIDSIZE", "10");
    map.insert("VISIBLEGRIDON", "T");
    map.insert("VISIBLEGRIDSIZE", "10");
    map.insert("COMPCOUNT", qint64(components.size()));
    for (qsizetype k = 0; k < components.size(); ++k) {
        const SchHeaderEntry &component = components.at(k);
        const QString id = QString::number(k);
        map.insert(QStringLiteral("LIBREF") + id, component.name);
        map.insert(QStringLiteral("COMPDESCR") + id, component.description);
        // The stored number is one more than the number of parts, and a count below 1 is treated
        // as 1: both 0 and 1 give 2, and 3 gives 4. The component record stores its PartCount by
        // the same formula.
        map.insert(QStringLiteral("PARTCOUNT") + id, qint64(std::max(component.partCount, 1) + 1));
    }
    QByteArray bytes;
    AltiumStreamWriter out(bytes);
    encodeSchRecord(out, map);
    // The names are repeated after the record in the same order as the LIBREF keys.
    out.writeUInt32(static_cast<quint32>(components.size()));
    for (const SchHeaderEntry &component : components)
        out.writeSizedPascalString(component.name);
    document.addStream(place, QString(), QStringLiteral("FileHeader"), bytes);
}

// Records which storage belongs to a component whose name could not be used as it is. Both lists
// must have the same length and order.
void AltiumSchLibWriter::writeSchSectionKeys(OLECompoundWriter &document, int place,
                                             const QStringList &names,
                                             const QStringList &storageNames)
{
    AltiumProperties map;
    // Counts the pairs written, not the components, so the suffixes have no gaps. If only the
    // second of three components has a different storage name, it gets LibRef0 and SectionKey0,
    // and KeyCount is 1.
    int j = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == storageNames.at(i))
            continue;
        map.insert(QStringLiteral("LibRef%1").arg(j), names.at(i));
        map.insert(QStringLiteral("SectionKey%1").arg(j), storageNames.at(i));
        ++j;
    }
    // When each storage carries its component's own name there is nothing to map, and the stream
    // is left out altogether.
    if (j == 0)
        return;
    map.insert("KeyCount", qint64(j));
    QByteArray bytes;
    AltiumStreamWriter out(bytes);
    encodeSchRecord(out, map);
    document.addStream(place, QString(), QStringLiteral("SectionKeys"), bytes);
}

// Writes all records of one component into a single buffer and adds it as the Data stream at the
// end. The sequence is the component record, the graphics, the text frames and images, the
// designator and parameters, and last the implementations.
void AltiumSchLibWriter::writeSchComponentData(OLECompoundWriter &document,
                                               const AltiumSchComponent &c,
                                               const QString &storageName)
{
    document.addStorage(storageName);
    QByteArray bytes;
    AltiumStreamWriter out(bytes);
    // These belong to one component. Without the reset, sheet indexes would run on from the
    // previous component and its pin fractions would appear in this one's stream.
    m_indexInSheetCounter = 0;
    m_pinsWritten = 0;
    m_pinFractions.clear();
    writeSchComponentRecord(out, c);

    bool ordered = false;
    // The given order is used only if the check accepts it completely. A rejected order is not
    // used in part: the component falls back to the fixed order by type and a note is left, while
    // a component without any order takes that path silently.
    if (!c.graphicOrder.isEmpty()) {
        ordered = checkSchGraphicOrder(c);
        if (!ordered) {
            m_diagnostics.append(
                AltiumMessages::text(
                    QT_TRANSLATE_NOOP(
                        "AltiumMessages",
                        "符号 %1 的 graphicOrder 不完整或包含无效引用，已回退到默认图元顺序"))
                    .arg(c.name));
        }
    }
    // An order may leave images out entirely. In that case images that carry an order index are
    // still written, by the image loop near the end.
    const bool imageEntries =
        std::any_of(c.graphicOrder.begin(), c.graphicOrder.end(),
                    [](const SchGraphicOrderEntry &e) { return e.kind == QLatin1String("I"); });
    // First come the primitives the order names, then those it doesn't place. The conditions in
    // the loops that follow are the counterpart of the keys in `checkSchGraphicOrder`: a primitive
    // given a key there must be skipped here, or it would be written twice. Pins need no loop,
    // since the check demands an entry for each.
    if (ordered) {
        for (const SchGraphicOrderEntry &entry : c.graphicOrder)
            writeSchGraphicOrderEntry(out, c, entry);
        // Pin texts take no part in the graphic order, whatever their order index says, so they
        // are written here without looking at it.
        for (const SchLabel &label : c.labels) {
            if (label.isPinText)
                writeSchLabel(out, label);
        }
        for (const SchLabel &label : c.labels) {
            if (!label.isPinText && label.orderIndex < 0)
                writeSchLabel(out, label);
        }
        // Lines, pies and IEEE symbols are not covered by the graphic order check and are written
        // in full.
        for (const SchLine &line : c.lines)
            writeSchLine(out, line);
        for (const SchPie &pie : c.pies)
            writeSchPie(out, pie);
        // For types that carry an order kind, an empty kind marks a primitive as not placed; for
        // the others a negative order index does.
        for (const SchEllipticalArc &arc : c.ellipticalArcs) {
            if (arc.orderKind.isEmpty())
                writeSchEllipticalArc(out, arc);
        }
        for (const SchIeeeSymbol &symbol : c.ieeeSymbols)
            writeSchIeeeSymbol(out, symbol);
        for (const SchBezier &bezier : c.beziers) {
            if (bezier.orderKind.isEmpty())
                writeSchBezier(out, bezier);
        }
        for (const SchRectangle &rectangle : c.rectangles) {
            if (rectangle.orderIndex < 0)
                writeSchRectangle(out, rectangle);
        }
        for (const SchRoundRectangle &rectangle : c.roundRectangles) {
            if (rectangle.orderIndex < 0)
                writeSchRoundRectangle(out, rectangle);
        }
        for (const SchPolygon &polygon : c.polygons) {
            if (polygon.orderIndex < 0)
                writeSchPolygon(out, polygon);
        }
        for (const SchEllipse &ellipse : c.ellipses) {
            if (ellipse.orderKind.isEmpty())
                writeSchEllipse(out, ellipse);
        }
        for (const SchArc &arc : c.arcs) {
            if (arc.orderKind.isEmpty())
                writeSchArc(out, arc);
        }
        for (const SchPolyline &polyline : c.polylines) {
            if (polyline.orderIndex < 0)
                writeSchPolyline(out, polyline.vertices, polyline.lineWidth, polyline.lineStyle,
                                 polyline.color, polyline.ownerPartId);
        }
        for (const SchPathPolyline &polyline : c.pathPolylines) {
            if (polyline.orderKind.isEmpty())
                writeSchPolyline(out, polyline.vertices, polyline.lineWidth, polyline.lineStyle,
                                 polyline.color, polyline.ownerPartId);
        }
    } else {
        for (const SchPin &pin : c.pins)
            writeSchPin(out, pin);
        for (const SchRectangle &rectangle : c.rectangles)
            writeSchRectangle(out, rectangle);
        for (const SchRoundRectangle &rectangle : c.roundRectangles)
            writeSchRoundRectangle(out, rectangle);
        for (const SchLine &line : c.lines)
            writeSchLine(out, line);
        for (const SchArc &arc : c.arcs)
            writeSchArc(out, arc);
        for (const SchPolygon &polygon : c.polygons)
            writeSchPolygon(out, polygon);
        for (const SchEllipse &ellipse : c.ellipses)
            writeSchEllipse(out, ellipse);
        for (const SchPie &pie : c.pies)
            writeSchPie(out, pie);
        for (const SchEllipticalArc &arc : c.ellipticalArcs)
            writeSchEllipticalArc(out, arc);
        for (const SchPolyline &polyline : c.polylines)
            writeSchPolyline(out, polyline.vertices, polyline.lineWidth, polyline.lineStyle,
                             polyline.color, polyline.ownerPartId);
        for (const SchPathPolyline &polyline : c.pathPolylines)
            writeSchPolyline(out, polyline.vertices, polyline.lineWidth, polyline.lineStyle,
                             polyline.color, polyline.ownerPartId);
        for (const SchBezier &bezier : c.beziers)
            writeSchBezier(out, bezier);
        for (const SchIeeeSymbol &symbol : c.ieeeSymbols)
            writeSchIeeeSymbol(out, symbol);
        for (const SchLabel &label : c.labels)
            writeSchLabel(out, label);
    }
    for (const SchTextFrame &frame : c.textFrames)
        writeSchTextFrame(out, frame);
    // Skips an image only if an order entry has written it already, which takes an accepted order,
    // an order that mentions images and an index on the image itself. The position `i` goes along
    // because it ties the image to its place in the component's list.
    for (qsizetype i = 0; i < c.images.size(); ++i) {
        if (!(ordered && imageEntries && c.images.at(i).orderIndex >= 0))
            writeSchImage(out, c.images.at(i), i);
    }
    writeSchDesignatorAndParameters(out, c);
    writeSchImplementations(out, c);
    document.addStream(storageName, QStringLiteral("Data"), bytes);
    // The stream exists only for components whose records left pin fractions behind, so this has
    // to follow the writing of the pins.
    if (!m_pinFractions.isEmpty())
        document.addStream(storageName, QStringLiteral("PinFrac"), writeSchPinFractions());
}

namespace {

// A primitive's place in the graphic order: its kind, its index among those of its kind and
// part, its part.
struct GraphicOrderKey
{
    // Order keys of primitives and entries of the order are compared as values of this type. A
    // negative part in a pin entry selects the pins that belong to no single part.
    QString kind;
    qint32 index = 0;
    qint32 part = 0;

    friend bool operator==(const GraphicOrderKey &a, const GraphicOrderKey &b)
    {
        return a.index == b.index && a.part == b.part && a.kind == b.kind;
    }
    // Pins are placed by their own entries ("P", or a kind written as "P:...").
    bool isPin() const
    {
        return kind == QLatin1String("P") || kind.startsWith(QLatin1String("P:"));
    }
};

// Needed for use in QSet and QHash. It must cover no field that the comparison ignores, or equal
// keys could land in different buckets.
size_t qHash(const GraphicOrderKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.kind, key.index, key.part);
}

// The pins an entry of kind "P" selects, in list order.
qsizetype findOrderedPin(const AltiumSchComponent &c, const SchGraphicOrderEntry &entry)
{
    qint32 n = 0;
    for (qsizetype i = 0; i < c.pins.size(); ++i) {
        const SchPin &pin = c.pins.at(i);
        const bool match = entry.part < 0 ? pin.ownerPartId == -1 : pin.orderPart == entry.part;
        if (!match)
            continue;
        if (n == entry.index)
            return i;
        ++n;
    }
    return -1;
}

} // namespace

// Decides whether the graphic order can be followed without losing or repeating a primitive. It
// gathers a key for each primitive that claims a place, then the entries of the order, and
// requires both sides to match. It changes nothing in the component and leaves the note to the
// caller.
bool AltiumSchLibWriter::checkSchGraphicOrder(const AltiumSchComponent &c)
{
    // `keys` holds the places claimed by primitives and `entries` those listed by the order. Paths
    // need two more collections, because several primitives may share the key of one path:
    // `wholePaths` for a path given in one piece and `segments` for the segment positions taken so
    // far.
    QSet<GraphicOrderKey> keys;
    QSet<GraphicOrderKey> wholePaths;
    QHash<GraphicOrderKey, QSet<qint32>> segments;
    QSet<GraphicOrderKey> entries;
    const auto key = [](const QString &kind, qint32 index, qint32 part) {
        return GraphicOrderKey{kind, index, part};
    };
    // For kinds where a key stands for exactly one primitive. A second claim fails, since the
    // entry writer stops at the first match and the other primitive would be lost.
    const auto addTested = [&](const GraphicOrderKey &k) {
        if (keys.contains(k))
            return false;
        keys.insert(k);
        return true;
    };
    // Applies to kind PT with a valid index and lets everything else pass. The positions of one
    // path are shared by all the primitive types tested, so a curve and an arc can't both claim
    // segment 2.
    const auto pathTest = [&](const QString &kind, qint32 index, qint32 part, qint32 segment) {
        if (kind != QLatin1String("PT") || index < 0)
            return true;
        const GraphicOrderKey k = key(kind, index, part);
        if (segment < 0) {
            wholePaths.insert(k);
            return true;
        }
        if (segments[k].contains(segment))
            return false;
        segments[k].insert(segment);
        return true;
    };

    // Numbers pins the way `findOrderedPin` counts them, so a pin with owner part -1 receives two
    // keys. If it is the first of its kind and has order part 1, it can be named as index 0 of
    // part 1 or as index 0 of part -1.
    QHash<qint32, qint32> perPart;
    qint32 common = 0;
    for (const SchPin &pin : c.pins) {
        keys.insert(key(QStringLiteral("P"), perPart[pin.orderPart]++, pin.orderPart));
        if (pin.ownerPartId == -1)
            keys.insert(key(QStringLiteral("P"), common++, -1));
    }
    for (const SchRectangle &r : c.rectangles) {
        if (r.orderIndex >= 0 && !addTested(key(QStringLiteral("R"), r.orderIndex, r.orderPart)))
            return false;
    }
    // Sharp and rounded rectangles share the kind R, so a clash between the two types is rejected
    // as well.
    for (const SchRoundRectangle &r : c.roundRectangles) {
        if (r.orderIndex >= 0 && !addTested(key(QStringLiteral("R"), r.orderIndex, r.orderPart)))
            return false;
    }
    // Several pieces of a path may repeat its key, while other kinds must be unique. A valid index
    // with an empty kind also gets a key; as entries with an empty kind are refused, such a
    // primitive makes the whole order fail.
    const auto shape = [&](const QString &kind, qint32 index, qint32 part) {
        if (index < 0)
            return true;
        if (kind == QLatin1String("PT")) {
            keys.insert(key(kind, index, part));
            return true;
        }
        return addTested(key(kind, index, part));
    };
    for (const SchEllipse &e : c.ellipses) {
        if (!shape(e.orderKind, e.orderIndex, e.orderPart))
            return false;
    }
    for (const SchArc &a : c.arcs) {
        if (!shape(a.orderKind, a.orderIndex, a.orderPart))
            return false;
    }
    for (const SchPolyline &p : c.polylines) {
        if (p.orderIndex >= 0 && !addTested(key(QStringLiteral("PL"), p.orderIndex, p.orderPart)))
            return false;
    }
    for (const SchPolygon &p : c.polygons) {
        if (p.orderIndex >= 0 && !addTested(key(QStringLiteral("PG"), p.orderIndex, p.orderPart)))
            return false;
    }
    for (const SchLabel &l : c.labels) {
        if (!l.isPinText && l.orderIndex >= 0 &&
            !addTested(key(QStringLiteral("T"), l.orderIndex, l.orderPart)))
            return false;
    }
    const bool imageEntries =
        std::any_of(c.graphicOrder.begin(), c.graphicOrder.end(),
                    [](const SchGraphicOrderEntry &e) { return e.kind == QLatin1String("I"); });
    // Images are held to the order only if it mentions images. Otherwise an order made without
    // them would be rejected for lacking their entries.
    if (imageEntries) {
        for (const SchImage &i : c.images) {
            if (i.orderIndex >= 0 &&
                !addTested(key(QStringLiteral("I"), i.orderIndex, i.orderPart)))
                return false;
        }
    }
    for (const SchPathPolyline &p : c.pathPolylines) {
        if (p.orderIndex >= 0)
            keys.insert(key(p.orderKind, p.orderIndex, p.orderPart));
        if (!pathTest(p.orderKind, p.orderIndex, p.orderPart, p.pathSegment))
            return false;
    }
    // A curve without four control points claims no place, so an entry that refers to nothing else
    // is later found to have no primitive.
    for (const SchBezier &b : c.beziers) {
        if (b.controlPoints.size() != 4)
            continue;
        if (b.orderIndex >= 0)
            keys.insert(key(b.orderKind, b.orderIndex, b.orderPart));
        if (!pathTest(b.orderKind, b.orderIndex, b.orderPart, b.pathSegment))
            return false;
    }
    for (const SchEllipticalArc &e : c.ellipticalArcs) {
        if (!shape(e.orderKind, e.orderIndex, e.orderPart))
            return false;
        if (!pathTest(e.orderKind, e.orderIndex, e.orderPart, e.pathSegment))
            return false;
    }
    for (const SchArc &a : c.arcs) {
        if (!pathTest(a.orderKind, a.orderIndex, a.orderPart, a.pathSegment))
            return false;
    }
    // A primitive with a kind but a negative index has no key, so no entry could select it, and
    // the loops for unplaced primitives skip it because its kind is set. It would vanish from the
    // output, so the order is refused.
    const auto unkeyed = [](const QString &kind, qint32 index) {
        return !kind.isEmpty() && index < 0;
    };
    for (const SchEllipse &e : c.ellipses) {
        if (unkeyed(e.orderKind, e.orderIndex))
            return false;
    }
    for (const SchArc &a : c.arcs) {
        if (unkeyed(a.orderKind, a.orderIndex))
            return false;
    }
    for (const SchPathPolyline &p : c.pathPolylines) {
        if (unkeyed(p.orderKind, p.orderIndex))
            return false;
    }
    for (const SchBezier &b : c.beziers) {
        if (unkeyed(b.orderKind, b.orderIndex))
            return false;
    }
    for (const SchEllipticalArc &e : c.ellipticalArcs) {
        if (unkeyed(e.orderKind, e.orderIndex))
            return false;
    }

    // An entry must have a valid index and a kind, and may occur once; a repeated entry would
    // write its primitive twice.
    for (const SchGraphicOrderEntry &entry : c.graphicOrder) {
        const GraphicOrderKey k = key(entry.kind, entry.index, entry.part);
        if (entry.index < 0 || entry.kind.isEmpty() || entries.contains(k))
            return false;
        entries.insert(k);
    }
    // Checks that the pin entries reach each pin exactly once. Two different entries can lead to
    // the same pin through its two keys, which comparing the entries alone would not show. An
    // entry that finds no pin is passed over here and left to the comparison of keys at the end.
    QSet<qsizetype> pinsFound;
    for (const SchGraphicOrderEntry &entry : c.graphicOrder) {
        if (entry.kind != QLatin1String("P"))
            continue;
        const qsizetype pin = findOrderedPin(c, entry);
        if (pin < 0)
            continue;
        if (pinsFound.contains(pin))
            return false;
        pinsFound.insert(pin);
    }
    if (pinsFound.size() != c.pins.size())
        return false;
    // A path must be either in one piece or in segments. The entry writer returns after a whole
    // polyline, so segments under the same key would be dropped.
    for (auto it = wholePaths.cbegin(); it != wholePaths.cend(); ++it) {
        if (segments.contains(*it))
            return false;
    }
    // The two loops compare the sets in both directions: no placed primitive without an entry, and
    // no entry without a primitive.
    for (const GraphicOrderKey &k : std::as_const(keys)) {
        if (!k.isPin() && !entries.contains(k))
            return false;
    }
    for (const GraphicOrderKey &k : std::as_const(entries)) {
        if (!keys.contains(k))
            return false;
    }
    return true;
}

// Writes what one entry of an accepted order stands for. It takes the first match and returns,
// which is sound for kinds whose keys `checkSchGraphicOrder` requires to be unique. A kind that
// has no branch here writes nothing.
void AltiumSchLibWriter::writeSchGraphicOrderEntry(AltiumStreamWriter &out,
                                                   const AltiumSchComponent &c,
                                                   const SchGraphicOrderEntry &e)
{
    const QString &kind = e.kind;
    const auto matches = [&e](qint32 index, qint32 part) {
        return index == e.index && part == e.part;
    };
    if (kind == QLatin1String("P")) {
        const qsizetype pin = findOrderedPin(c, e);
        if (pin >= 0)
            writeSchPin(out, c.pins.at(pin));
    } else if (kind == QLatin1String("R")) {
        for (const SchRoundRectangle &r : c.roundRectangles) {
            if (matches(r.orderIndex, r.orderPart)) {
                writeSchRoundRectangle(out, r);
                return;
            }
        }
        for (const SchRectangle &r : c.rectangles) {
            if (matches(r.orderIndex, r.orderPart)) {
                writeSchRectangle(out, r);
                return;
            }
        }
    } else if (kind == QLatin1String("C") || kind == QLatin1String("E")) {
        // Circles and ellipses come from the same list and may share index and part, so the kind
        // has to be compared too.
        for (const SchEllipse &ellipse : c.ellipses) {
            if (ellipse.orderKind == kind && matches(ellipse.orderIndex, ellipse.orderPart)) {
                writeSchEllipse(out, ellipse);
                return;
            }
        }
    } else if (kind == QLatin1String("A")) {
        for (const SchArc &arc : c.arcs) {
            if (arc.orderKind == kind && matches(arc.orderIndex, arc.orderPart)) {
                writeSchArc(out, arc);
                return;
            }
        }
    } else if (kind == QLatin1String("PL")) {
        for (const SchPolyline &p : c.polylines) {
            if (matches(p.orderIndex, p.orderPart)) {
                writeSchPolyline(out, p.vertices, p.lineWidth, p.lineStyle, p.color, p.ownerPartId);
                return;
            }
        }
    } else if (kind == QLatin1String("PG")) {
        for (const SchPolygon &p : c.polygons) {
            if (matches(p.orderIndex, p.orderPart)) {
                writeSchPolygon(out, p);
                return;
            }
        }
    } else if (kind == QLatin1String("I")) {
        for (qsizetype i = 0; i < c.images.size(); ++i) {
            if (matches(c.images.at(i).orderIndex, c.images.at(i).orderPart)) {
                writeSchImage(out, c.images.at(i), i);
                return;
            }
        }
    } else if (kind == QLatin1String("T")) {
        for (const SchLabel &label : c.labels) {
            if (!label.isPinText && matches(label.orderIndex, label.orderPart)) {
                writeSchLabel(out, label);
                return;
            }
        }
    } else if (kind == QLatin1String("PT")) {
        // A path in one piece is tried first; a negative segment marks it. Only if there is none
        // are the segments put together.
        for (const SchPathPolyline &p : c.pathPolylines) {
            if (p.orderKind == kind && matches(p.orderIndex, p.orderPart) && p.pathSegment < 0) {
                writeSchPolyline(out, p.vertices, p.lineWidth, p.lineStyle, p.color, p.ownerPartId);
                return;
            }
        }
        // Pieces of a path are spread over four lists by type, so the positions in use are
        // collected first and then sorted. Gaps do no harm: positions 5, 0 and 2 are written as 0,
        // 2, 5.
        QList<qint32> positions;
        const auto collect = [&](const QString &k, qint32 index, qint32 part, qint32 segment) {
            if (k == kind && matches(index, part) && segment >= 0 && !positions.contains(segment))
                positions.append(segment);
        };
        for (const SchPathPolyline &p : c.pathPolylines)
            collect(p.orderKind, p.orderIndex, p.orderPart, p.pathSegment);
        for (const SchBezier &b : c.beziers)
            collect(b.orderKind, b.orderIndex, b.orderPart, b.pathSegment);
        for (const SchArc &a : c.arcs)
            collect(a.orderKind, a.orderIndex, a.orderPart, a.pathSegment);
        for (const SchEllipticalArc &a : c.ellipticalArcs)
            collect(a.orderKind, a.orderIndex, a.orderPart, a.pathSegment);
        std::sort(positions.begin(), positions.end());
        // For each position the four lists are searched in turn. At most one primitive holds a
        // position in an accepted order, so each round writes one piece of the path.
        for (const qint32 s : std::as_const(positions)) {
            const auto here = [&](const QString &k, qint32 index, qint32 part, qint32 segment) {
                return k == kind && matches(index, part) && segment == s;
            };
            for (const SchPathPolyline &p : c.pathPolylines) {
                if (here(p.orderKind, p.orderIndex, p.orderPart, p.pathSegment)) {
                    writeSchPolyline(out, p.vertices, p.lineWidth, p.lineStyle, p.color,
                                     p.ownerPartId);
                    break;
                }
            }
            for (const SchBezier &b : c.beziers) {
                if (here(b.orderKind, b.orderIndex, b.orderPart, b.pathSegment)) {
                    writeSchBezier(out, b);
                    break;
                }
            }
            for (const SchArc &a : c.arcs) {
                if (here(a.orderKind, a.orderIndex, a.orderPart, a.pathSegment)) {
                    writeSchArc(out, a);
                    break;
                }
            }
            for (const SchEllipticalArc &a : c.ellipticalArcs) {
                if (here(a.orderKind, a.orderIndex, a.orderPart, a.pathSegment)) {
                    writeSchEllipticalArc(out, a);
                    break;
                }
            }
        }
    }
}

// Opens the component's data. Its IndexInSheet is a fixed -1 and takes nothing from the counter,
// so the first record numbered after it still gets 0. ALLPINCOUNT covers the pins of all parts
// together.
void AltiumSchLibWriter::writeSchComponentRecord(AltiumStreamWriter &out,
                                                 const AltiumSchComponent &c)
{
    AltiumProperties map;
    map.insert("RECORD", "1");
    map.insert("LibReference", c.name);
    if (!c.description.isEmpty())
        map.insert("ComponentDescription", c.description);
    map.insert("PartCount", qint64(std::max(c.partCount, 1) + 1));
    map.insert("DisplayModeCount", "1");
    map.insert("IndexInSheet", "-1");
    map.insert("OwnerPartId", "-1");
    map.insert("CurrentPartId", "1");
    map.insert("LibraryPath", "*");
    map.insert("SourceLibraryName", "*");
    map.insert("SheetPartFileName", "*");
    map.insert("TargetFileName", "*");
    map.insert("ALLPINCOUNT", qint64(c.pins.size()));
    // Joined by a bare comma here, while the Aliases parameter built in `buildSchParameters` uses
    // a comma and a space.
    if (!c.aliases.isEmpty())
        map.insert("Aliases", c.aliases.join(u','));
    setSchUniqueId(map);
    encodeSchRecord(out, map);
}

namespace {

// Adds a trimmed record unless its name or text is empty or the same name already exists for the
// same owner part. The first one wins, so the order of calls sets the priority. Empty records are
// dropped before they are marked as seen and therefore don't block a later one with text. The name
// is compared with regard to case.
void addSchParameter(QList<SchParameterRecord> &list, QSet<QString> &seen,
                     SchParameterRecord record)
{
    record.name = record.name.trimmed();
    record.text = record.text.trimmed();
    if (record.name.isEmpty() || record.text.isEmpty())
        return;
    const QString key = QStringLiteral("%1:%2").arg(record.name).arg(record.ownerPartId);
    if (seen.contains(key))
        return;
    seen.insert(key);
    list.append(record);
}

// Maps property keys to the parameter names written to the library. The table is built on first
// use and lives until the program ends, so the reference stays valid. Keys not listed here are
// written under their own name by the caller.
const QHash<QString, QString> &propertyParameterNames()
{
    static const QHash<QString, QString> names = CORVANE_FOR_DATA({
        {"description", "Description"},
        {"manufacturer", "Manufacturer"},
        {"manufacturerPart", "Manufacturer Part Number"},
        {"datasheet", "Datasheet"},
        {"lcscId", "LCSC Part"},
        {"jlcId", "JLCPCB Part"},
        {"jlcpcbPartClass", "JLCPCB Part Class"},
        {"supplierPart", "Supplier Part Number"},
        {"supplier", "Supplier"},
        {"category", "Category"},
        {"source", "Source"},
    });
    return names;
}

} // namespace

// Builds the parameter list both for counting and for writing, so it has to give the same result
// each time for the same component. Properties come before the symbol's own parameters and win
// when name and owner part are equal.
QList<SchParameterRecord> AltiumSchLibWriter::buildSchParameters(const AltiumSchComponent &c)
{
    QList<SchParameterRecord> list;
    QSet<QString> seen;
    const auto fromProperty = [](const QString &name, const QString &text) {
        SchParameterRecord record;
        record.name = name;
        record.text = text;
        return record;
    };
    // The comment is the property "value" or, if that is blank, the component name. A value of
    // "10k" on a component named "R1" gives "10k".
    QString comment = c.properties.value(QStringLiteral("value")).trimmed();
    if (comment.isEmpty())
        comment = c.name.trimmed();
    addSchParameter(list, seen, fromProperty(QStringLiteral("Comment"), comment));
    QString description = c.properties.value(QStringLiteral("description")).trimmed();
    if (description.isEmpty())
        description = c.description.trimmed();
    addSchParameter(list, seen, fromProperty(QStringLiteral("Description"), description));
    // "value" and "description" were used above. Without the exclusion, "value" would appear a
    // second time under its raw key, as the name table has no entry for it.
    for (auto it = c.properties.cbegin(); it != c.properties.cend(); ++it) {
        if (it.value().trimmed().isEmpty() || it.key() == QLatin1String("value") ||
            it.key() == QLatin1String("description"))
            continue;
        addSchParameter(
            list, seen,
            fromProperty(propertyParameterNames().value(it.key(), it.key()), it.value()));
    }
    if (!c.aliases.isEmpty())
        addSchParameter(
            list, seen,
            fromProperty(QStringLiteral("Aliases"), c.aliases.join(QLatin1String(", "))));
    for (const SchParameter &p : c.parameters) {
        SchParameterRecord record;
        record.name = p.name.trimmed();
        // A parameter named Value in any case stands for the comment, so it is renamed before the
        // check for repeats and gives way to a Comment of the same owner part.
        if (record.name.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0)
            record.name = QStringLiteral("Comment");
        record.text = p.text;
        record.hasLocation = !p.location.isNull();
        record.location = p.location;
        // Marks records that come from the symbol's own parameters; only for these does the writer
        // honour `isHidden`.
        record.fromSymbol = true;
        record.isHidden = p.isHidden;
        record.isReadOnly = p.isReadOnly;
        record.orientation = p.orientation;
        record.ownerPartId = p.ownerPartId;
        record.fontId = p.fontId;
        record.color = p.color;
        record.fontSize = p.fontSize;
        addSchParameter(list, seen, record);
    }
    return list;
}

// Writes the designator first and then one record per built parameter.
void AltiumSchLibWriter::writeSchDesignatorAndParameters(AltiumStreamWriter &out,
                                                         const AltiumSchComponent &c)
{
    // The designator always ends in a question mark: "R" becomes "R?", "R?" stays as it is and a
    // blank one becomes "?".
    QString designator = c.designator.trimmed();
    if (designator.isEmpty())
        designator = QStringLiteral("?");
    else if (!designator.endsWith(u'?'))
        designator += u'?';
    AltiumProperties record;
    record.insert("RECORD", "34");
    record.insert("OWNERPARTID", "-1");
    record.insert("LOCATION.X_FRAC", "-5");
    record.insert("LOCATION.Y_FRAC", "5");
    record.insert("COLOR", "8388608");
    record.insert("FONTID", "1");
    record.insert("TEXT", designator);
    record.insert("NAME", "Designator");
    record.insert("READONLYSTATE", "1");
    setSchUniqueId(record);
    encodeSchRecord(out, record);

    for (const SchParameterRecord &p : buildSchParameters(c)) {
        AltiumProperties map;
        map.insert("RECORD", "41");
        const qint32 owner =
            normalizeOwnerPartId(p.ownerPartId, QT_TRANSLATE_NOOP("AltiumMessages", "参数"));
        // Only a parameter that belongs to a certain part takes a sheet index. One with owner part
        // -1 leaves the counter alone, as the designator does.
        map.insert("OWNERPARTID", qint64(owner));
        if (owner >= 1)
            setSchIndexInSheet(map); // display mode 0: no OWNERPARTDISPLAYMODE key
        if (p.hasLocation) {
            setSchCoordinate(map, QStringLiteral("LOCATION.X"), p.location.x());
            setSchCoordinate(map, QStringLiteral("LOCATION.Y"), p.location.y());
        } else {
            map.insert("LOCATION.X_FRAC", "-5");
            map.insert("LOCATION.Y_FRAC", "-15");
        }
        // The cast to unsigned keeps a color with its top bit set from being written as a negative
        // number: -1 comes out as 4294967295.
        if (p.color != 0)
            map.insert("COLOR", qint64(quint32(p.color)));
        // A usable size takes precedence over the id. The font was registered by
        // `collectSchFonts`, so `addFont` finds it and the table doesn't grow. Without a size, an
        // id outside the table falls back to 1, so the record never names a missing font.
        qint32 fontId = p.fontId;
        if (usableSize(p.fontSize))
            fontId = addFont(CORVANE_FOR_DATA(QStringLiteral("Times New Roman")),
                             pointSize(p.fontSize), false, false, false);
        else if (fontId < 1 || fontId > m_fonts.size())
            fontId = 1;
        map.insert("FONTID", qint64(fontId));
        map.insert("TEXT", p.text);
        map.insert("NAME", p.name);
        if (p.orientation != 0)
            map.insert("Orientation", qint64(p.orientation));
        putFlag(map, QStringLiteral("IsHidden"), p.fromSymbol && p.isHidden);
        if (p.isReadOnly)
            map.insert("READONLYSTATE", "1");
        setSchUniqueId(map);
        encodeSchRecord(out, map);
    }
}

// Writes the list record, then for each implementation its model, a record 46, the pin mapping and
// a record 48. The list record is written even when there are no implementations, and
// `schRecordCount` counts on that.
void AltiumSchLibWriter::writeSchImplementations(AltiumStreamWriter &out,
                                                 const AltiumSchComponent &c)
{
    AltiumProperties list;
    list.insert("RECORD", "44");
    list.insert("DataFileFormatID", QString());
    list.insert("Description", QString());
    list.insert("FileName", QString());
    encodeSchRecord(out, list);
    for (qsizetype i = 0; i < c.implementations.size(); ++i) {
        const SchImplementation &m = c.implementations.at(i);
        AltiumProperties model;
        model.insert("RECORD", "45");
        model.insert("DESCRIPTION", m.modelName);
        model.insert("MODELNAME", m.modelName);
        model.insert("MODELTYPE", m.modelType);
        // An empty model type is treated as a PCB library, and the type is compared without regard
        // to case or surrounding blanks.
        const QString type = m.modelType.trimmed().toUpper();
        const bool pcb = type.isEmpty() || type == QLatin1String("PCBLIB");
        // Decides whether a data file is declared. PCB models always declare one; others need a
        // file entity or a data kind other than PCBLib. A model of type "SIM" with kind "PCBLib"
        // and no entity gets a count of 0, and with an entity it gets 1.
        const bool otherKind =
            !m.modelDataKind.trimmed().isEmpty() &&
            (pcb || m.modelDataKind.compare(QLatin1String("PCBLib"), Qt::CaseInsensitive) != 0);
        const bool hasFile = pcb || otherKind || !m.dataFileEntity.trimmed().isEmpty();
        model.insert("DATAFILECOUNT", hasFile ? QStringLiteral("1") : QStringLiteral("0"));
        if (hasFile) {
            model.insert("MODELDATAFILEKIND1",
                         m.modelDataKind.isEmpty() ? QStringLiteral("PCBLib") : m.modelDataKind);
            // An entity given by the model comes first. A PCB model without one refers to a
            // library named after this one, so "Parts" gives "Parts.PcbLib"; in the remaining
            // cases the entity is "*".
            QString entity = QStringLiteral("*");
            if (!m.dataFileEntity.isEmpty())
                entity = m.dataFileEntity;
            else if (pcb && !m_libraryName.isEmpty())
                entity = m_libraryName + QStringLiteral(".PcbLib");
            model.insert("MODELDATAFILEENTITY1", entity);
        }
        // The first implementation is the current one, so the order of the list matters.
        putFlag(model, QStringLiteral("ISCURRENT"), i == 0);
        setSchUniqueId(model);
        encodeSchRecord(out, model);

        encodeSchRecord(out, {{QStringLiteral("RECORD"), QStringLiteral("46")}});
        // Pins are mapped by their position from 1, not by their designator, and a position
        // missing from `pinMap` maps to itself. With 3 pins and a map of "2" to "A1", the records
        // pair 1 with 1, 2 with A1 and 3 with 3.
        for (qsizetype j = 1; j <= c.pins.size(); ++j) {
            const QString number = QString::number(j);
            AltiumProperties pinMap; // in written order
            pinMap.insert("RECORD", "47");
            pinMap.insert("DESIMP0", m.pinMap.value(number, number));
            pinMap.insert("DESIMPCOUNT", "1");
            pinMap.insert("DESINTF", number);
            pinMap.insert("ISTRIVIAL", "T");
            setSchUniqueId(pinMap);
            encodeSchRecord(out, pinMap);
        }
        // Written even if the model has no parameters of its own, which keeps the number of
        // records per implementation at pins + 3.
        AltiumProperties parameters;
        for (auto it = m.modelParameters.cbegin(); it != m.modelParameters.cend(); ++it)
            parameters.insert(it.key(), it.value());
        parameters.insert("RECORD", "48");
        encodeSchRecord(out, parameters);
    }
}

} // namespace Corvane
