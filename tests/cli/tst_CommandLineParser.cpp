/*
 * Runs CommandLineParser on argument lists and compares what it reads, what it refuses and how it
 * words its messages, in Chinese and in English. A _data function fills the rows for the test
 * function of the same name, which builds an Arguments object, takes its parser and calls parse()
 * before asking for anything else. A line that parse() refuses is described by parseErrorText();
 * one it accepts is then judged by validationError(), where an empty text means valid. The Chinese
 * texts are those shown with no translator installed. The English tests install a catalogue held
 * in m_translator, and cleanup() takes it out again, so that the next row starts in Chinese.
 */
#include "cli/CommandLineParser.h"
#include "support/CommandLineArguments.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

#include <memory>
#include <utility>

using namespace Corvane;

using Arguments = Corvane::Test::CommandLineArguments;

// Qt Test finds the tests through the meta-object: each private slot is a test, except cleanup()
// and the slots ending in _data, which it pairs with the test of the same name. A renamed test
// therefore needs its _data slot renamed with it.
class TestCommandLineParser : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name after each test function and each data row, also after
    // one that failed.
    void cleanup();
    void parseAndSubcommand_data();
    void parseAndSubcommand();
    void parseErrors_data();
    void parseErrors();
    void unreadableArguments_data();
    void unreadableArguments();
    void textArgumentsKeptByteForByte();
    void validation_data();
    void validation();
    void accessorsDefaults();
    void accessorsGiven();
    void cacheSizeValue_data();
    void cacheSizeValue();
    void usageTextLayout();
    void englishCatalogue_data();
    void englishCatalogue();
    void englishUsage();

private:
    // Held by the class and not by the test function, because a failing QVERIFY or QCOMPARE
    // returns at once: the translator then still waits here for cleanup(). Null in the tests that
    // install none.
    std::unique_ptr<QTranslator> m_translator;
};

void TestCommandLineParser::cleanup()
{
    // Null after the tests that run in Chinese, where there is nothing to take out.
    if (m_translator) {
        // The application got a plain pointer and no ownership, so the translator is taken out
        // before the object is destroyed.
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
}

// Covers the first stage: whether the line can be read at all, and which command its positional
// words name. Whether the options suit that command is left to validation().
void TestCommandLineParser::parseAndSubcommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<bool>("cliMode");
    // 0 stands for no subcommand, 1 for bom, 2 for component and 3 for batch, as the rows below
    // pair them.
    QTest::addColumn<int>("subcommand");

    QTest::addRow("no arguments") << QStringList() << true << false << 0;
    QTest::addRow("bom") << QStringList{"convert", "bom", "-i", "a.csv", "-o", "out"} << true
                         << true << 1;
    QTest::addRow("component") << QStringList{"convert", "component", "-c", "C2040", "-o", "o"}
                               << true << true << 2;
    QTest::addRow("batch") << QStringList{"convert", "batch"} << true << true << 3;
    // The command words are matched whatever their case, so CONVERT and Bom give 1 just as convert
    // and bom do.
    QTest::addRow("upper case words")
        << QStringList{"CONVERT", "Bom", "-i", "a", "-o", "b"} << true << true << 1;
    // The word convert alone switches to CLI mode. With no word after it, or one that is no
    // subcommand such as list in the next row, the mode is on and the subcommand stays 0.
    QTest::addRow("convert last") << QStringList{"-o", "x", "convert"} << true << true << 0;
    QTest::addRow("convert list") << QStringList{"convert", "list"} << true << true << 0;
    // --debug takes no value, so convert is the first positional word and not something the option
    // consumes.
    QTest::addRow("option before convert")
        << QStringList{"--debug", "convert", "batch"} << true << true << 3;
    // An option's value is never the command: only a positional word is.
    QTest::addRow("convert as option value")
        << QStringList{"--lib-name", "convert", "bom", "-o", "x"} << true << false << 0;
    // The first convert is consumed as the library name and the second is positional, so the word
    // after that one, bom, gives 1.
    QTest::addRow("convert as option value, then the command")
        << QStringList{"--lib-name", "convert", "-o", "x", "convert", "bom"} << true << true << 1;
    // -o consumes out and --quiet consumes nothing, so Batch is the next positional word after
    // convert and gives 3.
    QTest::addRow("options between convert and its subcommand")
        << QStringList{"convert", "-o", "out", "--quiet", "Batch", "-i", "a"} << true << true << 3;
    // Reading passes over a positional word in front of convert. Such a word is refused later, in
    // validation, as its row with x before convert shows.
    QTest::addRow("a word before convert")
        << QStringList{"list.txt", "convert", "component"} << true << true << 2;
    // After -- every argument is a positional word, and convert and bom are still looked for among
    // them.
    QTest::addRow("command after the end of the options")
        << QStringList{"-o", "out", "--", "convert", "bom"} << true << true << 1;
    // Here -i is a plain word, so it neither lacks a value nor counts as an option, and the line
    // can be read.
    QTest::addRow("option-like words after the end of the options")
        << QStringList{"convert", "bom", "--", "-i"} << true << true << 1;
    // A line that cannot be read leaves CLI mode off and the subcommand at 0, even when it holds
    // convert bom as in the next row. A caller must not take either as a statement about what was
    // typed.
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
    // The flag and the number must agree in every row, the refused ones included.
    QCOMPARE(parser.hasSubcommand(), subcommand != 0);
    // The error text is empty exactly when parse() succeeded, so either one can be used to tell
    // the outcome.
    QCOMPARE(parser.parseErrorText().isEmpty(), parsed);
    // No row that can be read gives --symbol or --footprint, so both exports are on by default
    // here, with or without a conversion.
    if (parsed) {
        QVERIFY(parser.exportSymbol());
        QVERIFY(parser.exportFootprint());
    }
}

// Each row expects the whole text of parseErrorText(), one line for each error. The convert column
// stays apart from CLI mode, which is off for all these lines.
void TestCommandLineParser::parseErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("convert"); // the usage of the conversion is shown
    QTest::addColumn<QString>("error");

    // The unknown name is close enough to a known one, with two letters swapped, for a suggestion
    // to be added in brackets.
    QTest::addRow("typing slip in an option")
        << QStringList{"--verison"} << false
        << QStringLiteral("未知选项: --verison（是否要写 --version？）");
    // convert is true although the line was refused: mentionsConvert() still reports the word, so
    // the caller can pick the usage that fits.
    QTest::addRow("typing slip in a conversion")
        << QStringList{"convert", "bom", "--outptu", "x"} << true
        << QStringLiteral("未知选项: --outptu（是否要写 --output？）");
    // Errors come in the order of the arguments, and a name with nothing similar gets no
    // suggestion.
    QTest::addRow("two unknown options, nothing near them")
        << QStringList{"--bogus", "-x"} << false
        << QStringLiteral("未知选项: --bogus\n未知选项: -x");
    // -qz is read letter by letter as -q and -z. -q is known, so the message names just -z and not
    // the whole argument.
    QTest::addRow("unknown letter among short options")
        << QStringList{"convert", "batch", "-qz"} << true << QStringLiteral("未知选项: -z");
    QTest::addRow("missing value")
        << QStringList{"convert", "bom", "-o"} << true << QStringLiteral("选项 -o/--output 缺少值");
    // -di is -d, a flag, followed by -i, which takes a value and finds none. The message gives
    // both names of the option although the short one was typed.
    QTest::addRow("missing value after short options")
        << QStringList{"-di"} << false << QStringLiteral("选项 -i/--input 缺少值");
    // A missing shell is an error of reading. An empty one, --completion=, can be read and is
    // refused by validation instead.
    QTest::addRow("missing completion shell")
        << QStringList{"--completion"} << false << QStringLiteral("选项 --completion 缺少值");
    QTest::addRow("value given to a flag")
        << QStringList{"--symbol=yes"} << false
        << QStringLiteral("选项 --symbol 不接受值（给出了 --symbol=yes）");
    // Read letter by letter this would be several options. Since the letters together spell a long
    // option, one message about the dashes takes the place of one for each unknown letter.
    QTest::addRow("long option with one dash")
        << QStringList{"convert", "batch", "-quiet"} << true
        << QStringLiteral(
               "选项 -quiet 要写两个短横线: --quiet（单个短横线后的每个字母都是一个短选项）");
    QTest::addRow("control character in an unknown option")
        << QStringList{QStringLiteral("--a\u001B[2J")} << false
        << QStringLiteral("未知选项: --a\\u001B[2J");
    // This row and the next differ in where convert stands: after -- it is a positional word and
    // counts, while as the value of --lib-name it does not.
    QTest::addRow("convert after the end of the options")
        << QStringList{"--bogus", "--", "convert"} << true << QStringLiteral("未知选项: --bogus");
    QTest::addRow("convert as an option's value") << QStringList{"--bogus", "--lib-name", "convert"}
                                                  << false << QStringLiteral("未知选项: --bogus");
}

void TestCommandLineParser::parseErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, convert);
    QFETCH(QString, error);

    Arguments args(arguments);
    CommandLineParser &parser = args.parser();
    QVERIFY(!parser.parse());
    QCOMPARE(parser.parseErrorText(), error);
    QCOMPARE(parser.mentionsConvert(), convert);
    // A refused line makes no request of any kind, even where --completion stands in it without
    // its shell. The caller would otherwise act on half a line.
    QVERIFY(!parser.isCompletionRequested());
    QVERIFY(!parser.isCompleteRequested());
    QVERIFY(!parser.isCliMode());
}

void TestCommandLineParser::unreadableArguments_data()
{
    // Raw bytes, since a QStringList could not carry them: decoding to QString would already have
    // replaced or dropped the ones under test.
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");

    // Gives the message for an option's value as a pair, Chinese first and English second. The
    // English names the value before the option, hence %2 ahead of %1. The shown text is plain
    // ASCII with the bad bytes already written as escapes, so Latin-1 is enough for it.
    const auto ofOption = [](const char *option, const char *shown) {
        return std::pair{QStringLiteral("选项 %1 的值 %2 中有不是 UTF-8 文本的字节，无法按原样使用"
                                        "（请改用 UTF-8 编码的名称）")
                             .arg(QLatin1String(option), QLatin1String(shown)),
                         QStringLiteral("The value %2 of option %1 holds bytes that are not UTF-8 "
                                        "text and cannot be used as given (use a name encoded in "
                                        "UTF-8)")
                             .arg(QLatin1String(option), QLatin1String(shown))};
    };
    // The same pair for an argument named as a whole, with no option split off: a joined
    // --input=..., a word no option takes, or one after --.
    const auto ofArgument = [](const char *shown) {
        return std::pair{
            QStringLiteral("参数 %1 中有不是 UTF-8 文本的字节，无法按原样使用")
                .arg(QLatin1String(shown)),
            QStringLiteral("Argument %1 holds bytes that are not UTF-8 text and cannot be used as "
                           "given")
                .arg(QLatin1String(shown))};
    };
    // Adds one row and joins the messages with newlines, the form in which parseErrorText()
    // reports several errors, once for each language.
    const auto row = [](const char *name, const QList<QByteArray> &arguments,
                        const QList<std::pair<QString, QString>> &messages) {
        QStringList chinese;
        QStringList english;
        for (const auto &[zh, en] : messages) {
            chinese << zh;
            english << en;
        }
        // newRow() takes the name as it is, while addRow() would read it as a printf format.
        QTest::newRow(name) << arguments << chinese.join(u'\n') << english.join(u'\n');
    };

    // Once the first two dropped their last byte and converted with exit 0.
    row("byte at the end of the list and the folder",
        {"convert", "batch", "-i", "list.txt\xe9", "-o", "libs\xe9"},
        {ofOption("-i/--input", "list.txt\\xe9"), ofOption("-o/--output", "libs\\xe9")});
    // The literal is split because a hex escape runs on over every hex digit: in "\xe9bs" the b
    // would become part of the escape. The value passed is li, the byte E9, then bs.
    row("byte inside the folder",
        {"convert", "component", "-c", "C2040", "-o",
         "li\xe9"
         "bs"},
        {ofOption("-o/--output", "li\\xe9bs")});
    row("byte inside a library name",
        {"convert", "component", "-c", "C2040", "-o", "libs", "--lib-name",
         "My\xff"
         "Lib"},
        {ofOption("--lib-name", "My\\xffLib")});
    // E4 B8 are the first two bytes of a three-byte character. Both are shown, not just the place
    // where the third is missing.
    row("a character cut short at the end of a library name",
        {"convert", "component", "-c", "C2040", "-o", "libs", "--lib-name", "Lib\xe4\xb8"},
        {ofOption("--lib-name", "Lib\\xe4\\xb8")});
    row("a BOM path with a control character",
        {"convert", "bom", "-i", "bom\x1b\xe9.xlsx", "-o", "libs"},
        {ofOption("-i/--input", "bom\\u001B\\xe9.xlsx")});
    // C0 AF is a two-byte spelling of the slash, 2F, which UTF-8 forbids. It has to be refused and
    // not decoded to a slash, which would turn one file name into a folder and a file.
    row("an overlong slash in the log file",
        {"--log-file",
         "a\xc0\xaf"
         "b.log",
         "convert", "component", "-c", "C2040", "-o", "libs"},
        {ofOption("--log-file", "a\\xc0\\xafb.log")});
    // ED A0 80 would decode to U+D800, half of a surrogate pair. UTF-8 excludes these code points,
    // so all three bytes are reported.
    row("an encoded surrogate in the cache folder",
        {"--cache-dir", "cache\xed\xa0\x80", "convert", "component", "-c", "C2040", "-o", "o"},
        {ofOption("--cache-dir", "cache\\xed\\xa0\\x80")});
    // The option and its value are one argument here, so the message shows all of it instead of
    // naming -i/--input.
    row("a value joined to its option", {"convert", "batch", "--input=list\xe9.txt", "-o", "libs"},
        {ofArgument("--input=list\\xe9.txt")});
    row("a word no option takes", {"convert", "batch", "-i", "list.txt", "-o", "o", "x\xe9"},
        {ofArgument("x\\xe9")});
    row("after the end of the options", {"convert", "batch", "--", "\xe9"}, {ofArgument("\\xe9")});
}

// An argument whose bytes are no UTF-8 text names a file or library the program cannot name
// back: the line is refused with each such argument shown byte for byte, in either language.
void TestCommandLineParser::unreadableArguments()
{
    // The three columns are the raw arguments and the same messages in both languages, so each row
    // is read twice below.
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, chinese);
    QFETCH(QString, english);

    {
        // No translator is installed yet, so this parser answers in Chinese. The block ends it
        // before the second parser reads the same bytes.
        Arguments args(Arguments::Bytes{arguments});
        QVERIFY(!args.parser().parse());
        QCOMPARE(args.parser().parseErrorText(), chinese);
        // Each row holds convert, and that is still reported for the refused line, while the
        // subcommand next to it is not.
        QVERIFY(args.parser().mentionsConvert());
        QVERIFY(!args.parser().hasSubcommand());
    }
    // Installed before the second parser is built, so that its texts are looked up in the
    // catalogue whichever step makes them.
    m_translator = std::make_unique<QTranslator>();
    // If the catalogue cannot be loaded the test ends here with the translator not installed.
    // cleanup() copes with that, as removeTranslator() just returns false for one it does not
    // know.
    QVERIFY(m_translator->load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QCoreApplication::installTranslator(m_translator.get());
    Arguments args(Arguments::Bytes{arguments});
    QVERIFY(!args.parser().parse());
    QCOMPARE(args.parser().parseErrorText(), english);
}

// Text in UTF-8, whatever its script, a byte order mark or a replacement character among it,
// reaches the accessors as the characters that encode back to the very bytes given.
void TestCommandLineParser::textArgumentsKeptByteForByte()
{
    // EF BB BF is the byte order mark U+FEFF and EF BF BD is the replacement character U+FFFD.
    // Both are valid text here: the mark must not be stripped, and U+FFFD must not be taken as
    // proof that decoding failed.
    const QByteArray input("\xef\xbb\xbf"
                           "列表\xef\xbf\xbd.txt");
    // F0 9F 93 9A is one character, U+1F4DA, which a QString holds as two units. It must survive
    // the way there and back.
    const QByteArray output("libs/\xf0\x9f\x93\x9a");
    Arguments args(Arguments::Bytes{{"convert", "batch", "-i", input, "-o", output}});
    QVERIFY(args.parser().parse());
    QVERIFY(args.parser().isValid());
    // Compared as bytes, since a lost byte order mark would leave a name that looks the same but
    // means another file.
    QCOMPARE(QFile::encodeName(args.parser().inputPath()), input);
    QCOMPARE(QFile::encodeName(args.parser().outputDir()), output);
}

// Rows for lines that can be read, each with the full text expected from validationError(): one
// line for each error, or empty when the line is valid. The order of the lines is part of what is
// checked.
void TestCommandLineParser::validation_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errors");

    const QString levels = QStringLiteral("trace, debug, info, warn, error, fatal");
    QTest::addRow("graphical defaults") << QStringList() << QString();
    // The log level is reported first although the theme was typed first: the order is that of the
    // checks, not of the arguments. Blue and LOUD are shown as blue and loud because these values
    // are lowered before they are compared.
    QTest::addRow("two bad values in order")
        << QStringList{"--theme", "Blue", "--log-level", "LOUD"}
        << QStringLiteral(
               "无效的日志级别: loud（有效值: %1）\n无效的主题设置: blue（有效值: dark, light）")
               .arg(levels);
    // The language is compared as typed, so EN is refused where the next row accepts en, LIGHT and
    // DEBUG.
    QTest::addRow("language case matters")
        << QStringList{"--language", "EN"}
        << QStringLiteral("无效的语言设置: EN（有效值: zh_CN, en）");
    QTest::addRow("other cases pass")
        << QStringList{"--theme", "LIGHT", "--log-level", "DEBUG", "--language", "en"} << QString();
    // A value of nothing but spaces counts as empty.
    QTest::addRow("blank cache dir")
        << QStringList{"--cache-dir", "   "} << QStringLiteral("缓存目录不能为空");
    QTest::addRow("cache size 0") << QStringList{"--cache-size-mb", "0"}
                                  << QStringLiteral("磁盘缓存大小必须是大于 0 的整数（单位: MB）");
    // -3 follows an option that takes a value, so it is read as that value and not as an option.
    // The number is then refused by the check for more than 0, with the same text as 0 and abc.
    QTest::addRow("cache size -3") << QStringList{"--cache-size-mb", "-3"}
                                   << QStringLiteral("磁盘缓存大小必须是大于 0 的整数（单位: MB）");
    QTest::addRow("cache size abc")
        << QStringList{"--cache-size-mb", "abc"}
        << QStringLiteral("磁盘缓存大小必须是大于 0 的整数（单位: MB）");
    // Without convert the options themselves are refused, and their bad values, obj and altum, are
    // not judged on top of that.
    QTest::addRow("conversion options without convert")
        << QStringList{"--3d-model-format", "obj", "--target-format", "altum"}
        << QStringLiteral("选项 --3d-model-format 只用于 convert（要转换元器件，请写 corvane "
                          "convert <子命令>）\n选项 --target-format 只用于 convert（要转换元器件，"
                          "请写 corvane convert <子命令>）");
    // The bare command gives no error here, not even for the output folder. A caller has to ask
    // hasSubcommand() as well before it starts a conversion.
    QTest::addRow("convert without subcommand") << QStringList{"convert"} << QString();
    QTest::addRow("component ok") << QStringList{"convert", "component", "-c", "C2040", "-o", "out"}
                                  << QString();
    // Both missing options are reported in one go, the output first, so that a user need not run
    // the command once for each.
    QTest::addRow("bom without anything")
        << QStringList{"convert", "bom"}
        << QStringLiteral(
               "CLI 模式必须指定输出目录 (-o/--output)\nBOM 表转换必须指定输入文件 (-i/--input)");
    QTest::addRow("component without id")
        << QStringList{"convert", "component", "-o", "x"}
        << QStringLiteral("单个元器件转换必须指定 LCSC 编号 (-c/--component)");
    QTest::addRow("batch without input") << QStringList{"convert", "batch", "-o", "x"}
                                         << QStringLiteral("批量转换必须指定输入文件 (-i/--input)");
    // The line gives the cache size last and it is reported first. Then come the model format, the
    // path mode, the target format and the two missing options. Each bad value is shown in lower
    // case.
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
    // The short and the long name count as one option, so one use of each makes 2.
    QTest::addRow("component short and long")
        << QStringList{"convert", "component", "-c", "C2040", "--component", "C8545", "-o", "o"}
        << QStringLiteral("选项 -c/--component 只能给出一次（给出了 2 次）");
    // All spellings are counted together: -o a, --output=b and -o c make 3. Each repeated option
    // gets a line of its own with its own count.
    QTest::addRow("output three times, library name twice")
        << QStringList{"convert", "component",  "-c", "C2040",      "-o", "a", "--output=b", "-o",
                       "c",       "--lib-name", "A",  "--lib-name", "B"}
        << QStringLiteral("选项 -o/--output 只能给出一次（给出了 3 次）\n"
                          "选项 --lib-name 只能给出一次（给出了 2 次）");
    // The lines follow the parser's own order, --log-file before --config, although --config is
    // typed first.
    QTest::addRow("global options twice, also without subcommand")
        << QStringList{"--config",    "a.json", "--log-file", "a.log", "--config",    "b.json",
                       "--cache-dir", "x",      "--log-file", "b.log", "--cache-dir", "y"}
        << QStringLiteral("选项 --log-file 只能给出一次（给出了 2 次）\n"
                          "选项 --config 只能给出一次（给出了 2 次）\n"
                          "选项 --cache-dir 只能给出一次（给出了 2 次）");
    QTest::addRow("completion twice")
        << QStringList{"--completion", "bash", "--completion", "zsh"}
        << QStringLiteral("选项 --completion 只能给出一次（给出了 2 次）");
    // A flag has no value that a second use could replace, so repeating it is accepted.
    QTest::addRow("flags may repeat")
        << QStringList{"convert", "batch", "-i", "l.txt",      "-o",
                       "o",       "-q",    "-q", "--3d-model", "--3d-model"}
        << QString();
    // An option given with an empty value has a message of its own, apart from the one for an
    // option left out altogether.
    QTest::addRow("empty output") << QStringList{"convert", "bom", "-i", "a.csv", "-o", ""}
                                  << QStringLiteral("输出目录不能为空");
    QTest::addRow("blank output") << QStringList{"convert", "component", "-c", "C2040",
                                                 "--output=  "}
                                  << QStringLiteral("输出目录不能为空");
    QTest::addRow("unknown completion shell")
        << QStringList{"--completion", "tcsh"}
        << QStringLiteral("无效的补全 Shell: tcsh（有效值: bash, zsh, fish）");
    // The equals sign gives a value, though an empty one, so parse() accepts the line. The message
    // then has nothing to show after its colon.
    QTest::addRow("empty completion shell")
        << QStringList{"--completion="}
        << QStringLiteral("无效的补全 Shell: （有效值: bash, zsh, fish）");
    QTest::addRow("completion shell in capitals")
        << QStringList{"--completion", "ZSH"} << QString();
    // One rule for the characters no library name may hold: control, format (Cf) and
    // separator (Zl, Zp) characters.
    const auto libName = [](const QString &name) {
        // The line is complete but for the name, so any error in these rows comes from the name
        // alone.
        return QStringList{"convert", "component", "-c", "C2040", "-o", "out", "--lib-name", name};
    };
    // Both arguments describe the same characters: the name with each refused one escaped in
    // place, and the list of their code points. .arg() with two texts fills both places in one
    // pass, so nothing inside the name is replaced again.
    const auto refusedName = [](const QString &shown, const QString &characters) {
        return QStringLiteral("库名称 %1 中有不可见的控制字符或格式字符 (%2)，不能用作文件名")
            .arg(shown, characters);
    };
    // The list follows the order in the name: U+007F, U+2028, U+2029 and U+061C last, although its
    // number is lower than those of the separators.
    QTest::addRow("library name with DEL, separators and the Arabic letter mark")
        << libName(QStringLiteral("a\u007Fb\u2028c\u2029d\u061C"))
        << refusedName(QStringLiteral("a\\u007Fb\\u2028c\\u2029d\\u061C"),
                       QStringLiteral("U+007F, U+2028, U+2029, U+061C"));
    QTest::addRow("library name with a zero-width space and a byte order mark")
        << libName(QStringLiteral("\uFEFFlib\u200Bname"))
        << refusedName(QStringLiteral("\\uFEFFlib\\u200Bname"), QStringLiteral("U+FEFF, U+200B"));
    // The character takes two units in a QString. The name has to be examined by code point, so
    // that it is shown once as \U000E0041 and not as two surrogate halves.
    QTest::addRow("library name with a tag character past U+FFFF")
        << libName(QStringLiteral("lib\U000E0041"))
        << refusedName(QStringLiteral("lib\\U000E0041"), QStringLiteral("U+E0041"));
    QTest::addRow("empty library name") << libName(QString()) << QStringLiteral("库名称不能为空");
    QTest::addRow("blank library name")
        << libName(QStringLiteral("  ")) << QStringLiteral("库名称不能为空");
    // U+202E makes the text after it display from right to left, so this name would appear to end
    // in txt while it ends in exe.
    QTest::addRow("library name with right-to-left override")
        << libName(QStringLiteral("abc\u202Etxt.exe"))
        << refusedName(QStringLiteral("abc\\u202Etxt.exe"), QStringLiteral("U+202E"));
    // U+009B stands in the name twice: both places are escaped in the name shown, but the list
    // holds it once, at its first appearance and so ahead of U+0001.
    QTest::addRow("library name with C1 and C0, each named once")
        << libName(QStringLiteral("a\u009Bb\u0001c\u009Bd"))
        << refusedName(QStringLiteral("a\\u009Bb\\u0001c\\u009Bd"),
                       QStringLiteral("U+009B, U+0001"));
    QTest::addRow("library name with marks and isolates")
        << libName(QStringLiteral("\u200Ea\u200F\u2066b\u2069\u202A"))
        << refusedName(QStringLiteral("\\u200Ea\\u200F\\u2066b\\u2069\\u202A"),
                       QStringLiteral("U+200E, U+200F, U+2066, U+2069, U+202A"));
    // Spaces within the name and a slash are accepted, so code that makes a path from the name
    // must expect both.
    QTest::addRow("library name of CJK, spaces and a slash passes")
        << libName(QStringLiteral("我的 库/v2")) << QString();
    // Every word is used or refused: a word no option takes, and an option the request does
    // not take, are named with what to do instead.
    const QString oneFile = QStringLiteral(
        "多余的参数: %1（-i/--input 只接受一个文件；要转换几个文件中的元器件，请把它们合并成一个"
        "文件，或对每个文件分别运行一次）");
    // The extra word is explained by the option whose value stands right before it: B.txt follows
    // -i A.txt, so the advice is about several input files.
    QTest::addRow("batch given two lists")
        << QStringList{"convert", "batch", "-i", "A.txt", "B.txt", "-o", "out"}
        << oneFile.arg(QStringLiteral("B.txt"));
    // Extra words in a row share one message, and a value joined with an equals sign leads to the
    // same advice as a separate one.
    QTest::addRow("batch given three lists through an equals sign")
        << QStringList{"convert", "batch", "--input=A.txt", "B.txt", "C.txt", "-o", "out"}
        << oneFile.arg(QStringLiteral("B.txt, C.txt"));
    // -qi is -q and -i together. -i takes A.csv, so B.csv is explained by -i just as if it had
    // been typed alone.
    QTest::addRow("bom given two files")
        << QStringList{"convert", "bom", "-o", "out", "-qi", "A.csv", "B.csv"}
        << oneFile.arg(QStringLiteral("B.csv"));
    QTest::addRow("component given two parts")
        << QStringList{"convert", "component", "-c", "C2040", "C8545", "-o", "out"}
        << QStringLiteral("多余的参数: C8545（-c/--component 只接受一个元器件编号；要转换几个元器"
                          "件，请把编号逐行写入列表文件，再用 convert batch -i <列表文件>）");
    QTest::addRow("output given two folders")
        << QStringList{"convert", "batch", "-i", "A.txt", "-o", "out", "out2"}
        << QStringLiteral("多余的参数: out2（-o/--output 只接受一个值）");
    // Words after -- are not tied to the -o out before them; the message names the subcommand
    // instead. -q is a plain word there and is listed with the others.
    QTest::addRow("words after the end of the options")
        << QStringList{"convert", "batch", "-i", "A.txt", "-o", "out", "--", "B.txt", "-q"}
        << QStringLiteral("多余的参数: B.txt, -q（convert batch 不接受其他参数）");
    // Neither word follows an option's value, and the two stand in different places, so each gets
    // its own line instead of one list.
    QTest::addRow("words before convert and after the subcommand, named apart")
        << QStringList{"x", "convert", "bom", "y", "-i", "A.csv", "-o", "out"}
        << QStringLiteral("多余的参数: x（convert bom 不接受其他参数）\n"
                          "多余的参数: y（convert bom 不接受其他参数）");
    QTest::addRow("stray word with a control character")
        << QStringList{"convert", "batch", "-i", "A.txt", "-o", "out", QStringLiteral("\u001B[31m")}
        << QStringLiteral("多余的参数: \\u001B[31m（-o/--output 只接受一个值）");
    // %1 occurs twice, and one call of .arg() fills both with the subcommand.
    const QString componentToList = QStringLiteral(
        "选项 -c/--component 不能用于 convert %1（convert %1 从 -i/--input 给出的文件读取元器件"
        "编号；转换单个元器件请用 convert component -c）");
    QTest::addRow("part number given to batch")
        << QStringList{"convert", "batch", "-i", "A.txt", "-c", "C2040", "-o", "out"}
        << componentToList.arg(QStringLiteral("batch"));
    QTest::addRow("part number given to bom")
        << QStringList{"convert", "bom", "-i", "A.csv", "--component=C2040", "-o", "out"}
        << componentToList.arg(QStringLiteral("bom"));
    const QString inputToComponent =
        QStringLiteral("选项 -i/--input 不能用于 convert component（convert component 只转换 "
                       "-c/--component 给出的元器件；转换文件中的元器件请用 convert batch -i "
                       "或 convert bom -i）");
    QTest::addRow("input given to component")
        << QStringList{"convert", "component", "-c", "C2040", "-i", "A.txt", "-o", "out"}
        << inputToComponent;
    // Refusing -i does not hide the missing part number: both lines come, the refused option
    // first.
    QTest::addRow("input given to component without a part number")
        << QStringList{"convert", "component", "-i", "A.txt", "-o", "out"}
        << inputToComponent + QStringLiteral("\n单个元器件转换必须指定 LCSC 编号 (-c/--component)");
    QTest::addRow("window and completion options given to a conversion")
        << QStringList{"convert", "bom",   "-i",           "A.csv", "-o",         "out",
                       "--theme", "light", "--completion", "bash",  "--complete", "lcsc-id"}
        << QStringLiteral("选项 --theme 不能用于 convert bom\n"
                          "选项 --completion 不能用于 convert bom\n"
                          "选项 --complete 不能用于 convert bom");
    // Without convert a word can be nothing but a command, and an unknown one. The hint points to
    // the help text, as parts.txt is no subcommand either.
    QTest::addRow("a list without convert")
        << QStringList{"parts.txt"}
        << QStringLiteral(
               "未知的命令: parts.txt（corvane 只有 convert 一个命令，见 corvane --help）");
    // batch is a known subcommand, so the hint spells out the command with convert in front. The
    // options are refused each in a line of its own.
    QTest::addRow("a subcommand without convert")
        << QStringList{"batch", "-i", "A.txt", "-o", "out"}
        << QStringLiteral("未知的命令: batch（要转换元器件，请写 corvane convert batch）\n"
                          "选项 -i/--input 只用于 convert（要转换元器件，请写 corvane convert "
                          "<子命令>）\n"
                          "选项 -o/--output 只用于 convert（要转换元器件，请写 corvane convert "
                          "<子命令>）");
    // When both requests are made, --completion is the one that stands, and --complete is refused
    // next to it like any other option.
    QTest::addRow("conversion options with the completion script")
        << QStringList{"--completion", "bash",    "-o",      "out",
                       "--complete",   "lcsc-id", "--theme", "dark"}
        << QStringLiteral("选项 --theme 不能与 --completion 一起使用\n"
                          "选项 -o/--output 不能与 --completion 一起使用\n"
                          "选项 --complete 不能与 --completion 一起使用");
    QTest::addRow("two shells") << QStringList{"--completion", "bash", "zsh"}
                                << QStringLiteral("多余的参数: zsh（--completion 只接受一个值）");
    QTest::addRow("a word with the part-number list")
        << QStringList{"--complete", "lcsc-id", "list"}
        << QStringLiteral("多余的参数: list（--complete 只接受一个值）");
    // --debug takes no value, so list is a word of its own and is judged as a command.
    QTest::addRow("a word after a window option's value")
        << QStringList{"--theme", "dark", "--debug", "list"}
        << QStringLiteral("未知的命令: list（corvane 只有 convert 一个命令，见 corvane --help）");
    // -i takes a value, so the letters after it can be read as one and parse() accepts the line,
    // unlike -quiet among the parse errors. Validation then gives the message about the dashes
    // alone, with no second one about A.txt.
    QTest::addRow("long option with one dash, and what it was read as")
        << QStringList{"convert", "batch", "-input", "A.txt", "-o", "out"}
        << QStringLiteral("选项 -input 要写两个短横线: --input（单个短横线后的每个字母都是一个"
                          "短选项）");
    // What the window and every request take.
    QTest::addRow("window options")
        << QStringList{"--theme",         "light", "--language", "en",          "-d",
                       "--cache-size-mb", "64",    "--portable", "--log-level", "warn"}
        << QString();
    QTest::addRow("process options with the part-number list")
        << QStringList{"--complete", "lcsc-id", "--cache-dir",   "c", "--config", "c.json",
                       "--log-file", "x.log",   "--sync-logging"}
        << QString();
    // The closing -- has no words after it and is accepted.
    QTest::addRow("process options with a conversion")
        << QStringList{"convert",     "component", "-c",         "C2040", "-o", "out",
                       "--config",    "c.json",    "--log-file", "x.log", "-d", "--portable",
                       "--cache-dir", "c",         "--language", "zh_CN", "--"}
        << QString();
    // Empty paths are refused as an empty -o is.
    QTest::addRow("empty log file and blank configuration")
        << QStringList{"--log-file", "", "--config", "  "}
        << QStringLiteral("日志文件路径不能为空\n配置文件路径不能为空");
    QTest::addRow("empty input file") << QStringList{"convert", "bom", "-i", "", "-o", "out"}
                                      << QStringLiteral("输入文件路径不能为空");
    QTest::addRow("every target name accepted in any case")
        << QStringList{"convert", "batch", "-i", "l.txt", "-o", "o", "--target-format", "LibrePCB"}
        << QString();
}

// parse() has to succeed first: a row that fails there belongs in parseErrors_data(). isValid()
// must say the same as an empty error text.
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
    // No language is chosen: the window keeps its saved one, the console speaks Chinese.
    QVERIFY(parser.language().isEmpty());
    QCOMPARE(parser.consoleLanguage(), QStringLiteral("zh_CN"));
    // theme() answers dark even when none was given, so hasTheme() is what tells a choice from the
    // default.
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
    // The same eleven names that the message for a bad target format lists. A new target changes
    // this number and the expected messages in both languages.
    QCOMPARE(CommandLineParser::targetFormatNames().size(), 11);
}

// Gives nearly every option in one line and reads each back. The line need not make sense as a
// request, since the accessors answer as soon as parse() has succeeded, whatever validation says.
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
    // The part number keeps the case it was typed in, while values from a fixed list, such as
    // STEP, ABSOLUTE and Horizon, come back in lower case.
    QCOMPARE(parser.componentId(), QStringLiteral("c2040"));
    QCOMPARE(parser.outputDir(), QStringLiteral("out"));
    QCOMPARE(parser.inputPath(), QStringLiteral("in.csv"));
    QCOMPARE(parser.libraryName(), QStringLiteral("Mine"));
    QVERIFY(parser.export3DModel());
    QCOMPARE(parser.model3DFormat(), QStringLiteral("step"));
    QCOMPARE(parser.model3DPathMode(), QStringLiteral("absolute"));
    // The option is a negative, so giving --no-overwrite turns this accessor from its default of
    // true to false.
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
    // Both requests are reported next to a conversion. The accessors do not choose between them;
    // validation refuses the mix below.
    QVERIFY(parser.isCompletionRequested());
    QCOMPARE(parser.completionShell(), QStringLiteral("zsh"));
    QVERIFY(parser.isCompleteRequested());
    QCOMPARE(parser.completeType(), QStringLiteral("lcsc-id"));
    // Read whole, but not one line that can be run: a conversion of one part takes no theme,
    // no input file and no completion request.
    QCOMPARE(parser.validationError(),
             QStringLiteral("选项 --theme 不能用于 convert component\n"
                            "选项 -i/--input 不能用于 convert component"
                            "（convert component 只转换 -c/--component "
                            "给出的元器件；转换文件中的元器件请用 convert "
                            "batch -i 或 convert bom -i）\n"
                            "选项 --completion 不能用于 convert component\n"
                            "选项 --complete 不能用于 convert component"));
}

// Text that is no decimal number gives 0, which validation refuses along with real zeros and
// negative numbers. The accessor itself applies no lower limit.
void TestCommandLineParser::cacheSizeValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("megabytes");
    QTest::addRow("decimal") << QStringLiteral("512") << 512;
    QTest::addRow("not a number") << QStringLiteral("abc") << 0;
    // The text is read in base ten, so 0x20 gives 0 and not 32.
    QTest::addRow("hexadecimal is no decimal") << QStringLiteral("0x20") << 0;
    // Handed on as it is, so a caller that skips validation can meet a negative size.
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

// Pins the layout of the Chinese usage text, as the parser itself must line up its columns.
void TestCommandLineParser::usageTextLayout()
{
    Arguments args({});
    QVERIFY(args.parser().parse());
    const QString text = args.parser().cliHelpText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The text ends with a newline, so the last entry of lines is empty and the loop below passes
    // over it.
    QVERIFY(text.endsWith(QStringLiteral("--3d-model\n")));
    QCOMPARE(lines.at(0), QStringLiteral("Corvane CLI 模式"));
    QCOMPARE(lines.at(1), QString());
    QCOMPARE(lines.at(3), QStringLiteral("  corvane convert <子命令> [选项]"));
    // 20 options, each on a line of its own, descriptions in column 27 but for the two
    // description options.
    int optionLines = 0;
    for (const QString &line : lines) {
        // Option lines are recognised by two spaces and a dash. Headings, examples and blank lines
        // do not start that way.
        if (!line.startsWith(QLatin1String("  -")))
            continue;
        // Counted before the exception below, so the two description options are among the 20.
        ++optionLines;
        // These labels are too long for the column: "  --symbol-description <t>" fills 26
        // characters on its own, so its text starts one place later.
        if (line.contains(QLatin1String("-description")))
            continue;
        // Positions count from 0: 25 must be the last space and 26 the first character of the
        // description. That catches both a label that runs into the text and one padded too far.
        QVERIFY2(line.at(25) == QLatin1Char(' ') && line.at(26) != QLatin1Char(' '),
                 qPrintable(line));
    }
    QCOMPARE(optionLines, 20);
    // The newlines at both ends pin the whole line, so the single space before the description is
    // checked too.
    QVERIFY(text.contains(QStringLiteral("\n  --symbol-description <t> 符号库描述文本\n")));
    QVERIFY(text.contains(QStringLiteral("\n  --footprint-description <t> 封装库描述文本\n\n")));
    // Only the help text lists the options the usage leaves out.
    for (const char *name : {"--target-format", "--completion", "--complete", "--log-level"}) {
        // A search for --complete does not find --completion, which goes on with an i, so the two
        // names are checked independently.
        QVERIFY(!text.contains(QLatin1String(name)));
        QVERIFY(args.parser().helpText().contains(QLatin1String(name)));
    }
}

// English counterparts of the messages, for both stages: some rows fail in parse(), the others in
// validation.
void TestCommandLineParser::englishCatalogue_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // the parse error, or else the validation error

    // --theme is refused for a conversion and its value is judged as well, so one option gives two
    // lines. The options that are missing come last.
    QTest::addRow("values and missing options")
        << QStringList{"convert", "bom", "--theme", "Blue", "--target-format", "altum"}
        << QStringLiteral("Option --theme cannot be used with convert bom\n"
                          "Invalid theme setting: blue (valid values: dark, light)\n"
                          "Invalid target format: altum (valid values: kicad, altium, "
                          "xpedition, allegro, pads, eagle, pcad, cadstar, orcad, librepcb, "
                          "horizon)\n"
                          "CLI mode requires an output directory (-o/--output)\n"
                          "BOM conversion requires an input file (-i/--input)");
    // The order is fixed here too: the repeated option first, then the empty log file, the empty
    // output and the library name, whatever their places on the line.
    QTest::addRow("repeated, empty and refused values")
        << QStringList{"convert",    "batch", "-i",         "a",
                       "-i",         "b",     "-o",         "",
                       "--log-file", "",      "--lib-name", QStringLiteral("x\u202E\u2028")}
        << QStringLiteral("Option -i/--input can be given only once (it was given 2 times)\n"
                          "Log file path cannot be empty\n"
                          "Output directory cannot be empty\n"
                          "Library name x\\u202E\\u2028 holds invisible control or format "
                          "characters (U+202E, U+2028), which cannot be part of a file name");
    QTest::addRow("empty configuration, library name and input")
        << QStringList{"convert", "bom", "-i", " ", "-o", "o", "--config=", "--lib-name", ""}
        << QStringLiteral("Configuration file path cannot be empty\n"
                          "Library name cannot be empty\n"
                          "Input file path cannot be empty");
    QTest::addRow("two lists")
        << QStringList{"convert", "batch", "-i", "A.txt", "B.txt", "C.txt", "-o", "out"}
        << QStringLiteral("Too many arguments: B.txt, C.txt (-i/--input takes one file; to convert "
                          "the parts of several files, join them into one file or run once per "
                          "file)");
    QTest::addRow("two parts")
        << QStringList{"convert", "component", "-c", "C2040", "C8545", "-o", "out"}
        << QStringLiteral("Too many arguments: C8545 (-c/--component takes one part number; to "
                          "convert several parts, write their numbers one per line into a list "
                          "file and use convert batch -i <list file>)");
    // out2 follows the value of -o and is explained by it, while x stands after -- and is
    // explained by the subcommand.
    QTest::addRow("two folders, words after the options")
        << QStringList{"convert", "bom", "-i", "A.csv", "-o", "out", "out2", "--", "x"}
        << QStringLiteral("Too many arguments: out2 (-o/--output takes one value)\n"
                          "Too many arguments: x (convert bom takes no other arguments)");
    QTest::addRow("options of the other subcommands")
        << QStringList{"convert", "batch", "-i",  "A.txt",   "-c",
                       "C2040",   "-o",    "out", "--theme", "dark"}
        << QStringLiteral("Option --theme cannot be used with convert batch\n"
                          "Option -c/--component cannot be used with convert batch (convert batch "
                          "reads the part numbers from the file given with -i/--input; to convert "
                          "one part, use convert component -c)");
    QTest::addRow("input given to component")
        << QStringList{"convert", "component", "-c", "C2040", "-i", "A.txt", "-o", "out"}
        << QStringLiteral("Option -i/--input cannot be used with convert component (convert "
                          "component converts the one part given with -c/--component; to convert "
                          "the parts of a file, use convert batch -i or convert bom -i)");
    // Both words go into one message. As bom is among them and is a subcommand, the hint is the
    // command to write and not the pointer to the help text.
    QTest::addRow("words and options without convert")
        << QStringList{"bom", "list.txt", "-o", "out"}
        << QStringLiteral("Unknown command: bom, list.txt (to convert parts, write corvane "
                          "convert bom)\n"
                          "Option -o/--output is used only by convert (to convert parts, write "
                          "corvane convert <subcommand>)");
    QTest::addRow("a word without convert")
        << QStringList{"list.txt"}
        << QStringLiteral("Unknown command: list.txt (the only command of corvane is convert, see "
                          "corvane --help)");
    // The refused option comes before the bad value, and tcsh is judged although the request was
    // mixed with another.
    QTest::addRow("requests together")
        << QStringList{"--completion", "tcsh", "--complete", "lcsc-id"}
        << QStringLiteral("Option --complete cannot be used together with --completion\n"
                          "Invalid completion shell: tcsh (valid values: bash, zsh, fish)");
    // parse() itself refuses this line, so the text is compared with parseErrorText().
    QTest::addRow("unknown options") << QStringList{"--verison", "--bogus"}
                                     << QStringLiteral("Unknown option: --verison (did you mean "
                                                       "--version?)\nUnknown option: --bogus");
    QTest::addRow("missing value") << QStringList{"convert", "bom", "-o"}
                                   << QStringLiteral("Option -o/--output is missing its value");
    // The message gives both names of the flag and quotes the argument as typed.
    QTest::addRow("value given to a flag")
        << QStringList{"--quiet=no"}
        << QStringLiteral("Option -q/--quiet takes no value (--quiet=no was given)");
    // As with -input, -o can take the letters after it as its value, so the fault may surface in
    // either stage. The test compares whichever text applies.
    QTest::addRow("long option with one dash")
        << QStringList{"convert", "batch", "-output", "out"}
        << QStringLiteral("Option -output needs two dashes: --output (after a single dash, every "
                          "letter is a short option)");
}

void TestCommandLineParser::englishCatalogue()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // Loaded and installed before the parser is built, as in the other English tests, and left for
    // cleanup() to remove.
    m_translator = std::make_unique<QTranslator>();
    QVERIFY(m_translator->load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QCoreApplication::installTranslator(m_translator.get());

    Arguments args(arguments);
    // The result of parse() decides which of the two texts is asked for. A row therefore need not
    // say at which stage it fails.
    if (args.parser().parse())
        QCOMPARE(args.parser().validationError(), error);
    else
        QCOMPARE(args.parser().parseErrorText(), error);
}

// Checks that the usage is translated throughout and that the columns still line up in English.
void TestCommandLineParser::englishUsage()
{
    m_translator = std::make_unique<QTranslator>();
    QVERIFY(m_translator->load(QStringLiteral(":/i18n/translations_corvane_en.qm")));
    QCoreApplication::installTranslator(m_translator.get());

    Arguments args({});
    QVERIFY(args.parser().parse());
    const QString usage = args.parser().cliHelpText();
    QVERIFY(usage.startsWith(QStringLiteral("Corvane CLI Mode\n\nUsage:\n  corvane convert "
                                            "<subcommand> [options]\n\n")));
    // The label "  -o, --output <path>" has 21 characters and five spaces follow, so the
    // description starts at position 26 as in the Chinese text. A translation must keep this
    // padding.
    QVERIFY(usage.contains(
        QStringLiteral("  -o, --output <path>     Output directory path (required)\n")));
    QVERIFY(usage.contains(QStringLiteral(
        "  -i, --input <path>      One input file: the BOM of bom or the part list of batch\n")));
    QVERIFY(usage.contains(
        QStringLiteral("  -c, --component <id>    One LCSC part number (for component)\n")));
    // Looks for Chinese characters anywhere in the text, which would betray a line missing from
    // the catalogue.
    QVERIFY(!usage.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
}

// The class uses Q_OBJECT inside a source file, so the .moc file has to be included after its
// declaration. Without it the meta-object is not defined and the program does not link.
CORVANE_TEST_GUILESS_MAIN(TestCommandLineParser)
#include "tst_CommandLineParser.moc"
