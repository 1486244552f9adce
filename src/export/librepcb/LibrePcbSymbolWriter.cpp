/*
 * Turns one symbol into the text of a LibrePCB symbol element and stores it in a library
 * directory. The header and pins are written first, then a helper appends outlines, circles and
 * texts to the same S-expression writer and message list. Symbols that can't be expressed are
 * refused with a message, while tolerable losses only add a message and the build goes on. The
 * element is filled in at the very end, so a refusal leaves it as the caller passed it. The
 * helper's steps must run in order, because the default texts rely on bounds measured while the
 * other texts are written.
 */
#include "export/librepcb/LibrePcbSymbolWriter.h"
#include "export/librepcb/LibrePcbMessages.h"

#include "export/librepcb/LibrePcbGeometry.h"
#include "export/librepcb/LibrePcbLibraryFiles.h"
#include "export/librepcb/SExpressionWriter.h"

#include <QSet>

#include <algorithm>

namespace Corvane {

namespace {

using G = LibrePcbGeometry;

const QString kOutlines = QStringLiteral("sym_outlines");

// Writes the symbol's graphics and texts after its pins; the counter numbers every element.
class SymbolBody
{
public:
    // Keeps references only, so the symbol, writer and message list must outlive this object.
    // Output goes straight into the caller's writer, after whatever it already holds.
    SymbolBody(const SymbolIr &symbol, SExpressionWriter &writer, QStringList &messages)
        : m_symbol(symbol)
        , m_writer(writer)
        , m_messages(messages)
    {}

    // Builds the identifier from the kind, the symbol name and the running counter, then advances
    // the counter. Writing one more element early on therefore shifts the number used for
    // everything after it, so the order of the loops below is part of the output.
    QString nextUuid(const char *kind)
    {
        return librePcbUuid(QLatin1String(kind), m_symbol.name, m_counter++);
    }

    // Common exit for the shapes that end up as a list of points. It takes one number from the
    // counter per call.
    void polygon(const char *kind, const QList<QPointF> &points, double width, bool fill)
    {
        G::addPolygonNode(m_writer, nextUuid(kind), kOutlines, points, width, fill);
    }

    // Fits only messages whose sole placeholder is the symbol name. Texts with a second value are
    // filled in by their callers.
    void note(const QString &text) { m_messages.append(text.arg(m_symbol.name)); }

    // Returns false so that a caller can report and give up in one return statement.
    bool refuse(const QString &text)
    {
        note(text);
        return false;
    }

    // False means the symbol must be refused. Polygons written before that point stay in the
    // writer, so its text must then be dropped.
    bool graphics();
    void circles();
    void texts();
    void defaultTexts();

private:
    // Where a text or parameter goes: as given, or below the drawing when it lies far off.
    QPointF place(const QPointF &position, double &rotation, const QString &note);

    const SymbolIr &m_symbol;
    SExpressionWriter &m_writer;
    QStringList &m_messages;
    // Shared by polygons, circles and texts, and handed on to the default texts. Pins are numbered
    // by their own index instead.
    int m_counter = 0;
    // Number of texts and parameters moved below the drawing so far, which gives the next one its
    // own row.
    int m_moved = 0;
    // Stays an empty rectangle until texts() measures the symbol; place() and defaultTexts() both
    // depend on it.
    QRectF m_bounds;
};

// Writes shapes grouped by kind, not in their original drawing order. Rectangles, polygons and
// polylines pass without a message, whereas curves replaced by points report the loss once per
// shape. Only paths and Bézier curves can make it fail.
bool SymbolBody::graphics()
{
    for (const IrSymbolRectangle &r : m_symbol.rectangles)
        polygon("symbol-rectangle",
                G::rectangleOutline(QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)), 0.0),
                r.strokeWidth, r.filled);
    for (const IrSymbolPolyline &p : m_symbol.polygons)
        polygon("symbol-polygon", p.points, p.strokeWidth, p.filled);
    // Same item type as the polygons above, but its fill flag is ignored: a polyline is written
    // unfilled.
    for (const IrSymbolPolyline &p : m_symbol.polylines)
        polygon("symbol-polyline", p.points, p.strokeWidth, false);
    for (const IrSymbolArc &a : m_symbol.arcs) {
        polygon("symbol-arc",
                G::threePointArcPoints(QPointF(a.startX, a.startY), QPointF(a.midX, a.midY),
                                       QPointF(a.endX, a.endY)),
                a.strokeWidth, a.filled);
        note(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 的三点圆弧已离散为折线")));
    }
    for (const IrSymbolEllipse &e : m_symbol.ellipses) {
        // A full ellipse is an elliptical arc swept from 0 to 360 degrees.
        polygon(
            "symbol-ellipse",
            G::ellipseArcPoints(QPointF(e.centerX, e.centerY), e.radiusX, e.radiusY, 0.0, 360.0),
            e.strokeWidth, e.filled);
        note(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 的椭圆已离散为多边形")));
    }
    for (const IrSymbolPie &p : m_symbol.pies) {
        const QPointF centre(p.centerX, p.centerY);
        // The centre goes ahead of the arc points to give the wedge its corner. Without it the
        // outline would cover only the area between the arc and its chord.
        polygon("symbol-pie",
                QList<QPointF>{centre} + G::arcPoints(centre, p.radius, p.startAngle, p.endAngle),
                p.strokeWidth, p.filled);
        note(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 的扇形已离散为多边形")));
    }
    for (const IrSymbolEllipticalArc &a : m_symbol.ellipticalArcs) {
        polygon("symbol-elliptical-arc",
                G::ellipseArcPoints(QPointF(a.centerX, a.centerY), a.radiusX, a.radiusY,
                                    a.startAngle, a.endAngle),
                a.strokeWidth, a.filled);
        note(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 的椭圆弧已离散为多边形")));
    }
    for (const IrSymbolPath &path : m_symbol.paths) {
        // Ready-made points win over segments; the segments are read only when the list is empty.
        // A path with a single point is thus refused below even if it also has segments.
        QList<QPointF> points = path.points;
        if (points.isEmpty()) {
            for (const IrPathSegment &segment : path.segments) {
                // Segments of any other kind become a straight line from start to end. Each
                // segment adds both of its ends, so a joint appears twice: A to B followed by B to
                // C gives A, B, B, C.
                if (segment.kind == IrPathSegmentKind::CubicBezier)
                    points += G::flattenCubicBezier(
                        {segment.start, segment.control1, segment.control2, segment.end});
                else
                    points += QList<QPointF>{segment.start, segment.end};
            }
        }
        // Catches a path with neither points nor segments as well as one with a lone point, since
        // a line needs two.
        if (points.size() < 2)
            return refuse(LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 的路径没有可表达的顶点")));
        polygon("symbol-path", points, path.strokeWidth, path.filled);
        note(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 的路径曲线已离散为折线")));
    }
    for (const IrSymbolBezier &bezier : m_symbol.beziers) {
        const QList<QPointF> points = G::flattenCubicBezier(bezier.points);
        // The test is on the flattened result, not on the number of control points supplied.
        if (points.size() < 2)
            return refuse(LibrePcbMessages::text(QT_TRANSLATE_NOOP(
                "LibrePcbMessages", "LibrePCB: 符号 %1 的 Bézier 曲线控制点不足")));
        polygon("symbol-bezier", points, bezier.strokeWidth, false);
        note(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 的 Bézier 曲线已离散为折线")));
    }
    return true;
}

// Circles have a node of their own in the format, so they stay exact and need no message about
// lost curves.
void SymbolBody::circles()
{
    for (const IrSymbolCircle &circle : m_symbol.circles) {
        m_writer.openNode(QStringLiteral("circle")).addToken(nextUuid("symbol-circle"));
        m_writer.addRawNode(QStringLiteral("layer"), kOutlines);
        m_writer.addNumberNode(QStringLiteral("width"), circle.strokeWidth);
        m_writer.addRawNode(QStringLiteral("fill"), formatLibrePcbBool(circle.filled));
        m_writer.addRawNode(QStringLiteral("grab_area"), QStringLiteral("false"));
        // The node takes a diameter while the symbol stores a radius: 1.27 becomes 2.54.
        m_writer.addNumberNode(QStringLiteral("diameter"), 2.0 * circle.radius);
        m_writer.addPointNode(QStringLiteral("position"), circle.centerX, circle.centerY);
        m_writer.closeNode();
    }
}

// Returns the position unchanged when it is near the drawing. Otherwise it reports the move, sets
// the caller's rotation to zero and returns a spot on a new row at x 0. The message arrives with
// its placeholders already filled, so it is appended as it is.
QPointF SymbolBody::place(const QPointF &position, double &rotation, const QString &note)
{
    // Allows 25.4 beyond each edge. With a right edge at 5.08 the limit is 30.48, so a text at x
    // 30 stays and one at x 31 is moved.
    const QRectF outer = m_bounds.adjusted(-25.4, -25.4, 25.4, 25.4);
    const bool inside = position.x() >= outer.left() && position.x() <= outer.right() &&
                        position.y() >= outer.top() && position.y() <= outer.bottom();
    if (inside)
        return position;
    m_messages.append(note);
    rotation = 0.0;
    // Smaller y is lower in a symbol, so the lesser edge is the bottom whichever way round the
    // rectangle is stored.
    const double low = std::min(m_bounds.top(), m_bounds.bottom());
    // With a bottom edge at -10 the first moved item lands at y -14, the second at -16. Texts and
    // parameters share the row count, so they don't land on each other.
    return QPointF(0.0, low - 4.0 - 2.0 * m_moved++);
}

// Writes visible texts, then visible parameters, both on the value layer and centred on their
// position. Must run before defaultTexts(), which reuses the bounds set here.
void SymbolBody::texts()
{
    m_bounds = G::symbolBounds(m_symbol);
    const auto textNode = [this](const QString &identifier, double height, const QPointF &position,
                                 double rotation, bool lock, const QString &value) {
        m_writer.openNode(QStringLiteral("text")).addToken(identifier);
        m_writer.addRawNode(QStringLiteral("layer"), QStringLiteral("sym_values"));
        // A zero or negative height falls back to 1.5.
        m_writer.addNumberNode(QStringLiteral("height"), height > 0.0 ? height : 1.5);
        m_writer.openNode(QStringLiteral("align"))
            .addToken(QStringLiteral("center"))
            .addToken(QStringLiteral("center"))
            .closeNode();
        m_writer.addPointNode(QStringLiteral("position"), position.x(), position.y());
        m_writer.addNumberNode(QStringLiteral("rotation"), rotation);
        m_writer.addRawNode(QStringLiteral("lock"), formatLibrePcbBool(lock));
        m_writer.addStringNode(QStringLiteral("value"), value);
        m_writer.closeNode();
    };
    for (const IrSymbolText &text : m_symbol.texts) {
        // Hidden texts are skipped silently and use no number from the counter; hidden parameters
        // below are reported.
        if (!text.visible)
            continue;
        // A local copy, because place() may reset the rotation and the symbol itself is read-only.
        double rotation = text.rotation;
        const QPointF position = place(
            QPointF(text.x, text.y), rotation,
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                  "LibrePCB: 符号 %1 的文本“%2”超出图形边界，已移动到图形下方"))
                .arg(m_symbol.name, text.text));
        textNode(nextUuid("symbol-text"), text.fontSize, position, rotation, false, text.text);
    }
    for (const IrSymbolParameter &parameter : m_symbol.parameters) {
        if (!parameter.visible) {
            m_messages.append(LibrePcbMessages::text(
                                  QT_TRANSLATE_NOOP("LibrePcbMessages",
                                                    "LibrePCB: 符号 %1 的隐藏参数未写入原生库：%2"))
                                  .arg(m_symbol.name, parameter.name));
            continue;
        }
        double rotation = parameter.rotation;
        const QPointF position = place(
            QPointF(parameter.x, parameter.y), rotation,
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                  "LibrePCB: 符号 %1 的参数“%2”超出图形边界，已移动到图形下方"))
                .arg(m_symbol.name, parameter.name));
        // Only the parameter's value is drawn; its name appears just in messages.
        textNode(nextUuid("symbol-parameter"), parameter.fontSize, position, rotation, false,
                 parameter.value);
    }
}

// Adds the name and value placeholders when the symbol has no text of its own for them, so that
// they aren't drawn twice.
void SymbolBody::defaultTexts()
{
    // Compares the whole text, so a longer text that merely contains the placeholder doesn't
    // count. Parameters aren't searched.
    const auto hasText = [this](const QString &value) {
        return std::any_of(m_symbol.texts.cbegin(), m_symbol.texts.cend(),
                           [&value](const IrSymbolText &t) { return t.text == value; });
    };
    // With a bottom edge at -10 the name goes to y -12.54 and the value to -14.54. The value keeps
    // its place even when the name is left out.
    const double y0 = std::min(m_bounds.top(), m_bounds.bottom()) - 2.54;
    if (!hasText(QStringLiteral("{{NAME}}")))
        G::addSymbolDefaultText(m_writer, m_counter, m_symbol.name, QStringLiteral("sym_names"),
                                QStringLiteral("{{NAME}}"), y0);
    if (!hasText(QStringLiteral("{{VALUE}}")))
        G::addSymbolDefaultText(m_writer, m_counter, m_symbol.name, QStringLiteral("sym_values"),
                                QStringLiteral("{{VALUE}}"), y0 - 2.0);
}

} // namespace

// The library is touched only after a successful build, because the second call is skipped when
// the first returns false.
bool LibrePcbSymbolWriter::write(const SymbolIr &symbol, const QString &libraryDir,
                                 QStringList &messages)
{
    LibrePcbElement element;
    return build(symbol, &element, messages) &&
           LibrePcbLibraryFiles::writeElement(libraryDir, element, messages);
}

// Runs the same checks and conversions with or without an element, which keeps the messages of a
// trial run equal to those of a real one. Messages are appended to the caller's list, and those
// added before a refusal remain there.
bool LibrePcbSymbolWriter::build(const SymbolIr &symbol, LibrePcbElement *element,
                                 QStringList &messages)
{
    const QString &name = symbol.name;
    // The name feeds the identifiers of the symbol, its pins and its graphics, so a blank one is
    // refused before any are made.
    if (name.trimmed().isEmpty()) {
        // The macro only marks the literal for Qt's translation tools and yields it unchanged; the
        // lookup happens at run time.
        messages.append(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号名称为空")));
        return false;
    }
    const QString symbolUuid = librePcbUuid(QStringLiteral("symbol"), name);
    SExpressionWriter writer;
    writer.setDiscarding(element == nullptr);
    writer.writeElementHeader(symbolUuid, cleanLibrePcbName(name), symbol.description,
                              QStringLiteral("librepcb_symbol"), QStringLiteral("Corvane"));
    writer.addRawNode(QStringLiteral("category"), LibrePcbLibraryFiles::componentCategoryUuid());
    writer.addRawNode(QStringLiteral("grid_interval"), QStringLiteral("0.01"));

    // A count of zero is refused here too, not just symbols with several parts.
    if (symbol.partCount != 1) {
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 多部件符号当前未实现安全拆分：%1"))
                .arg(name));
        return false;
    }
    if (!symbol.aliases.isEmpty())
        messages.append(LibrePcbMessages::text(
                            QT_TRANSLATE_NOOP("LibrePcbMessages",
                                              "LibrePCB: 符号 %1 的别名未写入 LibrePCB 原生库"))
                            .arg(name));
    // Only a warning, since shapes are later written grouped by kind.
    if (!symbol.graphicOrder.isEmpty())
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 的原始图元顺序未保留"))
                .arg(name));
    if (!symbol.modelAssociations.isEmpty()) {
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 包含暂不支持的模型关联"))
                .arg(name));
        return false;
    }

    // Holds trimmed numbers, so "1" and " 1 " count as duplicates.
    QSet<QString> numbers;
    for (int i = 0; i < symbol.pins.size(); ++i) {
        const IrPin &pin = symbol.pins.at(i);
        const QString number = pin.designator.trimmed();
        if (number.isEmpty()) {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 存在空引脚编号"))
                    .arg(name));
            return false;
        }
        if (numbers.contains(number)) {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 符号 %1 存在重复引脚编号：%2"))
                    .arg(name, number));
            return false;
        }
        // Decides the position and length to be written. The pin's own coordinates serve from here
        // on only for messages and the grid test.
        const G::PinSnap snap = G::snapPin(pin);
        if (!snap.ok) {
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP(
                        "LibrePcbMessages",
                        "LibrePCB: 符号 %1 的引脚 %2 不在 2.54 mm 栅格上（坐标 %3, %4）"))
                    .arg(name, number, formatLibrePcbNumber(pin.x), formatLibrePcbNumber(pin.y)));
            return false;
        }
        // The pin could be snapped but wasn't on the grid to begin with, so its written position
        // may differ from the source. One coordinate off the grid is enough to report it.
        if (!G::isOnGrid(pin.x) || !G::isOnGrid(pin.y))
            messages.append(
                LibrePcbMessages::text(
                    QT_TRANSLATE_NOOP("LibrePcbMessages",
                                      "LibrePCB: 符号 %1 的引脚 %2 已自动对齐到 2.54 mm 栅格"))
                    .arg(name, number));
        numbers.insert(number);
        const double rotation = G::pinRotation(pin.direction);
        // Uses the snapped length, the same one written below, so that the name offset matches the
        // pin as drawn.
        const QPointF nameOffset = G::pinNameOffset(pin, snap.length, rotation);
        writer.openNode(QStringLiteral("pin"))
            .addToken(librePcbUuid(QStringLiteral("symbol-pin"), name, i));
        // LibrePCB reads pin names as circuit identifiers and refuses anything else.
        writer.addNameNode(cleanLibrePcbCircuitName(pin.name, number));
        writer.addPointNode(QStringLiteral("position"), snap.point.x(), snap.point.y());
        writer.addNumberNode(QStringLiteral("rotation"), rotation);
        writer.addNumberNode(QStringLiteral("length"), snap.length);
        writer.addPointNode(QStringLiteral("name_position"), nameOffset.x(), nameOffset.y());
        writer.addRawNode(QStringLiteral("name_rotation"), QStringLiteral("0"));
        writer.addNumberNode(QStringLiteral("name_height"),
                             pin.nameFontSize > 0.0 ? pin.nameFontSize : 1.5);
        writer.openNode(QStringLiteral("name_align"))
            .addToken(QStringLiteral("left"))
            .addToken(QStringLiteral("center"))
            .closeNode();
        writer.closeNode();
    }

    SymbolBody body(symbol, writer, messages);
    // Stops before circles and texts; the partial text in the writer is dropped with it.
    if (!body.graphics())
        return false;
    // Checked after the outlines, so a symbol refused here may already have added messages about
    // converted curves.
    if (!symbol.ieeeSymbols.isEmpty() || !symbol.textFrames.isEmpty() || !symbol.images.isEmpty()) {
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP(
                    "LibrePcbMessages",
                    "LibrePCB: 符号 %1 包含当前适配器尚未支持的 IEEE、图片或文本框图元"))
                .arg(name));
        return false;
    }
    body.circles();
    body.texts();
    body.defaultTexts();

    // Reached only when nothing was refused. The directory kind, file base and identifier go along
    // with the text for writeElement().
    if (element != nullptr) {
        element->kindDir = QStringLiteral("sym");
        element->fileBase = QStringLiteral("symbol");
        element->identifier = symbolUuid;
        element->text = writer.toText();
    }
    return true;
}

} // namespace Corvane
