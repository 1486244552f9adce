#pragma once

#include "export/core/FootprintIr.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

// Checks the Horizon exporter runs over its whole input before it writes anything, so that a
// refused input leaves the pool untouched. Each appends its messages and returns true when
// the input passes.

// Records, per cleaned stem, the first raw name that produced it; a different raw name for a
// recorded stem is a collision ("R/0603" and "R_0603").
bool checkHorizonNameCollision(QMap<QString, QString> &recorded, const QString &cleaned,
                               const QString &name, const QString &label, QStringList &messages);

// Package stems and padstack file names of the whole list. Padstacks are recorded by the pad's
// raw number, so pads "1/2" and "1_2" (one key) collide, and so do a pad keyed like a mounting
// hole ("MH1") and that hole.
bool checkHorizonOutputNames(const QList<FootprintIr> &footprints, QStringList &messages);

// A digest of a name: the first 128 bits of its SHA-256.
struct HorizonNameDigest
{
    quint64 high = 0;
    quint64 low = 0;

    static HorizonNameDigest of(const QString &name);
    friend bool operator==(const HorizonNameDigest &a, const HorizonNameDigest &b) noexcept
    {
        return a.high == b.high && a.low == b.low;
    }
};
size_t qHash(const HorizonNameDigest &digest, size_t seed = 0) noexcept;

// The names recorded so far by the footprint-by-footprint form below.
struct HorizonOutputNames
{
    QMap<QString, QString> packages; // cleaned package stem to the footprint name
    // Padstack file stems: a library of thousands of packages has hundreds of thousands, so
    // each is kept as digests, of the stem and of the pad's raw name, with the position in
    // the input of the footprint that brought it first (read again to name it in a refusal).
    struct Padstack
    {
        HorizonNameDigest raw;
        qsizetype index = -1;
    };
    QHash<HorizonNameDigest, Padstack> padstacks;
};

// The same check for the footprint at position `index` of the input, against the names of
// the footprints before it; footprintAt(i) gives back the footprint at position i.
bool checkHorizonOutputNames(const FootprintIr &footprint, qsizetype index,
                             HorizonOutputNames &names,
                             const std::function<FootprintIr(qsizetype)> &footprintAt,
                             QStringList &messages);

// Empty pad numbers (allowed only on through-hole pads without a pin: unplated holes and
// vias) and repeated ones; every offence is reported.
bool checkHorizonPadNumbers(const FootprintIr &footprint, QStringList &messages);

// The first element on the KeepOut layer; keep-out regions and hidden texts do not count.
bool checkHorizonKeepOutPrimitives(const FootprintIr &footprint, QStringList &messages);

// checkHorizonPadNumbers then checkHorizonKeepOutPrimitives, footprint by footprint.
bool checkHorizonFootprints(const QList<FootprintIr> &footprints, QStringList &messages);

// One footprint name stands for one package: a later footprint of the same name whose pads
// (numbers, placement or padstacks) differ is refused, naming both owners. owners[i] names
// the component (or footprint) that brought footprints[i].
bool checkHorizonSharedPackages(const QList<FootprintIr> &footprints, const QStringList &owners,
                                QStringList &messages);

// The first footprint of each name: its position in the input, its owner and, once a second
// footprint of the name has come, the digest (SHA-256) of its pads.
struct HorizonPackageOwner
{
    qsizetype index = -1;
    QString owner;
    QByteArray fingerprint;
};
using HorizonSharedPackages = QHash<QString, HorizonPackageOwner>;

// The same check for the footprint at position `index` of the input, brought by `owner`. Pads
// are digested only where a name comes again, so a library of distinct names digests none:
// footprintAt(i) gives back the footprint at position i when the first of a name is needed.
bool checkHorizonSharedPackage(const FootprintIr &footprint, const QString &owner, qsizetype index,
                               HorizonSharedPackages &firsts,
                               const std::function<FootprintIr(qsizetype)> &footprintAt,
                               QStringList &messages);

} // namespace Corvane
