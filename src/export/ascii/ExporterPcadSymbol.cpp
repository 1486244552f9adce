/*
 * Turns symbols into the text of one P-CAD ASCII library and writes it to disk. Building,
 * exporting and checking share writeSymbolLibrary, which takes one symbol at a time, validates it,
 * reserves its names, builds its definitions in a scratch string and then appends that string to a
 * spool. The spool goes to the output path only after the last symbol has passed, so a refusal
 * part-way never starts the file. Refusals and notes share one message list: m_diagnostics for an
 * export, the verdict's own notes for a check.
 */
#include "export/ascii/ExporterPcadSymbol.h"

#include "core/i18n/WriterMessages.h"
#include "export/ascii/AsciiSpool.h"
#include "export/ascii/AsciiText.h"
#include "export/ascii/ExporterPcadFootprint.h"
#include "export/core/CadName.h"
#include "export/core/DesignatorPrefix.h"
#include "export/core/IrNumberCheck.h"

#include <QSet>

#include <cmath>

namespace Corvane {

namespace {

// Coordinates and pin lengths both go through here, so they share one precision; rotations are
// written with 3 instead of 6.
QString length(double mm)
{
    return asciiFixed(mm, 6);
}

// The symbol IR's y axis points up like the file's: no flip.
QString pcadPoint(double x, double y)
{
    return QStringLiteral("(pt ") + length(x) + QLatin1Char(' ') + length(y) + QLatin1Char(')');
}

QString boolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Degrees grow counter-clockwise from Right, which fits axes with y up: Up is 90 and Down is 270.
double pinRotation(IrPinDirection direction)
{
    switch (direction) {
    case IrPinDirection::Right:
        return 0.0;
    case IrPinDirection::Left:
        return 180.0;
    case IrPinDirection::Up:
        return 90.0;
    case IrPinDirection::Down:
        return 270.0;
    }
    // A direction that no case names is written like Right instead of failing the export.
    return 0.0;
}

// `part` counts from 0 here. A common pin matches each part, so in a two-part symbol it is written
// into both symbol definitions, while writeCompDef lists it once.
bool inPcadPart(const IrPin &pin, int part)
{
    return pin.commonToAllParts || pin.partIndex == part;
}

// Covers what can be judged before any text is made; rectangles, polylines and polygons are tested
// later, in writeSymbolDef. The first failure ends the check, so one call adds at most one
// message.
bool validateSymbol(const SymbolIr &symbol, QStringList &messages)
{
    if (sanitizeCadName(symbol.name).isEmpty()) {
        messages.append(
            PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号名称清洗后为空：%1"))
                .arg(symbol.name));
        return false;
    }
    // The raw name is tested, not the sanitized one, because it is also written unchanged as
    // originalName.
    if (!isAsciiText(symbol.name) || !isAsciiText(symbol.designatorPrefix)) {
        messages.append(
            PcadMessages::text(
                QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号名称和位号前缀必须是 ASCII：%1"))
                .arg(symbol.name));
        return false;
    }
    // With no parts the loop over parts would write no symbol definition, yet a component would
    // still follow.
    if (symbol.partCount <= 0) {
        messages.append(
            PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号 %1 的部件数量无效"))
                .arg(symbol.name));
        return false;
    }
    // One element of these kinds refuses the whole symbol; nothing is dropped to make the rest
    // fit.
    if (!symbol.circles.isEmpty() || !symbol.arcs.isEmpty() || !symbol.ellipses.isEmpty() ||
        !symbol.pies.isEmpty() || !symbol.ellipticalArcs.isEmpty() || !symbol.paths.isEmpty() ||
        !symbol.beziers.isEmpty() || !symbol.ieeeSymbols.isEmpty() || !symbol.texts.isEmpty() ||
        !symbol.textFrames.isEmpty() || !symbol.images.isEmpty()) {
        messages.append(
            PcadMessages::text(
                QT_TRANSLATE_NOOP("PcadMessages",
                                  "P-CAD: 符号 %1 含当前 ASCII writer 无法无损表达的图元"))
                .arg(symbol.name));
        return false;
    }
    for (const IrPin &pin : symbol.pins) {
        // The designator must not be empty because it ties a component pin to its symbol pin.
        // partIndex counts from 0 and is ignored for common pins: with partCount 2, indexes 0 and
        // 1 pass and 2 is refused, since such a pin would be listed in the component but drawn in
        // no part.
        const bool valid =
            !pin.designator.isEmpty() && isAsciiText(pin.designator) && isAsciiText(pin.name) &&
            std::isfinite(pin.x) && std::isfinite(pin.y) && std::isfinite(pin.length) &&
            pin.length >= 0.0 &&
            (pin.commonToAllParts || (pin.partIndex >= 0 && pin.partIndex < symbol.partCount));
        if (!valid) {
            messages.append(
                PcadMessages::text(
                    QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号 %1 的引脚字段无效：%2"))
                    .arg(symbol.name, pin.designator));
            return false;
        }
    }
    return true;
}

// Points go out in the order given and none is added, so the rectangle caller repeats its first
// corner to close the outline.
QString poly(const QList<QPointF> &points)
{
    QString out = QStringLiteral("        (poly\n");
    for (const QPointF &p : points)
        out += QStringLiteral("          ") + pcadPoint(p.x(), p.y()) + QLatin1Char('\n');
    out += QStringLiteral("        )\n");
    return out;
}

// Writes the definition of one part, with `part` counted from 0 and `name` already carrying any
// part suffix. On false, `out` is left with an unfinished definition, so the caller must discard
// it.
bool writeSymbolDef(QString &out, const SymbolIr &symbol, const QString &name, int part,
                    QStringList &messages)
{
    out += QStringLiteral("    (symbolDef ") + quoteCadString(name) + QLatin1Char('\n');
    out += QStringLiteral("      (originalName ") + quoteCadString(symbol.name) +
           QStringLiteral(")\n");
    for (const IrPin &pin : symbol.pins) {
        if (!inPcadPart(pin, part))
            continue;
        out += QStringLiteral("      (pin ") + quoteCadString(pin.designator) + QLatin1Char('\n');
        out += QStringLiteral("        ") + pcadPoint(pin.x, pin.y) + QLatin1Char('\n');
        out += QStringLiteral("        (rotation ") + asciiFixed(pinRotation(pin.direction), 3) +
               QStringLiteral(")\n");
        out += QStringLiteral("        (pinLength ") + length(pin.length) + QStringLiteral(")\n");
        out += QStringLiteral("        (pinDisplay (dispPinDes ") + boolean(pin.showDesignator) +
               QStringLiteral(") (dispPinName ") + boolean(pin.showName) + QStringLiteral("))\n");
        out += QStringLiteral("      )\n");
    }
    for (const IrSymbolRectangle &r : symbol.rectangles) {
        // Graphics are matched by partIndex alone; they have no counterpart here to a pin's
        // commonToAllParts.
        if (r.partIndex != part)
            continue;
        // The outline is made of straight segments, so a corner radius other than exactly zero
        // cannot be kept. The finite tests matter for buildSymbolLibrary, which runs without the
        // number check made up front.
        const bool valid = std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) &&
                           std::isfinite(r.y1) && std::isfinite(r.strokeWidth) &&
                           r.strokeWidth >= 0.0 && r.cornerRadiusX == 0.0 && r.cornerRadiusY == 0.0;
        if (!valid) {
            messages.append(
                PcadMessages::text(
                    QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号 %1 的矩形包含无法无损写入的值"))
                    .arg(symbol.name));
            return false;
        }
        // Walks the corners and returns to the first: (0,0) to (2,1) gives (0,0), (2,0), (2,1),
        // (0,1), (0,0).
        out += poly({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}});
    }
    for (const IrSymbolPolyline &line : symbol.polylines) {
        if (line.partIndex != part)
            continue;
        // A segment needs two points. Too few refuses the symbol; the line is not skipped.
        if (line.points.size() < 2) {
            messages.append(PcadMessages::text(
                                QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号 %1 的折线点数不足"))
                                .arg(symbol.name));
            return false;
        }
        out += poly(line.points);
    }
    for (const IrSymbolPolyline &polygon : symbol.polygons) {
        if (polygon.partIndex != part)
            continue;
        if (polygon.points.size() < 3) {
            messages.append(PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages",
                                                                 "P-CAD: 符号 %1 的多边形点数不足"))
                                .arg(symbol.name));
            return false;
        }
        out += poly(polygon.points);
    }
    out += QStringLiteral("    )\n");
    return true;
}

// Ties the symbol together as one component: the header, each pin once with its part number, the
// symbol definitions in part order, then the pattern. It returns false only for a repeated pin
// designator, and `out` then holds an unfinished component.
bool writeCompDef(QString &out, const SymbolIr &symbol, const QString &name,
                  const QStringList &definitions, QStringList &messages)
{
    out += QStringLiteral("    (compDef ") + quoteCadString(name) + QLatin1Char('\n');
    out += QStringLiteral("      (originalName ") + quoteCadString(symbol.name) +
           QStringLiteral(")\n");
    const QString cleanPrefix = designatorPrefix(symbol.designatorPrefix);
    // A prefix that is empty after cleaning falls back to U, so refDesPrefix always has a value.
    const QString prefix = cleanPrefix.isEmpty() ? QStringLiteral("U") : cleanPrefix;
    // Eight pins in two parts give numPins 8, numParts 2 and Heterogeneous, as each part has a
    // symbol definition of its own. Common pins count once in numPins, however many parts draw
    // them.
    out += QStringLiteral("      (compHeader (compType Normal) (numPins %1) (numParts %2) "
                          "(composition %3) (refDesPrefix ")
               .arg(symbol.pins.size())
               .arg(symbol.partCount)
               .arg(symbol.partCount > 1 ? QStringLiteral("Heterogeneous")
                                         : QStringLiteral("Homogeneous")) +
           quoteCadString(prefix) + QStringLiteral(") (numType Alpha))\n");
    QSet<QString> listed;
    for (const IrPin &pin : symbol.pins) {
        // Designators are compared without case and across all parts, because they are pins of one
        // component: "A1" in part 1 and "a1" in part 2 collide.
        const QString key = pin.designator.toLower();
        if (listed.contains(key)) {
            messages.append(
                PcadMessages::text(
                    QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号 %1 存在重复引脚编号：%2"))
                    .arg(symbol.name, pin.designator));
            return false;
        }
        listed.insert(key);
        // Part numbers count from 1 in the file, so partIndex 1 becomes partNum 2. That leaves 0
        // free to mark a pin common to all parts.
        const int part = pin.commonToAllParts ? 0 : pin.partIndex + 1;
        out += QStringLiteral("      (compPin ") + quoteCadString(pin.designator) +
               QLatin1Char(' ') + quoteCadString(pin.name) +
               QStringLiteral(" (partNum %1) (symPinNum ").arg(part) +
               quoteCadString(pin.designator) + QStringLiteral(") (gateEq 0) (pinEq 0) (pinType ") +
               ExporterPcadSymbol::pinType(pin.electricalType) + QStringLiteral("))\n");
    }
    // The position in `definitions` sets the part number, so the list must stay in part order:
    // entry 0 becomes partNum 1, matching the compPin numbers above.
    for (qsizetype i = 0; i < definitions.size(); ++i)
        out += QStringLiteral("      (attachedSymbol (partNum %1) (altType Normal) (symbolName ")
                   .arg(i + 1) +
               quoteCadString(definitions.at(i)) + QStringLiteral("))\n");
    // The pattern is attached by name alone, and nothing here checks that it exists. A missing
    // footprint only adds a note, so a successful run can still return messages.
    const QString pattern = sanitizeCadName(symbol.footprintName);
    if (pattern.isEmpty())
        messages.append(
            PcadMessages::text(
                QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号 %1 没有封装关联，已输出独立符号"))
                .arg(symbol.name));
    else
        out += QStringLiteral("      (attachedPattern (patternNum 1) (patternName ") +
               quoteCadString(pattern) + QStringLiteral("))\n");
    out += QStringLiteral("    )\n");
    return true;
}

} // namespace

QString ExporterPcadSymbol::pinType(IrPinElectricalType type)
{
    switch (type) {
    case IrPinElectricalType::Input:
        return QStringLiteral("Input");
    case IrPinElectricalType::Output:
        return QStringLiteral("Output");
    case IrPinElectricalType::Bidirectional:
        return QStringLiteral("Bidirectional");
    case IrPinElectricalType::Power:
        return QStringLiteral("Power");
    case IrPinElectricalType::OpenCollector:
        return QStringLiteral("OpenH");
    case IrPinElectricalType::OpenEmitter:
        return QStringLiteral("OpenL");
    // Types without a case of their own end up here, so a new enumerator is written as Passive
    // until it gets one.
    default:
        return QStringLiteral("Passive");
    }
}

namespace {

// The note of a library written whole.
QString pcadWrittenNote(qsizetype count)
{
    return PcadMessages::text(
               QT_TRANSLATE_NOOP(
                   "PcadMessages",
                   "P-CAD: 已输出 %1 个符号及其器件关联；封装和 3D 文件由独立阶段生成"))
        .arg(count);
}

// The symbol library of `count` symbols, made one at a time, into `text`. With checkNumbers,
// a symbol holding a number that is not finite is refused with that reason alone. The check
// of a part makes the library of that symbol alone here too, so that it cannot tell other
// than a write.
bool writeSymbolLibrary(qsizetype count, const std::function<SymbolIr(qsizetype)> &symbolAt,
                        const QString &libraryName, bool checkNumbers, AsciiSpool &text,
                        QStringList &messages, const std::function<bool(qsizetype)> &leftOut = {})
{
    // Tests the number requested, before the header is written or any symbol is fetched.
    if (count == 0) {
        messages.append(
            PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 没有可导出的符号")));
        return false;
    }
    text += ExporterPcadFootprint::fileHeader(libraryName);
    // Component and symbol definition names share one space in P-CAD: every name written,
    // derived part names included, is kept here (lower-cased, as P-CAD ignores case).
    QSet<QString> used;
    // Scratch text of the current symbol, reused from one round to the next.
    QString out;
    for (qsizetype i = 0; i < count; ++i) {
        // Asked before symbolAt, so a symbol left out is never fetched, validated or given a name
        // in `used`.
        if (leftOut && leftOut(i))
            continue;
        const SymbolIr symbol = symbolAt(i);
        if (checkNumbers) {
            if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("P-CAD"), symbol);
                !refusal.isEmpty()) {
                // Assigned, not appended: this replaces the notes gathered from earlier symbols,
                // so the reason stands alone.
                messages = QStringList{refusal};
                return false;
            }
        }
        if (!validateSymbol(symbol, messages))
            return false;
        const QString name = sanitizeCadName(symbol.name);
        QStringList definitions;
        // A single part uses the component's own name. With two parts, OPA gives OPA_P1 and
        // OPA_P2, and the component itself stays OPA.
        if (symbol.partCount == 1) {
            definitions.append(name);
        } else {
            for (int part = 1; part <= symbol.partCount; ++part)
                definitions.append(name + QStringLiteral("_P%1").arg(part));
        }
        // For a single part the component and its definition have the same key, so the duplicate
        // is dropped; sharing a name within one symbol is not a conflict.
        QStringList keys{name.toLower()};
        for (const QString &definition : std::as_const(definitions))
            keys.append(definition.toLower());
        keys.removeDuplicates();
        for (const QString &key : std::as_const(keys)) {
            // A clash is refused, not renamed. After a two-part OPA, both a symbol named "opa" and
            // one named "OPA_P1" fail here.
            if (used.contains(key)) {
                messages.append(
                    PcadMessages::text(
                        QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 符号名称清洗后冲突：%1"))
                        .arg(symbol.name));
                return false;
            }
        }
        for (const QString &key : std::as_const(keys))
            used.insert(key);
        out.clear();
        for (int part = 0; part < symbol.partCount; ++part) {
            // `definitions` holds exactly partCount names, so the 0-based part is a valid index
            // into it.
            if (!writeSymbolDef(out, symbol, definitions.at(part), part, messages))
                return false;
        }
        if (!writeCompDef(out, symbol, name, definitions, messages))
            return false;
        // Reached only once all parts and the component are complete, so the spool never holds
        // half a symbol.
        text += out;
    }
    // Closes the library section that fileHeader opened.
    text += QStringLiteral("  )\n");
    return true;
}

} // namespace

// Runs without the up-front number check and without leaving symbols out. Messages are added to
// the caller's list, which is not cleared first.
QString ExporterPcadSymbol::buildSymbolLibrary(const QList<SymbolIr> &symbols,
                                               const QString &libraryName, QStringList &messages)
{
    AsciiSpool text;
    if (!writeSymbolLibrary(
            symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, false,
            text, messages))
        return QString();
    return spooledText({&text});
}

// The lambda refers to the caller's list without copying the list, which is fine because it is
// used only during this call.
bool ExporterPcadSymbol::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                             const QString &libraryName, const QString &outputPath,
                                             bool appendMode, bool updateMode,
                                             const QString &libraryDescription)
{
    return exportSymbolLibraryFrom(
        symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, outputPath,
        appendMode, updateMode, libraryDescription);
}

// Clears the diagnostics of the previous run first, so diagnostics() describes the latest call
// only. Success needs both a complete library and a written file.
bool ExporterPcadSymbol::exportSymbolLibraryFrom(qsizetype count,
                                                 const std::function<SymbolIr(qsizetype)> &symbolAt,
                                                 const QString &libraryName,
                                                 const QString &outputPath, bool appendMode,
                                                 bool updateMode, const QString &libraryDescription)
{
    Q_UNUSED(libraryDescription)
    m_diagnostics.clear();
    if (appendMode || updateMode) {
        // A symbol of numbers that are not finite is the first reason given, as for a new
        // library.
        for (qsizetype i = 0; i < count; ++i) {
            // Every symbol may be fetched here just to find this reason, although the mode is
            // refused either way.
            const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("P-CAD"), symbolAt(i));
            if (!refusal.isEmpty()) {
                m_diagnostics.append(refusal);
                return false;
            }
        }
        m_diagnostics.append(PcadMessages::text(QT_TRANSLATE_NOOP(
            "PcadMessages", "P-CAD 原理图库当前只支持完整重写，不支持追加或更新模式")));
        return false;
    }
    AsciiSpool text;
    qsizetype leftOut = 0; // the library holds the others
    // The order of the two operands matters: the file is written only if the library was built, so
    // a refused symbol leaves the output path untouched.
    if (!writeSymbolLibrary(count, symbolAt, libraryName, true, text, m_diagnostics,
                            [this, &leftOut](qsizetype i) {
                                const bool out = symbolLeftOut(i);
                                // Each index is asked once, so the count is exact: 10 symbols with
                                // 3 left out are reported as 7.
                                leftOut += out ? 1 : 0;
                                return out;
                            }) ||
        !writeSpooledFile(
            outputPath, {&text}, true,
            PcadMessages::text(QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 无法写入符号库：%1")),
            PcadMessages::text(
                QT_TRANSLATE_NOOP("PcadMessages", "P-CAD: 写入符号库时发生 I/O 错误")),
            m_diagnostics))
        return false;
    m_diagnostics.append(pcadWrittenNote(count - leftOut));
    return true;
}

// Being const, it gathers messages in the verdict and leaves m_diagnostics as the last export set
// it.
PartCheck ExporterPcadSymbol::checkSymbol(const SymbolIr &symbol) const
{
    // A new library of this symbol alone; only the file is left out, and writing it refuses
    // no part.
    PartCheck verdict;
    // Only the verdict and its notes are wanted, so the spool is told to keep nothing.
    AsciiSpool text(AsciiSpool::Keep::Nothing);
    verdict.accepted = writeSymbolLibrary(
        1, [&symbol](qsizetype) { return symbol; }, QString(), true, text, verdict.notes);
    // Adds the same closing note as an export of one symbol, so the two message lists agree.
    if (verdict.accepted)
        verdict.notes.append(pcadWrittenNote(1));
    return verdict;
}

// The raw symbol name becomes the library name. Both mode flags are false, since either one would
// refuse the export.
bool ExporterPcadSymbol::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    return exportSymbolLibrary({symbol}, symbol.name, filePath, false, false, QString());
}

} // namespace Corvane
