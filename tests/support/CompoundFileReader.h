#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// Reads compound documents (.PcbLib, .SchLib) back through two independent real readers:
// Python's olefile (Debian's python3-olefile, run by /usr/bin/python3) and libgsf's `gsf`
// tool (libgsf-bin). Both are installed by scripts/setup-debian.sh.
struct CompoundFileContent
{
    bool ok = false;
    QString error;                     // why the reader failed
    QMap<QString, QByteArray> streams; // "Library/Data" -> bytes
    QStringList storages;              // "Library", "Library/Models", ...
};

// Whether each reader can be run here.
bool hasOlefile();
bool hasGsf();

// Every stream and storage, as olefile reads them.
CompoundFileContent readWithOlefile(const QString &path);
// The listing of `gsf list` (one path per stream) and each stream through `gsf cat`.
CompoundFileContent readWithGsf(const QString &path);

} // namespace Corvane::Test

// Fails in CI (CI=true) and skips elsewhere when a reader is missing.
#define REQUIRE_COMPOUND_READERS()                                                                 \
    do {                                                                                           \
        if (!Corvane::Test::hasOlefile() || !Corvane::Test::hasGsf()) {                            \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("python3-olefile or gsf is missing; scripts/setup-debian.sh installs them"); \
            QSKIP("python3-olefile or gsf is not installed (scripts/setup-debian.sh)");            \
        }                                                                                          \
    } while (false)
