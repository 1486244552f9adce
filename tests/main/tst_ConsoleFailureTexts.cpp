#include "cli/CliConverter.h"
#include "cli/CommandLineParser.h"
#include "core/i18n/LanguageManager.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"

#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/LanguageWords.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

// A real part converted through the console program into a folder where an entry of another
// kind stands where a library goes (a file where the KiCad footprint folder goes, a folder
// where the symbol library file goes, ...): the part fails, or its library replaces the entry,
// and the console says so in the language of the run, with no word of the other language, in
// the default language (Chinese) as with --language.

namespace {

const QString kPart = QStringLiteral("C2040");
const QString kLibrary = QStringLiteral("Lib");
// A part of the sample cache whose 3D model is cached as well.
const QString kModelPart = QStringLiteral("C6186");

// Stands in for Horizon's Python: the pool update makes a pool.db, the registration fails with
// a traceback of several lines, as Horizon's PoolManager does for a pool already registered at
// another path (a pool copied to another folder and converted into again).
const char kFailingRegistration[] = R"SH(#!/bin/sh
case "$2" in
*PoolManager*)
    echo 'Traceback (most recent call last):' >&2
    echo '  File "<string>", line 10, in <module>' >&2
    echo "RuntimeError: Horizon Pool UUID is already registered at another path: $3" >&2
    exit 1 ;;
esac
# The module's probe names no pool.
[ -n "$3" ] && echo pool > "$3/pool.db"
exit 0
)SH";

// C2040's 3D model, as its saved answer names it.
const QString kModelUuid = QStringLiteral("76b360a9d4c54384a4e47d7e5af156df");

// What the console converter of `corvane convert component -c C2040 --3d-model
// --3d-model-format both --language <MODEL_LANGUAGE>` prints, in this process, from the
// component cache MODEL_CACHE into MODEL_OUTPUT, with the model hosts on a loopback server that
// answers every request of the model with the status MODEL_STATUS (0: a body said to be gzip
// that is none). As the program runs it, but for the hosts.
int convertWithTheModelAnswered(const QString &scenario)
{
    if (scenario != QLatin1String("modelAnswered"))
        return 2;
    const int status = qEnvironmentVariableIntValue("MODEL_STATUS");
    const QString language = qEnvironmentVariable("MODEL_LANGUAGE");
    const QString cache = qEnvironmentVariable("MODEL_CACHE");
    const QString output = qEnvironmentVariable("MODEL_OUTPUT");

    LoopbackHttpsServer server;
    QString error;
    if (!LoopbackHttpsServer::trustTestCa(&error) || !server.start(&error))
        return 3;
    ServiceHosts hosts = LoopbackHttpsServer::loopbackHosts();
    hosts.port = server.port();
    UrlPolicy::setServiceHostsForTesting(hosts);
    HttpResponse answer = HttpResponse::text(status, "no");
    if (status == 0) {
        answer = HttpResponse::text(200, "said to be gzip, and no gzip at all");
        answer.header("Content-Encoding", "gzip");
    }
    server.setRoute(QStringLiteral("/3dmodel/") + kModelUuid, answer);
    server.setRoute(QStringLiteral("/Rm2TnWb8ZcEu5YpLg9HoVf3S/") + kModelUuid, answer);

    ComponentCacheService::setStartDirectory(cache);
    if (!ComponentCacheService::instance()->setCacheDirectory(cache, false, &error))
        return 4;
    LanguageManager::instance()->setStartLanguage(language);
    const QStringList arguments{"corvane",
                                "convert",
                                "component",
                                "-c",
                                kPart,
                                "-o",
                                output,
                                "--cache-dir",
                                cache,
                                "--3d-model",
                                "--3d-model-format",
                                "both",
                                "--language",
                                language};
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    CommandLineParser parser(int(argv.size()), argv.data());
    if (!parser.parse() || !parser.hasSubcommand())
        return 5;
    {
        CliConverter converter(parser);
        if (!converter.run())
            return 6;
    }
    UrlPolicy::resetServiceHosts();
    return 0;
}

// The lines of a run that name the part, and the failed part's line.
QStringList partLines(const ChildRun &run, const QString &part)
{
    const QString shown =
        converterLines(run.standardOutput) + QLatin1Char('\n') + converterLines(run.standardError);
    return shown.split(QLatin1Char('\n')).filter(part);
}

} // namespace

class TestConsoleFailureTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entryInTheWayIsToldInTheLanguage_data();
    void entryInTheWayIsToldInTheLanguage();
    void linkOnTheWayIsRefusedInTheLanguage_data();
    void linkOnTheWayIsRefusedInTheLanguage();
    void poolRegistrationFailureIsToldInTheLanguage_data();
    void poolRegistrationFailureIsToldInTheLanguage();
    void modelNotHadIsToldInTheLanguage_data();
    void modelNotHadIsToldInTheLanguage();

private:
    QTemporaryDir m_root;
    QString m_cache;
    QString m_sampleCache;
};

void TestConsoleFailureTexts::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCacheOfFixtureParts({kPart}, m_root.filePath(QStringLiteral("answers")), m_cache));
    m_sampleCache = m_root.filePath(QStringLiteral("sample-cache"));
    ProgramRun copy;
    copy.program = QStringLiteral("cp");
    copy.arguments = {QStringLiteral("-a"), QStringLiteral(CORVANE_SOURCE_DIR "/samples/cache"),
                      m_sampleCache};
    QCOMPARE(runProgram(copy).exitCode, 0);
}

void TestConsoleFailureTexts::entryInTheWayIsToldInTheLanguage_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("entry");    // below the output folder
    QTest::addColumn<bool>("entryIsFile"); // else a folder with a file in it
    QTest::addColumn<QString>("language"); // empty: the default language
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("said"); // what the line says, %1 the entry's path
    // The folder the output folder is made in, below the test's: its name holds words of a
    // network failure, a blank and a letter that is not ASCII, none of which the lines read.
    QTest::addColumn<QString>("folder");

    struct Case
    {
        const char *name;
        const char *target;
        const char *entry;
        bool entryIsFile;
        bool fails;
        const char *english;
        const char *chinese;
        const char *folder;
    };
    const Case cases[] = {
        {"KiCad footprint folder", "kicad", "Lib.pretty", true, true,
         "%1 is taken by an entry of another kind", "%1 已被另一种类型的条目占用",
         "work-timeout é"},
        {"KiCad symbol library", "kicad", "Lib.kicad_sym", false, true,
         "Cannot open the existing symbol library for reading: %1 (file to open is a directory)",
         "无法打开现有的符号库以读取：%1（要打开的文件是一个目录）", "proxy ü"},
        {"LibrePCB library", "librepcb", "Lib.lplib", true, true,
         "%1 is taken by an entry of another kind", "%1 已被另一种类型的条目占用",
         "SSL-TLS-certificate ö"},
        {"Horizon pool", "horizon", "Lib.pool", true, true,
         "%1 is taken by an entry of another kind", "%1 已被另一种类型的条目占用",
         "Connection-refused ñ"},
        // A library of a format that cannot be merged replaces what stands there, kept aside.
        {"Altium footprint library", "altium", "Lib.PcbLib", false, false,
         "Replaced the existing library %1 (this format cannot be merged)",
         "已替换现有的库 %1（此格式无法合并）", "timed-out-proxy å"},
    };
    for (const Case &c : cases) {
        const QString folder = QString::fromUtf8(c.folder);
        QTest::addRow("%s, en", c.name)
            << c.target << c.entry << c.entryIsFile << "en" << c.fails << c.english << folder;
        QTest::addRow("%s, zh_CN", c.name)
            << c.target << c.entry << c.entryIsFile << "zh_CN" << c.fails << c.chinese << folder;
    }
    QTest::addRow("KiCad footprint folder, default language")
        << "kicad"
        << "Lib.pretty" << true << QString() << true << cases[0].chinese << "proxy";
}

void TestConsoleFailureTexts::entryInTheWayIsToldInTheLanguage()
{
    QFETCH(QString, target);
    QFETCH(QString, entry);
    QFETCH(bool, entryIsFile);
    QFETCH(QString, language);
    QFETCH(bool, fails);
    QFETCH(QString, said);
    QFETCH(QString, folder);

    const QString output = m_root.filePath(folder + QLatin1Char('/') +
                                           QStringLiteral("out-%1")
                                               .arg(QTest::currentDataTag())
                                               .replace(QLatin1Char(' '), QLatin1Char('-'))
                                               .remove(QLatin1Char(',')));
    QVERIFY(QDir().mkpath(output));
    const QString inTheWay = output + QLatin1Char('/') + entry;
    if (entryIsFile) {
        QVERIFY(writeFile(inTheWay, "not a library\n"));
    } else {
        QVERIFY(QDir().mkpath(inTheWay));
        QVERIFY(writeFile(inTheWay + QStringLiteral("/kept.txt"), "kept\n"));
    }

    QStringList arguments{"convert",
                          "component",
                          "-c",
                          kPart,
                          "-o",
                          output,
                          "--lib-name",
                          kLibrary,
                          "--cache-dir",
                          m_cache,
                          "--target-format",
                          target};
    if (!language.isEmpty())
        arguments << QStringLiteral("--language") << language;
    const ChildRun converted =
        runCorvane(arguments, m_root.filePath(QStringLiteral("home-%1").arg(target)));
    QVERIFY2(converted.finished && converted.exitStatus == QProcess::NormalExit,
             converted.standardError);
    // The failed parts are named on the error output.
    const QString shown = converterLines(converted.standardOutput) + QLatin1Char('\n') +
                          converterLines(converted.standardError);
    const QString spoken = language.isEmpty() ? QStringLiteral("zh_CN") : language;

    // The line that tells it, naming the entry.
    const QString told = said.arg(QDir::toNativeSeparators(inTheWay));
    const QMap<QString, QString> failed = failedLines(shown);
    if (fails) {
        QVERIFY2(failed.contains(kPart), qPrintable(shown));
        QVERIFY2(failed.value(kPart).contains(told), qPrintable(failed.value(kPart)));
    } else {
        QVERIFY2(failed.isEmpty(), qPrintable(shown));
        QVERIFY2(shown.contains(told), qPrintable(shown));
    }
    // Nothing of it, nor of the other lines the run gives about the part and its libraries, in
    // the other language.
    QStringList lines = failed.values();
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
        if (line.contains(output))
            lines << line;
    }
    QVERIFY(!lines.isEmpty());
    for (const QString &line : std::as_const(lines)) {
        const QStringList other = otherLanguageWordsOf(line, spoken);
        QVERIFY2(other.isEmpty(), qPrintable(line + QStringLiteral(" | ") + other.join(u' ')));
    }
    // No line is a network failure for the words its paths hold: the run reached no network.
    QVERIFY2(!shown.contains(QLatin1String("Network error")) &&
                 !shown.contains(QStringLiteral("网络错误")),
             qPrintable(shown));
    // What stood in the way is still there: a failed part changed nothing; a replaced library
    // keeps it aside.
    if (fails)
        QCOMPARE(QFileInfo(inTheWay).isFile(), entryIsFile);
}

void TestConsoleFailureTexts::linkOnTheWayIsRefusedInTheLanguage_data()
{
    QTest::addColumn<QString>("link");     // below the output folder
    QTest::addColumn<QString>("target");   // below the test's folder: a library, or a folder
    QTest::addColumn<QString>("refused");  // the path the refusal names, below the output folder
    QTest::addColumn<QString>("language"); // empty: the default language
    QTest::addColumn<QString>("said");     // %1: the refused path

    const QString english =
        QStringLiteral("Refusing to write: symbolic link on the way to the final path: %1");
    const QString chinese = QStringLiteral("拒绝写入：通往最终路径的途中有符号链接：%1");
    const QString model = QStringLiteral("Lib.3dmodels/SOT-223-4P_L6.5-W3.5-H1.6-LS7.0-P2.30.wrl");
    for (const auto &[language, said] :
         {std::pair{QStringLiteral("en"), english}, std::pair{QStringLiteral("zh_CN"), chinese},
          std::pair{QString(), chinese}}) {
        const QString tag = language.isEmpty() ? QStringLiteral("default") : language;
        // The symbol library itself a link to a library elsewhere.
        QTest::addRow("symbol library, %s", qPrintable(tag)) << "Lib.kicad_sym"
                                                             << "elsewhere.kicad_sym"
                                                             << "Lib.kicad_sym" << language << said;
        // A folder on the way a link: the 3D models' folder, to a folder elsewhere.
        QTest::addRow("3D model folder, %s", qPrintable(tag))
            << "Lib.3dmodels"
            << "elsewhere-models" << model << language << said;
    }
}

// A library whose path holds a link (made by someone else: a run never makes one) is never
// written through: the part fails with the commit's refusal, said in the run's language with
// the path it names, and what the link points to is left as it was.
void TestConsoleFailureTexts::linkOnTheWayIsRefusedInTheLanguage()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, refused);
    QFETCH(QString, language);
    QFETCH(QString, said);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString output = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output));
    const QString pointed = work.filePath(target);
    const QByteArray library = "(kicad_symbol_lib (version 20211014) (generator elsewhere)\n)\n";
    if (target.endsWith(QLatin1String(".kicad_sym")))
        QVERIFY(writeFile(pointed, library));
    else
        QVERIFY(QDir().mkpath(pointed));
    QVERIFY(QFile::link(pointed, output + QLatin1Char('/') + link));

    QStringList arguments{"convert",     "component",   "-c",         kModelPart,
                          "-o",          output,        "--lib-name", kLibrary,
                          "--cache-dir", m_sampleCache, "--3d-model"};
    if (!language.isEmpty())
        arguments << QStringLiteral("--language") << language;
    const ChildRun run = runCorvane(arguments, m_root.filePath(QStringLiteral("home-links")));
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.standardError);
    QCOMPARE(run.exitCode, 1);
    const QString line =
        failedLines(QString::fromUtf8(run.standardOutput + run.standardError)).value(kModelPart);
    QVERIFY2(line.contains(said.arg(QDir::toNativeSeparators(output + QLatin1Char('/') + refused))),
             qPrintable(line));
    const QString spoken = language.isEmpty() ? QStringLiteral("zh_CN") : language;
    const QStringList other = otherLanguageWordsOf(line, spoken);
    QVERIFY2(other.isEmpty(), qPrintable(line + QStringLiteral(" | ") + other.join(u' ')));
    // What the link points to is as it was.
    if (target.endsWith(QLatin1String(".kicad_sym")))
        QCOMPARE(readFile(pointed), library);
    else
        QCOMPARE(QDir(pointed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
}

void TestConsoleFailureTexts::poolRegistrationFailureIsToldInTheLanguage_data()
{
    QTest::addColumn<QString>("language"); // empty: the default language
    QTest::addColumn<QString>("said");     // the start of the reason, the tool's words after it

    const QString chinese = QStringLiteral(
        "Horizon Pool 已生成，但官方注册失败：Horizon: 官方 PoolManager 注册 失败：");
    QTest::addRow("en") << "en"
                        << "The Horizon pool was made, but registering it failed: Horizon: "
                           "PoolManager registration of Horizon failed: ";
    QTest::addRow("zh_CN") << "zh_CN" << chinese;
    QTest::addRow("default") << QString() << chinese;
}

// Horizon's registration of a pool fails with its own reason of several lines (a traceback):
// the part's line says so in the run's language, the tool's words after it as they are.
void TestConsoleFailureTexts::poolRegistrationFailureIsToldInTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, said);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString tool = work.filePath(QStringLiteral("python"));
    QVERIFY(writeScript(tool, kFailingRegistration));
    const QByteArray before = qgetenv("CORVANE_HORIZON_PYTHON");
    const bool wasSet = qEnvironmentVariableIsSet("CORVANE_HORIZON_PYTHON");
    qputenv("CORVANE_HORIZON_PYTHON", tool.toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("CORVANE_HORIZON_PYTHON", before);
        else
            qunsetenv("CORVANE_HORIZON_PYTHON");
    });

    const QString output = work.filePath(QStringLiteral("out"));
    QStringList arguments{"convert",
                          "component",
                          "-c",
                          kPart,
                          "-o",
                          output,
                          "--lib-name",
                          kLibrary,
                          "--cache-dir",
                          m_cache,
                          "--target-format",
                          "horizon"};
    if (!language.isEmpty())
        arguments << QStringLiteral("--language") << language;
    const ChildRun run = runCorvane(arguments, m_root.filePath(QStringLiteral("home-horizon")));
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.standardError);

    const QStringList lines = partLines(run, kPart);
    const QStringList told = lines.filter(said);
    QVERIFY2(!told.isEmpty(), qPrintable(lines.join(u'\n')));
    // The tool's own words come after the reason, and are its own; all before them is in the
    // run's language.
    const QString line = told.first();
    const qsizetype tools = line.indexOf(QLatin1String("Traceback"));
    QVERIFY2(tools > line.indexOf(said), qPrintable(line));
    QVERIFY2(line.contains(QLatin1String("already registered at another path")), qPrintable(line));
    const QString spoken = language.isEmpty() ? QStringLiteral("zh_CN") : language;
    // PoolManager is the name of Horizon's tool, no word of either language.
    const QStringList other =
        otherLanguageWordsOf(line.left(tools).remove(QStringLiteral("PoolManager")), spoken);
    QVERIFY2(other.isEmpty(), qPrintable(line + QStringLiteral(" | ") + other.join(u' ')));
}

void TestConsoleFailureTexts::modelNotHadIsToldInTheLanguage_data()
{
    QTest::addColumn<int>("status"); // 0: a broken gzip body
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("said"); // the reason after the model's format, %1 the status

    const struct
    {
        const char *name;
        int status;
        const char *english;
        const char *chinese;
    } answers[] = {
        {"HTTP 403", 403,
         "HTTP %1: Access forbidden; the server refused the request and may be limiting "
         "requests, try again later (",
         "服务器回答 HTTP %1：访问被禁止：服务器拒绝了请求，可能是在限制请求的次数，请稍后再试（"},
        {"HTTP 404", 404, "the server has no such 3D model, HTTP status %1",
         "服务器上没有这个 3D 模型，HTTP 状态码 %1"},
        {"HTTP 401", 401, "HTTP %1: ", "服务器回答 HTTP %1："},
        // Tried again before it is given up.
        {"HTTP 503", 503, "HTTP %1: ", "服务器回答 HTTP %1："},
        {"broken gzip", 0, "The server's gzip-compressed answer could not be decompressed",
         "无法解压服务器以 gzip 压缩的回答"},
    };
    for (const auto &answer : answers) {
        QTest::addRow("%s, en", answer.name)
            << answer.status << "en" << QString::fromUtf8(answer.english);
        QTest::addRow("%s, zh_CN", answer.name)
            << answer.status << "zh_CN" << QString::fromUtf8(answer.chinese);
    }
}

// A part whose 3D model the server will not give (refused, not there, broken) is converted,
// and the console's warning for each of its model's formats says why in the run's language:
// the server's status and the network's reason as the part's data would have them; only Qt's
// words for the failed transfer are kept as they are.
void TestConsoleFailureTexts::modelNotHadIsToldInTheLanguage()
{
    QFETCH(int, status);
    QFETCH(QString, language);
    QFETCH(QString, said);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString cache = work.filePath(QStringLiteral("cache"));
    ProgramRun copy;
    copy.program = QStringLiteral("cp");
    copy.arguments = {QStringLiteral("-a"), m_cache, cache};
    QCOMPARE(runProgram(copy).exitCode, 0);
    ChildOptions options;
    options.timeoutMs = 300000;
    options.environment = {{"MODEL_STATUS", QString::number(status)},
                           {"MODEL_LANGUAGE", language},
                           {"MODEL_CACHE", cache},
                           {"MODEL_OUTPUT", work.filePath(QStringLiteral("out"))}};
    const ChildRun run = runChildScenario(QStringLiteral("modelAnswered"), options);
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());

    const QStringList warnings =
        converterLines(run.standardOutput)
            .split(QLatin1Char('\n'))
            .filter(QRegularExpression(QStringLiteral("^(警告|Warning).*") + kModelUuid));
    QVERIFY2(!warnings.isEmpty(), run.standardOutput.constData());
    const QString told = said.contains(QLatin1String("%1")) ? said.arg(status) : said;
    static const QRegularExpression qtWords(
        QStringLiteral("Error transferring https://\\S+ - server replied: [A-Za-z ]*[A-Za-z]|"
                       "Host requires authentication|\\b[0-9a-f]{32}\\b|"
                       "\\b(?:OBJ|STEP|HTTP|3D|C2040|gzip)\\b"));
    for (const QString &warning : warnings) {
        QVERIFY2(warning.contains(told), qPrintable(warning));
        const QStringList other = otherLanguageWordsOf(QString(warning).remove(qtWords), language);
        QVERIFY2(other.isEmpty(), qPrintable(warning + QStringLiteral(" | ") + other.join(u' ')));
    }
}

CORVANE_TEST_CHILD_SCENARIOS(convertWithTheModelAnswered)

CORVANE_TEST_GUILESS_MAIN(TestConsoleFailureTexts)

#include "tst_ConsoleFailureTexts.moc"
