#include "support/PadsReader.h"

#include <QRegularExpression>

namespace Corvane::Test {

namespace {

constexpr double kMmPerMil = 0.0254;

class Lines
{
public:
    explicit Lines(const QString &text)
        : m_lines(text.split(QLatin1Char('\n')))
    {}
    bool atEnd() const
    {
        for (qsizetype i = m_next; i < m_lines.size(); ++i) {
            if (!m_lines.at(i).isEmpty())
                return false;
        }
        return true;
    }
    QString next() { return m_next < m_lines.size() ? m_lines.at(m_next++) : QString(); }
    QStringList fields()
    {
        static const QRegularExpression blanks(QStringLiteral(" +"));
        return next().split(blanks, Qt::SkipEmptyParts);
    }
    int lineNumber() const { return int(m_next); }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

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
    if (f.size() < (withNumber ? 5 : 3) || !f.first().startsWith(QLatin1Char('T')))
        return false;
    double x = 0.0;
    double y = 0.0;
    if (!number(f.at(0).mid(1), x) || !number(f.at(1), y))
        return false;
    t.x = x * kMmPerMil;
    t.y = y * kMmPerMil;
    if (withNumber) {
        if (f.size() != 5 || f.at(2) != f.at(0).mid(1) || f.at(3) != f.at(1))
            return false;
        t.number = f.at(4);
    }
    return true;
}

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

bool readPadsDecal(const QString &text, PadsDecal &decal, QString *error)
{
    Lines lines(text);
    if (lines.next() != QLatin1String("*PADS-LIBRARY-PCB-DECALS-V9*"))
        return fail(error, lines, QStringLiteral("library header expected"));
    const QStringList head = lines.fields();
    if (head.size() != 11 || head.at(1) != QLatin1String("I"))
        return fail(error, lines, QStringLiteral("decal header expected"));
    decal.name = head.at(0);
    decal.drawings = head.at(6).toInt();
    decal.texts = head.at(7).toInt();
    const int pads = head.at(8).toInt();
    if (head.at(9).toInt() != pads)
        return fail(error, lines, QStringLiteral("terminal and stack counts differ"));
    if (!lines.next().startsWith(QLatin1String("TIMESTAMP ")))
        return fail(error, lines, QStringLiteral("TIMESTAMP expected"));
    if (!drawings(lines, decal.drawings, error))
        return false;
    for (int i = 0; i < decal.texts; ++i) {
        if (lines.fields().size() != 13 || lines.next().isEmpty())
            return fail(error, lines, QStringLiteral("text expected"));
    }
    for (int i = 0; i < pads; ++i) {
        PadsTerminal t;
        if (!terminal(lines.fields(), t, true))
            return fail(error, lines, QStringLiteral("terminal expected"));
        decal.terminals.append(t);
        const QStringList padHead = lines.fields();
        if ((padHead.size() != 5 && padHead.size() != 8) || padHead.at(0) != QLatin1String("PAD") ||
            padHead.at(1) != t.number)
            return fail(error, lines,
                        QStringLiteral("PAD line of terminal %1 expected").arg(t.number));
        PadsStack stack;
        stack.number = padHead.at(1);
        stack.plated = padHead.at(3) == QLatin1String("P");
        if (!number(padHead.at(4), stack.drill))
            return fail(error, lines, QStringLiteral("drill expected"));
        stack.drill *= kMmPerMil;
        if (padHead.size() == 8) {
            double offset = 0.0;
            if (!number(padHead.at(5), stack.slotOrientation) ||
                !number(padHead.at(6), stack.slotLength) || !number(padHead.at(7), offset) ||
                stack.slotOrientation < 0.0 || stack.slotOrientation >= 180.0 ||
                !(stack.slotLength > 0.0))
                return fail(error, lines, QStringLiteral("slot fields expected"));
            stack.slotLength *= kMmPerMil;
        }
        const int levels = padHead.at(2).toInt();
        for (int l = 0; l < levels; ++l) {
            const QStringList f = lines.fields();
            if (f.size() < 3)
                return fail(error, lines, QStringLiteral("stack line expected"));
            stack.levels.append(f.at(0));
            stack.shape = f.at(2);
            double width = 0.0;
            number(f.at(1), width);
            stack.width = width * kMmPerMil;
            if (stack.shape == QLatin1String("RF") || stack.shape == QLatin1String("OF")) {
                // Only the rectangular finger has a corner field.
                const int corner = stack.shape == QLatin1String("RF") ? 1 : 0;
                double length = 0.0;
                double offset = 0.0;
                double radius = 0.0;
                if (f.size() != 6 + corner || (corner == 1 && !number(f.at(3), radius)) ||
                    !number(f.at(3 + corner), stack.orientation) ||
                    !number(f.at(4 + corner), length) || !number(f.at(5 + corner), offset))
                    return fail(error, lines, QStringLiteral("finger stack line expected"));
                stack.length = length * kMmPerMil;
            } else if (f.size() != 3) {
                return fail(error, lines, QStringLiteral("round stack line expected"));
            }
        }
        decal.stacks.append(stack);
    }
    if (lines.next() != QLatin1String("*END*"))
        return fail(error, lines, QStringLiteral("*END* expected after the last pad"));
    if (!lines.atEnd())
        return fail(error, lines, QStringLiteral("text after *END*"));
    return true;
}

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
        for (int i = 0; i < 6; ++i)
            lines.next(); // two fonts, two labels
        if (!drawings(lines, drawingsCount, error))
            return false;
        for (int i = 0; i < texts; ++i) {
            lines.next();
            lines.next();
        }
        for (int i = 0; i < pins; ++i) {
            PadsTerminal t;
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
            padsGate.decal = lines.next();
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
