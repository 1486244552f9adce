#include "cli/CommandLineParser.h"
#include "support/CommandLineArguments.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace Corvane;

using Arguments = Corvane::Test::CommandLineArguments;

class TestCommandLineParser : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void parseAndSubcommand_data();
    void parseAndSubcommand();
    void rejectedLineStillShowsConsoleIntent_data();
    void rejectedLineStillShowsConsoleIntent();
    void validation_data();
    void validation();
    void accessorsDefaults();
    void accessorsGiven();
    void cacheSizeValue_data();
    void cacheSizeValue();
    void usageTextLayout();
    void englishCatalogue();

private:
    std::unique_ptr<QTranslator> m_translator;
};

void TestCommandLineParser::cleanup()
{
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
}

void TestCommandLineParser::parseAndSubcommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<bool>("cliMode");
    QTest::addColumn<int>("subcommand");

    QTest::addRow("no arguments") << QStringList() << true << false << 0;
    QTest::addRow("bom") << QStringList{"convert", "bom", "-i", "a.csv", "-o", "out"} << true
                         << true << 1;
    QTest::addRow("component") << QStringList{"convert", "component", "-c", "C2040", "-o", "o"}
                               << true << true << 2;
    QTest::addRow("batch") << QStringList{"convert", "batch"} << true << true << 3;
    QTest::addRow("upper case words")
        << QStringList{"CONVERT", "Bom", "-i", "a", "-o", "b"} << true << true << 1;
    QTest::addRow("convert last") << QStringList{"-o", "x", "convert"} << true << true << 0;
    QTest::addRow("convert list") << QStringList{"convert", "list"} << true << true << 0;
    QTest::addRow("option before convert")
        << QStringList{"--debug", "convert", "batch"} << true << true << 3;
    // The first argument that reads convert wins, even an option's value.
    QTest::addRow("convert as option value")
        << QStringList{"--lib-name", "convert", "bom", "-o", "x"} << true << true << 1;
    QTest::addRow("convert value, later convert ignored")
        << QStringList{"--lib-name", "convert", "-o", "x", "convert", "bom"} << true << true << 0;
    QTest::addRow("unknown option") << QStringList{"--outptu", "x"} << false << false << 0;
    QTest::addRow("unknown option with convert")
        << QStringList{"convert", "bom", "--outptu", "x"} << false << false << 0;
    QTest::addRow("missing value") << QStringList{"convert", "bom", "-o"} << false << false << 0;
    QTest::addRow("value given to a flag") << QStringList{"--symbol=yes"} << false << false << 0;
}

void TestCommandLineParser::parseAndSubcommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, parsed);
    QFETCH(bool, cliMode);
    QFETCH(int, subcommand);

    Arguments args(arguments);
    CommandLineParser &parser = args.parser();
    QCOMPARE(parser.parse(), parsed);
    QCOMPARE(parser.isCliMode(), cliMode);
    QCOMPARE(parser.subcommand(), subcommand);
    QCOMPARE(parser.hasSubcommand(), subcommand != 0);
    QCOMPARE(parser.parseErrorText().isEmpty(), parsed);
    if (parsed) {
        QVERIFY(parser.exportSymbol());
        QVERIFY(parser.exportFootprint());
    }
}

void TestCommandLineParser::rejectedLineStillShowsConsoleIntent_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<bool>("completion");

    QTest::addRow("typo in bom") << QStringList{"convert", "bom", "--outptu", "x"} << true << false;
    QTest::addRow("typo alone") << QStringList{"--outptu", "x"} << false << false;
    QTest::addRow("completion without value") << QStringList{"--completion"} << false << true;
    QTest::addRow("complete with typo")
        << QStringList{"--complete=lcsc-id", "--bogus"} << false << true;
    QTest::addRow("after double dash")
        << QStringList{"--bogus", "--", "--completion"} << false << false;
}

void TestCommandLineParser::rejectedLineStillShowsConsoleIntent()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, convert);
    QFETCH(bool, completion);

    Arguments args(arguments);
    CommandLineParser &parser = args.parser();
    QVERIFY(!parser.parse());
    QCOMPARE(parser.mentionsConvert(), convert);
    QCOMPARE(parser.mentionsCompletion(), completion);
    QVERIFY(!parser.isCompletionRequested());
    QVERIFY(!parser.isCompleteRequested());
    QVERIFY(!parser.isCliMode());
    QVERIFY(!parser.parseErrorText().isEmpty());
}

void TestCommandLineParser::validation_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errors");

    const QString levels = QStringLiteral("trace, debug, info, warn, error, fatal");
    QTest::addRow("graphical defaults") << QStringList() << QString();
    QTest::addRow("two bad values in order")
        << QStringList{"--theme", "Blue", "--log-level", "LOUD"}
        << QStringLiteral(
               "无效的日志级别: loud（有效值: %1）\n无效的主题设置: blue（有效值: dark, light）")
               .arg(levels);
    QTest::addRow("language case matters")
        << QStringList{"--language", "EN"}
        << QStringLiteral("无效的语言设置: EN（有效值: zh_CN, en）");
    QTest::addRow("other cases pass")
        << QStringList{"--theme", "LIGHT", "--log-level", "DEBUG", "--language", "en"} << QString();
    QTest::addRow("blank cache dir")
        << QStringList{"--cache-dir", "   "} << QStringLiteral("缓存目录不能为空");
    QTest::addRow("cache size 0") << QStringList{"--cache-size-mb", "0"}
                                  << QStringLiteral("磁盘缓存大小必须是大于 0 的整数（单位: MB）");
    QTest::addRow("cache size -3") << QStringList{"--cache-size-mb", "-3"}
                                   << QStringLiteral("磁盘缓存大小必须是大于 0 的整数（单位: MB）");
    QTest::addRow("cache size abc")
        << QStringList{"--cache-size-mb", "abc"}
        << QStringLiteral("磁盘缓存大小必须是大于 0 的整数（单位: MB）");
    QTest::addRow("conversion checks skipped without subcommand")
        << QStringList{"--3d-model-format", "obj", "--target-format", "altum"} << QString();
    QTest::addRow("convert without subcommand") << QStringList{"convert"} << QString();
    QTest::addRow("component ok") << QStringList{"convert", "component", "-c", "C2040", "-o", "out"}
                                  << QString();
    QTest::addRow("bom without anything")
        << QStringList{"convert", "bom"}
        << QStringLiteral(
               "CLI 模式必须指定输出目录 (-o/--output)\nBOM 表转换必须指定输入文件 (-i/--input)");
    QTest::addRow("component without id")
        << QStringList{"convert", "component", "-o", "x"}
        << QStringLiteral("单个元器件转换必须指定 LCSC 编号 (-c/--component)");
    QTest::addRow("batch without input") << QStringList{"convert", "batch", "-o", "x"}
                                         << QStringLiteral("批量转换必须指定输入文件 (-i/--input)");
    QTest::addRow("every conversion check in order")
        << QStringList{"convert",         "bom",   "--3d-model-format", "OBJ",
                       "--3d-path-mode",  "Weird", "--target-format",   "Altum",
                       "--cache-size-mb", "x"}
        << QStringLiteral("磁盘缓存大小必须是大于 0 的整数（单位: MB）\n"
                          "无效的 3D 模型格式: obj（有效值: wrl, step, both）\n"
                          "无效的 3D 模型路径模式: weird（有效值: relative, absolute）\n"
                          "无效的目标格式: altum（有效值: kicad, altium, xpedition, allegro, "
                          "pads, eagle, pcad, cadstar, orcad, librepcb, horizon）\n"
                          "CLI 模式必须指定输出目录 (-o/--output)\n"
                          "BOM 表转换必须指定输入文件 (-i/--input)");
    // An option of one value given twice would keep the last value in silence.
    QTest::addRow("input twice") << QStringList{"convert", "batch", "-i", "A.txt",
                                                "-i",      "B.txt", "-o", "out"}
                                 << QStringLiteral("选项 -i/--input 只能给出一次（给出了 2 次）");
    QTest::addRow("component short and long")
        << QStringList{"convert", "component", "-c", "C2040", "--component", "C8545", "-o", "o"}
        << QStringLiteral("选项 -c/--component 只能给出一次（给出了 2 次）");
    QTest::addRow("output three times, library name twice")
        << QStringList{"convert", "component",  "-c", "C2040",      "-o", "a", "--output=b", "-o",
                       "c",       "--lib-name", "A",  "--lib-name", "B"}
        << QStringLiteral("选项 -o/--output 只能给出一次（给出了 3 次）\n"
                          "选项 --lib-name 只能给出一次（给出了 2 次）");
    QTest::addRow("global options twice, also without subcommand")
        << QStringList{"--config",    "a.json", "--log-file", "a.log", "--config",    "b.json",
                       "--cache-dir", "x",      "--log-file", "b.log", "--cache-dir", "y"}
        << QStringLiteral("选项 --log-file 只能给出一次（给出了 2 次）\n"
                          "选项 --config 只能给出一次（给出了 2 次）\n"
                          "选项 --cache-dir 只能给出一次（给出了 2 次）");
    QTest::addRow("completion twice")
        << QStringList{"--completion", "bash", "--completion", "zsh"}
        << QStringLiteral("选项 --completion 只能给出一次（给出了 2 次）");
    QTest::addRow("flags may repeat")
        << QStringList{"convert", "batch", "-i", "l.txt",      "-o",
                       "o",       "-q",    "-q", "--3d-model", "--3d-model"}
        << QString();
    QTest::addRow("empty output") << QStringList{"convert", "bom", "-i", "a.csv", "-o", ""}
                                  << QStringLiteral("输出目录不能为空");
    QTest::addRow("blank output") << QStringList{"convert", "component", "-c", "C2040",
                                                 "--output=  "}
                                  << QStringLiteral("输出目录不能为空");
    QTest::addRow("unknown completion shell")
        << QStringList{"--completion", "tcsh"}
        << QStringLiteral("无效的补全 Shell: tcsh（有效值: bash, zsh, fish）");
    QTest::addRow("empty completion shell")
        << QStringList{"--completion="}
        << QStringLiteral("无效的补全 Shell: （有效值: bash, zsh, fish）");
    QTest::addRow("completion shell in capitals")
        << QStringList{"--completion", "ZSH"} << QString();
    // One rule for the characters no library name may hold: control and bidirectional ones.
    const auto libName = [](const QString &name) {
        return QStringList{"convert", "component", "-c", "C2040", "-o", "out", "--lib-name", name};
    };
    const auto refusedName = [](const QString &shown, const QString &characters) {
        return QStringLiteral("库名称 %1 中有控制字符或双向文本控制字符 (%2)，不能用作文件名")
            .arg(shown, characters);
    };
    QTest::addRow("library name with right-to-left override")
        << libName(QStringLiteral("abc\u202Etxt.exe"))
        << refusedName(QStringLiteral("abc\\u202Etxt.exe"), QStringLiteral("U+202E"));
    QTest::addRow("library name with C1 and C0, each named once")
        << libName(QStringLiteral("a\u009Bb\u0001c\u009Bd"))
        << refusedName(QStringLiteral("a\\u009Bb\\u0001c\\u009Bd"),
                       QStringLiteral("U+009B, U+0001"));
    QTest::addRow("library name with marks and isolates")
        << libName(QStringLiteral("\u200Ea\u200F\u2066b\u2069\u202A"))
        << refusedName(QStringLiteral("\\u200Ea\\u200F\\u2066b\\u2069\\u202A"),
                       QStringLiteral("U+200E, U+200F, U+2066, U+2069, U+202A"));
    QTest::addRow("library name of CJK, spaces and a slash passes")
        << libName(QStringLiteral("我的 库/v2")) << QString();
    QTest::addRow("every target name accepted in any case")
        << QStringList{"convert", "batch", "-i", "l.txt", "-o", "o", "--target-format", "LibrePCB"}
        << QString();
}

void TestCommandLineParser::validation()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, errors);

    Arguments args(arguments);
    CommandLineParser &parser = args.parser();
    QVERIFY(parser.parse());
    QCOMPARE(parser.validationError(), errors);
    QCOMPARE(parser.isValid(), errors.isEmpty());
}

void TestCommandLineParser::accessorsDefaults()
{
    Arguments args({});
    CommandLineParser &parser = args.parser();
    QVERIFY(parser.parse());
    QCOMPARE(parser.logLevel(), QStringLiteral("info"));
    QCOMPARE(parser.language(), QStringLiteral("zh_CN"));
    QCOMPARE(parser.theme(), QStringLiteral("dark"));
    QVERIFY(!parser.hasTheme());
    QCOMPARE(parser.libraryName(), QStringLiteral("Corvane"));
    QCOMPARE(parser.model3DFormat(), QStringLiteral("wrl"));
    QCOMPARE(parser.model3DPathMode(), QStringLiteral("relative"));
    QCOMPARE(parser.targetFormat(), QStringLiteral("kicad"));
    QVERIFY(parser.overwriteExistingFiles());
    QVERIFY(!parser.isDebugMode());
    QVERIFY(!parser.hasCacheDir());
    QVERIFY(!parser.hasCacheSizeMb());
    QVERIFY(!parser.isCompletionRequested());
    QVERIFY(!parser.isCompleteRequested());
    QVERIFY(parser.exportSymbol());
    QVERIFY(parser.exportFootprint());
    QVERIFY(!parser.export3DModel());
    QCOMPARE(CommandLineParser::targetFormatNames().size(), 11);
}

void TestCommandLineParser::accessorsGiven()
{
    Arguments args({"convert",
                    "component",
                    "-dq",
                    "-c",
                    "c2040",
                    "-o",
                    "out",
                    "--lib-name",
                    "Mine",
                    "--3d-model",
                    "--3d-model-format",
                    "STEP",
                    "--3d-path-mode",
                    "ABSOLUTE",
                    "--no-overwrite",
                    "--symbol",
                    "--footprint",
                    "--datasheet",
                    "--preview",
                    "--progress",
                    "--weak-network",
                    "--update-mode",
                    "--symbol-description",
                    "Sym",
                    "--footprint-description",
                    "Fp",
                    "--target-format",
                    "Horizon",
                    "--log-file",
                    "/tmp/x.log",
                    "--config",
                    "c.json",
                    "--portable",
                    "--sync-logging",
                    "--cache-dir",
                    "/tmp/c",
                    "--cache-size-mb",
                    "64",
                    "--theme",
                    "Light",
                    "--log-level",
                    "WARN",
                    "--completion",
                    "ZSH",
                    "--complete",
                    "LCSC-ID",
                    "-i",
                    "in.csv"});
    CommandLineParser &parser = args.parser();
    QVERIFY(parser.parse());
    QVERIFY(parser.isDebugMode());
    QVERIFY(parser.isQuiet());
    QCOMPARE(parser.componentId(), QStringLiteral("c2040"));
    QCOMPARE(parser.outputDir(), QStringLiteral("out"));
    QCOMPARE(parser.inputPath(), QStringLiteral("in.csv"));
    QCOMPARE(parser.libraryName(), QStringLiteral("Mine"));
    QVERIFY(parser.export3DModel());
    QCOMPARE(parser.model3DFormat(), QStringLiteral("step"));
    QCOMPARE(parser.model3DPathMode(), QStringLiteral("absolute"));
    QVERIFY(!parser.overwriteExistingFiles());
    QVERIFY(parser.exportDatasheet());
    QVERIFY(parser.exportPreview());
    QVERIFY(parser.showProgress());
    QVERIFY(parser.isWeakNetwork());
    QVERIFY(parser.isUpdateMode());
    QCOMPARE(parser.symbolDescription(), QStringLiteral("Sym"));
    QCOMPARE(parser.footprintDescription(), QStringLiteral("Fp"));
    QCOMPARE(parser.targetFormat(), QStringLiteral("horizon"));
    QCOMPARE(parser.logFilePath(), QStringLiteral("/tmp/x.log"));
    QCOMPARE(parser.configPath(), QStringLiteral("c.json"));
    QVERIFY(parser.isPortable());
    QVERIFY(parser.isSyncLogging());
    QCOMPARE(parser.cacheDir(), QStringLiteral("/tmp/c"));
    QCOMPARE(parser.cacheSizeMb(), 64);
    QVERIFY(parser.hasTheme());
    QCOMPARE(parser.theme(), QStringLiteral("light"));
    QCOMPARE(parser.logLevel(), QStringLiteral("warn"));
    QVERIFY(parser.isCompletionRequested());
    QCOMPARE(parser.completionShell(), QStringLiteral("zsh"));
    QVERIFY(parser.isCompleteRequested());
    QCOMPARE(parser.completeType(), QStringLiteral("lcsc-id"));
    QVERIFY(parser.isValid());
}

void TestCommandLineParser::cacheSizeValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("megabytes");
    QTest::addRow("decimal") << QStringLiteral("512") << 512;
    QTest::addRow("not a number") << QStringLiteral("abc") << 0;
    QTest::addRow("hexadecimal is no decimal") << QStringLiteral("0x20") << 0;
    QTest::addRow("negative") << QStringLiteral("-3") << -3;
}

void TestCommandLineParser::cacheSizeValue()
{
    QFETCH(QString, value);
    QFETCH(int, megabytes);
    Arguments args({"--cache-size-mb", value});
    QVERIFY(args.parser().parse());
    QCOMPARE(args.parser().cacheSizeMb(), megabytes);
}

void TestCommandLineParser::usageTextLayout()
{
    Arguments args({});
    QVERIFY(args.parser().parse());
    const QString text = args.parser().cliHelpText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVERIFY(text.endsWith(QStringLiteral("--3d-model\n")));
    QCOMPARE(lines.at(0), QStringLiteral("Corvane CLI 模式"));
    QCOMPARE(lines.at(1), QString());
    QCOMPARE(lines.at(3), QStringLiteral("  corvane convert <子命令> [选项]"));
    // 20 options, each on a line of its own, descriptions in column 27 but for the two
    // description options.
    int optionLines = 0;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("  -")))
            continue;
        ++optionLines;
        if (line.contains(QLatin1String("-description")))
            continue;
        QVERIFY2(line.at(25) == QLatin1Char(' ') && line.at(26) != QLatin1Char(' '),
                 qPrintable(line));
    }
    QCOMPARE(optionLines, 20);
    QVERIFY(text.contains(QStringLiteral("\n  --symbol-description <t> 符号库描述文本\n")));
    QVERIFY(text.contains(QStringLiteral("\n  --footprint-description <t> 封装库描述文本\n\n")));
    // Only the help text lists the options the usage leaves out.
    for (const char *name : {"--target-format", "--completion", "--complete", "--log-level"}) {
        QVERIFY(!text.contains(QLatin1String(name)));
        QVERIFY(args.parser().helpText().contains(QLatin1String(name)));
    }
}

void TestCommandLineParser::englishCatalogue()
{
    m_translator = std::make_unique<QTranslator>();
    QVERIFY(m_translator->load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QCoreApplication::installTranslator(m_translator.get());

    Arguments args({"convert", "bom", "--theme", "Blue", "--target-format", "altum"});
    QVERIFY(args.parser().parse());
    QCOMPARE(args.parser().validationError(),
             QStringLiteral("Invalid theme setting: blue (valid values: dark, light)\n"
                            "Invalid target format: altum (valid values: kicad, altium, "
                            "xpedition, allegro, pads, eagle, pcad, cadstar, orcad, librepcb, "
                            "horizon)\n"
                            "CLI mode requires an output directory (-o/--output)\n"
                            "BOM conversion requires an input file (-i/--input)"));
    Arguments refused({"convert", "batch", "-i", "a", "-i", "b", "-o", "", "--completion", "tcsh",
                       "--lib-name", QStringLiteral("x\u202E")});
    QVERIFY(refused.parser().parse());
    QCOMPARE(refused.parser().validationError(),
             QStringLiteral("Option -i/--input can be given only once (it was given 2 times)\n"
                            "Invalid completion shell: tcsh (valid values: bash, zsh, fish)\n"
                            "Output directory cannot be empty\n"
                            "Library name x\\u202E holds control or bidirectional formatting "
                            "characters (U+202E), which cannot be part of a file name"));
    const QString usage = args.parser().cliHelpText();
    QVERIFY(usage.startsWith(QStringLiteral("Corvane CLI Mode\n\nUsage:\n  corvane convert "
                                            "<subcommand> [options]\n\n")));
    QVERIFY(usage.contains(
        QStringLiteral("  -o, --output <path>     Output directory path (required)\n")));
    QVERIFY(!usage.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
}

CORVANE_TEST_GUILESS_MAIN(TestCommandLineParser)
#include "tst_CommandLineParser.moc"
