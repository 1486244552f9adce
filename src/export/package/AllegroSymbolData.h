#pragma once

#include "export/core/LibraryExportItem.h"
#include "export/core/SymbolIr.h"

#include "export/package/AllegroJsonWriter.h"

#include <QDir>
#include <QList>
#include <QSet>
#include <QStringList>

namespace Corvane {

// The symbol side of the Allegro import package: one normalized JSON file per symbol
// ("symbols/<name>.json", millimetres relative to the symbol origin, y up, as the records
// hold them), the symbol-only package, and the pin-to-pad links of the full package.
// Graphics the JSON does not describe (ellipses, paths, images) are only counted.

// The manifest's entry of one symbol file.
struct AllegroSymbolEntry
{
    QString name; // the file stem
    int partCount = 1;
    int pinCount = 0;
};

// The link of one component: its symbol and footprint by the names of their files, and the pin
// numbers joined, each to the pad of the same number, in the symbol's pin order.
struct AllegroComponentLink
{
    QString component;
    QString footprint;
    QString symbol;
    QStringList pins;
};

void writeAllegroPinJson(AllegroJsonWriter &json, const IrPin &pin);
// The whole file "symbols/<stem>.json", in the indented form of QJsonDocument.
QByteArray allegroSymbolDocument(const SymbolIr &symbol);
// The manifest's "symbols" and "components" arrays.
void writeAllegroSymbolEntriesJson(AllegroJsonWriter &json,
                                   const QList<AllegroSymbolEntry> &entries);
void writeAllegroComponentsJson(AllegroJsonWriter &json,
                                const QList<AllegroComponentLink> &components);

// The file stem of a symbol's file, also the name its component link uses.
QString allegroSymbolStem(const SymbolIr &symbol);

// Writes "symbols/<stem>.json" of one symbol into `package`, whose "symbols" folder exists, and
// appends its manifest entry. False, with the reason in `messages`, on a stem already in `stems`
// or a failed write.
bool writeAllegroSymbol(const SymbolIr &symbol, const QDir &package, QSet<QString> &stems,
                        QList<AllegroSymbolEntry> &entries, QStringList &messages);

// Makes the "symbols" folder of `package`. False, with the reason in `messages`, when it cannot.
bool makeAllegroSymbolFolder(const QDir &package, QStringList &messages);

// Writes "symbols/<stem>.json" for every symbol below `packageDirectory`, filling `entries`
// with the manifest's symbol entries. False, with the reason in `messages`, on a clash of
// stems or a failed write.
bool writeAllegroSymbols(const QList<SymbolIr> &symbols, const QString &packageDirectory,
                         QList<AllegroSymbolEntry> &entries, QStringList &messages);

// One component link per item: its symbol and footprint by the names of their files, and every
// symbol pin paired with the pad of the same (trimmed) number. False on an empty, repeated or
// padless pin number.
bool buildAllegroPinToPad(const QList<LibraryExportItem> &items,
                          QList<AllegroComponentLink> &components, QStringList &messages);

// The symbol-only package: symbols, manifest, generator.il and README_ALLEGRO.md. Clears
// `messages` first.
bool writeAllegroSymbolPackage(const QList<SymbolIr> &symbols, const QString &libraryName,
                               const QString &packageDirectory, QStringList &messages);

} // namespace Corvane
