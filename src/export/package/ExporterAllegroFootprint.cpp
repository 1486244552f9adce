#include "export/package/ExporterAllegroFootprint.h"

#include "export/core/IrNumberCheck.h"
#include "export/package/AllegroPackageData.h"
#include "export/package/AllegroSymbolData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace Corvane {

namespace {

const QString kSchema = QStringLiteral("corvane.allegro.import-package.v1");

const QByteArray kGenerator =
    ";; Corvane Allegro Import Package validator\n"
    ";; This file does not write Cadence private databases.\n"
    ";; Validate manifest.json, then use the documented Allegro import flow.\n"
    "procedure(cvnImportPackage(manifestPath)\n"
    "  printf(\"Corvane package: %s\\n\" manifestPath)\n"
    "  printf(\"Use the supported Allegro environment to generate .dra/.psm/.pad.\\n\")\n"
    ")\n";

// The frame of the footprint data, stated in both READMEs.
#define CORVANE_ALLEGRO_FRAME_LINE                                                                 \
    "Footprint coordinates are millimetres relative to each footprint's origin (the centre of "    \
    "its bounds), x to the right and y growing downward.\n"

const QByteArray kFootprintReadme =
    "# Allegro Import Package\n"
    "\n"
    "This package contains normalized footprint data. It does not contain native Cadence "
    "databases.\n" CORVANE_ALLEGRO_FRAME_LINE "\n"
    "1. Validate manifest.json and configure PSMPATH, PADPATH and steppath.\n"
    "2. Load generator.il in the supported Cadence Allegro environment.\n"
    "3. Use the target Allegro import procedure to generate .dra, .psm and .pad files.\n"
    "\n"
    "The package was not validated by a locally installed Allegro executable.\n";

const QByteArray kFullReadme =
    "# Allegro semantic symbol and PCB package\n"
    "\n"
    "This package contains normalized symbol, footprint, pin-to-pad, and STEP data.\n"
    "It does not contain native Cadence schematic or PCB databases.\n" CORVANE_ALLEGRO_FRAME_LINE;

#undef CORVANE_ALLEGRO_FRAME_LINE

bool isMissing(const SymbolIr &s)
{
    return s.name.isEmpty() && s.pins.isEmpty() && s.rectangles.isEmpty() && s.circles.isEmpty() &&
           s.arcs.isEmpty() && s.ellipses.isEmpty() && s.pies.isEmpty() &&
           s.ellipticalArcs.isEmpty() && s.polylines.isEmpty() && s.polygons.isEmpty() &&
           s.paths.isEmpty() && s.beziers.isEmpty() && s.ieeeSymbols.isEmpty() &&
           s.texts.isEmpty() && s.textFrames.isEmpty() && s.images.isEmpty();
}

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
    const QList<AllegroSymbolEntry> *symbols = nullptr;
    const QList<AllegroComponentLink> *components = nullptr;
};

QByteArray contentDigest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// "manifest.json", written as it is made: a library of many parts never holds its text whole.
bool writeManifest(const QString &path, const ManifestContent &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    AllegroJsonWriter json(&file);
    json.beginObject();
    json.member(QLatin1String("allegro_version"), QStringLiteral("未锁定，请使用目标环境验证"));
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
    const bool sent = json.finish() && file.flush();
    file.close();
    return sent && file.error() == QFileDevice::NoError;
}

// The footprint packages, their padstacks, shapes and STEP models, into the package folder
// `outputPath` (made first); `entries` gets one entry per package written.
bool writeFootprintPackages(const QList<FootprintIr> &footprints, const QString &outputPath,
                            bool embed3D, QList<PackageEntry> &entries, QStringList &messages)
{
    if (footprints.isEmpty()) {
        messages << QStringLiteral("Allegro: 没有可导出的封装");
        return false;
    }
    if (!QDir().mkpath(outputPath)) {
        messages << QStringLiteral("Allegro: 无法创建 Import Package 目录 %1").arg(outputPath);
        return false;
    }
    const QDir package(outputPath);
    for (const char *folder : {"normalized-data", "padstacks", "shapes", "models"}) {
        if (!package.mkpath(QLatin1String(folder))) {
            messages << QStringLiteral("Allegro: 无法创建 Import Package 子目录");
            return false;
        }
    }

    // Components often share a footprint: the same package is written once, and a second
    // footprint of the name must have the same data. The data of a name that comes back is
    // known by its digest, kept in memory; a name used once needs none.
    QHash<QString, int> uses;
    for (const FootprintIr &footprint : footprints)
        ++uses[sanitizeAllegroName(footprint.name, QStringLiteral("footprint"))];
    QHash<QString, QByteArray> written; // name -> digest of its data, empty when used once
    QSet<QString> padstacks;
    for (const FootprintIr &footprint : footprints) {
        AllegroPackage record;
        if (!normalizeAllegroPackage(footprint, record, messages))
            return false;
        if (!embed3D) {
            record.stepModels.clear();
            record.stepTransforms.clear();
        }
        const QByteArray data = allegroPackageDocument(record);
        const auto known = written.constFind(record.name);
        if (known != written.cend()) {
            if (*known == contentDigest(data))
                continue;
            messages << QStringLiteral("Allegro: 封装名称冲突，清理后仍为 %1").arg(record.name);
            return false;
        }
        written.insert(record.name,
                       uses.value(record.name) > 1 ? contentDigest(data) : QByteArray());
        const QString dataPath = package.filePath("normalized-data/" + record.name + ".json");
        if (!writeBytesToFile(dataPath, data)) {
            messages << QStringLiteral("Allegro: 无法写入规范化封装数据 %1").arg(dataPath);
            return false;
        }
        for (const AllegroPadstack &padstack : std::as_const(record.padstacks)) {
            if (padstacks.contains(padstack.name))
                continue;
            padstacks.insert(padstack.name);
            if (!writeBytesToFile(package.filePath("padstacks/" + padstack.name + ".json"),
                                  allegroPadstackDocument(padstack))) {
                messages << QStringLiteral("Allegro: 无法写入 Padstack %1").arg(padstack.name);
                return false;
            }
            if (padstack.shape == IrPadShape::RoundRect || padstack.shape == IrPadShape::Polygon ||
                padstack.shape == IrPadShape::Trapezoid) {
                if (!writeBytesToFile(package.filePath("shapes/" + padstack.name + ".json"),
                                      allegroShapeDocument(padstack))) {
                    messages
                        << QStringLiteral("Allegro: 无法写入 Shape 依赖 %1").arg(padstack.name);
                    return false;
                }
            }
        }
        qsizetype next = 0;
        for (const Model3DIr &model : footprint.models) {
            if (!embed3D || next >= record.stepModels.size())
                break;
            if (model.stepData.isEmpty())
                continue;
            const QString path =
                package.filePath("models/" + record.name + '_' + record.stepModels.at(next++));
            if (!writeBytesToFile(path, model.stepData)) {
                messages << QStringLiteral("Allegro: 无法写入 STEP 模型 %1").arg(path);
                return false;
            }
        }
        entries.append(PackageEntry{record.name, int(record.padstacks.size()),
                                    int(record.pins.size()), int(record.stepModels.size())});
    }
    return true;
}

} // namespace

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
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Allegro"), footprints);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return false;
    }
    ManifestContent manifest;
    if (!writeFootprintPackages(footprints, outputPath, embed3D, manifest.packages, m_messages))
        return false;
    manifest.libraryName = libraryName;
    manifest.description = libraryDescription;
    manifest.keywords = keywords;
    manifest.target = QStringLiteral("Allegro PCB Footprint");
    manifest.requiredDirectories = QStringList{"normalized-data", "padstacks", "shapes", "models"};
    const QDir package(outputPath);
    if (!writeManifest(package.filePath("manifest.json"), manifest)) {
        m_messages << QStringLiteral("Allegro: 无法写入 manifest.json");
        return false;
    }
    if (!writeBytesToFile(package.filePath("generator.il"), kGenerator) ||
        !writeBytesToFile(package.filePath("README_ALLEGRO.md"), kFootprintReadme)) {
        m_messages << QStringLiteral("Allegro: 无法写入 Import Package 使用说明");
        return false;
    }
    return true;
}

bool ExporterAllegroFootprint::exportSymbolLibrary(const QList<SymbolIr> &symbols,
                                                   const QString &libraryName,
                                                   const QString &outputPath, bool appendMode,
                                                   bool updateMode,
                                                   const QString &libraryDescription)
{
    Q_UNUSED(libraryDescription)
    if (appendMode || updateMode) {
        m_messages =
            QStringList{QStringLiteral("Allegro 符号 Import Package 暂不支持追加或更新模式")};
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
    Q_UNUSED(modelPath)
    if (items.isEmpty()) {
        m_messages = QStringList{QStringLiteral("Allegro: 没有可导出的完整组件")};
        return false;
    }
    if (const QString refusal = nonFiniteItemRefusal(QStringLiteral("Allegro"), items);
        !refusal.isEmpty()) {
        m_messages = QStringList{refusal};
        return false;
    }
    m_messages.clear();
    QList<FootprintIr> footprints;
    QList<SymbolIr> symbols;
    footprints.reserve(items.size());
    symbols.reserve(items.size());
    for (const LibraryExportItem &item : items) {
        if (isMissing(item.symbol) || isMissing(item.footprint)) {
            m_messages =
                QStringList{QStringLiteral("Allegro: 组件 %1 缺少符号或封装，无法建立完整关联")
                                .arg(item.lcscId)};
            return false;
        }
        footprints << item.footprint;
        symbols << item.symbol;
    }
    ManifestContent manifest;
    if (!writeFootprintPackages(footprints, outputPath, embedModels, manifest.packages, m_messages))
        return false;
    footprints.clear();
    QList<AllegroSymbolEntry> symbolEntries;
    if (!writeAllegroSymbols(symbols, outputPath, symbolEntries, m_messages))
        return false;
    symbols.clear();
    QList<AllegroComponentLink> components;
    if (!buildAllegroPinToPad(items, components, m_messages))
        return false;

    manifest.libraryName = libraryName;
    manifest.target = QStringLiteral("Allegro semantic symbol and PCB package");
    manifest.requiredDirectories =
        QStringList{"normalized-data", "padstacks", "shapes", "models", "symbols"};
    manifest.symbols = &symbolEntries;
    manifest.components = &components;
    const QDir package(outputPath);
    if (!writeManifest(package.filePath("manifest.json"), manifest)) {
        m_messages << QStringLiteral("Allegro: 无法写入 manifest.json");
        return false;
    }
    if (!writeBytesToFile(package.filePath("generator.il"), kGenerator) ||
        !writeBytesToFile(package.filePath("README_ALLEGRO.md"), kFullReadme)) {
        m_messages << QStringLiteral("Allegro: 无法写入 Import Package 使用说明");
        return false;
    }
    return true;
}

} // namespace Corvane
