#include "export/package/ExporterEagleFootprint.h"

#include "export/core/CadName.h"
#include "export/core/IrNumberCheck.h"
#include "export/package/EagleFormat.h"
#include "export/package/EaglePackageWriter.h"
#include "export/package/EagleSectionWriter.h"
#include "export/package/EagleSymbolWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

namespace Corvane {

namespace {

void writePackages(QXmlStreamWriter &xml, const QList<QByteArray> &packages)
{
    xml.writeStartElement(QStringLiteral("packages"));
    for (const QByteArray &package : packages)
        copyEagleFragment(xml, package);
    xml.writeEndElement();
}

} // namespace

bool ExporterEagleFootprint::collectPackages(const QList<FootprintIr> &footprints,
                                             const QString &clashMessage,
                                             const QStringList &clashArguments,
                                             QList<QByteArray> &packages)
{
    QHash<QString, QByteArray> byName;
    for (qsizetype i = 0; i < footprints.size(); ++i) {
        const FootprintIr &footprint = footprints.at(i);
        const QString name = sanitizeCadName(footprint.name);
        // Without a clash message the package writer reports the empty name itself.
        if (name.isEmpty() && !clashMessage.isEmpty()) {
            m_messages << clashMessage.arg(clashArguments.at(i));
            return false;
        }
        const QByteArray package = eaglePackageXml(footprint, m_messages);
        if (package.isEmpty())
            return false;
        const auto known = byName.constFind(name);
        if (known == byName.cend()) {
            byName.insert(name, package);
            packages << package;
        } else if (known.value() != package) {
            m_messages << clashMessage.arg(clashArguments.at(i));
            return false;
        }
    }
    return true;
}

bool ExporterEagleFootprint::writeLibraryFile(
    const QString &path, const QString &description, const QString &failed,
    const std::function<bool(QXmlStreamWriter &)> &writeContent)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_messages << failed;
        return false;
    }
    QXmlStreamWriter xml(&file);
    writeEagleDocumentStart(xml, description);
    if (!writeContent(xml))
        return false;
    writeEagleDocumentEnd(xml);
    if (!eagleFileComplete(xml, file)) {
        m_messages << failed;
        return false;
    }
    return true;
}

bool ExporterEagleFootprint::writePackageLibrary(const QList<QByteArray> &packages,
                                                 const QString &path, const QString &description)
{
    return writeLibraryFile(path, description, QStringLiteral("Eagle: 无法写入文件 %1").arg(path),
                            [&packages](QXmlStreamWriter &xml) {
                                writePackages(xml, packages);
                                return true;
                            });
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
    QList<QByteArray> packages;
    if (!collectPackages({footprint}, QString(), {footprint.name}, packages))
        return false;
    return writePackageLibrary(packages, filePath, footprint.description);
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
        m_messages << QStringLiteral("Eagle: 没有可导出的封装");
        return false;
    }
    // One footprint at a time into the packages section, joined into the file at the end.
    EagleSectionWriter packages(QStringLiteral("packages"));
    QHash<QString, QByteArray> packageDigests; // sanitized name to digest of its package
    for (qsizetype i = 0; i < count; ++i) {
        const FootprintIr footprint = footprintAt(i);
        if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("Eagle"), footprint);
            !refusal.isEmpty()) {
            m_messages = QStringList{refusal};
            return false;
        }
        if (!addPackage(footprint, QStringLiteral("Eagle: 封装名称清洗后冲突或为空：%1"),
                        footprint.name, packageDigests, packages))
            return false;
    }
    return joinSections(outputPath, libraryDescription,
                        QStringLiteral("Eagle: 无法写入文件 %1").arg(outputPath), {&packages});
}

bool ExporterEagleFootprint::addPackage(const FootprintIr &footprint, const QString &clashMessage,
                                        const QString &clashArgument,
                                        QHash<QString, QByteArray> &digests,
                                        EagleSectionWriter &packages)
{
    const QString name = sanitizeCadName(footprint.name);
    if (name.isEmpty()) {
        m_messages << clashMessage.arg(clashArgument);
        return false;
    }
    const QByteArray package = eaglePackageXml(footprint, m_messages);
    if (package.isEmpty())
        return false;
    const QByteArray digest = QCryptographicHash::hash(package, QCryptographicHash::Sha256);
    const auto known = digests.constFind(name);
    if (known == digests.cend()) {
        digests.insert(name, digest);
        copyEagleFragment(packages.xml(), package);
    } else if (known.value() != digest) {
        m_messages << clashMessage.arg(clashArgument);
        return false;
    }
    return true;
}

bool ExporterEagleFootprint::joinSections(const QString &path, const QString &description,
                                          const QString &failed,
                                          const QList<EagleSectionWriter *> &sections)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_messages << failed;
        return false;
    }
    QXmlStreamWriter xml(&file);
    writeEagleDocumentStart(xml, description);
    bool joined = true;
    for (EagleSectionWriter *section : sections)
        joined = joined && section->finishInto(file);
    writeEagleDocumentEnd(xml);
    if (!joined || !eagleFileComplete(xml, file)) {
        m_messages << failed;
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
        m_messages = QStringList{QStringLiteral("Eagle XML 符号库暂不支持追加或更新模式")};
        return false;
    }
    m_messages.clear();
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("Eagle"), symbols);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return false;
    }
    if (symbols.isEmpty()) {
        m_messages << QStringLiteral("Eagle: 没有可导出的符号");
        return false;
    }
    // Base names clash with base names; part names (the base names among them) with part
    // names, so "A_P2" after a two-part "A" is a part-name clash.
    QSet<QString> baseNames;
    QSet<QString> partNames;
    for (const SymbolIr &symbol : symbols) {
        const QString base = sanitizeCadName(symbol.name);
        if (base.isEmpty() || baseNames.contains(base) || symbol.partCount < 1) {
            m_messages << QStringLiteral("Eagle: 符号名称为空、清洗后冲突或部件数非法：%1")
                              .arg(symbol.name);
            return false;
        }
        for (int part = 0; part < symbol.partCount; ++part) {
            const QString partName = eaglePartSymbolName(base, part);
            if (partNames.contains(partName)) {
                m_messages << QStringLiteral("Eagle: 符号部件名称冲突：%1").arg(partName);
                return false;
            }
            partNames.insert(partName);
        }
        baseNames.insert(base);
    }

    return writeLibraryFile(
        outputPath, libraryName, QStringLiteral("Eagle: 无法写入符号库：%1").arg(outputPath),
        [this, &symbols](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("symbols"));
            for (const SymbolIr &symbol : symbols) {
                const QString base = sanitizeCadName(symbol.name);
                for (int part = 0; part < symbol.partCount; ++part) {
                    if (!writeEagleSymbol(xml, symbol, part, eaglePartSymbolName(base, part),
                                          m_messages))
                        return false;
                }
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
        m_messages << QStringLiteral("Eagle: 没有可导出的完整组件");
        return false;
    }
    // One part at a time: each section is written as the parts come and joined at the end.
    // The messages keep the order of a library written section by section: packages, name
    // tests, symbols, device sets, 3D models.
    EagleSectionWriter packages(QStringLiteral("packages"));
    EagleSectionWriter symbols(QStringLiteral("symbols"));
    EagleSectionWriter deviceSets(QStringLiteral("devicesets"));
    QStringList checkMessages;
    QStringList symbolMessages;
    QStringList deviceSetMessages;
    QStringList modelMessages;
    const auto refuse = [&]() {
        m_messages << checkMessages << symbolMessages << deviceSetMessages << modelMessages;
        return false;
    };
    const QString clash = QStringLiteral("Eagle: 符号或封装名称为空或清洗后冲突：%1");
    QHash<QString, QByteArray> packageDigests; // sanitized name to digest of its package
    QSet<QString> partNames;
    QSet<QString> deviceSetNames;
    for (qsizetype i = 0; i < count; ++i) {
        const LibraryExportItem item = itemAt(i);
        if (const QString refusal = nonFiniteItemRefusal(QStringLiteral("Eagle"), {item});
            !refusal.isEmpty()) {
            m_messages = QStringList{refusal};
            return false;
        }
        if (!addPackage(item.footprint, clash, item.lcscId, packageDigests, packages))
            return refuse();
        if (!checkEagleDeviceSet(item, partNames, deviceSetNames, checkMessages))
            return refuse();
        const QString base = sanitizeCadName(item.symbol.name);
        for (int part = 0; part < item.symbol.partCount; ++part) {
            if (!writeEagleSymbol(symbols.xml(), item.symbol, part, eaglePartSymbolName(base, part),
                                  symbolMessages))
                return refuse();
        }
        if (!writeEagleDeviceSet(deviceSets.xml(), item, deviceSetMessages))
            return refuse();
        if (embedModels && item.model3D.hasModelData())
            modelMessages << QStringLiteral("Eagle: 组件 %1 的 3D 文件由独立 Model3D "
                                            "阶段输出，未写入受管 package3d 关联")
                                 .arg(item.lcscId);
    }

    m_messages << checkMessages << symbolMessages << deviceSetMessages << modelMessages;
    return joinSections(outputPath, libraryName,
                        QStringLiteral("Eagle: 无法写入完整库：%1").arg(outputPath),
                        {&packages, &symbols, &deviceSets});
}

} // namespace Corvane
