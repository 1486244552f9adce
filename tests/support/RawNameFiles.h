#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace Corvane::Test {

// Files and folders at paths given as the system's bytes, for tests of names that are not UTF-8
// text: QFile and QDir would take such a name as another (each bad byte U+FFFD). Each returns
// false when the system refused.
class RawNameFiles
{
public:
    // A path as the system names it: the bytes of `folder` (text), "/", then `name` as it is.
    static QByteArray path(const QString &folder, const QByteArray &name);
    static bool makeFolder(const QByteArray &path);
    static bool writeFile(const QByteArray &path, const QByteArray &content);
    static bool makeLink(const QByteArray &target, const QByteArray &path);
    // The bytes of a file; empty when it cannot be read.
    static QByteArray readFile(const QByteArray &path);
    // Whether anything, a dangling link included, is at the path.
    static bool exists(const QByteArray &path);
    // The names of a folder in byte order; empty when it cannot be listed.
    static QList<QByteArray> names(const QByteArray &folder);
    // Removes whatever is at the path, a folder with everything in it (QTemporaryDir leaves
    // what it cannot name); false when something stays.
    static bool removeTree(const QByteArray &path);
    // Every entry below `root` by its path below it: a file's content, "<link> " and the target
    // of a link, "<folder>" for a folder, "<other>" for anything else.
    static QMap<QByteArray, QByteArray> tree(const QByteArray &root);
};

// A temporary folder that goes whole, whatever bytes the names in it hold.
class RawTemporaryDir : public QTemporaryDir
{
public:
    RawTemporaryDir() = default;
    ~RawTemporaryDir() { RawNameFiles::removeTree(QFile::encodeName(path())); }
    Q_DISABLE_COPY_MOVE(RawTemporaryDir)
};

} // namespace Corvane::Test
