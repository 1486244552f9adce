#pragma once

#include "services/export/ExportRecords.h"
#include "services/export/Model3DFolder.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Corvane {

class KicadLibraryCopy;
class KicadSymbolLibraryReader;
class LibraryNameResolver;
struct ComponentData;

// What the libraries a run writes into already hold, and whose each entry is, learned once per
// run and shared by its stages (on any thread): each part is read on first use, then kept.
//
// For a KiCad run, one streamed pass over the symbol library gives the part that owns each
// symbol name (its "LCSC Part"), the parts whose symbols link to each footprint, the index of
// the library's blocks, the hash of its bytes and, when the run writes symbols, the copy of its
// blocks the symbol merge goes on from, so that the run reads and parses the library once
// whatever its size. The 3D model folder is read once as
// well (Model3DFolder), with the footprint owners the symbol library gives.
class LibraryHoldings
{
public:
    explicit LibraryHoldings(const ExportOptions &options);

    // The KiCad symbol library written into: "<output>/<library>.kicad_sym".
    QString symbolLibraryPath() const { return m_symbolLibraryPath; }

    // That library as read; null when the run is not a KiCad run, or the library is not there
    // or cannot be read as one.
    std::shared_ptr<const KicadSymbolLibraryReader> symbolLibrary();
    // The copy of that library's lists made by the same read, for the run's one symbol merge
    // (KicadLibraryCopy): handed out once; null afterwards, and when none could be made.
    std::shared_ptr<KicadLibraryCopy> takeSymbolLibraryCopy();

    // The part of each symbol of the KiCad library by its name's key
    // (KicadFormat::symbolNameKey; empty for a symbol without a part number).
    QHash<QString, QString> symbolOwners();
    // The parts whose symbols link to each footprint of the library, by the footprint name's
    // key (KicadFormat::footprintNameKey); each part once. Mostly one part a name: a list, not
    // a set, costs a library of thousands of footprints one small allocation a name.
    QHash<QString, QStringList> footprintOwners();

    // The run's 3D model folder as it was when first asked for.
    Model3DFolder modelFolder();

    // The names the parts `componentIds` of `data` take in the run's libraries
    // (LibraryNameResolver::forRun with these holdings), decided once for the stages that ask
    // for the same parts of the same data with options that decide alike: deciding builds the
    // footprint of every name that several parts share. A stage that asks while another
    // decides waits for that decision.
    std::shared_ptr<const LibraryNameResolver>
    names(const ExportOptions &options, const QStringList &componentIds,
          const QMap<QString, QSharedPointer<ComponentData>> &data);

private:
    // Under m_mutex.
    void readSymbolLibrary();

    ExportOptions m_options;
    QString m_libraryName;
    QString m_symbolLibraryPath;
    QMutex m_mutex;
    bool m_symbolLibraryRead = false;
    std::shared_ptr<const KicadSymbolLibraryReader> m_symbolLibrary;
    std::shared_ptr<KicadLibraryCopy> m_symbolLibraryCopy;
    QHash<QString, QString> m_symbolOwners;
    QHash<QString, QStringList> m_footprintOwners;
    std::optional<Model3DFolder> m_modelFolder;

    // The names decided last, with what they were decided for. Their own lock, held while
    // they are decided (the deciding asks for the symbol owners and the model folder above).
    struct DecidedNames
    {
        ExportOptions options;
        QStringList componentIds;
        QMap<QString, QSharedPointer<ComponentData>> data;
        std::shared_ptr<const LibraryNameResolver> resolver;
    };
    QMutex m_namesMutex;
    std::optional<DecidedNames> m_names;
};

} // namespace Corvane
