/*
 * Turns footprints, symbols or complete components into a Horizon pool folder. The exports for
 * several inputs clear the messages, refuse numbers that are not finite, refuse empty input, run
 * the name and content checks, then write the pool skeleton followed by the packages, symbols or
 * components. exportFullLibrary and exportSymbol only forward to the general version beside them.
 * A false return means a check refused the input or a write failed. The one shared state is
 * m_messages, which the helpers append to and diagnostics() returns.
 */
#include "export/horizon/ExporterHorizonLibrary.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/IrNumberCheck.h"
#include "export/horizon/HorizonComponentWriter.h"
#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonInputChecks.h"
#include "export/horizon/HorizonJsonText.h"
#include "export/horizon/HorizonPackageWriter.h"
#include "export/horizon/HorizonPadstack.h"
#include "export/horizon/HorizonPoolConventions.h"
#include "utils/UnshownText.h"

#include <QDir>
#include <QMap>

namespace Corvane {

// The checks are chained with &&, so the first group that refuses ends the run and the messages
// hold just its reasons. Both callers build owners with one entry per footprint, in the same
// order.
bool ExporterHorizonLibrary::checkFootprints(const QList<FootprintIr> &footprints,
                                             const QStringList &owners)
{
    return checkHorizonOutputNames(footprints, m_messages) &&
           checkHorizonFootprints(footprints, m_messages) &&
           checkHorizonSharedPackages(footprints, owners, m_messages);
}

// Has to run before any package, symbol or component is written, because it creates the pool's
// directories.
bool ExporterHorizonLibrary::writePoolJson(const QString &poolDir, const QString &poolName)
{
    if (!createHorizonPoolDirectories(poolDir, m_messages))
        return false;
    // The same identifier goes into default_via of pool.json and into the padstack's own uuid
    // below. The two must stay equal, or the pool would point at a padstack that does not exist.
    const QString viaUuid = horizonUuid(QStringLiteral("default-via"), poolName);
    HorizonJsonText pool;
    pool.string(QStringLiteral("default_via"), viaUuid);
    pool.string(QStringLiteral("name"), poolName);
    pool.beginArray(QStringLiteral("pools_included"));
    pool.end();
    pool.string(QStringLiteral("type"), u"pool");
    pool.string(QStringLiteral("uuid"), horizonUuid(QStringLiteral("pool"), poolName));

    HorizonJsonText via;
    via.beginObject(QStringLiteral("holes"));
    via.end();
    writeHorizonFixedPadstackMembers(via, CORVANE_FOR_DATA(u"Default via"), u"via");
    via.beginObject(QStringLiteral("shapes"));
    writeHorizonRoundShape(via, horizonUuid(QStringLiteral("default-via-shape"), poolName), 0,
                           u"via", 700000);
    via.end();
    via.string(QStringLiteral("type"), u"padstack");
    via.string(QStringLiteral("uuid"), viaUuid);

    const QDir folder(poolDir);
    // document() is called on the moved builders, so neither may be used after this statement.
    // When pool.json cannot be written, the padstack is not attempted.
    return writeHorizonJsonFile(folder.filePath(QStringLiteral("pool.json")),
                                std::move(pool).document(), m_messages) &&
           writeHorizonJsonFile(folder.filePath(QStringLiteral("padstacks/default-via.json")),
                                std::move(via).document(), m_messages);
}

// filePath is the pool folder itself, not a single file; the package is written into the pool
// created there.
bool ExporterHorizonLibrary::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                             const QString &model3DPath)
{
    Q_UNUSED(model3DPath) // the footprint's own models are written into the pool
    m_messages.clear();
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Horizon"), footprint);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return false;
    }
    if (!checkFootprints({footprint}, {footprint.name}))
        return false;
    return writePoolJson(filePath, footprint.name) &&
           writeHorizonPackageFiles(footprint, filePath, true, m_messages);
}

bool ExporterHorizonLibrary::exportFootprintLibrary(
    const QList<FootprintIr> &footprints, const QString &libraryName, const QString &outputPath,
    bool exportWrl, bool exportStep, const QString &libraryDescription, const QString &keywords,
    bool absoluteModelPaths, const QString &modelBaseDir)
{
    Q_UNUSED(exportWrl)
    Q_UNUSED(libraryDescription)
    Q_UNUSED(keywords)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    m_messages.clear();
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Horizon"), footprints);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return false;
    }
    if (footprints.isEmpty()) {
        m_messages.append(HorizonMessages::text(
            QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 没有可导出的封装")));
        return false;
    }
    QStringList owners;
    // No component names are known here, so messages identify a footprint by its position counted
    // from 1: index 0 becomes "第 1 个封装".
    for (qsizetype i = 0; i < footprints.size(); ++i)
        owners.append(
            HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "第 %1 个封装")).arg(i + 1));
    // The || keeps the order: the pool is created only once the checks have passed.
    if (!checkFootprints(footprints, owners) || !writePoolJson(outputPath, libraryName))
        return false;
    // The first failed write ends the export; packages already written stay in the folder.
    for (const FootprintIr &footprint : footprints) {
        if (!writeHorizonPackageFiles(footprint, outputPath, exportStep, m_messages))
            return false;
    }
    return true;
}

bool ExporterHorizonLibrary::exportFullLibrary(const QList<LibraryExportItem> &items,
                                               const QString &libraryName,
                                               const QString &outputPath, bool embedModels,
                                               const QString &modelPath)
{
    // The lambda holds items by reference, which is sound because the call finishes before this
    // function returns. It hands out a copy of the item at each call.
    return exportFullLibraryFrom(
        items.size(), [&items](qsizetype i) { return items.at(i); }, libraryName, outputPath,
        embedModels, modelPath);
}

// itemAt is called for the checks and again for the writing, so it must give the same component
// for the same index each time. Otherwise what gets written is not what was checked.
bool ExporterHorizonLibrary::exportFullLibraryFrom(
    qsizetype count, const std::function<LibraryExportItem(qsizetype)> &itemAt,
    const QString &libraryName, const QString &outputPath, bool embedModels,
    const QString &modelPath)
{
    Q_UNUSED(modelPath)
    m_messages.clear();
    // First pass: every check over the whole input, one component at a time, without writing
    // or keeping any. Each check keeps its first refusal, and they are reported in a fixed
    // order (numbers, component names, file names, footprints, shared packages), so the
    // reason is the same whatever component brings it.
    QString nonFinite;
    QStringList componentRefusal;
    QStringList nameRefusal;
    QStringList footprintRefusal;
    QStringList sharedRefusal;
    QMap<QString, QString> components;
    HorizonOutputNames names;
    HorizonSharedPackages packages;
    // Makes the component again and keeps just its footprint. The checks receive this function and
    // the index, so they can fetch a footprint again by its index instead of the loop storing them
    // all.
    const auto footprintAt = [&itemAt](qsizetype i) { return itemAt(i).footprint; };
    // Only a number refusal stops the loop early, since it is reported ahead of all others. The
    // other refusals let it run on: if component 1 repeats the name of component 0 and component 4
    // holds a number that is not finite, the message is about component 4.
    for (qsizetype i = 0; i < count && nonFinite.isEmpty(); ++i) {
        const LibraryExportItem item = itemAt(i);
        nonFinite = nonFiniteItemRefusal(QStringLiteral("Horizon"), {item});
        const QString key = horizonComponentKey(item);
        // The return value is not needed here: a filled componentRefusal marks the refusal, and it
        // also skips this check for later components, which keeps the first reason.
        if (componentRefusal.isEmpty())
            checkHorizonNameCollision(
                components, cleanHorizonName(key), key,
                HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "组件")),
                componentRefusal);
        if (nameRefusal.isEmpty())
            checkHorizonOutputNames(item.footprint, i, names, footprintAt, nameRefusal);
        // The notes are kept only when one of the two checks refuses. Copying them regardless
        // would turn a mere remark from a passing check into a refusal, because the list being
        // non-empty is what counts below.
        if (footprintRefusal.isEmpty()) {
            QStringList notes;
            if (!checkHorizonPadNumbers(item.footprint, notes) ||
                !checkHorizonKeepOutPrimitives(item.footprint, notes))
                footprintRefusal = notes;
        }
        if (sharedRefusal.isEmpty())
            checkHorizonSharedPackage(item.footprint, key, i, packages, footprintAt, sharedRefusal);
    }
    if (!nonFinite.isEmpty()) {
        m_messages.append(nonFinite);
        return false;
    }
    // With a count of zero or less the loop above never ran, so all refusals are empty and control
    // arrives here.
    if (count <= 0) {
        m_messages.append(HorizonMessages::text(
            QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 没有可导出的完整组件")));
        return false;
    }
    // The order of this list is the order of reporting, and only the first non-empty refusal
    // reaches the messages. Pointers spare copying the four lists.
    for (const QStringList *refusal :
         {&componentRefusal, &nameRefusal, &footprintRefusal, &sharedRefusal}) {
        if (!refusal->isEmpty()) {
            m_messages.append(*refusal);
            return false;
        }
    }
    if (!writePoolJson(outputPath, libraryName))
        return false;
    // Second pass: the files, one component at a time.
    for (qsizetype i = 0; i < count; ++i) {
        // The component is a temporary that is released at the end of the call, before the next
        // one is made.
        if (!writeHorizonComponent(itemAt(i), outputPath, embedModels, m_messages))
            return false;
    }
    return true;
}

// Names are checked for the whole list before the pool is created, so a bad last symbol still
// prevents the first from being written.
bool ExporterHorizonLibrary::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                                 const QString &libraryName,
                                                 const QString &outputPath, bool appendMode,
                                                 bool updateMode, const QString &libraryDescription)
{
    Q_UNUSED(appendMode)
    Q_UNUSED(updateMode)
    Q_UNUSED(libraryDescription)
    m_messages.clear();
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("Horizon"), symbols);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return false;
    }
    if (symbols.isEmpty()) {
        m_messages.append(HorizonMessages::text(
            QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 没有可导出的符号")));
        return false;
    }
    QMap<QString, QString> names;
    for (const SymbolIr &symbol : symbols) {
        // A name made of spaces alone counts as empty too.
        if (symbol.name.trimmed().isEmpty()) {
            m_messages.append(HorizonMessages::text(
                QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 符号名称为空")));
            return false;
        }
        // The cleaned names are what is compared, with the original passed along beside them.
        // Unlike in the full export, the refusal goes straight into the messages and ends the
        // call.
        if (!checkHorizonNameCollision(
                names, cleanHorizonName(symbol.name), symbol.name,
                HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "符号")), m_messages))
            return false;
    }
    if (!writePoolJson(outputPath, libraryName))
        return false;
    for (const SymbolIr &symbol : symbols) {
        if (!writeHorizonSymbolEntities(symbol, outputPath, m_messages))
            return false;
    }
    return true;
}

bool ExporterHorizonLibrary::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    // The symbol's name doubles as the pool name; a blank one is refused in the called function
    // before any folder is created. The two flags have no effect there.
    return exportSymbolLibrary({symbol}, symbol.name, filePath, false, false, QString());
}

} // namespace Corvane
