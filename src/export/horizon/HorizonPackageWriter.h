#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/Model3DIr.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Corvane {

// Horizon packages ("packages/<footprint>/package.json"), their STEP models and padstacks.
//
// Package geometry is written in Horizon's frame (HorizonFootprintFrame): relative to the
// anchor of our KiCad footprint and with y up, so pad 1 sits where KiCad shows it and nothing
// comes out mirrored. Identifiers are keyed by the raw footprint name.

// The padstacks of a package's pads. Pads whose padstack documents would be the same apart
// from name and identifier (shape, size, outline, drill, openings, layers, parameters) share
// one, as every pad of a QFN shares one in Horizon's own libraries: each pad places it with its
// own position and angle. A padstack of one pad keeps the identifier, name ("Pad <number>") and
// file ("padstacks/<footprint>-<pad key>.json") it has always had. A shared one is identified
// by the footprint name and its content, named "Pad <first number> and <n> more" and written to
// the file its first pad would have had.
struct HorizonPadstackFile
{
    QString fileKey;     // "<pad key>" of "padstacks/<footprint>-<pad key>.json"
    QByteArray padstack; // the document
};

struct HorizonPackagePadstacks
{
    QStringList padstackOfPad;        // the padstack identifier of each footprint pad
    QList<HorizonPadstackFile> files; // one per distinct padstack, in the order of first pads
};

// The padstacks of every pad of the footprint, or false when a pad is refused (KeepOut layer);
// notes and refusals are appended to messages.
bool planHorizonPadstacks(const FootprintIr &footprint, HorizonPackagePadstacks &padstacks,
                          QStringList &messages);

// The package document, or an empty text when the package is refused (an element on the
// KeepOut layer). Each pad refers to its padstack in padstacks. padUuidByNumber receives, for
// every numbered pad that can carry a pin, its number and its package pad identifier.
QByteArray writeHorizonPackage(const FootprintIr &footprint, const QString &packageUuid,
                               const QList<Model3DIr> &models,
                               const HorizonPackagePadstacks &padstacks,
                               QMap<QString, QString> &padUuidByNumber, QStringList &messages);

// The models a package gets of the candidates, in order: a model whose data has not been
// loaded (a reference only) is left out with a note, and so is a later model of the same
// name (the component's model and its footprint's reference are usually the same one).
QList<Model3DIr> horizonPackageModels(const QList<Model3DIr> &candidates,
                                      const QString &footprintName, QStringList &messages);

// "3d_models/<model identifier>.step" for every model; models without STEP data are refused.
bool writeHorizonPackageModels(const QList<Model3DIr> &models, const QString &poolDir,
                               const QString &packageUuid, QStringList &messages);

// Writes a built package (identified by packageUuid): its folder and package.json, its models,
// the padstacks of its pads and that of every mounting hole, in that order; stops at the first
// failure.
bool writeHorizonPackageContent(const FootprintIr &footprint, const QString &packageUuid,
                                const QByteArray &package, const HorizonPackagePadstacks &padstacks,
                                const QList<Model3DIr> &models, const QString &poolDir,
                                QStringList &messages);

// The checks, then everything of one footprint (models only with embed3D).
bool writeHorizonPackageFiles(const FootprintIr &footprint, const QString &poolDir, bool embed3D,
                              QStringList &messages);

} // namespace Corvane
