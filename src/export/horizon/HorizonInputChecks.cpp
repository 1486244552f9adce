/*
 * Refuses footprints that would not give an unambiguous Horizon pool: names that clean to one
 * output path, empty or repeated pad numbers, elements on the keep-out layer, and one package name
 * with different pads. The list forms walk the input in order and stop at the first footprint that
 * fails, leaving the reason in the messages. The name and shared-package checks also run one
 * footprint at a time over a record the caller passes to each call. That record holds positions
 * and digests instead of whole footprints, so footprintAt must give back the same footprint for a
 * position later on.
 */
#include "export/horizon/HorizonInputChecks.h"

#include "core/i18n/WriterMessages.h"
#include "export/horizon/HorizonGeometry.h"
#include "export/horizon/HorizonPadstack.h"
#include "export/horizon/HorizonPoolConventions.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

namespace Corvane {

namespace {

// A through-hole pad without a number: an unplated hole or a via, never joined to a pin.
bool mayBeUnnumbered(const IrPad &pad)
{
    return pad.kind == IrPadKind::ThroughHole;
}

// What a package pad and its padstack are made of, in Horizon's frame: two footprints of
// the same pads give the same text.
QByteArray padsFingerprint(const FootprintIr &footprint)
{
    // Pads are written in list order and the holes after them, so the order counts in the
    // comparison too. Outlines, tracks and texts are left out: footprints of one name may differ
    // in those.
    const HorizonFootprintFrame frame(footprint);
    HorizonJsonText json(0, HorizonJsonText::Form::Compact);
    // Takes the messages of the padstack writer, which are dropped because only the text matters
    // here.
    QStringList ignored;
    json.beginArray(QStringLiteral("pads"));
    for (const IrPad &pad : footprint.pads) {
        json.beginObject();
        json.string(QStringLiteral("number"), pad.number);
        json.string(QStringLiteral("padstack"),
                    QString::fromUtf8(horizonPadstackContent(pad, ignored)));
        writeHorizonPlacement(json, frame.map(pad.x, pad.y), horizonPadPlacementAngle(pad), false);
        json.end();
    }
    for (const IrHole &hole : footprint.holes) {
        const QPointF centre = frame.map(hole.x, hole.y);
        json.beginObject();
        writeHorizonCoordinate(json, QStringLiteral("hole"), centre.x(), centre.y());
        json.integer(QStringLiteral("radius"), toHorizonNanometres(hole.radius));
        json.end();
    }
    json.end();
    return std::move(json).document();
}

// Every padstack file stem of the footprint ("<stem>-<pad key>", "<stem>-MH<n>") with the raw
// name it stands for, in order, until `visit` returns false. Padstacks are named by the pad's
// raw number, so pads "1/2" and "1_2" (one key) collide, and so do a pad keyed like a
// mounting hole ("MH1") and that hole. An unnumbered pad is named by its key marked as such
// (a pad numbered "NPTH1" is not the first unnumbered hole).
void forEachPadstackName(const FootprintIr &footprint,
                         const std::function<bool(const QString &, const QString &)> &visit)
{
    const QString stem = cleanHorizonName(footprint.name);
    for (qsizetype i = 0; i < footprint.pads.size(); ++i) {
        const IrPad &pad = footprint.pads.at(i);
        const QString key = horizonPadKey(pad, static_cast<int>(i));
        // The raw name keeps the pad number uncleaned, because a collision is recognised by two
        // raw names behind one cleaned stem. A number made of spaces counts as none.
        const QString raw =
            pad.number.trimmed().isEmpty()
                ? HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "%1/%2（无编号）"))
                      .arg(footprint.name, key)
                : footprint.name + QLatin1Char('/') + pad.number;
        if (!visit(stem + QLatin1Char('-') + key, raw))
            return;
    }
    // Holes count from 1, so with the stem "R" the first one is visited as "R-MH1".
    for (qsizetype n = 1; n <= footprint.holes.size(); ++n) {
        const QString hole = QStringLiteral("MH") + QString::number(n);
        if (!visit(stem + QLatin1Char('-') + hole,
                   HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "%1/%2（安装孔）"))
                       .arg(footprint.name, hole)))
            return;
    }
}

} // namespace

bool checkHorizonNameCollision(QMap<QString, QString> &recorded, const QString &cleaned,
                               const QString &name, const QString &label, QStringList &messages)
{
    const auto found = recorded.constFind(cleaned);
    if (found != recorded.constEnd()) {
        // The same name again is no collision, so a footprint name may come more than once in the
        // input. Whether its pads agree is left to checkHorizonSharedPackage.
        if (found.value() == name)
            return true;
        messages.append(HorizonMessages::text(
                            QT_TRANSLATE_NOOP("HorizonMessages",
                                              "Horizon: %1 名称清洗后输出路径冲突：%2（%3 与 %4）"))
                            .arg(label, cleaned, found.value(), name));
        return false;
    }
    recorded.insert(cleaned, name);
    return true;
}

HorizonNameDigest HorizonNameDigest::of(const QString &name)
{
    // One hash object per thread is reused for the many names of a large library. It has to be
    // reset first, or the bytes of the previous name would count in this digest.
    thread_local QCryptographicHash sha256(QCryptographicHash::Sha256);
    sha256.reset();
    sha256.addData(name.toUtf8());
    const QByteArrayView bytes = sha256.resultView();
    HorizonNameDigest digest;
    // Bytes 0 to 7 go into the high half and 8 to 15 into the low half, the first byte highest: 01
    // 02 gives 0x01, then 0x0102. Without the cast to quint8 a byte from 0x80 up could be
    // sign-extended and overwrite the bits already gathered.
    for (int i = 0; i < 8; ++i) {
        digest.high = (digest.high << 8) | static_cast<quint8>(bytes.at(i));
        digest.low = (digest.low << 8) | static_cast<quint8>(bytes.at(8 + i));
    }
    return digest;
}

size_t qHash(const HorizonNameDigest &digest, size_t seed) noexcept
{
    // SHA-256 bits are already evenly spread, so half of the digest serves as the hash without
    // further mixing.
    return static_cast<size_t>(digest.low) ^ seed;
}

bool checkHorizonOutputNames(const FootprintIr &footprint, qsizetype index,
                             HorizonOutputNames &names,
                             const std::function<FootprintIr(qsizetype)> &footprintAt,
                             QStringList &messages)
{
    const QString stem = cleanHorizonName(footprint.name);
    // The package stem goes first: when it collides, the padstack names built on it are not looked
    // at or recorded.
    if (!checkHorizonNameCollision(
            names.packages, stem, footprint.name,
            HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "封装")), messages))
        return false;
    bool passed = true;
    forEachPadstackName(footprint, [&](const QString &cleaned, const QString &raw) {
        // Both names are digested, the cleaned one as the key and the raw one to tell a repeat
        // from a collision. The record spans all footprints so far, so padstacks of different
        // packages are compared as well.
        const HorizonNameDigest key = HorizonNameDigest::of(cleaned);
        const HorizonNameDigest rawDigest = HorizonNameDigest::of(raw);
        const auto found = names.padstacks.constFind(key);
        if (found == names.padstacks.constEnd()) {
            names.padstacks.insert(key, {rawDigest, index});
            return true;
        }
        // Reached when a footprint of the same name comes again with the same pad number: both
        // stand for one file.
        if (found->raw == rawDigest)
            return true;
        // A collision: the first name is read again from its footprint, for the message.
        const FootprintIr first = found->index == index ? footprint : footprintAt(found->index);
        QMap<QString, QString> recorded;
        // Walks the first footprint's names until one cleans to the colliding stem, which recovers
        // the raw name that the digest cannot give back.
        forEachPadstackName(first, [&](const QString &firstCleaned, const QString &firstRaw) {
            if (firstCleaned != cleaned)
                return true;
            recorded.insert(firstCleaned, firstRaw);
            return false;
        });
        if (recorded.isEmpty()) // read back otherwise than before: still refused
            recorded.insert(cleaned, first.name);
        // The shared check words the message from the recovered name. Its false result also ends
        // the walk, so a footprint reports one padstack collision at most.
        passed = checkHorizonNameCollision(
            recorded, cleaned, raw,
            HorizonMessages::text(QT_TRANSLATE_NOOP("HorizonMessages", "焊盘")), messages);
        return passed;
    });
    return passed;
}

bool checkHorizonOutputNames(const QList<FootprintIr> &footprints, QStringList &messages)
{
    HorizonOutputNames names;
    // The positions handed out below are indexes into this list, so any of them can be read back
    // from it.
    const auto footprintAt = [&footprints](qsizetype i) { return footprints.at(i); };
    for (qsizetype i = 0; i < footprints.size(); ++i) {
        if (!checkHorizonOutputNames(footprints.at(i), i, names, footprintAt, messages))
            return false;
    }
    return true;
}

bool checkHorizonPadNumbers(const FootprintIr &footprint, QStringList &messages)
{
    bool passed = true;
    QSet<QString> seen;
    for (const IrPad &pad : footprint.pads) {
        // Unnumbered pads skip the repeat test, so several vias without a number are no duplicates
        // of each other.
        if (pad.number.trimmed().isEmpty()) {
            if (!mayBeUnnumbered(pad)) {
                messages.append(
                    HorizonMessages::text(
                        QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 封装 %1 存在空焊盘编号"))
                        .arg(footprint.name));
                passed = false;
            }
            continue;
        }
        // Numbers are compared exactly as written, spaces included. Each repeat gets its own
        // message: three pads numbered "1" give two.
        if (seen.contains(pad.number)) {
            messages.append(
                HorizonMessages::text(
                    QT_TRANSLATE_NOOP("HorizonMessages", "Horizon: 封装 %1 存在重复焊盘编号 %2"))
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
    // Gives the zero-based index of the first counted element on the layer, or -1 for none. Index
    // 0 is a hit, which is why the callers test for >= 0.
    const auto firstOn = [](const auto &elements, auto &&counts) -> qsizetype {
        for (qsizetype i = 0; i < elements.size(); ++i) {
            if (counts(elements.at(i)) && elements.at(i).layer == IrLayer::KeepOut)
                return i;
        }
        return -1;
    };
    const auto always = [](const auto &) { return true; };
    qsizetype hit = -1;
    // Element kinds are tried in a fixed order and the first hit ends the check, so a pad is
    // reported even if a track is on the layer as well.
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
        // The keep-out check runs only when the pad numbers pass, and the first footprint to fail
        // ends the walk.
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
    // Looked up by the raw footprint name. Different names that clean to one stem are the concern
    // of checkHorizonOutputNames.
    const auto found = firsts.find(footprint.name);
    if (found == firsts.end()) {
        firsts.insert(footprint.name, HorizonPackageOwner{index, owner, QByteArray()});
        return true;
    }
    // An empty fingerprint means not computed yet, as a SHA-256 result has 32 bytes. With one name
    // at positions 0, 4 and 7, position 0 stores none, position 4 reads 0 again and digests both,
    // and position 7 digests only itself.
    if (found->fingerprint.isEmpty())
        found->fingerprint = digest(footprintAt(found->index));
    if (found->fingerprint == digest(footprint))
        return true;
    // The first footprint stays the reference, so the message names its owner before the present
    // one.
    messages.append(
        HorizonMessages::text(
            QT_TRANSLATE_NOOP("HorizonMessages",
                              "Horizon: 封装 %1 在 %2 与 %3 中的焊盘不同；同名封装只能有一种几何"))
            .arg(footprint.name, found->owner, owner));
    return false;
}

bool checkHorizonSharedPackages(const QList<FootprintIr> &footprints, const QStringList &owners,
                                QStringList &messages)
{
    HorizonSharedPackages firsts;
    const auto footprintAt = [&footprints](qsizetype i) { return footprints.at(i); };
    for (qsizetype i = 0; i < footprints.size(); ++i) {
        // Without an owner in the list, the one-based position stands in: the third footprint is
        // reported as "3".
        const QString owner = i < owners.size() ? owners.at(i) : QString::number(i + 1);
        if (!checkHorizonSharedPackage(footprints.at(i), owner, i, firsts, footprintAt, messages))
            return false;
    }
    return true;
}

} // namespace Corvane
