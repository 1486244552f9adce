/*
 * Learns on first request what the KiCad symbol library on disk already holds, then answers from
 * memory. The symbol getters and modelFolder() take m_mutex and go through the same one-time read,
 * so whichever comes first pays for it and the others find its result. Deciding names has its own
 * lock, m_namesMutex, because the resolver calls back into these getters while it works. The lock
 * order is therefore m_namesMutex before m_mutex, and code that holds m_mutex must not ask for
 * names.
 */
#include "services/export/LibraryHoldings.h"

#include "export/core/TargetFormat.h"
#include "export/kicad/ExporterSymbol.h"
#include "export/kicad/KicadFormat.h"
#include "export/kicad/KicadLibraryCopy.h"
#include "export/kicad/KicadSymbolLibraryReader.h"
#include "services/export/ExportPaths.h"
#include "services/export/LibraryNameResolver.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <limits>

namespace Corvane {

LibraryHoldings::LibraryHoldings(const ExportOptions &options)
    : m_options(options)
    , m_libraryName(resolveLibraryName(options))
    , m_symbolLibraryPath(resolveOutputDirectory(options) + QDir::separator() + m_libraryName +
                          QStringLiteral(".kicad_sym"))
{}

void LibraryHoldings::readSymbolLibrary()
{
    if (m_symbolLibraryRead)
        return;
    // Set before the returns below, so a run of another format, a missing library or a failed read
    // is settled by the first call as well: later calls get null or empty results without another
    // try.
    m_symbolLibraryRead = true;
    if (m_options.targetFormat != int(TargetFormat::KiCad))
        return;
    QFile file;
    // Read in large pieces straight from the file: the device's own buffer would only copy. A
    // FIFO or a device in its place is refused without a wait (the run refuses to start on one
    // it sees first: RunReadFiles).
    const RegularFileRead opened =
        RegularFileRead::open(m_symbolLibraryPath, std::numeric_limits<qint64>::max(), &file,
                              RegularFileRead::Links::Follow, QIODevice::Unbuffered);
    if (!opened.ok()) {
        // A library that is not there yet just holds nothing, so it is passed over without a
        // warning.
        if (opened.outcome != RegularFileRead::Outcome::Missing)
            qWarning().noquote() << "LibraryHoldings: the symbol library" << m_symbolLibraryPath
                                 << "is not read:" << opened.reason;
        return;
    }
    auto reader = std::make_shared<KicadSymbolLibraryReader>();
    // The blocks are copied as they are read, after the header the merge writes, into an
    // unnamed file beside the library (on its file system, where the merged library is staged).
    std::shared_ptr<KicadLibraryCopy> copy;
    if (m_options.exportSymbol)
        copy = std::make_shared<KicadLibraryCopy>(QFileInfo(m_symbolLibraryPath).absolutePath());
    QByteArray header; // made once, from the version read before the first block
    const auto carry = [&copy, &reader, &header](const QByteArray &text) {
        if (header.isEmpty())
            header = ExporterSymbol::mergedHeader(reader->version()).toUtf8();
        return copy->add(header, text);
    };
    // Without a usable copy the library is still read, only with no blocks carried over: the owner
    // maps do not depend on the copy.
    const bool read = copy && copy->isValid() ? reader->read(file, carry) : reader->read(file);
    // The members are filled only after this test, so a library that fails partway leaves both
    // owner maps empty and both pointers null, not half filled.
    if (!read) {
        qWarning().noquote() << "LibraryHoldings: the symbol library" << m_symbolLibraryPath
                             << "cannot be read:" << reader->error();
        return;
    }
    // With the library name "Parts" the prefix is "Parts:". A symbol linked to "Parts:R0603" then
    // counts for the footprint "R0603", while one linked to "Other:R0603" is passed over.
    const QString prefix = m_libraryName + QLatin1Char(':');
    for (const KicadSymbolLibraryReader::Symbol &symbol : reader->symbols()) {
        const QString owner = symbol.partNumber.trimmed().toUpper();
        // A symbol without a part number is stored with an empty owner, so its name still shows as
        // taken. If two names give the same key, the later symbol's owner stays.
        m_symbolOwners.insert(KicadFormat::symbolNameKey(symbol.block.name), owner);
        if (symbol.footprint.startsWith(prefix) && !owner.isEmpty()) {
            QStringList &owners = m_footprintOwners[KicadFormat::footprintNameKey(
                symbol.footprint.mid(prefix.size()))];
            if (!owners.contains(owner))
                owners.append(owner);
        }
    }
    m_symbolLibrary = std::move(reader);
    // Asked again because blocks were added since the first test. A copy that is no longer valid
    // is dropped, and what was read is kept all the same.
    if (copy && copy->isValid())
        m_symbolLibraryCopy = std::move(copy);
}

std::shared_ptr<const KicadSymbolLibraryReader> LibraryHoldings::symbolLibrary()
{
    QMutexLocker locker(&m_mutex);
    readSymbolLibrary();
    return m_symbolLibrary;
}

std::shared_ptr<KicadLibraryCopy> LibraryHoldings::takeSymbolLibraryCopy()
{
    QMutexLocker locker(&m_mutex);
    readSymbolLibrary();
    // Taken and set to null under the lock, so two callers cannot both get the copy. The read is
    // not repeated, so no second copy is made.
    return std::exchange(m_symbolLibraryCopy, nullptr);
}

QHash<QString, QString> LibraryHoldings::symbolOwners()
{
    QMutexLocker locker(&m_mutex);
    readSymbolLibrary();
    return m_symbolOwners;
}

QHash<QString, QStringList> LibraryHoldings::footprintOwners()
{
    QMutexLocker locker(&m_mutex);
    readSymbolLibrary();
    return m_footprintOwners;
}

Model3DFolder LibraryHoldings::modelFolder()
{
    QMutexLocker locker(&m_mutex);
    if (!m_modelFolder) {
        // Must come first, because it fills the footprint owners passed on the next line. In a run
        // for another format they are simply empty.
        readSymbolLibrary();
        m_modelFolder = Model3DFolder::read(m_options, m_footprintOwners);
    }
    return *m_modelFolder;
}

std::shared_ptr<const LibraryNameResolver>
LibraryHoldings::names(const ExportOptions &options, const QStringList &componentIds,
                       const QMap<QString, QSharedPointer<ComponentData>> &data)
{
    QMutexLocker locker(&m_namesMutex);
    // isSharedWith() compares the storage of the maps, not their entries, which is cheap. An equal
    // map built separately is therefore decided anew. The copy kept in m_names holds on to that
    // storage, so a caller that changes its own map detaches from it and no longer matches.
    if (m_names && m_names->data.isSharedWith(data) && m_names->componentIds == componentIds &&
        LibraryNameResolver::decidesAlike(m_names->options, options))
        return m_names->resolver;
    auto resolver = std::make_shared<const LibraryNameResolver>(
        LibraryNameResolver::forRun(options, componentIds, data, *this));
    // Only the latest decision is kept. Stages that still use an earlier resolver keep it alive
    // through their own pointer.
    m_names = DecidedNames{options, componentIds, data, resolver};
    return resolver;
}

} // namespace Corvane
