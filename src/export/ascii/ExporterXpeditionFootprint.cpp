/*
 * Writes each footprint as two Xpedition HKP texts, one for its padstacks and one for its cell,
 * and packs them all into a single ZIP archive. The library export takes one footprint at a time,
 * refuses what cannot be expressed, settles a unique name, and passes the text made by
 * XpeditionHkp to the archive's staging. The output path is written only after the last footprint,
 * so an earlier refusal writes nothing there. m_diagnostics holds refusals as well as notes about
 * what was approximated or left out, so a successful run may still have messages.
 */
#include "export/ascii/ExporterXpeditionFootprint.h"

#include "core/i18n/WriterMessages.h"
#include "export/ascii/AsciiText.h"
#include "export/ascii/StoredZipWriter.h"
#include "export/ascii/XpeditionHkp.h"
#include "export/core/IrNumberCheck.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace Corvane {

namespace {

// Works for any element type with a `layer` member. An empty keyword marks a layer without a
// counterpart; an empty list gives false.
template<typename List>
bool anyUnmapped(const List &elements)
{
    return std::any_of(elements.cbegin(), elements.cend(), [](const auto &element) {
        return XpeditionHkp::layerKeyword(element.layer).keyword.isEmpty();
    });
}

// Only reports: neither the footprint nor the result of the export changes. It is called after the
// refusal checks, so a footprint refused for its numbers or pad shapes gets no notes.
void addNotes(const FootprintIr &footprint, QStringList &messages)
{
    const QString &name = footprint.name;
    if (!footprint.arcs.isEmpty())
        messages.append(XpeditionMessages::text(
                            QT_TRANSLATE_NOOP("XpeditionMessages",
                                              "Xpedition 封装 %1 的 %2 个圆弧已使用折线近似"))
                            .arg(name)
                            .arg(footprint.arcs.size()));
    if (!footprint.texts.isEmpty())
        messages.append(
            XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 封装 %1 已写入 %2 个文本"))
                .arg(name)
                .arg(footprint.texts.size()));
    if (!footprint.solidRegions.isEmpty())
        messages.append(
            XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 封装 %1 已写入 %2 个填充区域"))
                .arg(name)
                .arg(footprint.solidRegions.size()));
    if (!footprint.holes.isEmpty())
        messages.append(XpeditionMessages::text(
                            QT_TRANSLATE_NOOP("XpeditionMessages",
                                              "Xpedition 封装 %1 已将 %2 个独立孔写为安装孔引脚"))
                            .arg(name)
                            .arg(footprint.holes.size()));
    // One note covers all seven kinds of element, however many of them lie on unmapped layers.
    if (anyUnmapped(footprint.tracks) || anyUnmapped(footprint.rectangles) ||
        anyUnmapped(footprint.circles) || anyUnmapped(footprint.arcs) ||
        anyUnmapped(footprint.solidRegions) || anyUnmapped(footprint.outlines) ||
        anyUnmapped(footprint.texts))
        messages.append(
            XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 封装 %1 包含无法映射的图层图元"))
                .arg(name));
    // Either a mirrored text or one that carries strokes is enough; both losses share a single
    // note.
    if (std::any_of(footprint.texts.cbegin(), footprint.texts.cend(),
                    [](const IrText &text) { return text.mirrored || !text.strokes.isEmpty(); }))
        messages.append(XpeditionMessages::text(
                            QT_TRANSLATE_NOOP("XpeditionMessages",
                                              "Xpedition 封装 %1 的文本镜像或路径字形未写入"))
                            .arg(name));
    // Catches only one direction: the flag set on a region of another layer. A region on the
    // KeepOut layer without the flag gives no note.
    if (std::any_of(footprint.solidRegions.cbegin(), footprint.solidRegions.cend(),
                    [](const IrSolidRegion &region) {
                        return region.keepOut && region.layer != IrLayer::KeepOut;
                    }))
        messages.append(XpeditionMessages::text(
                            QT_TRANSLATE_NOOP("XpeditionMessages",
                                              "Xpedition 封装 %1 的 KeepOut 标志与图层不一致"))
                            .arg(name));
    if (footprint.hasBoundingBox)
        messages.append(
            XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 封装 %1 未自动生成 courtyard"))
                .arg(name));
}

} // namespace

// A refused number or pad shape, a name clash in the archive or a failed write ends the whole
// export with false; a footprint without a name is only skipped.
bool ExporterXpeditionFootprint::exportFootprintLibraryFrom(
    qsizetype count, const std::function<FootprintIr(qsizetype)> &footprintAt,
    const QString &libraryName, const QString &outputPath, bool exportWrl, bool exportStep,
    const QString &libraryDescription, const QString &keywords, bool absoluteModelPaths,
    const QString &modelBaseDir)
{
    Q_UNUSED(libraryName)
    Q_UNUSED(exportWrl)
    Q_UNUSED(exportStep)
    Q_UNUSED(libraryDescription)
    Q_UNUSED(keywords)
    Q_UNUSED(absoluteModelPaths)
    Q_UNUSED(modelBaseDir)
    m_diagnostics.clear();
    // One footprint at a time: its files go to the archive's staging as soon as it is made.
    StoredZipWriter zip;
    // Names already given out, after sanitizing and numbering. They are compared with case, so "R"
    // and "r" do not count as equal here.
    QSet<QString> used;
    for (qsizetype i = 0; i < count; ++i) {
        const FootprintIr footprint = footprintAt(i);
        // Comes before the other checks, and its reason replaces the notes gathered so far, so it
        // is the only message left.
        if (const QString refusal =
                nonFiniteFootprintRefusal(QStringLiteral("Xpedition"), footprint);
            !refusal.isEmpty()) {
            m_diagnostics = QStringList{refusal};
            return false;
        }
        // Skipped with a note, not refused: the run goes on and can still succeed.
        if (footprint.name.trimmed().isEmpty()) {
            m_diagnostics.append(XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "跳过名称为空的 Xpedition 封装")));
            continue;
        }
        // Different raw names can sanitize to the same base, so uniqueness has to be tested on the
        // result and not on footprint.name.
        const QString base = XpeditionHkp::sanitizeName(footprint.name);
        QString name = base;
        // Three footprints with base R become R, R_2 and R_3. The loop goes on past numbered names
        // that are already taken, for instance by a footprint whose own name was R_2.
        for (int counter = 2; used.contains(name); ++counter)
            name = QStringLiteral("%1_%2").arg(base).arg(counter);
        if (name != base)
            m_diagnostics.append(
                XpeditionMessages::text(
                    QT_TRANSLATE_NOOP("XpeditionMessages",
                                      "Xpedition 封装名称重复，已重命名：%1 -> %2"))
                    .arg(footprint.name, name));
        // All pads are tested before anything of this footprint is staged. One pad without a shape
        // word refuses the whole library, including footprints already staged.
        for (const IrPad &pad : footprint.pads) {
            if (XpeditionHkp::padShapeWord(pad).isEmpty()) {
                m_diagnostics.append(
                    XpeditionMessages::text(
                        QT_TRANSLATE_NOOP("XpeditionMessages",
                                          "Xpedition 封装 %1 的焊盘 %2 形状无法表达，导出已拒绝"))
                        .arg(footprint.name, pad.number));
                return false;
            }
        }
        addNotes(footprint, m_diagnostics);
        used.insert(name);
        // The two entries belong together and share the unique name as their stem. The cell text
        // is given that name too, so a renamed footprint agrees with its file. If the first entry
        // is rejected, the second is not tried.
        if (!zip.addFile(name + QStringLiteral("_Pads.hkp"),
                         XpeditionHkp::buildPadstackLibraryFile(footprint)) ||
            !zip.addFile(name + QStringLiteral("_Cell.hkp"),
                         XpeditionHkp::buildCellLibraryFile(footprint, name))) {
            m_diagnostics.append(
                XpeditionMessages::text(
                    QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 封装文件名重复：%1"))
                    .arg(footprint.name));
            return false;
        }
        // Models do not stop the export; the footprint is written without them and the loss is
        // noted.
        if (!footprint.models.isEmpty())
            m_diagnostics.append(
                XpeditionMessages::text(
                    QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 封装 %1 未写入 3D 模型关联"))
                    .arg(footprint.name));
    }
    // First point at which the output path is touched. `reason` is filled by the writer and joined
    // to the message, which names the file without its directory.
    if (QString reason; !zip.writeTo(outputPath, &reason)) {
        m_diagnostics.append(withSystemReason(
            XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "无法写入 Xpedition 封装 ZIP：%1"))
                .arg(QFileInfo(outputPath).fileName()),
            reason));
        return false;
    }
    return true;
}

// Runs a library of one footprint, named after it. The model flags passed along have no effect,
// because the library export ignores them.
bool ExporterXpeditionFootprint::exportFootprint(const FootprintIr &footprint,
                                                 const QString &filePath,
                                                 const QString &model3DPath)
{
    const bool result = exportFootprintLibrary({footprint}, footprint.name, filePath, true, false,
                                               QString(), QString(), false, QString());
    // Must follow the library export, which clears m_diagnostics. The models test prevents a
    // repeated note: a footprint that has models is already reported in the loop, so this covers a
    // model given only by path.
    if (!model3DPath.trimmed().isEmpty() && footprint.models.isEmpty())
        m_diagnostics.append(
            XpeditionMessages::text(
                QT_TRANSLATE_NOOP("XpeditionMessages", "Xpedition 封装 %1 未写入 3D 模型关联"))
                .arg(footprint.name));
    return result;
}

} // namespace Corvane
