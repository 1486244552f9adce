// Included by name from its own folder, so that benchmark programs can compile this file into
// themselves.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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

int runTests(QObject *tests, int argc, char *argv[])
{
    // Names on the command line are the caller's choice.
    if (argc > 1 || qEnvironmentVariable("CORVANE_TEST_ACCOUNT_PASS") != QLatin1String("1") ||
        accountDependentTests().isEmpty())
        return QTest::qExec(tests, argc, argv);
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    return QTest::qExec(tests, arguments + accountDependentTests());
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
