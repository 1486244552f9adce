/*
 * Lets kicad-cli show that it can read a library's footprints and symbols, by exporting both to
 * pictures and counting them.
 */
#include "support/KicadLibraryLoad.h"

#include "support/ExportTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

namespace Corvane::Test {

int kicadLibrarySvgCount(const QString &folder, const QString &name, QString *log)
{
    // Starts empty and is removed on return, so the count covers only these two exports. Both
    // write here, which makes the result one total for footprints and symbols.
    QTemporaryDir svg;
    if (!svg.isValid())
        return -1;
    const QString stem = folder + QLatin1Char('/') + name;
    if (runKicadCli({QStringLiteral("fp"), QStringLiteral("export"), QStringLiteral("svg"),
                     stem + QStringLiteral(".pretty"), QStringLiteral("-o"), svg.path()},
                    log) != 0)
        return -1;
    if (runKicadCli({QStringLiteral("sym"), QStringLiteral("export"), QStringLiteral("svg"),
                     stem + QStringLiteral(".kicad_sym"), QStringLiteral("-o"), svg.path()},
                    log) != 0)
        return -1;
    return int(QDir(svg.path()).entryList({QStringLiteral("*.svg")}, QDir::Files).size());
}

} // namespace Corvane::Test
