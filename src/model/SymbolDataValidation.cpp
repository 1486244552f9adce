// SymbolData::validate and its checks. Every check only reports; the symbol is exported
// anyway, with the texts attached to its export item as diagnostics.

#include "model/SymbolData.h"

#include "utils/SvgPathTokenizer.h"
#include "utils/TextUtils.h"

#include <QSet>

#include <cmath>

namespace Corvane {

namespace {

// Only the ASCII digits count. QChar::isDigit() would also accept the digits of other scripts,
// which cannot be part of an SVG number.
bool isLatinDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The length test comes first, so at(0) is not reached for an empty token. A one-digit number such
// as "5" passes it too and is then told apart by the letter test.
bool isCommandToken(QStringView token)
{
    return token.size() == 1 && isSvgCommandLetter(token.at(0));
}

// Upper and lower case share a count, because the relative form of a command takes as many numbers
// as the absolute one. The group loop in validatePathData advances by this count, so a command
// letter other than Z needs a non-zero entry here; with 0 the loop would stay at the same token.
int pathParameterCount(QChar command)
{
    switch (command.toUpper().unicode()) {
    case u'A':
        return 7;
    case u'C':
        return 6;
    case u'H':
    case u'V':
        return 1;
    case u'L':
    case u'M':
    case u'T':
        return 2;
    case u'Q':
    case u'S':
        return 4;
    default:
        return 0;
    }
}

void validatePin(QStringList &problems, const QString &prefix, const SymbolPin &pin, int i)
{
    if (!std::isfinite(pin.settings.pos_x) || !std::isfinite(pin.settings.pos_y))
        problems << QStringLiteral("%1Pin %2 has a non-finite position").arg(prefix).arg(i);

    // The geometry of a label matters only while it is displayed, so a hidden one passes with
    // whatever it holds. The finite test on the font size is needed beside the comparison, since
    // NaN <= 0.0 is false.
    const auto labelIsBroken = [](const SymbolPinLabel &label) {
        return label.is_displayed && (!std::isfinite(label.pos_x) || !std::isfinite(label.pos_y) ||
                                      !std::isfinite(label.font_size) || label.font_size <= 0.0);
    };
    if (labelIsBroken(pin.name))
        problems << QStringLiteral("%1Pin %2 has invalid name geometry").arg(prefix).arg(i);
    if (labelIsBroken(pin.number))
        problems << QStringLiteral("%1Pin %2 has invalid number geometry").arg(prefix).arg(i);
}

// The label already carries the owner's prefix. An arc gets one message at most: too few points,
// or the first non-finite point found.
void validateArcPoints(QStringList &problems, const QString &label, const SymbolArc &arc, int i,
                       int minimum)
{
    if (arc.path.size() < minimum) {
        problems << QStringLiteral("%1 %2 has fewer than %3 points").arg(label).arg(i).arg(minimum);
        return;
    }
    for (const SymbolPoint &point : arc.path) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            problems << QStringLiteral("%1 %2 contains a non-finite point").arg(label).arg(i);
            return;
        }
    }
}

void validatePointList(QStringList &problems, const QString &label, const SymbolPolyline &polyline,
                       int i, int minimum)
{
    // A run of blanks and commas is one separator, so "1, 2" gives two pieces. SkipEmptyParts
    // drops the empty piece that a leading or trailing comma leaves.
    const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList pieces = polyline.points.trimmed().split(separators, Qt::SkipEmptyParts);
    // Coordinates come in pairs, so the count must be even and at least twice the minimum. With a
    // minimum of 2, "0,0 10" fails with 3 pieces against 4, and "0 0 10 10 5" fails because 5 is
    // odd.
    if (pieces.size() < 2 * minimum || pieces.size() % 2 != 0) {
        problems << QStringLiteral("%1 %2 has an invalid point list").arg(label).arg(i);
        return;
    }
    for (const QString &piece : pieces) {
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            problems << QStringLiteral("%1 %2 contains an invalid coordinate").arg(label).arg(i);
            return;
        }
    }
}

// Works in three passes: letters of the raw text, then single tokens, then the grouping of the
// tokens. The passes only set flags and the messages follow at the end, so a path gets each
// message once however often the problem occurs.
void validatePathData(QStringList &problems, const QString &prefix, const SymbolPolyline &path,
                      int i)
{
    const QString text = path.points.trimmed();
    if (text.isEmpty()) {
        problems << QStringLiteral("%1Path %2 has no commands").arg(prefix).arg(i);
        return;
    }

    bool unsupported = false;
    bool badParameters = false;
    bool nonFinite = false;
    bool hasMove = false;
    bool hasDrawing = false;

    // Letter scan: which commands the text uses, ignoring the exponent letter of numbers.
    for (qsizetype p = 0; p < text.size(); ++p) {
        const QChar c = text.at(p);
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            continue;
        // An e directly after a digit and before a digit, dot or sign belongs to a number. In
        // "M1e-5 0" the e stands between 1 and -, so it is skipped; without this it would be taken
        // for an unsupported command. The bounds on p keep both neighbours inside the text.
        if ((u == u'e' || u == u'E') && p >= 1 && p + 1 < text.size() &&
            isLatinDigit(text.at(p - 1))) {
            const QChar next = text.at(p + 1);
            if (isLatinDigit(next) || next == u'.' || next == u'+' || next == u'-')
                continue;
        }
        // Every supported letter other than M and m counts as drawing here, Z included. A move
        // that draws by itself is recognised later, when its parameters are counted.
        if (!isSvgCommandLetter(c))
            unsupported = true;
        else if (u == u'M' || u == u'm')
            hasMove = true;
        else
            hasDrawing = true;
    }

    // The importer's tokens, so that a path passes here exactly when the importer can read it:
    // every token is a command letter or a number.
    const QList<QStringView> tokens = svgPathTokenViews(text);
    for (const QStringView token : tokens) {
        if (isCommandToken(token))
            continue;
        double value = 0.0;
        if (readDecimal(token, value)) {
            nonFinite = nonFinite || !std::isfinite(value);
            continue;
        }
        // A number too large for a double ("1e999") is non-finite rather than malformed.
        bool ok = false;
        if (std::isinf(token.toDouble(&ok))) {
            nonFinite = true;
            continue;
        }
        // One malformed token settles the flag and also keeps the structure pass from running. A
        // non-finite number does not end the loop, so both problems can be reported for one path.
        badParameters = true;
        break;
    }

    // Structure: every command is followed by whole groups of its parameters.
    qsizetype index = 0;
    while (!badParameters && index < tokens.size()) {
        const QStringView token = tokens.at(index);
        // At the top of this loop a command must stand. A number gets here in two cases: the path
        // starts with one, or one follows Z, which takes no parameters.
        if (!isCommandToken(token)) {
            badParameters = true;
            break;
        }
        const QChar command = token.at(0).toUpper();
        const int count = pathParameterCount(command);
        ++index;
        if (command == u'Z')
            continue;
        int groups = 0;
        // A command may repeat its parameters without repeating its letter. For "L 1 2 3 4" the
        // count is 2 and index goes from 1 to 3 to 5, giving two groups. For "L 1 2 3" one token
        // is left after the first group, fewer than 2, so the parameters are bad.
        while (index < tokens.size() && !isCommandToken(tokens.at(index))) {
            if (tokens.size() - index < count) {
                badParameters = true;
                break;
            }
            // A command letter inside a group means the group was cut short, as in "L 1 M 2 3",
            // where M stands in the place of the second number. The size check above keeps index +
            // k within the list.
            for (int k = 0; k < count; ++k) {
                if (isCommandToken(tokens.at(index + k))) {
                    badParameters = true;
                    break;
                }
            }
            if (badParameters)
                break;
            ++groups;
            index += count;
        }
        if (badParameters)
            break;
        // In SVG, further pairs after a move are implicit lines: "M0 0 10 0" has two groups and
        // draws a line without any other letter.
        if (command == u'M' && groups >= 2)
            hasDrawing = true;
        // Z has already been skipped, so a command without numbers is incomplete, such as the M in
        // "M L 5 5".
        if (groups == 0) {
            badParameters = true;
            break;
        }
    }

    if (unsupported)
        problems << QStringLiteral("%1Path %2 contains an unsupported command").arg(prefix).arg(i);
    if (badParameters)
        problems << QStringLiteral("%1Path %2 has invalid command parameters").arg(prefix).arg(i);
    if (nonFinite)
        problems << QStringLiteral("%1Path %2 contains a non-finite numeric parameter")
                        .arg(prefix)
                        .arg(i);
    if (!hasMove)
        problems << QStringLiteral("%1Path %2 has no initial move command").arg(prefix).arg(i);
    if (!hasDrawing)
        problems << QStringLiteral("%1Path %2 has no drawable commands").arg(prefix).arg(i);
}

void validateText(QStringList &problems, const QString &prefix, const SymbolText &text, int i)
{
    if (!std::isfinite(text.pos_x) || !std::isfinite(text.pos_y) || !std::isfinite(text.rotation))
        problems
            << QStringLiteral("%1Text %2 has a non-finite position or rotation").arg(prefix).arg(i);
    // A blank text is reported as empty and not for its font size as well. The size of an
    // invisible text is not checked.
    const bool empty = text.text.trimmed().isEmpty();
    if (!empty && text.visible && (!std::isfinite(text.text_size) || text.text_size <= 0.0))
        problems << QStringLiteral("%1Text %2 has a non-positive font size").arg(prefix).arg(i);
    if (empty)
        problems << QStringLiteral("%1Text %2 is empty").arg(prefix).arg(i);
    // Case and surrounding blanks are ignored, and an empty anchor is accepted. The message quotes
    // the anchor as it was stored.
    const QString anchor = text.anchor.trimmed().toLower();
    if (!anchor.isEmpty() && anchor != QLatin1String("start") &&
        anchor != QLatin1String("middle") && anchor != QLatin1String("end")) {
        // The anchor is free text and must be inserted last: a later arg() would also replace a
        // marker such as "%1" inside it.
        problems << QStringLiteral("%1Text %2 has an unsupported anchor %3")
                        .arg(prefix)
                        .arg(i)
                        .arg(text.anchor);
    }
}

void validateImage(QStringList &problems, const QString &prefix, const SymbolImage &image, int i)
{
    // NaN fails no <= comparison and infinity is greater than 0, so the finite tests have to stand
    // beside the size tests. The position may be negative.
    if (!std::isfinite(image.pos_x) || !std::isfinite(image.pos_y) || !std::isfinite(image.width) ||
        !std::isfinite(image.height) || !std::isfinite(image.rotation) || image.width <= 0.0 ||
        image.height <= 0.0) {
        problems << QStringLiteral("%1Image %2 has invalid bounds or rotation").arg(prefix).arg(i);
    }
    // One of the three is enough. The data is tested only for being non-empty; whether it can be
    // decoded is not looked at.
    if (image.source.trimmed().isEmpty() && image.file_name.trimmed().isEmpty() &&
        image.data.isEmpty()) {
        problems << QStringLiteral("%1Image %2 has no resource").arg(prefix).arg(i);
    }
}

// Number of elements the owner (the symbol or one unit) holds for a graphic-order tag,
// or -1 for a tag that names no list.
template<typename Owner>
int elementCountForTag(const Owner &owner, const QString &tag)
{
    if (tag == QLatin1String("P"))
        return int(owner.pins.size());
    if (tag == QLatin1String("R"))
        return int(owner.rectangles.size());
    if (tag == QLatin1String("C"))
        return int(owner.circles.size());
    if (tag == QLatin1String("A"))
        return int(owner.arcs.size());
    if (tag == QLatin1String("E"))
        return int(owner.ellipses.size());
    if (tag == QLatin1String("PL"))
        return int(owner.polylines.size());
    if (tag == QLatin1String("PG"))
        return int(owner.polygons.size());
    if (tag == QLatin1String("PT"))
        return int(owner.paths.size());
    if (tag == QLatin1String("T"))
        return int(owner.texts.size());
    if (tag == QLatin1String("I"))
        return int(owner.images.size());
    // Must differ from 0, which is the count of a known but empty list: there index 0 is reported
    // as out of range, not as an unknown type.
    return -1;
}

// An entry gets one message at most, for its tag, its range or its repetition, in that order.
// Elements that no entry mentions are not reported.
template<typename Owner>
void validateGraphicOrder(QStringList &problems, const QString &prefix, const Owner &owner)
{
    QSet<QString> seen;
    for (int i = 0; i < owner.graphic_order.size(); ++i) {
        const SymbolGraphicOrderEntry &entry = owner.graphic_order.at(i);
        const int count = elementCountForTag(owner, entry.type);
        if (count == -1) {
            problems << QStringLiteral("%1Graphic order %2 has unknown type %3")
                            .arg(prefix)
                            .arg(i)
                            .arg(entry.type);
            continue;
        }
        if (entry.index < 0 || entry.index >= count) {
            problems << QStringLiteral("%1Graphic order %2 has out-of-range %3 index %4")
                            .arg(prefix)
                            .arg(i)
                            .arg(entry.type)
                            .arg(entry.index);
            continue;
        }
        // The key joins tag and index, since the same index may occur under different tags. For R
        // 0, C 0, R 0 the keys are "R:0", "C:0", "R:0", so entry 2 is the duplicate. Only entries
        // with a valid tag and index get this far.
        const QString key = entry.type + QLatin1Char(':') + QString::number(entry.index);
        if (seen.contains(key)) {
            problems << QStringLiteral("%1Graphic order %2 duplicates %3 index %4")
                            .arg(prefix)
                            .arg(i)
                            .arg(entry.type)
                            .arg(entry.index);
        } else {
            seen.insert(key);
        }
    }
}

// The checks of one owner's graphics, in the order the symbol and its units share.
template<typename Owner>
void validateGraphics(QStringList &problems, const QString &prefix, const Owner &owner)
{
    for (int i = 0; i < owner.rectangles.size(); ++i) {
        const SymbolRectangle &r = owner.rectangles.at(i);
        if (!std::isfinite(r.width) || !std::isfinite(r.height) || r.width <= 0.0 ||
            r.height <= 0.0)
            problems << QStringLiteral("%1Rectangle %2 has a non-positive size").arg(prefix).arg(i);
        // Zero is allowed, unlike for the width and height: it means a square corner.
        if (!std::isfinite(r.rx) || !std::isfinite(r.ry) || r.rx < 0.0 || r.ry < 0.0)
            problems << QStringLiteral("%1Rectangle %2 has a negative or non-finite corner radius")
                            .arg(prefix)
                            .arg(i);
    }
    for (int i = 0; i < owner.circles.size(); ++i) {
        const double radius = owner.circles.at(i).radius;
        if (!std::isfinite(radius) || radius <= 0.0)
            problems << QStringLiteral("%1Circle %2 has a non-positive radius").arg(prefix).arg(i);
    }
    for (int i = 0; i < owner.ellipses.size(); ++i) {
        const SymbolEllipse &e = owner.ellipses.at(i);
        if (!std::isfinite(e.radius_x) || !std::isfinite(e.radius_y) || e.radius_x <= 0.0 ||
            e.radius_y <= 0.0)
            problems << QStringLiteral("%1Ellipse %2 has a non-positive radius").arg(prefix).arg(i);
    }
    // The helpers for arcs and point lists take the finished label, such as "Part 0 Arc", together
    // with the least number of points: 3 for an arc or polygon, 2 for a polyline.
    for (int i = 0; i < owner.arcs.size(); ++i)
        validateArcPoints(problems, prefix + QStringLiteral("Arc"), owner.arcs.at(i), i, 3);
    for (int i = 0; i < owner.polylines.size(); ++i)
        validatePointList(problems, prefix + QStringLiteral("Polyline"), owner.polylines.at(i), i,
                          2);
    for (int i = 0; i < owner.polygons.size(); ++i)
        validatePointList(problems, prefix + QStringLiteral("Polygon"), owner.polygons.at(i), i, 3);
    for (int i = 0; i < owner.paths.size(); ++i)
        validatePathData(problems, prefix, owner.paths.at(i), i);
    for (int i = 0; i < owner.texts.size(); ++i)
        validateText(problems, prefix, owner.texts.at(i), i);
    for (int i = 0; i < owner.images.size(); ++i)
        validateImage(problems, prefix, owner.images.at(i), i);
    validateGraphicOrder(problems, prefix, owner);
}

// The number in the messages is the zero-based position in the owner's list, not the pin's own
// number, which may be the very thing that is empty.
template<typename Owner>
void validatePins(QStringList &problems, const QString &prefix, const Owner &owner)
{
    for (int i = 0; i < owner.pins.size(); ++i) {
        const SymbolPin &pin = owner.pins.at(i);
        if (pin.settings.spice_pin_number.trimmed().isEmpty())
            problems << QStringLiteral("%1Pin %2 has empty number").arg(prefix).arg(i);
        validatePin(problems, prefix, pin, i);
    }
}

// The prefix ends in a blank because the messages join it directly to the next word: "Part 0 " and
// "Pin 2 has empty number". Parts are counted from 0.
void validatePart(QStringList &problems, const SymbolPart &part, int k)
{
    const QString prefix = QStringLiteral("Part %1 ").arg(k);
    if (!std::isfinite(part.origin_x) || !std::isfinite(part.origin_y))
        problems << QStringLiteral("%1origin contains a non-finite value").arg(prefix);
    validatePins(problems, prefix, part);
    validateGraphics(problems, prefix, part);
}

} // namespace

// Runs all checks without stopping at the first problem; an empty list means none was found. The
// symbol's own elements come first with an empty prefix, then each part. The templates read the
// symbol and a part through the same member names, so a list renamed in one must be renamed in the
// other.
QStringList SymbolData::validate() const
{
    QStringList problems;
    if (info.name.trimmed().isEmpty())
        problems << QStringLiteral("Symbol name is empty");

    // The size is judged only when all four values are finite, so the bbox adds one message at
    // most.
    if (!std::isfinite(bbox.x) || !std::isfinite(bbox.y) || !std::isfinite(bbox.width) ||
        !std::isfinite(bbox.height))
        problems << QStringLiteral("Symbol bbox contains a non-finite value");
    else if (bbox.width <= 0.0 || bbox.height <= 0.0)
        problems << QStringLiteral("Symbol bbox is empty");

    validatePins(problems, QString(), *this);
    validateGraphics(problems, QString(), *this);
    for (int k = 0; k < parts.size(); ++k)
        validatePart(problems, parts.at(k), k);
    return problems;
}

} // namespace Corvane
