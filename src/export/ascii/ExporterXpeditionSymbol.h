#pragma once

#include "export/core/ISymbolExporter.h"

#include <QStringList>

namespace Corvane {

// The Xpedition symbol writer: one stored ZIP archive "<library>_Symbols.zip" holding one
// ASCII symbol file "<name>.<part>" per symbol part, in mils, y up as in the symbol IR.
// Lines, rectangles, circles and three-point arcs are written; other graphics, texts and pin
// decorations are left out with a note. Append and update are refused.
class ExporterXpeditionSymbol : public ISymbolExporter
{
public:
    QString fileExtension() const override { return QStringLiteral("_Symbols.zip"); }
    QStringList diagnostics() const override { return m_diagnostics; }

    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;
    bool exportSymbolLibraryFrom(qsizetype count,
                                 const std::function<SymbolIr(qsizetype)> &symbolAt,
                                 const QString &libraryName, const QString &outputPath,
                                 bool appendMode, bool updateMode,
                                 const QString &libraryDescription) override;

    // The file of part `part` (from 0) under the symbol's final name.
    static QByteArray buildSymbolFile(const SymbolIr &symbol, const QString &finalName, int part);

private:
    QStringList m_diagnostics;
};

} // namespace Corvane
