// The checks a .SchLib library passes before anything is built: names, texts that would
// break a text record, enumerations, degenerate geometry and owner parts. The first fault
// refuses the whole library.
#include "export/altium/AltiumSchLibWriter.h"

#include "core/i18n/WriterMessages.h"

#include <QSet>

#include <cmath>

namespace Corvane {

namespace {

// An empty list counts as finite, because all_of over nothing is true. The callers therefore test
// the number of points first and use this only to catch NaN and infinity in either coordinate.
bool finiteVertices(const QList<QPointF> &vertices)
{
    return std::all_of(vertices.begin(), vertices.end(),
                       [](QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); });
}

// Corners may come in either order, since only equality matters. (0,0) to (10,0) is flat because
// both y values are 0, while (10,10) to (0,0) is a proper box. The points are integer QPoints, so
// no test for NaN or infinity is needed.
bool flatBox(QPoint a, QPoint b)
{
    return a.x() == b.x() || a.y() == b.y();
}

// Enumerations are compared as unsigned: a negative value counts as too large.
bool above(qint32 value, quint32 limit)
{
    // For example -1 becomes 4294967295 and is above any limit used here, so one comparison covers
    // both ends of the range 0 to limit. The limit itself is accepted.
    return static_cast<quint32>(value) > limit;
}

} // namespace

// Puts a reason that is already translated into the common refusal sentence and hands back the
// result of fail, so a check can report and return in one statement. The reason is a fragment that
// has to read on after the component name.
bool AltiumSchLibWriter::rejectSchComponent(const AltiumSchComponent &component,
                                            const QString &reason)
{
    // Name and reason go into one arg call, which fills both places in a single pass. With two
    // chained calls, a component name holding a marker such as %2 would be taken for the place of
    // the reason.
    return fail(AltiumMessages::text(
                    QT_TRANSLATE_NOOP("AltiumMessages", "Altium SchLib 组件 %1 的%2，已拒绝写入"))
                    .arg(component.name, reason));
}

// The stricter of the two text checks: besides refusing NUL it limits the length and the character
// set. validateSchPrimitive uses it for pin names and pin numbers. The label becomes the start of
// the reason, so it should already name the pin and the field.
bool AltiumSchLibWriter::checkSchLatin1Field(const AltiumSchComponent &component,
                                             const QString &text, const QString &label)
{
    // size() counts UTF-16 units, which equals the byte count only for text that fits Latin-1. The
    // encoding test below makes sure of that, so 255 units that pass both tests are exactly 255
    // bytes. Text that is both too long and not encodable is reported as too long.
    if (text.size() >= 256)
        return rejectSchComponent(
            component, AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "%1超过 255 字节"))
                           .arg(label));
    if (text.contains(QChar(0)))
        return rejectSchComponent(
            component, AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "%1包含 NUL 字符"))
                           .arg(label));
    // toLatin1 replaces what it cannot encode, so a round trip that changes the text reveals a
    // loss. "é" and a genuine "?" come back unchanged, while "Ω" does not and is refused.
    if (QString::fromLatin1(text.toLatin1()) != text)
        return rejectSchComponent(
            component,
            AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "%1包含无法编码的字符"))
                .arg(label));
    return true;
}

// The check for values of a text record, where | separates the parameters: a value "A|B" would be
// cut after "A" and "B" read as a further parameter. Empty text passes, and neither length nor
// character set is tested here, so fields that need those limits take checkSchLatin1Field as well.
bool AltiumSchLibWriter::checkSchTextField(const AltiumSchComponent &component, const QString &text,
                                           const QString &caption)
{
    if (text.contains(u'|') || text.contains(QChar(0)))
        return fail(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium SchLib 组件 %1 的%2包含参数分隔符或 NUL，已拒绝写入"))
                .arg(component.name, caption));
    return true;
}

// A name follows the rule for values and must also hold more than white space. The refused name is
// quoted in the message, since the caption alone would not tell which of several parameters is
// meant.
bool AltiumSchLibWriter::checkSchParameterName(const AltiumSchComponent &component,
                                               const QString &name, const QString &caption)
{
    if (name.trimmed().isEmpty() || name.contains(u'|') || name.contains(QChar(0)))
        return fail(AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "Altium SchLib 组件 %1 的%2参数名无效: %3，已拒绝写入"))
                        .arg(component.name, caption, name));
    return true;
}

// Stops at the first component that fails, leaving later ones unchecked. An empty list passes.
bool AltiumSchLibWriter::validateSchLibrary(const QList<AltiumSchComponent> &components)
{
    // Shared by the whole run, because duplicate names can only be found across components. Each
    // component is compared with those before it, so the later one of a pair is reported.
    QSet<QString> seen;
    for (const AltiumSchComponent &c : components) {
        if (!validateSchComponent(c, seen))
            return false;
    }
    return true;
}

// Checks one component, from its name through its texts and parameter names to its primitives and
// owner parts. The name comes first because nearly all later messages quote it. On the way the
// name is entered in seen, so a second call for the same component with the same set would report
// a duplicate.
bool AltiumSchLibWriter::validateSchComponent(const AltiumSchComponent &c, QSet<QString> &seen)
{
    if (c.name.trimmed().isEmpty())
        return fail(AltiumMessages::text(
            QT_TRANSLATE_NOOP("AltiumMessages", "Altium SchLib 组件名称为空，已拒绝写入")));
    if (c.name.size() > 255)
        return fail(AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "Altium SchLib 组件 %1 名称超过 255 字节，已拒绝写入"))
                        .arg(c.name));
    // The same round trip as in checkSchLatin1Field, but with a message of its own. A NUL survives
    // the round trip and is caught by the text check of the name below.
    if (QString::fromLatin1(c.name.toLatin1()) != c.name)
        return fail(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium SchLib 组件名称包含无法编码的字符: %1，已拒绝写入"))
                .arg(c.name));
    // Takes the untranslated caption and translates it here. QT_TRANSLATE_NOOP at the call only
    // marks the literal for the translation tools and leaves it unchanged, so a caption passed
    // without it would not be picked up for translation.
    const auto text = [&](const QString &value, const char *caption) {
        return checkSchTextField(c, value, AltiumMessages::text(caption));
    };
    if (!text(c.name, QT_TRANSLATE_NOOP("AltiumMessages", "组件名称")) ||
        !text(c.description, QT_TRANSLATE_NOOP("AltiumMessages", "组件描述")) ||
        !text(c.designator, QT_TRANSLATE_NOOP("AltiumMessages", "位号前缀")))
        return false;
    for (const QString &alias : c.aliases) {
        if (!text(alias, QT_TRANSLATE_NOOP("AltiumMessages", "组件别名")))
            return false;
    }
    // Only separators and NUL are looked for here. The same two fields are tested for length and
    // Latin-1 in validateSchPrimitive, so a pin name has to satisfy both checks.
    for (const SchPin &pin : c.pins) {
        if (!text(pin.name, QT_TRANSLATE_NOOP("AltiumMessages", "引脚名称")) ||
            !text(pin.designator, QT_TRANSLATE_NOOP("AltiumMessages", "引脚编号")))
            return false;
    }
    for (const SchLabel &label : c.labels) {
        if (!text(label.text, QT_TRANSLATE_NOOP("AltiumMessages", "文本内容")) ||
            !text(label.fontName, QT_TRANSLATE_NOOP("AltiumMessages", "文本字体名称")) ||
            !text(label.anchor, QT_TRANSLATE_NOOP("AltiumMessages", "文本对齐锚点")))
            return false;
    }
    for (const SchTextFrame &frame : c.textFrames) {
        if (!text(frame.text, QT_TRANSLATE_NOOP("AltiumMessages", "文本框内容")) ||
            !text(frame.fontName, QT_TRANSLATE_NOOP("AltiumMessages", "文本框字体名称")))
            return false;
    }
    // The file name is skipped only when the image is embedded and really has data. An image
    // marked as embedded with empty data is treated like a linked one, and its file name must
    // pass.
    for (const SchImage &image : c.images) {
        if ((!image.embedImage || image.data.isEmpty()) &&
            !text(image.fileName, QT_TRANSLATE_NOOP("AltiumMessages", "图片文件名")))
            return false;
    }
    // Covers the values alone; the names of these parameters are checked further down with the
    // stricter name rule.
    for (const SchParameter &parameter : c.parameters) {
        if (!text(parameter.text, QT_TRANSLATE_NOOP("AltiumMessages", "参数值")))
            return false;
    }
    for (const SchImplementation &m : c.implementations) {
        if (!text(m.modelName, QT_TRANSLATE_NOOP("AltiumMessages", "实现模型名称")) ||
            !text(m.modelType, QT_TRANSLATE_NOOP("AltiumMessages", "实现模型类型")) ||
            !text(m.modelDataKind, QT_TRANSLATE_NOOP("AltiumMessages", "实现数据文件类型")) ||
            !text(m.dataFileEntity, QT_TRANSLATE_NOOP("AltiumMessages", "实现数据文件实体")))
            return false;
        // Ranging over the map yields its values only. The keys need the iterator loop further
        // down.
        for (const QString &value : m.modelParameters) {
            if (!text(value, QT_TRANSLATE_NOOP("AltiumMessages", "实现参数值")))
                return false;
        }
        for (const QString &value : m.pinMap) {
            if (!text(value, QT_TRANSLATE_NOOP("AltiumMessages", "引脚映射值")))
                return false;
        }
    }
    // Surrounding white space and case do not make names different: "LM358 " and "lm358" give the
    // same key, so the second is refused. Only the key is normalised, and the message shows the
    // name as given.
    const QString key = c.name.trimmed().toCaseFolded();
    if (seen.contains(key))
        return fail(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium SchLib 组件名称重复（不区分大小写）: %1，已拒绝写入"))
                .arg(c.name));
    seen.insert(key);
    // Only the upper end is refused; 32767 is the largest signed 16-bit value. A count below 1
    // passes here and leads to a diagnostic at the end.
    if (c.partCount > 32767)
        return fail(AltiumMessages::text(
                        QT_TRANSLATE_NOOP(
                            "AltiumMessages",
                            "Altium SchLib 组件 %1 的 partCount 超出支持范围: %2，已拒绝写入"))
                        .arg(c.name)
                        .arg(c.partCount));
    for (const SchImplementation &m : c.implementations) {
        // Keys follow the same rule as in checkSchParameterName, with a message of their own. An
        // explicit iterator is used because a range-based loop would not give access to the key.
        for (auto it = m.modelParameters.cbegin(); it != m.modelParameters.cend(); ++it) {
            if (it.key().trimmed().isEmpty() || it.key().contains(u'|') ||
                it.key().contains(QChar(0)))
                return fail(
                    AltiumMessages::text(
                        QT_TRANSLATE_NOOP("AltiumMessages",
                                          "Altium SchLib 组件 %1 的实现参数键无效: %2，已拒绝写入"))
                        .arg(c.name, it.key()));
        }
    }
    // The key is checked as a parameter name and the value as record text, so a property with a
    // blank key is refused even when its value is fine.
    for (auto it = c.properties.cbegin(); it != c.properties.cend(); ++it) {
        if (!checkSchParameterName(
                c, it.key(),
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "源元数据"))) ||
            !text(it.value(), QT_TRANSLATE_NOOP("AltiumMessages", "源元数据值")))
            return false;
    }
    for (const SchParameter &parameter : c.parameters) {
        if (!checkSchParameterName(
                c, parameter.name,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "参数"))))
            return false;
    }
    // The primitives are checked before the owner parts, so a component with faults in both is
    // reported for its primitives.
    if (!validateSchPrimitive(c) || !checkSchOwnerPartRange(c))
        return false;
    // Reached only when everything else has passed, so a refused component does not add this note.
    // The component is const and keeps its count here; the owner part check has already worked
    // with a count of at least 1.
    if (c.partCount < 1)
        m_diagnostics.append(
            AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages",
                                  "Altium SchLib 组件 %1 的 partCount 无效，已规范化为 1"))
                .arg(c.name));
    return true;
}

// Accepts owner part ids from -1 up to the number of parts. With two parts, -1, 0, 1 and 2 pass,
// while 3 and -2 are refused. Only the first bad element is reported, by the kind of its list and
// its id.
bool AltiumSchLibWriter::checkSchOwnerPartRange(const AltiumSchComponent &c)
{
    // A count of 0 or less is taken as one part, in line with the diagnostic in
    // validateSchComponent, so elements of part 1 still pass.
    const qint32 limit = std::max(c.partCount, 1);
    // Doubles as the flag that a fault was found: while it is empty the search goes on. The
    // captions must therefore not translate to empty text, or a fault would go unnoticed.
    QString caption;
    qint32 bad = 0;
    // Generic over the list, so it serves any element type with an ownerPartId. Once a fault is
    // stored, later calls return at once and keep the first one.
    const auto check = [&](const auto &list, const char *kind) {
        if (!caption.isEmpty())
            return;
        for (const auto &element : list) {
            if (element.ownerPartId < -1 || element.ownerPartId > limit) {
                caption = AltiumMessages::text(kind);
                bad = element.ownerPartId;
                return;
            }
        }
    };
    // The order of these calls decides which fault is reported when several lists have one. A new
    // kind of primitive with an owner part needs a call here, or its ids go unchecked.
    check(c.pins, QT_TRANSLATE_NOOP("AltiumMessages", "引脚"));
    check(c.rectangles, QT_TRANSLATE_NOOP("AltiumMessages", "矩形图元"));
    check(c.roundRectangles, QT_TRANSLATE_NOOP("AltiumMessages", "圆角矩形图元"));
    check(c.lines, QT_TRANSLATE_NOOP("AltiumMessages", "线段图元"));
    check(c.arcs, QT_TRANSLATE_NOOP("AltiumMessages", "圆弧图元"));
    check(c.polygons, QT_TRANSLATE_NOOP("AltiumMessages", "多边形图元"));
    check(c.ellipses, QT_TRANSLATE_NOOP("AltiumMessages", "椭圆图元"));
    check(c.pies, QT_TRANSLATE_NOOP("AltiumMessages", "扇形图元"));
    check(c.ellipticalArcs, QT_TRANSLATE_NOOP("AltiumMessages", "椭圆弧图元"));
    check(c.polylines, QT_TRANSLATE_NOOP("AltiumMessages", "折线图元"));
    check(c.pathPolylines, QT_TRANSLATE_NOOP("AltiumMessages", "路径图元"));
    check(c.beziers, QT_TRANSLATE_NOOP("AltiumMessages", "Bézier 图元"));
    check(c.ieeeSymbols, QT_TRANSLATE_NOOP("AltiumMessages", "IEEE 图元"));
    check(c.labels, QT_TRANSLATE_NOOP("AltiumMessages", "文本图元"));
    check(c.textFrames, QT_TRANSLATE_NOOP("AltiumMessages", "文本框图元"));
    check(c.images, QT_TRANSLATE_NOOP("AltiumMessages", "图片图元"));
    check(c.parameters, QT_TRANSLATE_NOOP("AltiumMessages", "参数"));
    if (caption.isEmpty())
        return true;
    return fail(
        AltiumMessages::text(
            QT_TRANSLATE_NOOP("AltiumMessages",
                              "Altium SchLib 组件 %1 的%2 OWNERPARTID=%3 超出部件范围，已拒绝写入"))
            .arg(c.name, caption)
            .arg(bad));
}

// Checks the primitives in passes: pins, line widths, line styles, remaining enumerations, then
// geometry. Each pass covers its lists completely before the next starts, so a bad width in an
// image is reported ahead of a zero radius in an arc.
bool AltiumSchLibWriter::validateSchPrimitive(const AltiumSchComponent &c)
{
    const auto reject = [&](const QString &reason) { return rejectSchComponent(c, reason); };
    // Counted by index because pin messages identify the pin by its 0-based position, which still
    // works when its name or number is the faulty field.
    for (qsizetype i = 0; i < c.pins.size(); ++i) {
        const SchPin &pin = c.pins.at(i);
        if (!checkSchLatin1Field(
                c, pin.name,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "引脚 %1 名称")).arg(i)) ||
            !checkSchLatin1Field(
                c, pin.designator,
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "引脚 %1 编号")).arg(i)))
            return false;
        // Orientation is a count of quarter turns, 0 to 3, not an angle in degrees: 90 would be
        // refused.
        if (pin.orientation > 3)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "引脚 %1 方向无效: %2"))
                    .arg(i)
                    .arg(pin.orientation));
        // Eight electrical types are accepted, 0 to 7.
        if (pin.electricalType > 7)
            return reject(AltiumMessages::text(
                              QT_TRANSLATE_NOOP("AltiumMessages", "引脚 %1 电气类型无效: %2"))
                              .arg(i)
                              .arg(pin.electricalType));
    }

    // Shared by the width and style passes. Reusing it is sound because the function returns after
    // the width pass when it is set, so the style pass starts with it empty.
    QString badKind;
    qint32 badValue = 0;
    // lineWidth is an index from 0 (smallest) to 3 (large), not a measure, so a width given in mil
    // such as 10 is refused. The first bad element found is kept and later calls do nothing.
    const auto widths = [&](const auto &list, const char *kind) {
        if (!badKind.isEmpty())
            return;
        for (const auto &element : list) {
            if (above(element.lineWidth, 3)) {
                badKind = AltiumMessages::text(kind);
                badValue = element.lineWidth;
                return;
            }
        }
    };
    widths(c.rectangles, QT_TRANSLATE_NOOP("AltiumMessages", "矩形图元"));
    widths(c.roundRectangles, QT_TRANSLATE_NOOP("AltiumMessages", "圆角矩形图元"));
    widths(c.arcs, QT_TRANSLATE_NOOP("AltiumMessages", "圆弧图元"));
    widths(c.polygons, QT_TRANSLATE_NOOP("AltiumMessages", "多边形图元"));
    widths(c.ellipses, QT_TRANSLATE_NOOP("AltiumMessages", "椭圆图元"));
    widths(c.pies, QT_TRANSLATE_NOOP("AltiumMessages", "扇形图元"));
    widths(c.ellipticalArcs, QT_TRANSLATE_NOOP("AltiumMessages", "椭圆弧图元"));
    widths(c.polylines, QT_TRANSLATE_NOOP("AltiumMessages", "折线图元"));
    widths(c.pathPolylines, QT_TRANSLATE_NOOP("AltiumMessages", "路径图元"));
    widths(c.beziers, QT_TRANSLATE_NOOP("AltiumMessages", "Bézier 图元"));
    widths(c.ieeeSymbols, QT_TRANSLATE_NOOP("AltiumMessages", "IEEE 图元"));
    widths(c.textFrames, QT_TRANSLATE_NOOP("AltiumMessages", "文本框图元"));
    widths(c.images, QT_TRANSLATE_NOOP("AltiumMessages", "图片图元"));
    if (!badKind.isEmpty())
        return reject(
            AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "%1线宽索引无效: %2"))
                .arg(badKind)
                .arg(badValue));

    // Works like the width pass, with styles 0 to 2 accepted.
    const auto styles = [&](const auto &list, const char *kind) {
        if (!badKind.isEmpty())
            return;
        for (const auto &element : list) {
            if (above(element.lineStyle, 2)) {
                badKind = AltiumMessages::text(kind);
                badValue = element.lineStyle;
                return;
            }
        }
    };
    styles(c.rectangles, QT_TRANSLATE_NOOP("AltiumMessages", "矩形图元"));
    styles(c.roundRectangles, QT_TRANSLATE_NOOP("AltiumMessages", "圆角矩形图元"));
    styles(c.lines, QT_TRANSLATE_NOOP("AltiumMessages", "线段图元"));
    styles(c.arcs, QT_TRANSLATE_NOOP("AltiumMessages", "圆弧图元"));
    styles(c.polygons, QT_TRANSLATE_NOOP("AltiumMessages", "多边形图元"));
    styles(c.ellipses, QT_TRANSLATE_NOOP("AltiumMessages", "椭圆图元"));
    styles(c.pies, QT_TRANSLATE_NOOP("AltiumMessages", "扇形图元"));
    styles(c.ellipticalArcs, QT_TRANSLATE_NOOP("AltiumMessages", "椭圆弧图元"));
    styles(c.polylines, QT_TRANSLATE_NOOP("AltiumMessages", "折线图元"));
    styles(c.pathPolylines, QT_TRANSLATE_NOOP("AltiumMessages", "路径图元"));
    styles(c.textFrames, QT_TRANSLATE_NOOP("AltiumMessages", "文本框图元"));
    styles(c.images, QT_TRANSLATE_NOOP("AltiumMessages", "图片图元"));
    if (!badKind.isEmpty())
        return reject(AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "%1线型无效: %2"))
                          .arg(badKind)
                          .arg(badValue));

    // Orientation and symbol number are closed ranges starting at 0, so symbol 34 passes and 35
    // does not. The scale factor has no upper limit here but must be at least 1.
    for (const SchIeeeSymbol &s : c.ieeeSymbols) {
        if (above(s.orientation, 3))
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "IEEE 图元方向无效: %1"))
                    .arg(s.orientation));
        if (above(s.symbol, 34))
            return reject(AltiumMessages::text(
                              QT_TRANSLATE_NOOP("AltiumMessages", "IEEE 图元符号编号无效: %1"))
                              .arg(s.symbol));
        if (s.scaleFactor < 1)
            return reject(AltiumMessages::text(
                              QT_TRANSLATE_NOOP("AltiumMessages", "IEEE 图元缩放因子无效: %1"))
                              .arg(s.scaleFactor));
    }
    for (const SchLabel &l : c.labels) {
        if (above(l.orientation, 3))
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "文本图元方向无效: %1"))
                    .arg(l.orientation));
    }
    for (const SchTextFrame &f : c.textFrames) {
        if (above(f.orientation, 3))
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "文本框图元方向无效: %1"))
                    .arg(f.orientation));
    }
    for (const SchParameter &p : c.parameters) {
        if (above(p.orientation, 3))
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "参数方向无效: %1"))
                    .arg(p.orientation));
    }
    // A radius of 0 is allowed and means square corners; only negative radii are refused. The box
    // of the same shape is checked in a later loop.
    for (const SchRoundRectangle &r : c.roundRectangles) {
        if (r.cornerXRadius < 0 || r.cornerYRadius < 0)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "圆角矩形圆角半径无效")));
    }
    // Unlike a corner radius, the radius of an arc may not be 0, since nothing would be left to
    // draw. The angles are not examined.
    for (const SchArc &a : c.arcs) {
        if (a.radius <= 0)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "圆弧半径无效")));
    }
    // Both radii must be positive; a circle is simply the case where they are equal.
    for (const SchEllipse &e : c.ellipses) {
        if (e.radius <= 0 || e.secondaryRadius <= 0)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "椭圆半径无效")));
    }
    for (const SchPie &p : c.pies) {
        if (p.radius <= 0)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "扇形半径无效")));
    }
    for (const SchEllipticalArc &e : c.ellipticalArcs) {
        if (e.radius <= 0 || e.secondaryRadius <= 0)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "椭圆弧半径无效")));
    }
    // A rectangle needs extent in both directions, so one that has shrunk to a line is refused as
    // well as one that is a single point.
    for (const SchRectangle &r : c.rectangles) {
        if (flatBox(r.location, r.corner))
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "矩形图元边界尺寸无效")));
    }
    for (const SchRoundRectangle &r : c.roundRectangles) {
        if (flatBox(r.location, r.corner))
            return reject(AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages", "圆角矩形图元边界尺寸无效")));
    }
    // Compares whole points instead of using flatBox, because a horizontal or vertical line shares
    // one coordinate between its ends and is valid. Only a line of zero length is refused.
    for (const SchLine &l : c.lines) {
        if (l.location == l.corner)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "线段图元长度无效")));
    }
    for (const SchTextFrame &f : c.textFrames) {
        if (flatBox(f.location, f.corner))
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "文本框边界尺寸无效")));
        // A margin of 0 is valid and puts the text directly against the frame.
        if (f.textMargin < 0)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "文本框文本边距无效: %1"))
                    .arg(f.textMargin));
    }
    // Three points are the least that enclose an area. The count is tested before the coordinates,
    // so an empty polygon is reported as having too few vertices.
    for (const SchPolygon &p : c.polygons) {
        if (p.vertices.size() < 3)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "多边形顶点数量不足")));
        if (!finiteVertices(p.vertices))
            return reject(AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages", "多边形顶点包含非有限坐标")));
    }
    // An open line needs only two points, one fewer than a polygon. The path polylines below
    // follow the same rule with their own messages.
    for (const SchPolyline &p : c.polylines) {
        if (p.vertices.size() < 2)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "折线顶点数量不足")));
        if (!finiteVertices(p.vertices))
            return reject(AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages", "折线顶点包含非有限坐标")));
    }
    for (const SchPathPolyline &p : c.pathPolylines) {
        if (p.vertices.size() < 2)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "路径顶点数量不足")));
        if (!finiteVertices(p.vertices))
            return reject(AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages", "路径顶点包含非有限坐标")));
    }
    // Exactly four points make one cubic segment: start, two control points and end. A longer
    // curve has to be supplied as several Bezier records, not as one record with more points.
    for (const SchBezier &b : c.beziers) {
        if (b.controlPoints.size() != 4)
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "Bézier 控制点数量无效")));
        if (!finiteVertices(b.controlPoints))
            return reject(AltiumMessages::text(
                QT_TRANSLATE_NOOP("AltiumMessages", "Bézier 控制点包含非有限坐标")));
    }
    for (const SchImage &image : c.images) {
        // Any finite angle passes, including negative ones and those beyond 360 degrees. Rotation
        // is tested before the box, so it is reported first when both are bad.
        if (!std::isfinite(image.rotation))
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "图片旋转角度无效")));
        if (flatBox(image.location, image.corner))
            return reject(
                AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "图片边界尺寸无效")));
    }
    return true;
}

} // namespace Corvane
