#include "export/librepcb/ExporterLibrePcbLibrary.h"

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

bool ExporterLibrePcbLibrary::exportFootprint(const FootprintIr &footprint, const QString &filePath,
                                              const QString &model3DPath)
{
    m_messages.clear();
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("LibrePCB"), footprint);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return refused();
    }
    if (!model3DPath.isEmpty())
        m_messages.append(
            QStringLiteral("LibrePCB: 外部三维模型路径未读取，仅接受 IR 中的模型数据：%1")
                .arg(model3DPath));
    if (!LibrePcbLibraryFiles::prepareLibrary(filePath, footprint.name, footprint.description,
                                              QString(), m_messages))
        return refused();
    return LibrePcbPackageWriter::write(footprint, filePath, true, m_messages) || refused();
}

bool ExporterLibrePcbLibrary::exportFootprintLibrary(
    const QList<FootprintIr> &footprints, const QString &libraryName, const QString &outputPath,
    bool exportWrl, bool exportStep, const QString &libraryDescription, const QString &keywords,
    bool absoluteModelPaths, const QString &modelBaseDir)
{
    m_messages.clear();
    if (const QString refusal = nonFiniteFootprintRefusal(QStringLiteral("LibrePCB"), footprints);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return refused();
    }
    if (exportWrl)
        m_messages.append(
            QStringLiteral("LibrePCB: 优先 VRML 选项不适用于原生库导出，使用 IR 中的模型数据"));
    if (absoluteModelPaths || !modelBaseDir.isEmpty())
        m_messages.append(
            QStringLiteral("LibrePCB: 外部三维模型路径选项不会改变原生库中的内嵌模型路径"));
    qInfo().noquote() << "ExporterLibrePcbLibrary: writing" << footprints.size() << "packages into"
                      << QDir::toNativeSeparators(outputPath);
    if (!LibrePcbLibraryFiles::prepareLibrary(outputPath, libraryName, libraryDescription, keywords,
                                              m_messages))
        return refused();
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
    if (const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("LibrePCB"), symbols);
        !refusal.isEmpty()) {
        m_messages.append(refusal);
        return refused();
    }
    if (appendMode || updateMode) {
        m_messages.append(QStringLiteral("LibrePCB: 原生 .lplib 导出暂不支持追加或更新模式"));
        return refused();
    }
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
    if (!modelPath.isEmpty())
        m_messages.append(
            QStringLiteral("LibrePCB: 外部三维模型目录不会被扫描，仅导出 IR 中的模型数据：%1")
                .arg(modelPath));
    qInfo().noquote() << "ExporterLibrePcbLibrary: writing" << count << "components into"
                      << QDir::toNativeSeparators(outputPath);
    // Parts are written as they come: a part refused later takes back what this call made.
    const bool fresh = !QFileInfo::exists(outputPath);
    const auto refuse = [&] {
        if (fresh)
            QDir(outputPath).removeRecursively();
        return refused();
    };
    if (!LibrePcbLibraryFiles::prepareLibrary(outputPath, libraryName, QString(), QString(),
                                              m_messages))
        return refuse();
    QSet<QString> symbolNames;
    // A package of one name and one geometry is written once and shared by its devices.
    QHash<QString, QByteArray> packages;
    QHash<QString, QString> packageOwners; // cleaned name to the name as given
    QSet<QString> componentNames;
    for (qsizetype i = 0; i < count; ++i) {
        const LibraryExportItem item = itemAt(i);
        if (const QString refusal = nonFiniteItemRefusal(QStringLiteral("LibrePCB"), {item});
            !refusal.isEmpty()) {
            // The reason alone, as when it is found before anything is written.
            m_messages = QStringList{refusal};
            return refuse();
        }
        const QString symbolName = cleanLibrePcbName(item.symbol.name);
        const QString packageName = cleanLibrePcbName(item.footprint.name);
        const QString componentName = cleanLibrePcbName(item.lcscId);
        const QByteArray geometry = footprintGeometryKey(item.footprint);
        const auto package = packages.constFind(packageName);
        const bool shared = package != packages.cend() && package.value() == geometry &&
                            item.footprint.name == packageOwners.value(packageName);
        if (symbolNames.contains(symbolName) || (package != packages.cend() && !shared) ||
            componentNames.contains(componentName)) {
            m_messages.append(
                QStringLiteral("LibrePCB: 名称清理后发生库元素冲突：%1").arg(item.lcscId));
            return refuse();
        }
        symbolNames.insert(symbolName);
        packages.insert(packageName, geometry);
        packageOwners.insert(packageName, item.footprint.name);
        componentNames.insert(componentName);
        if (!LibrePcbSymbolWriter::write(item.symbol, outputPath, m_messages) ||
            (!shared &&
             !LibrePcbPackageWriter::write(item.footprint, outputPath, embedModels, m_messages)) ||
            !LibrePcbComponentWriter::write(item, outputPath, m_messages)) {
            return refuse();
        }
    }
    return true;
}

bool ExporterLibrePcbLibrary::refused() const
{
    if (!m_messages.isEmpty())
        qWarning().noquote() << "ExporterLibrePcbLibrary:" << m_messages.last();
    return false;
}

} // namespace Corvane
