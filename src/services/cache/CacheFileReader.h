#pragma once

#include "utils/RegularFileRead.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// How the component cache reads every file below its root: metadata, markers, CAD answers,
// previews, datasheets, 3D models and their digest records. One rule for all, the one a user's
// input file passes (RegularFileCheck): a regular file, never read through a symbolic link (the
// cache writes none), of at most the bound of its kind, checked on the opened file (see
// RegularFileRead). A FIFO, a device, a folder or a link in a cache file's place is refused at
// once, with one warning in the log naming the file and the reason; the reader then treats the
// file as missing (its part or model is fetched again). Such a refusal is also kept for the
// user (takeRefusalNotices): what stands there is theirs to move away.
//
// The bounds follow what the cache stores: a file fetched from the network is at most what its
// download may bring (NetworkRequestProfile), and a file the cache writes from its own records
// (metadata, markers, digest records) is small.
//
// Stateless; safe on any thread.
class CacheFileReader
{
public:
    // The most bytes a cache file of this name may hold.
    static qint64 boundOf(const QString &path);

    // The whole file; for Missing nothing is logged, for a refusal one warning.
    static RegularFileRead read(const QString &path);
    // The same, only the bytes: false when the file is missing or refused.
    static bool readWhole(const QString &path, QByteArray *bytes);
    // The first and last `count` bytes (see RegularFileRead::ends), under the same checks.
    static RegularFileRead readEnds(const QString &path, qint64 count);

    // One line for the user, in the current language, for each cache file path that something
    // other than a regular file was found in the place of since the last call (each path once),
    // naming the path and what stands there; the lines are taken, the next call has only newer
    // ones. At most kKeptRefusals are kept between calls.
    static QStringList takeRefusalNotices();
    // Notes for takeRefusalNotices what stands at `path` when it is a FIFO, a device, a folder,
    // a socket or a link in the place of a file the cache keeps for the network's answers (a
    // part's record, CAD answer, previews, datasheet or 3D model); nothing else. For the checks
    // that find such a file before it is opened.
    static void noteStandingInPlace(const QString &path);
    // Notes for takeRefusalNotices that the folder of part `id` was refused to every write
    // because it holds entries the cache did not write (the line names the folder and what to
    // do); each folder once.
    static void noteRefusedFolder(const QString &folder, const QString &id);
    // The same for a read of part `id` that found its folder holding entries the cache did not
    // write, and so read nothing of it (the line says the part is neither read nor stored).
    // The first note of a folder is the one told.
    static void noteRefusedReadFolder(const QString &folder, const QString &id);
    // A part's failure (`failure`, a text as exportMessageText says it) followed by what
    // noteRefusedReadFolder says of its folder, in the language of the moment where it is shown:
    // for the place that shows the part's failure alone.
    static QString withRefusedReadFolder(const QString &failure, const QString &folder,
                                         const QString &id);
    static constexpr int kKeptRefusals = 100;

    // A JSON record the cache writes for itself (metadata, markers, digest records): at most
    // this many bytes.
    static constexpr qint64 kRecordBytes = 1024 * 1024;
    // The digest records of an earlier version, all in one file: at most this many bytes
    // (about 500,000 records).
    static constexpr qint64 kSharedDigestRecordBytes = 64 * 1024 * 1024;
};

} // namespace Corvane
