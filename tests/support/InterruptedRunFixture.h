#pragma once

#include "support/RawNameFiles.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// What the tests of interrupted console conversions share: a cache made from saved answers,
// a home with an empty configuration, and a library "M" made by a first run of two parts that
// a second run of two other parts then adds to. A test class derives from it after QObject and
// calls prepareCache() from initTestCase().
class InterruptedRunFixture
{
public:
    inline static const QStringList kFirstParts{QStringLiteral("C2040"), QStringLiteral("C8545")};
    inline static const QStringList kSecondParts{QStringLiteral("C25744"),
                                                 QStringLiteral("C14663")};

    // Writes a part list, one part a line.
    static bool writeList(const QString &path, const QStringList &parts);
    // The libraries of the output folder "M": the symbol library and every footprint file.
    static QMap<QString, QByteArray> libraries(const QString &output);

protected:
    // Fills the cache with the saved answers of the first and second parts and of
    // `modelParts`, with the saved OBJ models of the latter, and gives home() an empty
    // configuration. A test failure when any step fails.
    void prepareCache(const QStringList &modelParts = {});
    // The console batch conversion of `list` into the library "M" in `output`.
    QStringList arguments(const QString &list, const QString &output,
                          const QString &language = QStringLiteral("en")) const;
    // Converts the first parts into `output`, and the second ones into a copy of that: what an
    // uninterrupted second run makes of it. The part lists are left in `work`.
    void makeLibraries(const QString &work, const QString &output,
                       QMap<QString, QByteArray> *afterSecond);
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    // The arguments of a conversion of `parts` (a list written into `work`) into `output`.
    QStringList conversion(const QString &work, const QString &name, const QStringList &parts,
                           const QString &output, const QStringList &more = {}) const;
    // The arguments of a conversion of `parts` into the library `library` in `output`, a
    // folder of a project: a LibrePCB one (`librePcb`), else a KiCad one, whose tables get the
    // library's rows.
    QStringList projectConversion(const QString &work, const QString &library,
                                  const QStringList &parts, const QString &output,
                                  bool librePcb) const;
    // Runs the program with `arguments` until it reaches `point` (of a commit or of a
    // recovery), and kills it there; in a process namespace of its own with `ownNamespace`.
    static void killRunAt(const QString &work, const QStringList &arguments, const QString &point,
                          const QProcessEnvironment &environment, bool ownNamespace);
    // Checks that KiCad finds a symbol and a footprint of each of `libraries` in the folder
    // `output` of the KiCad project `project` ("proj") through its tables.
    static void checkLinkedByTables(const QString &project, const QString &output,
                                    const QStringList &libraries);
    // Makes a home folder with an empty configuration.
    static bool makeHome(const QString &home);

    // Goes whole: the program backs up libraries whose names are not UTF-8 into the home.
    RawTemporaryDir m_root;
    QString m_cache;
};

} // namespace Corvane::Test
