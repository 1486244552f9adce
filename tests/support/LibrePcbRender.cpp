/*
 * Parses a package text and paints its footprint into an image sized from the positions it
 * contains. Painting works in file millimetres through one view transform, so shapes are drawn
 * with the numbers as read. Later shapes cover earlier ones: polygons, circles, pads with their
 * holes, the footprint's own holes, then a cross at the origin. A text that does not parse or has
 * no footprint gives a null image.
 */
#include "support/LibrePcbRender.h"

#include "support/SexprReader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace Corvane::Test {

namespace {

QPointF point(const SexprNode *node)
{
    return node ? QPointF(node->number(1), node->number(2)) : QPointF();
}

// Takes the positions alone; a vertex's angle is not read, so an arc comes out as a straight
// segment.
QPolygonF vertices(const SexprNode &node)
{
    QPolygonF polygon;
    for (const SexprNode *vertex : node.lists(QStringLiteral("vertex")))
        polygon.append(point(vertex->child(QStringLiteral("position"))));
    return polygon;
}

// Matches the end of the layer name, so a prefix for the board side makes no difference; an
// unmatched layer turns green.
QColor layerColour(const QString &layer)
{
    if (layer.endsWith(QLatin1String("legend")))
        return QColor(240, 240, 240);
    if (layer.endsWith(QLatin1String("documentation")))
        return QColor(150, 150, 150);
    if (layer.endsWith(QLatin1String("courtyard")))
        return QColor(200, 0, 200);
    if (layer.endsWith(QLatin1String("package_outlines")))
        return QColor(0, 160, 255);
    if (layer.endsWith(QLatin1String("cu")))
        return QColor(230, 140, 30);
    return QColor(0, 200, 0);
}

// A hole is its drill path, drawn with the drill: a dot for a round hole.
void drawHole(QPainter &painter, const SexprNode &hole)
{
    const double d = hole.child(QStringLiteral("diameter"))->number(1);
    const QPolygonF path = vertices(hole);
    // The round cap turns a single point into a disc of diameter d and a path into a slot:
    // vertices 1 mm apart with d = 0.6 give a slot 1.6 mm long.
    painter.setPen(QPen(Qt::black, d, Qt::SolidLine, Qt::RoundCap));
    if (path.size() > 1)
        painter.drawPolyline(path);
    else
        painter.drawPoint(path.value(0));
}

} // namespace

QImage renderLibrePcbPackage(const QString &packageText, int pixelsPerMm)
{
    QString error;
    const SexprNode package = parseSexprDocument(packageText, &error);
    const SexprNode *footprint = package.child(QStringLiteral("footprint"));
    if (!error.isEmpty() || footprint == nullptr)
        return QImage();
    const QList<const SexprNode *> packagePads = package.lists(QStringLiteral("pad"));
    const QString firstPad = packagePads.isEmpty() ? QString() : packagePads.first()->text(1);

    // Extent from every position and vertex of the footprint.
    QRectF extent;
    for (const SexprNode *position : footprint->descendants(QStringLiteral("position"))) {
        const QPointF p = point(position);
        // A point alone would be an empty rectangle, which united() ignores, so each position
        // brings a 1 mm square. A single position at the origin gives -0.5 to 0.5, then -1.5 to
        // 1.5 with the margin: 120 pixels a side at 40 per mm.
        extent = extent.united(QRectF(p - QPointF(0.5, 0.5), QSizeF(1.0, 1.0)));
    }
    extent.adjust(-1.0, -1.0, 1.0, 1.0);
    QImage image(int(std::ceil(extent.width() * pixelsPerMm)),
                 int(std::ceil(extent.height() * pixelsPerMm)), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(QColor(20, 20, 40));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // File y grows upward, the image's downward.
    QTransform view;
    // QTransform applies the later call first: a point is shifted, then scaled. bottom() is the
    // largest y, so with y from -1.5 to 1.5 at 40 per mm, y = 1.5 lands on row 0 and y = -1.5 on
    // row 120.
    view.scale(pixelsPerMm, -pixelsPerMm);
    view.translate(-extent.left(), -extent.bottom());
    painter.setTransform(view);

    for (const SexprNode *polygon : footprint->lists(QStringLiteral("polygon"))) {
        const QColor colour = layerColour(polygon->child(QStringLiteral("layer"))->text(1));
        // Keeps a width of 0 from becoming Qt's cosmetic pen, which ignores the scale.
        const double width = std::max(polygon->child(QStringLiteral("width"))->number(1), 0.02);
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const bool fill = polygon->child(QStringLiteral("fill"))->text(1) == QLatin1String("true");
        painter.setBrush(fill ? QBrush(colour) : Qt::NoBrush);
        painter.drawPolyline(vertices(*polygon));
        // drawPolyline neither closes nor fills the path, so a filled shape needs this second
        // call.
        if (fill)
            painter.drawPolygon(vertices(*polygon));
    }
    for (const SexprNode *circle : footprint->lists(QStringLiteral("circle"))) {
        painter.setPen(QPen(layerColour(circle->child(QStringLiteral("layer"))->text(1)),
                            std::max(circle->child(QStringLiteral("width"))->number(1), 0.02)));
        painter.setBrush(Qt::NoBrush);
        const double r = circle->child(QStringLiteral("diameter"))->number(1) / 2.0;
        painter.drawEllipse(point(circle->child(QStringLiteral("position"))), r, r);
    }
    for (const SexprNode *pad : footprint->lists(QStringLiteral("pad"))) {
        const QPointF centre = point(pad->child(QStringLiteral("position")));
        const QPointF size = point(pad->child(QStringLiteral("size")));
        const double rotation = pad->child(QStringLiteral("rotation"))->number(1);
        const double radius = pad->child(QStringLiteral("radius"))->number(1);
        const bool first = pad->child(QStringLiteral("package_pad"))->text(1) == firstPad;
        painter.save();
        // From here to restore() the origin is the pad's centre, so custom vertices and the pad's
        // hole are taken relative to it and turn with it.
        painter.translate(centre);
        painter.rotate(rotation); // counter-clockwise in the y-up file frame
        painter.setPen(Qt::NoPen);
        painter.setBrush(first ? QColor(230, 30, 30) : QColor(230, 140, 30));
        if (pad->child(QStringLiteral("shape"))->text(1) == QLatin1String("custom")) {
            painter.drawPolygon(vertices(*pad));
        } else {
            const QRectF box(-size.x() / 2.0, -size.y() / 2.0, size.x(), size.y());
            // The file's radius is a share of half the shorter side: a 2 x 1 pad with radius 0.5
            // gets corners of 0.25 mm, and with radius 1 fully round ends.
            const double r = radius * std::min(size.x(), size.y()) / 2.0;
            painter.drawRoundedRect(box, r, r);
        }
        if (const SexprNode *hole = pad->child(QStringLiteral("hole"))) {
            drawHole(painter, *hole);
        }
        painter.restore();
    }
    for (const SexprNode *hole : footprint->lists(QStringLiteral("hole"))) {
        drawHole(painter, *hole);
    }
    // The origin.
    painter.setPen(QPen(Qt::cyan, 0.05));
    painter.drawLine(QPointF(-0.5, 0.0), QPointF(0.5, 0.0));
    painter.drawLine(QPointF(0.0, -0.5), QPointF(0.0, 0.5));
    return image;
}

} // namespace Corvane::Test
