#pragma once

#include <QByteArrayView>
#include <QString>

class QFileDevice;
class QSaveFile;

namespace Corvane {

// Writes to files so that a failure is seen, with the system's reason ("No space left on
// device", "Permission denied", "Read-only file system"), and never ends in a file cut short.
//
// Qt alone does not do that: a write that the disk cuts short returns the bytes it took without
// a reason, and QSaveFile::commit() takes a flush that failed for success and puts an empty or
// cut file in place of the target. Every operation may run on any thread (on files of its own).
class CheckedFileWrite
{
public:
    // Writes all the bytes. A short write is tried again for the rest, so that the system says
    // why it stopped; false, with the reason in the file's errorString(), when it does.
    static bool writeAll(QFileDevice &file, QByteArrayView bytes);

    // Flushes what the file still buffers and only then commits it. On failure the new content
    // is dropped, the target stays as it was, and `reason` (when given) gets the system's words.
    static bool commit(QSaveFile &file, QString *reason = nullptr);

    // Creates or replaces the file at `path` with the bytes through a QSaveFile (the target is
    // either whole and new or as it was); false with the reason as above.
    static bool replaceWith(const QString &path, QByteArrayView bytes, QString *reason = nullptr);
    // The same without waiting for the disk, for a small file whose loss in a crash costs only
    // work again (a counter, a summary): written beside the target as "<path>.new", then renamed
    // over it in one step.
    static bool replaceWithoutSync(const QString &path, QByteArrayView bytes,
                                   QString *reason = nullptr);

    // The file's reason for its last failure; when it names none, what the system says when a
    // few bytes are written in the file's folder.
    static QString reasonOf(const QFileDevice &file);
    // Why a file of a few bytes cannot be written in the folder, in the system's words; empty
    // when it can.
    static QString whyFolderTakesNoBytes(const QString &folder);
    // Why a file could not be opened for writing, in the system's words where it has them
    // (QSaveFile says only that an existing file "is not writable").
    static QString whyNotOpened(const QFileDevice &file);

    // A failure's text with the system's reason after it in parentheses, "<message> (<reason>)",
    // the form the export's texts are translated in; the message alone when there is no reason.
    static QString withReason(const QString &message, const QString &reason);
};

} // namespace Corvane
