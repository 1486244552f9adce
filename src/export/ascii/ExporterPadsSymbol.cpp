/*
 * Turns schematic symbols into two PADS library texts: Schematic Decals, one per symbol part, and
 * Part Types, which tie those decals to a footprint name. Building, exporting and checking share
 * writeLibrary, which for each symbol reserves a name, validates and writes the decal of every
 * part, then appends the Part Type. The two texts are joined by gate names and by pin order, since
 * both walk symbol.pins through the same filter. A refusal travels up as false with a message, and
 * the callers drop the unfinished texts. An export writes the decals to outputPath and leaves the
 * Part Types in m_auxiliaryFiles.
 */
#include "export/ascii/ExporterPadsSymbol.h"

#include "core/i18n/WriterMessages.h"
#include "export/ascii/AsciiSpool.h"
#include "export/ascii/AsciiText.h"
#include "export/ascii/ExporterPadsFootprint.h"
#include "export/core/IrNumberCheck.h"
#include "utils/UnshownText.h"

#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace Corvane {

namespace {

// Covers the whole gate name, suffix included: uniqueName shortens the base so that "_P<n>" and a
// "_<n>" against clashes still fit.
constexpr int kNameLimit = 40;
// Inclusive: appendPartType accepts 702 parts and refuses 703.
constexpr int kMaxGates = 702;

// A partCount of zero or less counts as one part, so the loops over parts run at least once and
// such a symbol still gets a decal and a gate.
int partsOf(const SymbolIr &symbol)
{
    return std::max(symbol.partCount, 1);
}

// A pin common to all parts belongs to each of them, so it is drawn in every decal and listed in
// every gate. Decals and Part Types must both select pins through this test, or their pin counts
// and order would drift apart.
bool inPart(const IrPin &pin, int part)
{
    return pin.commonToAllParts || pin.partIndex == part;
}

// part is 0-based while the suffix is 1-based: for decal "LM358", part 0 is "LM358" and part 1 is
// "LM358_P2". The decal header and the GATE entry both take the name from here, which is what
// makes the link between the two files hold.
QString gateName(const QString &decal, int part)
{
    return part == 0 ? decal : decal + QStringLiteral("_P%1").arg(part + 1);
}

// The time is converted to UTC first, so the caller may pass any time zone. An invalid QDateTime,
// as checkSymbol passes, leaves the line with no time after the keyword.
QString stamp(const QDateTime &time)
{
    return QStringLiteral("TIMESTAMP ") +
           time.toUTC().toString(QStringLiteral("yyyy.MM.dd.hh.mm.ss")) + QLatin1Char('\n');
}

// The decal name of a symbol: unique without regard to case among every decal name of the
// file, the gate names "<name>_P2" ... included, and never longer than 40 characters with
// those suffixes.
QString uniqueName(const SymbolIr &symbol, QSet<QString> &used, QStringList &messages)
{
    const int parts = partsOf(symbol);
    // The last part has the longest suffix, so reserving its length covers the others: with 12
    // parts "_P12" takes 4 characters and the base keeps at most 36.
    const int gateSuffix = parts > 1 ? int(QStringLiteral("_P%1").arg(parts).size()) : 0;
    const QString base =
        ExporterPadsFootprint::sanitizeName(symbol.name).left(kNameLimit - gateSuffix);
    if (base.isEmpty()) {
        messages.append(
            PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 名称清洗后为空: %1"))
                .arg(symbol.name));
        return QString();
    }
    // A candidate is taken as soon as one of its gate names is. If a two-part symbol "A" has
    // reserved "a" and "a_p2", a later one-part symbol named "A_P2" clashes with its second gate
    // and becomes "A_P2_2".
    const auto taken = [&used, parts](const QString &candidate) {
        for (int part = 0; part < parts; ++part) {
            if (used.contains(gateName(candidate, part).toLower()))
                return true;
        }
        return false;
    };
    QString candidate = base;
    // Numbering starts at 2, so the second "LM358" becomes "LM358_2". The base is cut again to
    // make room for the number: with three parts and "_2" it keeps 40 - 3 - 2 = 35 characters, and
    // the longest gate name is again 40.
    for (int n = 2; taken(candidate); ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n);
        candidate = base.left(kNameLimit - gateSuffix - suffix.size()) + suffix;
    }
    // All gate names are reserved at once, in lower case as the lookup expects. Reserving the bare
    // name alone would let a later symbol claim one of the suffixed ones.
    for (int part = 0; part < parts; ++part)
        used.insert(gateName(candidate, part).toLower());
    return candidate;
}

// Checks what writeDecal takes for granted, above all the pins and texts, which are written there
// without a further look. It has to pass for a part before that part is written. The outlines
// (rectangles, circles, polylines, polygons) are checked in writeDecal itself.
bool validatePart(const SymbolIr &symbol, int part, QStringList &messages)
{
    if (ExporterPadsFootprint::sanitizeName(symbol.name).isEmpty()) {
        messages.append(
            PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 符号名称清洗后为空: %1"))
                .arg(symbol.name));
        return false;
    }
    if (part < 0 || part >= partsOf(symbol)) {
        messages.append(PadsMessages::text(
                            QT_TRANSLATE_NOOP("PadsMessages", "PADS: 符号 %1 的部件索引无效: %2"))
                            .arg(symbol.name)
                            .arg(part));
        return false;
    }
    // These lists are tested for the symbol as a whole, not per part: one arc in part 3 already
    // refuses the symbol at part 0.
    if (!symbol.arcs.isEmpty() || !symbol.ellipses.isEmpty() || !symbol.pies.isEmpty() ||
        !symbol.ellipticalArcs.isEmpty() || !symbol.paths.isEmpty() || !symbol.beziers.isEmpty() ||
        !symbol.textFrames.isEmpty() || !symbol.images.isEmpty()) {
        messages.append(
            PadsMessages::text(
                QT_TRANSLATE_NOOP("PadsMessages",
                                  "PADS: 符号 %1 含当前 Schematic Decal writer 无法无损表达的图元"))
                .arg(symbol.name));
        return false;
    }
    for (const IrPin &pin : symbol.pins) {
        if (!inPart(pin, part))
            continue;
        // The designator ends up as a field of a blank-separated Part Type line, where a blank
        // inside it would shift the fields after it. A length of zero is accepted.
        if (pin.designator.isEmpty() || hasBlankOrQuote(pin.designator) || !std::isfinite(pin.x) ||
            !std::isfinite(pin.y) || !std::isfinite(pin.length) || pin.length < 0.0) {
            messages.append(PadsMessages::text(
                                QT_TRANSLATE_NOOP("PadsMessages",
                                                  "PADS: 符号 %1 的引脚编号、坐标或长度无效: %2"))
                                .arg(symbol.name, pin.designator));
            return false;
        }
        if (hasBlankOrQuote(pin.name)) {
            messages.append(PadsMessages::text(
                                QT_TRANSLATE_NOOP("PadsMessages",
                                                  "PADS: 符号 %1 的引脚名称不能包含空格或引号: %2"))
                                .arg(symbol.name, pin.name));
            return false;
        }
    }
    // Texts that are hidden or belong to another part are not written into this decal, so they
    // cannot refuse it here. A font size of zero passes, because writeDecal replaces it with a
    // default.
    for (const IrSymbolText &text : symbol.texts) {
        if (text.partIndex != part || !text.visible)
            continue;
        if (!std::isfinite(text.x) || !std::isfinite(text.y) || !std::isfinite(text.rotation) ||
            !std::isfinite(text.fontSize) || text.fontSize < 0.0) {
            messages.append(PadsMessages::text(
                                QT_TRANSLATE_NOOP("PadsMessages", "PADS: 符号 %1 的文本几何无效"))
                                .arg(symbol.name));
            return false;
        }
    }
    return true;
}

// One coordinate line in mils: the millimetre point (2.54, -1.27) becomes "100.000000 -50.000000".
QString point(const QPointF &p)
{
    // The symbol IR's y axis points up like the decal's: no flip.
    return ExporterPadsFootprint::mils(p.x()) + QLatin1Char(' ') +
           ExporterPadsFootprint::mils(p.y()) + QLatin1Char('\n');
}

// True for an empty list, so callers test the number of points as well.
bool finitePoints(const QList<QPointF> &points)
{
    for (const QPointF &p : points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    return true;
}

// One drawing: a header with the type, the number of points and the line width, then one line per
// point. The count comes from the list itself, so it matches the lines that follow. Five points at
// 0.254 mm give "CLOSED 5 10.000000 0 -1".
QString drawing(const char *type, const QList<QPointF> &points, double width)
{
    QString out = QLatin1String(type) + QStringLiteral(" %1 ").arg(points.size()) +
                  ExporterPadsFootprint::mils(width) + QStringLiteral(" 0 -1\n");
    for (const QPointF &p : points)
        out += point(p);
    return out;
}

// Appends the decal of one part to out. Drawings, texts and pins are gathered in strings of their
// own, because the header line in front of them carries their counts. A refused outline returns
// before out is touched.
bool writeDecal(QString &out, const SymbolIr &symbol, const QString &decal, int part,
                const QDateTime &timestamp, QStringList &messages)
{
    QString drawings;
    int drawingCount = 0;
    // The test for finite values comes first since NaN < 0.0 is false and would let NaN through.
    // Zero is a valid width.
    const auto badWidth = [](double w) { return !std::isfinite(w) || w < 0.0; };
    for (const IrSymbolRectangle &r : symbol.rectangles) {
        if (r.partIndex != part)
            continue;
        // Rounded corners are refused rather than squared off, as the outline below is made of
        // straight edges.
        if (badWidth(r.strokeWidth) || !std::isfinite(r.x0) || !std::isfinite(r.y0) ||
            !std::isfinite(r.x1) || !std::isfinite(r.y1) || r.cornerRadiusX > 0.0 ||
            r.cornerRadiusY > 0.0) {
            messages.append(
                PadsMessages::text(
                    QT_TRANSLATE_NOOP("PadsMessages",
                                      "PADS: 符号 %1 的矩形包含非法值或圆角，无法无损写入"))
                    .arg(symbol.name));
            return false;
        }
        // The first corner is repeated to close the outline, so a rectangle has five points. x0
        // may be larger than x1, and likewise for y: the path still goes round the same four
        // corners.
        drawings += drawing("CLOSED",
                            {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}},
                            r.strokeWidth);
        ++drawingCount;
    }
    for (const IrSymbolCircle &c : symbol.circles) {
        if (c.partIndex != part)
            continue;
        if (!std::isfinite(c.centerX) || !std::isfinite(c.centerY) || !std::isfinite(c.radius) ||
            !(c.radius > 0.0) || badWidth(c.strokeWidth)) {
            messages.append(
                PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 符号 %1 的圆图元无效"))
                    .arg(symbol.name));
            return false;
        }
        drawings += drawing("CIRCLE",
                            {{c.centerX - c.radius, c.centerY - c.radius},
                             {c.centerX + c.radius, c.centerY + c.radius}},
                            c.strokeWidth);
        ++drawingCount;
    }
    for (const IrSymbolPolyline &line : symbol.polylines) {
        if (line.partIndex != part)
            continue;
        // An open line needs two points. Its points are written as they are, with none added at
        // the end.
        if (line.points.size() < 2 || !finitePoints(line.points) || badWidth(line.strokeWidth)) {
            messages.append(PadsMessages::text(
                                QT_TRANSLATE_NOOP("PadsMessages", "PADS: 符号 %1 的折线图元无效"))
                                .arg(symbol.name));
            return false;
        }
        drawings += drawing("OPEN", line.points, line.strokeWidth);
        ++drawingCount;
    }
    for (const IrSymbolPolyline &polygon : symbol.polygons) {
        if (polygon.partIndex != part)
            continue;
        // The minimum of three also guarantees that first() below has an element to return. The
        // first point is appended to close the outline, so a triangle is written with four points.
        if (polygon.points.size() < 3 || !finitePoints(polygon.points) ||
            badWidth(polygon.strokeWidth)) {
            messages.append(PadsMessages::text(
                                QT_TRANSLATE_NOOP("PadsMessages", "PADS: 符号 %1 的多边形图元无效"))
                                .arg(symbol.name));
            return false;
        }
        drawings += drawing("CLOSED", polygon.points + QList<QPointF>{polygon.points.first()},
                            polygon.strokeWidth);
        ++drawingCount;
    }

    QString texts;
    int textCount = 0;
    for (const IrSymbolText &text : symbol.texts) {
        // Must skip at least what validatePart skips, since nothing is checked here. Empty texts
        // are dropped too and stay out of the count.
        if (text.partIndex != part || !text.visible || text.text.isEmpty())
            continue;
        // A size of zero means none was given: 1.27 mm, written as 50.000000 mils.
        const double size = text.fontSize > 0.0 ? text.fontSize : 1.27;
        texts += ExporterPadsFootprint::mils(text.x) + QLatin1Char(' ') +
                 ExporterPadsFootprint::mils(text.y) + QLatin1Char(' ') +
                 QString::number(text.rotation, 'g', 6) + QStringLiteral(" 0 ") +
                 ExporterPadsFootprint::mils(size) +
                 CORVANE_FOR_DATA(QStringLiteral(" 5.000000 0 12 0 0 Default Font\n"));
        // The text must stay on one line, or the reader would take its rest for the next record.
        // simplified() turns line breaks and tabs into blanks and merges runs of blanks, so "A", a
        // line break and "B" become "A B".
        texts += text.text.simplified() + QLatin1Char('\n');
        ++textCount;
    }

    QString pins;
    int pinCount = 0;
    // Each pin takes two lines, "T" and "P", but counts once. Neither line holds the pin's number
    // or name: those stand in the gate's list in appendPartType, which follows the same order.
    // Sorting or filtering the pins in just one of the two loops would give them the wrong
    // numbers.
    for (const IrPin &pin : symbol.pins) {
        if (!inPart(pin, part))
            continue;
        pins += QStringLiteral("T") + ExporterPadsFootprint::mils(pin.x) + QLatin1Char(' ') +
                ExporterPadsFootprint::mils(pin.y) + QStringLiteral(" 0 0 0 0 0 12 0 0 0 12 PIN\n");
        pins += QStringLiteral("P 0 0 0 12 0 0 0 12 192\n");
        ++pinCount;
    }

    // The three counts stand in the order in which the blocks follow below: drawings, texts, pins.
    // Both orders must change together.
    out += gateName(decal, part) + QStringLiteral(" 0 0 50 5 50 5 2 %1 %2 %3 0\n")
                                       .arg(drawingCount)
                                       .arg(textCount)
                                       .arg(pinCount);
    out += stamp(timestamp);
    out += CORVANE_FOR_DATA(QStringLiteral("Default Font\nDefault Font\n"));
    out += CORVANE_FOR_DATA(QStringLiteral("0 0 0 12 50 5 Default Font\nREF-DES\n"));
    out += CORVANE_FOR_DATA(QStringLiteral("0 0 0 12 50 5 Default Font\nPARTTYPE\n"));
    out += drawings + texts + pins;
    return true;
}

// Appends the Part Type of one symbol, whose decal is named `decal`; false on a refusal.
bool appendPartType(QString &out, const SymbolIr &symbol, const QString &decal,
                    const QDateTime &timestamp, QStringList &messages)
{
    // The footprint link is mandatory: a symbol without a usable one is refused here although its
    // decal has been accepted.
    const QString link = ExporterPadsFootprint::sanitizeName(symbol.footprintName);
    if (link.isEmpty()) {
        messages.append(PadsMessages::text(
                            QT_TRANSLATE_NOOP("PadsMessages",
                                              "PADS: 符号 %1 缺少有效封装关联，无法生成 Part Type"))
                            .arg(symbol.name));
        return false;
    }
    const int gates = partsOf(symbol);
    if (gates > kMaxGates) {
        messages.append(
            PadsMessages::text(
                QT_TRANSLATE_NOOP("PadsMessages", "PADS: 符号 %1 的部件数量超过 Part Type 限制"))
                .arg(symbol.name));
        return false;
    }
    // From here on a refusal leaves a partly written Part Type in out, so a caller must discard
    // the whole text when this returns false.
    out += decal + QLatin1Char(' ') + link + QStringLiteral(" I STD 0 %1 0 0 0\n").arg(gates);
    out += stamp(timestamp);
    for (int gate = 0; gate < gates; ++gate) {
        // Duplicates are sought within one gate, as a common pin rightly appears in each. The
        // comparison ignores case, so "a1" and "A1" in one gate are refused.
        QSet<QString> seen;
        QString lines;
        int count = 0;
        for (const IrPin &pin : symbol.pins) {
            if (!inPart(pin, gate))
                continue;
            // The limit of 7 characters applies here and not in validatePart: a designator of 8
            // characters passes the decal check and is refused at this point.
            if (pin.designator.isEmpty() || pin.designator.size() > 7 ||
                pin.designator.contains(QLatin1Char(' '))) {
                messages.append(
                    PadsMessages::text(
                        QT_TRANSLATE_NOOP("PadsMessages",
                                          "PADS: 符号 %1 的 Part Type 引脚编号无效: %2"))
                        .arg(symbol.name, pin.designator));
                return false;
            }
            if (seen.contains(pin.designator.toLower())) {
                messages.append(
                    PadsMessages::text(
                        QT_TRANSLATE_NOOP("PadsMessages",
                                          "PADS: 符号 %1 的部件 %2 存在重复引脚编号: %3"))
                        .arg(symbol.name)
                        .arg(gate + 1)
                        .arg(pin.designator));
                return false;
            }
            seen.insert(pin.designator.toLower());
            if (hasBlankOrQuote(pin.name)) {
                messages.append(
                    PadsMessages::text(
                        QT_TRANSLATE_NOOP("PadsMessages",
                                          "PADS: 符号 %1 的 Part Type 引脚名称无效: %2"))
                        .arg(symbol.name, pin.name));
                return false;
            }
            // The fields are designator, a fixed 0, type letter and name, as in "3 0 L IN". An
            // empty name is written as UNNAMED, since the line would otherwise lack its last
            // field.
            lines += pin.designator + QStringLiteral(" 0 ") +
                     ExporterPadsSymbol::pinTypeLetter(pin.electricalType) + QLatin1Char(' ') +
                     (pin.name.isEmpty() ? QStringLiteral("UNNAMED") : pin.name) +
                     QLatin1Char('\n');
            ++count;
        }
        // The pin count stands before the pins, which is why their lines were collected first. The
        // next line names the decal that draws this gate.
        out += QStringLiteral("GATE 1 %1 0\n").arg(count);
        out += gateName(decal, gate) + QLatin1Char('\n');
        out += lines;
    }
    return true;
}

} // namespace

QString ExporterPadsSymbol::pinTypeLetter(IrPinElectricalType type)
{
    switch (type) {
    case IrPinElectricalType::Input:
        return QStringLiteral("L");
    case IrPinElectricalType::Output:
        return QStringLiteral("S");
    case IrPinElectricalType::Bidirectional:
        return QStringLiteral("B");
    case IrPinElectricalType::Power:
        return QStringLiteral("P");
    case IrPinElectricalType::OpenCollector:
        return QStringLiteral("C");
    case IrPinElectricalType::OpenEmitter:
        return QStringLiteral("O");
    // Every other type becomes U, including values added to the enum later, which the compiler
    // will not report because of this default.
    default:
        return QStringLiteral("U");
    }
}

namespace {

// The note of a library written whole.
QString writtenNote(qsizetype count)
{
    return PadsMessages::text(
               QT_TRANSLATE_NOOP("PadsMessages",
                                 "PADS: 已为 %1 个符号输出 Schematic Decal 与 Part Type 封装关联"))
        .arg(count);
}

// Both files of `count` symbols, made one at a time: the decals into `decals`, the Part
// Types into `partTypes`. Every decal is checked before any Part Type, as the decals file
// comes first: a refused Part Type is reported once all decals have passed. With
// checkNumbers, a symbol holding a number that is not finite is refused with that reason
// alone. The check of a part makes the library of that symbol alone here too, so that it
// cannot tell other than a write.
bool writeLibrary(qsizetype count, const std::function<SymbolIr(qsizetype)> &symbolAt,
                  const QDateTime &timestamp, bool checkNumbers, AsciiSpool &decals,
                  QString &partTypes, QStringList &messages,
                  const std::function<bool(qsizetype)> &leftOut = {})
{
    // An empty library is refused before anything is put into either text.
    if (count == 0) {
        messages.append(
            PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 没有可导出的符号")));
        return false;
    }
    decals += QStringLiteral("*PADS-LIBRARY-SCH-DECALS-V9*\n");
    partTypes = QStringLiteral("*PADS-LIBRARY-PART-TYPES-V9*\n");
    // Lives for the whole run, so names are unique across all symbols of the library and not just
    // within one.
    QSet<QString> used;
    QStringList partTypeMessages;
    bool partTypeRefused = false;
    QString out;
    for (qsizetype i = 0; i < count; ++i) {
        // A symbol left out is not fetched and reserves no name, so it does not affect the names
        // of the others. leftOut is called once per index, which the export relies on for its
        // count.
        if (leftOut && leftOut(i))
            continue;
        const SymbolIr symbol = symbolAt(i);
        if (checkNumbers) {
            if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("PADS"), symbol);
                !refusal.isEmpty()) {
                // Assignment, not append: messages gathered earlier are dropped so that this
                // reason stands alone.
                messages = QStringList{refusal};
                return false;
            }
        }
        const QString name = uniqueName(symbol, used, messages);
        if (name.isEmpty())
            return false;
        out.clear();
        // validatePart has to run before writeDecal for each part. The symbol's text goes to the
        // spool after all its parts have passed.
        for (int part = 0; part < partsOf(symbol); ++part) {
            if (!validatePart(symbol, part, messages) ||
                !writeDecal(out, symbol, name, part, timestamp, messages))
                return false;
        }
        decals += out;
        // After the first refused Part Type no more are built, but the loop goes on checking
        // decals. If symbol 1 lacks a footprint and symbol 3 holds an arc, the arc alone is
        // reported, because the early return above skips partTypeMessages.
        if (!partTypeRefused)
            partTypeRefused = !appendPartType(partTypes, symbol, name, timestamp, partTypeMessages);
    }
    decals += QStringLiteral("*END*\n");
    messages += partTypeMessages;
    if (partTypeRefused)
        return false;
    partTypes += QStringLiteral("*END*\n");
    return true;
}

} // namespace

// Gives both texts without writing a file, or empty Texts on a refusal. It does without the
// up-front number check, so a coordinate that is not finite is reported by the check of its pin,
// text or outline instead.
ExporterPadsSymbol::Texts ExporterPadsSymbol::buildLibrary(const QList<SymbolIr> &symbols,
                                                           const QDateTime &timestamp,
                                                           QStringList &messages)
{
    AsciiSpool decals;
    QString partTypes;
    if (!writeLibrary(
            symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, timestamp, false,
            decals, partTypes, messages))
        return {};
    return {spooledText({&decals}), partTypes};
}

bool ExporterPadsSymbol::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                             const QString &libraryName, const QString &outputPath,
                                             bool appendMode, bool updateMode,
                                             const QString &libraryDescription)
{
    return exportSymbolLibraryFrom(
        symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, outputPath,
        appendMode, updateMode, libraryDescription);
}

bool ExporterPadsSymbol::exportSymbolLibraryFrom(qsizetype count,
                                                 const std::function<SymbolIr(qsizetype)> &symbolAt,
                                                 const QString &libraryName,
                                                 const QString &outputPath, bool appendMode,
                                                 bool updateMode, const QString &libraryDescription)
{
    Q_UNUSED(libraryName)
    Q_UNUSED(libraryDescription)
    m_diagnostics.clear();
    // Cleared along with the diagnostics, so a failed run cannot leave the Part Types of an
    // earlier one behind.
    m_auxiliaryFiles.clear();
    if (appendMode || updateMode) {
        // A symbol of numbers that are not finite is the first reason given, as for a new
        // library.
        for (qsizetype i = 0; i < count; ++i) {
            const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("PADS"), symbolAt(i));
            if (!refusal.isEmpty()) {
                m_diagnostics.append(refusal);
                return false;
            }
        }
        m_diagnostics.append(PadsMessages::text(QT_TRANSLATE_NOOP(
            "PadsMessages", "PADS Schematic Decal 当前只支持完整重写，不支持追加或更新模式")));
        return false;
    }
    // Everything is checked before the file is opened, so a refusal leaves nothing behind.
    AsciiSpool decals;
    QString partTypes;
    qsizetype leftOut = 0; // the library holds the others
    // The callback also counts the symbols left out, so that the closing note gives the number
    // written: 10 symbols with 2 left out are reported as 8.
    if (!writeLibrary(count, symbolAt, QDateTime::currentDateTimeUtc(), true, decals, partTypes,
                      m_diagnostics, [this, &leftOut](qsizetype i) {
                          const bool out = symbolLeftOut(i);
                          leftOut += out ? 1 : 0;
                          return out;
                      }))
        return false;
    if (!writeSpooledFile(
            outputPath, {&decals}, true,
            PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 无法写入符号库 %1")),
            PadsMessages::text(
                QT_TRANSLATE_NOOP("PadsMessages", "PADS: 写入符号库时发生 I/O 错误")),
            m_diagnostics))
        return false;
    // Reached after the decals file has been written. The Part Types are not written to disk here
    // but stored under the name of their file, which keeps all but the last extension: "my.lib.d"
    // gives "my.lib.p".
    m_auxiliaryFiles.insert(QFileInfo(outputPath).completeBaseName() + QStringLiteral(".p"),
                            partTypes.toUtf8());
    m_diagnostics.append(writtenNote(count - leftOut));
    return true;
}

// Checking a symbol alone is enough because a name clash in a full library leads to a suffix, not
// to a refusal. The notes go into the verdict, and m_diagnostics stays as it was.
PartCheck ExporterPadsSymbol::checkSymbol(const SymbolIr &symbol) const
{
    // A new library of this symbol alone, made as a write makes it; only the file is left
    // out, and writing it refuses no part.
    PartCheck verdict;
    // The verdict and its notes are all that is needed, so the decal text is not kept. The invalid
    // time passed below does no harm for the same reason.
    AsciiSpool decals(AsciiSpool::Keep::Nothing);
    QString partTypes;
    verdict.accepted = writeLibrary(
        1, [&symbol](qsizetype) { return symbol; }, QDateTime(), true, decals, partTypes,
        verdict.notes);
    if (verdict.accepted)
        verdict.notes.append(writtenNote(1));
    return verdict;
}

// A library of one symbol in full rewrite mode, so it replaces the diagnostics and auxiliary files
// of the previous export and yields a Part Type as well.
bool ExporterPadsSymbol::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    return exportSymbolLibrary({symbol}, ExporterPadsFootprint::sanitizeName(symbol.name), filePath,
                               false, false, QString());
}

} // namespace Corvane
