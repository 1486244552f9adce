#pragma once

#include "export/core/FootprintIr.h"
#include "export/core/Model3DIr.h"

#include <QJsonObject>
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

// The package object, or an empty object when the package is refused (an element on the
// KeepOut layer). padUuidByNumber receives, for every numbered pad that can carry a pin, its
// number and its package pad identifier.
QJsonObject writeHorizonPackage(const FootprintIr &footprint, const QString &packageUuid,
                                const QList<Model3DIr> &models,
                                QMap<QString, QString> &padUuidByNumber, QStringList &messages);

// The models a package gets of the candidates, in order: a model whose data has not been
// loaded (a reference only) is left out with a note, and so is a later model of the same
// name (the component's model and its footprint's reference are usually the same one).
QList<Model3DIr> horizonPackageModels(const QList<Model3DIr> &candidates,
                                      const QString &footprintName, QStringList &messages);

// "3d_models/<model identifier>.step" for every model; models without STEP data are refused.
bool writeHorizonPackageModels(const QList<Model3DIr> &models, const QString &poolDir,
                               const QString &packageUuid, QStringList &messages);

// Writes a built package: its folder and package.json, its models, the padstack of every pad
// and of every mounting hole, in that order; stops at the first failure.
bool writeHorizonPackageContent(const FootprintIr &footprint, const QJsonObject &package,
                                const QList<Model3DIr> &models, const QString &poolDir,
                                QStringList &messages);

// The checks, then everything of one footprint (models only with embed3D).
bool writeHorizonPackageFiles(const FootprintIr &footprint, const QString &poolDir, bool embed3D,
                              QStringList &messages);

} // namespace Corvane
