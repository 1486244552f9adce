#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Fails under CI and skips elsewhere when pcb-rnd with its PADS reader is not installed.
#define CORVANE_REQUIRE_PCB_RND()                                                                  \
    do {                                                                                           \
        QString why_;                                                                              \
        if (!Corvane::Test::PcbRndDecalReader::available(&why_)) {                                 \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL(qPrintable(why_ + QStringLiteral("; scripts/setup-debian.sh installs it"))); \
            QSKIP(qPrintable(why_ + QStringLiteral(" (scripts/setup-debian.sh installs it)")));    \
        }                                                                                          \
    } while (false)

namespace Corvane::Test {

// A pad as pcb-rnd's PADS reader builds it from a decal.
struct RndPad
{
    QString number;
    double x = 0.0; // mm from the decal's origin, y down (KiCad's frame)
    double y = 0.0;
    double width = 0.0; // mm; of a finger, along its axis
    double height = 0.0;
    double rotation = 0.0; // degrees counter-clockwise as seen
    QString shape;         // "circ" (round), "line" (oval finger), "poly4" (rectangle), ...
    double drill = 0.0;    // mm; 0 without a hole (pcb-rnd makes no slots: a slot's width)
    bool plated = false;
};

// Reads PADS decal files (*.d) back through pcb-rnd's own PADS reader, with the script
// tests/support/pads-read (or the one CORVANE_PADS_READ names): every decal of the folder is
// put into one minimal PADS board, placed at the origin, which pcb-rnd loads and saves; the
// script then dumps every pad it placed.
class PcbRndDecalReader
{
public:
    // Whether pcb-rnd and the interpreter the script needs are there; if not, why.
    static bool available(QString *why);

    // Reads every decal of `folder`, keeping pcb-rnd's board and output in `workFolder`.
    // False (see error() and log()) when pcb-rnd refuses the board or the script fails.
    bool read(const QString &folder, const QString &workFolder);

    // Decal name to its pads, in pcb-rnd's order.
    const QHash<QString, QList<RndPad>> &decals() const { return m_decals; }
    // What the script and pcb-rnd said.
    const QString &log() const { return m_log; }
    const QString &error() const { return m_error; }

private:
    QHash<QString, QList<RndPad>> m_decals;
    QString m_log;
    QString m_error;
};

} // namespace Corvane::Test
