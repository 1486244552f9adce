#include "export/package/ExporterAllegroFootprint.h"

#include "export/core/IrNumberCheck.h"
#include "export/package/AllegroPackageData.h"
#include "export/package/AllegroSymbolData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QSet>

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
    if (footprints.isEmpty()) {
        m_messages << QStringLiteral("Allegro: 没有可导出的封装");
        return false;
    }
    if (!QDir().mkpath(outputPath)) {
        m_messages << QStringLiteral("Allegro: 无法创建 Import Package 目录 %1").arg(outputPath);
        return false;
    }
    const QDir package(outputPath);
    for (const char *folder : {"normalized-data", "padstacks", "shapes", "models"}) {
        if (!package.mkpath(QLatin1String(folder))) {
            m_messages << QStringLiteral("Allegro: 无法创建 Import Package 子目录");
            return false;
        }
    }

    // The names of the packages written. A shared footprint is told from a name clash by the
    // file already written, read back only then: a large library's data is not kept in memory.
    QSet<QString> written;
    QSet<QString> padstacks;
    QJsonArray entries;
    for (const FootprintIr &footprint : footprints) {
        AllegroPackage record;
        if (!normalizeAllegroPackage(footprint, record, m_messages))
            return false;
        if (!embed3D) {
            record.stepModels.clear();
            record.stepTransforms = QJsonArray();
        }
        const QByteArray data =
            QJsonDocument(allegroPackageJson(record)).toJson(QJsonDocument::Indented);
        const QString dataPath = package.filePath("normalized-data/" + record.name + ".json");
        if (written.contains(record.name)) {
            // Components often share a footprint: the same package is written once.
            QFile known(dataPath);
            if (known.open(QIODevice::ReadOnly) && known.size() == data.size() &&
                known.readAll() == data)
                continue;
            m_messages << QStringLiteral("Allegro: 封装名称冲突，清理后仍为 %1").arg(record.name);
            return false;
        }
        written.insert(record.name);
        if (!writeBytesToFile(dataPath, data)) {
            m_messages << QStringLiteral("Allegro: 无法写入规范化封装数据 %1").arg(dataPath);
            return false;
        }
        for (const AllegroPadstack &padstack : std::as_const(record.padstacks)) {
            if (padstacks.contains(padstack.name))
                continue;
            padstacks.insert(padstack.name);
            if (!writeJsonFile(package.filePath("padstacks/" + padstack.name + ".json"),
                               allegroPadstackJson(padstack))) {
                m_messages << QStringLiteral("Allegro: 无法写入 Padstack %1").arg(padstack.name);
                return false;
            }
            if (padstack.shape == IrPadShape::RoundRect || padstack.shape == IrPadShape::Polygon ||
                padstack.shape == IrPadShape::Trapezoid) {
                const QJsonObject shape{{"padstack", padstack.name},
                                        {"points_mm", allegroPointsJson(padstack.polygon)},
                                        {"shape", allegroShapeName(padstack.shape)}};
                if (!writeJsonFile(package.filePath("shapes/" + padstack.name + ".json"), shape)) {
                    m_messages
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
                m_messages << QStringLiteral("Allegro: 无法写入 STEP 模型 %1").arg(path);
                return false;
            }
        }
        entries.append(QJsonObject{{"name", record.name},
                                   {"normalized_data", "normalized-data/" + record.name + ".json"},
                                   {"padstack_count", int(record.padstacks.size())},
                                   {"pin_count", int(record.pins.size())},
                                   {"step_count", int(record.stepModels.size())}});
    }

    const QJsonObject manifest{
        {"allegro_version", QStringLiteral("未锁定，请使用目标环境验证")},
        {"description", libraryDescription},
        {"entrypoint", "generator.il"},
        {"generation_mode", "import-package"},
        {"keywords", keywords},
        {"library_name", sanitizeAllegroName(libraryName, QStringLiteral("Corvane"))},
        {"native_database_generated", false},
        {"native_outputs", QJsonArray{".dra", ".psm", ".pad"}},
        {"packages", entries},
        {"required_directories", QJsonArray{"normalized-data", "padstacks", "shapes", "models"}},
        {"schema", kSchema},
        {"target", "Allegro PCB Footprint"}};
    if (!writeJsonFile(package.filePath("manifest.json"), manifest)) {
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
    if (items.isEmpty()) {
        m_messages = QStringList{QStringLiteral("Allegro: 没有可导出的完整组件")};
        return false;
    }
    if (const QString refusal = nonFiniteItemRefusal(QStringLiteral("Allegro"), items);
        !refusal.isEmpty()) {
        m_messages = QStringList{refusal};
        return false;
    }
    QList<FootprintIr> footprints;
    QList<SymbolIr> symbols;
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
    if (!exportFootprintLibrary(footprints, libraryName, outputPath, false, embedModels, QString(),
                                QString(), false, modelPath))
        return false;
    QJsonArray symbolEntries;
    if (!writeAllegroSymbols(symbols, outputPath, symbolEntries, m_messages))
        return false;

    const QDir package(outputPath);
    QFile file(package.filePath("manifest.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        m_messages << QStringLiteral("Allegro: 无法读取已生成的 manifest.json");
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        m_messages << QStringLiteral("Allegro: 已生成的 manifest.json 无法解析");
        return false;
    }
    QJsonObject manifest = document.object();
    manifest.insert("target", "Allegro semantic symbol and PCB package");
    manifest.insert("symbols", symbolEntries);
    QJsonArray components;
    if (!buildAllegroPinToPad(items, components, m_messages))
        return false;
    manifest.insert("components", components);
    manifest.insert("required_directories",
                    QJsonArray{"normalized-data", "padstacks", "shapes", "models", "symbols"});
    if (!writeJsonFile(package.filePath("manifest.json"), manifest) ||
        !writeBytesToFile(package.filePath("README_ALLEGRO.md"), kFullReadme)) {
        m_messages << QStringLiteral("Allegro: 无法更新包含符号关联的 Import Package 文件");
        return false;
    }
    return true;
}

} // namespace Corvane
