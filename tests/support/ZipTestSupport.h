#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>

namespace Corvane::Test {

// Appends `value` to `out` in little-endian order, as a zip record holds its numbers: for
// tests that craft their own records.
void appendLittleEndian16(QByteArray *out, quint16 value);
void appendLittleEndian32(QByteArray *out, quint32 value);
void appendLittleEndian64(QByteArray *out, quint64 value);

// The entries of a ZIP archive as Python's zipfile reads them (name to bytes, in archive
// order through `names`), after zipfile.testzip passed; false with the reason otherwise, or
// where an entry is compressed and `storedOnly` (the program writes its archives stored).
// Python is /usr/bin/python3.
bool readZipWithPython(const QString &path, QStringList &names, QMap<QString, QByteArray> &entries,
                       QString *error, bool storedOnly = true);

// `unzip -t` of the archive: its exit code and output; exit code -1 when unzip is missing.
int unzipTest(const QString &path, QString *output);

// Writes a zip archive of `members` (name, bytes), in that order, each deflated at `level`
// (0: stored), as another tool packs one; false where it cannot.
bool writeDeflatedZip(const QString &path, const QList<std::pair<QString, QByteArray>> &members,
                      int level = 9);

// Writes a zip archive of `members` (name, bytes), in that order, each deflated with `padding`
// zero bytes after the end of its deflate stream, counted in its packed size: legal (`unzip -t`
// finds no fault), as tools that pad their members write them; false where it cannot.
bool writePaddedZip(const QString &path, const QList<std::pair<QString, QByteArray>> &members,
                    int padding);

// Writes a zip archive crafted to be read as its lines: a member "noise.hkp" of `noiseBytes`
// random bytes (seeded), stored, and `members` members "lines-<n>.hkp" of `lineBytes` each of
// two-byte lines ("a\n", "b\n", ... "z\n" over and over), deflated. With noise enough it
// inflates to less than 64 times its size, as a library could; never held whole in memory.
bool writeZipOfShortLines(const QString &path, qint64 noiseBytes, qint64 lineBytes,
                          int members = 1);

} // namespace Corvane::Test
