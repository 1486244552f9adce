// The pin, graphic and image records of a .SchLib Data stream, the PinFrac stream of the
// pins' fractions and the Storage stream of embedded pictures.
#include "core/i18n/WriterMessages.h"
#include "export/altium/AltiumSchConversion.h"
#include "export/altium/AltiumSchLibWriter.h"
#include "export/altium/AltiumStreamWriter.h"
#include "utils/UnshownText.h"

#include <QSet>

#include <charconv>
#include <cmath>

namespace Corvane {

namespace {

constexpr double kRecordMillimetresPerPoint = 0.35277777777777775; // 25.4 / 72

// Internal units as whole 10-mil units (toward zero) and the rest, with the sign of the
// value, as every text coordinate: whole * 100000 + rest gives the value back.
struct PinUnits
{
    // Narrowing to 16 bits loses nothing: the largest qint32 divided by 100000 is 21474, well
    // inside the qint16 range.
    qint16 whole = 0;
    // Lies between -99999 and 99999 and never has the opposite sign to the value it was cut from.
    qint32 rest = 0;
};

// Integer division cuts toward zero, so 1234567 gives whole 12 and rest 34567, and -250000 gives
// whole -2 and rest -50000. writeSchPin puts the whole part into the pin record and the rest into
// the PinFrac entry.
PinUnits pinUnits(qint32 value)
{
    const qint32 whole = value / 100000;
    return {static_cast<qint16>(static_cast<quint16>(whole & 0xFFFF)), value - whole * 100000};
}

// A false flag leaves the key out altogether; no "F" is written.
void putRecordFlag(AltiumProperties &map, const QString &key, bool value)
{
    if (value)
        map.insert(key, "T");
}

// A zero is expressed by the missing key, so callers use this only where absence and zero may mean
// the same. Fields that must appear even as 0 are inserted directly.
void putNonZero(AltiumProperties &map, const QString &key, qint32 value)
{
    if (value != 0)
        map.insert(key, qint64(value));
}

void putArea(AltiumProperties &map, qint32 areaColor)
{
    // kSchNoFill marks a shape without a fill color and produces no key. The cast to quint32 keeps
    // a color with its top bit set from being written as a negative number.
    if (areaColor != kSchNoFill)
        map.insert("AreaColor", qint64(quint32(areaColor)));
}

// Two corners (or the two ends of a line) in whole units and fractions.
void setSchBox(AltiumProperties &map, QPoint location, QPoint corner)
{
    // Both points are split the same way, so 1234567 becomes 12 under the key and 34567 under its
    // _Frac key.
    AltiumSchLibWriter::setSchCoordinate(map, QStringLiteral("Location.X"), location.x());
    AltiumSchLibWriter::setSchCoordinate(map, QStringLiteral("Location.Y"), location.y());
    AltiumSchLibWriter::setSchCoordinate(map, QStringLiteral("Corner.X"), corner.x());
    AltiumSchLibWriter::setSchCoordinate(map, QStringLiteral("Corner.Y"), corner.y());
}

QString angleText(double degrees)
{
    // Fixed notation with three decimals, so 90 becomes "90.000" and no exponent can appear.
    return QString::number(degrees, 'f', 3);
}

QByteArray zlibCompress(const QByteArray &bytes)
{
    // qCompress puts four bytes of uncompressed length before the zlib stream; dropping them
    // leaves the bare stream. If compression fails, the result is empty, which
    // appendSchImageEntries tests for.
    return qCompress(bytes, 9).mid(4); // without Qt's length prefix
}

} // namespace

// Display mode 0 (byte 5): the mode every record of the component is drawn in.
void AltiumSchLibWriter::writeSchPin(AltiumStreamWriter &out, const SchPin &pin)
{
    // The pin is a binary record with fields at fixed positions, unlike the key and value records
    // below. Adding, dropping or reordering a write here shifts everything after it.
    out.beginBlock(1);
    out.writeInt32(2);
    out.writeByte(0);
    // The id is stored in 16 bits, so a value of -1 would appear as 0xFFFF.
    out.writeUInt16(static_cast<quint16>(
        normalizeOwnerPartId(pin.ownerPartId, QT_TRANSLATE_NOOP("AltiumMessages", "引脚"))));
    out.writeByte(0);
    out.writeByte(pin.symbolInnerEdge);
    out.writeByte(pin.symbolOuterEdge);
    out.writeByte(pin.symbolInside);
    out.writeByte(pin.symbolOutside);
    out.writeByte(0);
    out.writeByte(1);
    out.writeByte(pin.electricalType);
    // The low two bits hold the orientation (0 to 3) and the mask keeps larger values out of the
    // flag bits. A visible pin with orientation 1 that shows its name and designator gives 1 + 8 +
    // 16 = 25.
    quint8 flags = pin.orientation & 3;
    if (pin.isHidden)
        flags |= 4;
    if (pin.showName)
        flags |= 8;
    if (pin.showDesignator)
        flags |= 16;
    out.writeByte(flags);
    const PinUnits length = pinUnits(pin.length);
    const PinUnits x = pinUnits(pin.location.x());
    const PinUnits y = pinUnits(pin.location.y());
    // These three hold whole 10-mil units only. What is cut off here must reach the PinFrac entry
    // below, otherwise the pin would shift by up to just under 10 mil.
    out.writeInt16(length.whole);
    out.writeInt16(x.whole);
    out.writeInt16(y.whole);
    out.writeUInt32(pin.color);
    out.writePascalString(pin.name);
    out.writePascalString(pin.designator);
    out.writeZeros(3);
    out.endBlock();
    // The binary layout has no key for the index, but the pin still uses up one number of the
    // counter shared with the other records.
    ++m_indexInSheetCounter;

    // The rest of the place and the length goes into the component's PinFrac stream, under
    // the pin's position among the pins of the Data stream (from 0): three 32-bit numbers
    // (x, y, length), compressed.
    if (x.rest != 0 || y.rest != 0 || length.rest != 0) {
        // All three numbers are written even if just one is non-zero, so the uncompressed body is
        // always 12 bytes. A pin at x = 1234567 with y and length on whole steps gives 34567, 0,
        // 0.
        QByteArray rest;
        AltiumStreamWriter fractions(rest);
        fractions.writeInt32(x.rest);
        fractions.writeInt32(y.rest);
        fractions.writeInt32(length.rest);
        const QByteArray data = zlibCompress(rest);
        // The key is the pin's position as decimal text: the third pin has the key "2". It is read
        // before m_pinsWritten is raised at the end of the method.
        const QByteArray key = QByteArray::number(m_pinsWritten);
        QByteArray entry;
        AltiumStreamWriter body(entry);
        body.writeByte(0xD0);
        body.writeByte(static_cast<quint8>(key.size()));
        body.writeBytes(key);
        // The length is that of the compressed bytes, not of the 12 bytes they hold.
        body.writeInt32(static_cast<qint32>(data.size()));
        body.writeBytes(data);
        // Entries are only gathered here; writeSchPinFractions puts them into a stream, so it has
        // to run after the last pin of the component and before the list is emptied for the next
        // one.
        m_pinFractions.append(entry);
    }
    // Counts pins without a fraction too. Moving this into the block above would give later
    // entries the wrong pin number.
    ++m_pinsWritten;
}

// A header record that counts the entries, then each entry in a block of flag 1, laid out as
// the entries of the picture storage.
QByteArray AltiumSchLibWriter::writeSchPinFractions() const
{
    QByteArray bytes;
    AltiumStreamWriter out(bytes);
    // Weight is the number of entries, not of pins: five pins of which two lie off the grid give a
    // Weight of 2. With no entries the result is the header alone.
    encodePcbRecord(out, {{QStringLiteral("HEADER"), QStringLiteral("PinFrac")},
                          {QStringLiteral("Weight"), QString::number(m_pinFractions.size())}});
    for (const QByteArray &entry : m_pinFractions) {
        out.beginBlock(1);
        out.writeBytes(entry);
        out.endBlock();
    }
    return bytes;
}

// Whole 10-mil units with the rest in internal units, as every other coordinate: cutting
// vertices to 10 mil would move the drawing against the pins and rectangles.
void AltiumSchLibWriter::setSchVertices(AltiumProperties &map, const QList<QPointF> &vertices)
{
    // The count includes vertices at zero, whose X and Y keys are left out below, so the number of
    // keys cannot stand in for it.
    map.insert("LocationCount", qint64(vertices.size()));
    for (qsizetype i = 0; i < vertices.size(); ++i) {
        char digits[24];
        // The keys are numbered from 1. The view points into the buffer of this round of the loop,
        // and 24 characters are enough for the digits of a 64-bit index.
        const QLatin1StringView n(digits, std::to_chars(digits, std::end(digits), i + 1).ptr);
        const QPointF v = vertices.at(i);
        const auto put = [&](const char *axis, double tenths) {
            // Vertices come in tenths of a mil, each worth 1000 internal units, and anything finer
            // is cut toward zero. For the first vertex, x = 1234.7 becomes 1234000 units, written
            // as X1 = 12 and X1_Frac = 34000; -1234.7 gives -12 and -34000.
            const qint64 units = static_cast<qint64>(std::trunc(tenths)) * 1000;
            const qint64 whole = units / 100000;
            const qint64 frac = units - whole * 100000;
            // The two parts are left out independently: 500 tenths are 500000 units and give only
            // X1 = 5, while 50 tenths are 50000 units and give only X1_Frac = 50000.
            if (whole != 0)
                map.insert({axis, n}, whole);
            if (frac != 0)
                map.insert({axis, n, "_Frac"}, frac);
        };
        put("X", v.x());
        put("Y", v.y());
    }
}

void AltiumSchLibWriter::writeSchIeeeSymbol(AltiumStreamWriter &out, const SchIeeeSymbol &s)
{
    AltiumProperties map;
    map.insert("RECORD", "3");
    setSchCommonFields(map, s.ownerPartId);
    map.insert("Symbol", qint64(s.symbol));
    setSchCoordinate(map, QStringLiteral("Location.X"), s.location.x());
    setSchCoordinate(map, QStringLiteral("Location.Y"), s.location.y());
    // A scale factor of zero or less is written as 1.
    map.insert("ScaleFactor", qint64(std::max(s.scaleFactor, 1)));
    putNonZero(map, QStringLiteral("Orientation"), s.orientation);
    // A negative width becomes 0, and unlike in most shapes below the key is written even then.
    map.insert("LineWidth", qint64(std::max(s.lineWidth, 0)));
    putRecordFlag(map, QStringLiteral("Mirror"), s.isMirrored);
    setSchIntProperty(map, QStringLiteral("Color"), s.color);
    encodePcbRecord(out, map);
}

// Turns a text's font settings into an id of the font table. A font name, a usable size or an id
// below 1 leads to addFont, which finds or registers the entry; otherwise the given id is used and
// bold and italic are ignored. Labels and text frames share it.
qint32 AltiumSchLibWriter::labelFontId(const QString &fontName, double fontSize, bool bold,
                                       bool italic, qint32 fontId)
{
    const bool valid = std::isfinite(fontSize) && fontSize > 0.0;
    if (!fontName.isEmpty() || valid || fontId < 1) {
        // Millimetres become whole points, at least 1: 2.54 mm is 7.2 points and gives 7, and 0.1
        // mm rounds to 0 and is raised to 1. Without a usable size the font gets 10 points.
        const qint32 size =
            valid ? std::max<qint32>(
                        1, static_cast<qint32>(std::round(fontSize / kRecordMillimetresPerPoint)))
                  : 10;
        // Underline is always false because neither labels nor text frames pass one on here.
        return addFont(fontName.isEmpty() ? CORVANE_FOR_DATA(QStringLiteral("Times New Roman"))
                                          : fontName,
                       size, bold, italic, false);
    }
    // Ids are 1-based positions, so one past the end of the table has no entry and falls back to
    // the first font. With fonts 1 to 3, id 3 stays and id 4 becomes 1.
    return fontId > m_fonts.size() ? 1 : fontId;
}

void AltiumSchLibWriter::writeSchLabel(AltiumStreamWriter &out, const SchLabel &label)
{
    // The keys in their written order, as the most frequent record: it is written as set.
    AltiumProperties map;
    map.insert("RECORD", "4");
    setSchCommonFields(map, label.ownerPartId);
    // A label with only white space still gets its record, since leaving it out would make the
    // stream differ from the record count announced in the FileHeader.
    if (label.text.trimmed().isEmpty())
        notice(AltiumMessages::text(QT_TRANSLATE_NOOP(
            "AltiumMessages", "Altium SchLib 文本内容为空，仍保留记录以维持记录计数")));
    // A size of 0 means that none was given and passes silently; a negative, infinite or NaN size
    // raises the notice. Both then count as no size.
    const bool valid = std::isfinite(label.fontSize) && label.fontSize > 0.0;
    if (label.fontSize != 0.0 && !valid)
        notice(AltiumMessages::text(QT_TRANSLATE_NOOP(
            "AltiumMessages", "Altium SchLib 文本字体大小无效，已回退为默认字体大小")));
    // The id matters only when neither name nor size is given, so a bad id next to either raises
    // no notice. The fallbacks differ: below 1, labelFontId asks addFont for the default font at
    // 10 points; past the table it returns 1.
    if (label.fontName.isEmpty() && !valid && (label.fontId < 1 || label.fontId > m_fonts.size()))
        notice(AltiumMessages::text(QT_TRANSLATE_NOOP(
            "AltiumMessages", "Altium SchLib 文本字体 ID 无效，已回退为默认字体")));
    setSchIntProperty(map, QStringLiteral("Color"), label.color);
    map.insert("FontID", qint64(labelFontId(label.fontName, label.fontSize, label.isBold,
                                            label.isItalic, label.fontId)));
    // Keeps the size in millimetres next to the font id, whose entry holds rounded points: 2.54 mm
    // is written as "2.5400" while the font is a 7-point one.
    if (valid)
        map.insert("FontSize", QString::number(label.fontSize, 'f', 4));
    // Either field is enough to hide the label; it shows only if isVisible is true and isHidden is
    // false.
    putRecordFlag(map, QStringLiteral("IsHidden"), label.isHidden || !label.isVisible);
    setSchCoordinate(map, QStringLiteral("Location.X"), label.location.x());
    setSchCoordinate(map, QStringLiteral("Location.Y"), label.location.y());
    putNonZero(map, QStringLiteral("Orientation"), label.orientation);
    map.insert("Text", label.text);
    // Spaces and case are ignored, so " Middle " counts as "middle". An empty anchor writes no key
    // and raises no notice; an unknown one is replaced by "middle".
    const QString anchor = label.anchor.trimmed().toLower();
    if (anchor == QLatin1String("start") || anchor == QLatin1String("middle") ||
        anchor == QLatin1String("end")) {
        map.insert("TextAnchor", anchor);
    } else if (!anchor.isEmpty()) {
        notice(AltiumMessages::text(
                   QT_TRANSLATE_NOOP("AltiumMessages",
                                     "Altium SchLib 文本对齐锚点无效: %1，已回退为 middle"))
                   .arg(label.anchor));
        map.insert("TextAnchor", "middle");
    }
    setSchUniqueId(map);
    // Records that carry free text or file names (label, text frame, image) go through
    // encodeSchRecord; the shapes made of numbers and flags use encodePcbRecord.
    encodeSchRecord(out, map);
}

void AltiumSchLibWriter::writeSchBezier(AltiumStreamWriter &out, const SchBezier &bezier)
{
    // The curve needs exactly four control points. Returning before the map is built means a
    // skipped curve puts nothing into the stream and takes no unique id.
    if (bezier.controlPoints.size() != 4) {
        m_diagnostics.append(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium SchLib Bézier 图元控制点数量无效（数量为 %1），已跳过"))
                .arg(bezier.controlPoints.size()));
        return;
    }
    AltiumProperties map;
    map.insert("RECORD", "5");
    setSchCommonFields(map, bezier.ownerPartId);
    map.insert("LineWidth", qint64(bezier.lineWidth));
    setSchIntProperty(map, QStringLiteral("Color"), bezier.color);
    setSchVertices(map, bezier.controlPoints);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchPolyline(AltiumStreamWriter &out, const QList<QPointF> &vertices,
                                          qint32 lineWidth, qint32 lineStyle, qint32 color,
                                          qint32 ownerPartId)
{
    AltiumProperties map;
    map.insert("RECORD", "6");
    setSchCommonFields(map, ownerPartId);
    // The width is passed on as it comes, also when it is 0. Only writeSchLine converts its width
    // first.
    map.insert("LineWidth", qint64(lineWidth));
    putNonZero(map, QStringLiteral("LineStyle"), lineStyle);
    setSchIntProperty(map, QStringLiteral("Color"), color);
    setSchVertices(map, vertices);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchPolygon(AltiumStreamWriter &out, const SchPolygon &p)
{
    AltiumProperties map;
    map.insert("RECORD", "7");
    setSchCommonFields(map, p.ownerPartId);
    map.insert("LineWidth", qint64(p.lineWidth));
    putNonZero(map, QStringLiteral("LineStyle"), p.lineStyle);
    setSchIntProperty(map, QStringLiteral("Color"), p.color);
    // Fill color and IsSolid are independent: a polygon can carry an AreaColor without being
    // marked solid.
    putArea(map, p.areaColor);
    putRecordFlag(map, QStringLiteral("IsSolid"), p.isSolid);
    setSchVertices(map, p.vertices);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchEllipse(AltiumStreamWriter &out, const SchEllipse &e)
{
    AltiumProperties map;
    map.insert("RECORD", "8");
    setSchCommonFields(map, e.ownerPartId);
    setSchCoordinate(map, QStringLiteral("Location.X"), e.location.x());
    setSchCoordinate(map, QStringLiteral("Location.Y"), e.location.y());
    // Radii are split like coordinates, so 250000 gives Radius = 2 and Radius_Frac = 50000.
    setSchCoordinate(map, QStringLiteral("Radius"), e.radius);
    setSchCoordinate(map, QStringLiteral("SecondaryRadius"), e.secondaryRadius);
    putNonZero(map, QStringLiteral("LineWidth"), e.lineWidth);
    putNonZero(map, QStringLiteral("LineStyle"), e.lineStyle);
    setSchIntProperty(map, QStringLiteral("Color"), e.color);
    putArea(map, e.areaColor);
    putRecordFlag(map, QStringLiteral("IsSolid"), e.isSolid);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchPie(AltiumStreamWriter &out, const SchPie &p)
{
    AltiumProperties map;
    map.insert("RECORD", "9");
    setSchCommonFields(map, p.ownerPartId);
    setSchCoordinate(map, QStringLiteral("Location.X"), p.location.x());
    setSchCoordinate(map, QStringLiteral("Location.Y"), p.location.y());
    setSchCoordinate(map, QStringLiteral("Radius"), p.radius);
    putNonZero(map, QStringLiteral("LineWidth"), p.lineWidth);
    putNonZero(map, QStringLiteral("LineStyle"), p.lineStyle);
    // The fallbacks of 0 and 360 span a full turn, so a pie whose two angles are both unusable is
    // drawn complete. The label passed along names the angle in the message.
    const double start =
        normalizeSchAngle(p.startAngle, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "扇形起始角度"));
    const double end =
        normalizeSchAngle(p.endAngle, 360.0, QT_TRANSLATE_NOOP("AltiumMessages", "扇形结束角度"));
    // A start of 0 is left out, whereas the end angle is written whatever its value, so a full
    // turn stays explicit.
    if (start != 0.0)
        map.insert("StartAngle", angleText(start));
    map.insert("EndAngle", angleText(end));
    setSchIntProperty(map, QStringLiteral("Color"), p.color);
    putArea(map, p.areaColor);
    putRecordFlag(map, QStringLiteral("IsSolid"), p.isSolid);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchRoundRectangle(AltiumStreamWriter &out, const SchRoundRectangle &r)
{
    AltiumProperties map;
    map.insert("RECORD", "10");
    setSchCommonFields(map, r.ownerPartId);
    setSchBox(map, r.location, r.corner);
    // The two corner radii are separate values, each with its own fraction key, so corners may be
    // elliptical.
    setSchCoordinate(map, QStringLiteral("CornerXRadius"), r.cornerXRadius);
    setSchCoordinate(map, QStringLiteral("CornerYRadius"), r.cornerYRadius);
    putNonZero(map, QStringLiteral("LineWidth"), r.lineWidth);
    putNonZero(map, QStringLiteral("LineStyle"), r.lineStyle);
    setSchIntProperty(map, QStringLiteral("Color"), r.color);
    putArea(map, r.areaColor);
    putRecordFlag(map, QStringLiteral("IsSolid"), r.isSolid);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchEllipticalArc(AltiumStreamWriter &out, const SchEllipticalArc &a)
{
    AltiumProperties map;
    map.insert("RECORD", "11");
    setSchCommonFields(map, a.ownerPartId);
    setSchCoordinate(map, QStringLiteral("Location.X"), a.location.x());
    setSchCoordinate(map, QStringLiteral("Location.Y"), a.location.y());
    setSchCoordinate(map, QStringLiteral("Radius"), a.radius);
    setSchCoordinate(map, QStringLiteral("SecondaryRadius"), a.secondaryRadius);
    putNonZero(map, QStringLiteral("LineWidth"), a.lineWidth);
    putNonZero(map, QStringLiteral("LineStyle"), a.lineStyle);
    // Handled as in writeSchPie: start falls back to 0 and end to 360, and only a start of 0 is
    // left out.
    const double start =
        normalizeSchAngle(a.startAngle, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "椭圆弧起始角度"));
    const double end =
        normalizeSchAngle(a.endAngle, 360.0, QT_TRANSLATE_NOOP("AltiumMessages", "椭圆弧结束角度"));
    if (start != 0.0)
        map.insert("StartAngle", angleText(start));
    map.insert("EndAngle", angleText(end));
    setSchIntProperty(map, QStringLiteral("Color"), a.color);
    putArea(map, a.areaColor);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchArc(AltiumStreamWriter &out, const SchArc &a)
{
    AltiumProperties map;
    map.insert("RECORD", "12");
    setSchCommonFields(map, a.ownerPartId);
    setSchCoordinate(map, QStringLiteral("Location.X"), a.location.x());
    setSchCoordinate(map, QStringLiteral("Location.Y"), a.location.y());
    // A circular arc has one radius. An arc with two different radii needs RECORD 11, written by
    // writeSchEllipticalArc.
    setSchCoordinate(map, QStringLiteral("Radius"), a.radius);
    putNonZero(map, QStringLiteral("LineWidth"), a.lineWidth);
    putNonZero(map, QStringLiteral("LineStyle"), a.lineStyle);
    const double start =
        normalizeSchAngle(a.startAngle, 0.0, QT_TRANSLATE_NOOP("AltiumMessages", "圆弧起始角度"));
    const double end =
        normalizeSchAngle(a.endAngle, 360.0, QT_TRANSLATE_NOOP("AltiumMessages", "圆弧结束角度"));
    if (start != 0.0)
        map.insert("StartAngle", angleText(start));
    map.insert("EndAngle", angleText(end));
    setSchIntProperty(map, QStringLiteral("Color"), a.color);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchLine(AltiumStreamWriter &out, const SchLine &line)
{
    AltiumProperties map;
    map.insert("RECORD", "13");
    setSchCommonFields(map, line.ownerPartId);
    setSchBox(map, line.location, line.corner);
    // This width arrives in internal units, 10000 to the mil, and is turned into a width index:
    // 100000 units are passed on as 10 mil. The other shapes receive a value they write directly.
    map.insert("LineWidth", qint64(schWidthIndexOfMils(line.lineWidth / 10000.0)));
    putNonZero(map, QStringLiteral("LineStyle"), line.lineStyle);
    setSchIntProperty(map, QStringLiteral("Color"), line.color);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchRectangle(AltiumStreamWriter &out, const SchRectangle &r)
{
    AltiumProperties map;
    map.insert("RECORD", "14");
    setSchCommonFields(map, r.ownerPartId);
    setSchBox(map, r.location, r.corner);
    putNonZero(map, QStringLiteral("LineWidth"), r.lineWidth);
    // The rectangle keeps its line style under LineStyleExt, while the other shapes here use
    // LineStyle.
    putNonZero(map, QStringLiteral("LineStyleExt"), r.lineStyle);
    setSchIntProperty(map, QStringLiteral("Color"), r.color);
    putArea(map, r.areaColor);
    putRecordFlag(map, QStringLiteral("IsSolid"), r.isSolid);
    setSchUniqueId(map);
    encodePcbRecord(out, map);
}

void AltiumSchLibWriter::writeSchTextFrame(AltiumStreamWriter &out, const SchTextFrame &f)
{
    AltiumProperties map;
    map.insert("RECORD", "28");
    setSchCommonFields(map, f.ownerPartId);
    setSchBox(map, f.location, f.corner);
    putNonZero(map, QStringLiteral("LineWidth"), f.lineWidth);
    putNonZero(map, QStringLiteral("LineStyle"), f.lineStyle);
    setSchIntProperty(map, QStringLiteral("Color"), f.color);
    // Written without the kSchNoFill test of putArea, so the key is present in every text frame.
    map.insert("AreaColor", qint64(quint32(f.areaColor)));
    setSchIntProperty(map, QStringLiteral("TextColor"), f.textColor);
    // The same rule as for labels: 0 means no size given and is silent, while a negative or
    // non-finite size raises a notice and is ignored.
    const bool valid = std::isfinite(f.fontSize) && f.fontSize > 0.0;
    if (f.fontSize != 0.0 && !valid)
        notice(AltiumMessages::text(QT_TRANSLATE_NOOP(
            "AltiumMessages", "Altium SchLib 文本框字体大小无效，已回退为默认字体大小")));
    if (f.fontName.isEmpty() && !valid && (f.fontId < 1 || f.fontId > m_fonts.size()))
        notice(AltiumMessages::text(QT_TRANSLATE_NOOP(
            "AltiumMessages", "Altium SchLib 文本框字体 ID 无效，已回退为默认字体")));
    // May add an entry to the font table through addFont, so the range test on the id above has to
    // come first, while the table still has its earlier size.
    map.insert(QStringLiteral("FontID"),
               qint64(labelFontId(f.fontName, f.fontSize, f.isBold, f.isItalic, f.fontId)));
    if (valid)
        map.insert("FontSize", QString::number(f.fontSize, 'f', 4));
    // As with labels, an empty frame is reported but still written to keep the announced record
    // count.
    if (f.text.trimmed().isEmpty())
        notice(AltiumMessages::text(QT_TRANSLATE_NOOP(
            "AltiumMessages", "Altium SchLib 文本框内容为空，仍保留记录以维持记录计数")));
    putRecordFlag(map, QStringLiteral("IsSolid"), f.isSolid);
    putRecordFlag(map, QStringLiteral("ShowBorder"), f.showBorder);
    putNonZero(map, QStringLiteral("Orientation"), f.orientation);
    putNonZero(map, QStringLiteral("Alignment"), f.alignment);
    putRecordFlag(map, QStringLiteral("WordWrap"), f.wordWrap);
    putRecordFlag(map, QStringLiteral("ClipToRect"), f.clipToRect);
    map.insert("Text", f.text);
    setSchCoordinate(map, QStringLiteral("TextMargin"), f.textMargin);
    putRecordFlag(map, QStringLiteral("Transparent"), f.isTransparent);
    setSchUniqueId(map);
    encodeSchRecord(out, map);
}

void AltiumSchLibWriter::writeSchImage(AltiumStreamWriter &out, const SchImage &image,
                                       qsizetype imageIndex)
{
    AltiumProperties map;
    map.insert("RECORD", "30");
    setSchCommonFields(map, image.ownerPartId);
    setSchBox(map, image.location, image.corner);
    // The angle is written as given, without passing through normalizeSchAngle.
    if (image.rotation != 0.0)
        map.insert("Rotation", angleText(image.rotation));
    putNonZero(map, QStringLiteral("LineWidth"), image.lineWidth);
    putNonZero(map, QStringLiteral("LineStyle"), image.lineStyle);
    setSchIntProperty(map, QStringLiteral("Color"), image.color);
    // Here 0 is the value that leaves the key out, not kSchNoFill as in putArea.
    if (image.areaColor != 0)
        map.insert("AreaColor", qint64(quint32(image.areaColor)));
    putRecordFlag(map, QStringLiteral("IsSolid"), image.isSolid);
    putRecordFlag(map, QStringLiteral("Transparent"), image.isTransparent);
    putRecordFlag(map, QStringLiteral("ShowBorder"), image.showBorder);
    putRecordFlag(map, QStringLiteral("KeepAspect"), image.keepAspect);
    // An embedded picture is looked up by component and image index, so prepareSchImageStorage
    // must have run with the same indices before. It may have renamed the file; with no entry the
    // lookup gives an empty name.
    const QString stored = image.embedImage
                               ? m_imageStorageNames.value(imageKey(m_componentIndex, imageIndex))
                               : image.fileName;
    // The record claims an embedded picture only if there are bytes and a stored name that fits
    // the one-byte length used in the Storage stream.
    const bool isStored = image.embedImage && !image.data.isEmpty() && !stored.isEmpty() &&
                          stored.toLocal8Bit().size() <= 255;
    putRecordFlag(map, QStringLiteral("EmbedImage"), isStored);
    if (!image.embedImage) {
        if (!image.fileName.isEmpty())
            map.insert("FileName", image.fileName);
    } else if (isStored) {
        // The name must be the stored one, since that is the name of the Storage entry: a second
        // "logo.png" is referred to as "logo_2.png".
        map.insert("FileName", stored);
    } else if (image.data.isEmpty() && !image.fileName.trimmed().isEmpty()) {
        // An embedded picture without bytes falls back to a plain file reference. One that has
        // bytes but was refused a stored name gets no FileName at all.
        map.insert("FileName", image.fileName);
    }
    setSchUniqueId(map);
    encodeSchRecord(out, map);
}

bool AltiumSchLibWriter::isSafeWindowsFileName(const QString &name)
{
    // Leading or trailing white space is refused, not trimmed away, so an accepted name can be
    // used exactly as it is.
    if (name.isEmpty() || name != name.trimmed())
        return false;
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255)
        return false;
    for (const QChar c : name) {
        // Refuses control characters and those Windows forbids in file names. Both path separators
        // are among them, so only a bare name passes, not a path.
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            return false;
        // Zero-width characters are invisible, so two names that look the same could otherwise
        // differ.
        if (c == QChar(0x200B) || c == QChar(0x200C) || c == QChar(0x200D) || c == QChar(0xFEFF))
            return false;
    }
    // Windows drops a trailing dot or space from a file name, so the name on disk would no longer
    // match.
    if (name.endsWith(u' ') || name.endsWith(u'.'))
        return false;
    static const QSet<QString> reserved = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
    };
    // Device names are reserved with any extension and in any case, so only the part before the
    // first dot is compared: "con.tar.png" is refused, "console.png" is not.
    if (reserved.contains(name.section(u'.', 0, 0).trimmed().toUpper()))
        return false;
    // Names are stored in the local 8-bit encoding. Converting back and comparing refuses a name
    // with characters the encoding cannot hold, which would otherwise be altered silently.
    const QByteArray local = name.toLocal8Bit();
    return local.size() <= 255 && QString::fromLocal8Bit(local) == name;
}

void AltiumSchLibWriter::prepareSchImageStorage(qsizetype c, const AltiumSchComponent &component,
                                                QSet<QString> &used)
{
    {
        // Chooses the stored names that writeSchImage and appendSchImageEntries later look up, so
        // it must run before both. The caller's `used` set carries over between calls, which keeps
        // names unique across components. An image skipped here gets no entry in
        // m_imageStorageNames.
        for (qsizetype i = 0; i < component.images.size(); ++i) {
            const SchImage &image = component.images.at(i);
            if (!image.embedImage) {
                if (image.fileName.trimmed().isEmpty())
                    notice(
                        AltiumMessages::text(
                            QT_TRANSLATE_NOOP("AltiumMessages",
                                              "组件 %1 图片 %2 的外部文件名为空，已跳过文件引用"))
                            .arg(component.name, QString::number(i)));
                continue;
            }
            // Only the last part of the path is kept, with either kind of separator:
            // "C:\pics\a.png" becomes "a.png". A path ending in a separator leaves an empty name,
            // which isSafeWindowsFileName refuses.
            QString f = image.fileName;
            f.replace(u'\\', u'/');
            f = f.section(u'/', -1);
            if (image.data.isEmpty()) {
                notice(AltiumMessages::text(
                           QT_TRANSLATE_NOOP("AltiumMessages",
                                             "组件 %1 图片 %2 的嵌入数据为空，已跳过 Storage"))
                           .arg(component.name, QString::number(i)));
                continue;
            }
            // isSafeWindowsFileName has a length limit as well; testing it first gives an overlong
            // name its own message.
            if (f.toLocal8Bit().size() > 255) {
                notice(AltiumMessages::text(
                           QT_TRANSLATE_NOOP(
                               "AltiumMessages",
                               "组件 %1 图片 %2 的嵌入文件名超过 255 字节，已跳过 Storage"))
                           .arg(component.name, QString::number(i)));
                continue;
            }
            if (!isSafeWindowsFileName(f)) {
                notice(
                    AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "组件 %1 图片 %2 的嵌入文件名无效: %3，已跳过 Storage"))
                        .arg(component.name, QString::number(i), image.fileName));
                continue;
            }
            // Splits at the last dot, so "a.b.png" has the base "a.b" and a number is placed
            // before the extension. Without a dot the whole name is the base.
            const qsizetype dot = f.lastIndexOf(u'.');
            const QString suffix = dot >= 0 ? f.mid(dot + 1) : QString();
            QString base = dot >= 0 ? f.left(dot) : f;
            QString candidate = f;
            int k = 1;
            // Names are compared without regard to case, so "Logo.PNG" clashes with "logo.png".
            // The counter is raised before use: the second "logo.png" becomes "logo_2.png" and the
            // third "logo_3.png".
            while (used.contains(candidate.toCaseFolded())) {
                ++k;
                const QString s = QStringLiteral("_%1").arg(k);
                const QString e = suffix.isEmpty() ? QString() : u'.' + suffix;
                // The added number may push the name past 255 bytes. Characters are taken from the
                // end of the base, so that number and extension stay whole; the limit is in bytes
                // because a character can take several.
                while (!base.isEmpty() && (base + s + e).toLocal8Bit().size() > 255)
                    base.chop(1);
                candidate = base + s + e;
            }
            used.insert(candidate.toCaseFolded());
            m_imageStorageNames.insert(imageKey(c, i), candidate);
            if (candidate != f)
                notice(AltiumMessages::text(
                           QT_TRANSLATE_NOOP("AltiumMessages",
                                             "组件 %1 图片 %2 的嵌入文件名 %3 重复，已改为 %4"))
                           .arg(component.name, QString::number(i), f, candidate));
        }
    }
}

void AltiumSchLibWriter::appendSchImageEntries(qsizetype c, const AltiumSchComponent &component,
                                               QList<QByteArray> &entries, QStringList &messages)
{
    {
        const QList<SchImage> &images = component.images;
        // Builds one Storage entry per embedded picture and hands entries and messages back
        // through the caller's lists, leaving m_diagnostics alone. The index c must be the one
        // given to prepareSchImageStorage, or the names are not found.
        for (qsizetype i = 0; i < images.size(); ++i) {
            const SchImage &image = images.at(i);
            const auto stored = m_imageStorageNames.constFind(imageKey(c, i));
            if (!image.embedImage || image.data.isEmpty() || stored == m_imageStorageNames.cend())
                continue;
            const QByteArray data = zlibCompress(image.data);
            const QByteArray name = stored->toLocal8Bit();
            // An empty result means that compression failed. The name length has to fit the single
            // byte written below.
            if (data.isEmpty() || name.isEmpty() || name.size() > 255) {
                messages.append(
                    AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "Altium SchLib 图片 Storage 条目无效，已跳过: %1"))
                        .arg(*stored));
                continue;
            }
            QByteArray body;
            AltiumStreamWriter entry(body);
            // The same layout as a PinFrac entry: marker byte, name length, name, 32-bit data
            // length, compressed data. The name takes the place of the pin number.
            entry.writeByte(0xD0);
            entry.writeByte(static_cast<quint8>(name.size()));
            entry.writeBytes(name);
            entry.writeInt32(static_cast<qint32>(data.size()));
            entry.writeBytes(data);
            // The limit of 16777215 bytes applies to the whole entry: the compressed picture, its
            // name and the 6 bytes of marker and lengths. A picture larger than that still fits if
            // it compresses well enough.
            if (body.size() > 0xFFFFFF) {
                messages.append(
                    AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "Altium SchLib 图片 Storage 条目过大，已跳过: %1"))
                        .arg(*stored));
                continue;
            }
            entries.append(body);
        }
    }
}

QByteArray AltiumSchLibWriter::writeSchImageStorage(const QList<QByteArray> &entries)
{
    QByteArray bytes;
    AltiumStreamWriter out(bytes);
    // Weight is fixed before the entries are written, so the list must already be complete. It
    // counts only entries that were kept, and an empty list gives a stream with the header alone.
    encodePcbRecord(out,
                    {{QStringLiteral("HEADER"), CORVANE_FOR_DATA(QStringLiteral("Icon storage"))},
                     {QStringLiteral("Weight"), QString::number(entries.size())}});
    for (const QByteArray &entry : std::as_const(entries)) {
        out.beginBlock(1);
        out.writeBytes(entry);
        out.endBlock();
    }
    return bytes;
}

} // namespace Corvane
