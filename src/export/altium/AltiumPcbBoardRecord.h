#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// The board record of a .PcbLib library (Library/Data) and the tables that name Altium layer
// numbers.

// The board record text: 18 lines joined by "\r|RECORD=Board|", 761 KEY=value items in all:
// file name and kind, the save time, a two-sided stack over layers 1 to 82 and the grids.
// filePath is recorded in its absolute form with '\' separators.
QString writePcbLibraryHeaderRecord(const QString &filePath,
                                    const QDateTime &now = QDateTime::currentDateTime());
// Appends KEY=value to one line of the board record; '|' and NUL in the value become blanks.
void appendBoardProperty(QStringList &line, const QString &key, const QString &value);

// "Top Layer", "Mid-Layer 1", ... as the board record names layers; "Layer n" for others.
QString pcbLayerDisplayName(int layer);
// "TOP", "MIDLAYER1", "KEEPOUT", "MECHANICAL1", "MULTILAYER", ... as records name layers;
// "LAYERn" for numbers without a name.
QString altiumLayerName(quint8 layer);
// The V7 layer id that text, fill and arc records carry beside the layer byte.
quint32 altiumV7LayerId(quint8 layer);

} // namespace Corvane
