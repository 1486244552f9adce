/*
 * Loads a P-CAD pattern library with KiCad's own importer and collects the pads it sees. read()
 * wraps the library in a minimal board that places the wanted patterns, writes it to a file and
 * runs a Python child that loads it through pcbnew and prints one line per pad. Those lines are
 * gathered in m_pads by footprint reference; m_error holds the reason when a step fails. Both are
 * cleared at the start of each read, and hasPcbnew() tells beforehand whether pcbnew can be
 * imported.
 */
#include "support/PcadBoardReader.h"

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QProcess>

namespace Corvane::Test {

namespace {

// Pads KiCad's P-CAD importer reads from the board: "reference x y angle w h drill" in mm,
// y down, one line per pad.
const char *kImportScript = R"(
import sys, pcbnew
plugin = pcbnew.PCB_IO_MGR.PluginFind(pcbnew.PCB_IO_MGR.PCAD)
board = plugin.LoadBoard(sys.argv[1], None)
for fp in board.GetFootprints():
    o = fp.GetPosition()
    for pad in fp.Pads():
        p = pad.GetPosition() - o
        s = pad.GetSize()
        d = pad.GetDrillSize()
        print("%s %.3f %.3f %.1f %.3f %.3f %.3f" % (fp.GetReference(), pcbnew.ToMM(p.x), pcbnew.ToMM(p.y),
              pad.GetOrientation().AsDegrees() % 360.0, pcbnew.ToMM(s.x), pcbnew.ToMM(s.y), pcbnew.ToMM(d.x)))
)";

} // namespace

QString PcadBoardReader::pythonPath()
{
    return QStringLiteral("/usr/bin/python3");
}

// Tries a real import in a child process, as an installed interpreter may lack the module. A child
// that fails to start or takes over two minutes counts as no.
bool PcadBoardReader::hasPcbnew()
{
    if (!QFile::exists(pythonPath()))
        return false;
    QProcess process;
    // pcbnew throws C++ exceptions through its Python binding, which a sanitizer runtime that the
    // test program was started with (LD_PRELOAD, as the sanitizer pass does) cannot pass through:
    // the reader gets the environment without it.
    process.setProcessEnvironment(environmentWithoutPreload());
    process.start(pythonPath(), {QStringLiteral("-c"), QStringLiteral("import pcbnew")});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString PcadBoardReader::boardAround(const QString &library, const QStringList &placements)
{
    QString body = library;
    // Drops the library file's own header, since the board supplies one. The text must contain
    // "(library": the next line overwrites that many characters at the start to insert the name.
    body = body.mid(body.indexOf(QStringLiteral("(library")));
    body.replace(0, QStringLiteral("(library").size(), QStringLiteral("(library \"Library_1\""));
    QString out = QStringLiteral("ACCEL_ASCII \"board.pcb\"\n\n"
                                 "(asciiHeader\n  (asciiVersion 3 0)\n  (fileUnits MM)\n)\n");
    out += body;
    out += QStringLiteral("(netlist \"Netlist_1\"\n)\n(pcbDesign \"PCBDesign_1\"\n"
                          "  (pcbDesignHeader\n    (workspaceSize 500.0 500.0)\n  )\n");
    const QStringList layers{"Top",       "Bottom",   "Board",    "Top Mask",
                             "Bot Mask",  "Top Silk", "Bot Silk", "Top Paste",
                             "Bot Paste", "Top Assy", "Bot Assy"};
    // The layer number is the place in the list counted from 1, so the order matters: Top is 1,
    // Bottom 2, Board 3. Just the first two are signal layers.
    for (qsizetype i = 0; i < layers.size(); ++i) {
        out += QStringLiteral("  (layerDef \"%1\"\n    (layerNum %2)\n    (layerType %3)\n  )\n")
                   .arg(layers.at(i))
                   .arg(i + 1)
                   .arg(i < 2 ? QStringLiteral("Signal") : QStringLiteral("NonSignal"));
    }
    out += QStringLiteral("  (multiLayer\n");
    // References follow the order of `placements`: U1, U2 and so on, so a pattern placed twice
    // stays distinguishable. All sit at the origin, which does no harm as the script prints pad
    // positions relative to their footprint.
    for (qsizetype i = 0; i < placements.size(); ++i)
        out +=
            QStringLiteral("    (pattern (patternRef \"%1\") (refDesRef \"U%2\") (pt 0.0 0.0))\n")
                .arg(placements.at(i))
                .arg(i + 1);
    out += QStringLiteral("  )\n)\n");
    return out;
}

bool PcadBoardReader::read(const QString &library, const QStringList &placements,
                           const QString &boardPath)
{
    m_pads.clear();
    m_error.clear();
    if (!writeFile(boardPath, boardAround(library, placements).toUtf8())) {
        m_error = QStringLiteral("cannot write ") + boardPath;
        return false;
    }
    QProcess process;
    // Keeps messages on standard error out of the pad lines; they serve as the error text if the
    // child fails.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setProcessEnvironment(environmentWithoutPreload());
    process.start(pythonPath(),
                  {QStringLiteral("-c"), QString::fromUtf8(kImportScript), boardPath});
    if (!process.waitForFinished(120000)) {
        // kill() only asks for the end; the second wait lets the child be gone before `process` is
        // destroyed.
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("pcbnew did not finish loading ") + boardPath;
        return false;
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QString::fromUtf8(process.readAllStandardError());
        // A crashed child may have printed nothing, and a failed read should still give a reason.
        if (m_error.isEmpty())
            m_error = QStringLiteral("pcbnew failed on ") + boardPath;
        return false;
    }
    // "U1 1.270 0.000 0.0 1.500 1.500 0.800" adds "1.270 0.000 0.0 1.500 1.500 0.800" under "U1",
    // in the order printed. A footprint without pads prints no line and so gets no entry.
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        m_pads[fields.first()].append(fields.mid(1).join(QLatin1Char(' ')));
    }
    return true;
}

} // namespace Corvane::Test
