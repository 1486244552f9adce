/*
 * Runs the console program on a small set of made-up twin parts and checks that each library it
 * writes links every part to the right footprint. The set-up picks one saved answer, derives five
 * altered copies of it and fills a cache, from which each test converts into an output folder of
 * its own. A reader per target then reduces the written files to one common form, links by entry
 * and pad sizes by footprint, so that the same checks serve targets with quite different formats.
 * Further tests cover repeated additions to one library, parts that fail, and the choice of Python
 * interpreter for Horizon.
 */
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/FixtureComponents.h"
#include "support/HorizonTestSupport.h"
#include "support/KicadLibraryLoad.h"
#include "support/LibrePcbLibraryChecker.h"
#include "support/PadsReader.h"
#include "support/PcadBoardReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/XmlElements.h"
#include "support/ZipTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Corvane;
using namespace Corvane::Test;

// A bill of materials of one real part and two twins of it through the console mode into every
// target: one twin with the same footprint (same name, same geometry), one with pads half as
// large again under the same footprint name. Each library is read back with the reader the
// target has here (kicad-cli for KiCad, Altium and Eagle, Horizon's own index, KiCad's P-CAD
// importer, the strict checkers of the tests for the rest), and every link from a part to its
// footprint must land on the footprint of that part's own geometry.

namespace {

const QString kSame = QStringLiteral("C9100001");  // the twin with the same footprint
const QString kOther = QStringLiteral("C9100002"); // the twin with larger pads
// A twin whose footprint KiCad and PADS refuse: its name is too long for a file name, and it
// holds an arc, which a PADS decal cannot carry.
const QString kBroken = QStringLiteral("C9100003");
// Two more twins of the same footprint name whose first pad has no x: none at all (it reads
// 0), and text that is no number, which fails that twin alone. Their geometry is otherwise the
// same as read.
const QString kBlankX = QStringLiteral("C9100004");
const QString kSpoiltX = QStringLiteral("C9100005");
// Used both to make the larger twin and to judge the result, so the expected ratio of pad sizes
// follows it. A pad 2 wide becomes 3 wide, and the library has to show 3 / 2 = 1.5.
constexpr double kPadScale = 1.5;

// What a target wrote: the footprint each part (entry) links to, and the largest pad
// dimension of every footprint written (in the target's own unit).
struct WrittenLibrary
{
    // Keyed by the name of the library entry, which need not be the part number; entryOf() finds
    // the entry of a part. Stays empty for Xpedition.
    QMap<QString, QString> links;
    // Keyed by footprint name. As units differ between targets, the tests compare the ratio of two
    // sizes from one library; only the P-CAD check takes the values as millimetres. Stays empty
    // for OrCAD.
    QMap<QString, double> padSizes;
    // Empty after a successful read. When it is set, the two maps may be empty or half filled and
    // must not be judged.
    QString error;
};

QString text(const QString &path)
{
    return QString::fromUtf8(readFile(path));
}

// Searches subfolders too. The result is sorted because QDirIterator promises no order, and a
// folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder, const QString &pattern)
{
    QStringList files;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Takes the maximum over all capture groups of all matches, so width and height count alike: sizes
// "1.5 0.6" and "1 2" give 2. No match gives 0, which the callers' checks for a size above 0 then
// catch.
double largest(const QRegularExpression &pattern, const QString &body)
{
    double size = 0.0;
    for (auto it = pattern.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        for (int group = 1; group <= pattern.captureCount(); ++group)
            size = std::max(size, match.captured(group).toDouble());
    }
    return size;
}

// A KiCad symbol library and footprint folder: symbols to their "Footprint" property (without
// the library nickname), footprints to their largest pad.
WrittenLibrary readKicadLike(const QString &symbolFile, const QString &footprintFolder)
{
    // The files are read as text with patterns, not parsed as a tree. This relies on the order in
    // which the tokens stand: a symbol's Footprint property before its units, and a pad's position
    // before its size.
    WrittenLibrary library;
    const QString symbols = text(symbolFile);
    // Matches the units nested in a symbol as well as the symbol itself, as both open with the
    // same token. The line break in front is part of the match, so a symbol on the very first line
    // of the text would not be found.
    static const QRegularExpression symbolStart(QStringLiteral("\\n\\s*\\(symbol \"([^\"]+)\""));
    static const QRegularExpression footprint(
        QStringLiteral("\\(property\\s+\"Footprint\"\\s+\"([^\"]*)\""));
    // Units carry the name of their symbol with two numbers behind it, such as "R1_0_1". Such
    // names are skipped below, or each unit would count as an entry of its own without a link.
    static const QRegularExpression unit(QStringLiteral("_\\d+_\\d+$"));
    QList<QRegularExpressionMatch> starts;
    for (auto it = symbolStart.globalMatch(symbols); it.hasNext();)
        starts << it.next();
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const QString name = starts.at(i).captured(1);
        if (unit.match(name).hasMatch())
            continue;
        // The text of a symbol ends where the next match starts, and that is often its own first
        // unit. The last match runs to the end of the text.
        const qsizetype end =
            i + 1 < starts.size() ? starts.at(i + 1).capturedStart() : symbols.size();
        const QString body =
            symbols.mid(starts.at(i).capturedEnd(), end - starts.at(i).capturedEnd());
        const QString link = footprint.match(body).captured(1);
        // Without a colon indexOf() gives -1, so mid(0) keeps the whole link. "Lib:R0603" becomes
        // "R0603", which can then be looked up among the footprint file names.
        library.links.insert(name, link.mid(link.indexOf(QLatin1Char(':')) + 1));
    }
    // Takes width and height as two groups, so largest() sees both. A pad whose size does not
    // directly follow its position is not matched.
    static const QRegularExpression padSize(QStringLiteral(
        "\\(pad\\s+\"[^\"]*\"[^(]*\\(at[^)]*\\)\\s*\\(size\\s+([-\\d.]+)\\s+([-\\d.]+)\\)"));
    for (const QString &file : filesIn(footprintFolder, QStringLiteral("*.kicad_mod")))
        library.padSizes.insert(QFileInfo(file).completeBaseName(), largest(padSize, text(file)));
    // Either map being empty means the patterns found nothing. Reporting that here keeps an
    // unreadable library from passing as one without links.
    if (library.links.isEmpty() || library.padSizes.isEmpty())
        library.error = QStringLiteral("no symbols or footprints in ") + symbolFile;
    return library;
}

// A library that KiCad imports: converted by kicad-cli first.
WrittenLibrary readThroughKicad(const QString &symbolSource, const QString &footprintSource,
                                const QString &scratch)
{
    // Altium and Eagle libraries have no reader of their own in these tests. kicad-cli upgrades
    // symbols and footprints to its own formats in the scratch folder, and the KiCad reader takes
    // over from there.
    QString log;
    const QString symbols = scratch + QStringLiteral("/read.kicad_sym");
    const QString footprints = scratch + QStringLiteral("/read.pretty");
    // The second conversion runs only if the first one succeeded, so the log returned as the error
    // belongs to the step that failed.
    if (runKicadCli({QStringLiteral("sym"), QStringLiteral("upgrade"), symbolSource,
                     QStringLiteral("-o"), symbols},
                    &log) != 0 ||
        runKicadCli({QStringLiteral("fp"), QStringLiteral("upgrade"), footprintSource,
                     QStringLiteral("-o"), footprints},
                    &log) != 0) {
        WrittenLibrary failed;
        failed.error = QStringLiteral("kicad-cli: ") + log;
        return failed;
    }
    return readKicadLike(symbols, footprints);
}

WrittenLibrary readPads(const QString &out)
{
    // Part types all stand in one .p file and give the links; decals have a .d file each and give
    // the sizes. The support parsers fill in the error, and the first file that fails ends the
    // read.
    WrittenLibrary library;
    QList<PadsPartType> parts;
    if (!readPadsPartTypes(text(out + QStringLiteral("/Lib_PADS.p")), parts, &library.error))
        return library;
    for (const PadsPartType &part : std::as_const(parts))
        library.links.insert(part.name, part.pcbDecal);
    for (const QString &file : filesIn(out + QStringLiteral("/Lib_PADS"), QStringLiteral("*.d"))) {
        PadsDecal decal;
        if (!readPadsDecal(text(file), decal, &library.error))
            return library;
        double size = 0.0;
        // Takes the larger of width and length over all stacks of the decal, whatever layer a
        // stack is for.
        for (const PadsStack &stack : std::as_const(decal.stacks))
            size = std::max({size, stack.width, stack.length});
        library.padSizes.insert(decal.name, size);
    }
    return library;
}

WrittenLibrary readPcad(const QString &out)
{
    // Two files are needed: the schematic library names the pattern of each component, and the
    // pattern library holds the pads. Pads there only refer to a style by name, so the styles are
    // collected first and looked up for each pattern.
    WrittenLibrary library;
    const QString symbols = text(out + QStringLiteral("/Lib_PCAD_SCH.lia"));
    // The lazy gap takes the first patternName after a compDef. A component without one would take
    // that of the next component, so the pattern relies on each having its own.
    static const QRegularExpression component(
        QStringLiteral("\\(compDef \"([^\"]+)\"[\\s\\S]*?\\(patternName \"([^\"]+)\"\\)"));
    for (auto it = component.globalMatch(symbols); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        library.links.insert(match.captured(1), match.captured(2));
    }
    const QString patterns = text(out + QStringLiteral("/Lib.lia"));
    QMap<QString, double> styles;
    static const QRegularExpression style(
        QStringLiteral("\\(padStyleDef \"([^\"]+)\"[\\s\\S]*?\\(shapeWidth "
                       "([\\d.]+)\\)\\s*\\(shapeHeight ([\\d.]+)\\)"));
    for (auto it = style.globalMatch(patterns); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        styles.insert(match.captured(1),
                      std::max(match.captured(2).toDouble(), match.captured(3).toDouble()));
    }
    static const QRegularExpression pattern(QStringLiteral("\\(patternDef \"([^\"]+)\""));
    static const QRegularExpression padStyle(QStringLiteral("\\(padStyleRef \"([^\"]+)\"\\)"));
    QList<QRegularExpressionMatch> starts;
    for (auto it = pattern.globalMatch(patterns); it.hasNext();)
        starts << it.next();
    for (qsizetype i = 0; i < starts.size(); ++i) {
        // As in readKicadLike(), a pattern's text reaches to the start of the next pattern or, for
        // the last one, to the end of the file.
        const qsizetype end =
            i + 1 < starts.size() ? starts.at(i + 1).capturedStart() : patterns.size();
        const QString body =
            patterns.mid(starts.at(i).capturedEnd(), end - starts.at(i).capturedEnd());
        double size = 0.0;
        // A reference to a style that was not defined counts as 0. If no pad of the pattern
        // resolves, its size is 0 and the checks on it fail.
        for (auto it = padStyle.globalMatch(body); it.hasNext();)
            size = std::max(size, styles.value(it.next().captured(1)));
        library.padSizes.insert(starts.at(i).captured(1), size);
    }
    return library;
}

WrittenLibrary readCadstar(const QString &out)
{
    // One text file holds parts, pad definitions and packages, and the same keywords serve for
    // definitions and references. The patterns tell them apart by the lines that follow.
    WrittenLibrary library;
    const QString lines = text(out + QStringLiteral("/Lib.lib"));
    // Skips whole lines lazily up to the first PACKAGE line after the PART line; that line names
    // the footprint of the part.
    static const QRegularExpression part(
        QStringLiteral("^PART \"([^\"]+)\"\\n(?:[^\\n]*\\n)*?PACKAGE \"([^\"]+)\""),
        QRegularExpression::MultilineOption);
    for (auto it = part.globalMatch(lines); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        library.links.insert(match.captured(1), match.captured(2));
    }
    QMap<QString, double> pads;
    // Only a PAD line followed directly by SHAPE, WIDTH and HEIGHT lines is a definition. The PAD
    // lines inside a package lack these, so they are left to padReference.
    static const QRegularExpression pad(
        QStringLiteral("^PAD \"([^\"]+)\"\\nSHAPE [^\\n]*\\nWIDTH ([\\d.]+)\\nHEIGHT ([\\d.]+)"),
        QRegularExpression::MultilineOption);
    for (auto it = pad.globalMatch(lines); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pads.insert(match.captured(1),
                    std::max(match.captured(2).toDouble(), match.captured(3).toDouble()));
    }
    // Collects lines until one starts with ENDPACKAGE or ENDPART, and then demands ENDPACKAGE. The
    // PACKAGE line within a part runs into ENDPART first and is therefore not taken for a
    // definition.
    static const QRegularExpression package(
        QStringLiteral("^PACKAGE \"([^\"]+)\"\\n((?:(?!ENDPACKAGE|ENDPART)[^\\n]*\\n)*)ENDPACKAGE"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression padReference(QStringLiteral("^PAD \"([^\"]+)\""),
                                                 QRegularExpression::MultilineOption);
    for (auto it = package.globalMatch(lines); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        double size = 0.0;
        // Searches only the body of this package, and turns each pad name into its size through
        // the map built above.
        for (auto pin = padReference.globalMatch(match.captured(2)); pin.hasNext();)
            size = std::max(size, pads.value(pin.next().captured(1)));
        library.padSizes.insert(match.captured(1), size);
    }
    return library;
}

WrittenLibrary readOrcad(const QString &out)
{
    // Only definitions with a pcbFootprint attribute become links, so others in the file do not
    // disturb the count of entries. The sizes stay empty, and the tests skip their footprint
    // checks for that reason.
    WrittenLibrary library;
    for (const XmlElement &definition :
         xmlElementsAt(readXmlFile(out + QStringLiteral("/Lib.xml")), QStringLiteral("Defn")))
        if (definition.attributes.contains(QStringLiteral("pcbFootprint")))
            library.links.insert(definition.attributes.value(QStringLiteral("name")),
                                 definition.attributes.value(QStringLiteral("pcbFootprint")));
    return library; // the symbols name footprints of the user's own PCB library
}

WrittenLibrary readXpedition(const QString &out)
{
    // Reads the zip through Python, then joins two entries per cell by name: the cell file proves
    // that the footprint exists, and its pad file gives the size.
    WrittenLibrary library;
    QStringList names;
    QMap<QString, QByteArray> entries;
    if (!readZipWithPython(out + QStringLiteral("/Lib_Footprints.zip"), names, entries,
                           &library.error))
        return library;
    // The first pad of a cell's padstack file is its copper.
    static const QRegularExpression firstPad(QStringLiteral(
        "\\.PAD \"[^\"]+\"[\\s\\S]*?\\.\\.\\.WIDTH ([\\d.]+)\\s*\\.\\.\\.HEIGHT ([\\d.]+)"));
    for (const QString &name : std::as_const(names)) {
        if (!name.endsWith(QLatin1String("_Cell.hkp")))
            continue;
        // "R0603_Cell.hkp" gives the cell "R0603", whose pads are then sought in "R0603_Pads.hkp".
        // If that entry is missing, the empty text matches nothing and the size is 0.
        const QString cell = name.chopped(int(qstrlen("_Cell.hkp")));
        const QRegularExpressionMatch match =
            firstPad.match(QString::fromUtf8(entries.value(cell + QStringLiteral("_Pads.hkp"))));
        library.padSizes.insert(
            cell, std::max(match.captured(1).toDouble(), match.captured(2).toDouble()));
    }
    return library; // Xpedition symbols carry no footprint link
}

QJsonObject json(const QString &path)
{
    // Text that is not a JSON object gives an empty object. Lookups in it then yield empty strings
    // and zeros instead of stopping the reader, so a bad file shows up in the checks of the
    // results.
    return QJsonDocument::fromJson(readFile(path)).object();
}

WrittenLibrary readAllegro(const QString &out)
{
    // Links come straight from the symbol files. A package file lists pins that only name their
    // padstack, so the size is fetched from the padstack's own file, once for each pin.
    WrittenLibrary library;
    const QString root = out + QStringLiteral("/Lib_Allegro");
    for (const QString &file :
         filesIn(root + QStringLiteral("/symbols"), QStringLiteral("*.json"))) {
        const QJsonObject symbol = json(file);
        library.links.insert(symbol.value(QStringLiteral("name")).toString(),
                             symbol.value(QStringLiteral("footprint_name")).toString());
    }
    for (const QString &file :
         filesIn(root + QStringLiteral("/normalized-data"), QStringLiteral("*.json"))) {
        const QJsonObject package = json(file);
        double size = 0.0;
        for (const QJsonValue pin : package.value(QStringLiteral("pins")).toArray()) {
            // Builds the path from the padstack name of the pin. A padstack file that does not
            // exist adds 0 and thus cannot raise the size.
            const QJsonObject stack =
                json(root + QStringLiteral("/padstacks/") +
                     pin.toObject().value(QStringLiteral("padstack")).toString() +
                     QStringLiteral(".json"))
                    .value(QStringLiteral("size_mm"))
                    .toObject();
            size = std::max({size, stack.value(QStringLiteral("x")).toDouble(),
                             stack.value(QStringLiteral("y")).toDouble()});
        }
        library.padSizes.insert(package.value(QStringLiteral("name")).toString(), size);
    }
    return library;
}

WrittenLibrary readLibrePcb(const QString &out)
{
    // The strict checker goes first, and its faults become the error, one to a line. The patterns
    // below can then count on the layout of the files.
    WrittenLibrary library;
    const QString root = out + QStringLiteral("/Lib.lplib");
    const QStringList faults = checkLibrePcbLibrary(root);
    if (!faults.isEmpty()) {
        library.error = faults.join(QLatin1Char('\n'));
        return library;
    }
    // Takes the UUID and the name from the opening line of an element. It is anchored to the start
    // of the text, so names of nested elements are not picked up.
    static const QRegularExpression head(
        QStringLiteral("^\\(librepcb_\\w+ ([0-9a-f-]+) \\(name \"([^\"]*)\" \\)"));
    static const QRegularExpression packageReference(QStringLiteral("\\(package ([0-9a-f-]+) \\)"));
    static const QRegularExpression padSize(
        QStringLiteral("\\(pad [0-9a-f-]+ \\(side[^(]*\\([^)]*\\)[^(]*\\(position[^)]*\\)[^(]*"
                       "\\(rotation[^)]*\\)\\s*\\(size ([\\d.]+) ([\\d.]+) \\)"));
    // Maps package UUIDs to names, because a device refers to its package by UUID. It has to be
    // complete before the devices are read, or their links would come out empty.
    QMap<QString, QString> packageNames;
    for (const QString &file :
         filesIn(root + QStringLiteral("/pkg"), QStringLiteral("package.lp"))) {
        const QString body = text(file);
        const QRegularExpressionMatch match = head.match(body);
        packageNames.insert(match.captured(1), match.captured(2));
        library.padSizes.insert(match.captured(2), largest(padSize, body));
    }
    for (const QString &file :
         filesIn(root + QStringLiteral("/dev"), QStringLiteral("device.lp"))) {
        const QString body = text(file);
        library.links.insert(head.match(body).captured(2),
                             packageNames.value(packageReference.match(body).captured(1)));
    }
    return library;
}

// Horizon's own index of the pool (pool.db, built by its module during the export): each part
// to its package, each package to the largest pad of its padstacks (nm).
WrittenLibrary readHorizon(const QString &out)
{
    WrittenLibrary library;
    // The script joins parts to packages in the pool's database and prints one JSON object, which
    // is parsed below. Links are keyed by the part's file name without its last five characters,
    // the ".json". For each pad it opens the padstack and takes the largest parameter among shapes
    // of the class "pad".
    const PythonRun run = runHorizonPython(
        QStringLiteral(
            "import json, os, sqlite3, sys\n"
            "import horizon\n"
            "pool = sys.argv[1]\n"
            "db = sqlite3.connect(os.path.join(pool, 'pool.db'))\n"
            "stacks = dict(db.execute('select uuid, filename from padstacks'))\n"
            "result = {'links': {}, 'pads': {}}\n"
            "for part, name, package in db.execute('select p.filename, k.name, k.filename from "
            "parts p join packages k on p.package = k.uuid'):\n"
            "    result['links'][os.path.basename(part)[:-5]] = name\n"
            "    data = json.load(open(os.path.join(pool, package)))\n"
            "    size = 0\n"
            "    for pad in data['pads'].values():\n"
            "        stack = json.load(open(os.path.join(pool, stacks[pad['padstack']])))\n"
            "        for shape in stack['shapes'].values():\n"
            "            if shape.get('parameter_class') == 'pad':\n"
            "                size = max([size] + shape['params'])\n"
            "    result['pads'][name] = size\n"
            "print(json.dumps(result))\n"),
        {out + QStringLiteral("/Lib.pool")});
    // A failed script leaves its traceback on standard error, which becomes the error text. Its
    // output is parsed only after a clean exit.
    if (run.exitCode != 0) {
        library.error = QString::fromUtf8(run.standardError);
        return library;
    }
    const QJsonObject result = QJsonDocument::fromJson(run.standardOutput).object();
    const QJsonObject links = result.value(QStringLiteral("links")).toObject();
    for (auto it = links.begin(); it != links.end(); ++it)
        library.links.insert(it.key(), it.value().toString());
    const QJsonObject pads = result.value(QStringLiteral("pads")).toObject();
    for (auto it = pads.begin(); it != pads.end(); ++it)
        library.padSizes.insert(it.key(), it.value().toDouble());
    return library;
}

// The library "Lib" that a run wrote into `out` for `target`, read with the reader it has here
// (KiCad loads its own library first); `scratch` takes the conversions.
WrittenLibrary readLibrary(const QString &target, const QString &out, const QString &scratch)
{
    // KiCad has to render the library before its text is read, so that a file which merely looks
    // right to the patterns but does not load is still an error.
    if (target == QLatin1String("kicad")) {
        QString log;
        if (kicadLibrarySvgCount(out, QStringLiteral("Lib"), &log) <= 0) {
            WrittenLibrary failed;
            failed.error = QStringLiteral("kicad-cli: ") + log;
            return failed;
        }
        return readKicadLike(out + QStringLiteral("/Lib.kicad_sym"),
                             out + QStringLiteral("/Lib.pretty"));
    }
    if (target == QLatin1String("altium"))
        return readThroughKicad(out + QStringLiteral("/Lib.SchLib"),
                                out + QStringLiteral("/Lib.PcbLib"), scratch);
    // An Eagle library holds symbols and footprints in one file, so the same path serves for both
    // conversions.
    if (target == QLatin1String("eagle"))
        return readThroughKicad(out + QStringLiteral("/Lib.lbr"), out + QStringLiteral("/Lib.lbr"),
                                scratch);
    if (target == QLatin1String("xpedition"))
        return readXpedition(out);
    if (target == QLatin1String("allegro"))
        return readAllegro(out);
    if (target == QLatin1String("pads"))
        return readPads(out);
    if (target == QLatin1String("pcad"))
        return readPcad(out);
    if (target == QLatin1String("cadstar"))
        return readCadstar(out);
    if (target == QLatin1String("orcad"))
        return readOrcad(out);
    if (target == QLatin1String("librepcb"))
        return readLibrePcb(out);
    // Any name not handled above ends up here. A new target therefore needs its own branch, or it
    // would be read as a Horizon pool.
    return readHorizon(out);
}

// A pad as KiCad's P-CAD importer reads it (mm, y down).
struct ImportedPad
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The pads of one placement read by pcbnew, in order of position.
QList<ImportedPad> importedPads(const QStringList &lines)
{
    // Takes fields 0, 1, 3 and 4 of a line and skips field 2. Missing fields read as 0, since
    // value() gives an empty string past the end.
    QList<ImportedPad> pads;
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '));
        pads.append({fields.value(0).toDouble(), fields.value(1).toDouble(),
                     fields.value(3).toDouble(), fields.value(4).toDouble()});
    }
    // Sorting by x and then y gives two placements the same order however they were written, so
    // comparePads() can go through them by index.
    std::sort(pads.begin(), pads.end(), [](const ImportedPad &a, const ImportedPad &b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    return pads;
}

// Whether every pad of scaled lies where the pad of base does, scale times its size.
QString comparePads(const QList<ImportedPad> &base, const QList<ImportedPad> &scaled, double scale)
{
    // Returns an empty string if they agree, else the first difference in words for the test
    // output. Both lists must come sorted from importedPads(), and the pad centres have to be the
    // same in both, as scaling changes only the sizes.
    if (base.size() != scaled.size())
        return QStringLiteral("%1 pads against %2").arg(scaled.size()).arg(base.size());
    constexpr double kTolerance = 0.011; // pcbnew prints micrometres of KiCad's nanometres
    for (qsizetype i = 0; i < base.size(); ++i) {
        const ImportedPad &a = base.at(i);
        const ImportedPad &b = scaled.at(i);
        // Sizes get twice the tolerance of positions, since the rounding of the base size is
        // multiplied by the scale and that of the other one is added. With scale 1.5, a base width
        // of 1.2 is compared with 1.8 and may be off by 0.022.
        if (std::abs(a.x - b.x) > kTolerance || std::abs(a.y - b.y) > kTolerance ||
            std::abs(a.width * scale - b.width) > 2 * kTolerance ||
            std::abs(a.height * scale - b.height) > 2 * kTolerance)
            return QStringLiteral("pad %1: %2 %3 %4 x %5 where %6 %7 %8 x %9 times %10")
                .arg(i)
                .arg(b.x)
                .arg(b.y)
                .arg(b.width)
                .arg(b.height)
                .arg(a.x)
                .arg(a.y)
                .arg(a.width)
                .arg(a.height)
                .arg(scale);
    }
    return QString();
}

// The entry of a part: the one that names it, else (for the part whose entry keeps the
// imported name) the one that names neither twin.
QString entryOf(const QMap<QString, QString> &links, const QString &part)
{
    // Both passes are needed in this order: an entry that names the part must win before the
    // fallback takes the first one that names neither twin. An empty result means no entry fits,
    // and a lookup with it then gives an empty link.
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        if (it.key().contains(part))
            return it.key();
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        if (!it.key().contains(kSame) && !it.key().contains(kOther))
            return it.key();
    return QString();
}

} // namespace

// The members filled by initTestCase() are shared by the tests and not changed afterwards. Each
// test picks its own output and home folder below m_root, so one test's libraries and settings do
// not reach another.
class TestSharedLibraryNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twinsKeepTheirOwnFootprints_data();
    void twinsKeepTheirOwnFootprints();
    void kicadKeepsAUsersDerivedSymbolsLoadable();
    void aPartWhoseFootprintFailsIsNotWritten_data();
    void aPartWhoseFootprintFailsIsNotWritten();
    void kicadAdditionKeepsAnotherFootprintOfTheName_data();
    void kicadAdditionKeepsAnotherFootprintOfTheName();
    void aTwinWithTextForANumberFailsAlone_data();
    void aTwinWithTextForANumberFailsAlone();
    void horizonFindsTheSystemModuleBehindAnotherPython();
    void horizonRefusesAnInterpreterWithoutTheModule();
    void horizonPoolsOfOneNameInTwoFolders();

private:
    // With no parts given the run uses m_bom, the real part and its two main twins. The extra
    // arguments go behind the fixed ones. The caller judges the exit code, as some tests expect a
    // failure.
    ChildRun convert(const QString &target, const QString &output,
                     const QProcessEnvironment &environment, const QStringList &parts = {},
                     const QStringList &extra = {});
    // A python3 that cannot import Horizon's module (the system one without its site
    // folders), like a pyenv, conda or venv interpreter.
    QString pythonWithoutModule();

    // Holds the answers, the cache, the lists of parts and the outputs, and removes them when the
    // test object goes.
    QTemporaryDir m_root;
    // Picked from the saved answers at run time, so the tests must not assume a certain number.
    // Empty until a fitting answer is found.
    QString m_base;           // the part number of the real part
    QString m_footprintName;  // its footprint name as imported
    // Lets the P-CAD check tell whether the importer loaded every pad.
    qsizetype m_padCount = 0; // the pads of its footprint
    // Passed to each run as its cache directory; made from the altered answers, so the twins exist
    // there although their part numbers are invented.
    QString m_cache;
    QString m_bom;
};

void TestSharedLibraryNames::initTestCase()
{
    // Chooses the base part, writes it and five altered copies as answers, and builds the cache
    // and the default list from them. Each copy starts again from the unaltered answer, so the
    // changes do not add up.
    QVERIFY(m_root.isValid());
    // The smallest real answer whose pads are all plain rectangles (their size is then the
    // pad's size), with a symbol: the part the twins are made of.
    qsizetype smallest = -1;
    QByteArray answer;
    for (const QString &file : componentAnswers()) {
        const LibraryExportItem item = componentItem(file);
        const QByteArray bytes = readFile(fixturePath(QStringLiteral("easyeda/") + file));
        // Reads the raw shape records beside the imported item, because the shape of a pad is
        // judged from the text of its record.
        const QJsonArray shapes = QJsonDocument::fromJson(bytes)
                                      .object()
                                      .value(QStringLiteral("result"))
                                      .toObject()
                                      .value(QStringLiteral("packageDetail"))
                                      .toObject()
                                      .value(QStringLiteral("dataStr"))
                                      .toObject()
                                      .value(QStringLiteral("shape"))
                                      .toArray();
        // Records that are not pads pass; a pad record passes only if it is a rectangle. One round
        // or oval pad rules the answer out.
        const bool plainPads = std::all_of(shapes.begin(), shapes.end(), [](const QJsonValue &s) {
            return !s.toString().startsWith(QLatin1String("PAD~")) ||
                   s.toString().startsWith(QLatin1String("PAD~RECT~"));
        });
        // At least two pads, a pin and both names are needed: the checks go by footprint name, and
        // the symbol has to carry the link.
        if (item.footprint.pads.size() < 2 || item.symbol.pins.isEmpty() || !plainPads ||
            item.footprint.name.isEmpty() || item.symbol.name.isEmpty())
            continue;
        // Fewest shapes wins, and the strict comparison keeps the first answer on a tie. The value
        // -1 stands for nothing found yet, so the first fitting answer is always taken.
        if (smallest < 0 || shapes.size() < smallest) {
            smallest = shapes.size();
            m_base = item.lcscId;
            m_footprintName = item.footprint.name;
            m_padCount = item.footprint.pads.size();
            answer = bytes;
        }
    }
    QVERIFY2(!m_base.isEmpty(), "no saved answer with rectangular pads and a symbol");

    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    QVERIFY(writeFile(answers + QLatin1Char('/') + m_base + QStringLiteral(".json"), answer));
    QByteArray same = answer;
    // Replaces the number throughout the raw text, so names and fields that contain it change with
    // it. The geometry and the footprint name stay, which makes this the twin with the same
    // footprint.
    same.replace(m_base.toUtf8(), kSame.toUtf8());
    QVERIFY(writeFile(answers + QLatin1Char('/') + kSame + QStringLiteral(".json"), same));
    // The other twin: every pad half as large again (fields 4 and 5 of a PAD record).
    QByteArray otherText = answer;
    otherText.replace(m_base.toUtf8(), kOther.toUtf8());
    QJsonObject envelope = QJsonDocument::fromJson(otherText).object();
    QJsonObject result = envelope.value(QStringLiteral("result")).toObject();
    QJsonObject package = result.value(QStringLiteral("packageDetail")).toObject();
    QJsonObject data = package.value(QStringLiteral("dataStr")).toObject();
    QJsonArray shapes;
    for (const QJsonValue value : data.value(QStringLiteral("shape")).toArray()) {
        QStringList fields = value.toString().split(QLatin1Char('~'));
        // Fields 4 and 5 are written below, so a record needs at least six. Other records are
        // joined again unchanged.
        if (fields.value(0) == QLatin1String("PAD") && fields.size() > 5) {
            // Twelve significant digits keep rounding far below the tolerances of the tests: "3.5"
            // becomes "5.25".
            fields[4] = QString::number(fields[4].toDouble() * kPadScale, 'g', 12);
            fields[5] = QString::number(fields[5].toDouble() * kPadScale, 'g', 12);
        }
        shapes.append(fields.join(QLatin1Char('~')));
    }
    // The objects taken out above are copies, so a change has to be put back level by level from
    // the inside out. Leaving one insert out would write the old geometry.
    data.insert(QStringLiteral("shape"), shapes);
    package.insert(QStringLiteral("dataStr"), data);
    result.insert(QStringLiteral("packageDetail"), package);
    envelope.insert(QStringLiteral("result"), result);
    QVERIFY(writeFile(answers + QLatin1Char('/') + kOther + QStringLiteral(".json"),
                      QJsonDocument(envelope).toJson()));

    // The broken twin: a 300-character footprint name (in the symbol's link too), and an arc.
    QByteArray brokenText = answer;
    brokenText.replace(m_base.toUtf8(), kBroken.toUtf8());
    // The name is extended wherever it occurs, so symbol and footprint still agree on it and the
    // refusal comes from the footprint itself, not from a link that leads nowhere.
    brokenText.replace(m_footprintName.toUtf8(), m_footprintName.toUtf8() + QByteArray(300, 'X'));
    envelope = QJsonDocument::fromJson(brokenText).object();
    result = envelope.value(QStringLiteral("result")).toObject();
    package = result.value(QStringLiteral("packageDetail")).toObject();
    data = package.value(QStringLiteral("dataStr")).toObject();
    QJsonArray brokenShapes = data.value(QStringLiteral("shape")).toArray();
    brokenShapes.append(QStringLiteral(
        "ARC~1~3~~M 4004.2527 2997.2062 A 1.2198 1.2198 0 0 1 4005.4725 2998.4261~~gge9901~0"));
    data.insert(QStringLiteral("shape"), brokenShapes);
    package.insert(QStringLiteral("dataStr"), data);
    result.insert(QStringLiteral("packageDetail"), package);
    envelope.insert(QStringLiteral("result"), result);
    QVERIFY(writeFile(answers + QLatin1Char('/') + kBroken + QStringLiteral(".json"),
                      QJsonDocument(envelope).toJson()));

    // The twins without a number for the x of their first pad (field 2 of the first PAD).
    const QList<std::pair<QString, QString>> xTwins{{kBlankX, QString()},
                                                    {kSpoiltX, QStringLiteral("NaN")}};
    // The two differ in a single field: empty text for the one, the text "NaN" for the other.
    // Everything else comes from the same answer, footprint name included.
    for (const auto &[part, x] : xTwins) {
        QByteArray twin = answer;
        twin.replace(m_base.toUtf8(), part.toUtf8());
        envelope = QJsonDocument::fromJson(twin).object();
        result = envelope.value(QStringLiteral("result")).toObject();
        package = result.value(QStringLiteral("packageDetail")).toObject();
        data = package.value(QStringLiteral("dataStr")).toObject();
        QJsonArray twinShapes = data.value(QStringLiteral("shape")).toArray();
        for (qsizetype i = 0; i < twinShapes.size(); ++i) {
            QStringList fields = twinShapes.at(i).toString().split(QLatin1Char('~'));
            if (fields.value(0) == QLatin1String("PAD")) {
                fields[2] = x;
                twinShapes[i] = fields.join(QLatin1Char('~'));
                // Stops after the first pad, so the fault sits in pads[0], the index the failure
                // message is checked for.
                break;
            }
        }
        data.insert(QStringLiteral("shape"), twinShapes);
        package.insert(QStringLiteral("dataStr"), data);
        result.insert(QStringLiteral("packageDetail"), package);
        envelope.insert(QStringLiteral("result"), result);
        QVERIFY(writeFile(answers + QLatin1Char('/') + part + QStringLiteral(".json"),
                          QJsonDocument(envelope).toJson()));
    }

    m_cache = m_root.filePath(QStringLiteral("cache"));
    // Has to come after the last answer is written, because the cache is built from the folder as
    // it stands. It holds six parts, of which the default list below names three.
    QVERIFY(makeCache(answers, m_cache));
    m_bom = m_root.filePath(QStringLiteral("bom.txt"));
    QVERIFY(writeFile(
        m_bom,
        (QStringList{m_base, kSame, kOther}.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()));
}

ChildRun TestSharedLibraryNames::convert(const QString &target, const QString &output,
                                         const QProcessEnvironment &environment,
                                         const QStringList &parts, const QStringList &extra)
{
    // A list for given parts is named after them, for example "C1-C2.txt", so a repeated call for
    // the same parts in the same order writes the same content to the same file. The order in the
    // list is that of the argument, which the tests on twin order need.
    QString bom = m_bom;
    if (!parts.isEmpty()) {
        bom = m_root.filePath(parts.join(QLatin1Char('-')) + QStringLiteral(".txt"));
        writeFile(bom, (parts.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    ProgramRun run;
    run.program = corvaneExecutable();
    run.arguments = {QStringLiteral("convert"),
                     QStringLiteral("batch"),
                     QStringLiteral("-i"),
                     bom,
                     QStringLiteral("-o"),
                     output,
                     QStringLiteral("--lib-name"),
                     QStringLiteral("Lib"),
                     QStringLiteral("--target-format"),
                     target,
                     QStringLiteral("--cache-dir"),
                     m_cache};
    run.arguments += extra;
    run.environment = environment;
    // Ten minutes, as one run may include work by outside tools.
    run.timeoutMs = 600000;
    return runProgram(run);
}

QString TestSharedLibraryNames::pythonWithoutModule()
{
    // Writes a small wrapper on first use and hands out the same one later. The -S switch keeps
    // Python from adding its site folders, so the standard library still works but installed
    // modules are not found. An empty result means the script could not be written.
    const QString bin = m_root.filePath(QStringLiteral("other-python"));
    const QString python = bin + QStringLiteral("/python3");
    if (!QFileInfo::exists(python)) {
        if (!QDir().mkpath(bin) ||
            !Test::writeScript(python, "#!/bin/sh\nexec /usr/bin/python3 -S \"$@\"\n"))
            return QString();
    }
    return python;
}

void TestSharedLibraryNames::twinsKeepTheirOwnFootprints_data()
{
    // One row for each of the eleven targets. The row's name becomes part of the folder names in
    // the test, so each target starts with an empty output and a fresh home.
    QTest::addColumn<QString>("target");
    for (const char *target : {"kicad", "altium", "xpedition", "allegro", "pads", "eagle", "pcad",
                               "cadstar", "orcad", "librepcb", "horizon"})
        QTest::addRow("%s", target) << QString::fromLatin1(target);
}

void TestSharedLibraryNames::twinsKeepTheirOwnFootprints()
{
    // Converts the three parts in one run, then checks the footprints first and the links second.
    // OrCAD goes through the link checks alone and Xpedition through the footprint checks alone,
    // as their libraries hold only that half.
    QFETCH(QString, target);
    const bool throughKicad = target == QLatin1String("kicad") ||
                              target == QLatin1String("altium") || target == QLatin1String("eagle");
    if (throughKicad)
        CORVANE_REQUIRE_KICAD();
    if (target == QLatin1String("horizon"))
        REQUIRE_HORIZON_MODULE();
    const QString out = m_root.filePath(QStringLiteral("out-") + target);
    const QString home = m_root.filePath(QStringLiteral("home-") + target);
    const ChildRun run = convert(target, out, consoleEnvironment(home));
    QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);

    QTemporaryDir scratch;
    const WrittenLibrary library = readLibrary(target, out, scratch.path());
    QVERIFY2(library.error.isEmpty(), qPrintable(library.error));

    // The footprint of the same geometry is written once; the other one under a name of its
    // own that carries its part number.
    QString own;
    QString renamed;
    // Only OrCAD is meant to have no sizes here; its library names footprints without holding
    // them.
    if (!library.padSizes.isEmpty()) {
        QCOMPARE(library.padSizes.size(), 2);
        // The conditional picks the variable that is assigned. With two footprints, one of which
        // carries kOther in its name, both variables are filled; if both or neither carried it,
        // one would stay empty and the next check fails.
        for (auto it = library.padSizes.cbegin(); it != library.padSizes.cend(); ++it)
            (it.key().contains(kOther) ? renamed : own) = it.key();
        QVERIFY2(!own.isEmpty() && !renamed.isEmpty(),
                 qPrintable(library.padSizes.keys().join(QLatin1Char(' '))));
        // Compared without regard to case, so that a target which changes the case of names still
        // passes.
        QCOMPARE(own.toCaseFolded(), m_footprintName.toCaseFolded());
        QVERIFY(library.padSizes.value(own) > 0.0);
        // The unit cancels out, so one check serves all targets. Scaling all pads by one factor
        // leaves the same dimension the largest, so the ratio of the largest ones is the factor
        // itself.
        const double ratio = library.padSizes.value(renamed) / library.padSizes.value(own);
        QVERIFY2(qAbs(ratio - kPadScale) < 0.02, qPrintable(QString::number(ratio)));
    }
    // Every part links to the footprint of its own geometry.
    if (target == QLatin1String("xpedition"))
        return; // its symbols carry no footprint link
    QCOMPARE(library.links.size(), 3);
    const QString baseLink = library.links.value(entryOf(library.links, m_base));
    const QString sameLink = library.links.value(entryOf(library.links, kSame));
    const QString otherLink = library.links.value(entryOf(library.links, kOther));
    QCOMPARE(baseLink.toCaseFolded(), m_footprintName.toCaseFolded());
    // The two links have to be equal to the letter, unlike the comparison with the imported name
    // above, since both come from the same library.
    QCOMPARE(sameLink, baseLink);
    QVERIFY2(otherLink.contains(kOther), qPrintable(otherLink));
    if (!library.padSizes.isEmpty()) {
        // The link has to match the name of a written footprint exactly, case included, or the
        // part would point to nothing in the library.
        QCOMPARE(baseLink, own);
        QCOMPARE(otherLink, renamed);
    }
    if (target != QLatin1String("pcad"))
        return;

    // P-CAD: KiCad's importer loads both patterns and, placed by the links of the three parts,
    // the pattern each part names. A link that names no pattern is not loaded at all.
    CORVANE_REQUIRE_PCBNEW();
    // The order matters for the indices below: 0 and 1 are the two patterns by their own names, 2
    // to 4 the links of the real part, the same twin and the larger one. They are placed as U1 to
    // U5.
    const QStringList placements{own, renamed, baseLink, sameLink, otherLink};
    PcadBoardReader reader;
    QVERIFY2(reader.read(text(out + QStringLiteral("/Lib.lia")), placements,
                         scratch.filePath(QStringLiteral("board.pcb"))),
             qPrintable(reader.error()));
    QList<QList<ImportedPad>> read;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const QString reference = QStringLiteral("U%1").arg(i + 1);
        QVERIFY2(reader.pads().contains(reference),
                 qPrintable(QStringLiteral("pcbnew loaded nothing for ") + placements.at(i)));
        read.append(importedPads(reader.pads().value(reference)));
    }
    // Each pattern has the pads of its part, the largest as the library text says.
    for (int i = 0; i < 2; ++i) {
        // A pattern loaded with fewer pads would still show the right largest size, so the count
        // is checked as well.
        QCOMPARE(read.at(i).size(), m_padCount);
        double size = 0.0;
        for (const ImportedPad &pad : read.at(i))
            size = std::max({size, pad.width, pad.height});
        // Holds the importer's millimetres against the size from the library text, with the same
        // 0.011 that comparePads() allows for rounding.
        QVERIFY2(std::abs(size - library.padSizes.value(placements.at(i))) <= 0.011,
                 qPrintable(QStringLiteral("%1: %2").arg(placements.at(i)).arg(size)));
    }
    QString difference = comparePads(read.at(0), read.at(1), kPadScale);
    QVERIFY2(difference.isEmpty(), qPrintable(renamed + QStringLiteral(": ") + difference));
    // Each part lands on the pads of its own geometry.
    for (int i = 2; i < 4; ++i) {
        // Scale 1.0 for the real part and the twin with the same footprint: their links have to
        // give the pads of the first pattern unchanged.
        difference = comparePads(read.at(0), read.at(i), 1.0);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(placements.at(i) + QStringLiteral(": ") + difference));
    }
    difference = comparePads(read.at(0), read.at(4), kPadScale);
    QVERIFY2(difference.isEmpty(), qPrintable(otherLink + QStringLiteral(": ") + difference));
}

// A user derives symbols from a converted one, one of them named to sort before it, and
// converts the part again: KiCad still loads the library, the user's symbols included.
void TestSharedLibraryNames::kicadKeepsAUsersDerivedSymbolsLoadable()
{
    // Converts once, edits the library as a user would, proves that the edited file loads,
    // converts again and then checks the order and the loading once more.
    CORVANE_REQUIRE_KICAD();
    const QString out = m_root.filePath(QStringLiteral("kicad-derived"));
    const QProcessEnvironment environment =
        consoleEnvironment(m_root.filePath(QStringLiteral("home-derived")));
    ChildRun run = convert(QStringLiteral("kicad"), out, environment, {m_base});
    QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
    const QString file = out + QStringLiteral("/Lib.kicad_sym");
    QByteArray library = readFile(file);
    static const QRegularExpression first(QStringLiteral("\\(symbol \"([^\"]+)\""));
    // The library holds one converted part at this point, so the first symbol in the text is that
    // part's.
    const QString parent = first.match(QString::fromUtf8(library)).captured(1);
    QVERIFY(!parent.isEmpty());
    // Builds a symbol that extends the converted one and so has no graphics of its own. The name
    // is used twice, as symbol name and as value.
    const auto derived = [&parent](const QString &name) {
        return QStringLiteral("  (symbol \"%1\" (extends \"%2\")\n"
                              "    (property \"Reference\" \"U\" (at 0 0 0))\n"
                              "    (property \"Value\" \"%1\" (at 0 0 0))\n  )\n")
            .arg(name, parent)
            .toUtf8();
    };
    // The last closing bracket ends the library, so the new symbols go right before it and become
    // its children. "0_BEFORE" comes after its parent here, but an alphabetical sort would put it
    // first.
    library.insert(library.lastIndexOf(')'),
                   derived(parent + QStringLiteral("_MINE")) + derived(QStringLiteral("0_BEFORE")));
    QVERIFY(writeFile(file, library));
    QString log;
    // Shows that the edited file is sound before the second run, so a failure further down comes
    // from that run and not from the edit.
    QVERIFY2(runKicadCli({"sym", "export", "svg", file, "-o", m_root.filePath("derived-svg")},
                         &log) == 0,
             qPrintable(log));

    run = convert(QStringLiteral("kicad"), out, environment, {m_base});
    QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
    const QString merged = text(file);
    // The parent must stand before a symbol that extends it. If the second run dropped "0_BEFORE",
    // its index is -1 and the check fails too.
    QVERIFY(merged.indexOf("(symbol \"" + parent + "\"") < merged.indexOf("(symbol \"0_BEFORE\""));
    QVERIFY(merged.contains("(extends \"" + parent + "\")"));
    QVERIFY2(runKicadCli({"sym", "upgrade", file, "-o", m_root.filePath("derived.kicad_sym")},
                         &log) == 0,
             qPrintable(log));
    // Three drawings at the least: the converted symbol and the two derived from it.
    QVERIFY2(kicadLibrarySvgCount(out, QStringLiteral("Lib"), &log) >= 3, qPrintable(log));
}

void TestSharedLibraryNames::aPartWhoseFootprintFailsIsNotWritten_data()
{
    QTest::addColumn<QString>("target");
    QTest::addRow("kicad") << QStringLiteral("kicad");
    QTest::addRow("pads") << QStringLiteral("pads");
}

// A part whose footprint the target refuses fails as a whole, with the footprint's reason on
// its line: no symbol or part type of it names a footprint the library does not hold.
void TestSharedLibraryNames::aPartWhoseFootprintFailsIsNotWritten()
{
    // Converts a sound part and the broken one together, so that the test shows both the failure
    // and that the sound part is still written.
    QFETCH(QString, target);
    const bool kicad = target == QLatin1String("kicad");
    if (kicad)
        CORVANE_REQUIRE_KICAD();
    const QString out = m_root.filePath(QStringLiteral("failed-footprint-") + target);
    const ChildRun run =
        convert(target, out, consoleEnvironment(m_root.filePath("home-failed-" + target)),
                {m_base, kBroken});
    QVERIFY(run.finished);
    const QString console = QString::fromUtf8(run.standardOutput + run.standardError);
    // One failed part is enough for exit code 1, even though the other one was written.
    QCOMPARE(run.exitCode, 1);
    // A failure is a line with two spaces, the part number, a colon and the reason. The map below
    // keeps the reasons by part.
    static const QRegularExpression line(QStringLiteral("^  (C\\d+): (.*)$"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QString> failed;
    for (auto it = line.globalMatch(console); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        failed.insert(match.captured(1), match.captured(2));
    }
    QCOMPARE(failed.keys(), QStringList{kBroken});
    // The label in front of the reason marks it as coming from the footprint, so a failure for
    // some other cause does not pass.
    QVERIFY2(failed.value(kBroken).contains(QStringLiteral("封装: ")), qPrintable(console));

    const WrittenLibrary library = kicad ? readKicadLike(out + QStringLiteral("/Lib.kicad_sym"),
                                                         out + QStringLiteral("/Lib.pretty"))
                                         : readPads(out);
    QVERIFY2(library.error.isEmpty(), qPrintable(library.error));
    // One entry is left, that of the sound part; the loop below then makes sure that its footprint
    // is in the library.
    QCOMPARE(library.links.size(), 1);
    for (auto it = library.links.cbegin(); it != library.links.cend(); ++it)
        QVERIFY2(library.padSizes.contains(it.value()), qPrintable(it.key() + " -> " + it.value()));
    if (kicad) {
        QVERIFY(!text(out + QStringLiteral("/Lib.kicad_sym")).contains(kBroken));
        QString log;
        QVERIFY2(kicadLibrarySvgCount(out, QStringLiteral("Lib"), &log) > 0, qPrintable(log));
    }
}

void TestSharedLibraryNames::kicadAdditionKeepsAnotherFootprintOfTheName_data()
{
    // The extra arguments for the runs that add parts. The first run, which creates the library,
    // always goes without them.
    QTest::addColumn<QStringList>("mode");
    QTest::addRow("default") << QStringList();
    QTest::addRow("no overwrite") << QStringList{QStringLiteral("--no-overwrite")};
    QTest::addRow("update") << QStringList{QStringLiteral("--update-mode")};
}

// Each part converted on its own into one folder, in every mode: a footprint or symbol of
// another part number is never replaced by different content.
void TestSharedLibraryNames::kicadAdditionKeepsAnotherFootprintOfTheName()
{
    QFETCH(QStringList, mode);
    CORVANE_REQUIRE_KICAD();
    // A library that holds the real part; then the twins are added to it one run each.
    const QString out =
        m_root.filePath(QStringLiteral("kicad-addition-") + QTest::currentDataTag());
    const QProcessEnvironment environment = consoleEnvironment(
        m_root.filePath(QStringLiteral("home-addition-") + QTest::currentDataTag()));
    ChildRun run = convert(QStringLiteral("kicad"), out, environment, {m_base});
    QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
    const QString pretty = out + QStringLiteral("/Lib.pretty/");
    const QString own = pretty + m_footprintName + QStringLiteral(".kicad_mod");
    // The bytes of the first footprint, kept to show after all the later runs that it was not
    // touched.
    const QByteArray before = readFile(own);
    QVERIFY(!before.isEmpty());

    // The same part again at the end: its own entries are replaced by the same ones.
    for (const QString &part : {kOther, kSame, kOther, m_base}) {
        // The larger twin comes twice: its second run has to find the footprint made for it by the
        // first and not add another.
        run = convert(QStringLiteral("kicad"), out, environment, {part}, mode);
        QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
    }
    // The footprint already there is kept; the twin with other pads got a footprint of its
    // own; the twin with the same footprint uses the one there.
    QCOMPARE(readFile(own), before);
    const QStringList files = QDir(pretty).entryList({QStringLiteral("*.kicad_mod")}, QDir::Files);
    // Five runs and three part numbers, but two geometries, hence two files.
    QCOMPARE(files.size(), 2);
    QString log;
    QVERIFY2(kicadLibrarySvgCount(out, QStringLiteral("Lib"), &log) > 0, qPrintable(log));
    const WrittenLibrary library = readKicadLike(out + QStringLiteral("/Lib.kicad_sym"), pretty);
    QCOMPARE(library.links.size(), 3);
    const QString otherLink = library.links.value(entryOf(library.links, kOther));
    QVERIFY2(otherLink.contains(kOther), qPrintable(otherLink));
    // Compared with the exact name, as the link must lead to the file whose bytes were checked
    // above.
    QCOMPARE(library.links.value(entryOf(library.links, kSame)), m_footprintName);
    QCOMPARE(library.links.value(entryOf(library.links, m_base)), m_footprintName);
    const double ratio =
        library.padSizes.value(otherLink) / library.padSizes.value(m_footprintName);
    QVERIFY2(qAbs(ratio - kPadScale) < 0.02, qPrintable(QString::number(ratio)));
    // Each symbol carries its own part number.
    const QString symbols = text(out + QStringLiteral("/Lib.kicad_sym"));
    for (const QString &part : {m_base, kSame, kOther}) {
        const QRegularExpression property(
            QStringLiteral("\\(property\\s+\"LCSC Part\"\\s+\"%1\"").arg(part));
        // Exactly one entry for each number: none would mean that a twin replaced another's
        // symbol, two that a repeated run added a copy.
        QCOMPARE(symbols.count(property), 1);
    }
}

void TestSharedLibraryNames::aTwinWithTextForANumberFailsAlone_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("spoiltFirst");
    for (const char *target : {"kicad", "altium", "xpedition", "allegro", "pads", "eagle", "pcad",
                               "cadstar", "orcad", "librepcb", "horizon"}) {
        // Two rows for each target, as the outcome must not depend on which twin is met first: the
        // one that fails must neither take the shared name nor spoil it for the other.
        QTest::addRow("%s, blank first", target) << QString::fromLatin1(target) << false;
        QTest::addRow("%s, spoilt first", target) << QString::fromLatin1(target) << true;
    }
}

// Two twins of one footprint name, alike as read, one with no x for its first pad, the other
// with text that is no number there: in either order the spoilt twin fails alone with its own
// line, and the other is written with its own footprint, which the library holds once.
void TestSharedLibraryNames::aTwinWithTextForANumberFailsAlone()
{
    // Runs the pair, checks the console lines, and then the library. For KiCad the failing twin is
    // added again to the finished library, to show that a failure leaves existing files alone.
    QFETCH(QString, target);
    QFETCH(bool, spoiltFirst);
    const bool throughKicad = target == QLatin1String("kicad") ||
                              target == QLatin1String("altium") || target == QLatin1String("eagle");
    if (throughKicad)
        CORVANE_REQUIRE_KICAD();
    if (target == QLatin1String("horizon"))
        REQUIRE_HORIZON_MODULE();
    // Goes into the names of the output and home folders, so the two orders do not write into one
    // library.
    const QString tag =
        target + (spoiltFirst ? QStringLiteral("-spoilt") : QStringLiteral("-blank"));
    const QString out = m_root.filePath(QStringLiteral("spoilt-twin-") + tag);
    const QProcessEnvironment environment =
        consoleEnvironment(m_root.filePath(QStringLiteral("home-spoilt-") + tag));
    // The only difference between the two rows of a target; it becomes the order of the lines in
    // the list.
    const QStringList parts =
        spoiltFirst ? QStringList{kSpoiltX, kBlankX} : QStringList{kBlankX, kSpoiltX};
    const ChildRun run = convert(target, out, environment, parts);
    QVERIFY(run.finished);
    const QString console = QString::fromUtf8(run.standardOutput + run.standardError);
    const QMap<QString, QString> failed = failedLines(console);

    // OrCAD writes symbols only: the footprint's numbers are not its business.
    const bool orcad = target == QLatin1String("orcad");
    // Both twins succeed here, so no failure is expected and the exit code is 0.
    if (orcad) {
        QVERIFY2(failed.isEmpty(), qPrintable(console));
        QCOMPARE(run.exitCode, 0);
    } else {
        QCOMPARE(failed.keys(), QStringList{kSpoiltX});
        const QString line = failed.value(kSpoiltX);
        // The message has to name the exact field, so that a user can find the bad value; pads[0]
        // is the pad altered in the set-up.
        QVERIFY2(line.contains(QStringLiteral("的数值 pads[0].center_x 不是有限数，已拒绝写入")),
                 qPrintable(line));
        // The reason must appear once in the line, not repeated for each stage that met the same
        // bad number.
        QCOMPARE(line.count(QStringLiteral("不是有限数")), 1);
        QVERIFY2(!line.contains(kBlankX), qPrintable(line));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(console.contains(QStringLiteral("转换完成: 成功 1, 失败 1")),
                 qPrintable(console.right(3000)));
    }

    QTemporaryDir scratch;
    const WrittenLibrary library = readLibrary(target, out, scratch.path());
    QVERIFY2(library.error.isEmpty(), qPrintable(library.error));
    if (!orcad) {
        // One footprint, of the blank twin's geometry, under the name both twins brought.
        QCOMPARE(library.padSizes.size(), 1);
        // The twin that was written keeps the plain name, since the failed one must not have
        // claimed it and forced a renaming.
        QCOMPARE(library.padSizes.firstKey().toCaseFolded(), m_footprintName.toCaseFolded());
        QVERIFY(library.padSizes.first() > 0.0);
    }
    if (target == QLatin1String("xpedition"))
        return; // its symbols carry no footprint link
    // OrCAD has an entry for both twins, the other targets only for the one that was written.
    QCOMPARE(library.links.size(), orcad ? 2 : 1);
    const QString link = library.links.value(entryOf(library.links, kBlankX));
    QCOMPARE(link.toCaseFolded(), m_footprintName.toCaseFolded());
    if (target != QLatin1String("kicad"))
        return;

    // The spoilt twin added alone to the library that holds its name: it fails, and the
    // library stays as it was.
    const QString footprint = out + QStringLiteral("/Lib.pretty/") + library.padSizes.firstKey() +
                              QStringLiteral(".kicad_mod");
    const QByteArray footprintBefore = readFile(footprint);
    const QByteArray symbolsBefore = readFile(out + QStringLiteral("/Lib.kicad_sym"));
    QVERIFY(!footprintBefore.isEmpty());
    // Tried both with and without overwriting. The second mode is the stricter one, as there the
    // files might be replaced.
    for (const QStringList &mode : {QStringList{QStringLiteral("--no-overwrite")}, QStringList()}) {
        const ChildRun added = convert(target, out, environment, {kSpoiltX}, mode);
        QVERIFY(added.finished);
        const QString addedConsole = QString::fromUtf8(added.standardOutput + added.standardError);
        QCOMPARE(added.exitCode, 1);
        const QMap<QString, QString> addedFailed = failedLines(addedConsole);
        QCOMPARE(addedFailed.keys(), QStringList{kSpoiltX});
        QVERIFY2(
            addedFailed.value(kSpoiltX).contains(QStringLiteral("pads[0].center_x 不是有限数")),
            qPrintable(addedConsole));
        // Compared byte by byte with the state before the runs, so even a rewrite in another order
        // would be noticed.
        QCOMPARE(readFile(footprint), footprintBefore);
        QCOMPARE(readFile(out + QStringLiteral("/Lib.kicad_sym")), symbolsBefore);
    }
    QString log;
    QVERIFY2(kicadLibrarySvgCount(out, QStringLiteral("Lib"), &log) > 0, qPrintable(log));
}

void TestSharedLibraryNames::horizonFindsTheSystemModuleBehindAnotherPython()
{
    // Puts an interpreter without the module first on the path and expects the conversion to work
    // all the same. That only tells something where the module belongs to the system's
    // interpreter, hence the check that follows.
    REQUIRE_HORIZON_MODULE();
    if (horizonPython() != QLatin1String("/usr/bin/python3"))
        CORVANE_SKIP_OUTSIDE_CI(
            QStringLiteral("Horizon's module is not the system interpreter's here"));
    const QString python = pythonWithoutModule();
    QVERIFY(!python.isEmpty());
    QProcessEnvironment environment =
        consoleEnvironment(m_root.filePath(QStringLiteral("home-path")));
    // This setting would name the interpreter directly, and the search would not be tested.
    environment.remove(QStringLiteral("CORVANE_HORIZON_PYTHON"));
    // The wrapper's folder goes in front of the old path, so a lookup of python3 meets it first
    // while the other tools stay reachable.
    environment.insert(QStringLiteral("PATH"), QFileInfo(python).absolutePath() + QLatin1Char(':') +
                                                   environment.value(QStringLiteral("PATH")));
    const QString out = m_root.filePath(QStringLiteral("horizon-path"));
    const ChildRun run = convert(QStringLiteral("horizon"), out, environment);
    QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
    // A file that does not exist has size 0 as well, so this covers both a missing and an empty
    // index.
    QVERIFY(QFileInfo(out + QStringLiteral("/Lib.pool/pool.db")).size() > 0);
}

void TestSharedLibraryNames::horizonRefusesAnInterpreterWithoutTheModule()
{
    // Here the interpreter is named by the setting, so the run must not fall back to another one
    // but fail and say why.
    const QString python = pythonWithoutModule();
    QVERIFY(!python.isEmpty());
    QProcessEnvironment environment =
        consoleEnvironment(m_root.filePath(QStringLiteral("home-none")));
    environment.insert(QStringLiteral("CORVANE_HORIZON_PYTHON"), python);
    const QString out = m_root.filePath(QStringLiteral("horizon-none"));
    const ChildRun run = convert(QStringLiteral("horizon"), out, environment);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QString console = QString::fromUtf8(run.standardOutput + run.standardError);
    // Each part fails with the reason, which names the setting and the interpreter.
    for (const QString &part : {m_base, kSame, kOther}) {
        // Takes the part number and the reason from the lines with the footprint label. The number
        // is any text without spaces, and the loop picks the part in question.
        static const QRegularExpression line(QStringLiteral("^\\s*(\\S+): 封装: (.*)$"),
                                             QRegularExpression::MultilineOption);
        bool found = false;
        for (auto it = line.globalMatch(console); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(1) != part)
                continue;
            found = true;
            // The reason has to hold the name of the setting, the path of the interpreter and the
            // name of the module, which is what a user needs to put it right.
            QVERIFY2(match.captured(2).contains(QStringLiteral("CORVANE_HORIZON_PYTHON")) &&
                         match.captured(2).contains(python) &&
                         match.captured(2).contains(QStringLiteral("horizon")),
                     qPrintable(match.captured(2)));
        }
        QVERIFY2(found, qPrintable(console));
    }
    // Nothing was staged or written.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Lib.pool")));
    // An output folder that was never created gives an empty list too, so either outcome passes.
    QVERIFY(filesIn(out, QStringLiteral("*")).isEmpty());
}

void TestSharedLibraryNames::horizonPoolsOfOneNameInTwoFolders()
{
    // Converts into two folders and then into the first one again, all with one home. The library
    // name is the same each time, so only the folder can tell the pools apart.
    REQUIRE_HORIZON_MODULE();
    const QString home = m_root.filePath(QStringLiteral("home-two"));
    const QProcessEnvironment environment = consoleEnvironment(home);
    const QString first = m_root.filePath(QStringLiteral("two/first"));
    const QString second = m_root.filePath(QStringLiteral("two/second"));
    // A missing or unreadable pool.json gives an empty text; the check that the first one is not
    // empty keeps two missing files from passing as equal.
    const auto uuidOf = [](const QString &out) {
        return json(out + QStringLiteral("/Lib.pool/pool.json"))
            .value(QStringLiteral("uuid"))
            .toString();
    };
    QStringList uuids;
    // The third run repeats the first folder, so index 2 has to equal index 0 while index 1
    // differs from both.
    for (const QString &out : {first, second, first}) {
        const ChildRun run = convert(QStringLiteral("horizon"), out, environment);
        QVERIFY2(run.finished && run.exitCode == 0, run.standardOutput + run.standardError);
        uuids << uuidOf(out);
    }
    QVERIFY(!uuids.at(0).isEmpty());
    QVERIFY(uuids.at(0) != uuids.at(1));
    // A pool keeps its identity in its own folder.
    QCOMPARE(uuids.at(2), uuids.at(0));
    // Both registered, each under its own identity.
    const QJsonObject pools = json(home + QStringLiteral("/.config/horizon/pools.json"))
                                  .value(QStringLiteral("pools"))
                                  .toObject();
    // The list is keyed by the full path of the pool's folder, so both have to be there even
    // though they share their name and home.
    QVERIFY2(pools.contains(first + QStringLiteral("/Lib.pool")) &&
                 pools.contains(second + QStringLiteral("/Lib.pool")),
             qPrintable(QJsonDocument(pools).toJson()));
}

// The class is declared in a source file and uses Q_OBJECT, so the moc output has to be included
// here, after the class.
CORVANE_TEST_GUILESS_MAIN(TestSharedLibraryNames)
#include "tst_SharedLibraryNames.moc"
