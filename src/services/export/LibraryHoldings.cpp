#include "services/export/LibraryHoldings.h"

#include "export/core/TargetFormat.h"
#include "export/kicad/KicadFormat.h"
#include "export/kicad/KicadSymbolLibraryReader.h"
#include "services/export/ExportPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>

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
    m_symbolLibraryRead = true;
    if (m_options.targetFormat != int(TargetFormat::KiCad))
        return;
    QFile file(m_symbolLibraryPath);
    // Read in large pieces straight from the file: the device's own buffer would only copy.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    auto reader = std::make_shared<KicadSymbolLibraryReader>();
    if (!reader->read(file)) {
        qWarning().noquote() << "LibraryHoldings: the symbol library" << m_symbolLibraryPath
                             << "cannot be read:" << reader->error();
        return;
    }
    const QString prefix = m_libraryName + QLatin1Char(':');
    for (const KicadSymbolLibraryReader::Symbol &symbol : reader->symbols()) {
        const QString owner = symbol.partNumber.trimmed().toUpper();
        m_symbolOwners.insert(KicadFormat::symbolNameKey(symbol.block.name), owner);
        if (symbol.footprint.startsWith(prefix) && !owner.isEmpty()) {
            QStringList &owners = m_footprintOwners[KicadFormat::footprintNameKey(
                symbol.footprint.mid(prefix.size()))];
            if (!owners.contains(owner))
                owners.append(owner);
        }
    }
    m_symbolLibrary = std::move(reader);
}

std::shared_ptr<const KicadSymbolLibraryReader> LibraryHoldings::symbolLibrary()
{
    QMutexLocker locker(&m_mutex);
    readSymbolLibrary();
    return m_symbolLibrary;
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
        readSymbolLibrary();
        m_modelFolder = Model3DFolder::read(m_options, m_footprintOwners);
    }
    return *m_modelFolder;
}

} // namespace Corvane
