#include "services/export/LibraryLock.h"

#include "support/CacheTestSupport.h"
#include "support/ConsoleProgram.h"
#include "support/KicadLibraryLoad.h"
#include "support/LanguageWords.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The tmpfs of the cases whose output is on another file system than the home folder: the
// process's own, in a mount namespace of its own.
constexpr int kTmpfsKibibytes = 64 * 1024;
// The refusal of a library another run writes, in the default language the runs here use.
const QByteArray kRefusal = "正在被另一个转换写入";
const QByteArray kUserFootprint = "(footprint \"MyFP\" (layer \"F.Cu\")\n  (attr smd)\n)\n";

// The names of every symbol block of a KiCad symbol library.
QSet<QString> symbolNames(const QString &path)
{
    static const QRegularExpression block(QStringLiteral("\\(symbol \"([^\"]+)\""));
    QSet<QString> names;
    const QString text = QString::fromUtf8(readFile(path));
    for (auto it = block.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// The footprint files of a KiCad footprint library, by file name.
QMap<QString, QByteArray> footprintFiles(const QString &pretty)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(pretty).entryList({QStringLiteral("*.kicad_mod")}, QDir::Files))
        files.insert(name, readFile(pretty + QLatin1Char('/') + name));
    return files;
}

// The footprints the symbols of a KiCad library link to ("<lib>:<name>") that its ".pretty"
// lacks.
QStringList danglingFootprints(const QString &output, const QString &libName)
{
    static const QRegularExpression link(
        QStringLiteral("\\(property \"Footprint\" \"([^\":]+):([^\"]+)\""));
    QStringList missing;
    const QString text = QString::fromUtf8(readFile(output + '/' + libName + ".kicad_sym"));
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString file =
            output + '/' + match.captured(1) + ".pretty/" + match.captured(2) + ".kicad_mod";
        if (!QFileInfo::exists(file))
            missing << match.captured(1) + ':' + match.captured(2);
    }
    return missing;
}

// The entries of the output's ".tmp" that a run leaves only while it runs or after a kill.
QStringList runLeftovers(const QString &output)
{
    QStringList found;
    for (const QString &name :
         QDir(output + QStringLiteral("/.tmp"))
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QStringLiteral("corvane-run-")))
            found << name;
    }
    for (const QString &name :
         QDir(output).entryList({QStringLiteral(".*.corvane-lock")}, QDir::Files | QDir::Hidden))
        found << name;
    return found;
}

// The permission bits of a path (QFileInfo says what this process may do: all, for root).
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// File modes of every entry below a folder, by relative path.
QMap<QString, int> modesOf(const QString &folder)
{
    QMap<QString, int> modes;
    modes.insert(QStringLiteral("."), modeOf(folder));
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        modes.insert(QDir(folder).relativeFilePath(path), modeOf(path));
    }
    return modes;
}

bool writeList(const QString &path, const QStringList &parts)
{
    return writeFile(path, parts.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// What one run writes into a library of its own.
struct Written
{
    QMap<QString, QByteArray> footprints;
    QSet<QString> symbols;
};

// The error the program ends with on standard error (after the log lines).
QString errorLine(const QByteArray &standardError)
{
    const QString text = QString::fromUtf8(standardError);
    qsizetype at = text.lastIndexOf(QStringLiteral("错误: "));
    if (at < 0)
        at = text.lastIndexOf(QStringLiteral("Error: "));
    return at < 0 ? QString() : text.mid(at);
}

QString describe(const QProcess &process, const QByteArray &out, const QByteArray &err)
{
    return QStringLiteral("exit %1, stdout:\n%2\nstderr:\n%3")
        .arg(process.exitCode())
        .arg(QString::fromUtf8(out.right(1500)), QString::fromUtf8(err.right(1500)));
}

} // namespace

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()
// Of its tests, these depend on the account that runs them: outputs on a small file system of
// the program's own, a library made read-only.
CORVANE_TEST_ACCOUNT_DEPENDENT(
    "killedCommitIsFinishedAtTheNextStart:output on a tmpfs, after the first swap",
    "killedCommitIsFinishedAtTheNextStart:output on a tmpfs, after the first library",
    "killedCommitFinishesModelsAndTablesWithTheLibraries:output on a tmpfs, in the middle of the "
    "files",
    "recoveryKeepsWorkDoneAfterTheKill:the user's footprint, tmpfs, after the first library",
    "recoveryKeepsWorkDoneAfterTheKill:the user's footprint, tmpfs, before the commit is recorded",
    "recoveryKeepsWorkDoneAfterTheKill:another account's run, tmpfs, after the first library",
    "recoveryKeepsWorkDoneAfterTheKill:another account's run, tmpfs, before the commit is recorded",
    "anotherAccountsRunKeepsThePreviousLibrary:tmpfs, right after the swap",
    "killedRecoveryIsRecoveredByTheNextStart:tmpfs, first step",
    "killedRecoveryIsRecoveredByTheNextStart:tmpfs, second step", "readOnlyLibraryKeepsItsModes",
    "backupsBesideTheOutputArePrunedAndNamed");

// Conversions that share an output folder, run by the real `corvane` executable over a cache
// made from the saved answers: runs that overlap never lose each other's parts nor the user's
// own files, a run refused for a busy library says so and changes nothing, and a run into an
// existing library keeps what it did not write.
class TestSharedOutputFolder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void initTestCase();
    void concurrentRunsNeverDestroyEachOther();
    void busyLibraryIsRefusedAtOnceAndDeadLockIsTakenOver();
    void defaultModeKeepsEarlierParts();
    void filesKeptInTmpStay();
    void replacedLibraryIsAnnounced();
    void refusedRunSaysNothingWasWritten_data();
    void refusedRunSaysNothingWasWritten();
    void abandonedLockIsTakenOver_data();
    void abandonedLockIsTakenOver();
    void unreadableLibraryIsNamedAsTheUsers();
    void deadRunsScratchFolderGoesAtTheNextStart();
    void backupsNamedInNoticesOutliveLaterStarts();
    void backupNamedInANoticeOutlivesAWrongClock_data();
    void backupNamedInANoticeOutlivesAWrongClock();
    void killedCommitIsFinishedAtTheNextStart_data();
    void killedCommitIsFinishedAtTheNextStart();
    void killedCommitFinishesModelsAndTablesWithTheLibraries_data();
    void killedCommitFinishesModelsAndTablesWithTheLibraries();
    void recoveryKeepsWorkDoneAfterTheKill_data();
    void recoveryKeepsWorkDoneAfterTheKill();
    void anotherAccountsRunKeepsThePreviousLibrary_data();
    void anotherAccountsRunKeepsThePreviousLibrary();
    void killedRecoveryIsRecoveredByTheNextStart_data();
    void killedRecoveryIsRecoveredByTheNextStart();
    void readOnlyLibraryKeepsItsModes();
    void backupsBesideTheOutputArePrunedAndNamed();

private:
    // Arguments that convert one part the Altium writers accept into `output` (empty when
    // none does); the output is left with that run's libraries.
    QStringList altiumArguments(const QString &output);
    QStringList convertArguments(const QStringList &arguments, const QString &output) const;
    ChildRun convert(const QStringList &arguments, const QString &output) const;
    Written writtenAlone(const QStringList &parts, const QString &libName);
    // Converts `arguments` into `output` once; the set its notice names as keeping the previous
    // `library` (empty when none does).
    QString backupNamedByRun(const QStringList &arguments, const QString &output,
                             const QString &library);
    // Starts a conversion that stops at `point` of its commit and waits until it is there (the
    // marker file is made); the caller kills it.
    void startPausedRun(QProcess &child, const QStringList &arguments, const QString &output,
                        const QString &point, const QString &marker);
    // The folder `name` where a row's output goes: below `work`, or with `otherFs` below a small
    // file system of the program's own, mounted until the test ends (only those rows need one);
    // empty when it cannot be mounted, with the reason in m_otherFsError.
    QString folderFor(bool otherFs, const QTemporaryDir &work, const QString &name);
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    // The home folder of another account, with its own backups.
    QString otherHome() const { return m_root.filePath(QStringLiteral("other-home")); }

    QTemporaryDir m_root;
    std::unique_ptr<SmallFileSystem> m_otherFs;
    QString m_otherFsError;
    QString m_cache;
    QStringList m_parts; // parts that convert alone without a failure
    // Of those, the parts whose 3D model the cache holds (a saved OBJ beside the answer): they
    // convert with their model without the network.
    QStringList m_modelParts;
};

void TestSharedOutputFolder::cleanup()
{
    m_otherFs.reset();
}

QString TestSharedOutputFolder::folderFor(bool otherFs, const QTemporaryDir &work,
                                          const QString &name)
{
    if (!otherFs)
        return work.filePath(name);
    m_otherFs = std::make_unique<SmallFileSystem>(kTmpfsKibibytes);
    m_otherFsError = m_otherFs->error();
    return m_otherFs->isMounted() ? m_otherFs->filePath(name) : QString();
}

void TestSharedOutputFolder::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    // A cache made by the program's own cache code from every saved answer.
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    QStringList candidates;
    const QDir fixtures(fixturePath(QStringLiteral("easyeda")));
    for (const QString &name : fixtures.entryList({QStringLiteral("C*.json")}, QDir::Files)) {
        QVERIFY(QFile::copy(fixtures.filePath(name), answers + QLatin1Char('/') + name));
        candidates << name.chopped(5);
    }
    // With the saved OBJ models beside their answers, the cache holds those parts' models.
    for (const QString &name : fixtures.entryList({QStringLiteral("C*.obj")}, QDir::Files))
        QVERIFY(QFile::copy(fixtures.filePath(name), answers + QLatin1Char('/') + name));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, m_cache));

    const QString configDir = home() + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeBytes(configDir + QStringLiteral("/config.json"), "{}"));

    // The parts a KiCad batch converts without a failure, found by converting all once.
    const QString list = m_root.filePath(QStringLiteral("all.txt"));
    QVERIFY(writeList(list, candidates));
    const ChildRun all =
        convert({"convert", "batch", "-i", list}, m_root.filePath(QStringLiteral("probe")));
    QVERIFY(all.finished);
    for (const QString &part : std::as_const(candidates)) {
        if (!all.standardError.contains("\n  " + part.toUtf8()))
            m_parts << part;
    }
    QVERIFY2(m_parts.size() >= 8, all.standardError.constData());
    for (const QString &part : std::as_const(m_parts)) {
        if (fixtures.exists(part + QStringLiteral(".obj")))
            m_modelParts << part;
    }
}

QStringList TestSharedOutputFolder::convertArguments(const QStringList &arguments,
                                                     const QString &output) const
{
    return arguments +
           QStringList{QStringLiteral("-o"), output, QStringLiteral("--cache-dir"), m_cache};
}

ChildRun TestSharedOutputFolder::convert(const QStringList &arguments, const QString &output) const
{
    return runCorvane(convertArguments(arguments, output), home());
}

Written TestSharedOutputFolder::writtenAlone(const QStringList &parts, const QString &libName)
{
    QTemporaryDir work;
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    writeList(list, parts);
    const QString output = work.filePath(QStringLiteral("alone"));
    const ChildRun run = convert({"convert", "batch", "-i", list, "--lib-name", libName}, output);
    if (run.exitCode != 0)
        qWarning().noquote() << run.standardError;
    Written written;
    written.footprints = footprintFiles(output + QLatin1Char('/') + libName + ".pretty");
    written.symbols = symbolNames(output + QLatin1Char('/') + libName + ".kicad_sym");
    return written;
}

void TestSharedOutputFolder::concurrentRunsNeverDestroyEachOther()
{
    constexpr int kPairs = 20;
    const QString libName = QStringLiteral("M");
    const QList<QStringList> lists{m_parts.mid(0, 4), m_parts.mid(4, 4)};
    QList<Written> alone;
    for (const QStringList &parts : lists) {
        alone << writtenAlone(parts, libName);
        QVERIFY(!alone.last().footprints.isEmpty());
        QVERIFY(!alone.last().symbols.isEmpty());
    }

    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString pretty = output + QStringLiteral("/M.pretty");
    // The user's own footprint in the library, and files kept in ".tmp" under the names a run
    // would give its staging.
    const QMap<QString, QByteArray> userFiles{
        {QStringLiteral("M.pretty/MyFP.kicad_mod"), kUserFootprint},
        {QStringLiteral(".tmp/M.kicad_sym"), "my notes\n"},
        {QStringLiteral(".tmp/M.pretty/draft.kicad_mod"), kUserFootprint},
        {QStringLiteral("notes.txt"), "keep\n"}};
    for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it)
        QVERIFY(writeBytes(output + QLatin1Char('/') + it.key(), it.value()));
    QStringList listFiles;
    for (int i = 0; i < lists.size(); ++i) {
        listFiles << work.filePath(QStringLiteral("list%1.txt").arg(i));
        QVERIFY(writeList(listFiles.last(), lists.at(i)));
    }

    int successes = 0;
    int refusals = 0;
    QSet<int> everWritten;
    for (int pair = 0; pair < kPairs; ++pair) {
        QProcess processes[2];
        for (int i = 0; i < 2; ++i) {
            processes[i].setProcessEnvironment(consoleEnvironment(home()));
            processes[i].setProgram(corvaneExecutable());
            // Every other pair in update mode, which merges into the library as well.
            QStringList arguments{"convert", "batch", "-i", listFiles.at(i), "--lib-name", libName};
            if (pair % 2 == 1)
                arguments << QStringLiteral("--update-mode");
            processes[i].setArguments(convertArguments(arguments, output));
            processes[i].setStandardInputFile(QProcess::nullDevice());
        }
        // Both started before either is waited for: they run at the same time.
        processes[0].start();
        processes[1].start();
        for (QProcess &process : processes)
            QVERIFY2(process.waitForFinished(180000), "a conversion did not end");

        for (int i = 0; i < 2; ++i) {
            QProcess &process = processes[i];
            const QByteArray out = process.readAllStandardOutput();
            const QByteArray err = process.readAllStandardError();
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            if (process.exitCode() == 0) {
                ++successes;
                everWritten.insert(i);
            } else {
                // Refused whole, with its reason, and nothing else.
                QVERIFY2(process.exitCode() == 1 && err.contains(kRefusal),
                         qPrintable(describe(process, out, err)));
                ++refusals;
            }
        }

        // Every file of the user is there as it was.
        for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it)
            QVERIFY2(readFile(output + QLatin1Char('/') + it.key()) == it.value(),
                     qPrintable(QStringLiteral("pair %1 lost %2").arg(pair).arg(it.key())));
        // The library holds what every successful run so far wrote: both lists' footprints
        // are distinct files unless both lists name one, then either run's content.
        const QMap<QString, QByteArray> footprints = footprintFiles(pretty);
        const QSet<QString> symbols = symbolNames(output + QStringLiteral("/M.kicad_sym"));
        for (int i : std::as_const(everWritten)) {
            const Written &expected = alone.at(i);
            for (auto it = expected.footprints.cbegin(); it != expected.footprints.cend(); ++it) {
                const QByteArray other = alone.at(1 - i).footprints.value(it.key());
                const QByteArray found = footprints.value(it.key());
                QVERIFY2(
                    found == it.value() || (!other.isEmpty() && found == other),
                    qPrintable(QStringLiteral("pair %1: footprint %2").arg(pair).arg(it.key())));
            }
            QVERIFY2(
                symbols.contains(expected.symbols),
                qPrintable(QStringLiteral("pair %1: symbols of list %2 missing").arg(pair).arg(i)));
        }
    }
    qInfo("%d runs succeeded, %d were refused", successes, refusals);
    QVERIFY(successes >= kPairs);

    // No run left its staging or its lock behind.
    QCOMPARE(QDir(output + QStringLiteral("/.tmp"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("M.kicad_sym"), QStringLiteral("M.pretty")}));
    QVERIFY(!QFileInfo::exists(LibraryLock::lockPath(output, libName)));
}

void TestSharedOutputFolder::busyLibraryIsRefusedAtOnceAndDeadLockIsTakenOver()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QStringList arguments{"convert", "component", "-c", m_parts.first(), "--lib-name", "M"};
    QVERIFY(writeBytes(output + QStringLiteral("/M.pretty/MyFP.kicad_mod"), kUserFootprint));
    const auto before = snapshotTree(output);
    {
        // This process writes the library: the conversion stops before it stages anything.
        LibraryLock held;
        QString error;
        QVERIFY(held.acquire(output, QStringLiteral("M"), &error));
        const ChildRun refused = convert(arguments, output);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.standardError.contains(kRefusal), refused.standardError.constData());
        QVERIFY2(
            refused.standardError.contains(
                QStringLiteral("（进程 %1）").arg(QCoreApplication::applicationPid()).toUtf8()),
            refused.standardError.constData());
        auto after = snapshotTree(output);
        QVERIFY(after.remove(QStringLiteral(".M.corvane-lock")) == 1);
        QCOMPARE(after, before);
    }

    // The lock of a process that has ended is stale: the next run takes it over.
    QVERIFY(writeBytes(LibraryLock::lockPath(output, QStringLiteral("M")), deadProcessLock()));
    const ChildRun taken = convert(arguments, output);
    QVERIFY2(taken.exitCode == 0, taken.standardError.constData());
    QVERIFY(QFileInfo::exists(output + QStringLiteral("/M.kicad_sym")));
    QCOMPARE(readFile(output + QStringLiteral("/M.pretty/MyFP.kicad_mod")), kUserFootprint);
    QVERIFY(!QFileInfo::exists(LibraryLock::lockPath(output, QStringLiteral("M"))));
}

void TestSharedOutputFolder::defaultModeKeepsEarlierParts()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    const Written first = writtenAlone({m_parts.at(0)}, QStringLiteral("Corvane"));
    const Written second = writtenAlone({m_parts.at(1)}, QStringLiteral("Corvane"));

    // One part per run, the way the README's command is used.
    ChildRun run = convert({"convert", "component", "-c", m_parts.at(0)}, output);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QVERIFY(writeBytes(output + QStringLiteral("/Corvane.pretty/MyFP.kicad_mod"), kUserFootprint));
    run = convert({"convert", "component", "-c", m_parts.at(1)}, output);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());

    const QMap<QString, QByteArray> footprints =
        footprintFiles(output + QStringLiteral("/Corvane.pretty"));
    QCOMPARE(footprints.value(QStringLiteral("MyFP.kicad_mod")), kUserFootprint);
    for (const Written *written : {&first, &second}) {
        for (auto it = written->footprints.cbegin(); it != written->footprints.cend(); ++it)
            QVERIFY2(footprints.contains(it.key()), qPrintable(it.key()));
    }
    // The footprints this run wrote carry its content.
    for (auto it = second.footprints.cbegin(); it != second.footprints.cend(); ++it)
        QCOMPARE(footprints.value(it.key()), it.value());
    const QSet<QString> symbols = symbolNames(output + QStringLiteral("/Corvane.kicad_sym"));
    QVERIFY(symbols.contains(first.symbols));
    QVERIFY(symbols.contains(second.symbols));
    // Nothing was replaced, so nothing is announced as replaced.
    QVERIFY2(!run.standardOutput.contains("Replaced the existing library"),
             run.standardOutput.constData());
}

void TestSharedOutputFolder::filesKeptInTmpStay()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    // Files of the user's under the names of the default library, and a leftover of a run
    // that ended without cleaning up (its lock is stale): only the leftover goes.
    const QMap<QString, QByteArray> userFiles{
        {QStringLiteral(".tmp/Corvane.kicad_sym"), "mine\n"},
        {QStringLiteral(".tmp/Corvane.pretty/x.kicad_mod"), kUserFootprint},
        {QStringLiteral(".tmp/corvane-run-notes.txt"), "mine too\n"}};
    for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it)
        QVERIFY(writeBytes(output + QLatin1Char('/') + it.key(), it.value()));
    const QString dead = output + QStringLiteral("/.tmp/corvane-run-5eed");
    QVERIFY(writeBytes(dead + QStringLiteral("/Corvane.pretty/half.kicad_mod"), "(half"));
    QVERIFY(writeBytes(dead + QStringLiteral(".lock"), deadProcessLock()));

    for (int run = 0; run < 2; ++run) {
        const ChildRun converted = convert({"convert", "component", "-c", m_parts.first()}, output);
        QVERIFY2(converted.exitCode == 0, converted.standardError.constData());
        for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it)
            QCOMPARE(readFile(output + QLatin1Char('/') + it.key()), it.value());
    }
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(!QFileInfo::exists(dead + QStringLiteral(".lock")));
    QVERIFY(QFileInfo::exists(output + QStringLiteral("/Corvane.kicad_sym")));
}

QStringList TestSharedOutputFolder::altiumArguments(const QString &output)
{
    for (const QString &part : std::as_const(m_parts)) {
        const QStringList arguments{"convert", "component",       "-c",
                                    part,      "--target-format", "altium"};
        if (convert(arguments, output).exitCode == 0)
            return arguments;
        QDir(output).removeRecursively();
    }
    return {};
}

void TestSharedOutputFolder::replacedLibraryIsAnnounced()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    // A part the Altium writers accept.
    const QStringList arguments = altiumArguments(output);
    QVERIFY(!arguments.isEmpty());
    const QString library = output + QStringLiteral("/Corvane.SchLib");
    QVERIFY(QFileInfo::exists(library));
    // The user's copy of the library, which the next run replaces whole.
    QVERIFY(writeBytes(library, "the user's own SchLib"));
    const ChildRun run = convert(arguments, output);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    static const QRegularExpression notice(
        QStringLiteral("Replaced the existing library (/.+?) \\(this format cannot be merged\\); "
                       "the previous one is kept for three days in (/.+?) \\(or until three "
                       "newer backups of it are made\\)\\n"));
    QString backup;
    for (auto it = notice.globalMatch(QString::fromUtf8(run.standardOutput)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1) == QDir::toNativeSeparators(QFileInfo(library).absoluteFilePath()))
            backup = match.captured(2);
    }
    QVERIFY2(!backup.isEmpty(), run.standardOutput.constData());
    QCOMPARE(readFile(backup), QByteArray("the user's own SchLib"));
    QVERIFY(readFile(library) != QByteArray("the user's own SchLib"));
}

void TestSharedOutputFolder::refusedRunSaysNothingWasWritten_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("summary"); // the last lines on standard output

    QTest::addRow("component, Chinese") << "component"
                                        << "zh_CN"
                                        << "\n转换完成: 成功 0, 失败 1\n没有写入任何文件\n";
    QTest::addRow("component, English")
        << "component"
        << "en"
        << "\nConversion completed: 0 succeeded, 1 failed\nNothing was written\n";
    QTest::addRow("batch, Chinese") << "batch"
                                    << "zh_CN"
                                    << "\n\n转换完成: 成功 0, 失败 3\n没有写入任何文件\n";
    QTest::addRow("batch, English")
        << "batch"
        << "en"
        << "\n\nConversion completed: 0 succeeded, 3 failed\nNothing was written\n";
}

// A run refused because a run of another host holds the library (a container that restarted
// under a new name, a folder on a network share): it counts no part as converted, says that it
// wrote nothing, and names the host, its process and the lock file the user may delete.
void TestSharedOutputFolder::refusedRunSaysNothingWasWritten()
{
    QFETCH(QString, command);
    QFETCH(QString, language);
    QFETCH(QString, summary);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString lock = LibraryLock::lockPath(output, QStringLiteral("M"));
    QVERIFY(writeBytes(lock, "4242\ncorvane\nbuild-host-gone\n"));
    QVERIFY(writeBytes(output + QStringLiteral("/M.pretty/MyFP.kicad_mod"), kUserFootprint));
    const auto before = snapshotTree(output);
    QStringList arguments{"convert", command, "--lib-name", "M", "--language", language};
    if (command == QLatin1String("component")) {
        arguments << QStringLiteral("-c") << m_parts.first();
    } else {
        const QString list = work.filePath(QStringLiteral("parts.txt"));
        QVERIFY(writeList(list, m_parts.mid(0, 3)));
        arguments << QStringLiteral("-i") << list;
    }

    const ChildRun run = convert(arguments, output);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QString out = converterLines(run.standardOutput);
    QVERIFY2(out.endsWith(summary), qPrintable(out));
    const QString err = errorLine(run.standardError);
    const QString native = QDir::toNativeSeparators(lock);
    const QStringList saids =
        language == QLatin1String("en")
            ? QStringList{QStringLiteral("is locked by process 4242 on host \"build-host-gone\""),
                          QStringLiteral("(lock file %1)").arg(native),
                          QStringLiteral("if no conversion is running on build-host-gone, "
                                         "delete the lock file")}
            : QStringList{QStringLiteral("被 主机“build-host-gone”上的进程 4242 锁定"),
                          QStringLiteral("（锁文件 %1）").arg(native),
                          QStringLiteral("如果 build-host-gone 上没有转换在运行，请删除该锁文件")};
    for (const QString &said : saids)
        QVERIFY2(err.contains(said), qPrintable(err));
    // Nothing of the other language but the host's name.
    QVERIFY2(otherLanguageWordsOf(QString(err).remove(QStringLiteral("build-host-gone")), language)
                 .isEmpty(),
             qPrintable(err));
    QCOMPARE(snapshotTree(output), before);
}

void TestSharedOutputFolder::abandonedLockIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    // A crash before the lock's content reached the disk, and a file of other text.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other text") << QByteArrayLiteral("not a lock at all\n");
}

// A lock file that names no run, older than any run needs to write one, blocks nobody.
void TestSharedOutputFolder::abandonedLockIsTakenOver()
{
    QFETCH(QByteArray, content);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString lock = LibraryLock::lockPath(output, QStringLiteral("M"));
    QVERIFY(writeBytes(lock, content));
    {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime));
    }
    const ChildRun run =
        convert({"convert", "component", "-c", m_parts.first(), "--lib-name", "M"}, output);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QVERIFY(QFileInfo::exists(output + QStringLiteral("/M.kicad_sym")));
    QVERIFY(!QFileInfo::exists(lock));
}

// An existing library the writer cannot read fails the run; the reason names the user's file,
// not the copy in the run's staging folder, which is gone by then.
void TestSharedOutputFolder::unreadableLibraryIsNamedAsTheUsers()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    const QString library = output + QStringLiteral("/Corvane.kicad_sym");
    QVERIFY(writeBytes(library, "not a symbol library\n"));
    const ChildRun run = convert({"convert", "component", "-c", m_parts.first()}, output);
    QCOMPARE(run.exitCode, 1);
    const QString err = errorLine(run.standardError);
    QVERIFY2(err.contains(QDir::toNativeSeparators(library)), qPrintable(run.standardError));
    QVERIFY2(!err.contains(QStringLiteral("corvane-run-")) && !err.contains(QStringLiteral(".tmp")),
             qPrintable(err));
    QCOMPARE(readFile(library), QByteArray("not a symbol library\n"));
}

// A run killed while it wrote parts alone into a scratch folder of the system temp folder leaves
// it behind: the next start removes it, and leaves a live run's alone.
void TestSharedOutputFolder::deadRunsScratchFolderGoesAtTheNextStart()
{
    QTemporaryDir temp;
    const QDir folder(temp.path());
    const QByteArray deadLock = deadProcessLock();
    QVERIFY(writeBytes(folder.filePath("corvane-parts-JVaJRY/1000/Corvane.pretty/a.kicad_mod"),
                       kUserFootprint));
    QVERIFY(writeBytes(folder.filePath("corvane-parts-JVaJRY.lock"), deadLock));
    QVERIFY(writeBytes(folder.filePath("corvane-parts-Live01/3/x"), "live"));
    QLockFile live(folder.filePath("corvane-parts-Live01.lock"));
    live.setStaleLockTime(0);
    QVERIFY(live.tryLock(0));

    ProgramRun program;
    program.program = corvaneExecutable();
    program.arguments = convertArguments({"convert", "component", "-c", m_parts.first()},
                                         temp.filePath(QStringLiteral("out")));
    program.environment = consoleEnvironment(home());
    program.environment.insert(QStringLiteral("TMPDIR"), temp.path());
    const ChildRun run = runProgram(program);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QVERIFY(!QFileInfo::exists(folder.filePath("corvane-parts-JVaJRY")));
    QVERIFY(!QFileInfo::exists(folder.filePath("corvane-parts-JVaJRY.lock")));
    QCOMPARE(readFile(folder.filePath("corvane-parts-Live01/3/x")), QByteArray("live"));
}

void TestSharedOutputFolder::backupsNamedInNoticesOutliveLaterStarts()
{
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    const QStringList arguments = altiumArguments(output);
    QVERIFY(!arguments.isEmpty());
    const QString library = QDir::toNativeSeparators(
        QFileInfo(output + QStringLiteral("/Corvane.SchLib")).absoluteFilePath());
    static const QRegularExpression notice(
        QStringLiteral("Replaced the existing library (/.+?) \\(this format cannot be merged\\); "
                       "the previous one is kept for three days in (/.+?) \\(or until "));
    // Each run replaces the library, and its notice names the set that keeps the previous one.
    // Every start prunes the sets; the three newest of a library always stay, the older go.
    QStringList named;
    for (int run = 0; run < 6; ++run) {
        const ChildRun converted = convert(arguments, output);
        QVERIFY2(converted.exitCode == 0, converted.standardError.constData());
        QString backup;
        for (auto it = notice.globalMatch(QString::fromUtf8(converted.standardOutput));
             it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(1) == library)
                backup = match.captured(2);
        }
        QVERIFY2(!backup.isEmpty(), converted.standardOutput.constData());
        named << backup;
        for (qsizetype k = qMax<qsizetype>(0, named.size() - 3); k < named.size(); ++k)
            QVERIFY2(QFileInfo(named.at(k)).isFile(),
                     qPrintable(QStringLiteral("run %1: the backup of run %2 is gone: %3")
                                    .arg(run)
                                    .arg(k)
                                    .arg(named.at(k))));
    }
    for (qsizetype k = 0; k + 4 < named.size(); ++k)
        QVERIFY2(!QFileInfo::exists(QFileInfo(named.at(k)).path()), qPrintable(named.at(k)));
}

QString TestSharedOutputFolder::backupNamedByRun(const QStringList &arguments,
                                                 const QString &output, const QString &library)
{
    static const QRegularExpression notice(
        QStringLiteral("Replaced the existing library (/.+?) \\(this format cannot be merged\\); "
                       "the previous one is kept for three days in (/.+?) \\(or until "));
    const ChildRun converted = convert(arguments, output);
    if (converted.exitCode != 0)
        qWarning().noquote() << converted.standardError;
    QString backup;
    for (auto it = notice.globalMatch(QString::fromUtf8(converted.standardOutput)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1) == library)
            backup = match.captured(2);
    }
    return backup;
}

void TestSharedOutputFolder::backupNamedInANoticeOutlivesAWrongClock_data()
{
    QTest::addColumn<int>("earlierRuns");
    QTest::addColumn<int>("hoursAhead"); // how far the earlier runs' clock was ahead

    // As if the last run's clock were a day behind theirs.
    QTest::addRow("the last run's clock a day behind") << 3 << 24;
    QTest::addRow("four runs with the clock 30 days ahead") << 4 << 30 * 24;
}

// The sets of runs made while the clock was wrong carry wrong times in their names; the next
// run's backup, named in its notice, still outlives the next starts.
void TestSharedOutputFolder::backupNamedInANoticeOutlivesAWrongClock()
{
    QFETCH(int, earlierRuns);
    QFETCH(int, hoursAhead);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("libs"));
    const QStringList arguments = altiumArguments(output);
    QVERIFY(!arguments.isEmpty());
    const QString library = QDir::toNativeSeparators(
        QFileInfo(output + QStringLiteral("/Corvane.SchLib")).absoluteFilePath());
    QStringList sets;
    for (int run = 0; run < earlierRuns; ++run) {
        const QString backup = backupNamedByRun(arguments, output, library);
        QVERIFY(!backup.isEmpty());
        sets << QFileInfo(backup).path();
    }
    // The names those runs' clock gave their sets.
    for (const QString &set : std::as_const(sets)) {
        if (!QFileInfo(set).isDir())
            continue; // pruned by a later start, as its notice allowed
        const QString name = QFileInfo(set).fileName();
        QDateTime time = QDateTime::fromString(name.left(18), QStringLiteral("yyyyMMddTHHmmsszzz"));
        QVERIFY2(time.isValid(), qPrintable(name));
        time.setTimeSpec(Qt::UTC);
        const QString ahead =
            time.addSecs(qint64(hoursAhead) * 3600).toString(QStringLiteral("yyyyMMddTHHmmsszzz")) +
            name.mid(18);
        QVERIFY(QDir(QFileInfo(set).path()).rename(name, ahead));
    }

    const QByteArray previous = readFile(output + QStringLiteral("/Corvane.SchLib"));
    const QString named = backupNamedByRun(arguments, output, library);
    QVERIFY(!named.isEmpty());
    for (int start = 0; start < 2; ++start) {
        const ChildRun next = runCorvane(kEnglishVersionStart, home());
        QCOMPARE(next.exitCode, 0);
        QVERIFY2(QFileInfo(named).isFile(), qPrintable(named));
        QCOMPARE(readFile(named), previous);
    }
}

void TestSharedOutputFolder::startPausedRun(QProcess &child, const QStringList &arguments,
                                            const QString &output, const QString &point,
                                            const QString &marker)
{
    startPausedCorvane(child, consoleEnvironment(home()), convertArguments(arguments, output),
                       point, marker);
}

void TestSharedOutputFolder::killedCommitIsFinishedAtTheNextStart_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("otherFs");
    QTest::addRow("after the first library is in place") << "promoted:1" << false;
    QTest::addRow("after the first swap") << "exchanged:1" << false;
    QTest::addRow("before the commit is recorded") << "before-final-manifest" << false;
    QTest::addRow("output on a tmpfs, after the first swap") << "exchanged:1" << true;
    QTest::addRow("output on a tmpfs, after the first library") << "promoted:1" << true;
}

void TestSharedOutputFolder::killedCommitIsFinishedAtTheNextStart()
{
    QFETCH(QString, point);
    QFETCH(bool, otherFs);
    QTemporaryDir work;
    if (otherFs)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    const QString output = folderFor(otherFs, work, QStringLiteral("lib"));
    QVERIFY2(!output.isEmpty(), qPrintable(m_otherFsError));
    const QStringList first{"convert",    "batch", "-i", work.filePath("first.txt"),
                            "--lib-name", "M"};
    const QStringList second{"convert",    "batch", "-i", work.filePath("second.txt"),
                             "--lib-name", "M"};
    QVERIFY(writeList(work.filePath("first.txt"), m_parts.mid(0, 3)));
    QVERIFY(writeList(work.filePath("second.txt"), m_parts.mid(3, 3)));
    const ChildRun made = convert(first, output);
    QVERIFY2(made.exitCode == 0, made.standardError.constData());
    QVERIFY(writeBytes(output + QStringLiteral("/M.pretty/MyFP.kicad_mod"), kUserFootprint));
    const auto libraries = [&output] {
        auto tree = snapshotTree(output + QStringLiteral("/M.pretty"));
        tree.insert(QStringLiteral("M.kicad_sym"),
                    readFile(output + QStringLiteral("/M.kicad_sym")));
        return tree;
    };
    const auto before = libraries();
    const QSet<QString> firstSymbols = symbolNames(output + QStringLiteral("/M.kicad_sym"));

    // The second run stops in the middle of committing its libraries, and is killed there.
    const QString marker = work.filePath(QStringLiteral("paused"));
    QProcess child;
    startPausedRun(child, second, output, point, marker);
    if (QTest::currentTestFailed())
        return;
    // Paused in the middle, the user's libraries are at their paths.
    QVERIFY(QFileInfo(output + QStringLiteral("/M.kicad_sym")).isFile());
    QCOMPARE(readFile(output + QStringLiteral("/M.pretty/MyFP.kicad_mod")), kUserFootprint);
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    // The next start, whatever it is asked to do, finishes the run first and says so.
    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.standardError.contains("was interrupted; it was finished"),
             next.standardError.constData());
    QVERIFY2(
        next.standardError.contains(QDir::toNativeSeparators(QDir::cleanPath(output)).toUtf8()),
        next.standardError.constData());
    const auto finished = libraries();
    QVERIFY(finished != before);
    QCOMPARE(readFile(output + QStringLiteral("/M.pretty/MyFP.kicad_mod")), kUserFootprint);
    QVERIFY2(danglingFootprints(output, QStringLiteral("M")).isEmpty(),
             qPrintable(danglingFootprints(output, QStringLiteral("M")).join(' ')));
    QVERIFY2(runLeftovers(output).isEmpty(), qPrintable(runLeftovers(output).join(' ')));
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("interrupted"), quiet.standardError.constData());

    // The libraries are what the run would have written: done again, it changes nothing.
    const ChildRun again = convert(second, output);
    QVERIFY2(again.exitCode == 0, again.standardError.constData());
    QCOMPARE(libraries(), finished);
    const QSet<QString> symbols = symbolNames(output + QStringLiteral("/M.kicad_sym"));
    QVERIFY(symbols.contains(firstSymbols));
    QVERIFY(symbols.size() > firstSymbols.size());
}

void TestSharedOutputFolder::killedCommitFinishesModelsAndTablesWithTheLibraries_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("otherFs");
    QTest::addRow("after the first file is in place") << "promoted:1" << false;
    QTest::addRow("in the middle of the files") << "promoted:4" << false;
    QTest::addRow("before the commit is recorded") << "before-final-manifest" << false;
    QTest::addRow("output on a tmpfs, in the middle of the files") << "promoted:4" << true;
}

void TestSharedOutputFolder::killedCommitFinishesModelsAndTablesWithTheLibraries()
{
    QFETCH(QString, point);
    QFETCH(bool, otherFs);
    if (m_modelParts.isEmpty())
        QFAIL("no saved answer has its OBJ model beside it");
    const QString modelPart = m_modelParts.first();
    QStringList plain;
    for (const QString &part : std::as_const(m_parts)) {
        if (!m_modelParts.contains(part) && plain.size() < 3)
            plain << part;
    }
    QTemporaryDir work;
    if (otherFs)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    // A KiCad project above the output folder: its library tables are outside that folder.
    const QString project = folderFor(otherFs, work, QStringLiteral("board"));
    QVERIFY2(!project.isEmpty(), qPrintable(m_otherFsError));
    const QString output = project + QStringLiteral("/lib");
    QVERIFY(writeBytes(project + QStringLiteral("/board.kicad_pro"), "{}\n"));
    QVERIFY(writeList(work.filePath("first.txt"), plain));
    const ChildRun made =
        convert({"convert", "batch", "-i", work.filePath("first.txt"), "--lib-name", "M",
                 "--symbol-description", "first", "--footprint-description", "first"},
                output);
    QVERIFY2(made.exitCode == 0, made.standardError.constData());
    // Every file of the project but the run's own staging and lock files.
    const auto files = [&project] {
        QMap<QString, QByteArray> tree;
        const QMap<QString, QByteArray> all = snapshotTree(project);
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (!it.key().endsWith(QLatin1Char('/')) &&
                !it.key().contains(QStringLiteral(".tmp/")) &&
                !it.key().endsWith(QStringLiteral(".corvane-lock")))
                tree.insert(it.key(), it.value());
        }
        return tree;
    };
    const auto before = files();
    QVERIFY(before.value(QStringLiteral("sym-lib-table")).contains("(descr \"first\")"));
    QVERIFY(before.value(QStringLiteral("fp-lib-table")).contains("(descr \"first\")"));

    // The second run adds a part with its 3D model and changes both tables' rows; it is killed
    // in the middle of its commit.
    const QStringList second{"convert",    "component",
                             "-c",         modelPart,
                             "--lib-name", "M",
                             "--3d-model", "--symbol-description",
                             "second",     "--footprint-description",
                             "second"};
    const QString marker = work.filePath(QStringLiteral("paused"));
    QProcess child;
    startPausedRun(child, second, output, point, marker);
    if (QTest::currentTestFailed())
        return;
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    // The next start finishes all of it: libraries, model files, manifest and tables.
    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.standardError.contains("was interrupted; it was finished"),
             next.standardError.constData());
    const auto finished = files();
    QString log;
    QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("M"), &log) > 0, qPrintable(log));

    // Every file is new: the footprint names the model file that is there, and both tables
    // carry the new rows; done again, the run changes nothing.
    QVERIFY(finished.value(QStringLiteral("sym-lib-table")).contains("(descr \"second\")"));
    QVERIFY(finished.value(QStringLiteral("fp-lib-table")).contains("(descr \"second\")"));
    const QStringList models =
        QDir(output + QStringLiteral("/M.3dmodels")).entryList({QStringLiteral("*.wrl")});
    QCOMPARE(models.size(), 1);
    bool named = false;
    for (auto it = finished.cbegin(); it != finished.cend(); ++it) {
        if (it.key().endsWith(QStringLiteral(".kicad_mod")) && !before.contains(it.key()))
            named = named || it.value().contains("M.3dmodels/" + models.first().toUtf8());
    }
    QVERIFY(named);
    QVERIFY(finished.contains(QStringLiteral("lib/M.3dmodels/manifest.json")));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key().endsWith(QStringLiteral(".kicad_mod")))
            QCOMPARE(finished.value(it.key()), it.value());
    }
    const ChildRun again = convert(second, output);
    QVERIFY2(again.exitCode == 0, again.standardError.constData());
    QCOMPARE(files(), finished);
}

void TestSharedOutputFolder::recoveryKeepsWorkDoneAfterTheKill_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("otherFs");
    QTest::addColumn<bool>("takeover"); // another account's run, else the user's footprint
    for (const bool takeover : {false, true}) {
        const char *work = takeover ? "another account's run" : "the user's footprint";
        QTest::addRow("%s, after the first library", work) << "promoted:1" << false << takeover;
        QTest::addRow("%s, after the first swap", work) << "exchanged:1" << false << takeover;
        QTest::addRow("%s, before the commit is recorded", work)
            << "before-final-manifest" << false << takeover;
        QTest::addRow("%s, tmpfs, after the first library", work)
            << "promoted:1" << true << takeover;
        QTest::addRow("%s, tmpfs, before the commit is recorded", work)
            << "before-final-manifest" << true << takeover;
    }
}

// Between the kill of a run in its commit and the next start, the library is worked on: the
// user saves a footprint into the ".pretty", or a run of another account converts another part
// into it. The killed run is finished, and what was done after the kill stays: the user's
// footprint and the other run's parts, and no symbol links to a footprint that is gone.
void TestSharedOutputFolder::recoveryKeepsWorkDoneAfterTheKill()
{
    QFETCH(QString, point);
    QFETCH(bool, otherFs);
    QFETCH(bool, takeover);
    QTemporaryDir work;
    if (otherFs)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    const QString output = folderFor(otherFs, work, QStringLiteral("lib"));
    QVERIFY2(!output.isEmpty(), qPrintable(m_otherFsError));
    QVERIFY(writeList(work.filePath("first.txt"), m_parts.mid(0, 2)));
    const ChildRun made =
        convert({"convert", "batch", "-i", work.filePath("first.txt"), "--lib-name", "M"}, output);
    QVERIFY2(made.exitCode == 0, made.standardError.constData());
    const QSet<QString> firstSymbols = symbolNames(output + QStringLiteral("/M.kicad_sym"));
    const Written killedAlone = writtenAlone({m_parts.at(2)}, QStringLiteral("M"));
    const Written otherAlone = writtenAlone({m_parts.at(3)}, QStringLiteral("M"));

    const QString marker = work.filePath(QStringLiteral("paused"));
    QProcess child;
    startPausedRun(child, {"convert", "component", "-c", m_parts.at(2), "--lib-name", "M"}, output,
                   point, marker);
    if (QTest::currentTestFailed())
        return;
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    const QString mine = output + QStringLiteral("/M.pretty/MY_PAD.kicad_mod");
    if (takeover) {
        // Another account (its own home and backups) converts into the folder: it takes over
        // the dead run's lock and recovers its transaction before it writes.
        const ChildRun other = runCorvane(
            convertArguments({"convert", "component", "-c", m_parts.at(3), "--lib-name", "M"},
                             output),
            otherHome());
        QVERIFY2(other.exitCode == 0, other.standardError.constData());
    } else {
        QVERIFY(writeBytes(mine, kUserFootprint));
    }

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    const QSet<QString> symbols = symbolNames(output + QStringLiteral("/M.kicad_sym"));
    QVERIFY(symbols.contains(firstSymbols));
    QVERIFY2(danglingFootprints(output, QStringLiteral("M")).isEmpty(),
             qPrintable(danglingFootprints(output, QStringLiteral("M")).join(' ')));
    const QMap<QString, QByteArray> footprints =
        footprintFiles(output + QStringLiteral("/M.pretty"));
    if (takeover) {
        // Both runs' parts are whole: the other run finished the killed one first.
        QVERIFY(symbols.contains(otherAlone.symbols));
        QVERIFY(symbols.contains(killedAlone.symbols));
        for (auto it = otherAlone.footprints.cbegin(); it != otherAlone.footprints.cend(); ++it)
            QCOMPARE(footprints.value(it.key()), it.value());
        for (auto it = killedAlone.footprints.cbegin(); it != killedAlone.footprints.cend(); ++it)
            QVERIFY2(footprints.contains(it.key()), qPrintable(it.key()));
        // The killed run's account hears what the other run's recovery did, once (the quiet
        // start below says nothing more).
        QVERIFY2(next.standardError.contains("was interrupted; it was finished"),
                 next.standardError.constData());
    } else {
        QCOMPARE(readFile(mine), kUserFootprint);
        if (next.standardError.contains("Left as you had them"))
            QVERIFY2(next.standardError.contains("M.pretty"), next.standardError.constData());
    }
    QString log;
    QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("M"), &log) > 0, qPrintable(log));
    // Nothing of the killed run is left in the folder, and a later start is quiet.
    QVERIFY2(runLeftovers(output).isEmpty(), qPrintable(runLeftovers(output).join(' ')));
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("interrupted"), quiet.standardError.constData());
    const ChildRun quietOther = runCorvane(kEnglishVersionStart, otherHome());
    QVERIFY2(!quietOther.standardError.contains("interrupted"),
             quietOther.standardError.constData());
}

void TestSharedOutputFolder::anotherAccountsRunKeepsThePreviousLibrary_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("otherFs");
    QTest::addRow("right after the swap") << "exchanged:1" << false;
    QTest::addRow("after the second swap") << "exchanged:2" << false;
    QTest::addRow("tmpfs, right after the swap") << "exchanged:1" << true;
}

// A run killed in the middle of replacing libraries that cannot be merged; before its account
// starts the program again, a run of another account writes another library into the same
// folder and finishes the dead run. The previous libraries are never lost: they are kept with
// the run's backups, and the next start says that the run was finished.
void TestSharedOutputFolder::anotherAccountsRunKeepsThePreviousLibrary()
{
    QFETCH(QString, point);
    QFETCH(bool, otherFs);
    QTemporaryDir work;
    if (otherFs)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    const QString output = folderFor(otherFs, work, QStringLiteral("libs"));
    QVERIFY2(!output.isEmpty(), qPrintable(m_otherFsError));
    const QStringList arguments = altiumArguments(output);
    QVERIFY(!arguments.isEmpty());
    // The user's own libraries under the names the run replaces.
    QMap<QString, QByteArray> previous;
    for (const QString &name :
         {QStringLiteral("Corvane.SchLib"), QStringLiteral("Corvane.PcbLib")}) {
        QVERIFY(QFileInfo::exists(output + '/' + name));
        previous.insert(name, "the user's own " + name.toUtf8());
        QVERIFY(writeBytes(output + '/' + name, previous.value(name)));
    }

    const QString marker = work.filePath(QStringLiteral("paused"));
    QProcess child;
    startPausedRun(child, arguments, output, point, marker);
    if (QTest::currentTestFailed())
        return;
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    const ChildRun other = runCorvane(
        convertArguments(arguments + QStringList{"--lib-name", "Other"}, output), otherHome());
    QVERIFY2(other.exitCode == 0, other.standardError.constData());
    QVERIFY(QFileInfo::exists(output + QStringLiteral("/Other.SchLib")));

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.standardError.contains("was interrupted; it was finished"),
             next.standardError.constData());
    // The killed run was finished: its libraries are at the paths, and the user's, which it
    // replaced, are kept with its backups.
    const auto keptCopy = [this, &output](const QByteArray &content) {
        for (const QString &folder : {home(), output}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (readFile(file) == content)
                    return file;
            }
        }
        return QString();
    };
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        QVERIFY2(readFile(output + '/' + it.key()) != it.value(), qPrintable(it.key()));
        const QString kept = keptCopy(it.value());
        QVERIFY2(!kept.isEmpty() && !kept.startsWith(output + '/' + it.key()),
                 qPrintable(it.key() + QStringLiteral(" is lost: ") +
                            QString::fromUtf8(next.standardError)));
    }
    QVERIFY2(runLeftovers(output).isEmpty(), qPrintable(runLeftovers(output).join(' ')));
}

void TestSharedOutputFolder::killedRecoveryIsRecoveredByTheNextStart_data()
{
    QTest::addColumn<bool>("otherFs");
    QTest::addColumn<int>("step"); // the recovery step at which the recovering start is killed
    QTest::addRow("same file system, first step") << false << 1;
    QTest::addRow("same file system, second step") << false << 2;
    QTest::addRow("tmpfs, first step") << true << 1;
    QTest::addRow("tmpfs, second step") << true << 2;
}

// The start that finishes a killed commit is killed as well. Its libraries stay at their paths
// all along (nothing is copied into the home folder), and the start after it finishes the
// commit and says so.
void TestSharedOutputFolder::killedRecoveryIsRecoveredByTheNextStart()
{
    QFETCH(bool, otherFs);
    QFETCH(int, step);
    QTemporaryDir work;
    if (otherFs)
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    const QString output = folderFor(otherFs, work, QStringLiteral("lib"));
    QVERIFY2(!output.isEmpty(), qPrintable(m_otherFsError));
    QVERIFY(writeList(work.filePath("first.txt"), m_parts.mid(0, 3)));
    QVERIFY(writeList(work.filePath("second.txt"), m_parts.mid(3, 3)));
    const ChildRun made =
        convert({"convert", "batch", "-i", work.filePath("first.txt"), "--lib-name", "M"}, output);
    QVERIFY2(made.exitCode == 0, made.standardError.constData());
    const auto libraries = [&output] {
        auto tree = snapshotTree(output + QStringLiteral("/M.pretty"));
        tree.insert(QStringLiteral("M.kicad_sym"),
                    readFile(output + QStringLiteral("/M.kicad_sym")));
        return tree;
    };
    const auto before = libraries();

    QProcess child;
    startPausedRun(child,
                   {"convert", "batch", "-i", work.filePath("second.txt"), "--lib-name", "M"},
                   output, QStringLiteral("promoted:1"), work.filePath(QStringLiteral("paused")));
    if (QTest::currentTestFailed())
        return;
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    // The recovering start, paused after a step of its recovery and killed there.
    QProcess recovering;
    QProcessEnvironment environment = consoleEnvironment(home());
    const QString marker = work.filePath(QStringLiteral("recovering"));
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"),
                       QStringLiteral("recovered-entry:%1").arg(step));
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"), marker);
    recovering.setProcessEnvironment(environment);
    recovering.setProgram(corvaneExecutable());
    recovering.setArguments({QStringLiteral("--version")});
    recovering.start();
    QVERIFY(recovering.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(marker) || recovering.state() == QProcess::NotRunning, 60000);
    QVERIFY2(QFileInfo::exists(marker), recovering.readAllStandardError().constData());
    QVERIFY(QFileInfo(output + QStringLiteral("/M.pretty")).isDir());
    QVERIFY(QFileInfo(output + QStringLiteral("/M.kicad_sym")).isFile());
    recovering.kill();
    QVERIFY(recovering.waitForFinished(30000));
    // No library was copied into the home folder.
    QDirIterator copied(home(), {QStringLiteral("*.kicad_mod")}, QDir::Files,
                        QDirIterator::Subdirectories);
    QVERIFY2(!copied.hasNext(), qPrintable(copied.hasNext() ? copied.next() : QString()));

    const ChildRun next = runCorvane(kEnglishVersionStart, home());
    QCOMPARE(next.exitCode, 0);
    QVERIFY2(next.standardError.contains("was interrupted; it was finished"),
             next.standardError.constData());
    const auto finished = libraries();
    QVERIFY(finished != before);
    QVERIFY2(danglingFootprints(output, QStringLiteral("M")).isEmpty(),
             qPrintable(danglingFootprints(output, QStringLiteral("M")).join(' ')));
    QVERIFY2(runLeftovers(output).isEmpty(), qPrintable(runLeftovers(output).join(' ')));
    // Nothing is left in ".tmp" but the backups of the replaced libraries, where they are kept
    // beside the output (its file system is not the home folder's).
    QStringList left = QDir(output + QStringLiteral("/.tmp"))
                           .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (otherFs)
        left = left.filter(QRegularExpression(QStringLiteral("^(?!corvane-backup-)")));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    const ChildRun quiet = runCorvane(kEnglishVersionStart, home());
    QVERIFY2(!quiet.standardError.contains("interrupted"), quiet.standardError.constData());
}

// A library the user made read-only stays read-only when a run of root merges parts into it.
void TestSharedOutputFolder::readOnlyLibraryKeepsItsModes()
{
    if (::geteuid() != 0)
        QSKIP("only root can move a folder made read-only into another folder: the run of an "
              "account other than root is refused (main_StoppedRuns checks that)");
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const ChildRun made =
        convert({"convert", "component", "-c", m_parts.at(0), "--lib-name", "M"}, output);
    QVERIFY2(made.exitCode == 0, made.standardError.constData());
    const QString pretty = output + QStringLiteral("/M.pretty");
    const QString symbols = output + QStringLiteral("/M.kicad_sym");
    const QFile::Permissions readOnly =
        QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions listable =
        readOnly | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    for (const QString &name : QDir(pretty).entryList(QDir::Files))
        QVERIFY(QFile::setPermissions(pretty + '/' + name, readOnly));
    QVERIFY(QFile::setPermissions(symbols, readOnly));
    QVERIFY(QFile::setPermissions(pretty, listable));

    const ChildRun run =
        convert({"convert", "component", "-c", m_parts.at(1), "--lib-name", "M"}, output);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QVERIFY(symbolNames(symbols).size() >= 2);
    QCOMPARE(modeOf(symbols), 0444);
    const QMap<QString, int> modes = modesOf(pretty);
    QVERIFY(modes.size() >= 3);
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        QVERIFY2(it.value() == (it.key() == "." ? 0555 : 0444), qPrintable(it.key()));
    // The library and its backup, read-only as the user had it, are opened again, so that the
    // test's folders can go.
    QFile::setPermissions(pretty, listable | QFile::WriteOwner | QFile::WriteUser);
    QDirIterator backups(home(), {QStringLiteral("*_M.pretty")}, QDir::Dirs | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (backups.hasNext())
        QFile::setPermissions(backups.next(), listable | QFile::WriteOwner | QFile::WriteUser);
}

// On another file system than the home folder, a library's previous content is kept beside the
// output: each run says where, and the folders go with their sets (three per library).
void TestSharedOutputFolder::backupsBesideTheOutputArePrunedAndNamed()
{
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem shm(kTmpfsKibibytes);
    QVERIFY2(shm.isMounted(), qPrintable(shm.error()));
    const QString output = shm.filePath(QStringLiteral("lib"));
    static const QRegularExpression notice(QStringLiteral(
        "The previous library (/.+?) is kept for three days in (/.+?) \\(or until "));
    for (int run = 0; run < 6; ++run) {
        const ChildRun converted =
            convert({"convert", "component", "-c", m_parts.at(run), "--lib-name", "M"}, output);
        QVERIFY2(converted.exitCode == 0, converted.standardError.constData());
        const QStringList beside =
            QDir(output + QStringLiteral("/.tmp"))
                .entryList({QStringLiteral("corvane-backup-*")}, QDir::Dirs | QDir::Hidden);
        QVERIFY2(beside.size() <= 4, qPrintable(beside.join(' ')));
        if (run == 0)
            continue;
        int named = 0;
        for (auto it = notice.globalMatch(QString::fromUtf8(converted.standardOutput));
             it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            QVERIFY2(QFileInfo::exists(match.captured(2)), qPrintable(match.captured(0)));
            QVERIFY(match.captured(2).contains(QStringLiteral("/.tmp/corvane-backup-")));
            ++named;
        }
        QVERIFY2(named >= 1, converted.standardOutput.constData());
    }
}

CORVANE_TEST_GUILESS_MAIN(TestSharedOutputFolder)

#include "tst_SharedOutputFolder.moc"
