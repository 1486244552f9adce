#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Fails under CI and skips elsewhere when KiCad's pcbnew module cannot be imported.
#define CORVANE_REQUIRE_PCBNEW()                                                                   \
    do {                                                                                           \
        if (!Corvane::Test::PcadBoardReader::hasPcbnew()) {                                        \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("KiCad's pcbnew module is missing; scripts/setup-debian.sh installs it");    \
            QSKIP("KiCad's pcbnew module is not installed (scripts/setup-debian.sh installs it)"); \
        }                                                                                          \
    } while (false)

namespace Corvane::Test {

// Reads P-CAD patterns back through KiCad's own P-CAD importer (pcbnew's Python module of the
// system interpreter). A pattern library cannot be loaded on its own, so the library is put
// into a P-CAD board that places the given patterns at (0, 0), one placement each, with the
// references "U1", "U2", … in order; a placement whose pattern the library does not hold is
// not loaded by KiCad, so its reference is missing from what is read.
class PcadBoardReader
{
public:
    static QString pythonPath();
    static bool hasPcbnew();

    // The board text around the library text our pattern writer produces.
    static QString boardAround(const QString &library, const QStringList &placements);

    // Writes the board to boardPath and loads it with pcbnew. On success, pads() holds for every
    // reference loaded its pads as "x y angle w h drill" (mm, y down, angle in degrees in
    // [0, 360)), relative to the placement, in KiCad's order.
    bool read(const QString &library, const QStringList &placements, const QString &boardPath);

    const QHash<QString, QStringList> &pads() const { return m_pads; }
    const QString &error() const { return m_error; }

private:
    QHash<QString, QStringList> m_pads;
    QString m_error;
};

} // namespace Corvane::Test
