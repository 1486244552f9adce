/*
 * Parses three kinds of PADS ASCII library text line by line into plain structs for tests to
 * compare. Each public reader wraps its text in a Lines cursor, checks the library header, then
 * consumes exactly as many lines as the counts in the headers announce, so a wrong count shows up
 * as a line of the wrong form. The first misfit ends the reading through fail(), which reports the
 * line last read. Results are appended as parsing goes on: a failed read leaves what was read
 * before it, and the output passed in should start empty.
 */
#include "support/PadsReader.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace Corvane::Test {

namespace {

constexpr double kMmPerMil = 0.0254;

// Forward-only cursor over the text. The helpers take it by reference, so each continues where the
// previous one stopped.
class Lines
{
public:
    // Empty lines are kept in the split, so that line numbers in error messages match the text.
    explicit Lines(const QString &text)
        : m_lines(text.split(QLatin1Char('\n')))
    {}
    // Empty lines may remain, such as the one the split makes after a final newline. A line
    // holding only spaces counts as text.
    bool atEnd() const
    {
        for (qsizetype i = m_next; i < m_lines.size(); ++i) {
            if (!m_lines.at(i).isEmpty())
                return false;
        }
        return true;
    }
    // Past the end this gives an empty string and does not advance, so a truncated text fails the
    // caller's next check instead of indexing out of range.
    QString next() { return m_next < m_lines.size() ? m_lines.at(m_next++) : QString(); }
    // Runs of spaces count as one separator, tabs do not separate. An empty line gives an empty
    // list, so callers check the size before using at().
    QStringList fields()
    {
        static const QRegularExpression blanks(QStringLiteral(" +"));
        return next().split(blanks, Qt::SkipEmptyParts);
    }
    // m_next is the zero-based index of the next line, which equals the one-based number of the
    // line just read: 1 after the first next().
    int lineNumber() const { return int(m_next); }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

// Returns false in every case so that callers can report and leave in one statement; a null
// `error` drops the message.
bool fail(QString *error, const Lines &lines, const QString &what)
{
    if (error)
        *error = QStringLiteral("line %1: %2").arg(lines.lineNumber()).arg(what);
    return false;
}

bool number(const QString &text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

// "T<x> <y> <x> <y> <number>" (decal) or "T<x> <y> 0 0 ..." (schematic).
bool terminal(const QStringList &f, PadsTerminal &t, bool withNumber)
{
    // The x coordinate is joined to the letter, hence mid(1) below. "T100 -50 100 -50 3" gives x
    // 2.54 mm, y -1.27 mm and number "3".
    if (f.size() < (withNumber ? 5 : 3) || !f.first().startsWith(QLatin1Char('T')))
        return false;
    double x = 0.0;
    double y = 0.0;
    if (!number(f.at(0).mid(1), x) || !number(f.at(1), y))
        return false;
    t.x = x * kMmPerMil;
    t.y = y * kMmPerMil;
    if (withNumber) {
        // The second coordinate pair must repeat the first as text, not just as a value: "100" and
        // "100.0" do not match.
        if (f.size() != 5 || f.at(2) != f.at(0).mid(1) || f.at(3) != f.at(1))
            return false;
        t.number = f.at(4);
    }
    return true;
}

// Checks the form of `count` drawings and keeps nothing of them; its main use is to leave the
// cursor on the first line after them. A missing or surplus corner is noticed because a header has
// five fields and a corner two.
bool drawings(Lines &lines, int count, QString *error)
{
    for (int i = 0; i < count; ++i) {
        const QStringList head = lines.fields();
        if (head.size() != 5 || !QStringList{"OPEN", "CLOSED", "CIRCLE"}.contains(head.at(0)))
            return fail(error, lines, QStringLiteral("drawing header expected"));
        const int corners = head.at(1).toInt();
        for (int c = 0; c < corners; ++c) {
            const QStringList xy = lines.fields();
            double v = 0.0;
            if (xy.size() != 2 || !number(xy.at(0), v) || !number(xy.at(1), v))
                return fail(error, lines, QStringLiteral("corner expected"));
        }
    }
    return true;
}

} // namespace

namespace {

// "level size shape ..." into `stack`; false with the reason in `why`.
bool stackLine(const QStringList &f, PadsStack &stack, QString &why)
{
    double size = 0.0;
    bool levelOk = false;
    // value(0) yields an empty string for an empty list, so this is fine before the size check.
    // The level must be an integer but is stored as text.
    f.value(0).toInt(&levelOk);
    if (f.size() < 3 || !levelOk || !number(f.at(1), size)) {
        why = QStringLiteral("stack line expected");
        return false;
    }
    const QString shape = f.at(2);
    const bool finger = shape == QLatin1String("RF") || shape == QLatin1String("OF");
    if (!finger && shape != QLatin1String("R") && shape != QLatin1String("S")) {
        why = QStringLiteral("unknown stack shape ") + shape;
        return false;
    }
    qsizetype next = 3;
    double orientation = 0.0;
    double length = 0.0;
    double offset = 0.0;
    if (finger) {
        if (f.size() < 6 || !number(f.at(3), orientation) || !number(f.at(4), length) ||
            !number(f.at(5), offset)) {
            why = QStringLiteral("finger fields expected");
            return false;
        }
        next = 6;
    }
    // What follows: [corner] for S and RF, then [drill [plating [slot]]]. The plating letter,
    // when there is one, tells the drill from the corner.
    const QStringList rest = f.mid(next);
    // Index of the plating letter within `rest`, or -1. It anchors the fields around it: the drill
    // stands just before it and the slot after it.
    qsizetype plating = -1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == QLatin1String("P") || rest.at(i) == QLatin1String("N"))
            plating = i;
    }
    const bool cornered = shape == QLatin1String("S") || shape == QLatin1String("RF");
    // Without a letter, a cornered shape must have its corner before a drill can follow. After the
    // shape S, "10 30 P" puts the letter at 2 and the drill at 1, so corner 10 and drill 30; "30
    // P" puts the drill at 0, so no corner; "10" alone is a corner without a drill.
    const qsizetype drillAt = plating >= 0 ? plating - 1 : (cornered ? 1 : 0);
    const qsizetype corners = std::min(drillAt, rest.size());
    double corner = 0.0;
    double drill = 0.0;
    // drillAt is -1 when the letter comes first, with no drill before it. More than one field
    // before the drill, or any for R and OF, is an error; a missing drill leaves 0.
    if (drillAt < 0 || corners > (cornered ? 1 : 0) ||
        (corners == 1 && !number(rest.at(0), corner)) ||
        (drillAt < rest.size() && !number(rest.at(drillAt), drill))) {
        why = QStringLiteral("corner or drill expected");
        return false;
    }
    double slotOrientation = 0.0;
    double slotLength = 0.0;
    double slotOffset = 0.0;
    const qsizetype afterPlating = plating >= 0 ? rest.size() - plating - 1 : 0;
    if (plating < 0 && rest.size() > drillAt + 1) {
        why = QStringLiteral("fields after the drill without a plating");
        return false;
    }
    // After the letter stand either no fields or exactly three. The orientation must lie from 0 up
    // to but not including 180, and the length must be above 0, because a stored length of 0 means
    // a round drill.
    if (afterPlating != 0 &&
        (afterPlating != 3 || !number(rest.at(plating + 1), slotOrientation) ||
         !number(rest.at(plating + 2), slotLength) || !number(rest.at(plating + 3), slotOffset) ||
         slotOrientation < 0.0 || slotOrientation >= 180.0 || !(slotLength > 0.0))) {
        why = QStringLiteral("slot fields expected");
        return false;
    }
    // No letter counts as plated, so a surface pad reads as plated with drill 0.
    const bool plated = plating < 0 || rest.at(plating) == QLatin1String("P");
    // The first line of a stack sets these values and later ones must repeat them. Comparing
    // doubles exactly works because equal texts go through the same conversion. Size, finger
    // fields and corner may differ between levels.
    if (!stack.levels.isEmpty() &&
        (stack.shape != shape || stack.drill != drill * kMmPerMil || stack.plated != plated ||
         stack.slotLength != slotLength * kMmPerMil || stack.slotOrientation != slotOrientation)) {
        why = QStringLiteral("levels of one stack differ in shape or drill");
        return false;
    }
    stack.levels.append(f.at(0));
    stack.shape = shape;
    // Each line overwrites the size, finger fields and corner, so the stack ends up with those of
    // its last level, while `levels` lists them all.
    stack.width = size * kMmPerMil;
    stack.orientation = orientation;
    stack.length = length * kMmPerMil;
    stack.offset = offset * kMmPerMil;
    stack.corner = corner;
    stack.drill = drill * kMmPerMil;
    stack.plated = plated;
    stack.slotOrientation = slotOrientation;
    stack.slotLength = slotLength * kMmPerMil;
    return true;
}

// Refuses negative numbers as well as non-numbers, unlike a bare toInt(), which would turn bad
// text into 0.
bool count(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= 0;
}

} // namespace

// Reads in file order: header, drawings, texts, terminals, stacks. Needs a fresh `decal`, since
// terminals are appended and then looked up by index from 0.
bool readPadsDecal(const QString &text, PadsDecal &decal, QString *error)
{
    Lines lines(text);
    if (lines.next() != QLatin1String("*PADS-LIBRARY-PCB-DECALS-V9*"))
        return fail(error, lines, QStringLiteral("library header expected"));
    // NAME UNITS X Y ATTRIBUTES LABELS PIECES TEXTS TERMINALS STACKS MAXLAYERS
    const QStringList head = lines.fields();
    int attributes = 0;
    int labels = 0;
    int texts = 0;
    int terminals = 0;
    // Fields are split at spaces, so a decal name containing one gives more than eleven fields and
    // is refused here.
    if (head.size() != 11 || head.at(1) != QLatin1String("I") || !count(head.at(4), attributes) ||
        !count(head.at(5), labels) || !count(head.at(6), decal.drawings) ||
        !count(head.at(7), texts) || !count(head.at(8), terminals) ||
        !count(head.at(9), decal.stackCount))
        return fail(error, lines, QStringLiteral("decal header expected"));
    // Nothing below steps over attribute or label lines, so a decal that announces some could not
    // be read in step.
    if (attributes != 0 || labels != 0)
        return fail(error, lines, QStringLiteral("attributes or labels are not written"));
    decal.name = head.at(0);
    if (!lines.next().startsWith(QLatin1String("TIMESTAMP ")))
        return fail(error, lines, QStringLiteral("TIMESTAMP expected"));
    if (!drawings(lines, decal.drawings, error))
        return false;
    for (int i = 0; i < texts; ++i) {
        const QStringList f = lines.fields();
        PadsText t;
        if (f.size() != 9 || !number(f.at(0), t.x) || !number(f.at(1), t.y) ||
            !number(f.at(2), t.rotation) || !number(f.at(4), t.height) ||
            !number(f.at(5), t.stroke) || f.at(6) != QLatin1String("N") ||
            !QStringList{"LEFT", "CENTER", "RIGHT"}.contains(f.at(7)) ||
            !QStringList{"UP", "CENTER", "DOWN"}.contains(f.at(8)))
            return fail(error, lines, QStringLiteral("text placement expected"));
        t.x *= kMmPerMil;
        t.y *= kMmPerMil;
        t.height *= kMmPerMil;
        t.stroke *= kMmPerMil;
        t.horizontal = f.at(7);
        t.vertical = f.at(8);
        // Taken as whole lines, not fields, so spaces inside the font and the string survive. An
        // empty one is refused, which also catches the end of the text.
        t.font = lines.next();
        t.text = lines.next();
        if (t.font.isEmpty() || t.text.isEmpty())
            return fail(error, lines, QStringLiteral("text font and string expected"));
        decal.texts.append(t);
    }
    for (int i = 0; i < terminals; ++i) {
        PadsTerminal t;
        if (!terminal(lines.fields(), t, true))
            return fail(error, lines, QStringLiteral("terminal %1 expected").arg(i + 1));
        decal.terminals.append(t);
    }
    // Stacks by label, gathered first because the default stack can only be handed out once it is
    // known which terminals have their own.
    QMap<int, PadsStack> stacks;
    for (int i = 0; i < decal.stackCount; ++i) {
        const QStringList head = lines.fields();
        int label = 0;
        int levels = 0;
        if (head.size() != 3 || head.at(0) != QLatin1String("PAD") || !count(head.at(1), label) ||
            !count(head.at(2), levels) || levels == 0)
            return fail(error, lines, QStringLiteral("PAD <label> <lines> expected"));
        // Labels run from 0 to the number of terminals: with 4 terminals, 5 is refused. A second
        // "PAD 0" is a duplicate too.
        if (label > terminals || stacks.contains(label))
            return fail(error, lines,
                        QStringLiteral("stack label %1 names no terminal or a "
                                       "terminal already given a stack")
                            .arg(label));
        PadsStack stack;
        stack.label = label;
        // The same `stack` goes through all its lines, which lets stackLine compare each level
        // with the ones before.
        for (int l = 0; l < levels; ++l) {
            QString why;
            if (!stackLine(lines.fields(), stack, why))
                return fail(error, lines, why);
        }
        stacks.insert(label, stack);
    }
    // Gives each terminal one stack, so decal.stacks runs parallel to decal.terminals. With three
    // terminals and the labels 0 and 2, terminals 1 and 3 get copies of the default, still
    // labelled 0, and terminal 2 its own.
    for (int i = 0; i < terminals; ++i) {
        const auto own = stacks.constFind(i + 1);
        if (own == stacks.cend() && !stacks.contains(0))
            return fail(
                error, lines,
                QStringLiteral("terminal %1 has no stack").arg(decal.terminals.at(i).number));
        PadsStack stack = own != stacks.cend() ? *own : stacks.value(0);
        stack.number = decal.terminals.at(i).number;
        decal.stacks.append(stack);
    }
    if (lines.next() != QLatin1String("*END*"))
        return fail(error, lines, QStringLiteral("*END* expected after the last stack"));
    if (!lines.atEnd())
        return fail(error, lines, QStringLiteral("text after *END*"));
    return true;
}

// Reads decals until a line "*END*" stands where a header is due. A text that stops early gives an
// empty field list there, which fails the size check, so the loop ends.
bool readPadsSchematicDecals(const QString &text, QList<PadsSchematicDecal> &decals, QString *error)
{
    Lines lines(text);
    if (lines.next() != QLatin1String("*PADS-LIBRARY-SCH-DECALS-V9*"))
        return fail(error, lines, QStringLiteral("library header expected"));
    while (true) {
        const QStringList head = lines.fields();
        if (head == QStringList{QStringLiteral("*END*")})
            break;
        if (head.size() != 12)
            return fail(error, lines, QStringLiteral("decal header expected"));
        PadsSchematicDecal decal;
        decal.name = head.at(0);
        const int drawingsCount = head.at(8).toInt();
        const int texts = head.at(9).toInt();
        const int pins = head.at(10).toInt();
        if (!lines.next().startsWith(QLatin1String("TIMESTAMP ")))
            return fail(error, lines, QStringLiteral("TIMESTAMP expected"));
        // Skipped unchecked. The number is fixed and not taken from the header; any other would
        // leave `drawings` starting on the wrong line.
        for (int i = 0; i < 6; ++i)
            lines.next(); // two fonts, two labels
        if (!drawings(lines, drawingsCount, error))
            return false;
        // Two lines per text here, against three in a PCB decal; their content is not looked at.
        for (int i = 0; i < texts; ++i) {
            lines.next();
            lines.next();
        }
        for (int i = 0; i < pins; ++i) {
            PadsTerminal t;
            // Each pin takes two lines, and the order of the conditions reads them in turn: first
            // "T", then "P". The terminal's number stays empty.
            if (!terminal(lines.fields(), t, false) ||
                !lines.next().startsWith(QLatin1String("P ")))
                return fail(error, lines, QStringLiteral("pin expected"));
            decal.terminals.append(t);
        }
        decals.append(decal);
    }
    if (!lines.atEnd())
        return fail(error, lines, QStringLiteral("text after *END*"));
    return true;
}

// Has the same loop as the schematic reader, with gates nested in each part type: a GATE line, one
// line naming the decal, then the pins.
bool readPadsPartTypes(const QString &text, QList<PadsPartType> &partTypes, QString *error)
{
    Lines lines(text);
    if (lines.next() != QLatin1String("*PADS-LIBRARY-PART-TYPES-V9*"))
        return fail(error, lines, QStringLiteral("library header expected"));
    while (true) {
        const QStringList head = lines.fields();
        if (head == QStringList{QStringLiteral("*END*")})
            break;
        if (head.size() != 9 || head.at(2) != QLatin1String("I"))
            return fail(error, lines, QStringLiteral("part type header expected"));
        PadsPartType partType;
        partType.name = head.at(0);
        partType.pcbDecal = head.at(1);
        if (!lines.next().startsWith(QLatin1String("TIMESTAMP ")))
            return fail(error, lines, QStringLiteral("TIMESTAMP expected"));
        const int gates = head.at(5).toInt();
        for (int g = 0; g < gates; ++g) {
            const QStringList gate = lines.fields();
            if (gate.size() != 4 || gate.at(0) != QLatin1String("GATE"))
                return fail(error, lines, QStringLiteral("GATE expected"));
            PadsGate padsGate;
            // The whole line is kept as it stands, without a check.
            padsGate.decal = lines.next();
            // The third field of the GATE line is the number of pin lines. Of a pin's four fields
            // only the first, its number, is kept.
            for (int p = 0; p < gate.at(2).toInt(); ++p) {
                const QStringList pin = lines.fields();
                if (pin.size() != 4)
                    return fail(error, lines, QStringLiteral("gate pin expected"));
                padsGate.pins.append(pin.at(0));
            }
            partType.gates.append(padsGate);
        }
        partTypes.append(partType);
    }
    if (!lines.atEnd())
        return fail(error, lines, QStringLiteral("text after *END*"));
    return true;
}

} // namespace Corvane::Test
