/*
 * Turns SymbolIr data into Altium schematic components and hands them to the library writer. An
 * export first looks for numbers that are not finite, then convertSymbol checks each kind of
 * primitive, converts what passes and drops the rest with a note. exportSymbol converts its one
 * symbol up front, while exportSymbolLibrary wraps its list in a callback for
 * exportSymbolLibraryFrom, where the writer pulls components by index. m_diagnostics is shared by
 * these steps: the export calls clear it, convertSymbol only appends to it, and the writer's own
 * messages are added after the write.
 */
#include "export/altium/ExporterAltiumSymbol.h"

#include "core/i18n/WriterMessages.h"
#include "export/altium/AltiumSchConversion.h"
#include "export/core/IrNumberCheck.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

// One NaN or infinite coordinate is enough to fail the point. Such a value must be stopped before
// conversion, because comparisons such as x0 == x1 are false for NaN and would let it through.
bool finitePoint(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Zero is accepted, so a line of no width is kept. The finite test is what rejects positive
// infinity, which would pass the comparison alone. Text frames use the same rule for their margin.
bool goodWidth(double width)
{
    return std::isfinite(width) && width >= 0.0;
}

// The position of element i among the earlier elements of its list with the same part.
template<typename Element>
qint32 orderIndexOf(const QList<Element> &list, qsizetype i)
{
    // For parts 1, 2, 1, 1 the element at i = 3 gets 2, since two earlier ones share its part. The
    // count runs over the source list, so an element that was skipped still takes a number and the
    // later ones do not shift. Each call scans the i elements before it, which makes a whole list
    // quadratic in its length.
    qint32 n = 0;
    for (qsizetype j = 0; j < i; ++j) {
        if (list.at(j).partIndex == list.at(i).partIndex)
            ++n;
    }
    return n;
}

} // namespace

// Works through the symbol one kind of primitive at a time, mostly in the same pattern: check the
// source values, convert, check the converted size where rounding matters, then append. Notes pile
// up in m_diagnostics, which is not cleared here, so a caller that wants the notes of one symbol
// must clear or trim the list itself.
AltiumSchComponent ExporterAltiumSymbol::convertSymbol(const SymbolIr &symbol)
{
    // A reference to the member, not a copy: helpers that are given &notes write into the same
    // list, in the order the problems are met.
    QStringList &notes = m_diagnostics;
    const QString &name = symbol.name;
    // Builds the common "symbol, element" note. The index is the zero-based position in the source
    // list over all parts, not the per-part number from orderIndexOf.
    const auto note = [&](const QString &pattern, qsizetype index) {
        notes.append(pattern.arg(name).arg(index));
    };

    AltiumSchComponent c;
    c.name = symbol.name;
    c.description = symbol.description;
    c.designator = symbol.designatorPrefix;
    c.partCount = symbol.partCount;
    c.properties = symbol.properties;
    c.aliases = symbol.aliases;
    // The drawing order is copied whole before any primitive is checked, so an entry stays even
    // when its element is dropped further down.
    for (const IrGraphicOrderEntry &entry : symbol.graphicOrder)
        c.graphicOrder.append({entry.type, entry.index, entry.partIndex});

    for (const IrSymbolParameter &p : symbol.parameters) {
        // A name made of spaces alone counts as empty. Parameters are reported by name, not by
        // index, as are pins by their designator.
        if (!finitePoint(QPointF(p.x, p.y)) || !std::isfinite(p.rotation) ||
            p.name.trimmed().isEmpty()) {
            notes.append(
                AltiumMessages::text(
                    QT_TRANSLATE_NOOP("AltiumMessages",
                                      "符号 %1 参数 %2 的位置、旋转角度或名称无效，已跳过"))
                    .arg(name, p.name));
            continue;
        }
        // A font size of zero passes; only negative or non-finite sizes drop the parameter.
        if (!std::isfinite(p.fontSize) || p.fontSize < 0.0) {
            notes.append(
                AltiumMessages::text(
                    QT_TRANSLATE_NOOP("AltiumMessages", "符号 %1 参数 %2 的字体大小无效，已跳过"))
                    .arg(name, p.name));
            continue;
        }
        c.parameters.append(convertSchParameter(p));
    }

    for (const IrPin &pin : symbol.pins) {
        // The length only has to be finite here; zero and negative lengths go on to the
        // conversion.
        if (!finitePoint(QPointF(pin.x, pin.y)) || !std::isfinite(pin.length)) {
            notes.append(
                AltiumMessages::text(
                    QT_TRANSLATE_NOOP("AltiumMessages", "符号 %1 引脚 %2 的位置或长度无效，已跳过"))
                    .arg(name, pin.designator));
            continue;
        }
        c.pins.append(convertSchPin(pin));
        // Taken from the output list after the append, so it stays right when pins were skipped:
        // if the second of three source pins is dropped, the third gets index 1, not 2.
        const qint32 pinIndex = static_cast<qint32>(c.pins.size() - 1);
        // The loop variable is a copy because pinIndex is filled in before the label is stored.
        // Labels that are not marked as pin text keep the index they came with. Pin labels enter
        // c.labels before the symbol's own texts.
        for (SchLabel label : buildSchPinTexts(pin, name, &notes)) {
            if (label.isPinText)
                label.pinIndex = pinIndex;
            c.labels.append(label);
        }
    }

    for (qsizetype i = 0; i < symbol.rectangles.size(); ++i) {
        const IrSymbolRectangle &r = symbol.rectangles.at(i);
        // Only a side of exactly zero length is rejected. Corners given in reverse order, such as
        // x0 = 10 and x1 = 0, pass this test.
        if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) ||
            !std::isfinite(r.y1) || r.x0 == r.x1 || r.y0 == r.y1) {
            note(AltiumMessages::text(
                     QT_TRANSLATE_NOOP("AltiumMessages", "符号 %1 矩形图元 %2 的边界无效，已跳过")),
                 i);
            continue;
        }
        // A bad corner radius is reported but does not drop the rectangle, so there is no continue
        // here. The same element can earn a second note from the width check below.
        if (!std::isfinite(r.cornerRadiusX) || !std::isfinite(r.cornerRadiusY) ||
            r.cornerRadiusX < 0.0 || r.cornerRadiusY < 0.0)
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 矩形图元 %2 的圆角半径无效，已钳制为非负值")),
                 i);
        if (!goodWidth(r.strokeWidth)) {
            note(AltiumMessages::text(
                     QT_TRANSLATE_NOOP("AltiumMessages", "符号 %1 矩形图元 %2 的线宽无效，已跳过")),
                 i);
            continue;
        }
        // One positive radius is enough for a rounded record. Zero, negative and NaN radii all
        // compare false, so a rectangle with no positive radius becomes a plain one.
        if (r.cornerRadiusX > 0.0 || r.cornerRadiusY > 0.0) {
            SchRoundRectangle record = convertSchRoundRectangle(r);
            // Plain and rounded rectangles go to two output lists but are numbered together from
            // the one source list. Plain, rounded, plain in one part gives 0 and 2 in c.rectangles
            // and 1 in c.roundRectangles.
            record.orderIndex = orderIndexOf(symbol.rectangles, i);
            record.orderPart = r.partIndex;
            c.roundRectangles.append(record);
        } else {
            SchRectangle record = convertSchRectangle(r);
            record.orderIndex = orderIndexOf(symbol.rectangles, i);
            record.orderPart = r.partIndex;
            c.rectangles.append(record);
        }
    }

    for (qsizetype i = 0; i < symbol.circles.size(); ++i) {
        const IrSymbolCircle &circle = symbol.circles.at(i);
        if (!finitePoint(QPointF(circle.centerX, circle.centerY)) ||
            !goodWidth(circle.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 圆图元 %2 的中心或线宽无效，已跳过")),
                 i);
            continue;
        }
        // A radius of zero gets past this test and is left to the check on the converted record,
        // which gives a different note.
        if (!std::isfinite(circle.radius) || circle.radius < 0.0) {
            note(AltiumMessages::text(
                     QT_TRANSLATE_NOOP("AltiumMessages", "符号 %1 圆图元 %2 的半径无效，已跳过")),
                 i);
            continue;
        }
        SchEllipse record = convertSchCircle(circle);
        // A radius can be positive in the source and still fall below one unit once converted, so
        // the size has to be tested again on the record.
        if (record.radius < 1 || record.secondaryRadius < 1) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 圆图元 %2 半径量化后无效，已跳过")),
                 i);
            continue;
        }
        // Circles and ellipses end up in the same c.ellipses list but are numbered from separate
        // source lists. Circle 0 and ellipse 0 of one part both have orderIndex 0, and only the
        // kind, "C" or "E", tells them apart.
        record.orderKind = QStringLiteral("C");
        record.orderIndex = orderIndexOf(symbol.circles, i);
        record.orderPart = circle.partIndex;
        c.ellipses.append(record);
    }

    for (qsizetype i = 0; i < symbol.arcs.size(); ++i) {
        const IrSymbolArc &arc = symbol.arcs.at(i);
        const double x1 = arc.startX, y1 = arc.startY, x2 = arc.midX, y2 = arc.midY;
        const double x3 = arc.endX, y3 = arc.endY;
        if (!finitePoint(QPointF(x1, y1)) || !finitePoint(QPointF(x2, y2)) ||
            !finitePoint(QPointF(x3, y3)) || !goodWidth(arc.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 圆弧图元 %2 的点列或线宽无效，已跳过")),
                 i);
            continue;
        }
        // The denominator of the circumcentre formula, four times the signed area of the triangle
        // of the three points. For (0,0), (1,1), (2,0) it is -4; for (0,0), (1,1), (2,2), which
        // lie on one line, it is 0 and no circle exists.
        const double d = 2.0 * ((y3 - y1) * x2 + (y2 - y3) * x1 + (y1 - y2) * x3);
        // Finite coordinates can still overflow in the products, hence the finite test on d. The
        // arc is not skipped at this point: the note is added and the conversion still runs, so
        // only the radius check below can drop it.
        if (!std::isfinite(d) || std::abs(d) <= 1e-12)
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 圆弧图元 %2 三点退化，已使用安全回退圆心")),
                 i);
        SchArc record = convertSchArc(arc);
        if (record.radius < 1) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 圆弧图元 %2 半径量化后无效，已跳过")),
                 i);
            continue;
        }
        record.orderKind = QStringLiteral("A");
        record.orderIndex = orderIndexOf(symbol.arcs, i);
        record.orderPart = arc.partIndex;
        c.arcs.append(record);
    }

    // True for an empty list, so the callers below test the number of points as well.
    const auto allFinite = [](const QList<QPointF> &points) {
        return std::all_of(points.begin(), points.end(), finitePoint);
    };
    for (qsizetype i = 0; i < symbol.polygons.size(); ++i) {
        const IrSymbolPolyline &polygon = symbol.polygons.at(i);
        // A polygon needs three points to enclose an area, while the polyline loop below accepts
        // two. Repeated points are not looked for in either loop.
        if (polygon.points.size() < 3 || !allFinite(polygon.points)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 多边形图元 %2 的点列无效，已跳过")),
                 i);
            continue;
        }
        if (!goodWidth(polygon.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 多边形图元 %2 的线宽无效，已跳过")),
                 i);
            continue;
        }
        SchPolygon record = convertSchPolygon(polygon);
        record.orderIndex = orderIndexOf(symbol.polygons, i);
        record.orderPart = polygon.partIndex;
        c.polygons.append(record);
    }
    for (qsizetype i = 0; i < symbol.polylines.size(); ++i) {
        const IrSymbolPolyline &polyline = symbol.polylines.at(i);
        if (polyline.points.size() < 2 || !allFinite(polyline.points)) {
            note(AltiumMessages::text(
                     QT_TRANSLATE_NOOP("AltiumMessages", "符号 %1 折线图元 %2 的点列无效，已跳过")),
                 i);
            continue;
        }
        if (!goodWidth(polyline.strokeWidth)) {
            note(AltiumMessages::text(
                     QT_TRANSLATE_NOOP("AltiumMessages", "符号 %1 折线图元 %2 的线宽无效，已跳过")),
                 i);
            continue;
        }
        SchPolyline record = convertSchPolyline(polyline);
        record.orderIndex = orderIndexOf(symbol.polylines, i);
        record.orderPart = polyline.partIndex;
        c.polylines.append(record);
    }

    // Takes the whole symbol instead of one checked element, and reports through c and notes, as
    // no result is returned. Anything it adds to the lists filled above lands behind their
    // entries.
    convertSchPath(symbol, c, notes);

    for (qsizetype i = 0; i < symbol.beziers.size(); ++i) {
        const IrSymbolBezier &bezier = symbol.beziers.at(i);
        // A cubic Bézier segment has exactly four control points: two ends and two handles. Longer
        // lists are dropped, not split into segments.
        if (bezier.points.size() != 4 || !allFinite(bezier.points)) {
            // Written out instead of using note(), because this message has a third placeholder
            // for the number of points found.
            notes.append(AltiumMessages::text(
                             QT_TRANSLATE_NOOP(
                                 "AltiumMessages",
                                 "符号 %1 Bézier 图元 %2 的控制点参数无效（数量为 %3），已跳过"))
                             .arg(name)
                             .arg(i)
                             .arg(bezier.points.size()));
            continue;
        }
        if (!goodWidth(bezier.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 Bézier 图元 %2 的线宽无效，已跳过")),
                 i);
            continue;
        }
        c.beziers.append(convertSchBezier(bezier));
    }

    for (qsizetype i = 0; i < symbol.ieeeSymbols.size(); ++i) {
        const IrIeeeSymbol &ieee = symbol.ieeeSymbols.at(i);
        if (!finitePoint(QPointF(ieee.x, ieee.y))) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages",
                                                        "符号 %1 IEEE 图形 %2 的位置无效，已跳过")),
                 i);
            continue;
        }
        c.ieeeSymbols.append(convertSchIeeeSymbol(ieee));
    }

    for (qsizetype i = 0; i < symbol.texts.size(); ++i) {
        const IrSymbolText &text = symbol.texts.at(i);
        // The font size matters only for text that is shown, so hidden text with a negative or NaN
        // size is kept. Position and rotation are checked either way.
        if (text.text.trimmed().isEmpty() || !finitePoint(QPointF(text.x, text.y)) ||
            !std::isfinite(text.rotation) ||
            (text.visible && (!std::isfinite(text.fontSize) || text.fontSize < 0.0))) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 文本图元 %2 的内容或几何参数无效，已跳过")),
                 i);
            continue;
        }
        SchLabel record = convertSchLabel(text);
        // The anchor is set separately from the conversion because this call also takes the symbol
        // name, a description of the element and the note list, which lets it report on the
        // anchor. It replaces whatever anchor convertSchLabel left in the record.
        record.anchor = schTextAnchor(
            text.anchor, name,
            AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "文本图元 %1")).arg(i),
            &notes);
        // Counted in symbol.texts, so the pin labels already in c.labels do not shift the number.
        record.orderIndex = orderIndexOf(symbol.texts, i);
        record.orderPart = text.partIndex;
        c.labels.append(record);
    }

    for (qsizetype i = 0; i < symbol.textFrames.size(); ++i) {
        const IrTextFrame &frame = symbol.textFrames.at(i);
        // The frame needs a width and a height that are not zero, and its margin must meet the
        // same rule as a line width: finite and not negative.
        if (!std::isfinite(frame.x0) || !std::isfinite(frame.y0) || !std::isfinite(frame.x1) ||
            !std::isfinite(frame.y1) || frame.x0 == frame.x1 || frame.y0 == frame.y1 ||
            !goodWidth(frame.textMargin) || !goodWidth(frame.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 文本框图元 %2 的几何参数无效，已跳过")),
                 i);
            continue;
        }
        c.textFrames.append(convertSchTextFrame(frame));
    }

    for (qsizetype i = 0; i < symbol.images.size(); ++i) {
        const IrSymbolImage &image = symbol.images.at(i);
        // The trimmed name serves the checks here only; the conversion below is given the image as
        // it stands.
        const QString source = image.fileName.trimmed();
        // Tested before the general check so that the user gets the specific reason. It drops the
        // image even when image.data holds bytes, and "DATA:" counts the same as "data:".
        if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 图片图元 %2 包含未解析的 data URL，已跳过")),
                 i);
            continue;
        }
        const bool bounds = std::isfinite(image.x0) && std::isfinite(image.y0) &&
                            std::isfinite(image.x1) && std::isfinite(image.y1) &&
                            image.x0 != image.x1 && image.y0 != image.y1;
        // Either a file name or embedded bytes will do; an image with neither has nothing to show.
        const bool resource = !source.isEmpty() || !image.data.isEmpty();
        if (!bounds || !resource || !std::isfinite(image.rotation) ||
            !goodWidth(image.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 图片图元 %2 的边界、线宽或资源无效，已跳过")),
                 i);
            continue;
        }
        SchImage record = convertSchImage(image);
        record.orderIndex = orderIndexOf(symbol.images, i);
        record.orderPart = image.partIndex;
        c.images.append(record);
    }

    for (qsizetype i = 0; i < symbol.ellipses.size(); ++i) {
        const IrSymbolEllipse &e = symbol.ellipses.at(i);
        // Both radii must be above zero already in the source, which is stricter than the circle
        // check, where zero is left to the test after conversion.
        if (!finitePoint(QPointF(e.centerX, e.centerY)) || !std::isfinite(e.radiusX) ||
            !std::isfinite(e.radiusY) || !(e.radiusX > 0.0) || !(e.radiusY > 0.0) ||
            !goodWidth(e.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 椭圆图元 %2 的几何参数无效，已跳过")),
                 i);
            continue;
        }
        SchEllipse record = convertSchEllipse(e);
        // Both axes are tested: an ellipse that is wide but thinner than one unit after conversion
        // is dropped too.
        if (record.radius < 1 || record.secondaryRadius < 1) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 椭圆图元 %2 半径量化后无效，已跳过")),
                 i);
            continue;
        }
        record.orderKind = QStringLiteral("E");
        record.orderIndex = orderIndexOf(symbol.ellipses, i);
        record.orderPart = e.partIndex;
        c.ellipses.append(record);
    }

    for (qsizetype i = 0; i < symbol.pies.size(); ++i) {
        const IrSymbolPie &pie = symbol.pies.at(i);
        // The angles only have to be finite. Their range and order are not checked, so equal
        // angles or an end below the start reach the conversion.
        if (!finitePoint(QPointF(pie.centerX, pie.centerY)) || !std::isfinite(pie.startAngle) ||
            !std::isfinite(pie.endAngle) || !std::isfinite(pie.radius) || !(pie.radius > 0.0) ||
            !goodWidth(pie.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 扇形图元 %2 的几何参数无效，已跳过")),
                 i);
            continue;
        }
        const SchPie record = convertSchPie(pie);
        if (record.radius < 1) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 扇形图元 %2 半径量化后无效，已跳过")),
                 i);
            continue;
        }
        c.pies.append(record);
    }

    for (qsizetype i = 0; i < symbol.ellipticalArcs.size(); ++i) {
        const IrSymbolEllipticalArc &arc = symbol.ellipticalArcs.at(i);
        if (!finitePoint(QPointF(arc.centerX, arc.centerY)) || !std::isfinite(arc.startAngle) ||
            !std::isfinite(arc.endAngle) || !std::isfinite(arc.radiusX) ||
            !std::isfinite(arc.radiusY) || !(arc.radiusX > 0.0) || !(arc.radiusY > 0.0) ||
            !goodWidth(arc.strokeWidth)) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 椭圆弧图元 %2 的几何参数无效，已跳过")),
                 i);
            continue;
        }
        const SchEllipticalArc record = convertSchEllipticalArc(arc);
        // As with full ellipses, either converted radius below one unit drops the arc.
        if (record.radius < 1 || record.secondaryRadius < 1) {
            note(AltiumMessages::text(QT_TRANSLATE_NOOP(
                     "AltiumMessages", "符号 %1 椭圆弧图元 %2 半径量化后无效，已跳过")),
                 i);
            continue;
        }
        c.ellipticalArcs.append(record);
    }

    c.implementations = buildSchImplementations(symbol);
    // Has to stay after the steps that fill the component, since it works on what c holds at this
    // moment. A primitive appended later would not be taken into account.
    computeSchGeometry(c);
    return c;
}

bool ExporterAltiumSymbol::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    m_diagnostics.clear();
    // Comes before conversion and writing, so a refused symbol never reaches the writer and the
    // refusal is the single diagnostic of the call.
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("Altium"), symbol);
        !refusal.isEmpty()) {
        m_diagnostics.append(refusal);
        return false;
    }
    const QList<AltiumSchComponent> components{convertSymbol(symbol)};
    const bool written = m_writer.write(components, filePath, QString());
    // Added whether or not the write succeeded, so that the reason for a failure reaches the
    // caller.
    m_diagnostics += m_writer.diagnostics();
    if (!written)
        qWarning().noquote() << "ExporterAltiumSymbol: Failed to write symbol to" << filePath;
    return written;
}

bool ExporterAltiumSymbol::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                               const QString &libraryName,
                                               const QString &outputPath, bool appendMode,
                                               bool updateMode, const QString &libraryDescription)
{
    // The lambda refers to the caller's list and copies one symbol for each request, so the list
    // itself is not duplicated.
    return exportSymbolLibraryFrom(
        symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, outputPath,
        appendMode, updateMode, libraryDescription);
}

bool ExporterAltiumSymbol::exportSymbolLibraryFrom(
    qsizetype count, const std::function<SymbolIr(qsizetype)> &symbolAt, const QString &libraryName,
    const QString &outputPath, bool appendMode, bool updateMode, const QString &libraryDescription)
{
    Q_UNUSED(libraryDescription)
    m_diagnostics.clear();
    // The two modes matter only when the file is already there. With no file at outputPath the
    // call goes on and creates a new library; with both flags off an existing file does not stop
    // it here.
    if ((appendMode || updateMode) && QFileInfo::exists(outputPath)) {
        // A symbol of numbers that are not finite is the first reason given.
        for (qsizetype i = 0; i < count; ++i) {
            // Asks for the symbols in turn up to the first bad one, so even a call that ends in
            // the append refusal fetches the whole run once.
            const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("Altium"), symbolAt(i));
            if (!refusal.isEmpty()) {
                m_diagnostics.append(refusal);
                return false;
            }
        }
        const QString text =
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium SchLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1"))
                .arg(outputPath);
        m_diagnostics.append(text);
        qWarning().noquote() << "ExporterAltiumSymbol:" << text;
        return false;
    }
    // The writer makes each component once, or all of them twice when one names a font the
    // earlier ones did not register: the notes of a conversion are kept from the first time
    // only. A symbol holding a number that is not
    // finite is not converted, and its unnamed stand-in stops the check there.
    QString refusal;
    // One past the highest index converted so far. With three symbols the first pass moves it to
    // 1, 2, 3; a second pass then asks for index 0, and 0 < 3 marks it as a repeat. This relies on
    // the first pass going upward from 0 without gaps: asking for 2 first would make 0 and 1 look
    // like repeats and lose their notes.
    qsizetype converted = 0;
    const auto componentAt = [&](qsizetype i) {
        // Fetched anew on each request, so symbolAt must give the same symbol when an index is
        // asked for again.
        const SymbolIr symbol = symbolAt(i);
        // The first refusal is kept. Once it is set, no further symbol is checked or converted,
        // and later requests get an empty component as well.
        if (refusal.isEmpty())
            refusal = nonFiniteSymbolRefusal(QStringLiteral("Altium"), symbol);
        if (!refusal.isEmpty())
            return AltiumSchComponent();
        if (i < converted) {
            const qsizetype notes = m_diagnostics.size();
            AltiumSchComponent component = convertSymbol(symbol);
            // Cuts the list back to its length before this conversion, which removes the repeated
            // notes and leaves the earlier ones untouched.
            m_diagnostics.resize(notes);
            return component;
        }
        converted = i + 1;
        return convertSymbol(symbol);
    };
    const bool written = m_writer.write(count, componentAt, outputPath, libraryName);
    // Tested before the writer's result, because the refusal is the real cause of the failure. It
    // replaces the notes gathered so far, and the writer's messages about the empty component are
    // left out, so the caller sees one reason, as in exportSymbol.
    if (!refusal.isEmpty()) {
        m_diagnostics = QStringList{refusal};
        return false;
    }
    m_diagnostics += m_writer.diagnostics();
    if (!written)
        qWarning().noquote() << "ExporterAltiumSymbol: Failed to write symbol library to"
                             << outputPath;
    return written;
}

} // namespace Corvane
