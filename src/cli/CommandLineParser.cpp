#include "cli/CommandLineParser.h"

#include "cli/ShellCompletion.h"
#include "core/AppConstants.h"
#include "utils/FileUtils.h"
#include "utils/TextUtils.h"
#include "utils/UnshownText.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace Corvane {

namespace {

const QString kConvertWord = QStringLiteral("convert");

QStringList logLevelNames()
{
    return {QStringLiteral("trace"), QStringLiteral("debug"), QStringLiteral("info"),
            QStringLiteral("warn"),  QStringLiteral("error"), QStringLiteral("fatal")};
}

QStringList languageNames()
{
    return {QStringLiteral("zh_CN"), QStringLiteral("en")};
}

QStringList themeNames()
{
    return {QStringLiteral("dark"), QStringLiteral("light")};
}

const QStringList &subcommandNames()
{
    static const QStringList names{QStringLiteral("bom"), QStringLiteral("component"),
                                   QStringLiteral("batch")};
    return names;
}

// The names help and version take besides ours (QCommandLineParser's own options).
const QStringList &builtInOptionNames()
{
    static const QStringList names{QStringLiteral("help"), QStringLiteral("help-all"),
                                   QStringLiteral("version")};
    return names;
}

bool takesValue(const QCommandLineOption &option)
{
    return !option.valueName().isEmpty();
}

// An option as messages name it: its names with their dashes, "-i/--input".
QString shownOptionName(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return names.join(QLatin1Char('/'));
}

// Edits (insertions, deletions, replacements) that turn one text into the other.
qsizetype editDistance(QStringView from, QStringView to)
{
    QList<qsizetype> row(to.size() + 1);
    for (qsizetype j = 0; j <= to.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= from.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= to.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

// Whether the bytes read as text in the system's encoding and are given back by that text
// as they are: a byte that is no part of a character would be dropped or replaced on the way.
bool keptByText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(bytes);
    QStringEncoder encoder(QStringConverter::System);
    return QByteArrayView(QByteArray(encoder(text))) == bytes;
}

// An argument as messages show it: its characters, control characters escaped, and each byte
// that is no part of a character as \xNN, as a shell's $'...' writes it.
QString shownBytes(QByteArrayView bytes)
{
    QString shown;
    QString characters;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // A character is at most four bytes long in the encodings a system uses.
        qsizetype length = std::min<qsizetype>(4, bytes.size() - at);
        while (length > 0 && !keptByText(bytes.sliced(at, length)))
            --length;
        if (length > 0) {
            QStringDecoder decoder(QStringConverter::System,
                                   QStringConverter::Flag::ConvertInitialBom);
            characters += decoder(bytes.sliced(at, length));
            at += length;
            continue;
        }
        shown += escapeControlCharacters(characters);
        characters.clear();
        shown += QStringLiteral("\\x%1").arg(uint(quint8(bytes.at(at))), 2, 16, QLatin1Char('0'));
        ++at;
    }
    return shown + escapeControlCharacters(characters);
}

} // namespace

CommandLineParser::CommandLineParser(int argc, char **argv)
    : m_argc(argc)
    , m_argv(argv)
    , m_debugOption({QStringLiteral("d"), QStringLiteral("debug")},
                    QString::fromUtf8(QT_TR_NOOP("启用调试模式（显示详细日志和控制台窗口）")))
    , m_logLevelOption(
          QStringLiteral("log-level"),
          QString::fromUtf8(QT_TR_NOOP("设置日志级别 (trace/debug/info/warn/error/fatal)")),
          QStringLiteral("level"), QStringLiteral("info"))
    , m_logFileOption(QStringLiteral("log-file"), QString::fromUtf8(QT_TR_NOOP("指定日志文件路径")),
                      QStringLiteral("path"))
    , m_configOption(QStringLiteral("config"), QString::fromUtf8(QT_TR_NOOP("指定配置文件路径")),
                     QStringLiteral("path"))
    , m_languageOption(QStringLiteral("language"),
                       QString::fromUtf8(QT_TR_NOOP("设置界面语言 (zh_CN/en)")),
                       QStringLiteral("lang"))
    , m_themeOption(QStringLiteral("theme"),
                    QString::fromUtf8(QT_TR_NOOP("设置界面主题 (dark/light，只用于窗口)")),
                    QStringLiteral("theme"), QStringLiteral("dark"))
    , m_portableOption(QStringLiteral("portable"),
                       QString::fromUtf8(QT_TR_NOOP("便携模式（配置文件保存在程序目录）")))
    , m_syncLoggingOption(
          QStringLiteral("sync-logging"),
          QString::fromUtf8(QT_TR_NOOP("启用同步控制台日志输出（确保彩色日志显示，方便调试）")))
    , m_cacheDirOption(QStringLiteral("cache-dir"),
                       QString::fromUtf8(QT_TR_NOOP("设置磁盘缓存目录")), QStringLiteral("path"))
    , m_cacheSizeMbOption(QStringLiteral("cache-size-mb"),
                          QString::fromUtf8(QT_TR_NOOP("设置磁盘缓存大小限制 (MB)")),
                          QStringLiteral("mb"))
    , m_inputOption(
          {QStringLiteral("i"), QStringLiteral("input")},
          QString::fromUtf8(QT_TR_NOOP(
              "输入文件路径 (convert bom 的 BOM 表或 convert batch 的元器件列表文件，一个)")),
          QStringLiteral("path"))
    , m_outputOption({QStringLiteral("o"), QStringLiteral("output")},
                     QString::fromUtf8(QT_TR_NOOP("输出目录路径")), QStringLiteral("path"))
    , m_libNameOption(QStringLiteral("lib-name"), QString::fromUtf8(QT_TR_NOOP("导出库名称")),
                      QStringLiteral("name"), QStringLiteral("Corvane"))
    , m_componentOption({QStringLiteral("c"), QStringLiteral("component")},
                        QString::fromUtf8(QT_TR_NOOP("LCSC 元器件编号 (convert component，一个)")),
                        QStringLiteral("id"))
    , m_symbolOption(QStringLiteral("symbol"),
                     QString::fromUtf8(QT_TR_NOOP("导出符号库 (默认: true)")))
    , m_footprintOption(QStringLiteral("footprint"),
                        QString::fromUtf8(QT_TR_NOOP("导出封装库 (默认: true)")))
    , m_model3DOption(QStringLiteral("3d-model"), QString::fromUtf8(QT_TR_NOOP("导出 3D 模型")))
    , m_model3DFormatOption(QStringLiteral("3d-model-format"),
                            QString::fromUtf8(QT_TR_NOOP("3D 模型格式 (wrl/step/both，默认: wrl)")),
                            QStringLiteral("format"), QStringLiteral("wrl"))
    , m_datasheetOption(QStringLiteral("datasheet"), QString::fromUtf8(QT_TR_NOOP("导出数据手册")))
    , m_previewOption(QStringLiteral("preview"), QString::fromUtf8(QT_TR_NOOP("导出预览图")))
    , m_progressOption(QStringLiteral("progress"), QString::fromUtf8(QT_TR_NOOP("显示进度条")))
    , m_quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                    QString::fromUtf8(QT_TR_NOOP("安静模式，减少输出")))
    , m_weakNetworkOption(
          QStringLiteral("weak-network"),
          QString::fromUtf8(QT_TR_NOOP("启用弱网模式（超时翻倍、增加重试次数、降低并发）")))
    , m_updateModeOption(QStringLiteral("update-mode"),
                         QString::fromUtf8(QT_TR_NOOP("更新模式（仅导出缺失或已更改的文件）")))
    , m_model3DPathModeOption(
          QStringLiteral("3d-path-mode"),
          QString::fromUtf8(QT_TR_NOOP("3D 模型路径模式 (relative/absolute，默认: relative)")),
          QStringLiteral("mode"), QStringLiteral("relative"))
    , m_noOverwriteOption(QStringLiteral("no-overwrite"),
                          QString::fromUtf8(QT_TR_NOOP("不覆盖已存在的文件（默认: 覆盖）")))
    , m_symbolDescriptionOption(QStringLiteral("symbol-description"),
                                QString::fromUtf8(QT_TR_NOOP("符号库描述文本")),
                                QStringLiteral("text"))
    , m_footprintDescriptionOption(QStringLiteral("footprint-description"),
                                   QString::fromUtf8(QT_TR_NOOP("封装库描述文本")),
                                   QStringLiteral("text"))
    , m_targetFormatOption(
          QStringLiteral("target-format"),
          QString::fromUtf8(
              QT_TR_NOOP("目标 EDA 格式 (kicad/altium/xpedition/allegro/pads/eagle/pcad/cadstar/"
                         "orcad/librepcb/horizon，默认: kicad)")),
          QStringLiteral("format"), QStringLiteral("kicad"))
    , m_completionOption(QStringLiteral("completion"),
                         QString::fromUtf8(QT_TR_NOOP("生成 Shell 补全脚本 (bash/zsh/fish)")),
                         QStringLiteral("shell"))
    , m_completeOption(QStringLiteral("complete"),
                       QString::fromUtf8(QT_TR_NOOP("内部选项：输出动态补全数据")),
                       QStringLiteral("type"))
{
    // The help is made by helpText() in the language of the run, known only after the parse.
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    for (const auto &[option, uses] : optionUses())
        m_parser.addOption(*option);
}

QList<std::pair<const QCommandLineOption *, unsigned>> CommandLineParser::optionUses() const
{
    // The options every request takes set up the process: its log, configuration, language and
    // cache. The window alone shows a theme; only the conversions write libraries, and of
    // them bom and batch read a file, component one part number.
    return {{&m_debugOption, UsedEverywhere},
            {&m_logLevelOption, UsedEverywhere},
            {&m_logFileOption, UsedEverywhere},
            {&m_configOption, UsedEverywhere},
            {&m_languageOption, UsedEverywhere},
            {&m_themeOption, UsedByWindow},
            {&m_portableOption, UsedEverywhere},
            {&m_syncLoggingOption, UsedEverywhere},
            {&m_cacheDirOption, UsedEverywhere},
            {&m_cacheSizeMbOption, UsedEverywhere},
            {&m_inputOption, UsedByBom | UsedByBatch},
            {&m_outputOption, UsedByConversion},
            {&m_libNameOption, UsedByConversion},
            {&m_componentOption, UsedByComponent},
            {&m_symbolOption, UsedByConversion},
            {&m_footprintOption, UsedByConversion},
            {&m_model3DOption, UsedByConversion},
            {&m_model3DFormatOption, UsedByConversion},
            {&m_datasheetOption, UsedByConversion},
            {&m_previewOption, UsedByConversion},
            {&m_progressOption, UsedByConversion},
            {&m_quietOption, UsedByConversion},
            {&m_weakNetworkOption, UsedByConversion},
            {&m_updateModeOption, UsedByConversion},
            {&m_model3DPathModeOption, UsedByConversion},
            {&m_noOverwriteOption, UsedByConversion},
            {&m_symbolDescriptionOption, UsedByConversion},
            {&m_footprintDescriptionOption, UsedByConversion},
            {&m_targetFormatOption, UsedByConversion},
            {&m_completionOption, UsedByScript},
            {&m_completeOption, UsedByPartList}};
}

const QCommandLineOption *CommandLineParser::optionNamed(QStringView name) const
{
    for (const auto &[option, uses] : optionUses()) {
        for (const QString &optionName : option->names()) {
            if (optionName == name)
                return option;
        }
    }
    return nullptr;
}

QStringList CommandLineParser::arguments() const
{
    QStringList list;
    if (!m_argv)
        return list;
    list.reserve(m_argc);
    // A byte order mark at the start of an argument is kept as the character it is, so that a
    // name or path holding one is refused or used as given rather than changed in silence. Each
    // argument is read whole: a byte that starts a character the argument does not finish is
    // read as a character of its own (U+FFFD), never held back, so that "-o\xE9" is an option
    // that carries its value rather than "-o" taking the next argument as one.
    for (int i = 0; i < m_argc; ++i) {
        QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom |
                                                             QStringConverter::Flag::Stateless);
        list.append(decoder(QByteArrayView(m_argv[i])));
    }
    return list;
}

// The arguments as QCommandLineParser reads them in its default modes: after "--" (or "--="),
// and for "-" alone, every argument is positional; "--name" and "--name=value" are long
// options; any other argument starting with a dash holds short options, one letter each, the
// rest of it after a letter that takes a value (and an "=" after that letter) being the value.
// An option that takes a value and holds none takes the next argument, whatever it reads.
QList<CommandLineParser::Word> CommandLineParser::readWords(const QStringList &arguments) const
{
    QList<Word> words;
    bool positionalOnly = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        Word word;
        word.text = argument;
        word.argument = i;
        if (positionalOnly || argument == QLatin1String("-") || !argument.startsWith(u'-')) {
            words << word;
            continue;
        }
        bool wantsValue = false;
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(u'=');
            const QStringView name = QStringView(argument).mid(2, equals < 0 ? -1 : equals - 2);
            if (name.isEmpty()) {
                word.kind = Word::EndOfOptions;
                positionalOnly = true;
                words << word;
                continue;
            }
            word.option = optionNamed(name);
            word.carriesValue = equals >= 0;
            wantsValue = word.option && takesValue(*word.option) && !word.carriesValue;
        } else {
            for (qsizetype at = 1; at < argument.size(); ++at) {
                const QCommandLineOption *option = optionNamed(QStringView(argument).mid(at, 1));
                if (option && takesValue(*option)) {
                    word.option = option;
                    word.carriesValue = at + 1 < argument.size();
                    wantsValue = !word.carriesValue;
                    break;
                }
            }
        }
        word.kind = Word::Option;
        word.missingValue = wantsValue && i + 1 == arguments.size();
        words << word;
        if (wantsValue && !word.missingValue) {
            Word value;
            value.kind = Word::Value;
            value.text = arguments.at(++i);
            value.argument = i;
            value.option = word.option;
            words << value;
        }
    }
    return words;
}

bool CommandLineParser::parse()
{
    const QStringList args = arguments();
    m_words = readWords(args);
    m_parsed = m_parser.parse(args);
    // A path or a name that is not text in the system's encoding could only be used changed: a
    // byte dropped or replaced names another file, or a library the user did not ask for.
    m_unreadableArguments.clear();
    for (int i = 1; m_argv && i < m_argc; ++i) {
        const QByteArrayView bytes(m_argv[i]);
        if (!keptByText(bytes))
            m_unreadableArguments.insert(i, shownBytes(bytes));
    }
    if (!m_unreadableArguments.isEmpty())
        m_parsed = false;
    if (!m_parsed)
        return false;

    // The words are read here as the parser reads them; should they ever differ, its positional
    // words stand, without the options around them.
    QStringList positional;
    for (const Word &word : std::as_const(m_words)) {
        if (word.kind == Word::Positional)
            positional << word.text;
    }
    if (positional != m_parser.positionalArguments()) {
        m_words.clear();
        for (const QString &text : m_parser.positionalArguments()) {
            Word word;
            word.text = text;
            m_words << word;
        }
    }

    // The first positional word that reads "convert" names the console conversion, and the
    // positional word after it the subcommand; an option's value is never the command.
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (m_words.at(i).kind != Word::Positional)
            continue;
        const QString word = m_words.at(i).text.toLower();
        if (!m_cliMode) {
            m_cliMode = word == kConvertWord;
            if (m_cliMode)
                m_convertWord = i;
            continue;
        }
        const qsizetype subcommand = subcommandNames().indexOf(word);
        if (subcommand >= 0) {
            m_subcommand = int(subcommand) + 1;
            m_subcommandWord = i;
        }
        break;
    }
    return true;
}

bool CommandLineParser::mentionsConvert() const
{
    return std::any_of(m_words.cbegin(), m_words.cend(), [](const Word &word) {
        return word.kind == Word::Positional && word.text.toLower() == kConvertWord;
    });
}

QString CommandLineParser::parseErrorText() const
{
    if (m_parsed)
        return QString();
    QStringList messages = unreadableArgumentMessages();
    const QStringList singleDash = singleDashMessages();
    messages += singleDash;
    // The letters of a long option written with one dash were read as short options: those the
    // parser does not know are said by the message for it.
    QString singleDashLetters;
    if (!singleDash.isEmpty()) {
        for (const Word &word : std::as_const(m_words)) {
            if (word.kind == Word::Option && !word.text.startsWith(QLatin1String("--")))
                singleDashLetters += word.text;
        }
    }
    for (const QString &name : m_parser.unknownOptionNames()) {
        if (name.size() == 1 && singleDashLetters.contains(name))
            continue;
        // A name read from bytes that are no text ("--lib-name\xE9") is said by the message for
        // its argument, byte for byte.
        if (!m_unreadableArguments.isEmpty() && name.contains(QChar::ReplacementCharacter))
            continue;
        const QString shown = escapeControlCharacters(
            (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        // A long name a letter or two away from one of ours is most likely a typing slip.
        QString nearest;
        if (name.size() > 2) {
            QStringList known = builtInOptionNames();
            for (const auto &[option, uses] : optionUses())
                known += option->names();
            qsizetype best = 3;
            for (const QString &candidate : std::as_const(known)) {
                const qsizetype distance = editDistance(name, candidate);
                if (candidate.size() > 1 && distance < best) {
                    best = distance;
                    nearest = QStringLiteral("--") + candidate;
                }
            }
        }
        messages << (nearest.isEmpty() ? tr("未知选项: %1").arg(shown)
                                       : tr("未知选项: %1（是否要写 %2？）").arg(shown, nearest));
    }
    for (const Word &word : std::as_const(m_words)) {
        if (word.kind != Word::Option || !word.option)
            continue;
        if (word.missingValue)
            messages << tr("选项 %1 缺少值").arg(shownOptionName(*word.option));
        else if (word.carriesValue && !takesValue(*word.option))
            messages << tr("选项 %1 不接受值（给出了 %2）")
                            .arg(shownOptionName(*word.option), escapeControlCharacters(word.text));
    }
    // The parser names what it refused as the user wrote it.
    if (messages.isEmpty())
        messages << escapeControlCharacters(m_parser.errorText());
    return messages.join(QLatin1Char('\n'));
}

const QStringList &CommandLineParser::targetFormatNames()
{
    static const QStringList names{
        QStringLiteral("kicad"),    QStringLiteral("altium"),  QStringLiteral("xpedition"),
        QStringLiteral("allegro"),  QStringLiteral("pads"),    QStringLiteral("eagle"),
        QStringLiteral("pcad"),     QStringLiteral("cadstar"), QStringLiteral("orcad"),
        QStringLiteral("librepcb"), QStringLiteral("horizon")};
    return names;
}

unsigned CommandLineParser::request() const
{
    switch (m_subcommand) {
    case BomSubcommand:
        return UsedByBom;
    case ComponentSubcommand:
        return UsedByComponent;
    case BatchSubcommand:
        return UsedByBatch;
    default:
        break;
    }
    if (m_cliMode)
        return 0;
    if (m_parser.isSet(m_completionOption))
        return UsedByScript;
    if (m_parser.isSet(m_completeOption))
        return UsedByPartList;
    return UsedByWindow;
}

QString CommandLineParser::subcommandName() const
{
    return hasSubcommand() ? subcommandNames().at(m_subcommand - 1) : QString();
}

bool CommandLineParser::isStrayWord(qsizetype index) const
{
    return m_words.at(index).kind == Word::Positional && index != m_convertWord &&
           index != m_subcommandWord;
}

// One message for a run of stray words, `shown` escaped, `first` as given; `after` is the
// option whose value came right before the run, if any: `-i A.txt B.txt` is what a shell
// makes of `-i lists/*.txt`, and the message says what to do instead.
QString CommandLineParser::strayWordsMessage(const QStringList &shown, const QString &first,
                                             const QCommandLineOption *after) const
{
    const QString words = shown.join(QStringLiteral(", "));
    const QString lowerFirst = first.toLower();
    if (!m_cliMode && subcommandNames().contains(lowerFirst))
        return tr("未知的命令: %1（要转换元器件，请写 corvane convert %2）").arg(words, lowerFirst);
    if (after == &m_inputOption)
        return tr("多余的参数: %1（-i/--input 只接受一个文件；要转换几个文件中的元器件，请把它们"
                  "合并成一个文件，或对每个文件分别运行一次）")
            .arg(words);
    if (after == &m_componentOption)
        return tr("多余的参数: %1（-c/--component 只接受一个元器件编号；要转换几个元器件，请把"
                  "编号逐行写入列表文件，再用 convert batch -i <列表文件>）")
            .arg(words);
    if (after)
        return tr("多余的参数: %1（%2 只接受一个值）").arg(words, shownOptionName(*after));
    if (m_cliMode)
        return tr("多余的参数: %1（convert %2 不接受其他参数）").arg(words, subcommandName());
    return tr("未知的命令: %1（corvane 只有 convert 一个命令，见 corvane --help）").arg(words);
}

QStringList CommandLineParser::strayWordMessages() const
{
    QStringList messages;
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (!isStrayWord(i))
            continue;
        const qsizetype first = i;
        QStringList shown;
        for (; i < m_words.size() && isStrayWord(i); ++i)
            shown << escapeControlCharacters(m_words.at(i).text);
        const QCommandLineOption *after = nullptr;
        if (first > 0) {
            const Word &before = m_words.at(first - 1);
            if (before.kind == Word::Value || (before.kind == Word::Option && before.carriesValue &&
                                               before.option && takesValue(*before.option)))
                after = before.option;
        }
        messages << strayWordsMessage(shown, m_words.at(first).text, after);
    }
    return messages;
}

QStringList CommandLineParser::unusedOptionMessages() const
{
    QStringList messages;
    const unsigned used = request();
    for (const auto &[option, uses] : optionUses()) {
        if ((uses & used) != 0 || !m_parser.isSet(*option))
            continue;
        const QString name = shownOptionName(*option);
        if (option == &m_componentOption && (used & UsedByConversion) != 0)
            messages << tr("选项 -c/--component 不能用于 convert %1（convert %1 从 -i/--input "
                           "给出的文件读取元器件编号；转换单个元器件请用 convert component -c）")
                            .arg(subcommandName());
        else if (option == &m_inputOption && (used & UsedByConversion) != 0)
            messages << tr("选项 -i/--input 不能用于 convert component（convert component 只转换 "
                           "-c/--component 给出的元器件；转换文件中的元器件请用 convert batch -i "
                           "或 convert bom -i）");
        else if ((used & UsedByConversion) != 0)
            messages << tr("选项 %1 不能用于 convert %2").arg(name, subcommandName());
        else if (used == UsedByWindow)
            messages << tr("选项 %1 只用于 convert（要转换元器件，请写 corvane convert <子命令>）")
                            .arg(name);
        else
            messages << tr("选项 %1 不能与 %2 一起使用")
                            .arg(name, shownOptionName(used == UsedByScript ? m_completionOption
                                                                            : m_completeOption));
    }
    return messages;
}

QStringList CommandLineParser::singleDashMessages() const
{
    // "-output" reads as -o with the value "utput"; whatever it did, it was meant as --output.
    QStringList messages;
    for (const Word &word : std::as_const(m_words)) {
        if (word.kind != Word::Option || word.text.startsWith(QLatin1String("--")))
            continue;
        const QString name = word.text.mid(1).section(u'=', 0, 0);
        if (name.size() > 1 && (optionNamed(name) || builtInOptionNames().contains(name)))
            messages << tr("选项 %1 要写两个短横线: --%2（单个短横线后的每个字母都是一个短选项）")
                            .arg(escapeControlCharacters(word.text), name);
    }
    return messages;
}

QStringList CommandLineParser::unreadableArgumentMessages() const
{
    QStringList messages;
    for (const Word &word : std::as_const(m_words)) {
        const auto unreadable = m_unreadableArguments.constFind(word.argument);
        if (unreadable == m_unreadableArguments.cend())
            continue;
        // A value joined to its option (`--input=a.txt`) is shown with the option, as given.
        if (word.kind == Word::Value && word.option)
            messages << tr("选项 %1 的值 %2 中有不是 UTF-8 文本的字节，无法按原样使用（请改用 "
                           "UTF-8 编码的名称）")
                            .arg(shownOptionName(*word.option), *unreadable);
        else
            messages << tr("参数 %1 中有不是 UTF-8 文本的字节，无法按原样使用").arg(*unreadable);
    }
    return messages;
}

QStringList CommandLineParser::validationMessages(bool stopAtFirst) const
{
    QStringList messages;
    const auto fail = [&messages, stopAtFirst](const QString &message) {
        messages.append(message);
        return stopAtFirst;
    };
    const auto failAll = [&messages, stopAtFirst](const QStringList &found) {
        messages.append(found);
        return stopAtFirst && !found.isEmpty();
    };
    const QString separator = QStringLiteral(", ");

    // Every word is used or refused. A long option written with one dash was read letter by
    // letter, so what follows it was not read as meant: it is said alone. `convert` without a
    // subcommand is refused on its own by the entry point, with the subcommands it knows.
    messages = singleDashMessages();
    if (!messages.isEmpty())
        return messages;
    if (!m_cliMode || hasSubcommand()) {
        if (failAll(strayWordMessages()) || failAll(unusedOptionMessages()))
            return messages;
    }

    // An option that takes one value keeps only the last one given: `-i A.txt -i B.txt` would
    // convert half of what was asked for, so a second value is refused instead.
    for (const auto &[option, uses] : optionUses()) {
        if (!takesValue(*option))
            continue;
        const qsizetype given = m_parser.values(*option).size();
        if (given > 1 && fail(tr("选项 %1 只能给出一次（给出了 %2 次）")
                                  .arg(shownOptionName(*option), QString::number(given))))
            return messages;
    }

    if (m_parser.isSet(m_logLevelOption) && !logLevelNames().contains(logLevel())) {
        if (fail(tr("无效的日志级别: %1（有效值: %2）")
                     .arg(escapeControlCharacters(logLevel()), logLevelNames().join(separator))))
            return messages;
    }
    if (m_parser.isSet(m_languageOption) && !languageNames().contains(language())) {
        if (fail(tr("无效的语言设置: %1（有效值: %2）")
                     .arg(escapeControlCharacters(language()), languageNames().join(separator))))
            return messages;
    }
    if (m_parser.isSet(m_themeOption) && !themeNames().contains(theme())) {
        if (fail(tr("无效的主题设置: %1（有效值: %2）")
                     .arg(escapeControlCharacters(theme()), themeNames().join(separator))))
            return messages;
    }
    // An empty path would leave the run without the log or the configuration asked for.
    if (m_parser.isSet(m_logFileOption) && logFilePath().trimmed().isEmpty()) {
        if (fail(tr("日志文件路径不能为空")))
            return messages;
    }
    if (m_parser.isSet(m_configOption) && configPath().trimmed().isEmpty()) {
        if (fail(tr("配置文件路径不能为空")))
            return messages;
    }
    if (hasCacheDir() && cacheDir().trimmed().isEmpty()) {
        if (fail(tr("缓存目录不能为空")))
            return messages;
    }
    if (hasCacheSizeMb() && cacheSizeMb() < 1) {
        if (fail(tr("磁盘缓存大小必须是大于 0 的整数（单位: MB）")))
            return messages;
    }
    // An unknown shell must not get another shell's script with a success.
    if (isCompletionRequested() && !completionShellNames().contains(completionShell())) {
        if (fail(tr("无效的补全 Shell: %1（有效值: %2）")
                     .arg(escapeControlCharacters(completionShell()),
                          completionShellNames().join(separator))))
            return messages;
    }
    if (!hasSubcommand())
        return messages;

    if (m_parser.isSet(m_model3DFormatOption) && !model3DFormatNames.contains(model3DFormat())) {
        if (fail(tr("无效的 3D 模型格式: %1（有效值: %2）")
                     .arg(escapeControlCharacters(model3DFormat()),
                          model3DFormatNames.join(separator))))
            return messages;
    }
    if (m_parser.isSet(m_model3DPathModeOption) &&
        !model3DPathModeNames.contains(model3DPathMode())) {
        if (fail(tr("无效的 3D 模型路径模式: %1（有效值: %2）")
                     .arg(escapeControlCharacters(model3DPathMode()),
                          model3DPathModeNames.join(separator))))
            return messages;
    }
    // A misspelt target must not quietly become a KiCad library.
    if (m_parser.isSet(m_targetFormatOption) && !targetFormatNames().contains(targetFormat())) {
        if (fail(tr("无效的目标格式: %1（有效值: %2）")
                     .arg(escapeControlCharacters(targetFormat()),
                          targetFormatNames().join(separator))))
            return messages;
    }
    if (!m_parser.isSet(m_outputOption)) {
        if (fail(tr("CLI 模式必须指定输出目录 (-o/--output)")))
            return messages;
    } else if (outputDir().trimmed().isEmpty()) {
        // An empty folder would send the libraries to ./export without a word.
        if (fail(tr("输出目录不能为空")))
            return messages;
    }
    // The name becomes the stem of the library's files: characters that a terminal acts on, that
    // turn the name around or that show nothing are refused, not dropped, so that the files are
    // named as asked.
    const QStringList forbidden = FileUtils::forbiddenNameCharacters(libraryName());
    if (libraryName().trimmed().isEmpty()) {
        if (fail(tr("库名称不能为空")))
            return messages;
    } else if (!forbidden.isEmpty()) {
        if (fail(tr("库名称 %1 中有不可见的控制字符或格式字符 (%2)，不能用作文件名")
                     .arg(escapeControlCharacters(libraryName()), forbidden.join(separator))))
            return messages;
    }
    const bool readsFile = m_subcommand == BomSubcommand || m_subcommand == BatchSubcommand;
    if (readsFile && m_parser.isSet(m_inputOption) && inputPath().trimmed().isEmpty()) {
        if (fail(tr("输入文件路径不能为空")))
            return messages;
    }
    if (m_subcommand == BomSubcommand && !m_parser.isSet(m_inputOption)) {
        if (fail(tr("BOM 表转换必须指定输入文件 (-i/--input)")))
            return messages;
    }
    if (m_subcommand == ComponentSubcommand && !m_parser.isSet(m_componentOption)) {
        if (fail(tr("单个元器件转换必须指定 LCSC 编号 (-c/--component)")))
            return messages;
    }
    if (m_subcommand == BatchSubcommand && !m_parser.isSet(m_inputOption)) {
        if (fail(tr("批量转换必须指定输入文件 (-i/--input)")))
            return messages;
    }
    return messages;
}

bool CommandLineParser::isValid() const
{
    return validationMessages(true).isEmpty();
}

QString CommandLineParser::validationError() const
{
    return validationMessages(false).join(QLatin1Char('\n'));
}

QString CommandLineParser::helpText() const
{
    // Made when it is shown, once the run's language is installed: each option's description
    // is the source text of its catalogue entry, said here in that language.
    QList<std::pair<QString, QString>> rows{
        {QStringLiteral("-h, --help"), tr("显示此帮助")},
        {QStringLiteral("-v, --version"), tr("显示版本信息")},
    };
    for (const auto &[option, uses] : optionUses()) {
        QStringList names;
        for (const QString &name : option->names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString shown = names.join(QStringLiteral(", "));
        if (takesValue(*option))
            shown += QStringLiteral(" <") + option->valueName() + QLatin1Char('>');
        rows.append({shown, QCoreApplication::translate(
                                "CommandLineParser", option->description().toUtf8().constData())});
    }
    const QString convertUsage = QStringLiteral("[convert <bom|component|batch>]");
    rows.append({QStringLiteral("convert"),
                 tr("转换元器件: convert bom -i <BOM 表>、convert component -c <编号> 或 "
                    "convert batch -i <列表文件>，各带 -o <输出目录>（用法见 corvane convert）")});
    qsizetype width = 0;
    for (const auto &[shown, description] : std::as_const(rows))
        width = std::max(width, shown.size());
    const auto row = [width](const std::pair<QString, QString> &entry) {
        return QStringLiteral("  ") + entry.first.leftJustified(width + 2) + entry.second +
               QLatin1Char('\n');
    };

    QString text =
        tr("用法: %1 [选项] %2").arg(QStringLiteral("corvane"), convertUsage) + QLatin1Char('\n');
    text += QCoreApplication::translate("main", "Corvane - LCSC/EasyEDA 元件 EDA 库转换工具") +
            QStringLiteral("\n\n");
    text += tr("选项:") + QLatin1Char('\n');
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        text += row(rows.at(i));
    text += QLatin1Char('\n') + tr("参数:") + QLatin1Char('\n') + row(rows.constLast());
    return text;
}

QString CommandLineParser::cliHelpText() const
{
    QString text;
    const auto line = [&text](const QString &content, bool blankAfter = false) {
        text += content + QLatin1Char('\n');
        if (blankAfter)
            text += QLatin1Char('\n');
    };
    line(tr("Corvane CLI 模式"), true);
    line(tr("用法:"));
    line(CORVANE_FOR_DATA(QStringLiteral("  corvane convert ")) + tr("<子命令> [选项]"), true);
    line(tr("子命令:"));
    line(QStringLiteral("  bom        ") + tr("转换 BOM 表文件"));
    line(QStringLiteral("  component  ") + tr("转换单个元器件（通过 LCSC 编号）"));
    line(QStringLiteral("  batch      ") + tr("批量转换元器件（通过元器件列表文件）"), true);
    line(tr("选项:"));
    line(QStringLiteral("  -i, --input <path>      ") +
         tr("一个输入文件：bom 的 BOM 表或 batch 的元器件列表文件"));
    line(QStringLiteral("  -o, --output <path>     ") + tr("输出目录路径（必需）"));
    line(QStringLiteral("  --lib-name <name>       ") + tr("导出库名称（默认: Corvane）"));
    line(QStringLiteral("  -c, --component <id>    ") + tr("一个 LCSC 元器件编号（component 用）"));
    line(QStringLiteral("  --symbol                ") + tr("导出符号库（默认: true）"));
    line(QStringLiteral("  --footprint             ") + tr("导出封装库（默认: true）"));
    line(QStringLiteral("  --3d-model              ") + tr("导出 3D 模型"));
    line(QStringLiteral("  --3d-model-format <fmt> ") +
         tr("3D 模型格式（wrl/step/both，默认: wrl）"));
    line(QStringLiteral("  --datasheet             ") + tr("导出数据手册"));
    line(QStringLiteral("  --preview               ") + tr("导出预览图"));
    line(QStringLiteral("  --cache-dir <path>      ") + tr("设置磁盘缓存目录"));
    line(QStringLiteral("  --cache-size-mb <mb>    ") + tr("设置磁盘缓存大小限制 (MB)"));
    line(QStringLiteral("  --progress              ") + tr("显示进度条"));
    line(QStringLiteral("  -q, --quiet             ") + tr("安静模式，减少输出"));
    line(QStringLiteral("  --weak-network          ") +
         tr("启用弱网模式（超时翻倍、增加重试、降低并发）"));
    line(QStringLiteral("  --update-mode           ") + tr("更新模式（仅导出缺失或已更改的文件）"));
    line(QStringLiteral("  --3d-path-mode <mode>   ") +
         tr("3D 模型路径模式（relative/absolute，默认: relative）"));
    line(QStringLiteral("  --no-overwrite          ") + tr("不覆盖已存在的文件（默认: 覆盖）"));
    line(QStringLiteral("  --symbol-description <t> ") + tr("符号库描述文本"));
    line(QStringLiteral("  --footprint-description <t> ") + tr("封装库描述文本"), true);
    line(tr("示例:"));
    line(QStringLiteral("  # ") + tr("转换 BOM 表"));
    line(CORVANE_FOR_DATA(
             QStringLiteral("  corvane convert bom -i my_project.xlsx -o ./kicad_libs")),
         true);
    line(QStringLiteral("  # ") + tr("转换单个元器件"));
    line(CORVANE_FOR_DATA(QStringLiteral("  corvane convert component -c C12345 -o ./output")),
         true);
    line(QStringLiteral("  # ") + tr("批量转换"));
    line(CORVANE_FOR_DATA(
        QStringLiteral("  corvane convert batch -i components.txt -o ./output --3d-model")));
    return text;
}

bool CommandLineParser::isDebugMode() const
{
    return m_parser.isSet(m_debugOption);
}
QString CommandLineParser::logLevel() const
{
    return m_parser.value(m_logLevelOption).toLower();
}
QString CommandLineParser::logFilePath() const
{
    return m_parser.value(m_logFileOption);
}
QString CommandLineParser::configPath() const
{
    return m_parser.value(m_configOption);
}
QString CommandLineParser::language() const
{
    return m_parser.value(m_languageOption);
}
QString CommandLineParser::consoleLanguage() const
{
    const QString given = language();
    return languageNames().contains(given) ? given : languageNames().constFirst();
}
bool CommandLineParser::hasTheme() const
{
    return m_parser.isSet(m_themeOption);
}
QString CommandLineParser::theme() const
{
    return m_parser.value(m_themeOption).toLower();
}
bool CommandLineParser::isPortable() const
{
    return m_parser.isSet(m_portableOption);
}
bool CommandLineParser::isSyncLogging() const
{
    return m_parser.isSet(m_syncLoggingOption);
}
bool CommandLineParser::hasCacheDir() const
{
    return m_parser.isSet(m_cacheDirOption);
}
QString CommandLineParser::cacheDir() const
{
    return m_parser.value(m_cacheDirOption);
}
bool CommandLineParser::hasCacheSizeMb() const
{
    return m_parser.isSet(m_cacheSizeMbOption);
}

int CommandLineParser::cacheSizeMb() const
{
    bool ok = false;
    const int value = m_parser.value(m_cacheSizeMbOption).toInt(&ok, 10);
    return ok ? value : 0;
}

QString CommandLineParser::inputPath() const
{
    return m_parser.value(m_inputOption);
}
QString CommandLineParser::outputDir() const
{
    return m_parser.value(m_outputOption);
}
QString CommandLineParser::libraryName() const
{
    return m_parser.value(m_libNameOption);
}
QString CommandLineParser::componentId() const
{
    return m_parser.value(m_componentOption);
}
// Symbol and footprint libraries are always requested; the two flags restate that.
bool CommandLineParser::exportSymbol() const
{
    return true;
}
bool CommandLineParser::exportFootprint() const
{
    return true;
}
bool CommandLineParser::export3DModel() const
{
    return m_parser.isSet(m_model3DOption);
}

QString CommandLineParser::model3DFormat() const
{
    return m_parser.value(m_model3DFormatOption).toLower();
}

bool CommandLineParser::exportDatasheet() const
{
    return m_parser.isSet(m_datasheetOption);
}
bool CommandLineParser::exportPreview() const
{
    return m_parser.isSet(m_previewOption);
}
bool CommandLineParser::showProgress() const
{
    return m_parser.isSet(m_progressOption);
}
bool CommandLineParser::isQuiet() const
{
    return m_parser.isSet(m_quietOption);
}
bool CommandLineParser::isWeakNetwork() const
{
    return m_parser.isSet(m_weakNetworkOption);
}
bool CommandLineParser::isUpdateMode() const
{
    return m_parser.isSet(m_updateModeOption);
}

QString CommandLineParser::model3DPathMode() const
{
    return m_parser.value(m_model3DPathModeOption).toLower();
}

bool CommandLineParser::overwriteExistingFiles() const
{
    return !m_parser.isSet(m_noOverwriteOption);
}

QString CommandLineParser::symbolDescription() const
{
    return m_parser.value(m_symbolDescriptionOption);
}

QString CommandLineParser::footprintDescription() const
{
    return m_parser.value(m_footprintDescriptionOption);
}

QString CommandLineParser::targetFormat() const
{
    return m_parser.value(m_targetFormatOption).toLower();
}

bool CommandLineParser::isCompletionRequested() const
{
    return m_parsed && m_parser.isSet(m_completionOption);
}

QString CommandLineParser::completionShell() const
{
    return m_parser.value(m_completionOption).toLower();
}

bool CommandLineParser::isCompleteRequested() const
{
    return m_parsed && m_parser.isSet(m_completeOption);
}

QString CommandLineParser::completeType() const
{
    return m_parser.value(m_completeOption).toLower();
}

} // namespace Corvane
