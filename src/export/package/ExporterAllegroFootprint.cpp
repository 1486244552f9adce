/*
 * Builds an Allegro import package: a folder of JSON data, STEP files, a manifest, a script and a
 * README. FootprintPackages writes the footprints one by one and keeps a short entry for each
 * distinct one; the exporter moves these entries into a ManifestContent, which writeManifest turns
 * into manifest.json. The manifest, script and README come last, because the manifest needs the
 * entries of the whole run. FootprintPackages must be opened before its first add, and a false
 * from either call ends the export. A symbol-only export is handed to writeAllegroSymbolPackage
 * instead. Notes and refusals gather in m_messages, which FootprintPackages holds by reference.
 */
#include "export/package/ExporterAllegroFootprint.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/IrNumberCheck.h"
#include "export/package/AllegroPackageData.h"
#include "export/package/AllegroSymbolData.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderMaker.h"
#include "utils/RegularFileRead.h"
#include "utils/UnshownText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

namespace Corvane {

namespace {

const QString kSchema = QStringLiteral("corvane.allegro.import-package.v1");

// The script prints the manifest path it is given and a hint, and builds nothing itself. Footprint
// and full packages get the same bytes under the name "generator.il", which writeManifest also
// states as the entrypoint, so a new file name has to be changed in both places.
const QByteArray kAllegroGenerator = CORVANE_FOR_DATA(
    ";; Corvane Allegro Import Package validator\n"
    ";; This file does not write Cadence private databases.\n"
    ";; Validate manifest.json, then use the documented Allegro import flow.\n"
    "procedure(cvnImportPackage(manifestPath)\n"
    "  printf(\"Corvane package: %s\\n\" manifestPath)\n"
    "  printf(\"Use the supported Allegro environment to generate .dra/.psm/.pad.\\n\")\n"
    ")\n");

// The frame of the footprint data, stated in both READMEs.
#define CORVANE_ALLEGRO_FRAME_LINE                                                                 \
    CORVANE_FOR_DATA("Footprint coordinates are millimetres relative to each footprint's origin "  \
                     "(the centre of "                                                             \
                     "its bounds), x to the right and y growing downward.\n")

const QByteArray kFootprintReadme = CORVANE_FOR_DATA(
    "# Allegro Import Package\n"
    "\n"
    "This package contains normalized footprint data. It does not contain native Cadence "
    "databases.\n" CORVANE_ALLEGRO_FRAME_LINE "\n"
    "1. Validate manifest.json and configure PSMPATH, PADPATH and steppath.\n"
    "2. Load generator.il in the supported Cadence Allegro environment.\n"
    "3. Use the target Allegro import procedure to generate .dra, .psm and .pad files.\n"
    "\n"
    "The package was not validated by a locally installed Allegro executable.\n");

const QByteArray kFullReadme = CORVANE_FOR_DATA(
    "# Allegro semantic symbol and PCB package\n"
    "\n"
    "This package contains normalized symbol, footprint, pin-to-pad, and STEP data.\n"
    "It does not contain native Cadence schematic or PCB databases.\n" CORVANE_ALLEGRO_FRAME_LINE);

#undef CORVANE_ALLEGRO_FRAME_LINE

// True for a symbol with neither a name nor a single drawn item, as a default-made one is. A name
// alone or one pin alone is enough to count as present, so this tells an absent symbol from a poor
// one and does not judge its quality.
bool isMissing(const SymbolIr &s)
{
    return s.name.isEmpty() && s.pins.isEmpty() && s.rectangles.isEmpty() && s.circles.isEmpty() &&
           s.arcs.isEmpty() && s.ellipses.isEmpty() && s.pies.isEmpty() &&
           s.ellipticalArcs.isEmpty() && s.polylines.isEmpty() && s.polygons.isEmpty() &&
           s.paths.isEmpty() && s.beziers.isEmpty() && s.ieeeSymbols.isEmpty() &&
           s.texts.isEmpty() && s.textFrames.isEmpty() && s.images.isEmpty();
}

// The same test for a footprint. Its 3D models are not asked, so a footprint that carries nothing
// but a model still counts as missing.
bool isMissing(const FootprintIr &f)
{
    return f.name.isEmpty() && f.pads.isEmpty() && f.tracks.isEmpty() && f.holes.isEmpty() &&
           f.circles.isEmpty() && f.rectangles.isEmpty() && f.arcs.isEmpty() && f.texts.isEmpty() &&
           f.solidRegions.isEmpty() && f.outlines.isEmpty();
}

// The manifest's entry of one footprint package.
struct PackageEntry
{
    QString name;
    int padstackCount = 0;
    int pinCount = 0;
    // Counts the model names left in the record, so it is 0 when models are switched off, whatever
    // the footprint carries.
    int stepCount = 0;
};

// What the manifest says beyond the packages: the symbols and components of a full package.
struct ManifestContent
{
    QString libraryName;
    QString description;
    QString keywords;
    QString target;
    QStringList requiredDirectories;
    QList<PackageEntry> packages;
    // Borrowed, not owned: the lists must live until writeManifest returns. Null leaves the member
    // out of the manifest, as in a footprint package, while a list that is set but empty still
    // gets its key.
    const QList<AllegroSymbolEntry> *symbols = nullptr;
    const QList<AllegroComponentLink> *components = nullptr;
};

// "manifest.json", written as it is made: a library of many parts never holds its text whole.
bool writeManifest(const QString &path, const ManifestContent &content, QString &reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reason = CheckedFileWrite::whyNotOpened(file);
        return false;
    }
    AllegroJsonWriter json(&file);
    json.beginObject();
    json.member(QLatin1String("allegro_version"),
                CORVANE_FOR_DATA(QStringLiteral("未锁定，请使用目标环境验证")));
    if (content.components) {
        json.key(QLatin1String("components"));
        writeAllegroComponentsJson(json, *content.components);
    }
    json.member(QLatin1String("description"), content.description);
    json.member(QLatin1String("entrypoint"), QLatin1String("generator.il"));
    json.member(QLatin1String("generation_mode"), QLatin1String("import-package"));
    json.member(QLatin1String("keywords"), content.keywords);
    json.member(QLatin1String("library_name"),
                sanitizeAllegroName(content.libraryName, QStringLiteral("Corvane")));
    json.member(QLatin1String("native_database_generated"), false);
    json.member(QLatin1String("native_outputs"), QStringList{".dra", ".psm", ".pad"});
    json.key(QLatin1String("packages"));
    json.beginArray();
    for (const PackageEntry &entry : content.packages) {
        json.beginObject();
        json.member(QLatin1String("name"), entry.name);
        // A path relative to the package folder, so the folder can be moved as a whole. It must
        // match the name FootprintPackages::add writes to: entry "R0603" gives
        // "normalized-data/R0603.json".
        json.member(QLatin1String("normalized_data"),
                    QStringLiteral("normalized-data/") + entry.name + QStringLiteral(".json"));
        json.member(QLatin1String("padstack_count"), entry.padstackCount);
        json.member(QLatin1String("pin_count"), entry.pinCount);
        json.member(QLatin1String("step_count"), entry.stepCount);
        json.endObject();
    }
    json.endArray();
    json.member(QLatin1String("required_directories"), content.requiredDirectories);
    json.member(QLatin1String("schema"), kSchema);
    if (content.symbols) {
        json.key(QLatin1String("symbols"));
        writeAllegroSymbolEntriesJson(json, *content.symbols);
    }
    json.member(QLatin1String("target"), content.target);
    json.endObject();
    // The single writes above are not tested; an error in them has to show here, when the writer
    // finishes and the file's buffer is pushed out.
    const bool sent = json.finish() && file.flush();
    // The reason is asked before the close forgets it.
    reason = sent ? QString() : CheckedFileWrite::reasonOf(file);
    file.close();
    // Closing can fail as well, so the error is read again after it. `sent` still has to be
    // tested, because a close that succeeds resets the error of an earlier write.
    if (sent && file.error() == QFileDevice::NoError)
        return true;
    // Still empty when the writing went well and just the close failed; a reason found before the
    // close is kept.
    if (reason.isEmpty())
        reason = CheckedFileWrite::reasonOf(file);
    return false;
}

// Writes the footprint packages of a library, one footprint at a time, with their padstacks,
// shapes and STEP models, into the package folder; `entries` gets one entry per package.
class FootprintPackages
{
public:
    // Touches no disk: the folders are made by open(), so a caller may construct this early and
    // still refuse a library without leaving anything behind. `messages` must outlive the object.
    FootprintPackages(const QString &outputPath, bool embed3D, QStringList &messages)
        : m_outputPath(outputPath)
        , m_package(outputPath)
        , m_embed3D(embed3D)
        , m_messages(messages)
        , m_seed(QRandomGenerator::system()->generate64())
    {}

    // Makes the package folder and its sub-folders.
    bool open()
    {
        QString reason;
        if (!FolderMaker::make(m_outputPath, &reason)) {
            m_messages << CheckedFileWrite::withReason(
                AllegroMessages::text(QT_TRANSLATE_NOOP("AllegroMessages",
                                                        "Allegro: 无法创建 Import Package 目录 %1"))
                    .arg(m_outputPath),
                reason);
            return false;
        }
        // add() writes into these folders without making them, so they are all made here, even
        // "models" when no model will be written. The same four names are listed as
        // required_directories in both manifests; change them together.
        for (const char *name : {"normalized-data", "padstacks", "shapes", "models"}) {
            const QString folder = m_package.filePath(QLatin1String(name));
            if (!FolderMaker::make(folder, &reason)) {
                m_messages << CheckedFileWrite::withReason(
                    AllegroMessages::text(
                        QT_TRANSLATE_NOOP("AllegroMessages",
                                          "Allegro: 无法创建 Import Package 子目录 %1"))
                        .arg(folder),
                    reason);
                return false;
            }
        }
        return true;
    }

    // Writes one footprint and everything it depends on. It returns true also for a repeat of a
    // package already written, and false after a message has been left. After a false the object
    // must not be used further: names are noted before their files are written, so a failed
    // package would pass for a known one.
    bool add(const FootprintIr &footprint)
    {
        AllegroPackage record;
        if (!normalizeAllegroPackage(footprint, record, m_messages))
            return false;
        // Done before the document is built and the counts are taken, so that both describe a
        // package without models. It also leaves the model loop below with no names to write.
        if (!m_embed3D) {
            record.stepModels.clear();
            record.stepTransforms.clear();
        }
        const QByteArray data = allegroPackageDocument(record);
        const QString dataPath = m_package.filePath("normalized-data/" + record.name + ".json");
        // Components often share a footprint: the same package is written once, and a second
        // footprint of the name must have the same data. The size and a keyed hash of each
        // package, kept in memory, tell a different one at once; data that matches them is
        // compared with the file, which only a name that comes back costs.
        const Fingerprint fingerprint{data.size(),
                                      qHashBits(data.constData(), data.size(), m_seed)};
        const auto known = m_written.constFind(record.name);
        if (known != m_written.cend()) {
            // The cheap test comes first, so a package of another size or hash is refused without
            // reading the file. A true repeat returns before anything is written or appended: two
            // components on the same "R0603" give one data file and one manifest entry. A file
            // that can't be read back counts as different and ends in the refusal below.
            if (*known == fingerprint && sameFileContent(dataPath, data))
                return true;
            m_messages << AllegroMessages::text(
                              QT_TRANSLATE_NOOP("AllegroMessages",
                                                "Allegro: 封装名称冲突，清理后仍为 %1"))
                              .arg(record.name);
            return false;
        }
        m_written.insert(record.name, fingerprint);
        QString reason;
        if (!writeBytesToFile(dataPath, data, &reason)) {
            m_messages << CheckedFileWrite::withReason(
                AllegroMessages::text(
                    QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入规范化封装数据 %1"))
                    .arg(dataPath),
                reason);
            return false;
        }
        // Padstacks are shared by name across the packages of this object. If two footprints both
        // use padstack "P", the first writes "padstacks/P.json" and the second skips it, yet the
        // padstack_count of each includes it.
        for (const AllegroPadstack &padstack : std::as_const(record.padstacks)) {
            if (m_padstacks.contains(padstack.name))
                continue;
            m_padstacks.insert(padstack.name);
            if (!writeBytesToFile(m_package.filePath("padstacks/" + padstack.name + ".json"),
                                  allegroPadstackDocument(padstack), &reason)) {
                m_messages << CheckedFileWrite::withReason(
                    AllegroMessages::text(
                        QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入 Padstack %1"))
                        .arg(padstack.name),
                    reason);
                return false;
            }
            // These three shapes need a second file besides the padstack, under the same stem: a
            // polygon padstack "P" gives "padstacks/P.json" and "shapes/P.json". Other shapes get
            // the padstack file alone. Being inside the loop, this is also done once per padstack
            // name.
            if (padstack.shape == IrPadShape::RoundRect || padstack.shape == IrPadShape::Polygon ||
                padstack.shape == IrPadShape::Trapezoid) {
                if (!writeBytesToFile(m_package.filePath("shapes/" + padstack.name + ".json"),
                                      allegroShapeDocument(padstack), &reason)) {
                    m_messages << CheckedFileWrite::withReason(
                        AllegroMessages::text(
                            QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入 Shape 依赖 %1"))
                            .arg(padstack.name),
                        reason);
                    return false;
                }
            }
        }
        // Pairs the models that carry STEP data with the names in record.stepModels, in order.
        // `next` moves on just for a model with data: with models A, B, C where B is empty and
        // names a, c, A is written as a, B uses up no name and C becomes c. The names must
        // therefore stand in the order of the models with data.
        qsizetype next = 0;
        for (const Model3DIr &model : footprint.models) {
            // Keeps at(next++) below within the list when there are more models with data than
            // names.
            if (!m_embed3D || next >= record.stepModels.size())
                break;
            if (model.stepData.isEmpty())
                continue;
            // The package name in front keeps models of different packages apart: "b.step" used by
            // "R1" and "R2" becomes "R1_b.step" and "R2_b.step".
            const QString path =
                m_package.filePath("models/" + record.name + '_' + record.stepModels.at(next++));
            if (!writeBytesToFile(path, model.stepData, &reason)) {
                m_messages << CheckedFileWrite::withReason(
                    AllegroMessages::text(
                        QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入 STEP 模型 %1"))
                        .arg(path),
                    reason);
                return false;
            }
        }
        // Appended last, so the manifest lists just the packages whose files were all written.
        entries.append(PackageEntry{record.name, int(record.padstacks.size()),
                                    int(record.pins.size()), int(record.stepModels.size())});
        return true;
    }

    // In the order in which the names first came. The exporter moves the list out once the last
    // footprint is added.
    QList<PackageEntry> entries;

private:
    using Fingerprint = std::pair<qsizetype, size_t>;

    // The size limit is the length of `data`, which is enough to decide: a file that has grown or
    // shrunk can't be equal. A failed read gives false, not an error of its own.
    static bool sameFileContent(const QString &path, const QByteArray &data)
    {
        // Read without a wait, and no further than the data: a FIFO there is no such file.
        const RegularFileRead file =
            RegularFileRead::whole(path, data.size(), RegularFileRead::Links::Follow);
        return file.ok() && file.bytes == data;
    }

    QString m_outputPath;
    // The same folder as m_outputPath, kept as a QDir to build the paths of the files in it.
    QDir m_package;
    bool m_embed3D = false;
    // The exporter's own list. The exporter may assign a new list to it during a run; the
    // reference then sees the new content.
    QStringList &m_messages;
    // Drawn once per object, so the hashes in m_written can be compared with each other but mean
    // nothing outside this object.
    size_t m_seed = 0;
    QHash<QString, Fingerprint> m_written;
    QSet<QString> m_padstacks;
};

} // namespace

// A library of one. The library name is the file name up to its first dot, so "out/R0603.v2" gives
// "R0603", while the whole path stays the output folder. The one `true` in the call is exportStep:
// the footprint's STEP data is written along with it.
bool ExporterAllegroFootprint::exportFootprint(const FootprintIr &footprint,
                                               const QString &filePath, const QString &model3DPath)
{
    Q_UNUSED(model3DPath)
    const QString name = QFileInfo(filePath).fileName().section(QLatin1Char('.'), 0, 0);
    return exportFootprintLibrary({footprint}, name, filePath, false, true, QString(), QString(),
                                  false, QString());
}

bool ExporterAllegroFootprint::exportFootprintLibrary(
    const QList<FootprintIr> &footprints, const QString &libraryName, const QString &outputPath,
    bool exportWrl, bool exportStep, const QString &libraryDescription, const QString &keywords,
    bool absoluteModelPaths, const QString &modelBaseDir)
{
    Q_UNUSED(exportWrl)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    const bool embed3D = exportStep;
    m_messages.clear();
    // The whole list is tested before the folder is made, so a number that isn't finite, even in
    // the last footprint, leaves the disk untouched. A refusal by add() comes later and leaves a
    // partial package.
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Allegro"), footprints);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return false;
    }
    if (footprints.isEmpty()) {
        m_messages << AllegroMessages::text(
            QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 没有可导出的封装"));
        return false;
    }
    FootprintPackages packages(outputPath, embed3D, m_messages);
    if (!packages.open())
        return false;
    for (const FootprintIr &footprint : footprints) {
        if (!packages.add(footprint))
            return false;
    }
    ManifestContent manifest;
    // Nothing reads the entries in `packages` afterwards. The list can be shorter than
    // `footprints`, since repeats share an entry.
    manifest.packages = std::move(packages.entries);
    manifest.libraryName = libraryName;
    manifest.description = libraryDescription;
    manifest.keywords = keywords;
    manifest.target = CORVANE_FOR_DATA(QStringLiteral("Allegro PCB Footprint"));
    manifest.requiredDirectories = QStringList{"normalized-data", "padstacks", "shapes", "models"};
    const QDir package(outputPath);
    QString reason;
    if (!writeManifest(package.filePath("manifest.json"), manifest, reason)) {
        m_messages << CheckedFileWrite::withReason(
            AllegroMessages::text(
                QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入 manifest.json")),
            reason);
        return false;
    }
    // The first failure stops the chain and sets `reason`; both files share one message, so the
    // reason is what tells them apart.
    if (!writeBytesToFile(package.filePath("generator.il"), kAllegroGenerator, &reason) ||
        !writeBytesToFile(package.filePath("README_ALLEGRO.md"), kFootprintReadme, &reason)) {
        m_messages << CheckedFileWrite::withReason(
            AllegroMessages::text(
                QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入 Import Package 使用说明")),
            reason);
        return false;
    }
    return true;
}

// The modes are refused before the symbols are looked at. Either refusal replaces the messages of
// an earlier run.
bool ExporterAllegroFootprint::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                                   const QString &libraryName,
                                                   const QString &outputPath, bool appendMode,
                                                   bool updateMode,
                                                   const QString &libraryDescription)
{
    Q_UNUSED(libraryDescription)
    if (appendMode || updateMode) {
        m_messages = QStringList{AllegroMessages::text(QT_TRANSLATE_NOOP(
            "AllegroMessages", "Allegro 符号 Import Package 暂不支持追加或更新模式"))};
        return false;
    }
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("Allegro"), symbols);
        !refusal.isEmpty()) {
        m_messages = QStringList{refusal};
        return false;
    }
    return writeAllegroSymbolPackage(symbols, libraryName, outputPath, m_messages);
}

bool ExporterAllegroFootprint::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    return exportSymbolLibrary({symbol}, symbol.name, filePath, false, false, QString());
}

bool ExporterAllegroFootprint::exportFullLibrary(const QList<LibraryExportItem> &items,
                                                 const QString &libraryName,
                                                 const QString &outputPath, bool embedModels,
                                                 const QString &modelPath)
{
    // The lambda borrows `items` and hands out a copy of one item per call. It is used just during
    // this call, so the reference stays valid.
    return exportFullLibraryFrom(
        items.size(), [&items](qsizetype i) { return items.at(i); }, libraryName, outputPath,
        embedModels, modelPath);
}

bool ExporterAllegroFootprint::exportFullLibraryFrom(
    qsizetype count, const std::function<LibraryExportItem(qsizetype)> &itemAt,
    const QString &libraryName, const QString &outputPath, bool embedModels,
    const QString &modelPath)
{
    Q_UNUSED(modelPath)
    m_messages.clear();
    if (count == 0) {
        m_messages << AllegroMessages::text(
            QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 没有可导出的完整组件"));
        return false;
    }
    FootprintPackages packages(outputPath, embedModels, m_messages);
    const QDir package(outputPath);
    // Each component is written whole (footprint, symbol, link) before the next is made; what
    // the manifest needs of it is kept in a few short entries. The folders are made once the
    // first component is known to be complete: a package refused on its first part writes
    // nothing; one refused later is left partial, as any failed export.
    bool opened = false;
    QSet<QString> stems;
    QList<AllegroSymbolEntry> symbolEntries;
    QList<AllegroComponentLink> components;
    for (qsizetype i = 0; i < count; ++i) {
        // Lives for one round of the loop, so the data of one component, STEP bytes included, is
        // let go before the next is fetched.
        const LibraryExportItem item = itemAt(i);
        // The message replaces what earlier components left in the list, so the refusal stands
        // alone. The same holds for the missing-part refusal below.
        if (const QString refusal = nonFiniteItemRefusal(QStringLiteral("Allegro"), {item});
            !refusal.isEmpty()) {
            m_messages = QStringList{refusal};
            return false;
        }
        // Both halves are needed, since the pin-to-pad link joins the pins of one to the pads of
        // the other.
        if (isMissing(item.symbol) || isMissing(item.footprint)) {
            m_messages = QStringList{
                AllegroMessages::text(
                    QT_TRANSLATE_NOOP("AllegroMessages",
                                      "Allegro: 组件 %1 缺少符号或封装，无法建立完整关联"))
                    .arg(item.lcscId)};
            return false;
        }
        if (!opened) {
            if (!packages.open())
                return false;
            if (!makeAllegroSymbolFolder(package, m_messages))
                return false;
            opened = true;
        }
        // The chain stops at the first failure, and each callee gets m_messages to explain itself.
        // `stems`, `symbolEntries` and `components` live outside the loop because each call sees a
        // single component and the manifest needs the sum.
        if (!packages.add(item.footprint) ||
            !writeAllegroSymbol(item.symbol, package, stems, symbolEntries, m_messages) ||
            !buildAllegroPinToPad({item}, components, m_messages))
            return false;
    }

    ManifestContent manifest;
    manifest.packages = std::move(packages.entries);
    manifest.libraryName = libraryName;
    manifest.target = CORVANE_FOR_DATA(QStringLiteral("Allegro semantic symbol and PCB package"));
    manifest.requiredDirectories =
        QStringList{"normalized-data", "padstacks", "shapes", "models", "symbols"};
    // Setting the two pointers is what makes this a full manifest: it gains the "symbols" and
    // "components" members. Both lists are locals of this function and outlive the call below.
    // Description and keywords are not set and are written as empty strings.
    manifest.symbols = &symbolEntries;
    manifest.components = &components;
    QString reason;
    if (!writeManifest(package.filePath("manifest.json"), manifest, reason)) {
        m_messages << CheckedFileWrite::withReason(
            AllegroMessages::text(
                QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入 manifest.json")),
            reason);
        return false;
    }
    if (!writeBytesToFile(package.filePath("generator.il"), kAllegroGenerator, &reason) ||
        !writeBytesToFile(package.filePath("README_ALLEGRO.md"), kFullReadme, &reason)) {
        m_messages << CheckedFileWrite::withReason(
            AllegroMessages::text(
                QT_TRANSLATE_NOOP("AllegroMessages", "Allegro: 无法写入 Import Package 使用说明")),
            reason);
        return false;
    }
    return true;
}

} // namespace Corvane
