/*
 * Turns symbols into one OrCAD Capture XML library that is always written whole. The single-symbol
 * and list entry points lead to exportSymbolLibraryFrom, which takes the symbols one by one, tests
 * each for non-finite numbers and then with validateSymbol, and passes the accepted ones to
 * writePackage. checkSymbol runs the same two tests in the same order without writing. Coordinates
 * come in as millimetres and leave as whole mils, with y growing upwards. The set of names seen
 * and the message list carry over from symbol to symbol, so of two clashing names the later one is
 * refused.
 */
#include "export/package/ExporterOrcadSymbol.h"

#include "core/i18n/WriterMessages.h"
#include "export/ascii/AsciiSpool.h"
#include "export/core/DesignatorPrefix.h"
#include "export/core/IrNumberCheck.h"
#include "utils/UnshownText.h"

#include <QBuffer>
#include <QSet>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// Used in both directions: mils() multiplies by it, and symbolBounds divides by it to bring pin
// vectors back to millimetres.
constexpr double kOrcadMilsPerMm = 39.37007874015748;

// Takes millimetres and gives the rounded whole mils as text, so 2.54 becomes "100".
QString milText(double millimetres)
{
    return QString::number(ExporterOrcadSymbol::mils(millimetres));
}

// An element with one attribute-only child "Defn".
void writeDefn(QXmlStreamWriter &xml, const QList<QPair<QString, QString>> &attributes)
{
    // The empty element stays open for attributes until the next element is written, so the
    // attributes must follow at once, in the order of the list.
    xml.writeEmptyElement(QStringLiteral("Defn"));
    for (const auto &attribute : attributes)
        xml.writeAttribute(attribute.first, attribute.second);
}

// Writes an element whose only content is its Defn child, the form that most records of this
// format take here.
void writeWrapped(QXmlStreamWriter &xml, const QString &element,
                  const QList<QPair<QString, QString>> &attributes)
{
    xml.writeStartElement(element);
    writeDefn(xml, attributes);
    xml.writeEndElement();
}

// One font for the library default and for each displayed property, built on first use and shared
// after that.
const QList<QPair<QString, QString>> &fontAttributes()
{
    static const QList<QPair<QString, QString>> font{
        {"escapement", "0"}, {"height", "-9"},     {"index", "0"},    {"italic", "0"},
        {"name", "Arial"},   {"orientation", "0"}, {"weight", "400"}, {"width", "4"}};
    return font;
}

// Takes millimetres and rounds each end on its own. Equal points round to equal mils, so lines
// that share a corner still meet after rounding.
void writeLine(QXmlStreamWriter &xml, const QPointF &from, const QPointF &to)
{
    writeWrapped(xml, QStringLiteral("Line"),
                 {{"lineStyle", "0"},
                  {"lineWidth", "0"},
                  {"x1", milText(from.x())},
                  {"x2", milText(to.x())},
                  {"y1", milText(from.y())},
                  {"y2", milText(to.y())}});
}

// Unlike writeLine, this takes a position already in mils, so the caller converts first.
void writeDisplayProp(QXmlStreamWriter &xml, const QString &name, qint64 x, qint64 y)
{
    xml.writeStartElement(QStringLiteral("SymbolDisplayProp"));
    writeDefn(xml, {{"locX", QString::number(x)},
                    {"locY", QString::number(y)},
                    {"name", name},
                    {"rotation", "0"},
                    {"textJustification", "1"}});
    writeWrapped(xml, QStringLiteral("PropFont"), fontAttributes());
    writeWrapped(xml, QStringLiteral("PropColor"), {{"val", "48"}});
    writeWrapped(xml, QStringLiteral("PropDispType"), {{"ValueIfValueExist", "0"}, {"val", "1"}});
    xml.writeEndElement();
}

// The document up to the first package: the library element, its name and default values.
void writeLibraryStart(QXmlStreamWriter &xml, const QString &name)
{
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("Lib"));
    xml.writeAttribute(QStringLiteral("xmlns:xsd"),
                       QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    xml.writeAttribute(QStringLiteral("xmlns:xsi"),
                       QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    xml.writeAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), QStringLiteral("olb.xsd"));
    writeDefn(xml, {{"name", name}});
    xml.writeStartElement(QStringLiteral("DefaultValues"));
    writeDefn(xml, {});
    writeWrapped(xml, QStringLiteral("DefaultFont"), fontAttributes());
    writeWrapped(xml, QStringLiteral("DefaultPartFieldMapping"),
                 {{"index", "8"}, {"val", "PCB Footprint"}});
    // Only DefaultValues is closed here. Lib stays open for the packages, and
    // exportSymbolLibraryFrom closes it after the last one.
    xml.writeEndElement(); // DefaultValues
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// False for NaN and for either infinity in either coordinate.
bool finitePoint(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// Whether `symbol` can be written into a library whose names so far (case-folded) are `seen`;
// adds its name to `seen` and its warnings, or the refusal that stops the library, to
// `messages`. Shared by the writer and the check, so both give one answer.
bool validateSymbol(const SymbolIr &symbol, QSet<QString> &seen, QStringList &messages)
{
    // writePackage trims in the same way, so the name tested here is the name that gets written. A
    // name of spaces alone counts as empty.
    const QString name = symbol.name.trimmed();
    if (name.isEmpty()) {
        messages << OrcadMessages::text(
            QT_TRANSLATE_NOOP("OrcadMessages", "OrCAD Capture XML 符号名称为空"));
        return false;
    }
    // Names that differ only in case clash: after "LM358", a symbol called "lm358" is refused. The
    // message shows the name in its own case.
    const QString folded = name.toCaseFolded();
    if (seen.contains(folded)) {
        messages << OrcadMessages::text(
                        QT_TRANSLATE_NOOP("OrcadMessages", "OrCAD Capture XML 符号名称冲突：%1"))
                        .arg(name);
        return false;
    }
    seen.insert(folded);
    for (const IrPin &pin : symbol.pins) {
        // The finite test on the length is needed beside the sign test, because NaN < 0.0 is false
        // and would pass. A length of zero is accepted.
        if (!finitePoint(pin.x, pin.y) || !std::isfinite(pin.length) || pin.length < 0.0 ||
            pin.name.isEmpty() || pin.designator.isEmpty()) {
            messages << OrcadMessages::text(
                            QT_TRANSLATE_NOOP("OrcadMessages",
                                              "OrCAD Capture XML 符号 %1 存在非法引脚字段：%2"))
                            .arg(name, pin.name);
            return false;
        }
    }
    // One shape of these kinds refuses the whole symbol, because writePackage draws only
    // rectangles, polylines and pins and would otherwise drop it without a word.
    if (!symbol.ellipses.isEmpty() || !symbol.arcs.isEmpty() || !symbol.pies.isEmpty() ||
        !symbol.ellipticalArcs.isEmpty() || !symbol.paths.isEmpty() || !symbol.beziers.isEmpty() ||
        !symbol.textFrames.isEmpty() || !symbol.images.isEmpty() || !symbol.circles.isEmpty() ||
        !symbol.texts.isEmpty()) {
        messages << OrcadMessages::text(
                        QT_TRANSLATE_NOOP(
                            "OrcadMessages",
                            "OrCAD Capture XML 符号 %1 含当前 writer 未实现的图元，已拒绝静默丢失"))
                        .arg(name);
        return false;
    }
    for (const IrSymbolPolyline &polyline : symbol.polylines) {
        if (polyline.points.size() < 2) {
            messages << OrcadMessages::text(
                            QT_TRANSLATE_NOOP("OrcadMessages",
                                              "OrCAD Capture XML 符号 %1 的折线点数不足"))
                            .arg(name);
            return false;
        }
        // The note is added once per polyline, so a symbol with three of them gives three equal
        // notes. It does not stop the symbol.
        messages << OrcadMessages::text(
                        QT_TRANSLATE_NOOP("OrcadMessages",
                                          "OrCAD Capture XML 符号 %1 的折线当前降级为线段"))
                        .arg(name);
    }
    // Tested after the polylines, so a symbol with both kinds has its polyline notes ahead of this
    // refusal.
    if (!symbol.polygons.isEmpty()) {
        messages << OrcadMessages::text(
                        QT_TRANSLATE_NOOP(
                            "OrcadMessages",
                            "OrCAD Capture XML 暂不写入多边形填充，符号 %1 已拒绝导出"))
                        .arg(name);
        return false;
    }
    return true;
}

} // namespace

// Rounds to the nearest mil, halves away from zero, by shifting half a unit outwards before the
// cast cuts off the fraction: 0.3 mm is 11.81, becomes 12.31 and gives 12, and -0.3 mm gives -12.
// The value must be finite and fit the integer type, as the cast is undefined otherwise.
qint64 ExporterOrcadSymbol::mils(double millimetres)
{
    const double value = millimetres * kOrcadMilsPerMm;
    return static_cast<qint64>(value >= 0.0 ? value + 0.5 : value - 0.5);
}

// The vector, in mils, from the body end of a pin to its hot point, so callers subtract it from
// the hot point to find the body end. Up is positive y. A pin of 2.54 mm pointing Left gives
// (-100, 0).
QPoint ExporterOrcadSymbol::pinVector(const IrPin &pin)
{
    const int length = static_cast<int>(mils(pin.length));
    switch (pin.direction) {
    case IrPinDirection::Right:
        return QPoint(length, 0);
    case IrPinDirection::Left:
        return QPoint(-length, 0);
    case IrPinDirection::Up:
        return QPoint(0, length);
    case IrPinDirection::Down:
        return QPoint(0, -length);
    }
    // Reached only by a direction value outside the four cases; the pin then starts at its hot
    // point.
    return QPoint(0, 0);
}

// The box in millimetres around rectangles, both ends of each pin, and polyline and polygon
// points. As y grows upwards, top() of the result is the smallest y, the lower edge of the
// drawing, and bottom() is the largest.
QRectF ExporterOrcadSymbol::symbolBounds(const SymbolIr &symbol)
{
    // The limits start reversed so that the first point added replaces all four. lowest() is
    // needed for the maxima, as min() of a double is the smallest positive value.
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = std::numeric_limits<double>::lowest();
    double bottom = right;
    bool any = false;
    const auto add = [&](double x, double y) {
        // A point that is not finite is left out and does not set `any`, so a symbol with no other
        // points still gets the default box.
        if (!finitePoint(x, y))
            return;
        any = true;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    for (const IrSymbolRectangle &rectangle : symbol.rectangles) {
        add(rectangle.x0, rectangle.y0);
        add(rectangle.x1, rectangle.y1);
    }
    for (const IrPin &pin : symbol.pins) {
        const QPoint vector = pinVector(pin);
        add(pin.x, pin.y);
        // The body end is found from the vector in whole mils, the one writePackage uses: for a
        // Right pin at x = 0 of length 2.54 mm it is 0 - 100 / 39.37, or -2.54.
        add(pin.x - vector.x() / kOrcadMilsPerMm, pin.y - vector.y() / kOrcadMilsPerMm);
    }
    // Symbols that validateSymbol has passed have no polygons, so for them the second list adds
    // nothing.
    for (const QList<IrSymbolPolyline> *lists : {&symbol.polylines, &symbol.polygons}) {
        for (const IrSymbolPolyline &polyline : *lists) {
            for (const QPointF &point : polyline.points)
                add(point.x(), point.y());
        }
    }
    // With no points the limits are still reversed, so a 2.54 mm square around the origin stands
    // in, written as -50 to 50 mils on both axes.
    if (!any)
        return QRectF(-1.27, -1.27, 2.54, 2.54);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The numbers do not follow the order of the cases, so keep each pair as it is. Types without a
// case of their own are written as 4.
int ExporterOrcadSymbol::pinType(IrPinElectricalType type)
{
    switch (type) {
    case IrPinElectricalType::Input:
        return 0;
    case IrPinElectricalType::Output:
        return 1;
    case IrPinElectricalType::Bidirectional:
        return 2;
    case IrPinElectricalType::OpenCollector:
        return 3;
    case IrPinElectricalType::OpenEmitter:
        return 6;
    case IrPinElectricalType::Power:
        return 5;
    default:
        return 4;
    }
}

// The symbol's name serves as the library name too, and the empty description makes it the name
// written on the Lib element.
bool ExporterOrcadSymbol::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    return exportSymbolLibrary({symbol}, symbol.name, filePath, false, false, QString());
}

// Writes one complete Package element into the open Lib. The symbol must have passed
// validateSymbol, since nothing is tested here. Each pin is written twice, as a drawn pin in
// NormalView and as a number in PhysicalPart, and the two are tied by position.
void ExporterOrcadSymbol::writePackage(QXmlStreamWriter &xml, const SymbolIr &symbol)
{
    const QString name = symbol.name.trimmed();
    const QRectF box = symbolBounds(symbol);
    xml.writeStartElement(QStringLiteral("Package"));
    writeDefn(xml, {{"alphabeticNumbering", "1"},
                    {"isHomogeneous", symbol.partCount <= 1 ? "1" : "0"},
                    {"name", name},
                    {"pcbFootprint", symbol.footprintName},
                    {"pcbLib", QString()},
                    {"refdesPrefix", designatorPrefix(symbol.designatorPrefix)}});
    xml.writeStartElement(QStringLiteral("LibPart"));
    writeDefn(xml, {{"CellName", name}});
    xml.writeStartElement(QStringLiteral("NormalView"));
    writeDefn(xml, {{"suffix", ".Normal"}});
    // bottom() is the largest y, so the reference sits 2.54 mm above the drawing and the value the
    // same distance below it. For a box from y = 0 to 2.54 they land at 200 and -100 mils.
    writeDisplayProp(xml, CORVANE_FOR_DATA(QStringLiteral("Part Reference")),
                     mils(box.center().x()), mils(box.bottom() + 2.54));
    writeDisplayProp(xml, QStringLiteral("Value"), mils(box.center().x()), mils(box.top() - 2.54));
    writeWrapped(xml, QStringLiteral("SymbolBBox"),
                 {{"x1", milText(box.left())},
                  {"x2", milText(box.right())},
                  {"y1", milText(box.top())},
                  {"y2", milText(box.bottom())}});
    writeWrapped(xml, QStringLiteral("IsPinNumbersVisible"), {{"val", "1"}});
    writeWrapped(xml, QStringLiteral("IsPinNamesVisible"), {{"val", "1"}});
    writeWrapped(xml, QStringLiteral("PartValue"), {{"name", name}});
    writeWrapped(xml, QStringLiteral("Reference"),
                 {{"name", designatorPrefix(symbol.designatorPrefix)}});
    for (const IrSymbolRectangle &r : symbol.rectangles) {
        // The corners go round the outline, so neighbours in the array share a side; the modulo
        // joins the last corner to the first and closes it.
        const QPointF corners[] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
        for (int i = 0; i < 4; ++i)
            writeLine(xml, corners[i], corners[(i + 1) % 4]);
    }
    for (const IrSymbolPolyline &polyline : symbol.polylines) {
        // Starts at 1 because each line joins a point to the one before it: four points give three
        // lines, and no closing line is added.
        for (qsizetype i = 1; i < polyline.points.size(); ++i)
            writeLine(xml, polyline.points.at(i - 1), polyline.points.at(i));
    }
    for (qsizetype i = 0; i < symbol.pins.size(); ++i) {
        const IrPin &pin = symbol.pins.at(i);
        const QPoint vector = pinVector(pin);
        // The hot point is rounded first and the whole-mil vector is taken from the result, so the
        // written length is exactly the rounded pin length. For a Right pin at x = 2.54 mm of that
        // length, hotptX is 100 and startX is 0.
        const qint64 hotX = mils(pin.x);
        const qint64 hotY = mils(pin.y);
        // The record's point is where a wire connects: the hot point. The pin line starts one
        // length back towards the body.
        writeWrapped(xml, QStringLiteral("SymbolPinScalar"),
                     {{"hotptX", QString::number(hotX)},
                      {"hotptY", QString::number(hotY)},
                      {"name", pin.name},
                      {"position", QString::number(i)},
                      {"startX", QString::number(hotX - vector.x())},
                      {"startY", QString::number(hotY - vector.y())},
                      {"type", QString::number(pinType(pin.electricalType))},
                      {"visible", flag(pin.showName)}});
        writeWrapped(xml, QStringLiteral("IsLong"), {{"val", "0"}});
        writeWrapped(xml, QStringLiteral("IsClock"), {{"val", flag(pin.clock || pin.sourceClock)}});
        writeWrapped(xml, QStringLiteral("IsDot"), {{"val", flag(pin.inverted || pin.sourceDot)}});
        writeWrapped(xml, QStringLiteral("IsLeftPointing"),
                     {{"val", flag(pin.direction == IrPinDirection::Left)}});
        writeWrapped(xml, QStringLiteral("IsRightPointing"),
                     {{"val", flag(pin.direction == IrPinDirection::Right)}});
        writeWrapped(xml, QStringLiteral("IsNetStyle"), {{"val", "0"}});
        writeWrapped(xml, QStringLiteral("IsNoConnect"), {{"val", flag(pin.decoration == 11)}});
        writeWrapped(xml, QStringLiteral("IsGlobal"), {{"val", "0"}});
        writeWrapped(xml, QStringLiteral("IsNumberVisible"), {{"val", flag(pin.showDesignator)}});
    }
    xml.writeEndElement(); // NormalView
    xml.writeEndElement(); // LibPart
    xml.writeStartElement(QStringLiteral("PhysicalPart"));
    writeDefn(xml, {});
    // Must run over the pins in the same order as the loop above, because `position` is the only
    // link from a designator to its drawn pin.
    for (qsizetype i = 0; i < symbol.pins.size(); ++i)
        writeWrapped(xml, QStringLiteral("PinNumber"),
                     {{"number", symbol.pins.at(i).designator}, {"position", QString::number(i)}});
    xml.writeEndElement(); // PhysicalPart
    xml.writeEndElement(); // Package
}

// Answers as an export of a library of this symbol alone would. The set of names starts empty, so
// no name clash can arise, and the notes hold the warnings as well as any refusal.
PartCheck ExporterOrcadSymbol::checkSymbol(const SymbolIr &symbol) const
{
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("OrCAD"), symbol);
        !refusal.isEmpty())
        return PartCheck{false, {refusal}};
    PartCheck check;
    QSet<QString> seen;
    check.accepted = validateSymbol(symbol, seen, check.notes);
    return check;
}

bool ExporterOrcadSymbol::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                              const QString &libraryName, const QString &outputPath,
                                              bool appendMode, bool updateMode,
                                              const QString &libraryDescription)
{
    // The callback refers to the caller's list without copying it and hands out one symbol per
    // call.
    return exportSymbolLibraryFrom(
        symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, outputPath,
        appendMode, updateMode, libraryDescription);
}

// Messages gathered here describe this call only. Callers must be ready for symbolAt to be called
// for symbols after a refused one, and for a false result with warnings listed ahead of the
// refusal.
bool ExporterOrcadSymbol::exportSymbolLibraryFrom(
    qsizetype count, const std::function<SymbolIr(qsizetype)> &symbolAt, const QString &libraryName,
    const QString &outputPath, bool appendMode, bool updateMode, const QString &libraryDescription)
{
    m_messages.clear();
    if (appendMode || updateMode) {
        // A symbol of numbers that are not finite is the first reason given, as for a new
        // library.
        for (qsizetype i = 0; i < count; ++i) {
            const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("OrCAD"), symbolAt(i));
            if (!refusal.isEmpty()) {
                m_messages.append(refusal);
                return false;
            }
        }
        m_messages << OrcadMessages::text(
                          QT_TRANSLATE_NOOP(
                              "OrcadMessages",
                              "OrCAD Capture XML 当前只支持完整重写，不支持追加或更新：%1"))
                          .arg(outputPath);
        return false;
    }
    if (count == 0) {
        m_messages << OrcadMessages::text(
            QT_TRANSLATE_NOOP("OrcadMessages", "OrCAD Capture XML 没有可导出的符号"));
        return false;
    }

    // The library is set aside (in memory, then in a temporary file) while the symbols are
    // taken one at a time, and copied to the output only once every symbol has passed, so a
    // refused library never opens the output. After a refusal the rest are still read: a number
    // that is not finite anywhere in the library is the one reason given, as it is checked
    // before everything else.
    AsciiSpool spool;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The writer keeps this buffer as its device for the whole document, so its open elements and
    // indentation carry on while the bytes already written are moved to the spool.
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    const auto setAside = [&spool, &buffer] {
        spool.append(buffer.data());
        buffer.buffer().resize(0); // keeps its capacity for the next symbol
        // Emptying the buffer does not move the write position; without this the next symbol would
        // be written at the old offset, after a gap.
        buffer.seek(0);
    };
    // The start is not set aside by itself: it stays in the buffer and reaches the spool with the
    // first package, or with the closing tags.
    writeLibraryStart(xml, libraryDescription.isEmpty() ? libraryName : libraryDescription);
    QSet<QString> seen; // the names so far, for the clash check
    bool refused = false;
    for (qsizetype i = 0; i < count; ++i) {
        // Comes before the symbol is fetched, so one that is left out is neither tested nor enters
        // its name in `seen`.
        if (symbolLeftOut(i))
            continue;
        const SymbolIr symbol = symbolAt(i);
        if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("OrCAD"), symbol);
            !refusal.isEmpty()) {
            // Assigned, not appended, so that earlier warnings and an earlier refusal give way to
            // this single reason.
            m_messages = QStringList{refusal};
            return false;
        }
        // Once one symbol is refused, the later ones get only the finite test above, so they add
        // no messages of their own.
        if (refused)
            continue;
        if (!validateSymbol(symbol, seen, m_messages)) {
            refused = true;
            continue;
        }
        writePackage(xml, symbol);
        setAside();
    }
    if (refused)
        return false;
    xml.writeEndElement(); // Lib
    xml.writeEndDocument();
    // Needed once more after the end of the document, or the closing tags would stay in the buffer
    // and miss the file.
    setAside();
    const QString ioMessage = OrcadMessages::text(
        QT_TRANSLATE_NOOP("OrcadMessages", "OrCAD Capture XML 写入过程中发生错误：%1"));
    // Asked before the output is touched: an error of the writer or of the spool means the text
    // set aside is incomplete and must not be copied.
    if (xml.hasError() || spool.failed()) {
        m_messages << ioMessage.arg(outputPath);
        return false;
    }
    // Both texts are passed with their %1 still in place; the arg() call above filled in a copy
    // and left ioMessage unchanged.
    return writeSpooledFile(outputPath, {&spool}, false,
                            OrcadMessages::text(QT_TRANSLATE_NOOP(
                                "OrcadMessages", "OrCAD Capture XML 无法写入文件：%1")),
                            ioMessage, m_messages);
}

} // namespace Corvane
