/*
 * Turns a library item, or a bare symbol, into linked JSON files of a Horizon pool. For a
 * component, units and symbols come first, then the entity, the package with its padstacks, and
 * last the part. The files refer to each other by identifiers that horizonUuid derives from a kind
 * and a key, so a later step can recompute an identifier instead of being handed it. Pad
 * identifiers are the exception: the package writer fills them in, so the pad map can only follow
 * it. Problems go into one shared message list, and a step that returns false ends the chain.
 */
#include "export/horizon/HorizonComponentWriter.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/DesignatorPrefix.h"
#include "export/horizon/HorizonInputChecks.h"
#include "export/horizon/HorizonJsonText.h"
#include "export/horizon/HorizonPackageWriter.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "export/horizon/HorizonSymbolWriter.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace Corvane {

namespace {

// Missing means that the name and the listed contents are empty together: a named symbol without
// graphics passes, and so does an unnamed one with a single pin.
bool symbolMissing(const SymbolIr &symbol)
{
    return symbol.name.isEmpty() && symbol.pins.isEmpty() && symbol.rectangles.isEmpty() &&
           symbol.circles.isEmpty() && symbol.arcs.isEmpty() && symbol.ellipses.isEmpty() &&
           symbol.pies.isEmpty() && symbol.ellipticalArcs.isEmpty() && symbol.polylines.isEmpty() &&
           symbol.polygons.isEmpty() && symbol.paths.isEmpty() && symbol.beziers.isEmpty() &&
           symbol.ieeeSymbols.isEmpty() && symbol.texts.isEmpty() && symbol.textFrames.isEmpty() &&
           symbol.images.isEmpty();
}

// The footprint's models are not consulted, so one that holds nothing but 3D models counts as
// missing.
bool footprintMissing(const FootprintIr &footprint)
{
    return footprint.name.isEmpty() && footprint.pads.isEmpty() && footprint.tracks.isEmpty() &&
           footprint.holes.isEmpty() && footprint.circles.isEmpty() &&
           footprint.rectangles.isEmpty() && footprint.arcs.isEmpty() &&
           footprint.texts.isEmpty() && footprint.solidRegions.isEmpty() &&
           footprint.outlines.isEmpty();
}

// The part number is zero-based: key "C1" and part 0 give "C1/part/0". Gates and pad map both
// build their gate identifiers from this text, so a change here has to reach both or the pad map
// points at gates that do not exist.
QString partKey(const QString &key, int part)
{
    return key + QStringLiteral("/part/") + QString::number(part);
}

// Writes the unit and the symbol of every part and adds the entity's gates to `gates` (the
// members of the entity's "gates"); false when a write failed. withSuffixes: gates of a
// multi-part symbol get "A", "B", ...
bool writeUnitsAndGates(const SymbolIr &symbol, const QString &key, bool withSuffixes,
                        const QString &poolDir, QStringList &messages, HorizonJsonText &gates)
{
    const QDir pool(poolDir);
    const QString stem = cleanHorizonName(key);
    const int parts = horizonPartCount(symbol);
    for (int k = 0; k < parts; ++k) {
        // Made once ahead of both writers, because the unit, its symbol and the gate below must
        // name the same unit.
        const QString unitUuid = horizonUuid(QStringLiteral("unit"), partKey(key, k));
        // File numbers start at 1 although keys start at 0: with the stem "C1", part 0 goes to
        // "C1-1.json", under units/ and under symbols/.
        const QString file =
            stem + QLatin1Char('-') + QString::number(k + 1) + QStringLiteral(".json");
        if (!writeHorizonJsonFile(pool.filePath(QStringLiteral("units/") + file),
                                  writeHorizonUnit(symbol, key, k, unitUuid, messages), messages))
            return false;
        if (!writeHorizonJsonFile(pool.filePath(QStringLiteral("symbols/") + file),
                                  writeHorizonSymbol(symbol, key, k, unitUuid, messages), messages))
            return false;
        // A part count of 0 is treated like 1: the gate is called "Main" and has no suffix. In a
        // symbol of several parts, k = 1 gives "Part 2" and, when suffixes are wanted, "B".
        const bool single = symbol.partCount < 2;
        gates.beginObject(horizonUuid(QStringLiteral("gate"), partKey(key, k)));
        gates.string(QStringLiteral("name"),
                     single ? QStringLiteral("Main")
                            : QStringLiteral("Part ") + QString::number(k + 1));
        gates.string(QStringLiteral("suffix"),
                     single || !withSuffixes ? QString() : horizonGateSuffix(k));
        gates.integer(QStringLiteral("swap_group"), 0);
        gates.string(QStringLiteral("unit"), unitUuid);
        gates.end();
    }
    return true;
}

// Consumes the gates, so they must be complete before the call and the caller must not use them
// afterwards. The identifier is derived from the key exactly as writeHorizonComponent derives it
// for the part's "entity" member.
bool writeEntity(const QString &poolDir, const QString &key, const QString &name,
                 const QString &manufacturer, const QString &prefix, HorizonJsonText &&gates,
                 QStringList &messages)
{
    HorizonJsonText entity;
    entity.object(QStringLiteral("gates"), std::move(gates));
    entity.string(QStringLiteral("manufacturer"), manufacturer);
    entity.string(QStringLiteral("name"), name);
    entity.string(QStringLiteral("prefix"), prefix);
    entity.beginArray(QStringLiteral("tags"));
    entity.end();
    entity.string(QStringLiteral("type"), u"entity");
    entity.string(QStringLiteral("uuid"), horizonUuid(QStringLiteral("entity"), key));
    return writeHorizonJsonFile(QDir(poolDir).filePath(QStringLiteral("entities/") +
                                                       cleanHorizonName(key) +
                                                       QStringLiteral(".json")),
                                std::move(entity).document(), messages);
}

// The part's pad map; false (with every problem reported) when pads and pins do not match.
bool buildPadMap(const LibraryExportItem &item, const QString &key,
                 const QMap<QString, QString> &padUuidByNumber, QStringList &messages,
                 HorizonJsonText &padMap)
{
    const SymbolIr &symbol = item.symbol;
    const FootprintIr &footprint = item.footprint;
    const int parts = horizonPartCount(symbol);
    // Problems clear this flag instead of returning at once, so one run reports the mismatches of
    // the whole component.
    bool passed = true;

    // A QHash has no dependable iteration order, so the list remembers the order of first
    // appearance. Pins 1, 2, 1, 1 give the order 1, 2 and a count of 3 for pin 1, hence a single
    // message for it.
    QHash<QString, int> counts;
    QStringList order;
    for (const IrPin &pin : symbol.pins) {
        // Trimming serves the blank test only; numbers are counted and matched as stored.
        if (pin.designator.trimmed().isEmpty()) {
            passed = false; // reported by the unit writer
            continue;
        }
        if (!counts.contains(pin.designator))
            order.append(pin.designator);
        ++counts[pin.designator];
    }
    for (const QString &number : order) {
        if (counts.value(number) > 1) {
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP(
                        "HorizonMessages",
                        "Horizon: 组件 %1 的符号引脚编号 %2 重复，无法建立唯一 pad_map"))
                    .arg(key, number));
            passed = false;
        }
    }

    // The first pin of each number, and the numbers of the pads that can carry one: a part
    // of hundreds of pins is joined in one pass over each list.
    QHash<QString, const IrPin *> pinOfNumber;
    // The hash keeps addresses of elements in symbol.pins, which stay valid because the list is
    // const here and outlives the hash.
    for (const IrPin &pin : symbol.pins) {
        if (!pinOfNumber.contains(pin.designator))
            pinOfNumber.insert(pin.designator, &pin);
    }
    QSet<QString> padNumbers;
    for (const IrPad &pad : footprint.pads) {
        if (!isHorizonNpthPad(pad))
            padNumbers.insert(pad.number);
    }

    for (const IrPad &pad : footprint.pads) {
        // A pad without an identifier from the package writer has no key in the map and is passed
        // over without a message.
        if (isHorizonNpthPad(pad) || !padUuidByNumber.contains(pad.number))
            continue;
        // For an unknown number value() returns a default-constructed pointer, which is null.
        const IrPin *const pin = pinOfNumber.value(pad.number);
        if (pin == nullptr) {
            messages.append(HorizonMessages::text(
                                QT_TRANSLATE_NOOP("HorizonMessages",
                                                  "Horizon: 组件 %1 的焊盘 %2 找不到符号引脚"))
                                .arg(key, pad.number));
            passed = false;
            continue;
        }
        // A pin common to the parts is joined through gate 0. Other indexes are forced into range:
        // with 3 parts, 5 becomes 2 and -1 becomes 0. std::clamp requires parts to be at least 1.
        const int gate = pin->commonToAllParts ? 0 : std::clamp(pin->partIndex, 0, parts - 1);
        padMap.beginObject(padUuidByNumber.value(pad.number));
        padMap.string(QStringLiteral("gate"),
                      horizonUuid(QStringLiteral("gate"), partKey(key, gate)));
        padMap.string(QStringLiteral("pin"), horizonUnitPinUuid(key, gate, pin->designator));
        padMap.end();
    }

    // The opposite direction: the loop above finds pads without a pin, this one finds pins without
    // a pad.
    for (const IrPin &pin : symbol.pins) {
        if (pin.designator.trimmed().isEmpty())
            continue;
        if (!padNumbers.contains(pin.designator)) {
            messages.append(HorizonMessages::text(
                                QT_TRANSLATE_NOOP("HorizonMessages",
                                                  "Horizon: 组件 %1 的符号引脚 %2 找不到对应焊盘"))
                                .arg(key, pin.designator));
            passed = false;
        }
    }
    return passed;
}

// A text member of a part that does not inherit it from its entity: [false, text].
void writeTextValue(HorizonJsonText &json, const QString &member, const QString &text)
{
    json.beginArray(member);
    json.boolean(false);
    json.string(text);
    json.end();
}

} // namespace

QString horizonComponentKey(const LibraryExportItem &item)
{
    return item.lcscId.isEmpty() ? item.symbol.name : item.lcscId;
}

QString horizonGateSuffix(int part)
{
    // Bijective base 26: 0 -> A, 25 -> Z, 26 -> AA, 27 -> AB, ...
    QString suffix;
    // A negative part is treated as 0. For part 27, n starts at 28: the first round gives 27 % 26
    // = 1, "B", and leaves n = 1; the second puts "A" in front, which makes "AB".
    int n = std::max(0, part) + 1;
    while (n > 0) {
        // This decrement is what leaves the numbering without a zero digit. Part 25 starts at n =
        // 26 and becomes "Z"; without the step it would come out as "BA".
        --n;
        suffix.prepend(QChar(u'A' + n % 26));
        n /= 26;
    }
    return suffix;
}

// The checks for missing data, pad numbers and keep-outs run before the first write, so a refusal
// there leaves the pool as it was. Padstack planning and the pad map can still refuse after units,
// symbols and the entity are on disk.
bool writeHorizonComponent(const LibraryExportItem &item, const QString &poolDir, bool embed3D,
                           QStringList &messages)
{
    if (symbolMissing(item.symbol) || footprintMissing(item.footprint)) {
        messages.append(
            HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 组件 %1 缺少 symbol 或 footprint"))
                .arg(item.lcscId));
        return false;
    }
    const FootprintIr &footprint = item.footprint;
    if (!checkHorizonPadNumbers(footprint, messages) ||
        !checkHorizonKeepOutPrimitives(footprint, messages))
        return false;

    const QString key = horizonComponentKey(item);
    const QString entityUuid = horizonUuid(QStringLiteral("entity"), key);
    // Derived from the footprint name and not from the component key, so components whose
    // footprints have the same name refer to the same package.
    const QString packageUuid = horizonUuid(QStringLiteral("package"), footprint.name);

    HorizonJsonText gates(1);
    if (!writeUnitsAndGates(item.symbol, key, true, poolDir, messages, gates))
        return false;
    // The item's own prefix wins; the symbol's is used only when that one is empty.
    const QString prefix =
        designatorPrefix(item.prefix.isEmpty() ? item.symbol.designatorPrefix : item.prefix);
    if (!writeEntity(poolDir, key, key, item.manufacturer, prefix, std::move(gates), messages))
        return false;

    // The item's own model goes ahead of the footprint's. Without embed3D the list stays empty and
    // the package is written from an empty candidate list.
    QList<Model3DIr> candidates;
    if (embed3D) {
        if (item.model3D.hasModelData())
            candidates.append(item.model3D);
        candidates.append(footprint.models);
    }
    const QList<Model3DIr> models = horizonPackageModels(candidates, footprint.name, messages);
    // Planned first because the package text and the padstack files both work from this one plan.
    HorizonPackagePadstacks padstacks;
    if (!planHorizonPadstacks(footprint, padstacks, messages))
        return false;
    // Filled by writeHorizonPackage and read by buildPadMap, which would find no pads if it ran
    // earlier.
    QMap<QString, QString> padUuidByNumber;
    const QByteArray package =
        writeHorizonPackage(footprint, packageUuid, models, padstacks, padUuidByNumber, messages);
    // An empty text is how the package writer signals failure.
    if (package.isEmpty())
        return false;
    if (!writeHorizonPackageContent(footprint, packageUuid, package, padstacks, models, poolDir,
                                    messages))
        return false;

    HorizonJsonText padMap(1);
    if (!buildPadMap(item, key, padUuidByNumber, messages, padMap))
        return false;

    // In key order.
    HorizonJsonText part;
    // By character code "MPN" sorts before the lowercase names. A new member has to be written at
    // its sorted place, since nothing reorders them later.
    writeTextValue(part, QStringLiteral("MPN"), item.manufacturerPart);
    writeTextValue(part, QStringLiteral("datasheet"), item.datasheet);
    writeTextValue(part, QStringLiteral("description"), item.description);
    part.string(QStringLiteral("entity"), entityUuid);
    part.boolean(QStringLiteral("inherit_model"), false);
    part.boolean(QStringLiteral("inherit_tags"), false);
    writeTextValue(part, QStringLiteral("manufacturer"), item.manufacturer);
    part.string(QStringLiteral("package"), packageUuid);
    part.object(QStringLiteral("pad_map"), std::move(padMap));
    part.beginObject(QStringLiteral("parametric"));
    part.end();
    part.string(QStringLiteral("type"), u"part");
    part.string(QStringLiteral("uuid"), horizonUuid(QStringLiteral("part"), key));
    // Holds the LCSC number itself, not the key: it is empty for an item that is keyed by its
    // symbol name.
    writeTextValue(part, QStringLiteral("value"), item.lcscId);
    return writeHorizonJsonFile(QDir(poolDir).filePath(QStringLiteral("parts/") +
                                                       cleanHorizonName(key) +
                                                       QStringLiteral(".json")),
                                std::move(part).document(), messages);
}

// Passes false for the suffixes, so the gates of a multi-part symbol are told apart by "Part 1",
// "Part 2" alone. The manufacturer is written as empty text.
bool writeHorizonSymbolEntities(const SymbolIr &symbol, const QString &poolDir,
                                QStringList &messages)
{
    HorizonJsonText gates(1);
    if (!writeUnitsAndGates(symbol, symbol.name, false, poolDir, messages, gates))
        return false;
    return writeEntity(poolDir, symbol.name, symbol.name, QString(),
                       designatorPrefix(symbol.designatorPrefix), std::move(gates), messages);
}

} // namespace Corvane
