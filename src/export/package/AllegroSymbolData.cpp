/*
 * Turns symbols into normalized JSON files and the manifest of an Allegro import package, and
 * pairs symbol pins with footprint pads by number. The package path clears the messages, makes the
 * folders, writes one document per symbol while collecting an entry for each, and writes the
 * manifest last from those entries. File names, manifest paths and component links share one
 * cleaned stem, so they have to stay in step. Failures come back as false with a message appended,
 * and nothing already written is removed. JSON keys are emitted by hand in alphabetical order, so
 * a new key belongs at its sorted place.
 */
#include "export/package/AllegroSymbolData.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/DesignatorPrefix.h"
#include "export/package/AllegroPackageData.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderMaker.h"
#include "utils/UnshownText.h"

namespace Corvane {

namespace {

// Serves both polygons and polylines. The object does not say which of the two it is; only the
// array it stands in tells a reader, and `filled` is carried over as a separate flag.
void writePolylineJson(AllegroJsonWriter &json, const IrSymbolPolyline &polyline)
{
    json.beginObject();
    json.member(QLatin1String("filled"), polyline.filled);
    json.member(QLatin1String("part_index"), polyline.partIndex);
    json.key(QLatin1String("points_mm"));
    writeAllegroPointsJson(json, polyline.points);
    json.member(QLatin1String("stroke_width_mm"), polyline.strokeWidth);
    json.endObject();
}

} // namespace

// Writes one pin as a complete object at the writer's current position, so the caller must be
// inside an array or have just written a key. Values go out as the record holds them. In
// particular the designator is not trimmed here, whereas buildAllegroPinToPad trims it before
// matching.
void writeAllegroPinJson(AllegroJsonWriter &json, const IrPin &pin)
{
    json.beginObject();
    json.member(QLatin1String("active_low"), pin.activeLow);
    json.member(QLatin1String("clock"), pin.clock);
    json.member(QLatin1String("common_to_all_parts"), pin.commonToAllParts);
    json.member(QLatin1String("designator"), pin.designator);
    // Direction and electrical type are stored as the enums' integer values, so reordering or
    // renumbering those enums changes the meaning of the files.
    json.member(QLatin1String("direction"), static_cast<int>(pin.direction));
    json.member(QLatin1String("electrical_type"), static_cast<int>(pin.electricalType));
    json.member(QLatin1String("inverted"), pin.inverted);
    json.member(QLatin1String("length_mm"), pin.length);
    json.member(QLatin1String("name"), pin.name);
    json.member(QLatin1String("name_rotation_deg"), pin.nameRotation);
    json.member(QLatin1String("number_rotation_deg"), pin.numberRotation);
    json.member(QLatin1String("part_index"), pin.partIndex);
    json.member(QLatin1String("show_designator"), pin.showDesignator);
    json.member(QLatin1String("show_name"), pin.showName);
    json.member(QLatin1String("x_mm"), pin.x);
    json.member(QLatin1String("y_mm"), pin.y);
    json.endObject();
}

// Builds the whole document in memory and returns its bytes; writing them is left to
// writeAllegroSymbol. Each key() call must be followed by exactly one value, and each begin needs
// its matching end. Empty lists still produce their key with an empty array, so the set of
// top-level keys is the same for every symbol.
QByteArray allegroSymbolDocument(const SymbolIr &symbol)
{
    AllegroJsonWriter json;
    json.beginObject();
    json.member(QLatin1String("aliases"), symbol.aliases);
    json.key(QLatin1String("arcs"));
    json.beginArray();
    // An arc is given by three points. They appear as end, mid, start because of the key order, so
    // a reader must go by the keys and not by their sequence.
    for (const IrSymbolArc &a : symbol.arcs) {
        json.beginObject();
        json.key(QLatin1String("end"));
        writeAllegroXyJson(json, a.endX, a.endY);
        json.member(QLatin1String("filled"), a.filled);
        json.key(QLatin1String("mid"));
        writeAllegroXyJson(json, a.midX, a.midY);
        json.member(QLatin1String("part_index"), a.partIndex);
        json.key(QLatin1String("start"));
        writeAllegroXyJson(json, a.startX, a.startY);
        json.member(QLatin1String("stroke_width_mm"), a.strokeWidth);
        json.endObject();
    }
    json.endArray();
    json.key(QLatin1String("circles"));
    json.beginArray();
    for (const IrSymbolCircle &c : symbol.circles) {
        json.beginObject();
        json.key(QLatin1String("center"));
        writeAllegroXyJson(json, c.centerX, c.centerY);
        json.member(QLatin1String("filled"), c.filled);
        json.member(QLatin1String("part_index"), c.partIndex);
        json.member(QLatin1String("radius_mm"), c.radius);
        json.member(QLatin1String("stroke_width_mm"), c.strokeWidth);
        json.endObject();
    }
    json.endArray();
    json.member(QLatin1String("description"), symbol.description);
    json.member(QLatin1String("designator_prefix"), designatorPrefix(symbol.designatorPrefix));
    json.member(QLatin1String("footprint_name"), symbol.footprintName);
    json.member(QLatin1String("footprint_names"), symbol.footprintNames);
    // Narrows Qt's container size type, which is 64 bits wide on 64-bit Qt 6 builds, to the int
    // passed to member().
    const auto count = [](qsizetype n) { return static_cast<int>(n); };
    // Counts cover more kinds than the document describes in detail. Beziers, ellipses, elliptical
    // arcs, IEEE symbols, images, paths, pies and text frames appear here as numbers only, so a
    // nonzero count tells the reader that the symbol had shapes whose geometry is not in the file.
    json.key(QLatin1String("graphics_counts"));
    json.beginObject();
    json.member(QLatin1String("arcs"), count(symbol.arcs.size()));
    json.member(QLatin1String("beziers"), count(symbol.beziers.size()));
    json.member(QLatin1String("circles"), count(symbol.circles.size()));
    json.member(QLatin1String("ellipses"), count(symbol.ellipses.size()));
    json.member(QLatin1String("elliptical_arcs"), count(symbol.ellipticalArcs.size()));
    json.member(QLatin1String("ieee_symbols"), count(symbol.ieeeSymbols.size()));
    json.member(QLatin1String("images"), count(symbol.images.size()));
    json.member(QLatin1String("paths"), count(symbol.paths.size()));
    json.member(QLatin1String("pies"), count(symbol.pies.size()));
    json.member(QLatin1String("pins"), count(symbol.pins.size()));
    json.member(QLatin1String("polygons"), count(symbol.polygons.size()));
    json.member(QLatin1String("polylines"), count(symbol.polylines.size()));
    json.member(QLatin1String("rectangles"), count(symbol.rectangles.size()));
    json.member(QLatin1String("text_frames"), count(symbol.textFrames.size()));
    json.member(QLatin1String("texts"), count(symbol.texts.size()));
    json.endObject();
    json.member(QLatin1String("name"), symbol.name);
    // The origin is recorded beside the geometry and not applied to it: pin and shape coordinates
    // in this document are written unshifted.
    json.key(QLatin1String("origin_mm"));
    writeAllegroXyJson(json, symbol.originX, symbol.originY);
    json.member(QLatin1String("part_count"), symbol.partCount);
    json.key(QLatin1String("pins"));
    json.beginArray();
    for (const IrPin &pin : symbol.pins)
        writeAllegroPinJson(json, pin);
    json.endArray();
    json.key(QLatin1String("polygons"));
    json.beginArray();
    for (const IrSymbolPolyline &polygon : symbol.polygons)
        writePolylineJson(json, polygon);
    json.endArray();
    json.key(QLatin1String("polylines"));
    json.beginArray();
    for (const IrSymbolPolyline &polyline : symbol.polylines)
        writePolylineJson(json, polyline);
    json.endArray();
    json.member(QLatin1String("preserve_logical_origin"), symbol.preserveLogicalOrigin);
    json.key(QLatin1String("rectangles"));
    json.beginArray();
    for (const IrSymbolRectangle &r : symbol.rectangles) {
        json.beginObject();
        json.member(QLatin1String("corner_radius_x_mm"), r.cornerRadiusX);
        json.member(QLatin1String("corner_radius_y_mm"), r.cornerRadiusY);
        json.member(QLatin1String("filled"), r.filled);
        json.member(QLatin1String("part_index"), r.partIndex);
        json.member(QLatin1String("stroke_width_mm"), r.strokeWidth);
        json.member(QLatin1String("x0_mm"), r.x0);
        json.member(QLatin1String("x1_mm"), r.x1);
        json.member(QLatin1String("y0_mm"), r.y0);
        json.member(QLatin1String("y1_mm"), r.y1);
        json.endObject();
    }
    json.endArray();
    json.key(QLatin1String("texts"));
    json.beginArray();
    for (const IrSymbolText &t : symbol.texts) {
        json.beginObject();
        json.member(QLatin1String("font_family"), t.fontFamily);
        json.member(QLatin1String("font_size_mm"), t.fontSize);
        json.member(QLatin1String("part_index"), t.partIndex);
        json.member(QLatin1String("rotation_deg"), t.rotation);
        json.member(QLatin1String("text"), t.text);
        json.member(QLatin1String("visible"), t.visible);
        json.member(QLatin1String("x_mm"), t.x);
        json.member(QLatin1String("y_mm"), t.y);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.bytes();
}

// Writes the manifest's symbol list in the order the entries were collected. An empty list gives
// an empty array.
void writeAllegroSymbolEntriesJson(AllegroJsonWriter &json,
                                   const QList<AllegroSymbolEntry> &entries)
{
    json.beginArray();
    for (const AllegroSymbolEntry &entry : entries) {
        json.beginObject();
        json.member(QLatin1String("name"), entry.name);
        json.member(QLatin1String("part_count"), entry.partCount);
        // Must follow the same pattern as the relative path in writeAllegroSymbol, or the manifest
        // points at a file that does not exist. An entry named "A_B" gives "symbols/A_B.json".
        json.member(QLatin1String("path"), QStringLiteral("symbols/%1.json").arg(entry.name));
        json.member(QLatin1String("pin_count"), entry.pinCount);
        json.endObject();
    }
    json.endArray();
}

// Writes the links that buildAllegroPinToPad collects, one object per component in list order. It
// checks nothing itself and relies on the pin numbers having been matched already.
void writeAllegroComponentsJson(AllegroJsonWriter &json,
                                const QList<AllegroComponentLink> &components)
{
    json.beginArray();
    for (const AllegroComponentLink &link : components) {
        json.beginObject();
        json.member(QLatin1String("component"), link.component);
        json.member(QLatin1String("footprint"), link.footprint);
        json.key(QLatin1String("pin_to_pad"));
        json.beginArray();
        // Pad and pin get the same text because a link exists only where the two numbers are
        // equal. The pair is still spelled out as two keys, so pins "1" and "2" give two objects,
        // each repeating its number.
        for (const QString &number : link.pins) {
            json.beginObject();
            json.member(QLatin1String("pad"), number);
            json.member(QLatin1String("pin"), number);
            json.endObject();
        }
        json.endArray();
        json.member(QLatin1String("symbol"), link.symbol);
        json.endObject();
    }
    json.endArray();
}

// The single source of a symbol's file name. The writer and the component links both call it, so a
// changed rule or fallback reaches both. A name such as "A B" becomes "A_B", and an empty one
// becomes "symbol".
QString allegroSymbolStem(const SymbolIr &symbol)
{
    return sanitizeAllegroName(symbol.name, QStringLiteral("symbol"));
}

// Has to succeed before the first writeAllegroSymbol call on the same package directory, since
// that function writes into this folder without creating it.
bool makeAllegroSymbolFolder(const QDir &package, QStringList &messages)
{
    const QString folder = package.filePath(QStringLiteral("symbols"));
    if (QString reason; !FolderMaker::make(folder, &reason)) {
        messages << CheckedFileWrite::withReason(
            AllegroMessages::text(
                QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法创建符号规范化目录 %1"))
                .arg(folder),
            reason);
        return false;
    }
    return true;
}

// Writes the symbols in list order and stops at the first failure. Files and entries of the
// symbols before it stay in place, so a caller that gets false should not use `entries` as a full
// list.
bool writeAllegroSymbols(const QList<SymbolIr> &symbols, const QString &packageDirectory,
                         QList<AllegroSymbolEntry> &entries, QStringList &messages)
{
    const QDir package(packageDirectory);
    if (!makeAllegroSymbolFolder(package, messages))
        return false;
    // One set for the whole package, because a name clash can only be seen across all symbols.
    QSet<QString> stems;
    for (const SymbolIr &symbol : symbols) {
        if (!writeAllegroSymbol(symbol, package, stems, entries, messages))
            return false;
    }
    return true;
}

// Writes a single symbol, for callers that feed them one at a time. They must make the symbols
// folder first and pass the same `stems` and `entries` for every symbol of a package.
bool writeAllegroSymbol(const SymbolIr &symbol, const QDir &package, QSet<QString> &stems,
                        QList<AllegroSymbolEntry> &entries, QStringList &messages)
{
    const QString stem = allegroSymbolStem(symbol);
    // Different names can clean to the same stem: "A/B" and "A B" both become "A_B". The second is
    // refused, as it would otherwise overwrite the first one's file.
    if (stems.contains(stem)) {
        messages << AllegroMessages::text(
                        QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 符号名称清洗后冲突：%1"))
                        .arg(stem);
        return false;
    }
    // The stem is claimed before the write, so it remains taken even when the write fails; a retry
    // with the same set would be refused as a clash.
    stems.insert(stem);
    const QString relative = QStringLiteral("symbols/%1.json").arg(stem);
    QString reason;
    if (!writeBytesToFile(package.filePath(relative), allegroSymbolDocument(symbol), &reason)) {
        messages << CheckedFileWrite::withReason(
            AllegroMessages::text(
                QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入符号规范化数据：%1"))
                .arg(stem),
            reason);
        return false;
    }
    // Added only after the file was written in full, so the manifest lists no symbol whose write
    // failed. A one-part symbol "A B" with 8 pins gives {"A_B", 1, 8}.
    entries.append(AllegroSymbolEntry{stem, symbol.partCount, int(symbol.pins.size())});
    // A note and not a refusal: the file is written and the result stays true, so a nonempty
    // message list does not mean failure.
    if (!symbol.paths.isEmpty() || !symbol.beziers.isEmpty() || !symbol.images.isEmpty())
        messages << AllegroMessages::text(
                        QT_TRANSLATE_NOOP(
                            "AllegroMessages",
                            "Allegro: 符号 %1 的部分高级图元仅保留图元计数，需在导入环境复核"))
                        .arg(stem);
    return true;
}

// Builds one link per item by matching pin designators to pad numbers as equal text. The first pin
// that is empty, repeated or without a pad ends the run with false, and links of earlier items
// remain in `components`. Pads that no pin names are accepted without a message, and an item
// without pins gets a link with no pairs.
bool buildAllegroPinToPad(const QList<LibraryExportItem> &items,
                          QList<AllegroComponentLink> &components, QStringList &messages)
{
    for (const LibraryExportItem &item : items) {
        // A set, so several pads sharing one number count as one and yield a single pair for their
        // pin.
        QSet<QString> pads;
        for (const IrPad &pad : item.footprint.pads)
            pads.insert(pad.number);
        QSet<QString> seen;
        QStringList pairs;
        for (const IrPin &pin : item.symbol.pins) {
            // Trimming comes before all three checks: " 3 " matches pad "3", and pins "3" and "3 "
            // in one symbol count as duplicates.
            const QString number = pin.designator.trimmed();
            if (number.isEmpty()) {
                messages << AllegroMessages::text(
                                QT_TRANSLATE_NOOP(
                                    "AllegroMessages",
                                    "Allegro: 组件 %1 存在空符号引脚编号，无法建立 Pin-Pad 关联"))
                                .arg(item.lcscId);
                return false;
            }
            if (seen.contains(number)) {
                // Both values go in through one arg() call, which substitutes them in a single
                // pass; with chained calls, a "%2" inside the id would be replaced by the pin
                // number.
                messages << AllegroMessages::text(
                                QT_TRANSLATE_NOOP("AllegroMessages",
                                                  "Allegro: 组件 %1 存在重复符号引脚编号 %2"))
                                .arg(item.lcscId, number);
                return false;
            }
            if (!pads.contains(number)) {
                messages << AllegroMessages::text(
                                QT_TRANSLATE_NOOP(
                                    "AllegroMessages",
                                    "Allegro: 组件 %1 的符号引脚 %2 找不到对应封装焊盘"))
                                .arg(item.lcscId, number);
                return false;
            }
            seen.insert(number);
            pairs.append(number);
        }
        // The names of the files the link points at, fallbacks included.
        components.append(AllegroComponentLink{
            item.lcscId, sanitizeAllegroName(item.footprint.name, QStringLiteral("footprint")),
            allegroSymbolStem(item.symbol), pairs});
    }
    return true;
}

// Produces a symbols-only package: folder, symbol documents, then manifest, generator script and
// readme. True means that every one of these files was written.
bool writeAllegroSymbolPackage(const QList<SymbolIr> &symbols, const QString &libraryName,
                               const QString &packageDirectory, QStringList &messages)
{
    // Discards whatever the caller had collected, unlike the other functions here, which append.
    // Messages from earlier steps must be saved before this call.
    messages.clear();
    // Checked before any folder is made, so an empty export leaves nothing on disk.
    if (symbols.isEmpty()) {
        messages << AllegroMessages::text(
            QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 没有可导出的符号"));
        return false;
    }
    if (QString reason; !FolderMaker::make(packageDirectory, &reason)) {
        messages << CheckedFileWrite::withReason(
            AllegroMessages::text(QT_TRANSLATE_NOOP("AllegroMessages",
                                                    "Allegro: 无法创建符号 Import Package 目录 %1"))
                .arg(packageDirectory),
            reason);
        return false;
    }
    // Filled while the symbol files are written and then read for the manifest, which is why the
    // manifest cannot be built earlier.
    QList<AllegroSymbolEntry> entries;
    if (!writeAllegroSymbols(symbols, packageDirectory, entries, messages))
        return false;
    AllegroJsonWriter json;
    json.beginObject();
    json.member(QLatin1String("entrypoint"), QLatin1String("generator.il"));
    json.member(QLatin1String("generation_mode"), QLatin1String("normalized-symbol-data"));
    json.member(QLatin1String("library_name"),
                sanitizeAllegroName(libraryName, QStringLiteral("Corvane")));
    json.member(QLatin1String("native_database_generated"), false);
    json.member(QLatin1String("native_outputs"), QStringList{".dra", ".psm", ".pad"});
    json.member(QLatin1String("required_directories"), QStringList{"symbols"});
    json.member(QLatin1String("schema"), QLatin1String("corvane.allegro.import-package.v1"));
    json.key(QLatin1String("symbols"));
    writeAllegroSymbolEntriesJson(json, entries);
    json.member(QLatin1String("target"),
                CORVANE_FOR_DATA(QLatin1String("Allegro semantic symbol package")));
    json.endObject();
    const QDir package(packageDirectory);
    QString reason;
    // The && chain stops at the first file that fails, so `reason` still holds that file's error
    // when the message is built. Files written before it stay on disk: a failure on the readme
    // leaves the manifest and the generator in place.
    const bool written =
        writeBytesToFile(package.filePath(QStringLiteral("manifest.json")), json.bytes(),
                         &reason) &&
        writeBytesToFile(
            package.filePath(QStringLiteral("generator.il")),
            CORVANE_FOR_DATA(";; Symbol data is normalized for a target Allegro workflow.\n"),
            &reason) &&
        writeBytesToFile(
            package.filePath(QStringLiteral("README_ALLEGRO.md")),
            CORVANE_FOR_DATA(
                "# Allegro semantic symbol package\n"
                "\n"
                "This package preserves symbol and pin semantics as normalized JSON.\n"
                "It does not claim to generate a native Cadence schematic database.\n"),
            &reason);
    if (!written) {
        messages << CheckedFileWrite::withReason(
            AllegroMessages::text(QT_TRANSLATE_NOOP(
                "AllegroMessages", "Allegro: 无法写入符号 Import Package 清单或说明")),
            reason);
        return false;
    }
    return true;
}

} // namespace Corvane
