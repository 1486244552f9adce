#include "support/ConsoleProgram.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <utility>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QByteArray kConvertUsageZh = QByteArrayLiteral("Corvane CLI 模式\n\n用法:\n");
const QByteArray kHelpStart = QByteArrayLiteral("Usage: ");

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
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
    void completionScripts_data();
    void completionScripts();
    void cachedPartNumbers_data();
    void cachedPartNumbers();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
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
                             "Invalid log level: loud (valid values: trace, debug, info, warn, "
                             "error, fatal)\n"
                             "Invalid theme setting: blue (valid values: dark, light)\n\nUsage: ");
    QTest::addRow("convert alone") << QStringList{"convert"} << 1 << QByteArray() << true
                                   << QByteArrayLiteral("错误: 无效的 convert 子命令\n"
                                                        "有效的子命令: bom, component, batch\n\n") +
                                          kConvertUsageZh;
    QTest::addRow("convert with another word")
        << QStringList{"convert", "list", "-o", "x"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 无效的 convert 子命令\n");
    QTest::addRow("refused line with convert")
        << QStringList{"convert", "bom", "--outptu", "x"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: Unknown option 'outptu'.\n\n") + kConvertUsageZh;
    QTest::addRow("refused line with completion")
        << QStringList{"--completion"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: Missing value after '--completion'.\n\nUsage: ");
    QTest::addRow("refused line with complete, English")
        << QStringList{"--complete", "lcsc-id", "--language", "en", "--what"} << 1 << QByteArray()
        << true << QByteArrayLiteral("Error: Unknown option 'what'.\n\nUsage: ");
    // A shell the program has no script for is refused, not given the bash script.
    QTest::addRow("unknown completion shell")
        << QStringList{"--completion", "powershell"} << 1 << QByteArray() << true
        << QByteArrayLiteral("错误: 参数值无效\n"
                             "无效的补全 Shell: powershell（有效值: bash, zsh, fish）\n\nUsage: ");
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
    QTest::addRow("unknown option alone") << QStringList{"--bogus"};
    QTest::addRow("help token in another case") << QStringList{"/H"};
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
    QTest::addColumn<QByteArray>("stderrStart");
    QTest::addRow("default is Chinese")
        << QStringList{"convert"} << QByteArrayLiteral("错误: 无效的 convert 子命令\n");
    QTest::addRow("English on request")
        << QStringList{"convert", "--language", "en"}
        << QByteArrayLiteral("Error: Invalid convert subcommand\nValid subcommands: bom, "
                             "component, batch\n\nCorvane CLI Mode\n");
    QTest::addRow("explicit Chinese") << QStringList{"convert", "--language", "zh_CN"}
                                      << QByteArrayLiteral("错误: 无效的 convert 子命令\n");
}

void TestConsoleEntry::languageFollowsTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stderrStart);

    // The saved configuration asks for English; the console does not follow it.
    const QString languageHome = m_root.filePath(QStringLiteral("english-home"));
    const QString configDir = languageHome + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QFile config(configDir + QStringLiteral("/config.json"));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(
        QJsonDocument(QJsonObject{{QStringLiteral("language"), QStringLiteral("en")}}).toJson());
    config.close();

    const ChildRun run = runCorvane(arguments, languageHome);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.startsWith(stderrStart), run.standardError.constData());
    QVERIFY(run.standardOutput.isEmpty());

    // The forced language is not saved.
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(config.readAll()).object().value(QStringLiteral("language")),
             QJsonValue(QStringLiteral("en")));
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
    const ChildRun run = runCorvane({QStringLiteral("--completion"), shell}, home());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.standardOutput.startsWith(firstLine), run.standardOutput.left(100));
    QVERIFY(run.standardOutput.endsWith('\n'));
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
    QTest::addRow("script wins") << QStringList{"--complete", "lcsc-id",     "--completion",
                                                "fish",       "--cache-dir", "<cache>"}
                                 << 0 << QByteArrayLiteral("# Corvane fish completion script\n");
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

    const ChildRun run = runCorvane(arguments, home());
    QCOMPARE(run.exitCode, exitCode);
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

    const QStringList component{"convert", "component", "-c",          "C2040",
                                "-o",      "<out>",     "--cache-dir", "<cache>"};
    const QStringList batch{"convert", "batch", "-i",          "<list>",
                            "-o",      "<out>", "--cache-dir", "<cache>"};
    const QByteArray invalid = QByteArrayLiteral("错误: 参数值无效\n");
    QTest::addRow("misspelt target")
        << component + QStringList{"--target-format", "altum"}
        << invalid + QByteArrayLiteral("无效的目标格式: altum（有效值: kicad, altium, "
                                       "xpedition, allegro, pads, eagle, pcad, cadstar, orcad, "
                                       "librepcb, horizon）\n\n");
    // Both lists exist and hold parts of the cache: only the refusal keeps them from converting.
    QTest::addRow("input twice") << batch + QStringList{"-i", "<list>"}
                                 << invalid +
                                        QByteArrayLiteral(
                                            "选项 -i/--input 只能给出一次（给出了 2 次）\n\n");
    QTest::addRow("component twice")
        << component + QStringList{"-c", "C8545"}
        << invalid + QByteArrayLiteral("选项 -c/--component 只能给出一次（给出了 2 次）\n\n");
    QTest::addRow("config twice") << component +
                                         QStringList{"--config", "<config>", "--config", "<config>"}
                                  << invalid + QByteArrayLiteral(
                                                   "选项 --config 只能给出一次（给出了 2 次）\n\n");
    // Run in its own folder, where an empty -o used to make "export".
    QTest::addRow("empty output") << QStringList{"convert", "component", "-c",          "C2040",
                                                 "-o",      "",          "--cache-dir", "<cache>"}
                                  << invalid + QByteArrayLiteral("输出目录不能为空\n\n");
    QTest::addRow("library name with a right-to-left override")
        << component + QStringList{"--lib-name", QStringLiteral("lib\u202Egpj.exe")}
        << invalid + QByteArrayLiteral("库名称 lib\\u202Egpj.exe 中有控制字符或双向文本控制字符 "
                                       "(U+202E)，不能用作文件名\n\n");
    QTest::addRow("library name with a C1 control")
        << component + QStringList{"--lib-name", QStringLiteral("lib\u009B31m")}
        << invalid + QByteArrayLiteral("库名称 lib\\u009B31m 中有控制字符或双向文本控制字符 "
                                       "(U+009B)，不能用作文件名\n\n");
    // The log file asked for must be had before the run converts anything.
    QTest::addRow("log file is a folder")
        << component + QStringList{"--log-file", "<folder>"}
        << QByteArrayLiteral("错误: 无法打开日志文件 <folder>: Is a directory\n");
    QTest::addRow("log file below a file")
        << component + QStringList{"--log-file", "<list>/run.log"}
        << QByteArrayLiteral("错误: 无法打开日志文件 <list>/run.log: cannot create the folder "
                             "<list>\n");
    QTest::addRow("log file, English")
        << component + QStringList{"--log-file", "<folder>", "--language", "en"}
        << QByteArrayLiteral("Error: Cannot open log file <folder>: Is a directory\n");
    // A configuration file gets the checks of an input file: no device, no FIFO, no giant.
    QTest::addRow("config is a device")
        << component + QStringList{"--config", "/dev/zero"}
        << QByteArrayLiteral("错误: 配置文件不是普通文件: /dev/zero\n");
    QTest::addRow("config is a FIFO") << component + QStringList{"--config", "<fifo>"}
                                      << QByteArrayLiteral("错误: 配置文件不是普通文件: <fifo>\n");
    QTest::addRow("config is a folder, English")
        << component + QStringList{"--config", "<folder>", "--language", "en"}
        << QByteArrayLiteral("Error: Configuration file is not a regular file: <folder>\n");
    QTest::addRow("config over 1 MiB")
        << component + QStringList{"--config", "<big>"}
        << QByteArrayLiteral("错误: 配置文件过大: <big> (上限 1048576 字节)\n");
}

// Each of these command lines is refused before the run converts anything: exit 1, the reason
// on standard error, nothing on standard output and no output folder (nor "export" in the
// folder the run started in).
void TestConsoleEntry::refusalsWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stderrStart);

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

    const QList<std::pair<QString, QString>> names{
        {QStringLiteral("<out>"), output},   {QStringLiteral("<cache>"), m_cache},
        {QStringLiteral("<list>"), list},    {QStringLiteral("<folder>"), folder},
        {QStringLiteral("<fifo>"), fifo},    {QStringLiteral("<big>"), big},
        {QStringLiteral("<config>"), config}};
    for (const auto &[name, path] : names) {
        arguments.replaceInStrings(name, path);
        stderrStart.replace(name.toUtf8(), path.toUtf8());
    }

    const ChildRun run = runCorvane(arguments, home(), workDir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(text(run.standardOutput), QString());
    QVERIFY2(run.standardError.startsWith(stderrStart), run.standardError.constData());
    QVERIFY(!QFileInfo::exists(output));
    QVERIFY(!QFileInfo::exists(workDir.filePath(QStringLiteral("export"))));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/run.log")));
    // The configuration named twice was not made either.
    QVERIFY(!QFileInfo::exists(config));
    QCOMPARE(QFileInfo(big).size(), 1024 * 1024 + 1);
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
