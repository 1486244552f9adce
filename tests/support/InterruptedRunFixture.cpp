/*
 * Prepares console conversions that are killed halfway, together with the state their outcome can
 * be compared with. prepareCache() has to come first: it fills the cache folder that arguments()
 * hands to a run and the home that makeLibraries() converts under. makeLibraries() then leaves a
 * first library in place and reports what an uninterrupted second run makes of it, while
 * killRunAt() stops a run at a named point. The QVERIFY macros return only from the function they
 * stand in, so a caller goes on after a failed helper unless it checks for the failure itself.
 */
#include "support/InterruptedRunFixture.h"

#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

#include <sys/types.h>

namespace Corvane::Test {

bool InterruptedRunFixture::writeList(const QString &path, const QStringList &parts)
{
    return writeBytes(path, parts.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// Footprint files are keyed by their path inside M.pretty, the symbol library by its own file
// name. Other files in the output folder are left out, so a comparison of two results does not
// depend on them.
QMap<QString, QByteArray> InterruptedRunFixture::libraries(const QString &output)
{
    QMap<QString, QByteArray> tree = snapshotTree(output + QStringLiteral("/M.pretty"));
    tree.insert(QStringLiteral("M.kicad_sym"), readBytes(output + QStringLiteral("/M.kicad_sym")));
    return tree;
}

void InterruptedRunFixture::prepareCache(const QStringList &modelParts)
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    // QFile::copy() does not overwrite, so a part may occur only once across the three lists:
    // "C2040" in `modelParts` would fail here, as the first parts already bring it.
    for (const QString &part : kFirstParts + kSecondParts + modelParts)
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("easyeda/%1.json").arg(part)),
                            answers + QStringLiteral("/%1.json").arg(part)));
    for (const QString &part : modelParts)
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("easyeda/%1.obj").arg(part)),
                            answers + QStringLiteral("/%1.obj").arg(part)));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    // The runs read this cache through --cache-dir, so m_cache must be set before arguments() is
    // used.
    QVERIFY(makeCache(answers, m_cache));
    const QString configDir = home() + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeBytes(configDir + QStringLiteral("/config.json"), "{}"));
}

QStringList InterruptedRunFixture::arguments(const QString &list, const QString &output,
                                             const QString &language) const
{
    // projectConversion() replaces the element that follows "--lib-name", so the option and its
    // value must stay next to each other.
    return {QStringLiteral("convert"),     QStringLiteral("batch"),
            QStringLiteral("-i"),          list,
            QStringLiteral("--lib-name"),  QStringLiteral("M"),
            QStringLiteral("-o"),          output,
            QStringLiteral("--cache-dir"), m_cache,
            QStringLiteral("--language"),  language};
}

// `afterSecond` must not be null. It is filled only once both runs have ended with exit code 0;
// after an earlier failure it keeps what it held.
void InterruptedRunFixture::makeLibraries(const QString &work, const QString &output,
                                          QMap<QString, QByteArray> *afterSecond)
{
    QVERIFY(writeList(work + QStringLiteral("/first.txt"), kFirstParts));
    QVERIFY(writeList(work + QStringLiteral("/second.txt"), kSecondParts));
    const ChildRun first =
        runCorvane(arguments(work + QStringLiteral("/first.txt"), output), home());
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    // The same second run, uninterrupted, into a copy of the first run's output.
    const QString reference = work + QStringLiteral("/reference");
    // The copy is made from the finished first output, so the reference run starts from the same
    // files that a run to be interrupted later finds in `output`.
    const QMap<QString, QByteArray> made = snapshotTree(output);
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        // A key with a trailing slash stands for a folder and has no content to write.
        if (!it.key().endsWith(QLatin1Char('/')))
            QVERIFY(writeBytes(reference + QLatin1Char('/') + it.key(), it.value()));
    }
    const ChildRun second =
        runCorvane(arguments(work + QStringLiteral("/second.txt"), reference), home());
    QVERIFY2(second.exitCode == 0, second.standardError.constData());
    *afterSecond = libraries(reference);
    // If the second run changed nothing, a test could not tell the state before it from the state
    // after it.
    QVERIFY(*afterSecond != libraries(output));
}

// The environment makes the program pause at `point` and announce that through a marker file; this
// side waits for the marker and then sends SIGKILL, which the program can neither catch nor clean
// up after.
void InterruptedRunFixture::killRunAt(const QString &work, const QStringList &convert,
                                      const QString &point, const QProcessEnvironment &environment,
                                      bool ownNamespace)
{
    const QString marker = work + QStringLiteral("/paused");
    // A marker left by an earlier kill in the same `work` folder would end the wait at once, and
    // the run would be killed before it reached the point.
    QFile::remove(marker);
    QProcessEnvironment paused = environment;
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"), point);
    paused.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"), marker);
    QProcess child;
    child.setProcessEnvironment(paused);
    if (ownNamespace) {
        // The child started here is then `unshare`, not the converter, which is why the process to
        // kill is looked up separately below.
        child.setProgram(QStringLiteral("unshare"));
        child.setArguments(ownProcessNamespace(corvaneExecutable()) + convert);
    } else {
        child.setProgram(corvaneExecutable());
        child.setArguments(convert);
    }
    child.start();
    QVERIFY(child.waitForStarted(30000));
    // The wait also ends when the process exits, so a run that never reaches the point fails
    // promptly instead of using up the three minutes.
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(marker) || child.state() == QProcess::NotRunning,
                              qPrintable(QStringLiteral("never reached ") + point), 180000);
    // Only the marker proves that the point was reached; for a run that ended early, its error
    // output becomes the failure message.
    QVERIFY2(QFileInfo::exists(marker), child.readAllStandardError().constData());
    // The converting process itself is killed: in its own namespace it is the namespace's first
    // process, whose end ends the namespace and lets `unshare` return.
    const qint64 converter = ownNamespace ? childProcessOf(child.processId()) : child.processId();
    // kill() takes 0 as the caller's own process group and -1 as every process it may signal, so
    // such a value must not get through to it.
    QVERIFY(converter > 0);
    QCOMPARE(::kill(pid_t(converter), SIGKILL), 0);
    // Waiting here makes sure the process is gone before the caller looks at the files it left or
    // starts the next run.
    QVERIFY(child.waitForFinished(60000));
}

// Writes the part list as `name`.txt in `work`, so conversions that share a folder need different
// names. The result is an empty list when that file cannot be written; otherwise `more` follows
// the common arguments.
QStringList InterruptedRunFixture::conversion(const QString &work, const QString &name,
                                              const QStringList &parts, const QString &output,
                                              const QStringList &more) const
{
    const QString list = work + QLatin1Char('/') + name + QStringLiteral(".txt");
    if (!writeList(list, parts))
        return {};
    return arguments(list, output) + more;
}

QStringList InterruptedRunFixture::projectConversion(const QString &work, const QString &library,
                                                     const QStringList &parts,
                                                     const QString &output, bool librePcb) const
{
    QStringList convert = conversion(work, library, parts, output);
    // "--lib-name" is at index 4 and its value "M" at index 5; for the library "A", index 5
    // becomes "A" and the part list is A.txt.
    convert[convert.indexOf(QStringLiteral("--lib-name")) + 1] = library;
    // A library with a description gets its rows in the project's tables.
    if (librePcb)
        convert << QStringLiteral("--target-format") << QStringLiteral("librepcb");
    else
        convert << QStringLiteral("--symbol-description") << library
                << QStringLiteral("--footprint-description") << library;
    return convert;
}

void InterruptedRunFixture::checkLinkedByTables(const QString &project, const QString &output,
                                                const QStringList &libraries)
{
    // Both tables have a row of each library, and KiCad finds a symbol and a footprint of each
    // through them.
    for (const QString &table : {QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")}) {
        const QString text = QString::fromUtf8(readBytes(project + QLatin1Char('/') + table));
        for (const QString &library : libraries)
            QVERIFY2(text.contains(QStringLiteral("(name \"%1\")").arg(library)),
                     qPrintable(table + ":\n" + text));
    }
    // The first match in a symbol library is the name of its first top-level symbol, since the
    // units nested in a symbol come after its opening line.
    static const QRegularExpression symbol(QStringLiteral("\\(symbol \"([^\"]+)\""));
    for (const QString &library : libraries) {
        const QString symbolName =
            symbol.match(QString::fromUtf8(readBytes(output + '/' + library + ".kicad_sym")))
                .captured(1);
        const QStringList footprints =
            QDir(output + '/' + library + ".pretty").entryList({QStringLiteral("*.kicad_mod")});
        // Without a name for both, the files placed below would refer to nothing that the tables
        // could resolve.
        QVERIFY2(!symbolName.isEmpty() && !footprints.isEmpty(), qPrintable(library));
        // The schematic and the board are overwritten for each library, so a violation found below
        // belongs to the library named in the message.
        QVERIFY(writeBytes(project + QStringLiteral("/proj.kicad_sch"),
                           kicadSchematicPlacing(library + ':' + symbolName)));
        QVERIFY(writeBytes(
            project + QStringLiteral("/proj.kicad_pcb"),
            kicadBoardPlacing(library + ':' + QFileInfo(footprints.first()).completeBaseName())));
        QString error;
        const QStringList erc =
            kicadViolationTypes(project + QStringLiteral("/proj.kicad_sch"), &error);
        // The error is checked before the violations, so that a check that could not run does not
        // pass for one that found nothing.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(!erc.contains(QStringLiteral("lib_symbol_issues")),
                 qPrintable(library + ": " + erc.join(", ")));
        const QStringList drc =
            kicadViolationTypes(project + QStringLiteral("/proj.kicad_pcb"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(!drc.contains(QStringLiteral("lib_footprint_issues")),
                 qPrintable(library + ": " + drc.join(", ")));
    }
}

// Gives a home of the same layout as the one prepareCache() sets up, at a path of the caller's
// choice. Failure is only returned, not reported to the test, so the caller has to check it.
bool InterruptedRunFixture::makeHome(const QString &home)
{
    const QString configDir = home + QStringLiteral("/.config/Corvane/Corvane");
    return QDir().mkpath(configDir) && writeBytes(configDir + QStringLiteral("/config.json"), "{}");
}

} // namespace Corvane::Test
