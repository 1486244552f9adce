#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane {

// One extra file of a package element directory (a 3D model), written beside package.lp.
struct LibrePcbModelFile
{
    QString uuid;     // the model's identifier
    QString fileName; // file name inside the element directory
    QByteArray data;  // file content
    QString name;     // display name, already cleaned
};

// One library element made in memory, before anything is written: the directory
// <kindDir>/<identifier>/ with its marker, <fileBase>.lp holding `text`, and extra files.
struct LibrePcbElement
{
    QString kindDir;
    QString fileBase;
    QString identifier;
    QString text;
    QList<LibrePcbModelFile> files;
};

// The files of a LibrePCB library directory outside its elements, and the two routines every
// element writer goes through. Files are written in place without a sync each: the library
// directory is a staging copy that the caller syncs once (AtomicFileWriter::syncFileSystem)
// and commits as a whole. A file that cannot be written whole is removed and fails the
// export. Messages are appended to the exporter's list; nothing else is ever removed from the
// library directory.
class LibrePcbLibraryFiles
{
public:
    // Refuses a path that exists and is no directory, then creates the directory, its marker,
    // library.lp and the two categories.
    static bool prepareLibrary(const QString &libraryDir, const QString &libraryName,
                               const QString &description, const QString &keywords,
                               QStringList &messages);
    static bool writeLibraryFiles(const QString &libraryDir, const QString &libraryName,
                                  const QString &description, const QString &keywords,
                                  QStringList &messages);
    static bool writeCategories(const QString &libraryDir, QStringList &messages);
    static bool writeCategory(const QString &libraryDir, const QString &kindDir,
                              const QString &fileBase, const QString &rootName,
                              const QString &identifier, const QString &name,
                              QStringList &messages);
    // <libraryDir>/<kindDir>/<identifier>/ with ".librepcb-<kindDir>", <fileBase>.lp and the
    // element's extra files.
    static bool writeElement(const QString &libraryDir, const LibrePcbElement &element,
                             QStringList &messages);
    static bool commitFile(const QString &path, const QByteArray &bytes, QStringList &messages);

    static QString componentCategoryUuid();
    static QString packageCategoryUuid();

    // The content of every marker file.
    static QByteArray markerBytes() { return QByteArrayLiteral("2\n"); }

private:
    // The directory, its marker and its file; failure (%1: the directory) when the directory
    // cannot be made.
    static bool writeElementDirectory(const QString &libraryDir, const QString &kindDir,
                                      const QString &fileBase, const QString &identifier,
                                      const QString &text, const QString &failure,
                                      QStringList &messages);
};

} // namespace Corvane
