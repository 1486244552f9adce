/*
 * Runs the shell completion scripts in real bash, zsh and fish processes and compares what they
 * offer with tables of expected candidates. initTestCase first builds a temporary tree with a link
 * to the program, a cache, a configuration and sample files, and an environment that points at it.
 * The shell tests then have writeScript save the script the program prints, and hand it to
 * runShell, which returns the shell's output as lines. bash is driven by filling its completion
 * variables, fish by asking it to complete a line, and zsh by replacing the functions its script
 * calls.
 */
#include "cli/ShellCompletion.h"
#include "support/ConsoleProgram.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// A path as one word of a shell's command line, whatever it holds (blanks, quotes): in single
// quotes, each quote of its own closed, escaped and opened again (bash, zsh and fish alike).
QString shellQuoted(QString path)
{
    // A path such as it's becomes 'it'\''s'. `path` is taken by value because replace() changes it
    // in place.
    return QLatin1Char('\'') + path.replace(QLatin1String("'"), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

} // namespace

// Declares `path`, the shell `name` found on the search path; a missing shell fails the test in
// CI and skips it elsewhere.
#define REQUIRE_SHELL(path, name)                                                                  \
    const QString path = requireShell(QStringLiteral(name));                                       \
    if (path.isEmpty() && qEnvironmentVariable("CI") != QLatin1String("true"))                     \
        QSKIP(name " not installed");                                                              \
    QVERIFY(!path.isEmpty())

// The completion scripts, loaded into the real shells with the real program on the search path.
class TestShellCompletion : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before the other slots, so the folders and m_environment are ready for
    // each of them. A failed check here keeps the tests from running.
    void initTestCase();
    // For a test with a _data slot, QtTest fills the table first and then calls the test once per
    // row.
    void shellType_data();
    void shellType();
    void scriptsParse_data();
    void scriptsParse();
    void bashCompletes_data();
    void bashCompletes();
    void fishCompletes_data();
    void fishCompletes();
    void zshOffersWhatEachSubcommandTakes_data();
    void zshOffersWhatEachSubcommandTakes();
    void zshRegistersFunction();

private:
    // The shell's path; a missing shell fails the test in CI and skips it elsewhere.
    QString requireShell(const QString &name);
    // Returns the path of the saved script, or an empty string when the program's run, its output
    // or the file fails; callers check for that before they start a shell.
    QString writeScript(CompletionShell shell);
    // Returns the non-empty lines of standard output, or the single line "<failed>" when the shell
    // did not end with exit code 0.
    QStringList runShell(const QString &shell, const QStringList &arguments);

    // Owns everything the tests write; the folder is removed with the test object. It is also the
    // working directory of the shells.
    QTemporaryDir m_root;
    QString m_home;
    // Filled once in initTestCase and handed to the program and to the shells alike, so that both
    // see the same home and search path.
    QProcessEnvironment m_environment;
};

QString TestShellCompletion::requireShell(const QString &name)
{
    // Looks along the search path of the test process itself, not the one in m_environment.
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is missing: run scripts/setup-debian.sh", qPrintable(name));
    return path;
}

void TestShellCompletion::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_home = m_root.filePath(QStringLiteral("home"));
    // This has to come before the PATH change below, which edits the environment returned here.
    m_environment = consoleEnvironment(m_home);

    // `corvane` on the search path, reading a cache of three parts through its configuration.
    const QString bin = m_root.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::link(corvaneExecutable(), bin + QStringLiteral("/corvane")));
    // The folder goes in front, so this build is found before any corvane installed on the
    // machine.
    m_environment.insert(QStringLiteral("PATH"),
                         bin + QLatin1Char(':') + m_environment.value(QStringLiteral("PATH")));

    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    // The candidates expected after -c are these three parts, so a change here has to be carried
    // into the bash and fish tables.
    for (const char *part : {"C2040", "C8545", "C25744"})
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("easyeda/%1.json").arg(part)),
                            answers + QStringLiteral("/%1.json").arg(part)));
    const QString cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, cache));
    const QString configDir = m_home + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QFile config(configDir + QStringLiteral("/config.json"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The shells get no cache option on the lines they complete, so this entry is what leads the
    // program to the cache made above.
    config.write(QJsonDocument(QJsonObject{{QStringLiteral("cacheDir"), cache}}).toJson());
    config.close();

    // Files for the file completion after -i.
    const QString files = m_root.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(files + QStringLiteral("/sub")));
    // Opening for writing creates an empty file, and the temporary object closes it at once.
    // notes.pdf is there to be left out: no table expects it after -i, while the other four files
    // and the folder are listed for bom.
    for (const char *name : {"bom.csv", "bom.xlsx", "old.xls", "list.txt", "notes.pdf"})
        QVERIFY(QFile(files + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly));
}

void TestShellCompletion::shellType_data()
{
    QTest::addColumn<QString>("name");
    // The expected shell is kept as the number of its CompletionShell value: 0 for bash, 1 for
    // zsh, 2 for fish. Case does not matter in the name, and an unknown or empty name gives bash.
    QTest::addColumn<int>("shell");
    QTest::addRow("bash") << QStringLiteral("bash") << 0;
    QTest::addRow("zsh") << QStringLiteral("zsh") << 1;
    QTest::addRow("ZSH") << QStringLiteral("ZSH") << 1;
    QTest::addRow("Fish") << QStringLiteral("Fish") << 2;
    QTest::addRow("powershell") << QStringLiteral("powershell") << 0;
    QTest::addRow("empty") << QString() << 0;
}

void TestShellCompletion::shellType()
{
    QFETCH(QString, name);
    QFETCH(int, shell);
    QCOMPARE(static_cast<int>(completionShellType(name)), shell);
}

QString TestShellCompletion::writeScript(CompletionShell shell)
{
    // Indexed by the value of CompletionShell, as is `shells` below, so both must keep the order
    // bash, zsh, fish. The name _corvane matters: zsh finds a completion file by its leading
    // underscore and autoloads a function from the file of the same name.
    static const char *names[] = {"corvane.bash", "_corvane", "corvane.fish"};
    const QString folder = m_root.filePath(QStringLiteral("scripts"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QLatin1String(names[static_cast<int>(shell)]);
    // The script as the program prints it.
    static const char *shells[] = {"bash", "zsh", "fish"};
    ProgramRun run;
    run.program = corvaneExecutable();
    run.arguments = {QStringLiteral("--completion"),
                     QLatin1String(shells[static_cast<int>(shell)])};
    run.environment = m_environment;
    const ChildRun result = runProgram(run);
    // Requires the program to print exactly the bytes completionScript() gives, so each test that
    // writes a script also checks the --completion option.
    if (result.exitCode != 0 || result.standardOutput != completionScript(shell).toUtf8())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The file is flushed and closed when `file` goes out of scope on return, before a caller lets
    // a shell read it.
    file.write(result.standardOutput);
    return path;
}

QStringList TestShellCompletion::runShell(const QString &shell, const QStringList &arguments)
{
    ProgramRun run;
    run.program = shell;
    run.arguments = arguments;
    run.environment = m_environment;
    // Relative words such as files/ in the completed lines resolve from here.
    run.workingDirectory = m_root.path();
    const ChildRun result = runProgram(run);
    // The marker line keeps a failed shell from looking like one that offered nothing, since
    // several rows expect an empty list.
    if (!result.finished || result.exitCode != 0) {
        qWarning().noquote() << shell << "failed:" << result.standardError;
        return {QStringLiteral("<failed>")};
    }
    QStringList lines = QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'));
    // Drops the empty piece after the last newline, and also the blank line that bash's printf
    // writes when there are no candidates.
    lines.removeAll(QString());
    return lines;
}

void TestShellCompletion::scriptsParse_data()
{
    QTest::addColumn<QString>("shellName");
    QTest::addColumn<int>("shell");
    QTest::addRow("bash -n") << QStringLiteral("bash") << 0;
    QTest::addRow("zsh -n") << QStringLiteral("zsh") << 1;
    QTest::addRow("fish -n") << QStringLiteral("fish") << 2;
}

void TestShellCompletion::scriptsParse()
{
    QFETCH(QString, shellName);
    QFETCH(int, shell);
    // The shell's name comes from the row, while REQUIRE_SHELL needs a string literal, so its
    // steps are written out here.
    const QString program = requireShell(shellName);
    if (program.isEmpty() && qEnvironmentVariable("CI") != QLatin1String("true"))
        QSKIP("shell not installed");
    QVERIFY2(!program.isEmpty(), qPrintable(shellName + QStringLiteral(" is missing")));
    const QString script = writeScript(static_cast<CompletionShell>(shell));
    QVERIFY(!script.isEmpty());
    // With -n the shell reads the script without running it, so a sound script gives exit code 0
    // and no output. A syntax error gives "<failed>" instead of the empty list.
    QCOMPARE(runShell(program, {QStringLiteral("-n"), script}), QStringList());
}

void TestShellCompletion::bashCompletes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("candidates");
    // Candidates are listed in the order `sort` gives, not the order the script offers them:
    // C25744 comes before C8545 because text is compared, not numbers.
    QTest::addRow("subcommands after convert")
        << QStringLiteral("corvane convert ") << QStringList{"batch", "bom", "component"};
    QTest::addRow("command after corvane") << QStringLiteral("corvane ") << QStringList{"convert"};
    QTest::addRow("input files after -i")
        << QStringLiteral("corvane convert bom -i files/")
        << QStringList{"files/bom.csv", "files/bom.xlsx", "files/list.txt", "files/old.xls",
                       "files/sub"};
    QTest::addRow("cached parts after -c") << QStringLiteral("corvane convert component -c ")
                                           << QStringList{"C2040", "C25744", "C8545"};
    // A word after the subcommand that no option takes is refused: none is offered.
    QTest::addRow("no part number as a word of its own")
        << QStringLiteral("corvane convert component C2") << QStringList();
    QTest::addRow("no file as a word of its own")
        << QStringLiteral("corvane convert bom files/") << QStringList();
    QTest::addRow("format values") << QStringLiteral("corvane convert bom --3d-model-format ")
                                   << QStringList{"both", "step", "wrl"};
    // Each subcommand is offered the options it takes, and no other.
    QTest::addRow("bom takes -i, not -c")
        << QStringLiteral("corvane convert bom --c")
        << QStringList{"--cache-dir", "--cache-size-mb", "--config"};
    QTest::addRow("component takes -c, not -i")
        << QStringLiteral("corvane convert component --i") << QStringList();
    QTest::addRow("component's own option") << QStringLiteral("corvane convert component --co")
                                            << QStringList{"--component", "--config"};
    // "out" is the value of -o, so batch must still be recognised as the subcommand after it.
    QTest::addRow("batch, options before the subcommand")
        << QStringLiteral("corvane convert -o out batch --i") << QStringList{"--input"};
    QTest::addRow("options after a flag")
        << QStringLiteral("corvane convert batch --symbol --s")
        << QStringList{"--symbol", "--symbol-description", "--sync-logging"};
    QTest::addRow("no theme for a conversion")
        << QStringLiteral("corvane convert batch --th") << QStringList();
    QTest::addRow("theme for the window")
        << QStringLiteral("corvane --th") << QStringList{"--theme"};
    QTest::addRow("shells after --completion")
        << QStringLiteral("corvane --completion ") << QStringList{"bash", "fish", "zsh"};
    QTest::addRow("no command after the completion script")
        << QStringLiteral("corvane --completion bash ") << QStringList();
    QTest::addRow("no theme with the completion script")
        << QStringLiteral("corvane --completion bash --th") << QStringList();
    // Here "convert" is the value of --lib-name, so the command has not been given yet and is
    // still offered.
    QTest::addRow("an option's value is no command")
        << QStringLiteral("corvane --lib-name convert ") << QStringList{"convert"};
}

void TestShellCompletion::bashCompletes()
{
    QFETCH(QString, line);
    QFETCH(QStringList, candidates);
    const QString bash = requireShell(QStringLiteral("bash"));
    const QString bashCompletion = QStringLiteral("/usr/share/bash-completion/bash_completion");
    if ((bash.isEmpty() || !QFile::exists(bashCompletion)) &&
        qEnvironmentVariable("CI") != QLatin1String("true"))
        QSKIP("bash-completion not installed");
    // With the file missing, this is reached only in CI, where it fails the test.
    QVERIFY(QFile::exists(bashCompletion));
    const QString script = writeScript(CompletionShell::Bash);
    QVERIFY(!script.isEmpty());

    // Fill the completion variables as bash does on Tab, then call the function.
    const QString driver =
        QStringLiteral("source %1\nsource %2\n"
                       "COMP_LINE=\"$1\"; read -ra COMP_WORDS <<< \"$1\"\n"
                       "[[ $1 == *' ' ]] && COMP_WORDS+=('')\n"
                       "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_POINT=${#COMP_LINE}\n"
                       "_corvane_complete\n"
                       "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n")
            .arg(bashCompletion, shellQuoted(script));
    // After -c and its command, bash takes the next argument as $0 and the one after as $1, so
    // "driver" only fills the first place and `line` arrives unsplit. A trailing blank adds an
    // empty word: "corvane convert " gives three words and COMP_CWORD 2, whereas "corvane convert
    // bom --c" gives four and COMP_CWORD 3, the unfinished --c.
    QCOMPARE(runShell(bash, {QStringLiteral("-c"), driver, QStringLiteral("driver"), line}),
             candidates);
}

void TestShellCompletion::fishCompletes_data()
{
    QTest::addColumn<QString>("line");
    // fish prints each candidate with its description after a tab, so the rows hold both and
    // depend on the wording of the descriptions. Folders carry a trailing slash here, unlike in
    // the bash table.
    QTest::addColumn<QStringList>("candidates");
    QTest::addRow("cached parts after -c")
        << QStringLiteral("corvane convert component -c ")
        << QStringList{"C2040\tLCSC 元器件编号", "C25744\tLCSC 元器件编号",
                       "C8545\tLCSC 元器件编号"};
    QTest::addRow("subcommands after convert")
        << QStringLiteral("corvane convert ")
        << QStringList{"batch\t批量转换", "bom\t转换 BOM 表", "component\t转换单个元器件"};
    QTest::addRow("input files of bom")
        << QStringLiteral("corvane convert bom -i files/")
        << QStringList{"files/bom.csv\t输入文件路径", "files/bom.xlsx\t输入文件路径",
                       "files/list.txt\t输入文件路径", "files/old.xls\t输入文件路径",
                       "files/sub/\t输入文件路径"};
    QTest::addRow("no file as a word of its own")
        << QStringLiteral("corvane convert batch files/") << QStringList();
    QTest::addRow("bom takes -i, not -c")
        << QStringLiteral("corvane convert bom --c")
        << QStringList{"--cache-dir\t磁盘缓存目录", "--cache-size-mb\t磁盘缓存大小限制 MB",
                       "--config\t配置文件路径"};
    QTest::addRow("component takes -c, not -i")
        << QStringLiteral("corvane convert component --i") << QStringList();
    QTest::addRow("no theme for a conversion")
        << QStringLiteral("corvane convert batch --th") << QStringList();
    QTest::addRow("no command after the completion script")
        << QStringLiteral("corvane --completion bash ") << QStringList();
    QTest::addRow("no command after a theme")
        << QStringLiteral("corvane --theme dark ") << QStringList();
}

void TestShellCompletion::fishCompletes()
{
    QFETCH(QString, line);
    QFETCH(QStringList, candidates);
    REQUIRE_SHELL(fish, "fish");
    const QString script = writeScript(CompletionShell::Fish);
    QVERIFY(!script.isEmpty());
    // complete -C prints the candidates for a given line without a terminal. The line goes between
    // plain single quotes, so a row must not contain a quote; --no-config keeps the user's own
    // fish settings out.
    QStringList lines = runShell(
        fish,
        {QStringLiteral("--no-config"), QStringLiteral("-c"),
         QStringLiteral("source %1; complete -C '%2' | sort").arg(shellQuoted(script), line)});
    QCOMPARE(lines, candidates);
}

void TestShellCompletion::zshOffersWhatEachSubcommandTakes_data()
{
    QTest::addColumn<QString>("words"); // the command line's words after corvane
    // Only a sample of the options: further ones in the output do not fail the test. What must be
    // absent is named in notOffered.
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("notOffered");
    QTest::addRow("bom") << QStringLiteral("convert bom") << QStringList{"-i", "--input", "-o"}
                         << QStringList{"-c", "--component", "--theme", "--completion"};
    QTest::addRow("batch") << QStringLiteral("convert batch")
                           << QStringList{"--input", "--output", "--cache-dir"}
                           << QStringList{"--component", "--theme", "--completion"};
    QTest::addRow("component") << QStringLiteral("convert component")
                               << QStringList{"-c", "--component", "--lib-name"}
                               << QStringList{"-i", "--input", "--theme", "--completion"};
}

// zsh completes through its own _arguments, which does not run outside a completion widget:
// here it is replaced by a function that prints the option specifications it is given for the
// words after the subcommand.
void TestShellCompletion::zshOffersWhatEachSubcommandTakes()
{
    QFETCH(QString, words);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, notOffered);
    REQUIRE_SHELL(zsh, "zsh");
    const QString script = writeScript(CompletionShell::Zsh);
    QVERIFY(!script.isEmpty());
    // The replaced _arguments tells two kinds of call apart. Called with -C, it sets state to
    // args, splits WORDS into `line` (for "convert bom", the two words convert and bom) and
    // returns 1. Any other call prints its arguments one per line. ${=WORDS} asks for the
    // splitting, which zsh does not do by itself. _describe is silenced so that it adds nothing to
    // the output.
    const QString command =
        QStringLiteral("_arguments() { if [[ $1 == -C ]]; then state=args; line=(${=WORDS}); "
                       "return 1; fi; print -rl -- \"$@\"; }\n"
                       "_describe() { :; }\n"
                       "WORDS='%1' CURRENT=3 source %2\n")
            .arg(words, shellQuoted(script));
    // The -f option skips the user's startup files, which could define functions or print text of
    // their own.
    const QStringList specifications =
        runShell(zsh, {QStringLiteral("-f"), QStringLiteral("-c"), command});
    // "(-i --input)-i[...]:..." offers -i.
    static const QRegularExpression name(QStringLiteral("^(?:\\([^)]*\\))?(-[-\\w]+)"));
    QStringList names;
    for (const QString &specification : specifications) {
        // For "--theme[...]" the capture stops at the bracket and gives "--theme". Lines that
        // start with neither a dash nor a parenthesised group before one are passed over.
        const QRegularExpressionMatch match = name.match(specification);
        if (match.hasMatch())
            names << match.captured(1);
    }
    // Whole names are compared, so --component does not stand in for -c. std::as_const keeps the
    // loop from detaching the fetched list.
    for (const QString &option : std::as_const(offered))
        QVERIFY2(names.contains(option),
                 qPrintable(option + QStringLiteral(" missing from ") + names.join(u' ')));
    // A failed shell leaves `names` empty and would pass this loop; the loop above, which needs
    // names to be present, has to come first to catch that.
    for (const QString &option : std::as_const(notOffered))
        QVERIFY2(!names.contains(option), qPrintable(option));
}

void TestShellCompletion::zshRegistersFunction()
{
    REQUIRE_SHELL(zsh, "zsh");
    const QString script = writeScript(CompletionShell::Zsh);
    QVERIFY(!script.isEmpty());
    // fpath holds folders, not files, so zsh is given the folder that contains _corvane.
    const QString folder = QFileInfo(script).absolutePath();
    const QString command =
        QStringLiteral("fpath=(%1 $fpath); autoload -Uz compinit; compinit -u -D; print -r -- "
                       "$_comps[corvane]; "
                       "autoload -Uz +X _corvane && print -r -- $+functions[_corvane]")
            .arg(shellQuoted(folder));
    // The first line is the function compinit registered for the command corvane; the second is 1
    // when that function could be loaded from the file, which +X does without running it.
    // compinit's -u keeps it from asking about the folder's ownership, and -D from writing a dump
    // file.
    QCOMPARE(runShell(zsh, {QStringLiteral("-f"), QStringLiteral("-c"), command}),
             (QStringList{QStringLiteral("_corvane"), QStringLiteral("1")}));
}

CORVANE_TEST_GUILESS_MAIN(TestShellCompletion)
#include "tst_ShellCompletion.moc"
