#include "main/HomeFolder.h"

#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Corvane;
using namespace Corvane::Test;

// The real program started without a usable HOME. The account database it reads is the
// system's, with this account's entry replaced: this test program runs in a mount namespace of
// its own (a user namespace too for an account other than root, in which the account stays
// itself, see SmallFileSystem.h), where each run binds a passwd file of the test's over
// /etc/passwd while `corvane` runs. So the account's home is a temporary folder, also for root,
// and no run touches the real home of the account that runs the test.
CORVANE_TEST_SMALL_FILE_SYSTEMS();

namespace {

// Variables of a run: a null value removes the variable.
using Variables = QMap<QString, QString>;

// The folders a run keeps below the home folder that are in `/` (the machine's other work may
// put anything else there meanwhile), to see that a run puts none there.
QStringList homeFoldersInTheRoot()
{
    static const QStringList names{".config",  ".local",  ".cache",
                                   ".corvane", "Desktop", "Documents"};
    QStringList found;
    for (const QString &name : names) {
        if (QFileInfo::exists(QLatin1Char('/') + name))
            found << name;
    }
    return found;
}

// The folders of homeFoldersInTheRoot() that are there and were not `before`. The hidden ones,
// which a build that takes the root for the home folder makes there when it runs as root, are
// removed, so that a failing test leaves nothing there.
QStringList putInTheRoot(const QStringList &before)
{
    QStringList put;
    for (const QString &name : homeFoldersInTheRoot()) {
        if (before.contains(name))
            continue;
        put << name;
        if (name.startsWith(QLatin1Char('.')))
            QDir(QLatin1Char('/') + name).removeRecursively();
    }
    return put;
}

// The files below `folder`, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestHomeFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void usableHome_data();
    void usableHome();
    void accountDatabaseHomeIsTheSystems();

    void conversionWithoutAUsableHome_data();
    void conversionWithoutAUsableHome();
    void startWithoutAnyHomeIsRefused_data();
    void startWithoutAnyHomeIsRefused();

private:
    // Runs `corvane` with `arguments` in `workingDirectory`, offline, with the variables of
    // `environment` set (a null value removes the variable) and the account database naming
    // `databaseHome` as this account's home.
    ChildRun runWithAccountHome(const QStringList &arguments, const Variables &environment,
                                const QString &databaseHome, const QString &workingDirectory);

    QTemporaryDir m_dir;
    QString m_cache;
    int m_run = 0;
    // Why the last run could not bind its account database; empty when it could.
    QString m_bindError;
};

void TestHomeFolder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    m_cache = m_dir.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/easyeda"), m_cache));
}

void TestHomeFolder::usableHome_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("usable");
    QTest::addRow("empty") << QByteArray() << false;
    QTest::addRow("relative") << QByteArray("home/user") << false;
    QTest::addRow("current folder") << QByteArray(".") << false;
    QTest::addRow("root") << QByteArray("/") << false;
    QTest::addRow("root twice") << QByteArray("//") << false;
    QTest::addRow("root and a dot") << QByteArray("/.") << false;
    QTest::addRow("above the root") << QByteArray("/..") << false;
    QTest::addRow("a folder and back") << QByteArray("/home/..") << false;
    QTest::addRow("root's home") << QByteArray("/root") << true;
    QTest::addRow("with a slash at the end") << QByteArray("/home/user/") << true;
    QTest::addRow("spaces and letters not ASCII") << QByteArray("/home/Zoë Ångström/工作") << true;
    QTest::addRow("bytes that are not UTF-8") << QByteArray("/home/\xff\xfe") << true;
}

void TestHomeFolder::usableHome()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, usable);
    QCOMPARE(HomeFolder::isUsable(path), usable);
}

// The home read from the account database is the one the system's own reader gives.
void TestHomeFolder::accountDatabaseHomeIsTheSystems()
{
    ProgramRun getent;
    getent.program = QStringLiteral("getent");
    getent.arguments = {QStringLiteral("passwd"), QString::number(::geteuid())};
    getent.environment = environmentWithoutPreload();
    const ChildRun run = runProgram(getent);
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    const QList<QByteArray> fields = run.standardOutput.trimmed().split(':');
    QCOMPARE(fields.size(), 7);
    QCOMPARE(HomeFolder::accountDatabaseHome(), fields.at(5));
}

ChildRun TestHomeFolder::runWithAccountHome(const QStringList &arguments,
                                            const Variables &environment,
                                            const QString &databaseHome,
                                            const QString &workingDirectory)
{
    ++m_run;
    m_bindError.clear();
    // This account's entry, as the system's has it but for the home folder.
    const QString passwd = m_dir.filePath(QStringLiteral("passwd-%1").arg(m_run));
    const QByteArray entry = QByteArray("corvane-home-test:x:") + QByteArray::number(::geteuid()) +
                             ':' + QByteArray::number(::getegid()) +
                             ":Corvane home test:" + databaseHome.toLocal8Bit() + ":/bin/sh\n";
    QFile file(passwd);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size()) {
        m_bindError = QStringLiteral("cannot write ") + passwd;
        return ChildRun();
    }
    file.close();

    ProgramRun run;
    run.program = corvaneExecutable();
    run.arguments = arguments;
    run.workingDirectory = workingDirectory;
    run.environment = consoleEnvironment(m_dir.filePath(QStringLiteral("unused")));
    for (const char *name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        run.environment.remove(QString::fromLatin1(name));
    // Offline: every request goes to a proxy on a loopback port where nothing listens.
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        run.environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
    for (const char *name : {"no_proxy", "NO_PROXY"})
        run.environment.remove(QString::fromLatin1(name));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (it.value().isNull())
            run.environment.remove(it.key());
        else
            run.environment.insert(it.key(), it.value());
    }

    if (::mount(QFile::encodeName(passwd).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) !=
        0) {
        m_bindError = QStringLiteral("cannot bind %1 over /etc/passwd: %2")
                          .arg(passwd, QString::fromLocal8Bit(std::strerror(errno)));
        return ChildRun();
    }
    const ChildRun result = runProgram(run);
    ::umount2("/etc/passwd", MNT_DETACH);
    return result;
}

void TestHomeFolder::conversionWithoutAUsableHome_data()
{
    // The variables of the run (a null value: unset); HOME is the home of the account
    // database where this table says "<home>".
    QTest::addColumn<Variables>("environment");
    const QString home = QStringLiteral("<home>");
    QTest::addRow("HOME unset") << Variables{};
    QTest::addRow("HOME empty") << Variables{{"HOME", ""}};
    QTest::addRow("HOME the root") << Variables{{"HOME", "/"}};
    QTest::addRow("HOME relative") << Variables{{"HOME", "home"}};
    QTest::addRow("HOME unset, XDG folders relative") << Variables{{"XDG_CONFIG_HOME", "config"},
                                                                   {"XDG_DATA_HOME", "data"},
                                                                   {"XDG_CACHE_HOME", "cache"},
                                                                   {"XDG_STATE_HOME", "state"}};
    QTest::addRow("HOME set, XDG folders relative")
        << Variables{{"HOME", home},
                     {"XDG_CONFIG_HOME", ".config"},
                     {"XDG_DATA_HOME", "home/.local/share"},
                     {"XDG_CACHE_HOME", "./cache"}};
}

// A first conversion into an empty folder succeeds, and keeps the configuration and the backups
// below the account's home; nothing goes to the root of the file system or the current folder.
void TestHomeFolder::conversionWithoutAUsableHome()
{
    QFETCH(Variables, environment);
    QTemporaryDir run;
    QVERIFY(run.isValid());
    const QString home = run.filePath(QStringLiteral("account home"));
    const QString current = run.filePath(QStringLiteral("current"));
    const QString output = run.filePath(QStringLiteral("output"));
    for (const QString &folder : {home, current, output})
        QVERIFY(QDir().mkpath(folder));
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        if (it.value() == QLatin1String("<home>"))
            it.value() = home;
    }

    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    const QStringList rootBefore = homeFoldersInTheRoot();
    const ChildRun result = runWithAccountHome(
        {"convert", "component", "-c", "C2040", "-o", output, "--cache-dir", m_cache}, environment,
        home, current);
    QVERIFY2(m_bindError.isEmpty(), qPrintable(m_bindError));
    const QStringList put = putInTheRoot(rootBefore);
    QVERIFY2(put.isEmpty(), qPrintable(put.join(' ')));
    QVERIFY2(result.finished && result.exitCode == 0,
             (result.standardOutput.right(2000) + result.standardError.right(2000)).constData());

    QVERIFY(filesBelow(output).contains(QStringLiteral("Corvane.kicad_sym")));
    QVERIFY2(filesBelow(current).isEmpty(), qPrintable(filesBelow(current).join(' ')));
    const QStringList kept = filesBelow(home);
    QVERIFY2(kept.contains(QStringLiteral(".config/Corvane/Corvane/config.json")),
             qPrintable(kept.join(' ')));
    QVERIFY2(QFileInfo(home + QStringLiteral("/.local/share/Corvane/Corvane/backups")).isDir(),
             qPrintable(kept.join(' ')));
    // Nothing below the home but the program's own folders.
    for (const QString &file : kept) {
        QVERIFY2(file.startsWith(QLatin1String(".config/Corvane/")) ||
                     file.startsWith(QLatin1String(".local/share/Corvane/")) ||
                     file.startsWith(QLatin1String(".cache/Corvane/")),
                 qPrintable(file));
    }
}

void TestHomeFolder::startWithoutAnyHomeIsRefused_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("databaseHome");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refusal");
    const QStringList conversion{"convert", "component", "-c",          "C2040",
                                 "-o",      "<output>",  "--cache-dir", "<cache>"};
    const QString chinese = QStringLiteral("错误: 找不到主文件夹: HOME 未设置");
    const QString english = QStringLiteral("Error: No home folder found: HOME is unset");
    QTest::addRow("database home missing") << QString() << "<missing>" << conversion << chinese;
    QTest::addRow("database home the root") << ""
                                            << "/" << conversion << chinese;
    QTest::addRow("database home empty") << "/"
                                         << "" << conversion << chinese;
    QTest::addRow("database home relative")
        << QString() << "home" << conversion + QStringList{"--language", "en"} << english;
    // The window opens nowhere either.
    QTest::addRow("window") << QString() << "<missing>" << QStringList{} << chinese;
}

// Where neither HOME nor the account database names a home folder, the start is refused before
// anything is written, naming what to set, in the language asked for.
void TestHomeFolder::startWithoutAnyHomeIsRefused()
{
    QFETCH(QString, home);
    QFETCH(QString, databaseHome);
    QFETCH(QStringList, arguments);
    QFETCH(QString, refusal);
    QTemporaryDir run;
    QVERIFY(run.isValid());
    const QString current = run.filePath(QStringLiteral("current"));
    const QString output = run.filePath(QStringLiteral("output"));
    for (const QString &folder : {current, output})
        QVERIFY(QDir().mkpath(folder));
    arguments.replaceInStrings(QStringLiteral("<output>"), output);
    arguments.replaceInStrings(QStringLiteral("<cache>"), m_cache);
    if (databaseHome == QLatin1String("<missing>"))
        databaseHome = run.filePath(QStringLiteral("missing"));

    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    const QStringList rootBefore = homeFoldersInTheRoot();
    const ChildRun result =
        runWithAccountHome(arguments, {{QStringLiteral("HOME"), home}}, databaseHome, current);
    QVERIFY2(m_bindError.isEmpty(), qPrintable(m_bindError));
    const QStringList put = putInTheRoot(rootBefore);
    QVERIFY2(put.isEmpty(), qPrintable(put.join(' ')));
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    const QString said = QString::fromUtf8(result.standardError);
    QVERIFY2(said.startsWith(refusal), qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("HOME")), qPrintable(said));
    QVERIFY(filesBelow(current).isEmpty());
    QVERIFY(filesBelow(output).isEmpty());
    QVERIFY(!QFileInfo::exists(run.filePath(QStringLiteral("missing"))));
}

CORVANE_TEST_GUILESS_MAIN(TestHomeFolder)

#include "tst_HomeFolder.moc"
