/*
 * Turns footprint, symbol and complete-component IR into LibrePCB library directories, and tells
 * beforehand whether a single part would be accepted. An export clears the messages, has
 * LibrePcbLibraryFiles prepare the directory, then passes the parts one after another to the
 * element writers and stops at the first refusal. The checks share the opening helpers and the
 * writers' build with the exports but pass null elements, so they yield a verdict and notes and
 * write nothing. For full libraries buildFullItem also carries the names given out so far from one
 * item to the next. Failures end in refused, which logs the message appended last.
 */
#include "export/librepcb/ExporterLibrePcbLibrary.h"
#include "export/librepcb/LibrePcbMessages.h"

#include "export/core/FootprintGeometryKey.h"
#include "export/core/IrNumberCheck.h"
#include "export/librepcb/LibrePcbComponentWriter.h"
#include "export/librepcb/LibrePcbLibraryFiles.h"
#include "export/librepcb/LibrePcbPackageWriter.h"
#include "export/librepcb/LibrePcbSymbolWriter.h"
#include "export/librepcb/SExpressionWriter.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace Corvane {

namespace {

// What opens a footprint library before anything is written: a number that is not finite
// refuses it, options the library cannot follow are noted. False when refused.
bool openFootprintLibrary(const QList<FootprintIr> &footprints, bool exportWrl,
                          bool absoluteModelPaths, const QString &modelBaseDir,
                          QStringList &messages)
{
    // One bad number refuses the whole list. exportFootprintLibrary asks here before it calls
    // prepareLibrary, so such a refusal leaves the output directory as it was.
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("LibrePCB"), footprints);
        !refusal.isEmpty()) {
        messages.append(refusal);
        return false;
    }
    // A note only, the export goes on: exportWrl still counts as a wish for models when the caller
    // works out embedModels.
    if (exportWrl)
        messages.append(LibrePcbMessages::text(
            QT_TRANSLATE_NOOP("LibrePcbMessages",
                              "LibrePCB: 优先 VRML 选项不适用于原生库导出，使用 IR 中的模型数据")));
    if (absoluteModelPaths || !modelBaseDir.isEmpty())
        messages.append(LibrePcbMessages::text(QT_TRANSLATE_NOOP(
            "LibrePcbMessages", "LibrePCB: 外部三维模型路径选项不会改变原生库中的内嵌模型路径")));
    return true;
}

// The same for a symbol library.
bool openSymbolLibrary(const QList<SymbolIr> &symbols, bool appendMode, bool updateMode,
                       QStringList &messages)
{
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("LibrePCB"), symbols);
        !refusal.isEmpty()) {
        messages.append(refusal);
        return false;
    }
    // Unlike the notes for footprints this ends the export. It comes after the number check, so a
    // symbol list with both problems reports the number.
    if (appendMode || updateMode) {
        messages.append(LibrePcbMessages::text(QT_TRANSLATE_NOOP(
            "LibrePcbMessages", "LibrePCB: 原生 .lplib 导出暂不支持追加或更新模式")));
        return false;
    }
    return true;
}

// The same for a full library.
void openFullLibrary(const QString &modelPath, QStringList &messages)
{
    // Nothing is refused here. The items may be made on demand and cannot be looked through up
    // front, so their numbers are checked one item at a time in buildFullItem.
    if (!modelPath.isEmpty())
        messages.append(LibrePcbMessages::text(
                            QT_TRANSLATE_NOOP(
                                "LibrePcbMessages",
                                "LibrePCB: 外部三维模型目录不会被扫描，仅导出 IR 中的模型数据：%1"))
                            .arg(modelPath));
}

// The names a full library has given out so far.
struct FullLibraryNames
{
    // Holds cleaned names, as do the keys of the other members, because two different raw names
    // can become the same once cleaned.
    QSet<QString> symbols;
    // A package of one name and one geometry is written once and shared by its devices.
    QHash<QString, QByteArray> packages;
    QHash<QString, QString> packageOwners; // cleaned name to the name as given
    QSet<QString> components;
};

// One item of a full library after the items in `names`: its elements in the order they are
// written (symbol, package unless an earlier item's is shared, component, device), its names
// added to `names`. False when the item is refused; a number that is not finite leaves its
// reason as the only message. Without `elements` (a check of the item, no item to follow)
// only the verdict and the messages are made.
bool buildFullItem(const LibraryExportItem &item, bool embedModels, FullLibraryNames &names,
                   QList<LibrePcbElement> *elements, QStringList &messages)
{
    if (const QString refusal = nonFiniteItemRefusal(QStringLiteral("LibrePCB"), {item});
        !refusal.isEmpty()) {
        // The reason alone, as when it is found before anything is written.
        messages = QStringList{refusal};
        return false;
    }
    const QString symbolName = cleanLibrePcbName(item.symbol.name);
    const QString packageName = cleanLibrePcbName(item.footprint.name);
    const QString componentName = cleanLibrePcbName(item.lcscId);
    // This iterator points into names.packages and must be read before the insert further down,
    // which may rehash the table and invalidate it.
    const auto package = names.packages.constFind(packageName);
    // The geometry is compared with an earlier package of the name, and kept for later items.
    const bool known = package != names.packages.cend();
    // The key is left out when there is neither an earlier package to compare with nor a later
    // item to keep it for, as in a check that starts with empty names.
    const QByteArray geometry =
        known || elements != nullptr ? footprintGeometryKey(item.footprint) : QByteArray();
    // The raw names must agree too, not just the cleaned ones: the device finds its package by an
    // identifier derived from the raw footprint name, so a package written under another raw name
    // would leave that reference pointing at nothing.
    const bool shared = known && package.value() == geometry &&
                        item.footprint.name == names.packageOwners.value(packageName);
    // Only packages can be shared. A second item with the same cleaned symbol name is refused even
    // if its drawing is identical, and so is a package of a known name with another geometry.
    if (names.symbols.contains(symbolName) || (known && !shared) ||
        names.components.contains(componentName)) {
        messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages", "LibrePCB: 名称清理后发生库元素冲突：%1"))
                .arg(item.lcscId));
        return false;
    }
    // The names are taken before the builds below have succeeded, so after a false result `names`
    // must not be used for further items; both callers stop there.
    names.symbols.insert(symbolName);
    names.packages.insert(packageName, geometry);
    names.packageOwners.insert(packageName, item.footprint.name);
    names.components.insert(componentName);
    const bool made = elements != nullptr;
    LibrePcbElement symbol;
    LibrePcbElement packageElement;
    LibrePcbElement component;
    LibrePcbElement device;
    // The first refusal ends the chain, which leaves its reason as the last message for refused to
    // log. A shared package is not built again, so its notes are not repeated either.
    if (!LibrePcbSymbolWriter::build(item.symbol, made ? &symbol : nullptr, messages) ||
        (!shared && !LibrePcbPackageWriter::build(item.footprint, embedModels,
                                                  made ? &packageElement : nullptr, messages)) ||
        !LibrePcbComponentWriter::build(item, made ? &component : nullptr, made ? &device : nullptr,
                                        messages))
        return false;
    // Elements are handed over only once all the builds have succeeded, so a refused item adds
    // none to the list.
    if (made) {
        elements->append(std::move(symbol));
        if (!shared)
            elements->append(std::move(packageElement));
        elements->append(std::move(component));
        elements->append(std::move(device));
    }
    return true;
}

} // namespace

// Follows exportFootprintLibrary for a list of one, with the same rule for embedding models, so
// the notes match what the export of that footprint would add.
PartCheck ExporterLibrePcbLibrary::checkFootprint(const FootprintIr &footprint, bool exportWrl,
                                                  bool exportStep, bool absoluteModelPaths,
                                                  const QString &modelBaseDir) const
{
    PartCheck check;
    check.accepted =
        openFootprintLibrary({footprint}, exportWrl, absoluteModelPaths, modelBaseDir,
                             check.notes) &&
        LibrePcbPackageWriter::build(footprint, exportWrl || exportStep, nullptr, check.notes);
    return check;
}

// Starts with empty names, so a clash with another item of the same library is not seen here and
// shows only during the export.
PartCheck ExporterLibrePcbLibrary::checkFullItem(const LibraryExportItem &item, bool embedModels,
                                                 const QString &modelPath) const
{
    PartCheck check;
    openFullLibrary(modelPath, check.notes);
    FullLibraryNames names;
    check.accepted = buildFullItem(item, embedModels, names, nullptr, check.notes);
    return check;
}

// Append and update are passed as false because the verdict is about the symbol, not about the
// mode of a later export.
PartCheck ExporterLibrePcbLibrary::checkSymbol(const SymbolIr &symbol) const
{
    PartCheck check;
    check.accepted = openSymbolLibrary({symbol}, false, false, check.notes) &&
                     LibrePcbSymbolWriter::build(symbol, nullptr, check.notes);
    return check;
}

bool ExporterLibrePcbLibrary::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                              const QString &model3DPath)
{
    m_messages.clear();
    // Checked here directly rather than through openFootprintLibrary, because this export has no
    // 3D options to comment on; models are embedded in any case.
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("LibrePCB"), footprint);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return refused();
    }
    if (!model3DPath.isEmpty())
        m_messages.append(
            LibrePcbMessages::text(
                QT_TRANSLATE_NOOP("LibrePcbMessages",
                                  "LibrePCB: 外部三维模型路径未读取，仅接受 IR 中的模型数据：%1"))
                .arg(model3DPath));
    if (!LibrePcbLibraryFiles::prepareLibrary(filePath, footprint.name, footprint.description,
                                              QString(), m_messages))
        return refused();
    // refused returns false, so the result is that of write, and the right side runs only to log a
    // failure.
    return LibrePcbPackageWriter::write(footprint, filePath, true, m_messages) || refused();
}

bool ExporterLibrePcbLibrary::exportFootprintLibrary(
    const QList<FootprintIr> &footprints, const QString &libraryName, const QString &outputPath,
    bool exportWrl, bool exportStep, const QString &libraryDescription, const QString &keywords,
    bool absoluteModelPaths, const QString &modelBaseDir)
{
    m_messages.clear();
    if (!openFootprintLibrary(footprints, exportWrl, absoluteModelPaths, modelBaseDir, m_messages))
        return refused();
    qInfo().noquote() << "ExporterLibrePcbLibrary: writing" << footprints.size() << "packages into"
                      << QDir::toNativeSeparators(outputPath);
    if (!LibrePcbLibraryFiles::prepareLibrary(outputPath, libraryName, libraryDescription, keywords,
                                              m_messages))
        return refused();
    // Either format is enough: with exportWrl false and exportStep true the models go in, and only
    // with both false are they left out.
    const bool embedModels = exportWrl || exportStep;
    for (const FootprintIr &footprint : footprints) {
        if (!LibrePcbPackageWriter::write(footprint, outputPath, embedModels, m_messages))
            return refused();
    }
    return true;
}

bool ExporterLibrePcbLibrary::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                                  const QString &libraryName,
                                                  const QString &outputPath, bool appendMode,
                                                  bool updateMode,
                                                  const QString &libraryDescription)
{
    m_messages.clear();
    if (!openSymbolLibrary(symbols, appendMode, updateMode, m_messages))
        return refused();
    qInfo().noquote() << "ExporterLibrePcbLibrary: writing" << symbols.size() << "symbols into"
                      << QDir::toNativeSeparators(outputPath);
    if (!LibrePcbLibraryFiles::prepareLibrary(outputPath, libraryName, libraryDescription,
                                              QString(), m_messages))
        return refused();
    for (const SymbolIr &symbol : symbols) {
        if (!LibrePcbSymbolWriter::write(symbol, outputPath, m_messages))
            return refused();
    }
    return true;
}

bool ExporterLibrePcbLibrary::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    m_messages.clear();
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("LibrePCB"), symbol);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return refused();
    }
    if (!LibrePcbLibraryFiles::prepareLibrary(filePath, symbol.name, QString(), QString(),
                                              m_messages))
        return refused();
    return LibrePcbSymbolWriter::write(symbol, filePath, m_messages) || refused();
}

// The lambda refers to the caller's list, which is sound because exportFullLibraryFrom uses it
// only while the call lasts. Clearing the messages is left to that method as well.
bool ExporterLibrePcbLibrary::exportFullLibrary(const QList<LibraryExportItem> &items,
                                                const QString &libraryName,
                                                const QString &outputPath, bool embedModels,
                                                const QString &modelPath)
{
    return exportFullLibraryFrom(
        items.size(), [&items](qsizetype i) { return items.at(i); }, libraryName, outputPath,
        embedModels, modelPath);
}

bool ExporterLibrePcbLibrary::exportFullLibraryFrom(
    qsizetype count, const std::function<LibraryExportItem(qsizetype)> &itemAt,
    const QString &libraryName, const QString &outputPath, bool embedModels,
    const QString &modelPath)
{
    m_messages.clear();
    openFullLibrary(modelPath, m_messages);
    qInfo().noquote() << "ExporterLibrePcbLibrary: writing" << count << "components into"
                      << QDir::toNativeSeparators(outputPath);
    // Parts are written as they come: a part refused later takes back what this call made.
    const bool fresh = !QFileInfo::exists(outputPath);
    // `fresh` is taken before prepareLibrary runs, so the directory is removed only if it did not
    // exist when the call began. In a directory that was already there, files written for earlier
    // parts stay.
    const auto refuse = [&] {
        if (fresh)
            QDir(outputPath).removeRecursively();
        return refused();
    };
    if (!LibrePcbLibraryFiles::prepareLibrary(outputPath, libraryName, QString(), QString(),
                                              m_messages))
        return refuse();
    // Lives for the whole loop: each item is compared with those before it, so the order of the
    // items decides which of two clashing ones is reported.
    FullLibraryNames names;
    for (qsizetype i = 0; i < count; ++i) {
        // Asked before itemAt, so a part left out is not made at all and takes no names from later
        // ones.
        if (partLeftOut(i))
            continue;
        // Each part is made whole before any of its files is written.
        QList<LibrePcbElement> elements;
        // The item is a temporary that ends with this condition. Only its finished elements
        // outlive it, which keeps a long library from holding more than one part at a time.
        if (!buildFullItem(itemAt(i), embedModels, names, &elements, m_messages))
            return refuse();
        for (const LibrePcbElement &element : std::as_const(elements)) {
            if (!LibrePcbLibraryFiles::writeElement(outputPath, element, m_messages))
                return refuse();
        }
    }
    return true;
}

// Logs the last message whatever it is, so the reason for a refusal has to be appended after any
// notes.
bool ExporterLibrePcbLibrary::refused() const
{
    if (!m_messages.isEmpty())
        qWarning().noquote() << "ExporterLibrePcbLibrary:" << m_messages.last();
    return false;
}

} // namespace Corvane
