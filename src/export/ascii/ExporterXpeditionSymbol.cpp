/*
 * Renders IR symbols as ASCII symbol files, one per part, and packs them into a stored ZIP. The
 * single-symbol and list entry points both end in exportSymbolLibraryFrom, which checks, names and
 * renders one symbol at a time and hands the bytes to StoredZipWriter; the output path is opened
 * after the last symbol has been added. buildSymbolFile keeps no state: it measures a part's box,
 * then writes header, pins and graphics under the same part filters. Notes and refusals gather in
 * m_diagnostics, which each export clears first, so they describe the latest call.
 */
#include "export/ascii/ExporterXpeditionSymbol.h"

#include "core/i18n/WriterMessages.h"
#include "export/ascii/AsciiText.h"
#include "export/ascii/StoredZipWriter.h"
#include "export/ascii/XpeditionHkp.h"
#include "export/core/DecimalText.h"
#include "export/core/DesignatorPrefix.h"
#include "export/core/IrNumberCheck.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace Corvane {

namespace {

// A length in mils, four decimals.
void appendMils(QString &out, double mm)
{
    // One mil is 0.0254 mm, so 2.54 mm is written as 100.0000.
    DecimalText::appendFixed(out, mm / 0.0254, 4);
}

// The points' lengths in mils, each after a blank.
void appendMils(QString &out, std::initializer_list<double> values)
{
    for (const double mm : values) {
        out += QLatin1Char(' ');
        appendMils(out, mm);
    }
}

// The value of a pin's PINTYPE attribute. An empty result tells buildSymbolFile to leave the
// attribute out, which is what happens for electrical types not listed here.
QString pinTypeWord(IrPinElectricalType type)
{
    switch (type) {
    case IrPinElectricalType::Input:
        return QStringLiteral("IN");
    case IrPinElectricalType::Output:
        return QStringLiteral("OUT");
    case IrPinElectricalType::Bidirectional:
        return QStringLiteral("BI");
    case IrPinElectricalType::Passive:
        return QStringLiteral("PASSIVE");
    case IrPinElectricalType::Power:
        return QStringLiteral("PWR");
    case IrPinElectricalType::OpenCollector:
        return QStringLiteral("OCL");
    case IrPinElectricalType::OpenEmitter:
        return QStringLiteral("OEM");
    default:
        return QString();
    }
}

// What a P line needs beyond the pin's own point: its second point and a side code.
struct PinEnd
{
    // The point `length` away from (pin.x, pin.y), against the pin's direction.
    QPointF other;
    // Written as is in the P line: 0 for Up, 1 for Down, 2 for Right, 3 for Left.
    int side = 2;
};

// Steps back from (pin.x, pin.y) against the direction, with y up. A Right pin at (10, 0) of
// length 2.54 has its other end at (7.46, 0) and side 2; an Up pin at (0, 0) has it at (0, -2.54)
// and side 0.
PinEnd pinEnd(const IrPin &pin)
{
    switch (pin.direction) {
    case IrPinDirection::Left:
        return {QPointF(pin.x + pin.length, pin.y), 3};
    case IrPinDirection::Up:
        return {QPointF(pin.x, pin.y - pin.length), 0};
    case IrPinDirection::Down:
        return {QPointF(pin.x, pin.y + pin.length), 1};
    // Right shares the return after the switch, which also serves a value outside the enum, so the
    // function has a result for any input.
    case IrPinDirection::Right:
        break;
    }
    return {QPointF(pin.x - pin.length, pin.y), 2};
}

// A pin common to all parts is repeated in the file of each part. Graphics have no such flag and
// are matched by partIndex alone.
bool inXpeditionPart(const IrPin &pin, int part)
{
    return pin.commonToAllParts || pin.partIndex == part;
}

// One two-point line followed by its style line. Rectangles, polylines and polygons are all broken
// down into these.
void appendLine(QString &out, const QPointF &a, const QPointF &b)
{
    out += QLatin1String("l 2");
    appendMils(out, {a.x(), a.y(), b.x(), b.y()});
    out += QLatin1String("\n|GRPHSTL -1 0 0 1\n");
}

} // namespace

// Goes over the part twice, because the box line stands before the pins and graphics it encloses.
// Both passes must pick the same primitives: a filter or a new kind of graphic changed in one and
// not the other makes the box disagree with the drawing.
QByteArray ExporterXpeditionSymbol::buildSymbolFile(const SymbolIr &symbol,
                                                    const QString &finalName, int part)
{
    // The limits start inside out, so the first point added sets all four. If no point is added,
    // minX stays above maxX, which the test after the loops relies on.
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    const auto add = [&](const QPointF &p) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    };
    for (const IrPin &pin : symbol.pins) {
        if (inXpeditionPart(pin, part)) {
            add(QPointF(pin.x, pin.y));
            add(pinEnd(pin).other);
        }
    }
    for (const IrSymbolRectangle &r : symbol.rectangles) {
        if (r.partIndex == part) {
            add(QPointF(r.x0, r.y0));
            add(QPointF(r.x1, r.y1));
        }
    }
    for (const QList<IrSymbolPolyline> *lines : {&symbol.polylines, &symbol.polygons}) {
        for (const IrSymbolPolyline &l : *lines) {
            if (l.partIndex == part) {
                for (const QPointF &p : l.points)
                    add(p);
            }
        }
    }
    for (const IrSymbolCircle &c : symbol.circles) {
        if (c.partIndex == part) {
            add(QPointF(c.centerX - c.radius, c.centerY - c.radius));
            add(QPointF(c.centerX + c.radius, c.centerY + c.radius));
        }
    }
    for (const IrSymbolArc &a : symbol.arcs) {
        if (a.partIndex == part) {
            add(QPointF(a.startX, a.startY));
            add(QPointF(a.midX, a.midY));
            add(QPointF(a.endX, a.endY));
        }
    }
    // A part without pins or graphics gets a box of 1 mm either way, ±39.3701 mils; otherwise the
    // starting extremes of double would be written.
    if (minX > maxX) {
        minX = minY = -1.0;
        maxX = maxY = 1.0;
    }

    // finalName goes in unescaped, so the caller must pass a name already through sanitizeName, as
    // exportSymbolLibraryFrom does. The designator prefix and the value are free text: escapeText
    // turns their line breaks into blanks, which keeps each on its one line.
    QString out = QStringLiteral("V 50\nK 1000000000 ") + finalName +
                  QStringLiteral("\nY 1\nZ 0\ni 0\nU 0 0 10 0 5 0 ") + finalName +
                  QStringLiteral("\nU 0 0 5 0 5 0 REFDES=") +
                  XpeditionHkp::escapeText(designatorPrefix(symbol.designatorPrefix)) +
                  QStringLiteral("\nU 0 0 5 0 5 0 VALUE=") + XpeditionHkp::escapeText(symbol.name) +
                  QLatin1Char('\n');
    out += QLatin1Char('b');
    appendMils(out, {minX, minY, maxX, maxY});
    out += QLatin1Char('\n');
    // Counts the pins written to this file, not their index in the symbol. If a symbol has one pin
    // in part 0, one in part 1 and one common to all, the file of part 1 numbers its two pins 1
    // and 2.
    int n = 0;
    for (const IrPin &pin : symbol.pins) {
        if (!inXpeditionPart(pin, part))
            continue;
        const PinEnd end = pinEnd(pin);
        out += QLatin1String("P ") + QString::number(++n);
        appendMils(out, {pin.x, pin.y, end.other.x(), end.other.y()});
        out += QLatin1String(" 0 ") + QString::number(end.side) + QLatin1String(" 0\n");
        // The L and A lines below carry no pin number; their place after the P line is what ties
        // them to the pin, so this order must hold.
        if (pin.showName && !pin.name.isEmpty()) {
            // Without a stored position the name sits at the pin's own point; the number below
            // does the same.
            const QPointF at =
                pin.hasNamePosition ? QPointF(pin.nameX, pin.nameY) : QPointF(pin.x, pin.y);
            out += QLatin1Char('L');
            appendMils(out, {at.x(), at.y()});
            out += QLatin1String(" 8 0 2 0 1 0 ") + XpeditionHkp::escapeText(pin.name) +
                   QLatin1Char('\n');
        }
        if (pin.showDesignator && !pin.designator.isEmpty()) {
            const QPointF at =
                pin.hasNumberPosition ? QPointF(pin.numberX, pin.numberY) : QPointF(pin.x, pin.y);
            out += QLatin1Char('A');
            appendMils(out, {at.x(), at.y()});
            out += QLatin1String(" 8 0 3 3 #=") + XpeditionHkp::escapeText(pin.designator) +
                   QLatin1Char('\n');
        }
        const QString type = pinTypeWord(pin.electricalType);
        if (!type.isEmpty()) {
            out += QLatin1Char('A');
            appendMils(out, {pin.x, pin.y});
            out += QLatin1String(" 10 0 2 0 PINTYPE=") + type + QLatin1Char('\n');
        }
    }
    // The four sides in turn, each starting where the last one ended, so the outline closes at
    // (x0, y0).
    for (const IrSymbolRectangle &r : symbol.rectangles) {
        if (r.partIndex != part)
            continue;
        appendLine(out, {r.x0, r.y0}, {r.x1, r.y0});
        appendLine(out, {r.x1, r.y0}, {r.x1, r.y1});
        appendLine(out, {r.x1, r.y1}, {r.x0, r.y1});
        appendLine(out, {r.x0, r.y1}, {r.x0, r.y0});
    }
    for (const QList<IrSymbolPolyline> *lines : {&symbol.polylines, &symbol.polygons}) {
        for (const IrSymbolPolyline &l : *lines) {
            if (l.partIndex != part)
                continue;
            // Starts at the second point: n points give n - 1 lines, and a list of none or one
            // gives nothing.
            for (qsizetype i = 1; i < l.points.size(); ++i)
                appendLine(out, l.points.at(i - 1), l.points.at(i));
        }
    }
    for (const IrSymbolCircle &c : symbol.circles) {
        if (c.partIndex != part)
            continue;
        out += QLatin1Char('c');
        appendMils(out, {c.centerX, c.centerY, c.radius});
        out += QLatin1String("\n|GRPHSTL_EXT01 255 -1 0 1 1\n");
    }
    for (const IrSymbolArc &a : symbol.arcs) {
        if (a.partIndex != part)
            continue;
        out += QLatin1Char('a');
        appendMils(out, {a.startX, a.startY, a.midX, a.midY, a.endX, a.endY});
        out += QLatin1String("\n|GRPHSTL_EXT01 255 -1 0 1 1\n");
    }
    out += QStringLiteral("E\n");
    return out.toUtf8();
}

// Wraps the list in a callback. Capturing it by reference is enough, since the callback is used
// only until exportSymbolLibraryFrom returns.
bool ExporterXpeditionSymbol::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                                  const QString &libraryName,
                                                  const QString &outputPath, bool appendMode,
                                                  bool updateMode,
                                                  const QString &libraryDescription)
{
    return exportSymbolLibraryFrom(
        symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, outputPath,
        appendMode, updateMode, libraryDescription);
}

// A refusal returns false before outputPath is touched; only a failing writeTo can leave a changed
// file behind. Blank names, renamed symbols and graphics left out add a note and the export goes
// on. A count of 0 still writes an archive, one without entries.
bool ExporterXpeditionSymbol::exportSymbolLibraryFrom(
    qsizetype count, const std::function<SymbolIr(qsizetype)> &symbolAt, const QString &libraryName,
    const QString &outputPath, bool appendMode, bool updateMode, const QString &libraryDescription)
{
    Q_UNUSED(libraryName)
    Q_UNUSED(libraryDescription)
    m_diagnostics.clear();
    if (appendMode || updateMode) {
        // A symbol of numbers that are not finite is the first reason given, as for a new
        // library.
        for (qsizetype i = 0; i < count; ++i) {
            const QString refusal =
                nonFiniteSymbolRefusal(QStringLiteral("Xpedition"), symbolAt(i));
            if (!refusal.isEmpty()) {
                m_diagnostics.append(refusal);
                return false;
            }
        }
        m_diagnostics.append(XpeditionMessages::text(
            QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 符号 ZIP 暂不支持追加或更新模式")));
        return false;
    }
    // One symbol at a time: its files go to the archive's staging as soon as it is made.
    StoredZipWriter zip;
    QSet<QString> used;
    for (qsizetype i = 0; i < count; ++i) {
        const SymbolIr symbol = symbolAt(i);
        if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("Xpedition"), symbol);
            !refusal.isEmpty()) {
            // Replaces the notes gathered so far, so the refusal stands alone as the reason.
            m_diagnostics = QStringList{refusal};
            return false;
        }
        // Tested before sanitizeName, which would turn a blank name into "unnamed" and write the
        // symbol after all.
        if (symbol.name.trimmed().isEmpty()) {
            m_diagnostics.append(XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "跳过名称为空的 Xpedition 符号")));
            continue;
        }
        // Clashes are judged on the sanitized names: "A/B" and "A_B" both become "A_B", so the
        // second is stored as "A_B_2". The loop counts on past names already taken. A name changed
        // by sanitizing alone gives no note.
        const QString base = XpeditionHkp::sanitizeName(symbol.name);
        QString name = base;
        for (int counter = 2; used.contains(name); ++counter)
            name = QStringLiteral("%1_%2").arg(base).arg(counter);
        if (name != base)
            m_diagnostics.append(
                XpeditionMessages::text(
                    QT_TRANSLATE_NOOP("XpeditionMessages",
                                      "Xpedition 符号名称重复，已重命名：%1 -> %2"))
                    .arg(symbol.name, name));
        used.insert(name);
        // A count of 0 or 1, or a negative one, gives one file; a count of 3 gives the entries
        // name.1, name.2 and name.3.
        const int parts = symbol.partCount < 2 ? 1 : symbol.partCount;
        // Looks at the whole symbol before the part loop, so a symbol of many parts gets this note
        // once.
        if (!symbol.ellipses.isEmpty() || !symbol.pies.isEmpty() ||
            !symbol.ellipticalArcs.isEmpty() || !symbol.paths.isEmpty() ||
            !symbol.beziers.isEmpty() || !symbol.ieeeSymbols.isEmpty() || !symbol.texts.isEmpty() ||
            !symbol.textFrames.isEmpty() || !symbol.images.isEmpty())
            m_diagnostics.append(
                XpeditionMessages::text(
                    QT_TRANSLATE_NOOP("XpeditionMessages",
                                      "Xpedition 符号 %1 包含当前未写入的 IR 图元"))
                    .arg(symbol.name));
        if (std::any_of(symbol.pins.cbegin(), symbol.pins.cend(), [](const IrPin &pin) {
                return pin.inverted || pin.clock || pin.decoration != 0;
            }))
            m_diagnostics.append(
                XpeditionMessages::text(
                    QT_TRANSLATE_NOOP("XpeditionMessages",
                                      "Xpedition 符号 %1 包含当前未写入的引脚装饰"))
                    .arg(symbol.name));
        for (int part = 0; part < parts; ++part) {
            // The text after the last dot is the part number, so different names cannot yield the
            // same entry. Bytes that could not be set aside do not show here: addFile still
            // returns true and writeTo fails later.
            if (!zip.addFile(QStringLiteral("%1.%2").arg(name).arg(part + 1),
                             buildSymbolFile(symbol, name, part))) {
                m_diagnostics.append(
                    XpeditionMessages::text(
                        QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 符号文件名重复：%1"))
                        .arg(symbol.name));
                return false;
            }
        }
    }
    if (QString reason; !zip.writeTo(outputPath, &reason)) {
        m_diagnostics.append(withSystemReason(
            XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "无法写入 Xpedition 符号 ZIP：%1"))
                .arg(QFileInfo(outputPath).fileName()),
            reason));
        return false;
    }
    return true;
}

// A list of one, so checks, naming and packing are those of a library.
bool ExporterXpeditionSymbol::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    return exportSymbolLibrary({symbol}, symbol.name, filePath, false, false, QString());
}

} // namespace Corvane
