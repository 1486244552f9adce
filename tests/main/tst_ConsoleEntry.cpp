#include "support/ConsoleProgram.h"
#include "support/LanguageWords.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <utility>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QByteArray kConvertUsageZh = QByteArrayLiteral("Corvane CLI 模式\n\n用法:\n");
// The help of the default language, Chinese.
const QByteArray kHelpStart = QByteArrayLiteral("用法: corvane [选项]");

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// Every file and folder below `root` with the time it was last changed.
QMap<QString, QDateTime> filesWithTimes(const QString &root)
{
    QMap<QString, QDateTime> files;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        files.insert(QDir(root).relativeFilePath(entries.filePath()),
                     entries.fileInfo().lastModified());
    }
    return files;
}

// `corvane` with `arguments` as the very bytes given, which need not be text (QProcess hands
// text over): a shell makes each argument from its bytes written as octal escapes.
ChildRun runCorvaneWithBytes(const QList<QByteArray> &arguments, const QString &home,
                             const QString &workingDirectory)
{
    QString script = QStringLiteral("exec \"$0\"");
    for (const QByteArray &argument : arguments) {
        script += QStringLiteral(" \"$(printf '%b' '");
        for (const char byte : argument)
            script += QStringLiteral("\\0%1").arg(uint(quint8(byte)), 3, 8, QLatin1Char('0'));
        script += QStringLiteral("')\"");
    }
    ProgramRun run;
    run.program = QStringLiteral("/bin/sh");
    run.arguments = QStringList{QStringLiteral("-c"), script, corvaneExecutable()};
    run.environment = consoleEnvironment(home);
    run.workingDirectory = workingDirectory;
    return runProgram(run);
}

} // namespace

// The `corvane` executable run as a user's script runs it: no display, a home of its own.
class TestConsoleEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void graphicalModeChosen_data();
    void graphicalModeChosen();
    void languageFollowsTheCommandLine_data();
    void languageFollowsTheCommandLine();
    void helpInTheLanguage_data();
    void helpInTheLanguage();
    void completionScripts_data();
    void completionScripts();
    void cachedPartNumbers_data();
    void cachedPartNumbers();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void refusedCacheFolderSaysWhy_data();
    void refusedCacheFolderSaysWhy();
    void unreadableArgumentsRefused_data();
    void unreadableArgumentsRefused();
    void strayByteInAnOptionWordRefusedInTheLanguageAsked_data();
    void strayByteInAnOptionWordRefusedInTheLanguageAsked();
    void unknownLanguageSaidInTheDefault_data();
    void unknownLanguageSaidInTheDefault();
    void conversionLeavesNoConsoleDeviceFile();

private:
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QTemporaryDir m_root;
    QString m_cache;
    QString m_emptyCache;
    QByteArray m_cachedIds;
};

void TestConsoleEntry::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));

    // A small cache made by the program's own cache code from three saved answers.
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    const QStringList parts{QStringLiteral("C8545"), QStringLiteral("C2040"),
                            QStringLiteral("C25744")};
    for (const QString &part : parts)
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("easyeda/%1.json").arg(part)),
                            answers + QLatin1Char('/') + part + QStringLiteral(".json")));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, m_cache));
    // The folder listing is sorted by name.
    m_cachedIds = QByteArrayLiteral("C2040\nC25744\nC8545\n");
    m_emptyCache = m_root.filePath(QStringLiteral("empty-cache"));

    // A saved configuration, so that no first-run notice joins the expected error texts.
    const QString configDir = home() + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QFile config(configDir + QStringLiteral("/config.json"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("{}");
}

void TestConsoleEntry::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("stdoutStart"); // standard output begins with it
    QTest::addColumn<bool>("stdoutExact");       // ... and is nothing more
    QTest::addColumn<QByteArray>("stderrStart"); // empty: standard error stays empty

    const QByteArray version = QByteArrayLiteral("Corvane 3.1.13\n");
    for (const char *token : {"--help", "-h", "/h", "/help", "/?", "?", "--help-all"})
        QTest::addRow("help %s", token)
            << QStringList{token} << 0 << kHelpStart << false << QByteArray();
    for (const char *token : {"--version", "-v", "/v", "/version"})
        QTest::addRow("version %s", token)
            << QStringList{token} << 0 << version << true << QByteArray();
    QTest::addRow("help wins over version")
        << QStringList{"-v", "-h"} << 0 << kHelpStart << false << QByteArray();
    QTest::addRow("help despite a refused line")
        << QStringList{"--bogus", "--help"} << 0 << kHelpStart << false << QByteArray();
    QTest::addRow("version despite a bad value")
        << QStringList{"--theme", "Blue", "/version"} << 0 << version << true << QByteArray();
    QTest::addRow("invalid values, messages in order")
        << QStringList{"--language",  "en",   "--theme",      "Blue",
                       "--log-level", "LOUD", "--completion", "bash"}
        << 1 << QByteArray() << true
        << QByteArrayLiteral("Error: Invalid parameter values\n"
                             "Option --theme cannot be used together with --completion\n"
                             "Invalid log level: loud (valid values: trace, debug, info, warn, "
                             "error, fatal)\n"
                             "Invalid theme setting: blue (valid values: dark, light)\n\nUsage: ");
    // The window opens only for a line it takes whole: anything else is said on the console.
    QTest::addRow("mistyped option")
        << QStringList{"--verison"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 未知选项: --verison（是否要写 --version？）\n\n用法: ");
    QTest::addRow("mistyped option, English")
        << QStringList{"--language", "en", "--verison"} << 1 << QByteArray() << true
        << QByteArrayLiteral("Error: Unknown option: --verison (did you mean --version?)\n\n"
                             "Usage: ");
    QTest::addRow("unknown option alone") << QStringList{"--bogus"} << 1 << QByteArray() << true
                                          << QByteArrayLiteral("错误: 未知选项: --bogus\n\n用法: ");
    QTest::addRow("help token in another case")
        << QStringList{"/H"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 参数值无效\n"
                             "未知的命令: /H（corvane 只有 convert 一个命令，见 corvane --help）"
                             "\n\n用法: ");
    QTest::addRow("subcommand without convert, English")
        << QStringList{"batch", "-i", "parts.txt", "--language", "en"} << 1 << QByteArray() << true
        << QByteArrayLiteral("Error: Invalid parameter values\n"
                             "Unknown command: batch (to convert parts, write corvane convert "
                             "batch)\n"
                             "Option -i/--input is used only by convert (to convert parts, write "
                             "corvane convert <subcommand>)\n\nUsage: ");
    QTest::addRow("window line with a bad value")
        << QStringList{"--theme", "Blue"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 参数值无效\n无效的主题设置: blue（有效值: dark, light）\n\n"
                             "用法: ");
    QTest::addRow("empty configuration path")
        << QStringList{"--config", ""} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 参数值无效\n配置文件路径不能为空\n\n用法: ");
    QTest::addRow("long option with one dash")
        << QStringList{"-version"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 选项 -version 要写两个短横线: --version（单个短横线后的每个字母"
                             "都是一个短选项）\n\n用法: ");
    QTest::addRow("convert alone") << QStringList{"convert"} << 1 << QByteArray() << true
                                   << QByteArrayLiteral("错误: 无效的 convert 子命令\n"
                                                        "有效的子命令: bom, component, batch\n\n") +
                                          kConvertUsageZh;
    QTest::addRow("convert with another word")
        << QStringList{"convert", "list", "-o", "x"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 无效的 convert 子命令\n");
    QTest::addRow("refused line with convert")
        << QStringList{"convert", "bom", "--outptu", "x"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 未知选项: --outptu（是否要写 --output？）\n\n") +
               kConvertUsageZh;
    QTest::addRow("refused line with completion")
        << QStringList{"--completion"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 选项 --completion 缺少值\n\n用法: ");
    QTest::addRow("refused line with complete, English")
        << QStringList{"--complete", "lcsc-id", "--language", "en", "--what"} << 1 << QByteArray()
        << true << QByteArrayLiteral("Error: Unknown option: --what\n\nUsage: ");
    // A shell the program has no script for is refused, not given the bash script.
    QTest::addRow("unknown completion shell")
        << QStringList{"--completion", "powershell"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 参数值无效\n"
                             "无效的补全 Shell: powershell（有效值: bash, zsh, fish）\n\n用法: ");
    QTest::addRow("unknown completion shell, English")
        << QStringList{"--completion", "tcsh", "--language", "en"} << 1 << QByteArray() << true
        << QByteArrayLiteral("Error: Invalid parameter values\n"
                             "Invalid completion shell: tcsh (valid values: bash, zsh, fish)\n\n"
                             "Usage: ");
    QTest::addRow("bom without input or output")
        << QStringList{"convert", "bom", "--language", "en"} << 1 << QByteArray() << true
        << QByteArrayLiteral("Error: Invalid parameter values\n"
                             "CLI mode requires an output directory (-o/--output)\n"
                             "BOM conversion requires an input file (-i/--input)\n\nUsage: ");
}

void TestConsoleEntry::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, stdoutStart);
    QFETCH(bool, stdoutExact);
    QFETCH(QByteArray, stderrStart);

    const ChildRun run = runCorvane(arguments, home());
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, exitCode);
    if (stdoutExact)
        QCOMPARE(text(run.standardOutput), text(stdoutStart));
    else
        QVERIFY2(run.standardOutput.startsWith(stdoutStart), run.standardOutput.left(200));
    if (stderrStart.isEmpty())
        QCOMPARE(text(run.standardError), QString());
    else
        QVERIFY2(run.standardError.startsWith(stderrStart), run.standardError.constData());
}

void TestConsoleEntry::graphicalModeChosen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("no arguments") << QStringList();
    QTest::addRow("window options")
        << QStringList{"--theme", "light", "--language", "en", "--cache-size-mb", "64"};
    QTest::addRow("options of every request")
        << QStringList{"--log-level", "warn", "--sync-logging", "--"};
}

// These lines open the window. Without a display it cannot be shown, so Qt stops the program
// when it looks for a windowing system: after saying what it set up for the graphics, and
// without a word on standard output.
void TestConsoleEntry::graphicalModeChosen()
{
    QFETCH(QStringList, arguments);

    const ChildRun run = runCorvane(arguments, home());
    QVERIFY(run.finished);
    QCOMPARE(text(run.standardOutput), QString());
    QVERIFY2(run.standardError.startsWith("已启用 alpha buffer，图形后端由 Qt 自动选择\n"),
             run.standardError.constData());
    QVERIFY2(run.standardError.contains("no Qt platform plugin could be initialized"),
             run.standardError.constData());
    QVERIFY(!run.standardError.contains("错误"));
}

void TestConsoleEntry::languageFollowsTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saved"); // the language the saved configuration names
    QTest::addColumn<QByteArray>("stderrStart");
    QTest::addRow("default is Chinese")
        << QStringList{"convert"} << "en" << QByteArrayLiteral("错误: 无效的 convert 子命令\n");
    QTest::addRow("English on request")
        << QStringList{"convert", "--language", "en"} << "zh_CN"
        << QByteArrayLiteral("Error: Invalid convert subcommand\nValid subcommands: bom, "
                             "component, batch\n\nCorvane CLI Mode\n");
    QTest::addRow("explicit Chinese") << QStringList{"convert", "--language", "zh_CN"} << "en"
                                      << QByteArrayLiteral("错误: 无效的 convert 子命令\n");
}

void TestConsoleEntry::languageFollowsTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, saved);
    QFETCH(QByteArray, stderrStart);

    // The saved configuration asks for another language; the console does not follow it.
    const QString languageHome = m_root.filePath(QStringLiteral("home-") + saved);
    const QString configDir = languageHome + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QFile config(configDir + QStringLiteral("/config.json"));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QJsonDocument(QJsonObject{{QStringLiteral("language"), saved}}).toJson());
    config.close();

    const ChildRun run = runCorvane(arguments, languageHome);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.startsWith(stderrStart), run.standardError.constData());
    QVERIFY(run.standardOutput.isEmpty());

    // The forced language is not saved.
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(config.readAll()).object().value(QStringLiteral("language")),
             QJsonValue(saved));
}

void TestConsoleEntry::helpInTheLanguage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("start");
    QTest::addRow("default") << QStringList{"--help"} << "zh_CN"
                             << "用法: corvane [选项] ";
    QTest::addRow("Chinese") << QStringList{"-h", "--language", "zh_CN"} << "zh_CN"
                             << "用法: corvane [选项] ";
    QTest::addRow("English") << QStringList{"--help", "--language", "en"} << "en"
                             << "Usage: corvane [options] ";
    QTest::addRow("English asked after help") << QStringList{"--language", "en", "/?"} << "en"
                                              << "Usage: corvane [options] ";
}

// The help says every option in the language of the run, the one asked for or the default,
// with no word of the other language but the option names and the values they take.
void TestConsoleEntry::helpInTheLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QString, start);

    const ChildRun run = runCorvane(arguments, home());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(text(run.standardError), QString());
    const QString help = text(run.standardOutput);
    QVERIFY2(help.startsWith(start), qPrintable(help));

    // Each option of the parser is listed with a description.
    static const QRegularExpression optionLine(
        QStringLiteral("^  (-[^ ,]*(?:, --[^ ]+)?(?: <[^>]+>)?) +(\\S.*)$"),
        QRegularExpression::MultilineOption);
    QStringList described;
    QString descriptions;
    for (auto it = optionLine.globalMatch(help); it.hasNext();) {
        const QRegularExpressionMatch line = it.next();
        described << line.captured(1);
        descriptions += line.captured(2) + QLatin1Char('\n');
    }
    for (const char *option : {"--help", "--language <lang>", "--cache-dir <path>",
                               "-o, --output <path>", "--target-format <format>", "--quiet"})
        QVERIFY2(!described.filter(QString::fromUtf8(option)).isEmpty(), option);
    QVERIFY(described.size() >= 30);

    // What is the same in both languages: the option names, the values they take (lists of them
    // with '/', the defaults, the commands), and the names of the program, the service and
    // the units.
    QString words = help;
    words.remove(QRegularExpression(QStringLiteral("--?[a-z0-9-]+|<[^>]*>|\\b\\w+(?:/\\w+)+")));
    words.remove(QRegularExpression(
        QStringLiteral("\\b(?:corvane|Corvane|convert|bom|component|batch|true|wrl|kicad|"
                       "relative|LCSC|EDA|BOM|MB|Shell)\\b")));
    QCOMPARE(otherLanguageWordsOf(words, language), QStringList());
}

void TestConsoleEntry::completionScripts_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addRow("bash") << QStringLiteral("bash")
                          << QByteArrayLiteral("# Corvane bash completion script\n");
    QTest::addRow("ZSH") << QStringLiteral("ZSH") << QByteArrayLiteral("#compdef corvane\n");
    QTest::addRow("Fish") << QStringLiteral("Fish")
                          << QByteArrayLiteral("# Corvane fish completion script\n");
}

void TestConsoleEntry::completionScripts()
{
    QFETCH(QString, shell);
    QFETCH(QByteArray, firstLine);
    // A home of its own, with no configuration yet: what the start logs of it (the defaults
    // taken, the file made) stays off the terminal, beside which a shell reads the script.
    const ChildRun run =
        runCorvane({QStringLiteral("--completion"), shell},
                   m_root.filePath(QStringLiteral("home-completion-%1").arg(shell)));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.standardOutput.startsWith(firstLine), run.standardOutput.left(100));
    QVERIFY(run.standardOutput.endsWith('\n'));
    QCOMPARE(run.standardError, QByteArray());
}

void TestConsoleEntry::cachedPartNumbers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("expected"); // "<ids>" stands for the cached numbers

    const QByteArray ids = QByteArrayLiteral("<ids>");
    QTest::addRow("lcsc-id") << QStringList{"--complete", "lcsc-id", "--cache-dir", "<cache>"} << 0
                             << ids;
    QTest::addRow("upper-case type")
        << QStringList{"--cache-dir", "<cache>", "--complete", "LCSC-ID"} << 0 << ids;
    QTest::addRow("other type") << QStringList{"--complete", "files", "--cache-dir", "<cache>"} << 0
                                << QByteArray();
    QTest::addRow("empty cache") << QStringList{"--complete", "lcsc-id", "--cache-dir", "<empty>"}
                                 << 0 << QByteArray();
    // Each request prints its own; asked together, one would be dropped.
    QTest::addRow("script and list together")
        << QStringList{"--complete", "lcsc-id", "--completion", "fish", "--cache-dir", "<cache>"}
        << 1 << QByteArray();
    QTest::addRow("bad value stops it")
        << QStringList{"--complete", "lcsc-id", "--cache-dir", "<cache>", "--theme", "Blue"} << 1
        << QByteArray();
}

void TestConsoleEntry::cachedPartNumbers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, expected);
    arguments.replaceInStrings(QStringLiteral("<cache>"), m_cache);
    arguments.replaceInStrings(QStringLiteral("<empty>"), m_emptyCache);

    // A home of its own for each: a start that makes its configuration logs it, off the
    // terminal.
    const ChildRun run = runCorvane(
        arguments, m_root.filePath(QStringLiteral("home-complete-%1").arg(QTest::currentDataTag()))
                       .replace(QLatin1Char(' '), QLatin1Char('-')));
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0)
        QCOMPARE(run.standardError, QByteArray());
    if (expected == "<ids>")
        QCOMPARE(text(run.standardOutput), text(m_cachedIds));
    else if (expected.startsWith('#'))
        QVERIFY(run.standardOutput.startsWith(expected));
    else
        QCOMPARE(text(run.standardOutput), text(expected));
}

void TestConsoleEntry::refusalsWriteNothing_data()
{
    QTest::addColumn<QStringList>("arguments"); // "<out>" and the other names in <> are paths
    QTest::addColumn<QByteArray>("stderrStart");
    // The home folder (configuration, default cache, logs) stays as it was; a log file is
    // opened only once the configuration has been read.
    QTest::addColumn<bool>("homeUntouched");

    const QStringList component{"convert", "component", "-c",          "C2040",
                                "-o",      "<out>",     "--cache-dir", "<cache>"};
    const QStringList batch{"convert", "batch", "-i",          "<list>",
                            "-o",      "<out>", "--cache-dir", "<cache>"};
    const QByteArray invalid = QByteArrayLiteral("错误: 参数值无效\n");
    QTest::addRow("misspelt target")
        << component + QStringList{"--target-format", "altum"}
        << invalid + QByteArrayLiteral("无效的目标格式: altum（有效值: kicad, altium, "
                                       "xpedition, allegro, pads, eagle, pcad, cadstar, orcad, "
                                       "librepcb, horizon）\n\n")
        << true;
    // Both lists exist and hold parts of the cache: only the refusal keeps them from converting.
    QTest::addRow("input twice") << batch + QStringList{"-i", "<list>"}
                                 << invalid + QByteArrayLiteral(
                                                  "选项 -i/--input 只能给出一次（给出了 2 次）\n\n")
                                 << true;
    QTest::addRow("component twice")
        << component + QStringList{"-c", "C8545"}
        << invalid + QByteArrayLiteral("选项 -c/--component 只能给出一次（给出了 2 次）\n\n")
        << true;
    QTest::addRow("config twice")
        << component + QStringList{"--config", "<config>", "--config", "<config>"}
        << invalid + QByteArrayLiteral("选项 --config 只能给出一次（给出了 2 次）\n\n") << true;
    // Run in its own folder, where an empty -o used to make "export".
    QTest::addRow("empty output") << QStringList{"convert", "component", "-c",          "C2040",
                                                 "-o",      "",          "--cache-dir", "<cache>"}
                                  << invalid + QByteArrayLiteral("输出目录不能为空\n\n") << true;
    QTest::addRow("library name with a right-to-left override")
        << component + QStringList{"--lib-name", QStringLiteral("lib\u202Egpj.exe")}
        << invalid + QByteArrayLiteral("库名称 lib\\u202Egpj.exe 中有不可见的控制字符或格式字符 "
                                       "(U+202E)，不能用作文件名\n\n")
        << true;
    QTest::addRow("library name with a C1 control")
        << component + QStringList{"--lib-name", QStringLiteral("lib\u009B31m")}
        << invalid + QByteArrayLiteral("库名称 lib\\u009B31m 中有不可见的控制字符或格式字符 "
                                       "(U+009B)，不能用作文件名\n\n")
        << true;
    // The log file asked for must be had before the run converts anything, and before the
    // configuration or the cache is made.
    QTest::addRow("log file is a folder")
        << component + QStringList{"--log-file", "<folder>"}
        << QByteArrayLiteral("错误: 无法打开日志文件 <folder>: 是一个目录\n") << true;
    QTest::addRow("log file below a file")
        << component + QStringList{"--log-file", "<list>/run.log"}
        << QByteArrayLiteral("错误: 无法打开日志文件 <list>/run.log: 无法创建文件夹 <list>\n")
        << true;
    QTest::addRow("log file path ends in a separator")
        << component + QStringList{"--log-file", "<out>/"}
        << QByteArrayLiteral("错误: 无法打开日志文件 <out>/: 是一个目录\n") << true;
    QTest::addRow("log file, English")
        << component + QStringList{"--log-file", "<folder>", "--language", "en"}
        << QByteArrayLiteral("Error: Cannot open log file <folder>: Is a directory\n") << true;
    QTest::addRow("log file below a file, English")
        << component + QStringList{"--log-file", "<list>/run.log", "--language", "en"}
        << QByteArrayLiteral("Error: Cannot open log file <list>/run.log: cannot create the folder "
                             "<list>\n")
        << true;
    // A configuration file gets the checks of an input file: no device, no FIFO, no giant.
    QTest::addRow("config is a device")
        << component + QStringList{"--config", "/dev/zero"}
        << QByteArrayLiteral("错误: 配置文件不是普通文件: /dev/zero\n") << true;
    QTest::addRow("config is a FIFO")
        << component + QStringList{"--config", "<fifo>"}
        << QByteArrayLiteral("错误: 配置文件不是普通文件: <fifo>\n") << true;
    QTest::addRow("config is a folder, English")
        << component + QStringList{"--config", "<folder>", "--language", "en"}
        << QByteArrayLiteral("Error: Configuration file is not a regular file: <folder>\n") << true;
    QTest::addRow("config over 1 MiB")
        << component + QStringList{"--config", "<big>"}
        << QByteArrayLiteral("错误: 配置文件过大: <big> (上限 1048576 字节)\n") << true;

    // Every word is used or refused, before a log, a cache entry or a library is written: the
    // shapes a shell makes of `-i lists/*.txt` and its like, once converted in part with exit 0.
    // Both lists and both parts are in the cache: only the refusal keeps them from converting.
    const QStringList logged{"--cache-dir", "<cache>", "--log-file", "<log>"};
    const QByteArray oneFile = QByteArrayLiteral(
        "（-i/--input 只接受一个文件；要转换几个文件中的元器件，请把它们合并成一个文件，或对每个"
        "文件分别运行一次）\n\n");
    QTest::addRow("batch given two lists")
        << QStringList{"convert", "batch", "-i", "<list>", "<list2>", "-o", "<out>"} + logged
        << invalid + QByteArrayLiteral("多余的参数: <list2>") + oneFile << true;
    QTest::addRow("batch given two lists, English")
        << QStringList{"convert", "batch", "-i",         "<list>", "<list2>",
                       "-o",      "<out>", "--language", "en"} +
               logged
        << QByteArrayLiteral("Error: Invalid parameter values\nToo many arguments: <list2> "
                             "(-i/--input takes one file; to convert the parts of several files, "
                             "join them into one file or run once per file)\n\n")
        << true;
    QTest::addRow("bom given two files")
        << QStringList{"convert", "bom", "-o", "<out>", "-i", "<bom>", "<list>"} + logged
        << invalid + QByteArrayLiteral("多余的参数: <list>") + oneFile << true;
    QTest::addRow("component given two parts")
        << QStringList{"convert", "component", "-c", "C2040", "C8545", "-o", "<out>"} + logged
        << invalid + QByteArrayLiteral("多余的参数: C8545（-c/--component 只接受一个元器件编号；"
                                       "要转换几个元器件，请把编号逐行写入列表文件，再用 convert "
                                       "batch -i <列表文件>）\n\n")
        << true;
    QTest::addRow("component given two parts, English")
        << QStringList{"--language", "en",    "convert", "component", "-c",
                       "C2040",      "C8545", "-o",      "<out>"} +
               logged
        << QByteArrayLiteral("Error: Invalid parameter values\nToo many arguments: C8545 "
                             "(-c/--component takes one part number; to convert several parts, "
                             "write their numbers one per line into a list file and use convert "
                             "batch -i <list file>)\n\n")
        << true;
    QTest::addRow("output given two folders")
        << QStringList{"convert", "batch", "-i", "<list>", "-o", "<out>", "<out2>"} + logged
        << invalid + QByteArrayLiteral("多余的参数: <out2>（-o/--output 只接受一个值）\n\n")
        << true;
    QTest::addRow("words after the end of the options")
        << logged + QStringList{"convert", "batch", "-i", "<list>", "-o", "<out>", "--", "<list2>"}
        << invalid + QByteArrayLiteral("多余的参数: <list2>（convert batch 不接受其他参数）\n\n")
        << true;
    QTest::addRow("part number given to batch")
        << QStringList{"convert", "batch", "-i", "<list>", "-c", "C25744", "-o", "<out>"} + logged
        << invalid + QByteArrayLiteral("选项 -c/--component 不能用于 convert batch（convert batch "
                                       "从 -i/--input 给出的文件读取元器件编号；转换单个元器件请用 "
                                       "convert component -c）\n\n")
        << true;
    QTest::addRow("part number given to bom")
        << QStringList{"convert", "bom", "-i", "<bom>", "-c", "C25744", "-o", "<out>"} + logged
        << invalid + QByteArrayLiteral("选项 -c/--component 不能用于 convert bom（convert bom 从 "
                                       "-i/--input 给出的文件读取元器件编号；转换单个元器件请用 "
                                       "convert component -c）\n\n")
        << true;
    QTest::addRow("input given to component, English")
        << QStringList{"convert", "component", "-c",    "C2040",      "-i",
                       "<list>",  "-o",        "<out>", "--language", "en"} +
               logged
        << QByteArrayLiteral("Error: Invalid parameter values\nOption -i/--input cannot be used "
                             "with convert component (convert component converts the one part "
                             "given with -c/--component; to convert the parts of a file, use "
                             "convert batch -i or convert bom -i)\n\n")
        << true;
    QTest::addRow("mistyped option in a conversion")
        << QStringList{"convert", "batch", "-i", "<list>", "-o", "<out>", "--3d-modle"} + logged
        << QByteArrayLiteral("错误: 未知选项: --3d-modle（是否要写 --3d-model？）\n\n") << true;
    QTest::addRow("empty log file")
        << component + QStringList{"--log-file", ""}
        << invalid + QByteArrayLiteral("日志文件路径不能为空\n\n") << true;
    QTest::addRow("empty configuration, English")
        << component + QStringList{"--config", "", "--language", "en"}
        << QByteArrayLiteral("Error: Invalid parameter values\n"
                             "Configuration file path cannot be empty\n\n")
        << true;
    QTest::addRow("library name with a line separator")
        << component + QStringList{"--lib-name", QStringLiteral("lib\u2028name")}
        << invalid + QByteArrayLiteral("库名称 lib\\u2028name 中有不可见的控制字符或格式字符 "
                                       "(U+2028)，不能用作文件名\n\n")
        << true;
    // A byte order mark the shell passed on is the user's, not dropped on the way in.
    QTest::addRow("library name with a byte order mark, English")
        << component + QStringList{"--lib-name", QStringLiteral("\uFEFFlib"), "--language", "en"}
        << QByteArrayLiteral("Error: Invalid parameter values\nLibrary name \\uFEFFlib holds "
                             "invisible control or format characters (U+FEFF), which cannot be "
                             "part of a file name\n\n")
        << true;
    QTest::addRow("a list without convert")
        << QStringList{"<list>", "--cache-dir", "<cache>"}
        << invalid + QByteArrayLiteral("未知的命令: <list>（corvane 只有 convert 一个命令，见 "
                                       "corvane --help）\n\n")
        << true;
}

// Each of these command lines is refused before the run converts anything: exit 1, the reason
// on standard error, nothing on standard output and no output folder (nor "export" in the
// folder the run started in).
void TestConsoleEntry::refusalsWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stderrStart);
    QFETCH(bool, homeUntouched);

    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    const QString output = workDir.filePath(QStringLiteral("out"));
    const QString list = workDir.filePath(QStringLiteral("parts.txt"));
    QFile listFile(list);
    QVERIFY(listFile.open(QIODevice::WriteOnly));
    QVERIFY(listFile.write("C2040\nC8545\n") > 0);
    listFile.close();
    const QString folder = workDir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    const QString fifo = workDir.filePath(QStringLiteral("config.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = workDir.filePath(QStringLiteral("big.json"));
    QFile bigFile(big);
    QVERIFY(bigFile.open(QIODevice::WriteOnly));
    QVERIFY(bigFile.resize(1024 * 1024 + 1));
    bigFile.close();
    const QString config = workDir.filePath(QStringLiteral("config.json"));
    const QString list2 = workDir.filePath(QStringLiteral("more-parts.txt"));
    QVERIFY(QFile::copy(list, list2));
    const QString bom = workDir.filePath(QStringLiteral("bom.csv"));
    QFile bomFile(bom);
    QVERIFY(bomFile.open(QIODevice::WriteOnly));
    QVERIFY(bomFile.write("Ref,LCSC\nU1,C2040\n") > 0);
    bomFile.close();
    const QString output2 = workDir.filePath(QStringLiteral("out2"));
    const QString log = workDir.filePath(QStringLiteral("run.log"));

    const QList<std::pair<QString, QString>> names{
        {QStringLiteral("<out>"), output},    {QStringLiteral("<out2>"), output2},
        {QStringLiteral("<cache>"), m_cache}, {QStringLiteral("<list2>"), list2},
        {QStringLiteral("<list>"), list},     {QStringLiteral("<bom>"), bom},
        {QStringLiteral("<folder>"), folder}, {QStringLiteral("<fifo>"), fifo},
        {QStringLiteral("<big>"), big},       {QStringLiteral("<config>"), config},
        {QStringLiteral("<log>"), log}};
    for (const auto &[name, path] : names) {
        arguments.replaceInStrings(name, path);
        stderrStart.replace(name.toUtf8(), path.toUtf8());
    }

    const QMap<QString, QDateTime> cacheBefore = filesWithTimes(m_cache);
    const QMap<QString, QDateTime> homeBefore = filesWithTimes(home());
    const ChildRun run = runCorvane(arguments, home(), workDir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(text(run.standardOutput), QString());
    QVERIFY2(run.standardError.startsWith(stderrStart), run.standardError.constData());
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(!QFileInfo::exists(output2));
    QVERIFY(!QFileInfo::exists(workDir.filePath(QStringLiteral("export"))));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/run.log")));
    QVERIFY(!QFileInfo::exists(log));
    QCOMPARE(filesWithTimes(m_cache), cacheBefore);
    if (homeUntouched)
        QCOMPARE(filesWithTimes(home()), homeBefore);
    // The configuration named twice was not made either.
    QVERIFY(!QFileInfo::exists(config));
    QCOMPARE(QFileInfo(big).size(), 1024 * 1024 + 1);
}

void TestConsoleEntry::refusedCacheFolderSaysWhy_data()
{
    QTest::addColumn<QStringList>("language");
    QTest::addColumn<QString>("line"); // %1 is the cache folder asked for
    QTest::addRow("Chinese") << QStringList()
                             << QStringLiteral("错误: 无法使用缓存目录 %1: 无法创建缓存目录：%1"
                                               "（不是目录）\n");
    QTest::addRow("English") << QStringList{"--language", "en"}
                             << QStringLiteral("Error: Cannot use the cache folder %1: Unable to "
                                               "create cache directory: %1 (Not a directory)\n");
}

void TestConsoleEntry::refusedCacheFolderSaysWhy()
{
    // A cache folder that a file keeps from being made: the refusal says why, in the language
    // asked for, and nothing is converted.
    QFETCH(QStringList, language);
    QFETCH(QString, line);
    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    const QString blocker = QFileInfo(workDir.path()).canonicalFilePath() + "/file";
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString cache = blocker + "/cache";
    const QString output = workDir.filePath(QStringLiteral("out"));
    const ChildRun run = runCorvane(
        QStringList{"convert", "component", "-c", "C2040", "-o", output, "--cache-dir", cache} +
            language,
        home(), workDir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(text(run.standardError).endsWith(line.arg(cache)), run.standardError.constData());
    QVERIFY(QFileInfo(blocker).isFile());
    QVERIFY(!QFileInfo::exists(output));
}

void TestConsoleEntry::unreadableArgumentsRefused_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments"); // "<dir>" is the run's folder
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("error"); // the lines before the usage; "<dir>" as above

    const QList<QByteArray> batch{"convert", "batch", "-i", "<dir>/list.txt", "-o", "<dir>/libs"};
    const QList<QByteArray> component{"convert", "component", "-c", "C2040", "-o", "<dir>/libs"};
    const QString zhOption = QStringLiteral("选项 %1 的值 %2 中有不是 UTF-8 文本的字节，无法按原样"
                                            "使用（请改用 UTF-8 编码的名称）");
    const QString enOption = QStringLiteral("The value %2 of option %1 holds bytes that are not "
                                            "UTF-8 text and cannot be used as given (use a name "
                                            "encoded in UTF-8)");
    for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
        const bool en = language == QLatin1String("en");
        const QString start = en ? QStringLiteral("Error: ") : QStringLiteral("错误: ");
        const QString option = en ? enOption : zhOption;
        const char *suffix = en ? ", English" : "";
        // Once read as list.txt and written into libs, with exit 0.
        QTest::addRow("byte at the end of the list and the folder%s", suffix)
            << QList<QByteArray>{"convert", "batch",         "-i", "<dir>/list.txt\xe9",
                                 "-o",      "<dir>/libs\xe9"}
            << language
            << start + option.arg("-i/--input", "<dir>/list.txt\\xe9") + u'\n' +
                   option.arg("-o/--output", "<dir>/libs\\xe9");
        QTest::addRow("byte inside the folder%s", suffix)
            << QList<QByteArray>{"convert",
                                 "component",
                                 "-c",
                                 "C2040",
                                 "-o",
                                 "<dir>/li\xe9"
                                 "bs"}
            << language << start + option.arg("-o/--output", "<dir>/li\\xe9bs");
        QTest::addRow("byte inside a library name%s", suffix)
            << component + QList<QByteArray>{"--lib-name", "My\xe9Lib"} << language
            << start + option.arg("--lib-name", "My\\xe9Lib");
        QTest::addRow("character cut short at the end of a library name%s", suffix)
            << batch + QList<QByteArray>{"--lib-name", "Lib\xe4\xb8"} << language
            << start + option.arg("--lib-name", "Lib\\xe4\\xb8");
        QTest::addRow("BOM path%s", suffix)
            << QList<QByteArray>{"convert", "bom", "-i", "<dir>/bom\xe9.csv", "-o", "<dir>/libs"}
            << language << start + option.arg("-i/--input", "<dir>/bom\\xe9.csv");
        QTest::addRow("BOM path cut at its end%s", suffix)
            << QList<QByteArray>{"convert", "bom", "-i", "<dir>/bom.csv\xc3", "-o", "<dir>/libs"}
            << language << start + option.arg("-i/--input", "<dir>/bom.csv\\xc3");
    }
}

// A path or a library name whose bytes are no UTF-8 text is refused naming it byte for byte,
// in the language asked for, with exit 1 and nothing written: neither the folder asked for nor
// the one its text would have named, no log, no cache entry.
void TestConsoleEntry::unreadableArgumentsRefused()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, language);
    QFETCH(QString, error);

    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    const QString dir = QFileInfo(workDir.path()).canonicalFilePath();
    // The files the text of each argument would name exist and hold parts of the cache.
    QFile list(dir + QStringLiteral("/list.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    QVERIFY(list.write("C2040\nC8545\n") > 0);
    list.close();
    QFile bom(dir + QStringLiteral("/bom.csv"));
    QVERIFY(bom.open(QIODevice::WriteOnly));
    QVERIFY(bom.write("Ref,LCSC\nU1,C2040\n") > 0);
    bom.close();
    for (QByteArray &argument : arguments)
        argument.replace("<dir>", QFile::encodeName(dir));
    arguments +=
        QList<QByteArray>{"--cache-dir", QFile::encodeName(m_cache),
                          "--log-file",  QFile::encodeName(dir + QStringLiteral("/run.log")),
                          "--language",  language.toUtf8()};
    error.replace(QStringLiteral("<dir>"), dir);

    // The environment's own folders (made by the first start) are no work of the program.
    consoleEnvironment(home());
    const QMap<QString, QDateTime> filesBefore = filesWithTimes(dir);
    const QMap<QString, QDateTime> cacheBefore = filesWithTimes(m_cache);
    const QMap<QString, QDateTime> homeBefore = filesWithTimes(home());
    const ChildRun run = runCorvaneWithBytes(arguments, home(), dir);
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(text(run.standardOutput), QString());
    const QString standardError = text(run.standardError);
    QVERIFY2(standardError.startsWith(error + QStringLiteral("\n\n")),
             run.standardError.constData());
    // Without the paths, the option names and the name of the encoding, the message is all in
    // the language asked for.
    QString words = error;
    // The test's folder first, whole: it may hold blanks and words of its own.
    words.replace(QDir::tempPath(), QStringLiteral("/"));
    words.remove(QRegularExpression(QStringLiteral("\\S*\\\\x\\S*|--?[a-z-]+|UTF-8")));
    QCOMPARE(otherLanguageWordsOf(words, language), QStringList());
    QCOMPARE(filesWithTimes(dir), filesBefore);
    QCOMPARE(filesWithTimes(m_cache), cacheBefore);
    QCOMPARE(filesWithTimes(home()), homeBefore);
}

void TestConsoleEntry::strayByteInAnOptionWordRefusedInTheLanguageAsked_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments"); // the option word with its byte comes last
    QTest::addColumn<QString>("shown");               // the word as the refusal names it
    QTest::addColumn<QString>("language");            // asked for right after the word

    struct Shape
    {
        const char *name;
        QList<QByteArray> arguments;
        const char *shown;
    };
    const Shape shapes[] = {
        {"-o", {"convert", "component", "-c", "C2040", "-o\xe9"}, "-o\\xe9"},
        {"-i", {"convert", "batch", "-o", "<dir>/libs", "-i\xe9"}, "-i\\xe9"},
        {"-c", {"convert", "component", "-o", "<dir>/libs", "-c\xe9"}, "-c\\xe9"},
        {"--lib-name",
         {"convert", "batch", "-i", "<dir>/list.txt", "-o", "<dir>/libs", "--lib-name\xe9"},
         "--lib-name\\xe9"},
        {"--",
         {"convert", "batch", "-i", "<dir>/list.txt", "-o", "<dir>/libs", "--\xe9"},
         "--\\xe9"},
        {"-o with a character cut short",
         {"convert", "component", "-c", "C2040", "-o\xe4\xb8"},
         "-o\\xe4\\xb8"},
    };
    for (const Shape &shape : shapes) {
        for (const char *language : {"en", "zh_CN"})
            QTest::addRow("%s, %s", shape.name, language)
                << shape.arguments << QString::fromUtf8(shape.shown) << QString::fromUtf8(language);
    }
}

// An option word that ends in a byte which starts a character it does not finish is read whole:
// it never becomes the bare option, which would take `--language` after it as its value. The
// line is refused in the language it asks for, naming the word byte for byte, alone.
void TestConsoleEntry::strayByteInAnOptionWordRefusedInTheLanguageAsked()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, shown);
    QFETCH(QString, language);

    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    const QString dir = QFileInfo(workDir.path()).canonicalFilePath();
    QVERIFY(writeFile(dir + QStringLiteral("/list.txt"), "C2040\n"));
    for (QByteArray &argument : arguments)
        argument.replace("<dir>", QFile::encodeName(dir));
    arguments += QList<QByteArray>{"--language", language.toUtf8(), "--cache-dir",
                                   QFile::encodeName(m_cache)};
    const QMap<QString, QDateTime> filesBefore = filesWithTimes(dir);

    const ChildRun run = runCorvaneWithBytes(arguments, home(), dir);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const QString error =
        language == QLatin1String("en")
            ? QStringLiteral("Error: Argument %1 holds bytes that are not UTF-8 text and cannot be "
                             "used as given")
            : QStringLiteral("错误: 参数 %1 中有不是 UTF-8 文本的字节，无法按原样使用");
    // The one line, then the usage.
    QVERIFY2(text(run.standardError).startsWith(error.arg(shown) + QStringLiteral("\n\n")),
             run.standardError.constData());
    QCOMPARE(filesWithTimes(dir), filesBefore);
}

void TestConsoleEntry::unknownLanguageSaidInTheDefault_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // the start of standard error, or of the help on stdout

    const QList<QByteArray> component{"convert", "component", "-c", "C2040", "-o", "<out>"};
    const QString usage = QString::fromUtf8(kHelpStart);
    QTest::addRow("unknown language")
        << component + QList<QByteArray>{"--language", "fr"} << 1
        << QStringLiteral("错误: 参数值无效\n无效的语言设置: fr（有效值: zh_CN, en）\n");
    QTest::addRow("language with a stray byte")
        << component + QList<QByteArray>{"--language", "en\xe9"} << 1
        << QStringLiteral("错误: 选项 --language 的值 en\\xe9 中有不是 UTF-8 文本的字节，无法按原样"
                          "使用（请改用 UTF-8 编码的名称）\n\n");
    QTest::addRow("help, unknown language")
        << QList<QByteArray>{"--help", "--language", "fr"} << 0 << usage;
    QTest::addRow("help, language with a stray byte")
        << QList<QByteArray>{"--language", "en\xe9", "-h"} << 0 << usage;
}

// A `--language` that names no language of ours is no language asked for: the console speaks
// the default one (Chinese), not the saved one, its refusal and its help included.
void TestConsoleEntry::unknownLanguageSaidInTheDefault()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    // The saved configuration names English.
    const QString languageHome = m_root.filePath(QStringLiteral("home-saved-en"));
    const QString configDir = languageHome + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeFile(configDir + QStringLiteral("/config.json"),
                      QJsonDocument(QJsonObject{{QStringLiteral("language"), "en"}}).toJson()));
    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    const QString output = workDir.filePath(QStringLiteral("out"));
    for (QByteArray &argument : arguments)
        argument.replace("<out>", QFile::encodeName(output));

    const ChildRun run = runCorvaneWithBytes(arguments, languageHome, workDir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    const QString shown = text(exitCode == 0 ? run.standardOutput : run.standardError);
    QVERIFY2(shown.startsWith(said), qPrintable(shown));
    QVERIFY(!QFileInfo::exists(output));
}

void TestConsoleEntry::conversionLeavesNoConsoleDeviceFile()
{
    // The Windows console device names are no files on Linux: a conversion must not create one
    // in the folder it runs in.
    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    const ChildRun run = runCorvane({QStringLiteral("convert"), QStringLiteral("component"),
                                     QStringLiteral("-c"), QStringLiteral("C2040"),
                                     QStringLiteral("-o"), workDir.filePath(QStringLiteral("out")),
                                     QStringLiteral("--cache-dir"), m_cache},
                                    home(), workDir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY(!QFileInfo::exists(workDir.filePath(QStringLiteral("CONOUT$"))));
    QVERIFY(!QFileInfo::exists(workDir.filePath(QStringLiteral("CONIN$"))));
}

CORVANE_TEST_GUILESS_MAIN(TestConsoleEntry)
#include "tst_ConsoleEntry.moc"
