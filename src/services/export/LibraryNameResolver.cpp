/*
 * Settles the names under which one run's footprints and symbols are written, renaming those that
 * would meet a different entry. The constructor does all the deciding: it first reserves the names
 * as imported, then walks the parts in the order given and stores one decision per part, so an
 * earlier part keeps a name that a later one loses. For KiCad, forRun hands it two checks that
 * look into the existing library and, as they are asked, note the ownerless entries about to be
 * replaced; forRun reads those notes once the constructor has returned. The name getters and both
 * apply methods only look decisions up and change nothing in the resolver.
 */
#include "services/export/LibraryNameResolver.h"

#include "export/ascii/ExporterCadstarLibrary.h"
#include "export/ascii/ExporterPadsFootprint.h"
#include "export/ascii/XpeditionHkp.h"
#include "export/core/CadName.h"
#include "export/core/FootprintGeometryKey.h"
#include "export/core/FootprintIrBuilder.h"
#include "export/core/TargetFormat.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/KicadFormat.h"
#include "export/librepcb/SExpressionWriter.h"
#include "export/package/AllegroPackageData.h"
#include "model/FootprintData.h"
#include "model/SymbolData.h"
#include "services/component/PartGeometry.h"
#include "services/export/ExportPaths.h"
#include "services/export/ExportPlan.h"
#include "services/export/LibraryHoldings.h"
#include "services/export/Model3DFolder.h"
#include "utils/FileUtils.h"
#include "utils/RegularFileRead.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>

#include <algorithm>
#include <limits>
#include <memory>

namespace Corvane {

namespace {

// The lines a run shows the user about the names it decided (the log has its own).
const char kNoticeContext[] = "ExportMessages";
// The placeholders are filled by position: %1 the part, %2 the name as imported, %3 the part whose
// footprint has that name, %4 the new name. A translation may reorder them but has to keep their
// numbers.
const char kFootprintDiffersNotice[] =
    QT_TRANSLATE_NOOP("ExportMessages", "%1：封装 %2 与 %3 的不同，已写为 %4");
// One placeholder fewer than the notice above, since the footprint in the way is in the library
// and not one of this run's parts: %3 is the new name here.
const char kFootprintHeldNotice[] =
    QT_TRANSLATE_NOOP("ExportMessages", "%1：库中已有另一个封装 %2，已写为 %3");
const char kSymbolTakenNotice[] =
    QT_TRANSLATE_NOOP("ExportMessages", "%1：符号名 %2 已被占用，已写为 %3");

// The context looked up here has to equal the literal "ExportMessages" in the QT_TRANSLATE_NOOP
// marks, which need a literal to be extracted. Without a matching translation Qt returns the
// source text itself, so the notice is still shown.
QString nameNotice(const char *source)
{
    return QCoreApplication::translate(kNoticeContext, source);
}

// The first name whose key is free: the base with "_<part number>" appended (the base cut
// shorter where the target's cleaning would cut the suffix off), then with "_2", "_3" ...
QString freeName(int format, bool symbol, const QString &name, const QString &componentId,
                 const QSet<QString> &taken,
                 const std::function<bool(const QString &)> &rejected = {})
{
    const QString base = name.trimmed();
    constexpr int kRounds = 1000;
    // Each round tries one suffix: "_C12" in round 1, "_C12_2" in round 2, and so on. The bound
    // keeps a check that rejects everything from looping without end.
    for (int round = 1; round <= kRounds; ++round) {
        QString suffix = QStringLiteral("_") + componentId;
        if (round > 1)
            suffix += QStringLiteral("_%1").arg(round);
        // The suffix is compared in its cleaned form too, because the candidate's key below has
        // been through the same cleaning and case folding.
        const QString suffixKey = LibraryNameResolver::comparisonKey(format, suffix, symbol);
        // Starts with the whole base and drops one character at a time, so as much of the name as
        // possible survives. With a target that cuts at ten characters, "ABCDEFGH" and "_C12" fail
        // at keep 8 and 7 and fit at 6, as "ABCDEF_C12". At keep 0 the suffix stands alone.
        for (qsizetype keep = base.size(); keep >= 0; --keep) {
            const QString candidate = base.left(keep) + suffix;
            const QString key = LibraryNameResolver::comparisonKey(format, candidate, symbol);
            if (!key.endsWith(suffixKey))
                continue;
            // The set of taken keys is asked first, so the library check, which may read a file,
            // runs only for names still free within the run.
            if (!taken.contains(key) && !(rejected && rejected(candidate)))
                return candidate;
            // The suffix fitted but the name is in use: a shorter base is not tried with the same
            // suffix, the next round's number is.
            break;
        }
    }
    return base + QStringLiteral("_") + componentId; // the writer reports the clash
}

// A KiCad footprint file without its 3D model references (they depend on the run's model
// options, not on the footprint).
QString withoutModels(const QString &document)
{
    // Cuts before the first model, or, in a file without one, before the closing parenthesis. Both
    // kinds thus end at the same place and compare equal when the rest does. Text with neither
    // mark is compared whole.
    qsizetype end = document.indexOf(QLatin1String("\n  (model "));
    if (end < 0)
        end = document.lastIndexOf(QLatin1String("\n)"));
    return end < 0 ? document : document.left(end);
}

} // namespace

LibraryNameResolver
LibraryNameResolver::forRun(const ExportOptions &options, const QStringList &componentIds,
                            const QMap<QString, QSharedPointer<ComponentData>> &data,
                            LibraryHoldings &holdings)
{
    // The other targets get no library checks: their names are settled among the run's parts
    // alone, and the holdings are not consulted.
    const int format = options.targetFormat;
    if (format != int(TargetFormat::KiCad))
        return LibraryNameResolver(format, componentIds, data);
    // Adding without overwriting keeps every entry that differs; otherwise only the entries of
    // other parts are kept.
    const bool keepAll = !options.overwriteExistingFiles && !options.updateMode;
    const QString libraryName = resolveLibraryName(options);
    // Both maps are keyed by comparisonKey. Owners are compared with the part number in upper
    // case, and an empty symbol owner stands for a symbol of no part.
    const QHash<QString, QString> symbolOwners = holdings.symbolOwners();
    const QHash<QString, QStringList> footprintOwners = holdings.footprintOwners();

    // Stays empty when the run writes no footprints or the library folder does not exist yet. The
    // constructor then builds geometry only for names that several parts share.
    LibraryCheck check;
    // Footprints of the library that no symbol names and that this run replaces.
    const auto replaced = std::make_shared<QList<ReplacedFile>>();
    const QDir folder(resolveOutputDirectory(options) + QDir::separator() + libraryName +
                      QStringLiteral(".pretty"));
    if (options.exportFootprint && folder.exists()) {
        const QString keywords = options.footprintLibraryKeywords;
        // A footprint that refers to another 3D model is another footprint, when the run
        // writes models: sharing it would show one part's body on the other.
        const bool models = options.exportModel3D && !ExportPlan::isEmbeddedModel3DFormat(format);
        const Model3DFolder modelFolder = models ? holdings.modelFolder() : Model3DFolder();
        // Answers true when the name is not available to this part. The lambda is copied into a
        // std::function, so it captures by value, and the list of replaced files is held by a
        // shared pointer that every copy appends to.
        check = [folder, keywords, footprintOwners, keepAll, format, models, modelFolder, data,
                 replaced](const QString &name, const FootprintIr &footprint, const QString &id) {
            // Read without a wait: a FIFO or a device of that name takes the name as a file that
            // cannot be read does.
            const QString path =
                folder.filePath(FileUtils::sanitizeFileName(name) + QStringLiteral(".kicad_mod"));
            const RegularFileRead file = RegularFileRead::whole(
                path, std::numeric_limits<qint64>::max(), RegularFileRead::Links::Follow);
            // No file of that name means the name is free; a file that is there but cannot be read
            // counts as taken, since its content cannot be shown to be the same.
            if (file.outcome == RegularFileRead::Outcome::Missing)
                return false;
            if (!file.ok())
                return true;
            // The generated document contains the footprint's name. The copy takes the name being
            // asked about, which may be one of freeName's candidates, so that a mere difference in
            // name does not make equal footprints look different.
            FootprintIr named = footprint;
            named.name = name;
            const QString present = QString::fromUtf8(file.bytes);
            const QSharedPointer<ComponentData> part = data.value(id);
            QStringList linked;
            // The list stays empty when the run writes no models or the part has no model id. The
            // test below is then true for an empty list, and the footprint text alone decides.
            if (models && part && !Model3DFolder::partModel(*part).uuid.isEmpty())
                linked = modelFolder.shownFiles(present);
            const bool sameModel =
                std::all_of(linked.cbegin(), linked.cend(), [&](const QString &file) {
                    return modelFolder.holdsModel(file, part);
                });
            if (sameModel && withoutModels(present) ==
                                 withoutModels(ExporterFootprint::generateFootprintDocument(
                                     named, {}, keywords)))
                return false; // the same footprint: shared
            // Past this point the file's content differs from the part's footprint, so only
            // ownership can still allow the name.
            if (keepAll)
                return true;
            // Entries noted here are only proposals; forRun compares them with the final decision.
            // Without owners the any_of below is false and the name may be used. With the owners
            // C1 and C2 it is true for C1 as well, because replacing the file would change C2's
            // footprint.
            const QStringList owners = footprintOwners.value(comparisonKey(format, name, false));
            if (owners.isEmpty() &&
                comparisonKey(format, name, false) == comparisonKey(format, footprint.name, false))
                replaced->append({id, name, path});
            return std::any_of(owners.cbegin(), owners.cend(),
                               [&id](const QString &owner) { return owner != id.toUpper(); });
        };
    }
    SymbolCheck symbols;
    // Symbols of the library of no part that this run replaces.
    const auto replacedSymbols = std::make_shared<QList<ReplacedFile>>();
    // With no symbols in the library the check stays empty, and the constructor compares symbol
    // names only within the run.
    if (options.exportSymbol && !symbolOwners.isEmpty()) {
        const QString library = resolveOutputDirectory(options) + QDir::separator() + libraryName +
                                QStringLiteral(".kicad_sym");
        symbols = [symbolOwners, keepAll, format, library, replacedSymbols](const QString &name,
                                                                            const QString &id) {
            // A name the library does not hold, or one that belongs to this very part, is free,
            // also when different entries are otherwise kept.
            const auto it = symbolOwners.constFind(comparisonKey(format, name, true));
            if (it == symbolOwners.cend() || *it == id.toUpper())
                return false;
            // An ownerless symbol gives way only when the run overwrites or updates. The line
            // after this keeps it, like another part's symbol, when keepAll is set.
            if (!keepAll && it->isEmpty())
                replacedSymbols->append({id, name, library, true});
            return keepAll || !it->isEmpty();
        };
    }
    // The checks run inside this constructor and are not stored by the resolver, so both lists are
    // complete once it returns. The loops below depend on that order.
    LibraryNameResolver resolver(format, componentIds, data, check, symbols);
    QSet<QString> told;
    // Keeps a noted file only when the part really ended up with that name, and at most one per
    // part, so the log and replacedFiles() do not repeat an entry.
    for (const ReplacedFile &file : std::as_const(*replaced)) {
        if (resolver.footprintName(file.componentId) != file.name ||
            told.contains(file.componentId))
            continue;
        told.insert(file.componentId);
        resolver.m_notes.append(
            CORVANE_FOR_LOG(
                QStringLiteral("%1: footprint %2 of the library, which no symbol of it names, is "
                               "replaced"))
                .arg(file.componentId, file.name));
        resolver.m_replacedFiles.append(file);
    }
    // Cleared because one part may replace both a footprint and a symbol, and each is reported.
    told.clear();
    for (const ReplacedFile &file : std::as_const(*replacedSymbols)) {
        if (resolver.symbolName(file.componentId) != file.name || told.contains(file.componentId))
            continue;
        told.insert(file.componentId);
        resolver.m_notes.append(
            CORVANE_FOR_LOG(QStringLiteral("%1: symbol %2 of the library, of no part, is replaced"))
                .arg(file.componentId, file.name));
        resolver.m_replacedFiles.append(file);
    }
    return resolver;
}

// Has to compare every option that forRun reads, the checks' captures included: an option used
// there but left out here would let two runs count as alike although their names differ. Library
// name and folder are compared as resolved, so different settings that lead to the same place
// still match.
bool LibraryNameResolver::decidesAlike(const ExportOptions &a, const ExportOptions &b)
{
    if (a.targetFormat != b.targetFormat)
        return false;
    if (a.targetFormat != int(TargetFormat::KiCad))
        return true;
    return a.overwriteExistingFiles == b.overwriteExistingFiles && a.updateMode == b.updateMode &&
           a.exportFootprint == b.exportFootprint && a.exportSymbol == b.exportSymbol &&
           a.exportModel3D == b.exportModel3D &&
           a.footprintLibraryKeywords == b.footprintLibraryKeywords &&
           resolveLibraryName(a) == resolveLibraryName(b) &&
           resolveOutputDirectory(a) == resolveOutputDirectory(b);
}

// Uses the exporters' own cleaning functions, so that two names count as equal here when the
// target would write them as one. With the default branch, " SOT23 " and "sot23" both give
// "sot23".
QString LibraryNameResolver::comparisonKey(int targetFormat, const QString &name, bool symbol)
{
    QString key;
    switch (static_cast<TargetFormat>(targetFormat)) {
    case TargetFormat::KiCad:
        // Returned directly: KiCad's keys skip the case folding at the end, which the other
        // targets share.
        return symbol ? KicadFormat::symbolNameKey(name) : KicadFormat::footprintNameKey(name);
    case TargetFormat::Xpedition:
        key = XpeditionHkp::sanitizeName(name);
        break;
    case TargetFormat::Allegro:
        key = sanitizeAllegroName(name, QString());
        break;
    case TargetFormat::Pads:
        key = ExporterPadsFootprint::sanitizeName(name);
        break;
    case TargetFormat::Eagle:
    case TargetFormat::Pcad:
        key = sanitizeCadName(name);
        break;
    case TargetFormat::Cadstar:
        key = ExporterCadstarLibrary::sanitizeName(name, QString());
        break;
    case TargetFormat::LibrePcb:
        key = cleanLibrePcbName(name);
        break;
    case TargetFormat::Horizon:
        key = cleanHorizonName(name);
        break;
    default:
        key = name.trimmed();
        break;
    }
    return key.toCaseFolded();
}

// Works in two passes over the parts. The first only collects keys, the second decides. In one
// pass, a part renamed to "X_C1" could take the name that a later part was imported with.
LibraryNameResolver::LibraryNameResolver(int targetFormat, const QStringList &componentIds,
                                         const QMap<QString, QSharedPointer<ComponentData>> &data,
                                         const LibraryCheck &heldByLibrary,
                                         const SymbolCheck &symbolHeldByLibrary)
    : m_format(targetFormat)
{
    // Every name as imported is reserved first, so that a new name never takes one that a
    // later part brings.
    QSet<QString> footprintKeys;
    QSet<QString> symbolKeys;
    QHash<QString, int> footprintUses; // parts by footprint key: geometry matters from two on
    for (const QString &id : componentIds) {
        const QSharedPointer<ComponentData> component = data.value(id);
        if (component && component->footprintData) {
            const QString key = comparisonKey(m_format, component->footprintData->info.name, false);
            footprintKeys.insert(key);
            ++footprintUses[key];
        }
        if (component && component->symbolData)
            symbolKeys.insert(comparisonKey(m_format, component->symbolData->info.name, true));
    }

    // One distinct footprint among those imported under the same key: its identity, the name it
    // was given and the part it is written under.
    struct Entry
    {
        QByteArray identity;
        QString name;
        QString holder;
    };
    // Renamed footprints stay listed under their imported key, so later parts can still find them.
    // If C1, C2 and C3 all bring "SOP8" and only C2 and C3 are alike, C1 keeps "SOP8", C2 gets
    // "SOP8_C2", and C3 shares "SOP8_C2" with C2 as its holder.
    QHash<QString, QList<Entry>> entries; // by the key of the name as imported
    // Separate from symbolKeys, which holds every imported name from the start: testing against
    // that set would find each part's own name taken and rename them all.
    QSet<QString> symbolOwners;           // keys of symbol names already given to a part
    for (const QString &id : componentIds) {
        const QSharedPointer<ComponentData> component = data.value(id);
        // A part without data gets no decision, so the getters return an empty string for it and
        // apply leaves its copies unchanged.
        if (!component)
            continue;
        if (component->footprintData) {
            const QString original = component->footprintData->info.name;
            const QString key = comparisonKey(m_format, original, false);
            // A footprint whose answer gave text for a number fails its part wherever it is
            // written: it is judged on its own, never compared, and neither takes another
            // part's entry nor becomes one.
            const bool spoilt = !component->footprintData->unreadable_numbers.isEmpty();
            // The footprint is built only where a name is shared or the library is asked.
            const bool compared = !spoilt && (footprintUses.value(key) > 1 || heldByLibrary);
            FootprintIr ir;
            if (compared) {
                // Parked geometry is read back for the comparison; one that cannot be has no
                // pads, and the footprint stage fails the part when it writes it.
                FootprintData footprint = *component->footprintData;
                // Restoring fills the local copy, so the run's shared component data stays as it
                // was. A failure is only logged here, and the comparison goes on with what the
                // copy holds.
                QString error;
                if (!PartGeometry::restoreFootprint(*component, footprint, &error))
                    qWarning().noquote() << "LibraryNameResolver:" << error;
                ir = buildFootprintIr(footprint);
            }
            // The 3D model ids belong to the identity, so equal pads with different bodies count
            // as two footprints. The empty identity of an uncompared footprint matches nothing:
            // either it is alone under its key, or it is spoilt and never listed.
            const QByteArray identity =
                compared ? footprintGeometryKey(ir) + '\n' +
                               component->footprintData->info.uuid_3d.toUtf8() + '\n' +
                               component->footprintData->model_3d.uuid.toUtf8()
                         : QByteArray();
            const auto heldElsewhere = [&](const QString &name) {
                return heldByLibrary && heldByLibrary(name, ir, id);
            };
            Decision decision{original, original, QString()};
            QList<Entry> &same = entries[key];
            const auto match = std::find_if(same.cbegin(), same.cend(), [&](const Entry &entry) {
                return entry.identity == identity;
            });
            if (key.isEmpty() || spoilt) {
                // An empty name stays for the writer to refuse, a spoilt footprint for the
                // footprint stage.
            } else if (match != same.cend()) {
                // The name was already cleared with the library when its holder was decided, so
                // the library is not asked again. The holder tells the caller that the entry is
                // written under that earlier part.
                decision.name = match->name;
                decision.holder = match->holder;
            } else {
                // Another part of this run has the name with a different footprint, so the library
                // is asked only about the replacements, through freeName.
                if (!same.isEmpty()) {
                    decision.name =
                        freeName(m_format, false, original, id, footprintKeys, heldElsewhere);
                    // Reserves the new name at once, so that a later part's freeName does not
                    // arrive at it too.
                    footprintKeys.insert(comparisonKey(m_format, decision.name, false));
                    m_notes.append(
                        CORVANE_FOR_LOG(
                            QStringLiteral(
                                "%1: footprint %2 differs from the one of %3, written as %4"))
                            .arg(id, original, same.first().holder, decision.name));
                    // The arguments go in with a single arg call, which replaces all placeholders
                    // in one pass; chained calls would also expand a "%2" that happens to be part
                    // of a name.
                    m_notices.append(nameNotice(kFootprintDiffersNotice)
                                         .arg(id, original, same.first().holder, decision.name));
                } else if (heldElsewhere(original)) {
                    // The first part of this name in the run meets a different footprint in the
                    // library. It is still listed below under the imported key, so later parts
                    // with the same geometry share its new name.
                    decision.name =
                        freeName(m_format, false, original, id, footprintKeys, heldElsewhere);
                    footprintKeys.insert(comparisonKey(m_format, decision.name, false));
                    m_notes.append(CORVANE_FOR_LOG(
                                       QStringLiteral("%1: the library holds another footprint %2, "
                                                      "written as %3"))
                                       .arg(id, original, decision.name));
                    m_notices.append(
                        nameNotice(kFootprintHeldNotice).arg(id, original, decision.name));
                }
                // The part becomes the holder of this entry, while its own decision keeps an empty
                // holder, which marks the footprint as its own.
                same.append(Entry{identity, decision.name, id});
            }
            m_footprints.insert(id, decision);
        }
        if (component->symbolData) {
            const QString original = component->symbolData->info.name;
            const QString key = comparisonKey(m_format, original, true);
            Decision decision{original, original, QString()};
            const auto heldElsewhere = [&](const QString &name) {
                return symbolHeldByLibrary && symbolHeldByLibrary(name, id);
            };
            // Symbols are not compared by content: a second "LM358", even an identical one,
            // becomes "LM358_C2" for part C2. An empty name is left as it is.
            if (!key.isEmpty() && (symbolOwners.contains(key) || heldElsewhere(original))) {
                decision.name = freeName(m_format, true, original, id, symbolKeys, heldElsewhere);
                symbolKeys.insert(comparisonKey(m_format, decision.name, true));
                m_notes.append(
                    CORVANE_FOR_LOG(QStringLiteral("%1: symbol name %2 is taken, written as %3"))
                        .arg(id, original, decision.name));
                m_notices.append(nameNotice(kSymbolTakenNotice).arg(id, original, decision.name));
            }
            // Records the decided name, renamed or not, since that is the one later parts must
            // avoid.
            symbolOwners.insert(comparisonKey(m_format, decision.name, true));
            m_symbols.insert(id, decision);
        }
    }
}

// A part without a decision yields a default Decision, hence an empty string.
QString LibraryNameResolver::footprintName(const QString &componentId) const
{
    return m_footprints.value(componentId).name;
}

QString LibraryNameResolver::footprintHolder(const QString &componentId) const
{
    return m_footprints.value(componentId).holder;
}

QString LibraryNameResolver::symbolName(const QString &componentId) const
{
    return m_symbols.value(componentId).name;
}

// Looks the decision up instead of using footprintName, so that a part without one keeps its
// present name and is not given an empty one.
void LibraryNameResolver::apply(const QString &componentId, FootprintData &footprint) const
{
    const auto it = m_footprints.constFind(componentId);
    if (it != m_footprints.cend())
        footprint.info.name = it->name;
}

void LibraryNameResolver::apply(const QString &componentId, SymbolData &symbol) const
{
    const auto it = m_symbols.constFind(componentId);
    if (it != m_symbols.cend())
        symbol.info.name = it->name;
    // The link follows a footprint whose name changed; a link to another name is left alone.
    const auto footprint = m_footprints.constFind(componentId);
    // The link is compared by key, so a spelling that differs only in case or cleaned characters
    // follows as well. Applying this twice is harmless: after the first time the link's key is
    // that of the new name and no longer matches the imported one, unless both names share a key.
    if (footprint != m_footprints.cend() && footprint->name != footprint->original &&
        comparisonKey(m_format, symbol.info.package, false) ==
            comparisonKey(m_format, footprint->original, false))
        symbol.info.package = footprint->name;
}

} // namespace Corvane
