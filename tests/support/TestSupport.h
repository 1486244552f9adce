#pragma once

#include "main/BackgroundWorkEnd.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QObject;

namespace Corvane::Test {

// Folder of the saved service answers and other inputs that the tests read: the project's
// tests/fixtures, or the folder named by CORVANE_TEST_FIXTURES_DIR when it is set (a copy with
// more answers in it, to run the tests over parts the project does not ship).
QString fixturesDir();

// Path of one file below the fixtures folder.
QString fixturePath(const QString &relativePath);

// Points HOME and the XDG folders at a fresh temporary folder and turns on
// QStandardPaths' test mode, so that no test ever reads or writes the real home.
// Call it before the application object is created (see CORVANE_TEST_MAIN).
void isolateHome();

// Gives the environment of a tool a test starts a temporary folder in the test's home, which
// goes when the test program ends: for the tools that leave files in the temporary folder
// (kicad-cli a folder of its running instances, org.kicad.kicad; Horizon's module horizon-tmp).
void giveTemporaryFolderInTheHome(QProcessEnvironment &environment);

// Tests run at the info level: debug messages of Qt's default category are switched off
// (QT_LOGGING_RULES still overrides), and the program's logger stays at Info. Called by the
// test mains; a test that checks a debug line turns them on with DebugMessages.
void runAtInfoLevel();

// Turns the debug messages of Qt's default category on while it lives.
class DebugMessages
{
public:
    DebugMessages();
    ~DebugMessages();
    DebugMessages(const DebugMessages &) = delete;
    DebugMessages &operator=(const DebugMessages &) = delete;
};

// The tests of this program whose result depends on the account that runs it, as Qt Test takes
// them on its command line ("function" or "function:row"). See CORVANE_TEST_ACCOUNT_DEPENDENT.
bool nameAccountDependentTests(const QStringList &tests);

// Runs the tests of `tests` as QTest::qExec does: those the command line names, else all; in the
// pass of an account that is not root (CORVANE_TEST_ACCOUNT_PASS=1, scripts/test-as-account.sh),
// where the program names some with CORVANE_TEST_ACCOUNT_DEPENDENT, those of them the command
// line names (CTest may run a program as several entries, each naming its part), else all of
// them; a name of those that the program does not have (by its own -datatags list, a run of it
// as a child) fails every part. A command line with an option is run as it is.
int runTests(QObject *tests, int argc, char *argv[]);

} // namespace Corvane::Test

// At file scope in a test program of which only some tests depend on the account that runs them
// (small file systems, permission refusals, another account, a process namespace of its own):
// the names of those tests, as Qt Test takes them ("function" or "function:row"). The pass of an
// account that is not root runs only these of the program, so that it stays short; it runs the
// whole of a program that names none. A name the program does not have fails that pass.
#define CORVANE_TEST_ACCOUNT_DEPENDENT(...)                                                        \
    [[maybe_unused]] static const bool corvaneAccountDependentTests =                              \
        Corvane::Test::nameAccountDependentTests(QStringList{__VA_ARGS__})

// Skips the test (or the row of a table) with `reason`, or fails it under CI (CI=true), whose
// machine must have what the test needs.
#define CORVANE_SKIP_OUTSIDE_CI(reason)                                                            \
    do {                                                                                           \
        const QString reason_ = (reason);                                                          \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))                                   \
            QFAIL(qPrintable(reason_));                                                            \
        QSKIP(qPrintable(reason_));                                                                \
    } while (false)

// Like QTEST_MAIN, with the user's home folder replaced by a temporary one first. The program
// ends as `corvane` does: once the test object is gone, the threads of the code under test
// (network, pools, log writers) end while the application object still exists.
#define CORVANE_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        Corvane::Test::isolateHome();                                                              \
        Corvane::Test::runAtInfoLevel();                                                           \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        int result = 0;                                                                            \
        {                                                                                          \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            result = Corvane::Test::runTests(&tc, argc, argv);                                     \
        }                                                                                          \
        Corvane::endBackgroundWork();                                                              \
        return result;                                                                             \
    }

// The same without a GUI application object, for tests of non-GUI code.
#define CORVANE_TEST_GUILESS_MAIN(TestObject)                                                      \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        Corvane::Test::isolateHome();                                                              \
        Corvane::Test::runAtInfoLevel();                                                           \
        QCoreApplication app(argc, argv);                                                          \
        int result = 0;                                                                            \
        {                                                                                          \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            result = Corvane::Test::runTests(&tc, argc, argv);                                     \
        }                                                                                          \
        Corvane::endBackgroundWork();                                                              \
        return result;                                                                             \
    }
