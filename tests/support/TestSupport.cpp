// Included by name from its own folder, so that benchmark programs can compile this file into
// themselves.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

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
    // Lives until the process ends; the folder is removed then.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvane-test-home-XXXXXX"));
    const QByteArray root = home.path().toLocal8Bit();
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
        return QTest::qExec(tests, argc, argv);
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
