#pragma once

#include "utils/FileIdentity.h"

#include <QString>

namespace Corvane {

// One path a commit moves into place.
struct CommitEntry
{
    QString tempPath;
    QString finalPath;
    bool isDirectory = false;
    // The library folder the entry is one file of, when a library is committed file by file:
    // its backups are kept and pruned as that library's. Empty: the entry is a library itself.
    QString library = QString();
    // What the staged content and the final path's present content are (ContentFingerprint),
    // when they were hashed as they were written or read, with the identity each file had then:
    // the commit takes a fingerprint only while its file still has that identity, and makes it
    // by reading the file otherwise (and when it is empty).
    QString newFingerprint = QString();
    FileIdentity newIdentity = FileIdentity();
    QString oldFingerprint = QString();
    FileIdentity oldIdentity = FileIdentity();

    // The library this entry commits: its folder's, or the entry itself.
    QString libraryPath() const { return library.isEmpty() ? finalPath : library; }
};

// One planned entry of a transaction, as its journal records it. Paths are absolute and clean.
struct TransactionEntry
{
    QString finalPath;
    QString backupPath; // "<set>/<index, 4 digits>_<file name of finalPath>"
    QString tempPath;
    bool isDirectory = false;
    bool existedBefore = false;
    QString library = QString(); // as CommitEntry::library

    // What the staged content and the target's previous content are (ContentFingerprint). The
    // start that finishes an interrupted commit changes a final path only while it holds one of
    // the two, and finds the staged content by its fingerprint.
    QString newFingerprint = QString();
    QString oldFingerprint = QString();

    // As CommitEntry::libraryPath.
    QString libraryPath() const { return library.isEmpty() ? finalPath : library; }
};

} // namespace Corvane
