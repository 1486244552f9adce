/*
 * Writes Eagle XML libraries of footprints, symbols or whole components, and can tell beforehand
 * whether a single part would be accepted. The check methods and the library exports share the
 * admit helpers: a check passes fresh name sets, a library passes sets that live for the whole
 * run, so clashes between parts show up just there. A single footprint and a symbol library are
 * streamed into the output by writeLibraryFile. Footprint and full libraries fill
 * EagleSectionWriter sections part by part, and joinSections opens the output after the last part
 * is accepted. Each export first clears or replaces m_messages; the checks return their notes
 * instead.
 */
#include "export/package/ExporterEagleFootprint.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/CadName.h"
#include "export/core/IrNumberCheck.h"
#include "export/package/EagleFormat.h"
#include "export/package/EaglePackageWriter.h"
#include "export/package/EagleSectionWriter.h"
#include "export/package/EagleSymbolWriter.h"
#include "utils/CheckedFileWrite.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

#include <memory>

namespace Corvane {

namespace {

const QString kWriteFailed =
    EagleMessages::text(QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 无法写入文件 %1"));

// Returned with its %1 still open. admitPackage and addPackage fill it with the argument they are
// given: the footprint's name here, the component's id with componentClash. Passing text and
// argument together lets both kinds of library share the two helpers.
QString packageClash()
{
    return EagleMessages::text(
        QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 封装名称清洗后冲突或为空：%1"));
}

QString componentClash()
{
    return EagleMessages::text(
        QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 符号或封装名称为空或清洗后冲突：%1"));
}

} // namespace

// Joins the lists by kind, not by part: if the first part leaves a 3D note and the second a name
// note, the name note still comes first.
QStringList ExporterEagleFootprint::ComponentNotes::all() const
{
    return QStringList() << names << symbols << deviceSet << models;
}

// Tests what a footprint shows on its own: a name that is not empty after cleaning, then the
// package itself. Whether another footprint already holds the name is left to addPackage, which
// compares the contents too.
bool ExporterEagleFootprint::admitPackage(const FootprintIr &footprint, const QString &clashMessage,
                                          const QString &clashArgument, QStringList &messages)
{
    if (sanitizeCadName(footprint.name).isEmpty()) {
        messages << clashMessage.arg(clashArgument);
        return false;
    }
    return checkEaglePackage(footprint, messages);
}

bool ExporterEagleFootprint::admitSymbolName(const SymbolIr &symbol, QSet<QString> &baseNames,
                                             QSet<QString> &partNames, QStringList &messages)
{
    // Base names clash with base names; part names (the base names among them) with part
    // names, so "A_P2" after a two-part "A" is a part-name clash.
    const QString base = sanitizeCadName(symbol.name);
    // The comparison uses the cleaned name, so two symbols whose names differ just in characters
    // that cleaning changes are a clash. A part count below 1 is refused here because the part
    // loops would run zero times and pass such a symbol untested.
    if (base.isEmpty() || baseNames.contains(base) || symbol.partCount < 1) {
        messages << EagleMessages::text(
                        QT_TRANSLATE_NOOP("EagleMessages",
                                          "Eagle: 符号名称为空、清洗后冲突或部件数非法：%1"))
                        .arg(symbol.name);
        return false;
    }
    // Part names taken before a clash is found stay in the set. Nothing is rolled back, as the
    // callers give up at the first false.
    for (int part = 0; part < symbol.partCount; ++part) {
        const QString partName = eaglePartSymbolName(base, part);
        if (partNames.contains(partName)) {
            messages << EagleMessages::text(
                            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 符号部件名称冲突：%1"))
                            .arg(partName);
            return false;
        }
        partNames.insert(partName);
    }
    // Noted last, when every part name was free.
    baseNames.insert(base);
    return true;
}

// Looks at the content of each part and stops at the first one refused. Names are not tested for
// clashes here; the callers do that first, in admitSymbolName or checkEagleDeviceSet.
bool ExporterEagleFootprint::admitSymbolParts(const SymbolIr &symbol, QStringList &messages)
{
    const QString base = sanitizeCadName(symbol.name);
    for (int part = 0; part < symbol.partCount; ++part) {
        if (!checkEagleSymbol(symbol, part, eaglePartSymbolName(base, part), messages))
            return false;
    }
    return true;
}

// Each test writes to its own list in `notes`, so the messages can later be ordered by kind. The
// two name sets carry the names of earlier parts from call to call. The first failing test ends
// the chain, so a refused component gets no note of the later ones.
bool ExporterEagleFootprint::admitComponent(const LibraryExportItem &item, bool embedModels,
                                            QSet<QString> &partNames, QSet<QString> &deviceSetNames,
                                            ComponentNotes &notes)
{
    if (!checkEagleDeviceSet(item, partNames, deviceSetNames, notes.names) ||
        !admitSymbolParts(item.symbol, notes.symbols) ||
        !checkEagleDeviceSetPins(item, notes.deviceSet))
        return false;
    // A note, not a refusal: the component is accepted with its 3D file left out of the library.
    if (embedModels && item.model3D.hasModelData())
        notes.models << EagleMessages::text(
                            QT_TRANSLATE_NOOP("EagleMessages",
                                              "Eagle: 组件 %1 的 3D 文件由独立 Model3D "
                                              "阶段输出，未写入受管 package3d 关联"))
                            .arg(item.lcscId);
    return true;
}

// The flags and the path have no influence on the verdict, so they stay unnamed. With one
// footprint there is nothing to clash with; the clash text can appear here just for a name that is
// empty after cleaning.
PartCheck ExporterEagleFootprint::checkFootprint(const FootprintIr &footprint, bool, bool, bool,
                                                 const QString &) const
{
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Eagle"), footprint);
        !refusal.isEmpty())
        return PartCheck{false, {refusal}};
    PartCheck verdict;
    verdict.accepted = admitPackage(footprint, packageClash(), footprint.name, verdict.notes);
    return verdict;
}

PartCheck ExporterEagleFootprint::checkFullItem(const LibraryExportItem &item, bool embedModels,
                                                const QString &) const
{
    if (const QString refusal = nonFiniteItemRefusal(QStringLiteral("Eagle"), {item});
        !refusal.isEmpty())
        return PartCheck{false, {refusal}};
    // The sets start empty, so the verdict is about this component alone; a clash with another one
    // is found during the export. The notes are added on refusal too, after those of the package,
    // which is the order exportFullLibraryFrom uses.
    PartCheck verdict;
    QSet<QString> partNames;
    QSet<QString> deviceSetNames;
    ComponentNotes notes;
    verdict.accepted = admitPackage(item.footprint, componentClash(), item.lcscId, verdict.notes) &&
                       admitComponent(item, embedModels, partNames, deviceSetNames, notes);
    verdict.notes << notes.all();
    return verdict;
}

PartCheck ExporterEagleFootprint::checkSymbol(const SymbolIr &symbol) const
{
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("Eagle"), {symbol});
        !refusal.isEmpty())
        return PartCheck{false, {refusal}};
    PartCheck verdict;
    QSet<QString> baseNames;
    QSet<QString> partNames;
    verdict.accepted = admitSymbolName(symbol, baseNames, partNames, verdict.notes) &&
                       admitSymbolParts(symbol, verdict.notes);
    return verdict;
}

// Opens and empties the file, then puts the content between the document's start and end. `failed`
// is the finished message, to which the reason is added. `writeContent` returns false to give up
// and must then have left its own message, unless the writing itself failed. A failure after the
// opening leaves an incomplete file.
bool ExporterEagleFootprint::writeLibraryFile(
    const QString &path, const QString &description, const QString &failed,
    const std::function<bool(QXmlStreamWriter &)> &writeContent)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_messages << CheckedFileWrite::withReason(failed, CheckedFileWrite::whyNotOpened(file));
        return false;
    }
    QXmlStreamWriter xml(&file);
    writeEagleDocumentStart(xml, description);
    if (!writeContent(xml)) {
        // A part refused says so itself; a write the disk cut short says why.
        if (xml.hasError() || file.error() != QFileDevice::NoError)
            m_messages << CheckedFileWrite::withReason(failed, CheckedFileWrite::reasonOf(file));
        return false;
    }
    writeEagleDocumentEnd(xml);
    // Content writers may return true without testing their writes, so an error of the disk or of
    // the XML writer has to be caught here, after the end of the document is out.
    if (!eagleFileComplete(xml, file)) {
        m_messages << CheckedFileWrite::withReason(failed, CheckedFileWrite::reasonOf(file));
        return false;
    }
    return true;
}

bool ExporterEagleFootprint::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                             const QString &model3DPath)
{
    Q_UNUSED(model3DPath)
    m_messages.clear();
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Eagle"), footprint);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return false;
    }
    // Tested before writeLibraryFile empties the file, so a refused footprint leaves an existing
    // file at that path as it was. It also lets the lambda below return true without a test.
    if (!checkEaglePackage(footprint, m_messages))
        return false;
    return writeLibraryFile(filePath, footprint.description, kWriteFailed.arg(filePath),
                            [&footprint](QXmlStreamWriter &xml) {
                                xml.writeStartElement(QStringLiteral("packages"));
                                writeEaglePackage(xml, footprint);
                                xml.writeEndElement();
                                return true;
                            });
}

bool ExporterEagleFootprint::exportFootprintLibraryFrom(
    qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
    const QString &libraryName, const QString &outputPath, bool exportWrl, bool exportStep,
    const QString &libraryDescription, const QString &keywords, bool absoluteModelPaths,
    const QString &modelBaseDir)
{
    Q_UNUSED(libraryName)
    Q_UNUSED(exportWrl)
    Q_UNUSED(exportStep)
    Q_UNUSED(keywords)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    m_messages.clear();
    if (count == 0) {
        m_messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 没有可导出的封装"));
        return false;
    }
    // One footprint at a time into the packages section, joined into the file at the end.
    // The tests are checkFootprint's, in its order, so that a part checked alone gets the
    // answer a library of it alone gets.
    EagleSectionWriter packages(QStringLiteral("packages"));
    PackageNames names;
    for (qsizetype i = 0; i < count; ++i) {
        // Skipped before footprintAt is called, so a part left out is not even made.
        if (partLeftOut(i))
            continue;
        const FootprintIr footprint = footprintAt(i);
        if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Eagle"), footprint);
            !refusal.isEmpty()) {
            m_messages = QStringList{refusal};
            return false;
        }
        // admitPackage has to come first: addPackage writes straight into the section, where a
        // refused footprint must not end up.
        if (!admitPackage(footprint, packageClash(), footprint.name, m_messages) ||
            !addPackage(footprint, packageClash(), footprint.name, names, packages))
            return false;
    }
    // The output is opened here for the first time. A refusal in the loop above therefore never
    // empties an existing library.
    return joinSections(outputPath, libraryDescription, kWriteFailed.arg(outputPath), {&packages});
}

// Writes a package the first time its cleaned name comes up and compares it afterwards. With
// "R0603" twice and equal, the second call writes nothing to the section and returns true; with
// one pad moved, the digests differ and the clash is reported. The name must not be empty, which
// admitPackage sees to.
bool ExporterEagleFootprint::addPackage(const FootprintIr &footprint, const QString &clashMessage,
                                        const QString &clashArgument, PackageNames &names,
                                        EagleSectionWriter &packages)
{
    const auto write = [&footprint](QXmlStreamWriter &xml) { writeEaglePackage(xml, footprint); };
    const QString name = sanitizeCadName(footprint.name);
    const auto known = names.digests.constFind(name);
    if (known == names.digests.cend()) {
        // Written straight into the section; its text is kept only as a digest.
        names.digests.insert(name, packages.writeElement(write));
        return true;
    }
    // A second footprint of the name is written aside (as it would stand in the section) and
    // shares the package only when it is the same.
    if (!names.aside)
        names.aside = std::make_unique<EagleSectionWriter>(QStringLiteral("packages"), false);
    if (names.aside->writeElement(write) != known.value()) {
        m_messages << clashMessage.arg(clashArgument);
        return false;
    }
    return true;
}

// Puts the sections into the file in the order of the list. They go to `file` directly, between
// the start and end that `xml` writes, so the order of these calls is the order of the text.
bool ExporterEagleFootprint::joinSections(const QString &path, const QString &description,
                                          const QString &failed,
                                          const QList<EagleSectionWriter *> &sections)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_messages << CheckedFileWrite::withReason(failed, CheckedFileWrite::whyNotOpened(file));
        return false;
    }
    QXmlStreamWriter xml(&file);
    writeEagleDocumentStart(xml, description);
    bool joined = true;
    // After a section fails the rest are skipped. The end of the document is still written, but
    // `joined` stays false and the result is reported as a failure.
    for (EagleSectionWriter *section : sections)
        joined = joined && section->finishInto(file);
    writeEagleDocumentEnd(xml);
    if (!joined || !eagleFileComplete(xml, file)) {
        m_messages << CheckedFileWrite::withReason(failed, CheckedFileWrite::reasonOf(file));
        return false;
    }
    return true;
}

bool ExporterEagleFootprint::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                                 const QString &libraryName,
                                                 const QString &outputPath, bool appendMode,
                                                 bool updateMode, const QString &libraryDescription)
{
    Q_UNUSED(libraryDescription)
    if (appendMode || updateMode) {
        m_messages = QStringList{EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle XML 符号库暂不支持追加或更新模式"))};
        return false;
    }
    m_messages.clear();
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("Eagle"), symbols);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return false;
    }
    if (symbols.isEmpty()) {
        m_messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 没有可导出的符号"));
        return false;
    }
    // The tests are checkSymbol's, in its order: first the names of all symbols, then each
    // symbol's parts as it is written.
    QSet<QString> baseNames;
    QSet<QString> partNames;
    // A pass of its own over all symbols, so that a name clash is found before the output is
    // opened and emptied.
    for (const SymbolIr &symbol : symbols) {
        if (!admitSymbolName(symbol, baseNames, partNames, m_messages))
            return false;
    }

    // The library's name takes the place of the document's description here, as it does in a full
    // library.
    return writeLibraryFile(
        outputPath, libraryName,
        EagleMessages::text(QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 无法写入符号库：%1"))
            .arg(outputPath),
        [this, &symbols](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("symbols"));
            for (const SymbolIr &symbol : symbols) {
                // Tested while writing, so a symbol refused here leaves a partial file.
                // admitSymbolParts has already left the message; writeLibraryFile adds one of its
                // own just when the writing failed as well.
                if (!admitSymbolParts(symbol, m_messages))
                    return false;
                const QString base = sanitizeCadName(symbol.name);
                for (int part = 0; part < symbol.partCount; ++part)
                    writeEagleSymbol(xml, symbol, part, eaglePartSymbolName(base, part));
            }
            xml.writeEndElement(); // symbols
            return true;
        });
}

bool ExporterEagleFootprint::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    return exportSymbolLibrary({symbol}, symbol.name, filePath, false, false, QString());
}

bool ExporterEagleFootprint::exportFullLibrary(const QList<LibraryExportItem> &items,
                                               const QString &libraryName,
                                               const QString &outputPath, bool embedModels,
                                               const QString &modelPath)
{
    return exportFullLibraryFrom(
        items.size(), [&items](qsizetype i) { return items.at(i); }, libraryName, outputPath,
        embedModels, modelPath);
}

bool ExporterEagleFootprint::exportFullLibraryFrom(
    qsizetype count, const std::function<LibraryExportItem(qsizetype)> &itemAt,
    const QString &libraryName, const QString &outputPath, bool embedModels,
    const QString &modelPath)
{
    Q_UNUSED(modelPath)
    m_messages.clear();
    if (count == 0) {
        m_messages << EagleMessages::text(
            QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 没有可导出的完整组件"));
        return false;
    }
    // One part at a time: each section is written as the parts come and joined at the end.
    // The messages keep the order of a library written section by section: packages, name
    // tests, symbols, device sets, 3D models. The tests are checkFullItem's, in its order.
    EagleSectionWriter packages(QStringLiteral("packages"));
    EagleSectionWriter symbols(QStringLiteral("symbols"));
    EagleSectionWriter deviceSets(QStringLiteral("devicesets"));
    ComponentNotes notes;
    // For refusals by the tests below: what the accepted parts noted so far is kept, after the
    // package messages already in m_messages. A number that isn't finite bypasses this and leaves
    // its refusal alone in the list.
    const auto refuse = [&]() {
        m_messages << notes.all();
        return false;
    };
    PackageNames packageNames;
    QSet<QString> partNames;
    QSet<QString> deviceSetNames;
    for (qsizetype i = 0; i < count; ++i) {
        if (partLeftOut(i))
            continue;
        const LibraryExportItem item = itemAt(i);
        if (const QString refusal = nonFiniteItemRefusal(QStringLiteral("Eagle"), {item});
            !refusal.isEmpty()) {
            m_messages = QStringList{refusal};
            return false;
        }
        // A component may fail in admitComponent after its package went into the section. That
        // does no harm: the sections are dropped on return and no output has been opened.
        if (!admitPackage(item.footprint, componentClash(), item.lcscId, m_messages) ||
            !addPackage(item.footprint, componentClash(), item.lcscId, packageNames, packages) ||
            !admitComponent(item, embedModels, partNames, deviceSetNames, notes))
            return refuse();
        // Written after admitComponent has accepted every part, so nothing is tested again here.
        // The lambda borrows `item`, which lives until the end of this round.
        symbols.write([&item](QXmlStreamWriter &xml) {
            const QString base = sanitizeCadName(item.symbol.name);
            for (int part = 0; part < item.symbol.partCount; ++part)
                writeEagleSymbol(xml, item.symbol, part, eaglePartSymbolName(base, part));
        });
        deviceSets.write([&item](QXmlStreamWriter &xml) { writeEagleDeviceSet(xml, item); });
    }

    // Added before the join, so that a message about a failed write comes last.
    m_messages << notes.all();
    return joinSections(
        outputPath, libraryName,
        EagleMessages::text(QT_TRANSLATE_NOOP("EagleMessages", "Eagle: 无法写入完整库：%1"))
            .arg(outputPath),
        {&packages, &symbols, &deviceSets});
}

} // namespace Corvane
