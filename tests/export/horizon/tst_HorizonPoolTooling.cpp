/*
 * Checks how the pool update, the pool registration and the interpreter probe start a child
 * process, watch over it and report on it. A typical test exports a small pool, points
 * CORVANE_HORIZON_PYTHON at an interpreter, runs one step and judges it by the return value, the
 * message list and the files the child left. The environment is the control channel between test
 * and child, so tests change it through ScopedEnvironment, which restores it when the test
 * function ends, also after a failed check. The temporary folder lasts for the whole run, which is
 * why pools and output files carry a name of their own in each test or data row.
 */
#include "export/core/ExportMessageText.h"
#include "export/core/ExporterFactory.h"
#include "export/horizon/HorizonPoolTooling.h"
#include "support/HorizonTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace Corvane;

// The runner of Horizon's Python steps, against a small fake interpreter (a shell script that
// records what it was given, fails, or hangs) and, where it matters, the real module.

namespace {

// What the fake interpreter does is chosen by FAKE_MODE; it writes to FAKE_OUT.
const char kFakeInterpreter[] = R"SH(#!/bin/sh
case "$FAKE_MODE" in
record)
    {
        echo "PYTHONPATH=$PYTHONPATH"
        echo "PYTHONSAFEPATH=$PYTHONSAFEPATH"
        echo "PWD=$(pwd)"
        echo "ARG1=$1"
        echo "ARG3=$3"
        echo "ARGC=$#"
    } > "$FAKE_OUT"
    exit 0 ;;
raise)
    echo 'Traceback (most recent call last):' >&2
    echo 'RuntimeError: boom from the script' >&2
    exit 1 ;;
silent)
    exit 3 ;;
late)
    # Outlasts the slices the caller waits in before it ends without a word.
    sleep 1
    exit 3 ;;
hang)
    echo $$ > "$FAKE_OUT"
    exec sleep 600 ;;
busy)
    # Shows progress until its own clock has run past twice FAKE_LIMIT_MS, then succeeds.
    end=$(( $(date +%s%3N) + 2 * FAKE_LIMIT_MS ))
    while [ "$(date +%s%3N)" -lt "$end" ]; do
        printf .
        sleep 0.02
    done
    echo done > "$FAKE_OUT"
    exit 0 ;;
esac
exit 9
)SH";

// Sets an environment variable for one test and puts the old state back afterwards.
class ScopedEnvironment
{
public:
    // Stores the present state first and then changes the environment of the whole process. The
    // new value holds until this object is destroyed, so a child started in between inherits it.
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        qputenv(name, value);
    }
    // For a variable that must be absent and not just empty, whatever the shell that started the
    // tests had exported.
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Restores the newest change first, because remember() prepends. If a variable that was "o" is
    // set to "a" and then to "b", the list holds "a", "o"; both are put back in that order and "o"
    // is what remains.
    ~ScopedEnvironment()
    {
        for (const Saved &saved : std::as_const(m_saved)) {
            if (saved.present)
                qputenv(saved.name.constData(), saved.value);
            else
                qunsetenv(saved.name.constData());
        }
    }

private:
    struct Saved
    {
        QByteArray name;
        // Tells an unset variable from one set to an empty value; qgetenv returns an empty array
        // for both.
        bool present;
        QByteArray value;
    };
    void remember(const char *name)
    {
        // Has to run before the variable is changed, or the new value would be saved as the old
        // one.
        m_saved.prepend({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    QList<Saved> m_saved;
};

// Reads back the lines that the fake interpreter's record mode wrote. Each line is split at its
// first equals sign, so a value may contain more of them: "ARG3=/a=b" gives the key ARG3 and the
// value "/a=b". A key that was not recorded reads as an empty string.
QMap<QString, QString> readRecord(const QString &path)
{
    QMap<QString, QString> values;
    const QStringList lines = QString::fromUtf8(Test::readFile(path)).split('\n');
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf('=');
        // Skips lines with no equals sign (-1) or with nothing before it (0), among them the empty
        // piece after the last line break.
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

} // namespace

class TestHorizonPoolTooling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pythonPathComposition_data();
    void pythonPathComposition();
    void childGetsArgumentsAndAnEmptyFolder();
    void emptyInterpreterFailsToStart();
    void noPoolJsonStartsNoProcess();
    void failingScripts_data();
    void failingScripts();
    void processFailuresAreSaidInTheLanguage_data();
    void processFailuresAreSaidInTheLanguage();
    void hungChildIsKilled_data();
    void hungChildIsKilled();
    void childShowingProgressIsNotKilled();
    void plantedModuleIsNotImported();
    void registrationListsThePool();
    void passedProbeIsRemembered();

private:
    QString makePool(const QString &name);

    // Holds the fake interpreter, the pools and the children's output, and is removed with its
    // content together with the test object.
    QTemporaryDir m_dir;
    // Path of the fake interpreter. One script serves several tests, as FAKE_MODE picks its
    // behaviour at each start.
    QString m_fake;
};

// Qt Test runs no test function if this one fails, so the others can rely on the folder and the
// script.
void TestHorizonPoolTooling::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fake = m_dir.filePath("fake-python");
    QVERIFY(Test::writeScript(m_fake, kFakeInterpreter));
}

// Exports the first fixture component with the Horizon exporter, so that the steps under test get
// past their check for pool.json. Returns the absolute path of the pool, or an empty string if
// there are no fixtures or the export fails.
QString TestHorizonPoolTooling::makePool(const QString &name)
{
    const QString pool = m_dir.filePath(name);
    const QList<Test::FixtureComponent> components = Test::loadFixtureComponents();
    // The emptiness check below has to stay in front of first(), which must not be called on an
    // empty list.
    auto exporter = createFootprintExporter(TargetFormat::Horizon);
    if (components.isEmpty() ||
        !exporter->exportFullLibrary({components.first().item}, "tooling", pool, false, QString()))
        return QString();
    return pool;
}

void TestHorizonPoolTooling::pythonPathComposition_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("hasOld");
    QTest::addColumn<QString>("expected");
    // The expected folder is resolved against the caller's working folder. The child runs in
    // another one, where a relative "lib" would lead elsewhere.
    const QString lib = QDir::cleanPath(QDir::current().absoluteFilePath("lib"));
    QTest::addRow("relative, trimmed, alone") << QByteArray("  lib  ") << false << lib;
    // The configured folder goes first, since Python searches PYTHONPATH from left to right and
    // the first match wins.
    QTest::addRow("in front of the old value")
        << QByteArray("lib") << true << lib + QDir::listSeparator() + "/old/site";
    // The "." step goes, "b/.." cancels out and the trailing slashes are dropped, which leaves
    // "/a/c".
    QTest::addRow("cleaned") << QByteArray("/a/./b/../c//") << false << "/a/c";
    // Blank text must add neither an empty entry nor a separator to the old value.
    QTest::addRow("blank leaves it alone") << QByteArray("   ") << true << "/old/site";
}

void TestHorizonPoolTooling::pythonPathComposition()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, hasOld);
    QFETCH(QString, expected);
    // Starts out empty and is not a copy of the process environment, so a PYTHONPATH on the
    // machine cannot change the result.
    QProcessEnvironment system;
    system.insert("CORVANE_HORIZON_PYTHONPATH", QString::fromUtf8(extra));
    // Without an old value the key is left out altogether; the rows thus cover an absent variable,
    // not an empty one.
    if (hasOld)
        system.insert("PYTHONPATH", "/old/site");
    const QProcessEnvironment child = horizonPythonEnvironment(system);
    QCOMPARE(child.value("PYTHONPATH"), expected);
    // Expected in every row, the blank one included. With PYTHONSAFEPATH set, Python does not put
    // the working folder at the front of its module search for a script given with -c.
    QCOMPARE(child.value("PYTHONSAFEPATH"), QStringLiteral("1"));
}

// Runs the fake in its record mode, where it writes down the environment, the folder and the
// arguments it was started with, and compares that record with what the runner promises.
void TestHorizonPoolTooling::childGetsArgumentsAndAnEmptyFolder()
{
    const QString pool = makePool("arguments.pool");
    QVERIFY(!pool.isEmpty());
    const QString out = m_dir.filePath("record.txt");
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", m_fake.toLocal8Bit());
    environment.set("CORVANE_HORIZON_PYTHONPATH", "  lib  ");
    // A PYTHONPATH inherited from the shell would be appended to the folder expected below.
    environment.unset("PYTHONPATH");
    environment.set("FAKE_MODE", "record");
    environment.set("FAKE_OUT", out.toLocal8Bit());
    QStringList messages;
    // Calls the runner directly, with the update script and the step's name, so nothing but the
    // start of the child and its exit code decides the result.
    QVERIFY(runHorizonPythonScript(pool, horizonUpdateScript(), "PoolUpdater", messages,
                                   HorizonToolLimits(RunStop::make())));
    QVERIFY(messages.isEmpty());
    const QMap<QString, QString> record = readRecord(out);
    QCOMPARE(record.value("PYTHONPATH"), QDir::cleanPath(QDir::current().absoluteFilePath("lib")));
    QCOMPARE(record.value("PYTHONSAFEPATH"), QStringLiteral("1"));
    // Python takes the script text as the argument after -c; the record leaves that second
    // argument out and the count below covers it. The pool's absolute path is the third, so the
    // script can find the pool from any working folder.
    QCOMPARE(record.value("ARG1"), QStringLiteral("-c"));
    QCOMPARE(record.value("ARG3"), QFileInfo(pool).absoluteFilePath());
    QCOMPARE(record.value("ARGC"), QStringLiteral("3"));
    // A fresh folder of its own, gone afterwards; never the caller's.
    QVERIFY(record.value("PWD") != QDir::currentPath());
    // Rules out an absent record: with an empty folder name the checks before and after this one
    // would both pass.
    QVERIFY(!record.value("PWD").isEmpty());
    QVERIFY(!QFileInfo::exists(record.value("PWD")));
}

// A variable that is set but empty is used as it stands and not replaced by a default interpreter.
// The brackets that normally hold the path are therefore empty, and the reason after the colon is
// compared in full by the table of process failures further down.
void TestHorizonPoolTooling::emptyInterpreterFailsToStart()
{
    const QString pool = makePool("empty-interpreter.pool");
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", "");
    QStringList messages;
    QVERIFY(!updateHorizonPool(pool, messages, RunStop::make()));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("Horizon: PoolUpdater 无法启动官方 Python binding（）："),
             qPrintable(messages.first()));
}

// Both steps check their input before they start a child. The fake is set to record, so a start
// would leave a file behind; that the file never appears is the proof.
void TestHorizonPoolTooling::noPoolJsonStartsNoProcess()
{
    const QString out = m_dir.filePath("never.txt");
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", m_fake.toLocal8Bit());
    environment.set("FAKE_MODE", "record");
    environment.set("FAKE_OUT", out.toLocal8Bit());
    const QString empty = m_dir.filePath("no-pool-json");
    QVERIFY(QDir().mkpath(empty));
    QStringList messages;
    QVERIFY(!updateHorizonPool(empty, messages, RunStop::make()));
    QCOMPARE(messages, QStringList{QStringLiteral("Horizon: PoolUpdater 前缺少 pool.json：%1")
                                       .arg(QDir(empty).absoluteFilePath("pool.json"))});
    // Registration without a valid pool.db does not start the interpreter either.
    const QString pool = makePool("empty-db.pool");
    // The file exists but has no bytes, so mere existence is not enough to count as a valid
    // database.
    QVERIFY(Test::writeFile(pool + "/pool.db", QByteArray()));
    // Clears the message of the update, as the next comparison takes the whole list.
    messages.clear();
    QVERIFY(!registerHorizonPool(pool, messages, RunStop::make()));
    QCOMPARE(messages, QStringList{QStringLiteral("Horizon: Pool 注册前缺少有效 pool.db：%1")
                                       .arg(QFileInfo(pool + "/pool.db").absoluteFilePath())});
    // Checked once at the end, so it covers the refused update and the refused registration alike.
    QVERIFY(!QFileInfo::exists(out));
}

void TestHorizonPoolTooling::failingScripts_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("contains");
    QTest::addRow("raises") << QByteArray("raise") << "RuntimeError: boom from the script";
    // Every string contains the empty one, so this row rests on the check that some text follows
    // the prefix.
    QTest::addRow("silent non-zero exit") << QByteArray("silent") << "";
}

// A script that fails gives one message. It carries the child's own error text if there was any
// and another reason if the child ended in silence.
void TestHorizonPoolTooling::failingScripts()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, contains);
    // The mode is part of the name, so the two rows do not export into the same pool.
    const QString pool = makePool("failing-" + mode + ".pool");
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", m_fake.toLocal8Bit());
    environment.set("FAKE_MODE", mode);
    QStringList messages;
    QVERIFY(!updateHorizonPool(pool, messages, RunStop::make()));
    QCOMPARE(messages.size(), 1);
    const QString prefix = QStringLiteral("Horizon: 官方 PoolUpdater 失败：");
    QVERIFY2(messages.first().startsWith(prefix), qPrintable(messages.first()));
    // The prefix ends in a colon; a message that stopped there would leave the user without a
    // reason.
    QVERIFY(messages.first().size() > prefix.size());
    QVERIFY2(messages.first().contains(contains), qPrintable(messages.first()));
}

void TestHorizonPoolTooling::processFailuresAreSaidInTheLanguage_data()
{
    QTest::addColumn<QByteArray>("interpreter"); // "<missing>": a file that does not exist
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("made"); // "<python>" stands for the interpreter's path
    QTest::addColumn<QString>("english");

    // Qt names a program that is not there in its own words, whatever the locale (not in the C
    // library's, which LANG=de_DE.UTF-8 makes "Datei oder Verzeichnis nicht gefunden").
    QTest::addRow("interpreter missing")
        << QByteArray("<missing>") << QByteArray()
        << "Horizon: PoolUpdater 无法启动官方 Python binding（<python>）：程序无法启动：No such "
           "file or directory"
        << "Horizon: PoolUpdater cannot start Horizon's Python binding (<python>): the program "
           "could not be started: No such file or directory";
    // An interpreter column that matches neither marker gives an empty path in the test below.
    QTest::addRow("no interpreter named")
        << QByteArray() << QByteArray()
        << "Horizon: PoolUpdater 无法启动官方 Python binding（）：没有指定程序"
        << "Horizon: PoolUpdater cannot start Horizon's Python binding (): no program is named";
    // The fake's silent mode writes nothing and exits with 3, which is the number in both texts.
    QTest::addRow("silent non-zero exit")
        << QByteArray("<fake>") << QByteArray("silent")
        << "Horizon: 官方 PoolUpdater 失败：程序以退出码 3 结束"
        << "Horizon: PoolUpdater of Horizon failed: the program ended with exit code 3";
    // The waits for it that ran out before it ended are no failure of the program's.
    QTest::addRow("silent non-zero exit after a while")
        << QByteArray("<fake>") << QByteArray("late")
        << "Horizon: 官方 PoolUpdater 失败：程序以退出码 3 结束"
        << "Horizon: PoolUpdater of Horizon failed: the program ended with exit code 3";
}

// A step whose interpreter cannot be started, or ends without a word, says why with a text of
// the catalogue, the system's words in it said in the reader's language where it is shown
// ("没有那个文件或目录"), never Qt's "execve: No such file or directory".
void TestHorizonPoolTooling::processFailuresAreSaidInTheLanguage()
{
    QFETCH(QByteArray, interpreter);
    QFETCH(QByteArray, mode);
    QFETCH(QString, made);
    QFETCH(QString, english);

    // The markers from the table become real paths here; the first leads into a folder that is
    // never made.
    const QString python = interpreter == "<missing>" ? m_dir.filePath("missing/python3")
                           : interpreter == "<fake>"  ? m_fake
                                                      : QString();
    const QString pool = makePool(QStringLiteral("said-%1.pool").arg(QTest::currentDataTag()));
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", python.toLocal8Bit());
    environment.set("FAKE_MODE", mode);
    QStringList messages;
    QVERIFY(!updateHorizonPool(pool, messages, RunStop::make()));
    // No translator has been installed by this point, so this is the message in its stored form.
    // Both translations below start from this same text.
    QCOMPARE(messages, QStringList{QString(made).replace("<python>", python)});

    // The stored message is Chinese already, so for a Chinese reader just the system's own words
    // change.
    QString chinese = made;
    chinese.replace("No such file or directory", "没有那个文件或目录");
    // exportMessageText gets nothing but the finished text. It has to recognise the catalogue
    // entry in it, with the path and the reason already filled in, and render it in the language
    // of the translator installed at that moment.
    for (const auto &[language, said] :
         {std::pair{QStringLiteral("en"), english}, std::pair{QStringLiteral("zh_CN"), chinese}}) {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString shown = exportMessageText(messages.first());
        // Taken out before the next round, so that the two languages are never active together.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(shown, QString(said).replace("<python>", python));
    }
}

// Both rows hang the same child; they differ in what ends the wait and so in the message. The %1
// receives the absolute path of the pool.
void TestHorizonPoolTooling::hungChildIsKilled_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");
    QTest::addRow("time-out") << false << "Horizon: 官方 PoolUpdater 超时：%1";
    QTest::addRow("cancel") << true << "Horizon: 官方 PoolUpdater 已取消：%1";
}

// In hang mode the fake writes its process number and then replaces itself with sleep through
// exec. The number stays the same, so the file names the very process that the runner started and
// has to end.
void TestHorizonPoolTooling::hungChildIsKilled()
{
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    const QString pool = makePool(QStringLiteral("hung-%1.pool").arg(cancel));
    // The flag in the name keeps the rows apart. A file left by the time-out row would make the
    // cancel condition true before the second child had started.
    const QString out = m_dir.filePath(QStringLiteral("hung-pid-%1.txt").arg(cancel));
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", m_fake.toLocal8Bit());
    environment.set("FAKE_MODE", "hang");
    environment.set("FAKE_OUT", out.toLocal8Bit());
    // Starts from the usual limits; each row then changes the one it is about.
    HorizonToolLimits limits(RunStop::make());
    if (cancel) // once the child has shown that it runs
        limits.cancelled = [&out] { return QFileInfo(out).size() > 0; };
    else // long enough for a shell to start and write its number on a loaded machine
        limits.runTimeoutMs = 3000;
    QStringList messages;
    QVERIFY(!updateHorizonPool(pool, messages, limits));
    QCOMPARE(messages, QStringList{message.arg(QFileInfo(pool).absoluteFilePath())});
    // Read after the child is gone. An empty result would mean that it was stopped before it could
    // write its number, and the next check would then say nothing about it.
    const QString pid = QString::fromUtf8(Test::readFile(out)).trimmed();
    QVERIFY(!pid.isEmpty());
    // A child that was killed but not waited for would keep its entry under /proc as a zombie, so
    // the absence shows both steps.
    QVERIFY2(!QFileInfo::exists("/proc/" + pid), qPrintable(pid)); // killed and reaped
}

void TestHorizonPoolTooling::childShowingProgressIsNotKilled()
{
    // A pool of many thousands of parts takes the updater longer than the limit: as long as
    // the child shows progress, it is left to finish.
    const QString pool = makePool(QStringLiteral("busy.pool"));
    const QString out = m_dir.filePath(QStringLiteral("busy.txt"));
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", m_fake.toLocal8Bit());
    environment.set("FAKE_MODE", "busy");
    environment.set("FAKE_OUT", out.toLocal8Bit());
    HorizonToolLimits limits(RunStop::make());
    // Far above the pause between two dots (20 ms, and a shell's start of two small programs)
    // even on a loaded machine.
    limits.runTimeoutMs = 4000;
    // The child reads the same limit and keeps printing dots for twice that time: 2 * 4000 gives
    // 8000 ms by its own clock. A limit on the total run time would end it halfway, whereas a
    // limit on the silence between two dots does not.
    environment.set("FAKE_LIMIT_MS", QByteArray::number(limits.runTimeoutMs));
    QStringList messages;
    QVERIFY2(runHorizonPythonScript(pool, horizonUpdateScript(), QStringLiteral("PoolUpdater"),
                                    messages, limits),
             qPrintable(messages.join('\n')));
    QVERIFY(messages.isEmpty());
    // The word is written after the loop of dots, so the child reached its own end and was not cut
    // short.
    QCOMPARE(Test::readFile(out).trimmed(), QByteArray("done"));
}

// Makes the caller's folder the working folder of the whole process and puts a module there that
// betrays itself in two ways: importing it creates the marker file, and its update() writes "fake"
// as the database.
void TestHorizonPoolTooling::plantedModuleIsNotImported()
{
    // A horizon.py in the caller's working folder must never stand in for Horizon's module.
    QTemporaryDir caller;
    const QString marker = caller.filePath("planted-was-imported");
    QVERIFY(Test::writeFile(caller.filePath("horizon.py"),
                            "import os\n"
                            "open(os.environ['PLANTED_MARKER'], 'w').write('x')\n"
                            "class Pool:\n"
                            "    @staticmethod\n"
                            "    def update(path, callback=None):\n"
                            "        open(path + '/pool.db', 'w').write('fake')\n"));
    const QString pool = makePool("planted.pool");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(caller.path()));
    // Declared after the temporary folder and so destroyed before it: the process leaves the
    // folder before the folder is deleted, also when a check returns early.
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", Test::horizonPython().toLocal8Bit());
    environment.set("PLANTED_MARKER", marker.toLocal8Bit());
    QStringList messages;
    // Kept for later and not checked at once, because the update may fail where the real module is
    // not installed. The two checks on the planted module hold either way.
    const bool updated = updateHorizonPool(pool, messages, RunStop::make());
    QVERIFY2(!QFileInfo::exists(marker), "the planted horizon.py was imported");
    QVERIFY(Test::readFile(pool + "/pool.db") != QByteArray("fake"));
    // With the real module present the update itself succeeds.
    if (Test::horizonModuleAvailable())
        QVERIFY2(updated, qPrintable(messages.join('\n')));
}

// Goes through the real module from update to registration and then reads Horizon's own list of
// pools, first for a new pool, then for the same one again and last for a rival of the same name.
void TestHorizonPoolTooling::registrationListsThePool()
{
    REQUIRE_HORIZON_MODULE();
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", Test::horizonPython().toLocal8Bit());
    QTemporaryDir config;
    // The list of pools is kept below the configuration folder. Pointing that at a temporary one
    // keeps the user's own Horizon settings out of the test.
    environment.set("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString pool = makePool("registered.pool");
    QStringList messages;
    // The update has to come first: it creates pool.db, without which registration refuses to
    // start.
    QVERIFY2(updateHorizonPool(pool, messages, RunStop::make()), qPrintable(messages.join('\n')));
    QVERIFY2(registerHorizonPool(pool, messages, RunStop::make()), qPrintable(messages.join('\n')));
    QCOMPARE(messages.last(),
             QStringLiteral("Horizon: Pool 已注册；已运行的 Horizon "
                            "不会通过外部接口自动刷新，请手动重新加载或重启 Horizon"));
    const QString pools = config.filePath("horizon/pools.json");
    const QByteArray registered = Test::readFile(pools);
    QVERIFY2(registered.contains(QFileInfo(pool).absoluteFilePath().toUtf8()),
             registered.constData());
    // Registering the same pool again is fine.
    messages.clear();
    // The same path is no conflict, so repeating an export into a registered pool does not fail at
    // this step.
    QVERIFY2(registerHorizonPool(pool, messages, RunStop::make()), qPrintable(messages.join('\n')));

    // A pool of the same name (so the same identifier) at another path is refused, and the
    // registered one stays.
    const QString other = makePool("elsewhere/registered.pool");
    messages.clear();
    // The update of the second pool succeeds, so the refusal that follows comes from registration
    // alone.
    QVERIFY2(updateHorizonPool(other, messages, RunStop::make()), qPrintable(messages.join('\n')));
    QVERIFY(!registerHorizonPool(other, messages, RunStop::make()));
    QVERIFY2(messages.last().startsWith("Horizon: 官方 PoolManager 注册 失败：") &&
                 messages.last().contains("already registered at another path"),
             qPrintable(messages.last()));
    // Read again from disk, since the refusal must not have replaced or added an entry.
    const QByteArray after = Test::readFile(pools);
    QVERIFY(after.contains(QFileInfo(pool).absoluteFilePath().toUtf8()));
    QVERIFY(!after.contains(QFileInfo(other).absoluteFilePath().toUtf8()));
}

// Follows how often the probe really starts an interpreter. A positive answer may be reused as
// long as the interpreter file and the module search path stay the same; a negative one may not,
// so that a repaired installation is noticed.
void TestHorizonPoolTooling::passedProbeIsRemembered()
{
    // An interpreter of its own that counts how often it is started (one line a start) and
    // answers with the exit code it is written with.
    const QString program = m_dir.filePath("counting-python");
    const QString count = m_dir.filePath("counting-python.starts");
    // The padding is a shell comment and changes the size of the file. "exit 1" and "exit 0" are
    // equally long, so without it the two versions would have the same number of bytes.
    const auto writeProgram = [&](int exitCode, const QByteArray &padding) {
        return Test::writeScript(program, "#!/bin/sh\necho start >> \"$COUNT_OUT\"\n" + padding +
                                              "exit " + QByteArray::number(exitCode) + "\n");
    };
    // The file is appended to and never emptied, so the expected counts are running totals over
    // the whole test.
    const auto starts = [&] { return Test::readFile(count).count("start"); };
    ScopedEnvironment environment;
    environment.set("CORVANE_HORIZON_PYTHON", program.toLocal8Bit());
    environment.set("COUNT_OUT", count.toLocal8Bit());

    // A refusal is asked again every time.
    QVERIFY(writeProgram(1, QByteArray()));
    QStringList messages;
    QVERIFY(!checkHorizonPython(messages, RunStop::make()));
    QVERIFY(!checkHorizonPython(messages, RunStop::make()));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(starts(), 2);

    // A changed interpreter is asked again; its positive answer once only.
    QVERIFY(writeProgram(0, "# now it imports the module\n"));
    messages.clear();
    QVERIFY(checkHorizonPython(messages, RunStop::make()));
    QVERIFY(checkHorizonPython(messages, RunStop::make()));
    QVERIFY(messages.isEmpty());
    // Two starts from the refusals and one for the changed interpreter; the second positive answer
    // came without a start.
    QCOMPARE(starts(), 3);

    // Another module search path is another question.
    environment.set("CORVANE_HORIZON_PYTHONPATH", m_dir.path().toLocal8Bit());
    QVERIFY(checkHorizonPython(messages, RunStop::make()));
    // The program file is unchanged here, so the fourth start is due to the search path alone.
    QCOMPARE(starts(), 4);
}

CORVANE_TEST_GUILESS_MAIN(TestHorizonPoolTooling)

#include "tst_HorizonPoolTooling.moc"
