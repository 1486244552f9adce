/*
 * Checks that the files of one library "M" in a folder fit together, by listing names that one
 * file uses and no other defines. dangling() picks one check per target; each check gathers the
 * defined names into a set or list, then walks the used names and reports those without a match.
 * An empty result means nothing dangles, while a PADS file, compound file or archive that its
 * reader rejects gives a single entry with the reason instead. The methods share no changing
 * state, so they can be called in any order.
 */
#include "support/LibraryUnitLinks.h"

#include "support/CacheTestSupport.h"
#include "support/CompoundFileReader.h"
#include "support/PadsReader.h"
#include "support/ZipTestSupport.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace Corvane::Test {

QStringList LibraryUnitLinks::unitFiles(const QString &target)
{
    // The order follows the references: "M_PADS.p" names the decals of the folder "M_PADS" and of
    // "M_PADS.c", so it stands last.
    if (target == QLatin1String("pads"))
        return {QStringLiteral("M_PADS"), QStringLiteral("M_PADS.c"), QStringLiteral("M_PADS.p")};
    if (target == QLatin1String("altium"))
        return {QStringLiteral("M.PcbLib"), QStringLiteral("M.SchLib")};
    if (target == QLatin1String("pcad"))
        return {QStringLiteral("M.lia"), QStringLiteral("M_PCAD_SCH.lia")};
    // Any other target ends here, not just "xpedition"; dangling() falls through the same way, and
    // the two must stay in step.
    return {QStringLiteral("M_Footprints.zip"), QStringLiteral("M_Symbols.zip")};
}

QStringList LibraryUnitLinks::missingFiles(const QString &target, const QString &output)
{
    QStringList missing;
    for (const QString &file : unitFiles(target)) {
        // exists() holds for folders as well as files, which the entry "M_PADS" needs.
        if (!QFileInfo::exists(output + QLatin1Char('/') + file))
            missing << file;
    }
    return missing;
}

namespace {

// A PADS file's text as PADS reads it, whatever tool saved it: fields between blanks, lines
// ending in CR LF or LF.
QString padsText(const QString &path)
{
    // Splitting at LF leaves the CR of a CR LF ending on the line. simplified() drops it with the
    // outer blanks and shrinks inner runs to one space, so "A  B\t1\r" becomes "A B 1". The number
    // of lines stays the same.
    QStringList lines = QString::fromUtf8(readBytes(path)).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.simplified();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QStringList LibraryUnitLinks::danglingDecals(const QString &output)
{
    QStringList missing;
    QString error;
    QList<PadsPartType> partTypes;
    QList<PadsSchematicDecal> symbols;
    const QString partsPath = output + QStringLiteral("/M_PADS.p");
    const QString symbolsPath = output + QStringLiteral("/M_PADS.c");
    // The existence test comes first so that an absent file leaves its list empty, while a file
    // that is there and fails to parse ends the check with the parser's reason.
    if (QFileInfo::exists(partsPath) && !readPadsPartTypes(padsText(partsPath), partTypes, &error))
        return {QStringLiteral("M_PADS.p: ") + error};
    if (QFileInfo::exists(symbolsPath) &&
        !readPadsSchematicDecals(padsText(symbolsPath), symbols, &error))
        return {QStringLiteral("M_PADS.c: ") + error};
    // Without "M_PADS.c" this set stays empty, and the decal of every gate below is reported.
    QSet<QString> symbolNames;
    for (const PadsSchematicDecal &symbol : std::as_const(symbols))
        symbolNames.insert(symbol.name);
    for (const PadsPartType &partType : std::as_const(partTypes)) {
        // A PCB decal is looked up as a file of its own: a part type with the decal "SO8" needs
        // "M_PADS/SO8.d". Schematic decals are looked up by name in the set instead.
        if (!QFileInfo::exists(output + QStringLiteral("/M_PADS/") + partType.pcbDecal +
                               QStringLiteral(".d")))
            missing << partType.name + QStringLiteral(": ") + partType.pcbDecal;
        for (const PadsGate &gate : partType.gates) {
            if (!symbolNames.contains(gate.decal))
                missing << partType.name + QStringLiteral(": ") + gate.decal;
        }
    }
    return missing;
}

QStringList LibraryUnitLinks::danglingPatterns(const QString &output)
{
    static const QRegularExpression named(QStringLiteral("\\(patternName \"([^\"]+)\"\\)"));
    // Both spellings, patternDef and patternDefExtended, define a pattern; the name between the
    // quotes is captured.
    static const QRegularExpression defined(
        QStringLiteral("\\(patternDef(?:Extended)? \"([^\"]+)\""));
    QSet<QString> patterns;
    const QString libraryPath = output + QStringLiteral("/M.lia");
    const QString library = QString::fromUtf8(readBytes(libraryPath));
    for (auto it = defined.globalMatch(library); it.hasNext();)
        patterns.insert(it.next().captured(1));
    QStringList missing;
    const QString symbols =
        QString::fromUtf8(readBytes(output + QStringLiteral("/M_PCAD_SCH.lia")));
    for (auto it = named.globalMatch(symbols); it.hasNext();) {
        const QString pattern = it.next().captured(1);
        // A pattern named by several components is listed once for each mention, since duplicates
        // are kept.
        if (!patterns.contains(pattern))
            missing << pattern;
    }
    // A library that is there but yields no pattern is reported even when no symbol names one;
    // otherwise an empty "M.lia" could pass unnoticed.
    if (patterns.isEmpty() && QFileInfo::exists(libraryPath))
        missing << QStringLiteral("M.lia: no pattern");
    return missing;
}

QStringList LibraryUnitLinks::danglingAltiumFootprints(const QString &output)
{
    // A value runs up to the next '|' or line end, so "|MODELNAME=SO8|X=1" yields "SO8".
    static const QRegularExpression named(QStringLiteral("\\|MODELNAME=([^|\\r\\n]+)"));
    static const QRegularExpression pattern(QStringLiteral("\\|PATTERN=([^|\\r\\n]+)"));
    const QString footprintsPath = output + QStringLiteral("/M.PcbLib");
    const QString symbolsPath = output + QStringLiteral("/M.SchLib");
    CompoundFileContent footprints;
    if (QFileInfo::exists(footprintsPath)) {
        footprints = readWithOlefile(footprintsPath);
        if (!footprints.ok)
            return {QStringLiteral("M.PcbLib: ") + footprints.error};
    }
    // This comes after the footprint library is read, so an unreadable "M.PcbLib" is reported even
    // when there are no symbols.
    if (!QFileInfo::exists(symbolsPath))
        return {};
    const CompoundFileContent symbols = readWithOlefile(symbolsPath);
    if (!symbols.ok)
        return {QStringLiteral("M.SchLib: ") + symbols.error};
    QSet<QString> held;
    for (auto it = footprints.streams.cbegin(); it != footprints.streams.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String("/Parameters")))
            continue;
        // Latin-1 turns each byte into one character, so binary data cannot break the decoding.
        // Removing the zero characters lets ASCII text stored in 16 bits per character match the
        // pattern too.
        const QString text = QString::fromLatin1(it.value()).remove(QChar(0));
        for (auto match = pattern.globalMatch(text); match.hasNext();)
            held.insert(match.next().captured(1));
    }
    QStringList missing;
    int links = 0;
    for (const QByteArray &stream : symbols.streams) {
        const QString text = QString::fromLatin1(stream).remove(QChar(0));
        for (auto match = named.globalMatch(text); match.hasNext();) {
            const QString footprint = match.next().captured(1);
            ++links;
            if (!held.contains(footprint))
                missing << footprint;
        }
    }
    // With no link found, nothing could dangle and the check would pass without having compared
    // anything, so that counts as a finding of its own.
    if (links == 0)
        missing << QStringLiteral("M.SchLib: names no footprint");
    return missing;
}

bool LibraryUnitLinks::xpeditionNames(const QString &output, QStringList *symbols,
                                      QStringList *cells, QString *error)
{
    // Returns true for an absent archive and leaves its list as it was. On failure it writes
    // through `error`, which therefore must not be null.
    const auto namesIn = [error](const QString &path, const QString &suffix, QStringList *found) {
        if (!QFileInfo::exists(path))
            return true;
        QStringList names;
        QMap<QString, QByteArray> entries;
        // As the user's tool may have packed it anew: compressed.
        if (!readZipWithPython(path, names, entries, error, false)) {
            *error = QFileInfo(path).fileName() + QStringLiteral(": ") + *error;
            return false;
        }
        for (const QString &name : std::as_const(names)) {
            // An empty suffix means symbols, where only the part after the last dot is cut: "U1.1"
            // gives "U1". For cells "SO8_Cell.hkp" gives "SO8", and entries without the suffix are
            // skipped.
            if (suffix.isEmpty())
                found->append(name.section(QLatin1Char('.'), 0, -2));
            else if (name.endsWith(suffix))
                found->append(name.chopped(suffix.size()));
        }
        // Several entries can reduce to one name, as "U1.1" and "U1.2" both do to "U1".
        found->removeDuplicates();
        return true;
    };
    // The cells are not read when the symbols fail, so `error` keeps the first reason.
    return namesIn(output + QStringLiteral("/M_Symbols.zip"), QString(), symbols) &&
           namesIn(output + QStringLiteral("/M_Footprints.zip"), QStringLiteral("_Cell.hkp"),
                   cells);
}

QStringList
LibraryUnitLinks::danglingXpeditionCells(const QString &output,
                                         const QMultiMap<QString, QString> &cellsOfSymbol)
{
    QStringList symbols;
    QStringList cells;
    QString error;
    if (!xpeditionNames(output, &symbols, &cells, &error))
        return {error};
    QStringList missing;
    for (const QString &symbol : std::as_const(symbols)) {
        // A symbol that the map does not hold has no values here and so adds nothing to the
        // result.
        for (const QString &cell : cellsOfSymbol.values(symbol)) {
            if (!cells.contains(cell))
                missing << symbol + QStringLiteral(": ") + cell;
        }
    }
    return missing;
}

QStringList LibraryUnitLinks::dangling(const QString &target, const QString &output,
                                       const QMultiMap<QString, QString> &cellsOfSymbol)
{
    // Only the Xpedition check uses `cellsOfSymbol`; the others find both ends of each link in the
    // files.
    if (target == QLatin1String("pads"))
        return danglingDecals(output);
    if (target == QLatin1String("altium"))
        return danglingAltiumFootprints(output);
    if (target == QLatin1String("pcad"))
        return danglingPatterns(output);
    return danglingXpeditionCells(output, cellsOfSymbol);
}

} // namespace Corvane::Test
