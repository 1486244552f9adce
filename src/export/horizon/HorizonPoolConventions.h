#pragma once

#include "export/core/FootprintIr.h"
#include "export/horizon/HorizonJsonText.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// The small rules every file of a Horizon EDA pool follows.
//
// Identifiers are name-based (a re-export of the same component writes the same identifiers,
// so its files replace themselves in place). Lengths in pool files are signed 64-bit integers
// in nanometres. Messages go to the exporter's list, each beginning with "Horizon: ".

// A version-5 style UUID text (lower-case 8-4-4-4-12) from the SHA-1 of
// "Corvane/Horizon/1/<kind>/<key>"; the key enters as it is.
QString horizonUuid(const QString &kind, const QString &key);

// A file-name stem: trimmed, every character that is not a letter, a number, space, '-', '.'
// or '_' replaced by '_', white space runs collapsed, at most 120 UTF-16 units. Never empty
// and never "." or "..": such names become "unnamed", so nothing lands outside its folder.
QString cleanHorizonName(const QString &text);

// How one pad of a footprint is named in identifiers and padstack files: "NPTH<index + 1>"
// for an unnumbered non-plated through-hole pad, "VIA<index + 1>" for an unnumbered plated one
// (a via of the footprint), else the cleaned number.
QString horizonPadKey(const IrPad &pad, int index);

// A non-plated through-hole pad: a drilled hole without copper, never joined to a pin.
bool isHorizonNpthPad(const IrPad &pad);

// Millimetres to nanometres, rounded half away from zero; 0 for a value that is not finite
// or does not fit 64 bits.
qint64 toHorizonNanometres(double mm);

// The member `member`: [x nm, y nm]. Flips nothing: callers map points into Horizon's frame
// first.
void writeHorizonCoordinate(HorizonJsonText &json, const QString &member, double x, double y);

// A length as the padstack parameter programs write it: whole nanometres shown as
// millimetres with six decimals and "mm" ("0.500000mm"), never through the locale.
QString horizonLengthText(double mm);

// Writes one pool file in place, without a sync of its own: the pool folder is a staging copy
// that its caller syncs once and commits as a whole. A file that cannot be written whole is
// removed; false then, with *opened (when given) saying whether the file could be opened and
// *reason (when given) the system's reason.
bool writeHorizonPoolFile(const QString &path, const QByteArray &bytes, bool *opened = nullptr,
                          QString *reason = nullptr);

// Writes one pool JSON file, its text made (HorizonJsonText::document), as above, with a
// message on failure.
bool writeHorizonJsonFile(const QString &path, const QByteArray &document, QStringList &messages);

// The same for a document held as an object (indented, members in key order).
bool writeJsonDocument(const QString &path, const QJsonObject &object, QStringList &messages);

// Makes a folder of the pool (and those above it), with a message on failure.
bool makeHorizonPoolFolder(const QString &path, QStringList &messages);

// Creates units, symbols, entities, padstacks, packages, parts and 3d_models below poolDir.
bool createHorizonPoolDirectories(const QString &poolDir, QStringList &messages);

} // namespace Corvane
