#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/CompoundFileReader.h"
#include "support/ConsoleProgram.h"
#include "support/InterruptedRunFixture.h"
#include "support/LibraryUnitLinks.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "support/ToolSaves.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// What the user does to one file of the library between the kill and the next start.
const QString kEdit = QStringLiteral("edit");       // a decal's time stamp, or a line added
const QString kRemove = QStringLiteral("remove");   // rm -rf
const QString kRestore = QStringLiteral("restore"); // a copy saved before the run put back
const QString kOlder = QStringLiteral("older");     // a copy of an older library put back
const QString kTouch = QStringLiteral("touch");     // every file of it touched
// Saved again by the user's tool, keeping what it holds: a text with CR LF line ends, or
// indented otherwise; a zip archive or compound document packed or laid out anew.
const QString kSaveCrLf = QStringLiteral("save with CR LF");
const QString kSaveIndented = QStringLiteral("save re-indented");
const QString kRepack = QStringLiteral("save packed anew");
// And to the library as a whole.
const QString kNothing = QStringLiteral("nothing");
const QString kRemoveStaging = QStringLiteral("rm -rf .tmp");

bool isSave(const QString &action)
{
    return action == kSaveCrLf || action == kSaveIndented || action == kRepack;
}

// Runs a program of the system (cp, rm, touch); false when it fails.
bool runTool(const QString &program, const QStringList &arguments)
{
    ProgramRun tool;
    tool.program = program;
    tool.arguments = arguments;
    const ChildRun ran = runProgram(tool);
    if (ran.exitCode != 0)
        qWarning("%s: %s", qPrintable(program), ran.standardError.constData());
    return ran.exitCode == 0;
}

// Copies the files of the folder `from` into the folder `to` (made), as the user's `cp -r`.
bool copyTree(const QString &from, const QString &to)
{
    return QDir().mkpath(QFileInfo(to).path()) &&
           runTool(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
}

// What a file or folder holds, to compare.
QMap<QString, QByteArray> contentOf(const QString &path)
{
    if (QFileInfo(path).isDir())
        return snapshotTree(path);
    if (!QFileInfo::exists(path))
        return {};
    return {{QString(), readBytes(path)}};
}

// The user's change of `path`: a decal's time stamp (a decal folder), a line added (a file).
bool edit(const QString &path)
{
    QString edited = path;
    if (QFileInfo(path).isDir()) {
        edited += QLatin1Char('/') + QDir(path).entryList(QDir::Files, QDir::Name).value(0);
        static const QRegularExpression stamp(QStringLiteral("TIMESTAMP [0-9.]+"));
        const QString text = QString::fromUtf8(readBytes(edited));
        if (text.contains(stamp))
            return writeBytes(edited,
                              QString(text)
                                  .replace(stamp, QStringLiteral("TIMESTAMP 2001.01.01.00.00.00"))
                                  .toUtf8());
    }
    return writeBytes(edited, readBytes(edited) + "\n");
}

// Every file of `path` touched: its times change, not what it holds.
bool touchAll(const QString &path)
{
    QStringList files{path};
    if (QFileInfo(path).isDir()) {
        files.clear();
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return runTool(QStringLiteral("touch"), files);
}

// One library and what the user does to it after its run was killed.
struct Case
{
    QString file = QString();   // of the library; empty: the library as a whole
    QString action = QString(); // kEdit, ...
    QString output = QString();
    QString home = QString();  // of its own: its starts finish its run alone
    QString point = QString(); // where its run was killed
    // What the library may name that is missing after a start: what it named before the run,
    // or more only where the user's own file names less (it, with the rest of the library as
    // it was before the run).
    int bound = 0;
    // What the user left at the file (edit, copy saved before the run, older copy): kept by
    // every start.
    QMap<QString, QByteArray> users = {};
    bool checkUsers = false;
    QList<int> after = {}; // missing names after each start
    QStringList said = {}; // the lines of each start on it, the first start's first
    // A file of the library gone that the user did not remove, the user's file not kept, a
    // path named that is not there.
    QStringList problems = {};
    int quietFrom = -1; // the number of lines said before the second start
    // The only copy of what the run replaced went with the staging (the backups were kept
    // beside the output): the library may stay mixed, and the notice says what is gone.
    bool onlyCopyGone = false;
};

} // namespace

// Small file systems of the program's own (a tmpfs, and exFAT as root): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()
// Of its rows, those on a file system of its own depend on the account that runs them (a mount
// namespace, and exFAT only as root); the rows on disk run the same for every account.
CORVANE_TEST_ACCOUNT_DEPENDENT(
    "padsUnit:pads, exchanged:1, tmpfs", "padsUnit:pads, promoted:1, exFAT",
    "altiumUnit:altium, exchanged:1, tmpfs", "altiumUnit:altium, promoted:1, exFAT",
    "pcadUnit:pcad, exchanged:1, tmpfs", "pcadUnit:pcad, promoted:1, exFAT",
    "xpeditionUnit:xpedition, exchanged:1, tmpfs", "xpeditionUnit:xpedition, promoted:1, exFAT");

// Console conversions that replace a library of several files naming each other (PADS: decal
// folder, CAE decals, part types; Altium: footprints and symbols; P-CAD: patterns and
// components; Xpedition: cells and symbols) are killed inside their commit, at each of its
// steps; then the user edits one file, removes it, puts back a copy saved before the run or an
// older one, touches it, does nothing, or removes the staging. Every start after that leaves a
// library that names no more that is missing than the library before the run, but where the
// user's own file names less, and that has each of its files but the one the user removed; it
// keeps what the user put at a file; every path its notices name is there; a library the user
// left alone is told where it was kept before the run; and the second start has nothing left
// to say. Where the backups are kept beside the output, the user's `rm -rf .tmp` takes the only
// copy of what the run replaced: the library may stay mixed, and the first start says what is
// gone and where it was. The names are read back by the real readers of each format.
class TestLibraryUnitAfterKillIntegration : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void padsUnit_data() { addRows(QStringLiteral("pads")); }
    void padsUnit() { checkUnit(); }
    void altiumUnit_data() { addRows(QStringLiteral("altium")); }
    void altiumUnit() { checkUnit(); }
    void pcadUnit_data() { addRows(QStringLiteral("pcad")); }
    void pcadUnit() { checkUnit(); }
    void xpeditionUnit_data() { addRows(QStringLiteral("xpedition")); }
    void xpeditionUnit() { checkUnit(); }

private:
    // The libraries of a target made once: before the run, and an older one.
    struct Made
    {
        std::shared_ptr<QTemporaryDir> folder;
        QString before;
        QString older;
        // Xpedition: each symbol's cells, by the single parts' libraries.
        QMultiMap<QString, QString> cellsOfSymbol;
        int missingBefore = 0;
    };

    void addRows(const QString &target);
    void checkUnit();
    // Converts `parts` into the library "M" of `target` in `output`.
    bool convert(const QString &work, const QStringList &parts, const QString &output,
                 const QString &target);
    const Made *madeOf(const QString &target);
    int missingIn(const QString &target, const QString &output);
    // The cases of a row: every action on every file, and on the library as a whole.
    QList<Case> casesOf(const QString &target, bool backupsBeside);
    // Puts the library before the run into `output`, and what the user's change makes of it
    // where the run changed nothing: the bound of the case.
    bool prepare(const QString &target, Case *c, const QString &scratch);
    // Does the user's action after the kill.
    bool act(const QString &target, Case *c);
    // Kills a conversion into the output of `c` at `point` of its commit.
    bool killRun(const QString &work, const QString &target, const Case &c, const QString &point);
    // Counts what the library of `c` names that is missing after a start, and checks the
    // user's file and the paths the start's notices name.
    void afterStart(const QString &target, Case *c, const QByteArray &said, const QString &point);
    // Checks what the first start said of a library the user left alone, or whose staging the
    // user removed: where the library before the run is kept, or that it is gone.
    static void checkFirstNotice(Case *c, const QString &point);

    QMap<QString, Made> m_made;
    int m_runs = 0;
};

void TestLibraryUnitAfterKillIntegration::initTestCase()
{
    prepareCache();
}

bool TestLibraryUnitAfterKillIntegration::convert(const QString &work, const QStringList &parts,
                                                  const QString &output, const QString &target)
{
    const QString list =
        work + QStringLiteral("/parts-") + parts.join(QLatin1Char('-')) + QStringLiteral(".txt");
    if (!writeList(list, parts))
        return false;
    ++m_runs;
    const ChildRun run =
        runCorvane(arguments(list, output) << QStringLiteral("--target-format") << target, home());
    if (run.exitCode != 0)
        qWarning("%s", run.standardError.constData());
    return run.exitCode == 0;
}

const TestLibraryUnitAfterKillIntegration::Made *
TestLibraryUnitAfterKillIntegration::madeOf(const QString &target)
{
    if (m_made.contains(target))
        return &m_made[target];
    Made made;
    made.folder = std::make_shared<QTemporaryDir>();
    const QString work = made.folder->path();
    made.before = work + QStringLiteral("/before");
    made.older = work + QStringLiteral("/older");
    // A P-CAD symbol cannot hold the shapes of the first part's.
    const bool pcad = target == QLatin1String("pcad");
    const QStringList before = pcad ? QStringList{kFirstParts.at(1)} : kFirstParts;
    const QStringList older =
        pcad ? QStringList{kSecondParts.at(1)} : QStringList{kFirstParts.at(0)};
    if (!convert(work, before, made.before, target) || !convert(work, older, made.older, target))
        return nullptr;
    if (target == QLatin1String("xpedition")) {
        // A symbol's part has the cells its own library holds.
        for (const QString &part : kFirstParts + kSecondParts.mid(0, 1)) {
            const QString single = work + QStringLiteral("/single-") + part;
            QStringList symbols;
            QStringList cells;
            QString error;
            if (!convert(work, {part}, single, target) ||
                !LibraryUnitLinks::xpeditionNames(single, &symbols, &cells, &error)) {
                qWarning("%s", qPrintable(error));
                return nullptr;
            }
            for (const QString &symbol : std::as_const(symbols)) {
                for (const QString &cell : std::as_const(cells))
                    made.cellsOfSymbol.insert(symbol, cell);
            }
        }
    }
    m_made.insert(target, made);
    Made &kept = m_made[target];
    kept.missingBefore = missingIn(target, kept.before);
    return &kept;
}

int TestLibraryUnitAfterKillIntegration::missingIn(const QString &target, const QString &output)
{
    return int(
        LibraryUnitLinks::dangling(target, output, m_made.value(target).cellsOfSymbol).size());
}

void TestLibraryUnitAfterKillIntegration::addRows(const QString &target)
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("fileSystem"); // "disk", "tmpfs", "exFAT"
    QStringList points{QStringLiteral("manifest-written"), QStringLiteral("exchanged:1"),
                       QStringLiteral("exchanged:2"), QStringLiteral("before-final-manifest")};
    for (const QString &point : std::as_const(points))
        QTest::addRow("%s, %s", qPrintable(target), qPrintable(point))
            << target << point << QStringLiteral("disk");
    // A file system of its own, whose change times no one can set: the backups are kept beside
    // the output, and a replaced folder is told by those times.
    QTest::addRow("%s, exchanged:1, tmpfs", qPrintable(target))
        << target << QStringLiteral("exchanged:1") << QStringLiteral("tmpfs");
    // One without an exchange, whose times anyone can set: every file moves by renames, and is
    // told by what it holds.
    QTest::addRow("%s, promoted:1, exFAT", qPrintable(target))
        << target << QStringLiteral("promoted:1") << QStringLiteral("exFAT");
}

QList<Case> TestLibraryUnitAfterKillIntegration::casesOf(const QString &target, bool backupsBeside)
{
    QList<Case> cases;
    const bool binary = target == QLatin1String("altium") || target == QLatin1String("xpedition");
    for (const QString &file : LibraryUnitLinks::unitFiles(target)) {
        for (const QString &action : {kEdit, kRemove, kRestore, kOlder, kTouch})
            cases.append({file, action});
        for (const QString &action :
             binary ? QStringList{kRepack} : QStringList{kSaveCrLf, kSaveIndented})
            cases.append({file, action});
    }
    cases.append({QString(), kNothing});
    // Where the backups are kept beside the output, the user's `rm -rf .tmp` takes them too:
    // nothing could put the library back as it was, and the notice says so.
    Case removeStaging{QString(), kRemoveStaging};
    removeStaging.onlyCopyGone = backupsBeside;
    cases.append(removeStaging);
    return cases;
}

bool TestLibraryUnitAfterKillIntegration::prepare(const QString &target, Case *c,
                                                  const QString &scratch)
{
    const Made *made = madeOf(target);
    if (made == nullptr || !copyTree(made->before, c->output) ||
        !copyTree(made->before, c->output + QStringLiteral(".saved")))
        return false;
    c->bound = made->missingBefore;
    if (c->action != kEdit && c->action != kRemove && c->action != kOlder)
        return true;
    // The library before the run with the user's file: what the user's own change names.
    const QString alone = scratch + QStringLiteral("/alone");
    QDir(alone).removeRecursively();
    if (!copyTree(made->before, alone))
        return false;
    const QString path = alone + QLatin1Char('/') + c->file;
    if (c->action == kEdit && !edit(path))
        return false;
    if (c->action == kRemove || c->action == kOlder)
        runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), path});
    if (c->action == kOlder && !copyTree(made->older + QLatin1Char('/') + c->file, path))
        return false;
    c->bound = qMax(c->bound, missingIn(target, alone));
    return true;
}

bool TestLibraryUnitAfterKillIntegration::act(const QString &target, Case *c)
{
    const QString path = c->output + QLatin1Char('/') + c->file;
    const auto held = contentOf(path);
    bool done = true;
    if (c->action == kEdit) {
        done = edit(path);
    } else if (c->action == kRemove) {
        done = runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), path});
    } else if (c->action == kRestore || c->action == kOlder) {
        const QString from = c->action == kRestore
                                 ? c->output + QStringLiteral(".saved/") + c->file
                                 : madeOf(target)->older + QLatin1Char('/') + c->file;
        done = runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), path}) &&
               runTool(QStringLiteral("cp"), {QStringLiteral("-r"), from, path});
    } else if (c->action == kTouch) {
        done = touchAll(path);
    } else if (isSave(c->action)) {
        QString error;
        done = Test::saveAgain(path,
                               c->action == kSaveCrLf       ? Test::ToolSave::CrLf
                               : c->action == kSaveIndented ? Test::ToolSave::Reindented
                                                            : Test::ToolSave::Repacked,
                               &error);
        if (!done)
            qWarning("%s", qPrintable(error));
    } else if (c->action == kRemoveStaging) {
        done = runTool(QStringLiteral("rm"),
                       {QStringLiteral("-rf"), c->output + QStringLiteral("/.tmp")});
    }
    c->users = contentOf(path);
    // A copy saved before the run, put back where the run had not yet put its version, is what
    // the file held: the start decides by what the files hold, as if the user had done nothing.
    c->checkUsers = c->action == kEdit || c->action == kOlder || isSave(c->action) ||
                    (c->action == kRestore && c->users != held);
    return done;
}

bool TestLibraryUnitAfterKillIntegration::killRun(const QString &work, const QString &target,
                                                  const Case &c, const QString &point)
{
    const QString list = work + QStringLiteral("/second.txt");
    if (!writeList(list, {kSecondParts.first()}))
        return false;
    const QString marker = work + QStringLiteral("/paused");
    QFile::remove(marker);
    QProcess child;
    ++m_runs;
    startPausedCorvane(child, consoleEnvironment(c.home),
                       arguments(list, c.output) << QStringLiteral("--target-format") << target,
                       point, marker);
    if (QTest::currentTestFailed())
        return false;
    return ::kill(pid_t(child.processId()), SIGKILL) == 0 && child.waitForFinished(60000);
}

void TestLibraryUnitAfterKillIntegration::afterStart(const QString &target, Case *c,
                                                     const QByteArray &said, const QString &point)
{
    if (c->after.size() == 1)
        c->quietFrom = int(c->said.size());
    c->after.append(missingIn(target, c->output));
    // A file that is not there names nothing: each file but the one the user removed is
    // there after every start.
    for (const QString &file : LibraryUnitLinks::missingFiles(target, c->output)) {
        if (c->action != kRemove || file != c->file)
            c->problems.append(
                QStringLiteral("not there after start %1: %2").arg(c->after.size()).arg(file));
    }
    const QString text = QString::fromUtf8(said);
    const QString root = QDir::toNativeSeparators(c->output);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.contains(root + QLatin1Char(' ')) || line.contains(root + QLatin1Char('/')) ||
            line.contains(root + QLatin1Char(':')))
            c->said.append(line);
    }
    // A file of the run's library only saved again by the user's tool: the library is the
    // run's, and the notice says no file of it was left out for it.
    if (isSave(c->action) && c->point == QLatin1String("before-final-manifest")) {
        for (const QString &line : std::as_const(c->said)) {
            if (line.contains(QLatin1String("what was not put in place")) ||
                line.contains(QLatin1String("to go with the files of their library")))
                c->problems.append(QStringLiteral("said of a file saved again: ") + line);
        }
    }
    if (c->after.size() == 1)
        checkFirstNotice(c, point);
    if (c->checkUsers && contentOf(c->output + QLatin1Char('/') + c->file) != c->users)
        c->problems.append(QStringLiteral("the user's %1 was not kept by start %2")
                               .arg(c->file)
                               .arg(c->after.size()));
    // Every place a notice on it names for a kept version is there.
    static const QRegularExpression kept(
        QStringLiteral(R"(kept for three days in (/.+?)(?=\)|;|, /|\. |\.$|$))"));
    for (const QString &line : std::as_const(c->said)) {
        for (auto it = kept.globalMatch(line); it.hasNext();) {
            QString path = it.next().captured(1);
            if (path.endsWith(QLatin1Char('.')))
                path.chop(1);
            const QString problem = QStringLiteral("named, not there: ") + path;
            if (!QFileInfo::exists(path) && !c->problems.contains(problem))
                c->problems.append(problem);
        }
    }
}

void TestLibraryUnitAfterKillIntegration::checkFirstNotice(Case *c, const QString &point)
{
    // Before anything moved, a start whose staging is gone changed nothing and says nothing.
    if (c->action == kRemoveStaging && point == QLatin1String("manifest-written"))
        return;
    const QString said = c->said.join(QLatin1Char('\n'));
    const auto expect = [c](bool holds, const QString &what) {
        if (!holds)
            c->problems.append(QStringLiteral("the first start does not say ") + what);
    };
    if (c->action == kNothing) {
        // Whichever files the run or this start put in place, the library before the run is
        // kept, and the notice names where, as an uninterrupted run's does.
        expect(said.contains(QStringLiteral("What they held before is kept for three days in ")),
               QStringLiteral("where the library before the run is kept"));
    } else if (c->onlyCopyGone) {
        expect(said.contains(QStringLiteral("What these held before the conversion is gone, and "
                                            "cannot be put back: ")),
               QStringLiteral("that what the run replaced is gone"));
        expect(said.contains(QStringLiteral("its only copy was in ") +
                             QDir::toNativeSeparators(c->output) + QStringLiteral("/.tmp/")),
               QStringLiteral("where the only copy of what the run replaced was"));
        expect(!said.contains(QStringLiteral("it was finished at this start")),
               QStringLiteral("only what happened"));
    }
}

void TestLibraryUnitAfterKillIntegration::checkUnit()
{
    QFETCH(QString, target);
    QFETCH(QString, point);
    QFETCH(QString, fileSystem);
    if (target == QLatin1String("altium"))
        REQUIRE_COMPOUND_READERS();
    QTemporaryDir work;
    QString root = work.path();
    std::unique_ptr<SmallFileSystem> small;
    if (fileSystem != QLatin1String("disk")) {
        const bool exfat = fileSystem == QLatin1String("exFAT");
        if (exfat && ::geteuid() != 0)
            QSKIP("an exFAT file system is mounted only by root, in the test's own namespace");
        CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
        small = std::make_unique<SmallFileSystem>(exfat ? 65536 : 32768,
                                                  exfat ? SmallFileSystem::Kind::Exfat
                                                        : SmallFileSystem::Kind::Tmpfs);
        if (!small->isMounted())
            CORVANE_SKIP_OUTSIDE_CI(QStringLiteral("no such file system here: ") + small->error());
        root = small->path();
    }
    QVERIFY2(madeOf(target) != nullptr, "the libraries before the run could not be made");
    QList<Case> cases = casesOf(target, fileSystem != QLatin1String("disk"));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        Case &c = cases[i];
        c.output = root + QStringLiteral("/%1/lib").arg(i);
        c.home = work.filePath(QStringLiteral("home-%1").arg(i));
        c.point = point;
        QVERIFY(writeBytes(c.home + QStringLiteral("/.config/Corvane/Corvane/config.json"), "{}"));
        QVERIFY2(prepare(target, &c, work.path()), qPrintable(c.file));
        QVERIFY(killRun(work.path(), target, c, point));
        QVERIFY2(act(target, &c), qPrintable(c.action));
    }
    // The next start, and the one after it.
    for (Case &c : cases) {
        for (int start = 0; start < 2; ++start) {
            ++m_runs;
            const ChildRun next = runCorvane(kEnglishVersionStart, c.home);
            QCOMPARE(next.exitCode, 0);
            afterStart(target, &c, next.standardError, point);
        }
    }

    QStringList failures;
    for (const Case &c : std::as_const(cases)) {
        QStringList counts;
        for (const int after : c.after)
            counts << QString::number(after);
        const QString row = QStringLiteral("%1, %2, %3, %4 %5: may name %6 missing, names %7")
                                .arg(target, point, fileSystem, c.file, c.action)
                                .arg(c.bound)
                                .arg(counts.join(QLatin1Char('/')));
        qInfo("%s", qPrintable(row));
        const bool overBound =
            !c.onlyCopyGone && std::any_of(c.after.cbegin(), c.after.cend(),
                                           [&c](int after) { return after > c.bound; });
        // The second start has nothing left to say of it.
        const bool secondSays = c.quietFrom >= 0 && c.quietFrom < c.said.size();
        // Each failing case in full here: Qt Test cuts a long failure message short.
        if (c.after.size() != 2 || overBound || secondSays || !c.problems.isEmpty()) {
            qWarning("%s", qPrintable(row + QStringLiteral("\n    ") +
                                      (c.problems + c.said).join(QStringLiteral("\n    "))));
            failures << row;
        }
    }
    qInfo("program runs so far: %d", m_runs);
    QVERIFY2(failures.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 cases failed, each said above:\n")
                            .arg(failures.size())
                            .arg(cases.size()) +
                        failures.join(QLatin1Char('\n'))));
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryUnitAfterKillIntegration)

#include "tst_LibraryUnitAfterKillIntegration.moc"
