// Included by name from its own folder, so that benchmark programs can compile this file into
// themselves.
#include "TestSupport.h"

#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Corvane::Test {

QString fixturesDir()
{
    const QString other = qEnvironmentVariable("CORVANE_TEST_FIXTURES_DIR");
    return other.isEmpty() ? QStringLiteral(CORVANE_TEST_FIXTURES_DIR) : other;
}

QString fixturePath(const QString &relativePath)
{
    return QDir(fixturesDir()).filePath(relativePath);
}

void isolateHome()
{
    // Lives until the process ends; the folder is removed then. A test program started by
    // another (a child of a test, which the test may kill) makes its home inside that program's,
    // which goes with it, where it may write there.
    const QString outer = qEnvironmentVariable("CORVANE_TEST_HOME");
    const QString base =
        !outer.isEmpty() && QFileInfo(outer).isDir() && QFileInfo(outer).isWritable()
            ? outer
            : QDir::tempPath();
    static QTemporaryDir home(base + QStringLiteral("/corvane-test-home-XXXXXX"));
    const QByteArray root = home.path().toLocal8Bit();
    qputenv("CORVANE_TEST_HOME", root);
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir().mkpath(QString::fromLocal8Bit(root + "/runtime"));
    QFile::setPermissions(QString::fromLocal8Bit(root + "/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStandardPaths::setTestModeEnabled(true);
}

void giveTemporaryFolderInTheHome(QProcessEnvironment &environment)
{
    const QString home = qEnvironmentVariable("CORVANE_TEST_HOME"); // isolateHome
    const QString temporary = home + QStringLiteral("/tmp");
    if (!home.isEmpty() && QDir().mkpath(temporary))
        environment.insert(QStringLiteral("TMPDIR"), temporary);
}

void runAtInfoLevel()
{
    // One pass over a large answer logs thousands of debug lines, which slow the run and bury
    // failures.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

namespace {

QStringList &accountDependentTests()
{
    static QStringList tests;
    return tests;
}

} // namespace

bool nameAccountDependentTests(const QStringList &tests)
{
    accountDependentTests() += tests;
    return true;
}

namespace {

// Of the tests `named` ("function" or "function:row"), those of `dependent`, in the same form.
QStringList dependentOf(const QStringList &named, const QStringList &dependent)
{
    const auto function = [](const QString &name) { return name.section(QLatin1Char(':'), 0, 0); };
    QStringList chosen;
    for (const QString &name : named) {
        for (const QString &test : dependent) {
            if (test == name || (!name.contains(QLatin1Char(':')) && function(test) == name))
                chosen << test;
            else if (!test.contains(QLatin1Char(':')) && function(name) == test)
                chosen << name;
        }
    }
    chosen.removeDuplicates();
    return chosen;
}

// Of the tests `names` ("function" or "function:row"), those this program does not have, by
// the list of its functions and rows that Qt Test gives in a run of it with -datatags; false,
// with the reason, when that list cannot be had.
bool testsNotInTheProgram(const QStringList &names, QStringList *unknown, QString *error)
{
    ProgramRun listing;
    listing.program = ownExecutable();
    listing.arguments = {QStringLiteral("-datatags")};
    keepSanitizerPreload(listing.environment);
    listing.timeoutMs = 600000;
    const ChildRun listed = runProgram(listing);
    if (listed.exitCode != 0) {
        *error = QStringLiteral("%1 -datatags failed (%2): %3")
                     .arg(listing.program)
                     .arg(listed.exitCode)
                     .arg(QString::fromLocal8Bit(listed.standardError));
        return false;
    }
    // One line a row, "<class> <function> <row>", or "<class> <function>" for a function
    // without rows (with global data, "<row> __global__ <global row>": the row is named alone).
    QSet<QString> functions;
    QSet<QString> rows;
    for (const QString &line : QString::fromLocal8Bit(listed.standardOutput).split('\n')) {
        const QString function = line.section(QLatin1Char(' '), 1, 1);
        if (function.isEmpty())
            continue;
        functions.insert(function);
        if (line.count(QLatin1Char(' ')) > 1)
            rows.insert(
                function + QLatin1Char(':') +
                line.section(QLatin1Char(' '), 2).section(QStringLiteral(" __global__ "), 0, 0));
    }
    if (functions.isEmpty()) {
        *error = listing.program + QStringLiteral(" -datatags lists no test function");
        return false;
    }
    for (const QString &name : names) {
        if (!(name.contains(QLatin1Char(':')) ? rows : functions).contains(name))
            *unknown << name;
    }
    return true;
}

// The test object of a run that only lists the tests, while that run lasts.
QObject *listedTests = nullptr;

// Qt Test ends a run that only lists the tests (-functions, -datatags) with exit(), which never
// returns to main to destroy the test object, and its temporary folders would stay: it is
// destroyed here then (its class's own destructor, through QObject's virtual one).
void destroyListedTests()
{
    if (listedTests != nullptr)
        listedTests->~QObject();
}

// Runs the tests; a run that only lists them leaves nothing behind.
int runOrList(QObject *tests, int argc, char *argv[])
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "-functions") == 0 ||
                  std::strcmp(argv[i], "-datatags") == 0;
    if (!listing)
        return QTest::qExec(tests, argc, argv);
    listedTests = tests;
    std::atexit(destroyListedTests);
    const int result = QTest::qExec(tests, argc, argv);
    listedTests = nullptr; // returned after all: main destroys it
    return result;
}

} // namespace

int runTests(QObject *tests, int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QStringList named = arguments.mid(1);
    // Options on the command line are the caller's choice, and so is every test outside that
    // pass.
    if (qEnvironmentVariable("CORVANE_TEST_ACCOUNT_PASS") != QLatin1String("1") ||
        accountDependentTests().isEmpty() ||
        std::any_of(named.cbegin(), named.cend(),
                    [](const QString &argument) { return argument.startsWith(QLatin1Char('-')); }))
        return runOrList(tests, argc, argv);
    // A name of the list that the program lacks would leave that test out of this pass in
    // every part of the program: the pass fails instead.
    QStringList unknown;
    QString error;
    if (!testsNotInTheProgram(accountDependentTests(), &unknown, &error)) {
        std::fprintf(stderr, "The tests of this program cannot be listed: %s\n", qPrintable(error));
        return 1;
    }
    if (!unknown.isEmpty()) {
        std::fprintf(stderr,
                     "CORVANE_TEST_ACCOUNT_DEPENDENT names tests this program does not have: "
                     "%s\n",
                     qPrintable(unknown.join(QStringLiteral("; "))));
        return 1;
    }
    if (named.isEmpty())
        return QTest::qExec(tests, arguments.first(1) + accountDependentTests());
    // Tests named on the command line, a part of a program that CTest runs as several entries
    // (tests/CMakeLists.txt): those of them that depend on the account, if any.
    const QStringList chosen = dependentOf(named, accountDependentTests());
    if (chosen.isEmpty()) {
        std::fputs("None of the tests named depends on the account: none runs in this pass.\n",
                   stdout);
        return 0;
    }
    return QTest::qExec(tests, arguments.first(1) + chosen);
}

DebugMessages::DebugMessages()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
}

DebugMessages::~DebugMessages()
{
    runAtInfoLevel();
}

} // namespace Corvane::Test
