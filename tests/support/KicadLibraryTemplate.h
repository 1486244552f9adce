#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace Corvane::Test {

// A large KiCad library made quickly from a small one: the symbol blocks and footprint files
// the program wrote for a few parts, repeated under new part numbers (and so new symbol and
// footprint names), with the 3D model folder of the small one where it has one (the files
// shared, those named after a part repeated with the part, as hard links). Used where a library
// of thousands of parts is needed without converting each of them.
class KicadLibraryTemplate
{
public:
    // Reads the library `libraryName` the program wrote into `folder` for the parts `parts`;
    // false when it holds none of them with both a symbol and a footprint.
    bool read(const QString &folder, const QString &libraryName, const QStringList &parts);

    int partCount() const { return int(m_blocks.size()); }
    bool hasModels() const { return !m_modelFolder.isEmpty(); }

    // Writes a library `libraryName` of `count` parts into `folder`, the copies numbered from
    // `firstPartNumber` on (a number of as many digits as the template's keeps the blocks'
    // sizes); the bytes of its symbol library, -1 when it cannot be written.
    qint64 write(const QString &folder, const QString &libraryName, int count,
                 int firstPartNumber) const;

private:
    void addBlock(const QByteArray &block, const QStringList &parts);
    // The template's model files in `folder`: a file named after a template part once for
    // every copy of that part, under the copy's number, the others once.
    bool writeModels(const QString &folder, int count, int firstPartNumber) const;

    QByteArray m_header;
    QList<std::pair<QString, QByteArray>> m_blocks; // by template part
    QHash<QString, QList<std::pair<QString, QByteArray>>> m_footprints;
    QString m_modelFolder; // the template's "<library>.3dmodels", when it has one
};

} // namespace Corvane::Test
