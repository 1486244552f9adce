#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Corvane {

// The size and SHA-256 digest of each model file the cache wrote into its "model3d" folder,
// so that a file changed behind the cache's back (another model copied over it, a cut copy)
// is known for what it is when read: a model file's own content check cannot tell one valid
// model from another.
//
// The records live beside the files, in the folder's ".corvane-model3d-digests.json": an
// object keyed by file name ("<uuid>.<ext>") whose values are {"size": bytes, "sha256": hex}.
// A file without a record (written by an earlier version, or moved here by a migration) is
// unverified and taken as it is; its next write records it. A missing or unreadable record
// file counts as no record at all.
//
// Stateless; the caller holds the cache's locks (the write lock to change the records, the
// disk lock to read them).
class ModelDigestIndex
{
public:
    enum class Verdict {
        Matches,    // the bytes are the ones the cache wrote
        Unrecorded, // nothing recorded for the file: unverified
        Differs,    // another size or digest: not the file the cache wrote
    };

    struct Record
    {
        qint64 size = 0;
        QByteArray sha256; // lower-case hex
    };

    static QString fileName();
    // The record of `bytes`.
    static Record recordOf(const QByteArray &bytes);

    // What the records of the model file at `modelPath` say of `bytes`, its content.
    static Verdict check(const QString &modelPath, const QByteArray &bytes);
    // The bytes of the record file of `modelFolder` with `records` (file name to record) put
    // over what it holds: what a writer stages and puts in place with the model files.
    static QByteArray updated(const QString &modelFolder, const QHash<QString, Record> &records);

private:
    static QString indexPath(const QString &modelFolder);
};

} // namespace Corvane
