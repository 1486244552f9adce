#pragma once

#include "export/altium/AltiumProperties.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

class AltiumStreamWriter;

// The text records and names that the Altium footprint and symbol library writers share.

// Appends |KEY=VALUE|...| in Latin-1 as one text record, in the order of AltiumProperties;
// '|' and NUL in values become blanks.
void encodePcbRecord(AltiumStreamWriter &writer, const AltiumProperties &properties);
// As encodePcbRecord, adding a |%UTF8%KEY=VALUE twin after each value that Latin-1 cannot hold.
void encodeSchRecord(AltiumStreamWriter &writer, const AltiumProperties &properties);

// A compound-document storage name for a component: 1 to 31 characters of ASCII letters,
// digits, '_', '-' and '.', every other character turned into '_'.
QString sanitizeAltiumStorageName(const QString &name);
// Storage names for the names in order, unique without regard to case ("_2", "_3", ...), as
// AltiumStorageNames gives them.
QStringList makeUniqueStorageNames(const QStringList &names);

// Millimetres to Altium's internal unit (1/10000 mil, 0.00000254 mm): 1 mm is 393700, cut
// toward zero and held to the 32-bit range; NaN and infinities give 0.
qint32 mmToAltiumUnits(double millimetres);

} // namespace Corvane
