#pragma once

#include "export/core/FootprintIr.h"
#include "model/ComponentData.h"
#include "services/export/ExportRecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace Corvane {

class LibraryHoldings;
struct FootprintData;
struct SymbolData;

// Decides the footprint and symbol names of one run's parts before a target's writer sees
// them, the same way in every stage of the run (the decision depends only on the target, the
// parts and their order).
//
// Names are compared as the target compares them: after its own name cleaning, and without
// regard to case. A footprint whose name another part already uses keeps that name when its
// geometry (footprintGeometryKey of its footprint as imported, and its 3D model's identity) is
// the same: the library then holds it once and both parts refer to it. A different footprint
// under a used name gets the name with "_<part number>" appended (shortened where the target
// cuts long names), and the part's symbol links to that name. A symbol name that an earlier
// part already uses gets the part number appended the same way: a symbol carries its own
// part's properties and footprint link, so two parts never share one. A footprint with a
// number its answer spoilt (FootprintData::unreadable_numbers) keeps its name and is compared
// with nothing, so that its part fails on its own and no other part is linked to it.
//
// A library that a run adds to may already hold a footprint of a name: the check given tells
// whether it holds ANOTHER part's footprint under that name, and such a name is then treated
// as taken (see forRun).
class LibraryNameResolver
{
public:
    // Whether the library written into already holds a footprint named `name` that differs
    // from `footprint` and that part componentId may not replace.
    using LibraryCheck = std::function<bool(const QString &name, const FootprintIr &footprint,
                                            const QString &componentId)>;

    // Whether the library written into already holds a symbol named `name` of another part
    // than componentId (or of no part of ours).
    using SymbolCheck = std::function<bool(const QString &name, const QString &componentId)>;

    LibraryNameResolver(int targetFormat, const QStringList &componentIds,
                        const QMap<QString, QSharedPointer<ComponentData>> &data,
                        const LibraryCheck &heldByLibrary = {},
                        const SymbolCheck &symbolHeldByLibrary = {});

    // The resolver of a run of these options. A KiCad run into an existing library never
    // replaces a footprint or symbol there that belongs to another part with different
    // content: the part's own takes a name of its own instead, and its symbol links to that.
    // A footprint belongs to the parts whose symbols in the library link to it, a symbol to
    // the part of its "LCSC Part". An identical footprint is shared. Only the part's own
    // entries are replaced, and, when overwriting or updating, those that no part is known
    // to own; a run that adds without overwriting keeps every different entry there.
    // What the library holds and whose it is comes from `holdings`, the run's.
    static LibraryNameResolver forRun(const ExportOptions &options, const QStringList &componentIds,
                                      const QMap<QString, QSharedPointer<ComponentData>> &data,
                                      LibraryHoldings &holdings);

    // Whether runs of options `a` and `b` decide the same names for the same parts: forRun
    // reads nothing else of them.
    static bool decidesAlike(const ExportOptions &a, const ExportOptions &b);

    // The footprint name decided for the part; empty when it has no footprint.
    QString footprintName(const QString &componentId) const;
    // The earlier part whose library entry this part's footprint is (written once, under that
    // part); empty when the part's footprint is its own.
    QString footprintHolder(const QString &componentId) const;
    // The symbol name decided for the part; empty when it has no symbol.
    QString symbolName(const QString &componentId) const;

    // Give a copy of the part's footprint or symbol its decided name; the symbol's footprint
    // link follows its part's footprint.
    void apply(const QString &componentId, FootprintData &footprint) const;
    void apply(const QString &componentId, SymbolData &symbol) const;

    // One line per renamed name, and per footprint of the library that no symbol names and
    // that the run replaces, for the run's log.
    QStringList notes() const { return m_notes; }
    // The lines of the renamed names for the user, in the interface language.
    QStringList notices() const { return m_notices; }

    // An entry of the library that no part is known to own (a user's own), which a part's
    // entry of the same name replaces: a footprint that no symbol names, or a symbol without a
    // part number.
    struct ReplacedFile
    {
        QString componentId;
        QString name;        // the entry's name
        QString path;        // the file that holds it (a symbol's: the symbol library)
        bool symbol = false; // a symbol, else a footprint
    };
    // The user's entries the run replaces: their notices are given once the commit has kept
    // their files among the backups.
    QList<ReplacedFile> replacedFiles() const { return m_replacedFiles; }

    // The name as the target compares it.
    static QString comparisonKey(int targetFormat, const QString &name, bool symbol);

private:
    struct Decision
    {
        QString original;
        QString name;
        QString holder;
    };

    int m_format;
    QHash<QString, Decision> m_footprints;
    QHash<QString, Decision> m_symbols;
    QStringList m_notes;
    QStringList m_notices;
    QList<ReplacedFile> m_replacedFiles;
};

} // namespace Corvane
