#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// The entries of a ZIP archive as Python's zipfile reads them (name to bytes, in archive
// order through `names`), after zipfile.testzip passed; false with the reason otherwise, or
// where an entry is compressed and `storedOnly` (the program writes its archives stored).
// Python is /usr/bin/python3.
bool readZipWithPython(const QString &path, QStringList &names, QMap<QString, QByteArray> &entries,
                       QString *error, bool storedOnly = true);

// `unzip -t` of the archive: its exit code and output; exit code -1 when unzip is missing.
int unzipTest(const QString &path, QString *output);

} // namespace Corvane::Test
