#include "export/ascii/ExporterPadsFootprint.h"

#include "core/i18n/WriterMessages.h"
#include "export/ascii/AsciiText.h"
#include "export/core/IrNumberCheck.h"
#include "export/core/RightAngle.h"
#include "utils/FolderMaker.h"
#include "utils/UnshownText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

constexpr double kMilsPerMm = 1000.0 / 25.4;

// "S", "RF", "R", "OF"; "" (with a message) for a shape a pad stack cannot hold.
QString padStackShape(const IrPad &pad, QStringList &messages)
{
    const bool square = sameAsciiSize(pad.size.width(), pad.size.height());
    switch (pad.shape) {
    case IrPadShape::Rect:
        // A square pad has no orientation: one turned off the axes is a finger of equal sides.
        return square && isRightAngleMultiple(pad.rotation) ? QStringLiteral("S")
                                                            : QStringLiteral("RF");
    case IrPadShape::Ellipse:
        return square ? QStringLiteral("R") : QStringLiteral("OF");
    case IrPadShape::Oval:
        return QStringLiteral("OF");
    case IrPadShape::RoundRect:
    case IrPadShape::Polygon:
    case IrPadShape::Trapezoid:
        messages.append(
            PadsMessages::text(
                QT_TRANSLATE_NOOP("PadsMessages",
                                  "PADS: 焊盘 %1 的形状无法由当前 ASCII Pad Stack 语义无损表达"))
                .arg(pad.number));
        return QString();
    }
    messages.append(
        PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 焊盘 %1 使用未知形状"))
            .arg(pad.number));
    return QString();
}

QString angle(double degrees)
{
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0)
        a += 360.0;
    return asciiFixed(a, 3);
}

// The copper of a pad on one stack line: "size R", "size S 0" (a square and a 0 that readers
// take for its corner or inner diameter: none either way), and "width OF orientation length
// offset" or "width RF orientation length offset". A finger's width is its side across and its
// length the side along its orientation, so a pad taller than wide turns by a further 90
// degrees; the offset is 0, the pad centred on its terminal. A rectangular finger has square
// corners and leaves out the optional corner field, which a reader could take for the drill.
QString stackCopper(const IrPad &pad, const QString &shape)
{
    const double width = pad.size.width();
    const double height = pad.size.height();
    if (shape == QLatin1String("R"))
        return ExporterPadsFootprint::mils(std::max(width, height)) + QStringLiteral(" R");
    if (shape == QLatin1String("S"))
        return ExporterPadsFootprint::mils(std::max(width, height)) + QStringLiteral(" S 0");
    const double turn = height > width ? 90.0 : 0.0;
    return ExporterPadsFootprint::mils(std::min(width, height)) + QLatin1Char(' ') + shape +
           QLatin1Char(' ') + angle(pad.rotation + turn) + QLatin1Char(' ') +
           ExporterPadsFootprint::mils(std::max(width, height)) + QStringLiteral(" 0");
}

// The lines of a pad's stack, each "level copper [drill plating [slot]]". A surface pad has
// one line, on the mounted side (-2); a through-hole pad has its copper on the mounted side,
// the inner layers (-1) and the opposite side (0), and every line carries the drill, "P" or
// "N" for its plating and, for a slot, its axis in the decal (degrees counter-clockwise, y
// up), its length and no offset: readers take the plating of a level from its own line.
QStringList stackLines(const IrPad &pad, const QString &shape)
{
    const QString copper = stackCopper(pad, shape);
    if (pad.kind != IrPadKind::ThroughHole)
        return {QStringLiteral("-2 ") + copper};
    QString drill = QLatin1Char(' ') + ExporterPadsFootprint::mils(pad.holeDiameter) +
                    (pad.plated ? QStringLiteral(" P") : QStringLiteral(" N"));
    if (pad.holeLength > 0.0)
        drill += QLatin1Char(' ') + asciiFixed(pad.slotAngle(), 3) + QLatin1Char(' ') +
                 ExporterPadsFootprint::mils(pad.holeLength) + QStringLiteral(" 0");
    return {QStringLiteral("-2 ") + copper + drill, QStringLiteral("-1 ") + copper + drill,
            QStringLiteral("0 ") + copper + drill};
}

// The pad stacks of a decal with these pads, after its terminals: "PAD 0" is the stack of
// every terminal that has no stack of its own, the one most pads share (the first such pad's
// on a tie); every other pad's stack is labelled by the 1-based index of its terminal. `count`
// is set to the number of stacks written.
QString padStacks(const QList<IrPad> &pads, const QStringList &shapes, int &count)
{
    QList<QStringList> stacks;
    stacks.reserve(pads.size());
    for (qsizetype i = 0; i < pads.size(); ++i)
        stacks.append(stackLines(pads.at(i), shapes.at(i)));
    qsizetype shared = -1;
    qsizetype sharedBy = 0;
    for (qsizetype i = 0; i < stacks.size(); ++i) {
        const qsizetype by = stacks.count(stacks.at(i));
        if (by > sharedBy) {
            shared = i;
            sharedBy = by;
        }
    }
    count = 0;
    QString out;
    const auto append = [&out, &count](qsizetype label, const QStringList &lines) {
        out += QStringLiteral("PAD %1 %2\n").arg(label).arg(lines.size());
        for (const QString &line : lines)
            out += line + QLatin1Char('\n');
        ++count;
    };
    if (shared < 0)
        return out;
    append(0, stacks.at(shared));
    for (qsizetype i = 0; i < stacks.size(); ++i) {
        if (stacks.at(i) != stacks.at(shared))
            append(i + 1, stacks.at(i));
    }
    return out;
}

} // namespace

QString ExporterPadsFootprint::sanitizeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool keep = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
                          (u >= 'A' && u <= 'Z') || u == '_' || u == '-';
        out += keep ? c : QLatin1Char('_');
    }
    return out.left(40);
}

QString ExporterPadsFootprint::mils(double mm)
{
    return asciiFixed(mm * kMilsPerMm, 6);
}

namespace {

// Whether a decal named `decalName` can carry the footprint without loss: false with the
// reason last in `messages`, after the notes a decal gives before it. The shape of each pad's
// stack goes to `shapes`.
bool checkDecal(const FootprintIr &footprint, const QString &decalName, QStringList &messages,
                QStringList &shapes)
{
    if (decalName.isEmpty()) {
        messages.append(
            PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 封装名称清洗后为空")));
        return false;
    }
    if (!footprint.holes.isEmpty()) {
        messages.append(
            PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages",
                                                 "PADS: 封装 %1 包含独立安装孔，当前 Decal "
                                                 "导出无法保持其机械孔语义"))
                .arg(decalName));
        return false;
    }
    // A via is an unnumbered pad; a decal terminal needs a number that a part type's pin
    // names, so a via would become a pin of its own.
    const bool hasVias =
        std::any_of(footprint.pads.cbegin(), footprint.pads.cend(), [](const IrPad &pad) {
            return pad.number.isEmpty() && pad.kind == IrPadKind::ThroughHole;
        });
    if (hasVias) {
        messages.append(
            PadsMessages::text(
                QT_TRANSLATE_NOOP("PadsMessages",
                                  "PADS: 封装 %1 包含过孔，当前 Decal 导出无法保持其过孔语义"))
                .arg(decalName));
        return false;
    }
    if (!footprint.arcs.isEmpty()) {
        messages.append(
            PadsMessages::text(
                QT_TRANSLATE_NOOP("PadsMessages",
                                  "PADS: 封装 %1 包含圆弧，当前 Decal 导出尚未实现圆弧图元"))
                .arg(decalName));
        return false;
    }
    for (const IrPad &pad : footprint.pads) {
        if (pad.number.isEmpty() || !isAsciiText(pad.number)) {
            messages.append(
                PadsMessages::text(
                    QT_TRANSLATE_NOOP("PadsMessages", "PADS: 焊盘编号必须为非空 ASCII 文本：%1"))
                    .arg(pad.number));
            return false;
        }
        // Terminal and PAD lines are split at blanks: a blank or quote would shift fields.
        if (hasBlankOrQuote(pad.number)) {
            messages.append(
                PadsMessages::text(
                    QT_TRANSLATE_NOOP("PadsMessages", "PADS: 焊盘编号不能包含空白或引号：%1"))
                    .arg(pad.number));
            return false;
        }
        if (!std::isfinite(pad.x) || !std::isfinite(pad.y) || !std::isfinite(pad.size.width()) ||
            !std::isfinite(pad.size.height()) || !std::isfinite(pad.rotation)) {
            messages.append(
                PadsMessages::text(
                    QT_TRANSLATE_NOOP("PadsMessages", "PADS: 焊盘 %1 包含非法坐标或尺寸"))
                    .arg(pad.number));
            return false;
        }
    }
    for (const IrText &text : footprint.texts) {
        if (text.visible && !isAsciiText(text.text)) {
            messages.append(
                PadsMessages::text(
                    QT_TRANSLATE_NOOP("PadsMessages",
                                      "PADS: 文本包含非 ASCII 字符，当前 Decal 文本编码未定义：%1"))
                    .arg(text.text));
            return false;
        }
    }
    if (!footprint.models.isEmpty())
        messages.append(
            PadsMessages::text(
                QT_TRANSLATE_NOOP("PadsMessages",
                                  "PADS: PCB Decal 不包含三维模型关联，将由独立三维阶段输出 "
                                  "%1 个模型"))
                .arg(footprint.models.size()));
    shapes.clear();
    for (const IrPad &pad : footprint.pads) {
        const QString shape = padStackShape(pad, messages);
        if (shape.isEmpty())
            return false;
        shapes.append(shape);
    }
    return true;
}

} // namespace

QString ExporterPadsFootprint::buildDecal(const FootprintIr &footprint, const QString &decalName,
                                          const QDateTime &timestamp, QStringList &messages)
{
    QStringList shapes;
    if (!checkDecal(footprint, decalName, messages, shapes))
        return QString();

    const QPointF anchor = footprintAnchor(footprint);
    const auto x = [&anchor](double v) { return mils(v - anchor.x()); };
    const auto y = [&anchor](double v) { return mils(-(v - anchor.y())); }; // y up
    const auto corner = [&x, &y](const QPointF &p) {
        return x(p.x()) + QLatin1Char(' ') + y(p.y()) + QLatin1Char('\n');
    };
    const auto drawingHead = [](const char *type, qsizetype corners, double width) {
        return QLatin1String(type) + QStringLiteral(" %1 ").arg(corners) + mils(width) +
               QStringLiteral(" 0 -1\n");
    };

    QString drawings;
    int drawingCount = 0;
    for (const IrCircle &circle : footprint.circles) {
        drawings += drawingHead("CIRCLE", 2, circle.width);
        drawings += corner(QPointF(circle.centerX - circle.radius, circle.centerY - circle.radius));
        drawings += corner(QPointF(circle.centerX + circle.radius, circle.centerY + circle.radius));
        ++drawingCount;
    }
    for (const IrRectangle &rectangle : footprint.rectangles) {
        const QRectF &r = rectangle.rect;
        drawings += drawingHead("CLOSED", 5, rectangle.strokeWidth);
        for (const QPointF &p : {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()),
                                 QPointF(r.x() + r.width(), r.y() + r.height()),
                                 QPointF(r.x(), r.y() + r.height()), QPointF(r.x(), r.y())})
            drawings += corner(p);
        ++drawingCount;
    }
    for (const IrTrack &track : footprint.tracks) {
        if (track.points.size() < 2)
            continue;
        drawings += drawingHead("OPEN", track.points.size(), track.width);
        for (const QPointF &p : track.points)
            drawings += corner(p);
        ++drawingCount;
    }
    for (const IrSolidRegion &region : footprint.solidRegions) {
        if (region.points.size() < 3)
            continue;
        drawings += drawingHead("CLOSED", region.points.size() + 1, 0.0);
        for (const QPointF &p : region.points)
            drawings += corner(p);
        drawings += corner(region.points.first());
        ++drawingCount;
    }
    for (const IrOutline &outline : footprint.outlines) {
        if (outline.points.size() < 2)
            continue;
        drawings += drawingHead("OPEN", outline.points.size(), outline.width);
        for (const QPointF &p : outline.points)
            drawings += corner(p);
        ++drawingCount;
    }

    QString texts;
    int textCount = 0;
    for (const IrText &text : footprint.texts) {
        if (!text.visible || text.text.isEmpty())
            continue;
        const double size = text.fontSize > 0.0 ? text.fontSize : 1.0;
        const double stroke = text.strokeWidth > 0.0 ? text.strokeWidth : 0.15;
        // Position, orientation, level, height, stroke, not mirrored, and the anchor at the
        // left end, halfway up, as KiCad places our texts; then the font, then the text.
        texts +=
            x(text.x) + QLatin1Char(' ') + y(text.y) + QLatin1Char(' ') +
            asciiFixed(text.rotation, 3) + QStringLiteral(" 0 ") + mils(size) + QLatin1Char(' ') +
            mils(stroke) +
            CORVANE_FOR_DATA(QStringLiteral(" N LEFT CENTER\nRegular <Romansim Stroke Font>\n"));
        QString line = text.text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        texts += line + QLatin1Char('\n');
        ++textCount;
    }

    // Every terminal first, then the stacks, which readers give the terminals by index.
    QString terminals;
    for (const IrPad &pad : footprint.pads)
        terminals += QStringLiteral("T") + x(pad.x) + QLatin1Char(' ') + y(pad.y) +
                     QLatin1Char(' ') + x(pad.x) + QLatin1Char(' ') + y(pad.y) + QLatin1Char(' ') +
                     pad.number + QLatin1Char('\n');
    int stackCount = 0;
    const QString stacks = padStacks(footprint.pads, shapes, stackCount);

    // A decal file is a decal library of one decal: a reader knows it by its header.
    QString out = QStringLiteral("*PADS-LIBRARY-PCB-DECALS-V9*\n");
    out += decalName + QStringLiteral(" I 0 0 0 0 %1 %2 %3 %4 0\n")
                           .arg(drawingCount)
                           .arg(textCount)
                           .arg(footprint.pads.size())
                           .arg(stackCount);
    out += QStringLiteral("TIMESTAMP ") +
           timestamp.toUTC().toString(QStringLiteral("yyyy.MM.dd.hh.mm.ss")) + QLatin1Char('\n');
    return out + drawings + texts + terminals + stacks + QStringLiteral("*END*\n");
}

namespace {

// The decal of the next footprint of a library whose decals so far are named in `used`: its
// name goes to `decalName` and `used`, its text to `text` (null when refused; none asked for
// a check); false with the reason of the refusal last in `messages`. Writing a library and
// checking a part both come here, so that a check cannot tell other than a write.
bool nextDecal(const FootprintIr &footprint, QSet<QString> &used, const QDateTime &timestamp,
               QString &decalName, QString *text, QStringList &messages)
{
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("PADS"), footprint);
        !refusal.isEmpty()) {
        messages = QStringList{refusal};
        return false;
    }
    decalName = ExporterPadsFootprint::sanitizeName(footprint.name);
    if (decalName.isEmpty() || used.contains(decalName)) {
        messages.append(PadsMessages::text(
                            QT_TRANSLATE_NOOP("PadsMessages", "PADS: 封装名称清洗后冲突或为空：%1"))
                            .arg(footprint.name));
        return false;
    }
    used.insert(decalName);
    if (text == nullptr) {
        QStringList shapes;
        return checkDecal(footprint, decalName, messages, shapes);
    }
    *text = ExporterPadsFootprint::buildDecal(footprint, decalName, timestamp, messages);
    return !text->isNull();
}

} // namespace

bool ExporterPadsFootprint::writeDecal(const QString &text, const QString &path)
{
    if (text.isNull())
        return false;
    return writeAsciiFile(
        path, text.toUtf8(), true,
        PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 无法写入文件 %1")),
        PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 写入文件时发生 I/O 错误 %1")),
        m_diagnostics);
}

PartCheck ExporterPadsFootprint::checkFootprint(const FootprintIr &footprint, bool, bool, bool,
                                                const QString &) const
{
    // A library of this footprint alone; only the creation of the folder and the writing of
    // the file are left out, and neither refuses a part.
    PartCheck verdict;
    QSet<QString> used;
    QString decalName;
    verdict.accepted = nextDecal(footprint, used, QDateTime(), decalName, nullptr, verdict.notes);
    return verdict;
}

bool ExporterPadsFootprint::exportFootprintLibraryFrom(
    qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
    const QString &libraryName, const QString &outputPath, bool exportWrl, bool exportStep,
    const QString &libraryDescription, const QString &keywords, bool absoluteModelPaths,
    const QString &modelBaseDir)
{
    Q_UNUSED(libraryName)
    Q_UNUSED(exportWrl)
    Q_UNUSED(exportStep)
    Q_UNUSED(libraryDescription)
    Q_UNUSED(keywords)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    m_diagnostics.clear();
    if (count == 0) {
        m_diagnostics.append(
            PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 没有可导出的封装")));
        return false;
    }
    if (QString reason; !FolderMaker::make(outputPath, &reason)) {
        m_diagnostics.append(withSystemReason(
            PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages", "PADS: 无法创建输出目录 %1"))
                .arg(outputPath),
            reason));
        return false;
    }
    // One footprint at a time, each into its own decal file as soon as it is made.
    const QDir folder(outputPath);
    QSet<QString> used;
    QString decalName;
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        if (partLeftOut(i))
            continue;
        if (!nextDecal(footprintAt(i), used, QDateTime::currentDateTimeUtc(), decalName, &text,
                       m_diagnostics) ||
            !writeDecal(text, folder.filePath(decalName + QStringLiteral(".d"))))
            return false;
    }
    return true;
}

bool ExporterPadsFootprint::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                            const QString &model3DPath)
{
    Q_UNUSED(model3DPath)
    m_diagnostics.clear();
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("PADS"), footprint);
        !refusal.isEmpty()) {
        m_diagnostics.append(refusal);
        return false;
    }
    return writeDecal(buildDecal(footprint, sanitizeName(footprint.name),
                                 QDateTime::currentDateTimeUtc(), m_diagnostics),
                      filePath);
}

} // namespace Corvane
