#include "export/horizon/HorizonInputChecks.h"

#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonPadstack.h"
#include "export/horizon/HorizonPoolConventions.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace Corvane {

namespace {

// A through-hole pad without a number: an unplated hole or a via, never joined to a pin.
bool mayBeUnnumbered(const IrPad &pad)
{
    return pad.kind == IrPadKind::ThroughHole;
}

// What a package pad and its padstack are made of, in Horizon's frame.
QByteArray padsFingerprint(const FootprintIr &footprint)
{
    const HorizonFootprintFrame frame(footprint);
    QJsonArray pads;
    QStringList ignored;
    for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
        const IrPad &pad = footprint.pads.at(i);
        const QPointF centre = frame.map(pad.x, pad.y);
        pads.append(QJsonObject{
            {QStringLiteral("number"), pad.number},
            {QStringLiteral("placement"),
             horizonPlacement(centre, horizonPadPlacementAngle(pad), false)},
            {QStringLiteral("padstack"), writeHorizonPadstack(pad, QString::number(i), ignored)}});
    }
    for (const IrHole &hole : footprint.holes) {
        const QPointF centre = frame.map(hole.x, hole.y);
        pads.append(QJsonObject{{QStringLiteral("hole"), horizonCoordinate(centre.x(), centre.y())},
                                {QStringLiteral("radius"), toHorizonNanometres(hole.radius)}});
    }
    return QJsonDocument(pads).toJson(QJsonDocument::Compact);
}

} // namespace

bool checkHorizonNameCollision(QMap<QString, QString> &recorded, const QString &cleaned,
                               const QString &name, const QString &label, QStringList &messages)
{
    const auto found = recorded.constFind(cleaned);
    if (found != recorded.constEnd()) {
        if (found.value() == name)
            return true;
        messages.append(QStringLiteral("Horizon: %1 名称清洗后输出路径冲突：%2（%3 与 %4）")
                            .arg(label, cleaned, found.value(), name));
        return false;
    }
    recorded.insert(cleaned, name);
    return true;
}

bool checkHorizonOutputNames(const FootprintIr &footprint, HorizonOutputNames &names,
                             QStringList &messages)
{
    const QString stem = cleanHorizonName(footprint.name);
    if (!checkHorizonNameCollision(names.packages, stem, footprint.name, QStringLiteral("封装"),
                                   messages))
        return false;
    const QString padLabel = QStringLiteral("焊盘");
    for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
        const IrPad &pad = footprint.pads.at(i);
        const QString key = horizonPadKey(pad, static_cast<int>(i));
        // A numbered pad is named by its raw number, an unnumbered one by its key marked
        // as such (a pad numbered "NPTH1" is not the first unnumbered hole).
        const QString raw =
            pad.number.trimmed().isEmpty() ? key + QStringLiteral("（无编号）") : pad.number;
        if (!checkHorizonNameCollision(names.padstacks, stem + QLatin1Char('-') + key,
                                       footprint.name + QLatin1Char('/') + raw, padLabel, messages))
            return false;
    }
    for (qsizetype n = 1; n <= footprint.holes.size(); ++n) {
        const QString hole = QStringLiteral("MH") + QString::number(n);
        if (!checkHorizonNameCollision(names.padstacks, stem + QLatin1Char('-') + hole,
                                       footprint.name + QLatin1Char('/') + hole +
                                           QStringLiteral("（安装孔）"),
                                       padLabel, messages))
            return false;
    }
    return true;
}

bool checkHorizonOutputNames(const QList<FootprintIr> &footprints, QStringList &messages)
{
    HorizonOutputNames names;
    for (const FootprintIr &footprint : footprints) {
        if (!checkHorizonOutputNames(footprint, names, messages))
            return false;
    }
    return true;
}

bool checkHorizonPadNumbers(const FootprintIr &footprint, QStringList &messages)
{
    bool passed = true;
    QSet<QString> seen;
    for (const IrPad &pad : footprint.pads) {
        if (pad.number.trimmed().isEmpty()) {
            if (!mayBeUnnumbered(pad)) {
                messages.append(
                    QStringLiteral("Horizon: 封装 %1 存在空焊盘编号").arg(footprint.name));
                passed = false;
            }
            continue;
        }
        if (seen.contains(pad.number)) {
            messages.append(QStringLiteral("Horizon: 封装 %1 存在重复焊盘编号 %2")
                                .arg(footprint.name, pad.number));
            passed = false;
        }
        seen.insert(pad.number);
    }
    return passed;
}

bool checkHorizonKeepOutPrimitives(const FootprintIr &footprint, QStringList &messages)
{
    const KeepOutReporter report{messages, footprint.name};
    const auto firstOn = [](const auto &elements, auto &&counts) -> qsizetype {
        for (qsizetype i = 0; i < elements.size(); ++i) {
            if (counts(elements.at(i)) && elements.at(i).layer == IrLayer::KeepOut)
                return i;
        }
        return -1;
    };
    const auto always = [](const auto &) { return true; };
    qsizetype hit = -1;
    if ((hit = firstOn(footprint.pads, always)) >= 0)
        return report(QStringLiteral("Pad"), hit);
    if ((hit = firstOn(footprint.outlines, always)) >= 0)
        return report(QStringLiteral("Outline"), hit);
    if ((hit = firstOn(footprint.tracks, always)) >= 0)
        return report(QStringLiteral("Track"), hit);
    if ((hit = firstOn(footprint.circles, always)) >= 0)
        return report(QStringLiteral("Circle"), hit);
    if ((hit = firstOn(footprint.rectangles, always)) >= 0)
        return report(QStringLiteral("Rectangle"), hit);
    if ((hit = firstOn(footprint.arcs, always)) >= 0)
        return report(QStringLiteral("Arc"), hit);
    if ((hit = firstOn(footprint.texts, [](const IrText &text) { return text.visible; })) >= 0)
        return report(QStringLiteral("Text"), hit);
    if ((hit = firstOn(footprint.solidRegions,
                       [](const IrSolidRegion &region) { return !region.keepOut; })) >= 0)
        return report(QStringLiteral("Region"), hit);
    return true;
}

bool checkHorizonFootprints(const QList<FootprintIr> &footprints, QStringList &messages)
{
    for (const FootprintIr &footprint : footprints) {
        if (!checkHorizonPadNumbers(footprint, messages) ||
            !checkHorizonKeepOutPrimitives(footprint, messages))
            return false;
    }
    return true;
}

bool checkHorizonSharedPackage(const FootprintIr &footprint, const QString &owner, qsizetype index,
                               HorizonSharedPackages &firsts,
                               const std::function<FootprintIr(qsizetype)> &footprintAt,
                               QStringList &messages)
{
    // A digest of the pads, so that a library of thousands of packages keeps a few bytes each.
    const auto digest = [](const FootprintIr &of) {
        return QCryptographicHash::hash(padsFingerprint(of), QCryptographicHash::Sha256);
    };
    const auto found = firsts.find(footprint.name);
    if (found == firsts.end()) {
        firsts.insert(footprint.name, HorizonPackageOwner{index, owner, QByteArray()});
        return true;
    }
    if (found->fingerprint.isEmpty())
        found->fingerprint = digest(footprintAt(found->index));
    if (found->fingerprint == digest(footprint))
        return true;
    messages.append(
        QStringLiteral("Horizon: 封装 %1 在 %2 与 %3 中的焊盘不同；同名封装只能有一种几何")
            .arg(footprint.name, found->owner, owner));
    return false;
}

bool checkHorizonSharedPackages(const QList<FootprintIr> &footprints, const QStringList &owners,
                                QStringList &messages)
{
    HorizonSharedPackages firsts;
    const auto footprintAt = [&footprints](qsizetype i) { return footprints.at(i); };
    for (qsizetype i = 0; i < footprints.size(); ++i) {
        const QString owner = i < owners.size() ? owners.at(i) : QString::number(i + 1);
        if (!checkHorizonSharedPackage(footprints.at(i), owner, i, firsts, footprintAt, messages))
            return false;
    }
    return true;
}

} // namespace Corvane
