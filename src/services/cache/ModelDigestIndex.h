#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane {

// The size and SHA-256 digest of each model file the cache wrote into its "model3d" folder, so
// that a file changed behind the cache's back (another model copied over it, a cut copy) is known
// for what it is when read: a model file's own content check cannot tell one valid model from
// another.
//
// Each model file has a record of its own beside it, "<uuid>.<ext>.digest", holding
// {"size": bytes, "sha256": hex}; it is written with the model, and a check reads that one small
// file, so a model costs the same however many models the folder holds. A model file without a
// record (written by an earlier version, or moved here by a migration) is unverified and taken
// as it is; its next write records it. A record that is there but cannot be read (no regular
// file, past its bound, not a record) vouches for nothing: the model is taken as not the one
// written.
//
// Earlier versions kept every record in one file of the folder,
// ".corvane-model3d-digests.json" (an object keyed by file name). adoptSharedRecords() gives its
// records to the models once, when the cache takes the folder, and sets the file aside.
//
// Stateless; the caller holds the cache's locks (the write lock to change the records, the
// disk lock to read them).
class ModelDigestIndex
{
public:
    enum class Verdict {
        Matches,    // the bytes are the ones the cache wrote
        Unrecorded, // nothing recorded for the file: unverified
        Differs,    // another size or digest, or a record that cannot be read
    };

    struct Record
    {
        qint64 size = 0;
        QByteArray sha256; // lower-case hex
    };

    // The record file of the model file at `modelPath`: the model's path with ".digest" added.
    static QString recordPath(const QString &modelPath);
    // Whether a name of the model folder is that of a record file.
    static bool isRecordFileName(const QString &fileName);
    // The one record file of earlier versions.
    static QString sharedFileName();

    // The record of `bytes`, and the bytes of a record file holding it.
    static Record recordOf(const QByteArray &bytes);
    static QByteArray recordBytes(const Record &record);

    // What the record of the model file at `modelPath` says of `bytes`, its content.
    static Verdict check(const QString &modelPath, const QByteArray &bytes);
    // Whether the model file at `modelPath` holds `bytes` and its record says so: a write of
    // them would change nothing (a model handed back to the cache it came from).
    static bool holds(const QString &modelPath, const QByteArray &bytes);

    // Gives every model file of `modelFolder` that the shared record file of an earlier version
    // records, and that has no record of its own, that record (what that version wrote when it
    // stored the model, never one made from a read of the model now), then moves the shared file
    // to the trash. A record that appeared meanwhile (another process) is never replaced. One
    // read of the shared file, once; nothing when there is none.
    static void adoptSharedRecords(const QString &modelFolder);
};

} // namespace Corvane
