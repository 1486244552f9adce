/*
 * Splits a small symbol library into a header and one text block per part, collects the footprint
 * files that go with each, and writes them out as a larger library by cycling through the parts
 * and replacing their numbers. read() must succeed before write(), which returns -1 while no block
 * is held. Model files are not kept in memory: write() goes back to the folder that read() noted,
 * so it must still be there.
 */
#include "support/KicadLibraryTemplate.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace Corvane::Test {

namespace {

// Makes `target` a hard link to `source` (a copy where a link fails).
bool linkOrCopy(const QString &source, const QString &target)
{
    // Neither link() nor QFile::copy() replaces an existing file, so a target that is already
    // there gives false. A linked file shares its data with the source: changing one in place
    // changes both.
    return ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) ==
               0 ||
           QFile::copy(source, target);
}

} // namespace

bool KicadLibraryTemplate::read(const QString &folder, const QString &libraryName,
                                const QStringList &parts)
{
    const QList<QByteArray> lines =
        readFile(QDir(folder).filePath(libraryName + QStringLiteral(".kicad_sym"))).split('\n');
    // Our own writer's layout: a top-level block opens with a line "  (symbol" and ends with the
    // line "  )".
    QByteArray block;
    bool inBlock = false;
    for (const QByteArray &line : lines) {
        // The units nested in a symbol are indented further, so they neither open nor close a
        // block here.
        if (!inBlock && line.startsWith("  (symbol \"")) {
            inBlock = true;
            block.clear();
        }
        if (!inBlock) {
            // The header is what stands before the first block kept. The library's closing ")" is
            // left out because write() adds its own after the last copy.
            if (m_blocks.isEmpty() && line != ")")
                m_header += line + '\n';
            continue;
        }
        block += line + '\n';
        if (line == "  )") {
            inBlock = false;
            addBlock(block, parts);
        }
    }
    const QDir models(QDir(folder).filePath(libraryName + QStringLiteral(".3dmodels")));
    if (models.exists())
        m_modelFolder = models.path();
    const QDir pretty(QDir(folder).filePath(libraryName + QStringLiteral(".pretty")));
    for (const QString &name : pretty.entryList({QStringLiteral("*.kicad_mod")}, QDir::Files)) {
        for (const QString &part : parts) {
            // This is a substring match, so no part number may be contained in another: "C20"
            // would also collect the files of "C2040".
            if (name.contains(part))
                m_footprints[part].append({name, readFile(pretty.filePath(name))});
        }
    }
    // Only the parts that have both.
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (!m_footprints.contains(it->first))
            it = m_blocks.erase(it);
        else
            ++it;
    }
    return !m_blocks.isEmpty();
}

qint64 KicadLibraryTemplate::write(const QString &folder, const QString &libraryName, int count,
                                   int firstPartNumber) const
{
    const QDir dir(folder);
    dir.mkpath(libraryName + QStringLiteral(".pretty"));
    const QDir pretty(dir.filePath(libraryName + QStringLiteral(".pretty")));
    QFile symbols(dir.filePath(libraryName + QStringLiteral(".kicad_sym")));
    if (m_blocks.isEmpty() || !symbols.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    symbols.write(m_header);
    for (int i = 0; i < count; ++i) {
        // With two template parts and a count of 5, copies 0, 2 and 4 come from the first and 1
        // and 3 from the second. Starting at 100000, copy 3 becomes C100003.
        const auto &[seed, text] = m_blocks.at(i % m_blocks.size());
        const QByteArray from = seed.toLatin1();
        const QByteArray to = QByteArray("C") + QByteArray::number(firstPartNumber + i);
        // Every occurrence in the block changes, and the footprint files below get the same
        // replacement in name and content, which keeps the two in step.
        symbols.write(QByteArray(text).replace(from, to));
        for (const auto &[name, content] : m_footprints.value(seed)) {
            QFile file(pretty.filePath(QString(name).replace(seed, QString::fromLatin1(to))));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(QByteArray(content).replace(from, to)) < 0)
                return -1;
        }
    }
    symbols.write(")\n");
    symbols.close();
    // Writes are buffered, so a full disk may show only when close() flushes them; the error is
    // therefore checked after it.
    if (symbols.error() != QFileDevice::NoError ||
        (!m_modelFolder.isEmpty() &&
         !writeModels(dir.filePath(libraryName + QStringLiteral(".3dmodels")), count,
                      firstPartNumber)))
        return -1;
    return symbols.size();
}

bool KicadLibraryTemplate::writeModels(const QString &folder, int count, int firstPartNumber) const
{
    if (!QDir().mkpath(folder))
        return false;
    const QDir from(m_modelFolder);
    const QStringList files = from.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        QString seed;
        for (const auto &[part, text] : m_blocks) {
            if (name.contains(part))
                seed = part;
        }
        // A file named after none of the parts is shared by the copies and goes in once, under its
        // own name.
        if (seed.isEmpty()) {
            if (!linkOrCopy(from.filePath(name), QDir(folder).filePath(name)))
                return false;
            continue;
        }
        for (int i = 0; i < count; ++i) {
            // The same modulo as in write(), so a model gets the number of the copy whose symbol
            // came from the same part.
            if (m_blocks.at(i % m_blocks.size()).first != seed)
                continue;
            const QString to = QStringLiteral("C%1").arg(firstPartNumber + i);
            if (!linkOrCopy(from.filePath(name),
                            QDir(folder).filePath(QString(name).replace(seed, to))))
                return false;
        }
    }
    return true;
}

void KicadLibraryTemplate::addBlock(const QByteArray &block, const QStringList &parts)
{
    for (const QString &part : parts) {
        // The quotes demand a whole value, so "C20" does not match a block of "C2040". The first
        // part found takes the block; a block with none of them is dropped.
        if (block.contains("\"" + part.toLatin1() + "\"")) {
            m_blocks.append({part, block});
            return;
        }
    }
}

} // namespace Corvane::Test
