#pragma once

#include <QMap>
#include <QString>

namespace Corvane::Test {

// Things that are no regular file, made where a program expects one, and the look at a folder
// that tells whether a run left them (and everything beside them) as they were.

// A socket bound at `path`: made beside it, or where its name fits a socket's address, then
// moved there. False when none could be made.
bool makeSocket(const QString &path);

// /dev/null's own device, made at `path`; false where this account may not make devices (not
// root, or a container that forbids it).
bool makeDevice(const QString &path);

// Every entry below `root` (hidden ones, FIFOs, sockets and links included, links not
// followed) with what it is, its size and when it last changed, for comparing a folder before
// and after a run.
QMap<QString, QString> entriesBelow(const QString &root);

} // namespace Corvane::Test
