/*
 * Turns one SymbolIr into the text of a KiCad "(symbol ...)" block, ready to be placed inside a
 * symbol library. generateSymbolContent writes the header, sets the shared offsets m_offsetX and
 * m_offsetY through computeOffset, then appends the properties and either a single body or one
 * nested block per unit. The shape writers subtract those offsets from each coordinate they write,
 * so the offsets must be settled before any of them runs. The helpers at the top hold the number
 * formats, KiCad's keywords and the measuring of the drawing.
 */
#include "export/kicad/KicadSymbolText.h"

#include "export/core/DesignatorPrefix.h"
#include "export/kicad/KicadFormat.h"
#include "utils/FileUtils.h"
#include "utils/UnshownText.h"

#include <QDebug>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// Coordinates, lengths, radii and font sizes.
QString mmText(double value)
{
    return KicadFormat::fixed(value, 2);
}

// Angles, whole degrees.
QString degrees(double value)
{
    return KicadFormat::fixed(value, 0);
}

// KiCad's text angle runs the other way round than the source's rotation.
double textAngle(double rotation)
{
    // A rotation of 90 becomes 270. Zero is kept apart so that an unrotated text is written as 0
    // and not as 360.
    return rotation != 0.0 ? 360.0 - rotation : 0.0;
}

// Stroke widths get three decimals where coordinates get two: a width of 0.127 would otherwise be
// rounded to 0.13.
void appendStrokeLine(QString &out, double strokeWidth)
{
    out += QLatin1String("      (stroke (width ");
    KicadFormat::appendFixed(out, strokeWidth, 3);
    out += CORVANE_FOR_DATA(QLatin1String(") (type default))\n"));
}

// A filled shape is filled with its own stroke colour ("outline"), as EasyEDA's filled dots
// and arrows are, unless its fill is a light colour of its own: a body filled in such a
// colour takes KiCad's body background instead.
QLatin1String fillLine(bool filled, const QColor &fillColor = QColor())
{
    if (!filled)
        return CORVANE_FOR_DATA(QLatin1String("      (fill (type none))\n"));
    // An invalid or fully transparent colour does not count as a fill colour of its own, so such a
    // shape falls through to "outline". The limit is inclusive: a lightness of exactly 0.75
    // already counts as light.
    const bool lightFill =
        fillColor.isValid() && fillColor.alpha() > 0 && fillColor.toHsl().lightnessF() >= 0.75;
    return lightFill ? CORVANE_FOR_DATA(QLatin1String("      (fill (type background))\n"))
                     : CORVANE_FOR_DATA(QLatin1String("      (fill (type outline))\n"));
}

// The stroke and fill lines that end every drawn shape, and its closing line.
void appendShapeEnd(QString &out, double strokeWidth, bool filled,
                    const QColor &fillColor = QColor())
{
    appendStrokeLine(out, strokeWidth);
    out += fillLine(filled, fillColor);
    out += QLatin1String("    )\n");
}

// Removes each space character, inner ones included, so "P A 0" becomes "PA0". Tabs and line
// breaks are left alone.
QString withoutBlanks(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

// Maps the pin's type to the keyword KiCad's format expects. The switch has no default, so a
// compiler that checks enum switches can point out a newly added type; until it is given a case,
// such a type is written as "unspecified".
const char *pinTypeKeyword(IrPinElectricalType type)
{
    switch (type) {
    case IrPinElectricalType::Input:
        return "input";
    case IrPinElectricalType::Output:
        return "output";
    case IrPinElectricalType::Bidirectional:
        return "bidirectional";
    case IrPinElectricalType::Passive:
        return "passive";
    case IrPinElectricalType::Power:
        return "power_in";
    case IrPinElectricalType::OpenCollector:
        return "open_collector";
    case IrPinElectricalType::OpenEmitter:
        return "open_emitter";
    case IrPinElectricalType::Unspecified:
        break;
    }
    return "unspecified";
}

// KiCad takes a single style word per pin, so the combination of both flags has to be tested
// before either flag alone; otherwise an inverted clock pin would lose its clock mark.
const char *pinStyleKeyword(const IrPin &pin)
{
    if (pin.inverted && pin.clock)
        return "inverted_clock";
    if (pin.inverted)
        return "inverted";
    if (pin.clock)
        return "clock";
    return "line";
}

// KiCad's pin angle points from the connection point towards the body.
int pinAngle(IrPinDirection direction)
{
    switch (direction) {
    case IrPinDirection::Left:
        return 0;
    case IrPinDirection::Up:
        return 270;
    case IrPinDirection::Down:
        return 90;
    case IrPinDirection::Right:
        break;
    }
    return 180;
}

// Min/max accumulator of a set of points.
struct Bounds
{
    // The limits start out inverted, the minimum above the maximum, so the first value added
    // replaces both. lowest() is needed for the maxima because min() of a double is the smallest
    // positive number, which would hide negative coordinates.
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = std::numeric_limits<double>::lowest();

    void add(double x, double y)
    {
        addX(x);
        addY(y);
    }
    void addX(double x)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    void addY(double y)
    {
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // True once a value has been added: the inverted start fails this test, while a single point
    // (minimum equal to maximum) passes it.
    bool hasX() const { return minX <= maxX; }
    bool hasY() const { return minY <= maxY; }
};

// The inner end of a pin, at the body: its line runs back from the connection point, towards
// -x for a pin pointing right, +x for one pointing left, -y up and +y down.
QPointF pinTip(const IrPin &pin)
{
    switch (pin.direction) {
    case IrPinDirection::Right:
        return QPointF(pin.x - pin.length, pin.y);
    case IrPinDirection::Left:
        return QPointF(pin.x + pin.length, pin.y);
    case IrPinDirection::Up:
        return QPointF(pin.x, pin.y - pin.length);
    case IrPinDirection::Down:
        return QPointF(pin.x, pin.y + pin.length);
    }
    // Reached only by a value outside the enumeration; the pin then counts as a single point.
    return QPointF(pin.x, pin.y);
}

// The extent of the drawing: pins from their connection point to their inner end, and
// every graphic but the texts.
Bounds drawingBounds(const SymbolIr &symbol)
{
    Bounds bounds;
    for (const IrPin &pin : symbol.pins) {
        bounds.add(pin.x, pin.y);
        const QPointF end = pinTip(pin);
        bounds.add(end.x(), end.y());
    }
    for (const IrSymbolRectangle &r : symbol.rectangles) {
        bounds.add(r.x0, r.y0);
        bounds.add(r.x1, r.y1);
    }
    for (const IrSymbolCircle &c : symbol.circles) {
        // Two opposite corners of the enclosing square are enough to widen all four limits.
        bounds.add(c.centerX - c.radius, c.centerY - c.radius);
        bounds.add(c.centerX + c.radius, c.centerY + c.radius);
    }
    for (const IrSymbolEllipse &e : symbol.ellipses) {
        bounds.add(e.centerX - e.radiusX, e.centerY - e.radiusY);
        bounds.add(e.centerX + e.radiusX, e.centerY + e.radiusY);
    }
    for (const IrSymbolArc &a : symbol.arcs) {
        bounds.add(a.startX, a.startY);
        bounds.add(a.midX, a.midY);
        bounds.add(a.endX, a.endY);
    }
    // Polylines and polygons share one element type, so one loop over pointers to both lists
    // measures them without copying either.
    for (const auto *list : {&symbol.polylines, &symbol.polygons}) {
        for (const IrSymbolPolyline &p : *list) {
            for (const QPointF &point : p.points)
                bounds.add(point.x(), point.y());
        }
    }
    for (const IrSymbolPath &p : symbol.paths) {
        for (const QPointF &point : p.points)
            bounds.add(point.x(), point.y());
    }
    return bounds;
}

// Whether names (or numbers) are shown for the symbol: KiCad shows or hides them for all pins
// at once, so the symbol follows what most of its pins do in the source (a tie shows them).
bool mostPinsShow(const QList<IrPin> &pins, bool IrPin::*shown)
{
    // The flag to count is passed as a member pointer, so the same rule serves names and numbers.
    // With 2 of 4 pins showing, 4 >= 4 shows them; with 2 of 5, 4 >= 5 fails and they are hidden.
    // A symbol without pins counts as showing.
    qsizetype showing = 0;
    for (const IrPin &pin : pins) {
        if (pin.*shown)
            ++showing;
    }
    return pins.isEmpty() || 2 * showing >= pins.size();
}

} // namespace

// Prepares a property value: each line break or tab becomes one blank, so "a\r\nb" gets two blanks
// between its letters, and blanks at the ends are dropped. This happens before quoting, so
// KicadFormat::quoted is handed a single line.
QString KicadSymbolText::escapeString(const QString &text)
{
    QString oneLine = text;
    for (QChar &c : oneLine) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return KicadFormat::quoted(oneLine.trimmed());
}

// The result carries its own leading blank, so it can be appended straight after another option.
// An anchor not recognised here gives an empty string, which leaves the text to KiCad's default,
// centred.
QString KicadSymbolText::justifyOption(const QString &anchor)
{
    const QString normalized = anchor.trimmed().toLower();
    if (normalized == QLatin1String("start") || normalized == QLatin1String("left"))
        return CORVANE_FOR_DATA(QStringLiteral(" (justify left)"));
    if (normalized == QLatin1String("end") || normalized == QLatin1String("right"))
        return CORVANE_FOR_DATA(QStringLiteral(" (justify right)"));
    if (normalized == QLatin1String("top"))
        return CORVANE_FOR_DATA(QStringLiteral(" (justify top)"));
    if (normalized == QLatin1String("bottom"))
        return CORVANE_FOR_DATA(QStringLiteral(" (justify bottom)"));
    return QString();
}

// The symbol's name as it is written in the library. The symbol block and the unit blocks inside
// it both take their name from here, because KiCad expects a unit's name to begin with that of its
// parent symbol.
QString KicadSymbolText::libraryName(const SymbolIr &symbol)
{
    return KicadFormat::symbolName(symbol.name);
}

// Shifts a source coordinate by the current offset before formatting it, so the result depends on
// computeOffset or generateUnits having set the offset for this symbol.
QString KicadSymbolText::x(double value) const
{
    return mmText(value - m_offsetX);
}

QString KicadSymbolText::y(double value) const
{
    return mmText(value - m_offsetY);
}

// Applies the same shift to both coordinates and appends them straight to the output, which spares
// the temporary strings of x() and y(). Callers pass source coordinates; passing shifted ones
// would move the point twice.
void KicadSymbolText::appendPoint(QString &out, double x, double y) const
{
    KicadFormat::appendFixedPair(out, x - m_offsetX, y - m_offsetY, 2);
}

QString KicadSymbolText::generateSymbolContent(const SymbolIr &symbol, const QString &libraryName)
{
    QString out;
    // The parameter libraryName hides the method of the same name, hence "this->": the method
    // gives the symbol's name, while the parameter is the library's name and goes into the
    // footprint link.
    out += QStringLiteral("  (symbol %1\n").arg(KicadFormat::quoted(this->libraryName(symbol)));
    out += mostPinsShow(symbol.pins, &IrPin::showName)
               ? QStringLiteral("    (pin_names (offset 0.508))\n")
               : QStringLiteral("    (pin_names (offset 0.508) hide)\n");
    // Written only to hide the numbers, since KiCad shows them by default. The pin_names line
    // above is written in both cases because it also carries the offset.
    if (!mostPinsShow(symbol.pins, &IrPin::showDesignator))
        out += QStringLiteral("    (pin_numbers hide)\n");
    out += QStringLiteral("    (in_bom yes)\n");
    out += QStringLiteral("    (on_board yes)\n");
    // Must come before the properties and the body: both are placed relative to the offsets it
    // sets, and would otherwise use those left from the symbol generated before.
    computeOffset(symbol);
    out += generateProperties(symbol, libraryName);

    // A part count of 0 or 1 gives a single body, whose graphics and pins stand directly in the
    // symbol block and whose part indexes are not looked at.
    const bool multiUnit = symbol.partCount > 1;
    out += multiUnit ? generateUnits(symbol) : generateSingleUnit(symbol);
    out += QStringLiteral("  )\n");
    return out;
}

void KicadSymbolText::computeOffset(const SymbolIr &symbol)
{
    // Reset first, so that both early returns leave the drawing unshifted, whatever an earlier
    // symbol had set.
    m_offsetX = 0.0;
    m_offsetY = 0.0;
    if (symbol.preserveLogicalOrigin)
        return;

    const Bounds bounds = drawingBounds(symbol);
    if (!bounds.hasX())
        return;
    // The middle of the drawing becomes the origin: a drawing from x = -10 to x = 30 gives an
    // offset of 10 and is written from -20 to 20.
    m_offsetX = (bounds.minX + bounds.maxX) * 0.5;
    m_offsetY = (bounds.minY + bounds.maxY) * 0.5;
}

QString KicadSymbolText::generateProperties(const SymbolIr &symbol,
                                            const QString &libraryName) const
{
    // Reference just above the drawing and Value just below it, as KiCad's own libraries
    // place them, so that neither covers the body or its pin names.
    Bounds bounds = drawingBounds(symbol);
    // A symbol with nothing drawn is treated as a point at the origin. Low and high are then both
    // 0, which puts Reference at 1.27 and Value at -1.27; without the point, the inverted start
    // limits would be used as positions.
    if (!bounds.hasY())
        bounds.add(0.0, 0.0);
    const double low = bounds.minY - m_offsetY;
    const double high = bounds.maxY - m_offsetY;
    const double centreX = bounds.hasX() ? (bounds.minX + bounds.maxX) * 0.5 - m_offsetX : 0.0;

    // Writes one property block at the drawing's centre. The value must arrive already quoted and
    // escaped, while the name is placed between quotes as it is; atY is already shifted, so it is
    // only formatted here.
    const auto property = [centreX](const char *name, const QString &quotedValue, int id,
                                    double atY, bool visible) {
        QString block;
        block += QStringLiteral("    (property\n");
        block += QStringLiteral("      \"%1\"\n").arg(QLatin1String(name));
        block += QStringLiteral("      %1\n").arg(quotedValue);
        block += QStringLiteral("      (id %1)\n").arg(id);
        block += QStringLiteral("      (at %1 %2 0)\n").arg(mmText(centreX), mmText(atY));
        block +=
            visible
                ? QStringLiteral("      (effects (font (size 1.27 1.27) (thickness 0) ) )\n")
                : QStringLiteral("      (effects (font (size 1.27 1.27) (thickness 0) ) hide)\n");
        block += QStringLiteral("    )\n");
        return block;
    };

    QString out;
    const QString reference = designatorPrefix(symbol.designatorPrefix);
    // A 1.27 mm text centred 1.27 mm beyond the drawing leaves a gap of 0.635 mm.
    out += property("Reference", escapeString(reference), 0, high + 1.27, true);
    out += property("Value", escapeString(symbol.name), 1, low - 1.27, true);

    // Hidden properties stack downwards from below the Value, without gaps.
    double hiddenY = low - 3.81;
    if (!symbol.footprintName.isEmpty()) {
        // The footprint's file in the .pretty folder is named through the same sanitising,
        // so the link finds it.
        const QString footprint = QStringLiteral("%1:%2").arg(
            libraryName, FileUtils::sanitizeFileName(symbol.footprintName));
        out += property("Footprint", escapeString(footprint), 2, hiddenY, false);
        // The position moves on only after a property has been written, so an absent one leaves no
        // gap. With the drawing's low edge at -5, Value stands at -6.27, the footprint at -8.81,
        // the part number at -11.35 and the description at -13.89; without a footprint, the part
        // number takes -8.81.
        hiddenY -= 2.54;
    }
    const QString lcscId = symbol.properties.value(QStringLiteral("lcscId"));
    if (!lcscId.isEmpty()) {
        // The property name must stay exactly "LCSC Part": KicadSymbolLibraryReader looks for that
        // name, and for "Footprint", when it reads a library back.
        out += property("LCSC Part", escapeString(lcscId), 5, hiddenY, false);
        hiddenY -= 2.54;
    }
    // Trimmed before the test, so a description of nothing but blanks writes no property.
    const QString description = symbol.description.trimmed();
    if (!description.isEmpty())
        out += property("ki_description", escapeString(description), 6, hiddenY, false);
    return out;
}

QString KicadSymbolText::generateSingleUnit(const SymbolIr &symbol)
{

    // The texts are moved in a copy because the caller's symbol is const. Moving them leaves the
    // centring valid, since drawingBounds does not measure texts.
    SymbolIr copy = symbol;
    if (!copy.rectangles.isEmpty()) {
        // Texts that lie outside the body are gathered in its middle, one below the other.
        Bounds body;
        for (const IrSymbolRectangle &r : copy.rectangles) {
            body.add(r.x0, r.y0);
            body.add(r.x1, r.y1);
        }
        const double middleX = (body.minX + body.maxX) / 2.0;
        const double middleY = (body.minY + body.maxY) / 2.0;
        // Counts only the texts that are moved, so the column has no gaps: with the middle at y =
        // 0 they land at 0, -1.27 and -2.54.
        int moved = 0;
        for (IrSymbolText &text : copy.texts) {
            // Compares the text's anchor point with the body in source coordinates, before any
            // offset. A text exactly on the edge stays where it is and keeps its rotation.
            if (text.x < body.minX || text.x > body.maxX || text.y < body.minY ||
                text.y > body.maxY) {
                text.x = middleX;
                text.y = middleY - moved * 1.27;
                text.rotation = 0.0;
                ++moved;
            }
        }
    }
    return generateGraphics(copy) + generatePins(copy.pins);
}

// Writes one nested symbol block per part, named after the parent with the unit number and a final
// 1. Part indexes count from 0 and KiCad's units from 1, so a symbol X with two parts gives X_1_1
// and X_2_1, preceded by X_0_1 when something is common to both.
QString KicadSymbolText::generateUnits(const SymbolIr &symbol)
{
    const QString name = libraryName(symbol);
    // With both offsets at zero, the units' coordinates are written as they stand in the source.
    m_offsetX = 0.0;
    m_offsetY = 0.0;
    QString out;

    // Unit 0 holds what every unit shows (part index -1); KiCad draws it with each unit.
    const QString common = generateUnitGraphics(symbol, -1);
    QList<IrPin> commonPins;
    for (const IrPin &pin : symbol.pins) {
        if (pin.partIndex == -1)
            commonPins.append(pin);
    }
    // The common block is left out when it would be empty, whereas the loop below writes a block
    // for each unit even if nothing is drawn in it, so the number of units stays equal to
    // partCount.
    if (!common.isEmpty() || !commonPins.isEmpty()) {
        out += QStringLiteral("    (symbol %1\n")
                   .arg(KicadFormat::quoted(name + QStringLiteral("_0_1")));
        out += common;
        out += generatePins(commonPins);
        out += QStringLiteral("    )\n");
    }

    for (int unit = 0; unit < symbol.partCount; ++unit) {
        out += QStringLiteral("    (symbol %1\n")
                   .arg(KicadFormat::quoted(QStringLiteral("%1_%2_1").arg(name).arg(unit + 1)));
        out += generateUnitGraphics(symbol, unit);
        // Pins keep their list order within the unit.
        QList<IrPin> pins;
        for (const IrPin &pin : symbol.pins) {
            if (pin.partIndex == unit)
                pins.append(pin);
        }
        out += generatePins(pins);
        out += QStringLiteral("    )\n");
    }
    return out;
}

// Writes every graphic whatever its part index, grouped by kind and with the texts last.
// generateUnitGraphics keeps the same order, so a new kind of graphic has to be added to both, and
// to drawingBounds if it is to count for the centring.
QString KicadSymbolText::generateGraphics(const SymbolIr &symbol) const
{
    QString out;
    for (const IrSymbolRectangle &element : symbol.rectangles)
        out += generateRectangle(element);
    for (const IrSymbolCircle &element : symbol.circles)
        out += generateCircle(element);
    for (const IrSymbolArc &element : symbol.arcs)
        out += generateArc(element);
    for (const IrSymbolEllipse &element : symbol.ellipses)
        out += generateEllipse(element);
    for (const IrSymbolPolyline &element : symbol.polygons)
        out += generatePolygon(element);
    for (const IrSymbolPolyline &element : symbol.polylines)
        out += generatePolyline(element);
    for (const IrSymbolPath &element : symbol.paths)
        out += generatePath(element);
    for (const IrSymbolText &element : symbol.texts)
        out += generateText(element);
    return out;
}

// Takes only elements whose part index equals the given unit. Common ones (-1) are therefore not
// repeated in the numbered units, where KiCad would draw them a second time on top of unit 0.
QString KicadSymbolText::generateUnitGraphics(const SymbolIr &symbol, int unit) const
{
    QString out;
    for (const IrSymbolRectangle &element : symbol.rectangles) {
        if (element.partIndex == unit)
            out += generateRectangle(element);
    }
    for (const IrSymbolCircle &element : symbol.circles) {
        if (element.partIndex == unit)
            out += generateCircle(element);
    }
    for (const IrSymbolArc &element : symbol.arcs) {
        if (element.partIndex == unit)
            out += generateArc(element);
    }
    for (const IrSymbolEllipse &element : symbol.ellipses) {
        if (element.partIndex == unit)
            out += generateEllipse(element);
    }
    for (const IrSymbolPolyline &element : symbol.polygons) {
        if (element.partIndex == unit)
            out += generatePolygon(element);
    }
    for (const IrSymbolPolyline &element : symbol.polylines) {
        if (element.partIndex == unit)
            out += generatePolyline(element);
    }
    for (const IrSymbolPath &element : symbol.paths) {
        if (element.partIndex == unit)
            out += generatePath(element);
    }
    for (const IrSymbolText &element : symbol.texts) {
        if (element.partIndex == unit)
            out += generateText(element);
    }
    return out;
}

QString KicadSymbolText::generatePins(const QList<IrPin> &pins) const
{
    QString out;
    // Only a size hint that avoids repeated growth; longer names merely cost another allocation.
    out.reserve(260 * pins.size()); // a pin is about 250 characters
    for (const IrPin &pin : pins)
        appendPin(out, pin);
    return out;
}

void KicadSymbolText::appendPin(QString &out, const IrPin &pin) const
{
    QString name = withoutBlanks(pin.name);
    const QString number = withoutBlanks(pin.designator);
    // A pin without a name shows its number in place of the name. The test comes after the blanks
    // are removed, so a name made of spaces counts as missing too.
    if (name.isEmpty())
        name = number;
    const int angle = pinAngle(pin.direction);
    double length = std::abs(pin.length);
    // Written as a negated comparison so that a length that is not a number is caught as well:
    // "length < 0.01" would be false for it. A length of 0.004, which two decimals would turn into
    // 0.00, becomes 2.54.
    if (!(length >= 0.01))
        length = 2.54;

    // The name is KiCad's own pin name, which moves with the pin; whether names are shown is
    // decided for the whole symbol (pin_names).
    out += QLatin1String("    (pin ");
    out += QLatin1String(pinTypeKeyword(pin.electricalType));
    out += QLatin1Char(' ');
    out += QLatin1String(pinStyleKeyword(pin));
    out += QLatin1String("\n      (at ");
    appendPoint(out, pin.x, pin.y);
    out += QLatin1Char(' ');
    KicadFormat::appendFixed(out, angle, 0);
    out += QLatin1String(")\n      (length ");
    KicadFormat::appendFixed(out, length, 2);
    out += QLatin1String(")\n      (name ");
    KicadFormat::appendQuoted(out, name);
    out += QLatin1String(" (effects (font (size 1.27 1.27) (thickness 0) )))\n      (number ");
    KicadFormat::appendQuoted(out, number);
    out += QLatin1String(" (effects (font (size 1.27 1.27) (thickness 0) )))\n    )\n");
}

// Writes one "(key x y)" line of a shape. The point is given in source coordinates, as appendPoint
// does the shifting.
void KicadSymbolText::appendPointLine(QString &out, QLatin1String key, double x, double y) const
{
    out += QLatin1String("      (");
    out += key;
    out += QLatin1Char(' ');
    appendPoint(out, x, y);
    out += QLatin1String(")\n");
}

QString KicadSymbolText::generateRectangle(const IrSymbolRectangle &rectangle) const
{
    QString out;
    out.reserve(200);
    out += QLatin1String("    (rectangle\n");
    appendPointLine(out, QLatin1String("start"), rectangle.x0, rectangle.y0);
    appendPointLine(out, QLatin1String("end"), rectangle.x1, rectangle.y1);
    appendShapeEnd(out, rectangle.strokeWidth, rectangle.filled, rectangle.fillColor);
    return out;
}

QString KicadSymbolText::generateCircle(const IrSymbolCircle &circle) const
{
    QString out;
    out.reserve(200);
    out += QLatin1String("    (circle\n");
    appendPointLine(out, QLatin1String("center"), circle.centerX, circle.centerY);
    out += QLatin1String("      (radius ");
    // A radius is a length and not a position, so the offset is not applied to it.
    KicadFormat::appendFixed(out, circle.radius, 2);
    out += QLatin1String(")\n");
    appendShapeEnd(out, circle.strokeWidth, circle.filled, circle.fillColor);
    return out;
}

// The arc is given by three points it passes through, so no radius, angle or direction has to be
// worked out; the mid point tells which of the two ways round from start to end is meant.
QString KicadSymbolText::generateArc(const IrSymbolArc &arc) const
{
    QString out;
    out.reserve(200);
    out += QLatin1String("    (arc\n");
    appendPointLine(out, QLatin1String("start"), arc.startX, arc.startY);
    appendPointLine(out, QLatin1String("mid"), arc.midX, arc.midY);
    appendPointLine(out, QLatin1String("end"), arc.endX, arc.endY);
    appendShapeEnd(out, arc.strokeWidth, arc.filled, arc.fillColor);
    return out;
}

QString KicadSymbolText::generateEllipse(const IrSymbolEllipse &ellipse) const
{
    // Radii less than 0.01 apart are treated as equal, and the shape is written as a true KiCad
    // circle with radiusX as its radius.
    if (std::abs(ellipse.radiusX - ellipse.radiusY) < 0.01) {
        IrSymbolCircle circle;
        circle.centerX = ellipse.centerX;
        circle.centerY = ellipse.centerY;
        circle.radius = ellipse.radiusX;
        circle.strokeWidth = ellipse.strokeWidth;
        circle.filled = ellipse.filled;
        circle.fillColor = ellipse.fillColor;
        return generateCircle(circle);
    }
    // KiCad has no ellipse: a closed polygon of 32 sides stands in for it.
    QString points = QStringLiteral("      (pts");
    // The factor 0.03125 is 1/32, so each step is a 32nd of a turn: i = 8 gives a quarter turn and
    // the point radiusY above the centre. The loop includes i = 32, a full turn, to come back to
    // the starting point and close the outline.
    for (int i = 0; i <= 32; ++i) {
        const double angle = i * 2.0 * M_PI * 0.03125;
        const double px = ellipse.centerX - m_offsetX + std::cos(angle) * ellipse.radiusX;
        const double py = std::sin(angle) * ellipse.radiusY + ellipse.centerY - m_offsetY;
        points += QStringLiteral(" (xy %1 %2)").arg(mmText(px), mmText(py));
    }
    points += QStringLiteral(")\n");

    QString out;
    out += QStringLiteral("    (polyline\n");
    out += points;
    appendShapeEnd(out, ellipse.strokeWidth, ellipse.filled, ellipse.fillColor);
    return out;
}

// Writes a polyline from source points and, when asked, closes it. No fill colour is passed on to
// appendShapeEnd, so a filled list is written with the "outline" fill.
QString KicadSymbolText::generatePointList(const QList<QPointF> &points, double strokeWidth,
                                           bool filled, bool close) const
{
    QString out;
    out.reserve(160 + points.size() * 22);
    out += QLatin1String("    (polyline\n      (pts");
    QString first;
    QString last;
    for (const QPointF &point : points) {
        QString xy;
        xy.reserve(24);
        xy += QLatin1String(" (xy ");
        appendPoint(xy, point.x(), point.y());
        xy += QLatin1Char(')');
        // Compares the written text and not the raw numbers, so points that differ only below the
        // second decimal, such as x = 1.001 and x = 1.004 at the same y, merge into one. Only
        // neighbours are compared; an outline may pass through the same point again later.
        if (xy == last)
            continue; // the same point once written: a zero-length piece
        if (first.isEmpty())
            first = xy;
        out += xy;
        last = xy;
    }
    // A list that already ends where it began is not closed twice, and one whose points all merged
    // into a single point gets no second copy.
    if (close && last != first)
        out += first;
    out += QLatin1String(")\n");
    appendShapeEnd(out, strokeWidth, filled);
    return out;
}

QString KicadSymbolText::generatePolygon(const IrSymbolPolyline &polygon) const
{
    // Fewer than two points make no line, so nothing is written for the shape.
    if (polygon.points.size() < 2)
        return QString();
    return generatePointList(polygon.points, polygon.strokeWidth, polygon.filled, true);
}

QString KicadSymbolText::generatePolyline(const IrSymbolPolyline &polyline) const
{
    if (polyline.points.size() < 2)
        return QString();
    // The fill flag also serves as the close flag: a filled polyline is closed back to its first
    // point, an unfilled one stays open.
    return generatePointList(polyline.points, polyline.strokeWidth, polyline.filled,
                             polyline.filled);
}

QString KicadSymbolText::generatePath(const IrSymbolPath &path) const
{
    // A path without points is written as an unfilled polyline with a single point at 0 0, which
    // does not go through the offset.
    if (path.points.isEmpty())
        return CORVANE_FOR_DATA(QStringLiteral("    (polyline (pts (xy 0 0))\n"
                                               "      (stroke (width 0.127) (type default))\n"
                                               "      (fill (type none))\n"
                                               "    )\n"));
    // Never closed here, even when filled: the outline closes only if the path's own points return
    // to the start.
    return generatePointList(path.points, path.strokeWidth, path.filled, false);
}

QString KicadSymbolText::generateText(const IrSymbolText &text) const
{
    QString content = text.text;
    // Trimming serves only this test; a text with visible characters keeps its outer blanks. "~"
    // is KiCad's sign for an empty text.
    if (content.trimmed().isEmpty())
        content = QStringLiteral("~");
    // A zero, negative or not-a-number size falls back to 1.27, the size also used for the pin
    // texts and the properties.
    const double size = text.fontSize > 0.0 ? text.fontSize : 1.27;
    QString style;
    if (text.bold && text.italic)
        style = CORVANE_FOR_DATA(QStringLiteral(" bold italic"));
    else if (text.bold)
        style = QStringLiteral(" bold");
    else if (text.italic)
        style = QStringLiteral(" italic");

    QString out;
    out += QStringLiteral("    (text\n");
    // Quoted directly and not through escapeString, so line breaks and tabs in a drawn text are
    // handed to KicadFormat::quoted as they are.
    out += QStringLiteral("      %1\n").arg(KicadFormat::quoted(content));
    out += QStringLiteral("      (at %1 %2 %3)\n")
               .arg(x(text.x), y(text.y), degrees(textAngle(text.rotation)));
    // The one font size serves as both height and width. The style words bring their own leading
    // blank, so a plain text leaves nothing between the thickness and the closing parenthesis.
    out += QStringLiteral("      (effects (font (size %1 %2) (thickness 0.1)%3) %4)\n")
               .arg(mmText(size), mmText(size), style,
                    text.visible ? QString() : QStringLiteral("hide"));
    out += QStringLiteral("    )\n");
    return out;
}

} // namespace Corvane
