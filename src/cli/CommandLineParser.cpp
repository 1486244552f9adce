#include "cli/CommandLineParser.h"

#include "cli/ShellCompletion.h"
#include "core/AppConstants.h"
#include "utils/FileUtils.h"
#include "utils/TextUtils.h"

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

// Index of the first argument after the program name that reads "convert" in any case, or -1.
qsizetype convertWordIndex(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).toLower() == kConvertWord)
            return i;
    }
    return -1;
}

} // namespace

CommandLineParser::CommandLineParser(int argc, char **argv)
    : m_argc(argc)
    , m_argv(argv)
    , m_debugOption({QStringLiteral("d"), QStringLiteral("debug")},
                    QStringLiteral("启用调试模式（显示详细日志和控制台窗口）"))
    , m_logLevelOption(QStringLiteral("log-level"),
                       QStringLiteral("设置日志级别 (trace/debug/info/warn/error/fatal)"),
                       QStringLiteral("level"), QStringLiteral("info"))
    , m_logFileOption(QStringLiteral("log-file"), QStringLiteral("指定日志文件路径"),
                      QStringLiteral("path"))
    , m_configOption(QStringLiteral("config"), QStringLiteral("指定配置文件路径"),
                     QStringLiteral("path"))
    , m_languageOption(QStringLiteral("language"), QStringLiteral("设置界面语言 (zh_CN/en)"),
                       QStringLiteral("lang"), QStringLiteral("zh_CN"))
    , m_themeOption(QStringLiteral("theme"), QStringLiteral("设置界面主题 (dark/light)"),
                    QStringLiteral("theme"), QStringLiteral("dark"))
    , m_portableOption(QStringLiteral("portable"),
                       QStringLiteral("便携模式（配置文件保存在程序目录）"))
    , m_syncLoggingOption(QStringLiteral("sync-logging"),
                          QStringLiteral("启用同步控制台日志输出（确保彩色日志显示，方便调试）"))
    , m_cacheDirOption(QStringLiteral("cache-dir"), QStringLiteral("设置磁盘缓存目录"),
                       QStringLiteral("path"))
    , m_cacheSizeMbOption(QStringLiteral("cache-size-mb"),
                          QStringLiteral("设置磁盘缓存大小限制 (MB)"), QStringLiteral("mb"))
    , m_inputOption({QStringLiteral("i"), QStringLiteral("input")},
                    QStringLiteral("输入文件路径 (BOM 表或元器件列表文件)"), QStringLiteral("path"))
    , m_outputOption({QStringLiteral("o"), QStringLiteral("output")},
                     QStringLiteral("输出目录路径"), QStringLiteral("path"))
    , m_libNameOption(QStringLiteral("lib-name"), QStringLiteral("导出库名称"),
                      QStringLiteral("name"), QStringLiteral("Corvane"))
    , m_componentOption({QStringLiteral("c"), QStringLiteral("component")},
                        QStringLiteral("LCSC 元器件编号"), QStringLiteral("id"))
    , m_symbolOption(QStringLiteral("symbol"), QStringLiteral("导出符号库 (默认: true)"))
    , m_footprintOption(QStringLiteral("footprint"), QStringLiteral("导出封装库 (默认: true)"))
    , m_model3DOption(QStringLiteral("3d-model"), QStringLiteral("导出 3D 模型"))
    , m_model3DFormatOption(QStringLiteral("3d-model-format"),
                            QStringLiteral("3D 模型格式 (wrl/step/both，默认: wrl)"),
                            QStringLiteral("format"), QStringLiteral("wrl"))
    , m_datasheetOption(QStringLiteral("datasheet"), QStringLiteral("导出数据手册"))
    , m_previewOption(QStringLiteral("preview"), QStringLiteral("导出预览图"))
    , m_progressOption(QStringLiteral("progress"), QStringLiteral("显示进度条"))
    , m_quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                    QStringLiteral("安静模式，减少输出"))
    , m_weakNetworkOption(QStringLiteral("weak-network"),
                          QStringLiteral("启用弱网模式（超时翻倍、增加重试次数、降低并发）"))
    , m_updateModeOption(QStringLiteral("update-mode"),
                         QStringLiteral("更新模式（仅导出缺失或已更改的文件）"))
    , m_model3DPathModeOption(QStringLiteral("3d-path-mode"),
                              QStringLiteral("3D 模型路径模式 (relative/absolute，默认: relative)"),
                              QStringLiteral("mode"), QStringLiteral("relative"))
    , m_noOverwriteOption(QStringLiteral("no-overwrite"),
                          QStringLiteral("不覆盖已存在的文件（默认: 覆盖）"))
    , m_symbolDescriptionOption(QStringLiteral("symbol-description"),
                                QStringLiteral("符号库描述文本"), QStringLiteral("text"))
    , m_footprintDescriptionOption(QStringLiteral("footprint-description"),
                                   QStringLiteral("封装库描述文本"), QStringLiteral("text"))
    , m_targetFormatOption(
          QStringLiteral("target-format"),
          QStringLiteral("目标 EDA 格式 (kicad/altium/xpedition/allegro/pads/eagle/pcad/cadstar/"
                         "orcad/librepcb/horizon，默认: kicad)"),
          QStringLiteral("format"), QStringLiteral("kicad"))
    , m_completionOption(QStringLiteral("completion"),
                         QStringLiteral("生成 Shell 补全脚本 (bash/zsh/fish)"),
                         QStringLiteral("shell"))
    , m_completeOption(QStringLiteral("complete"), QStringLiteral("内部选项：输出动态补全数据"),
                       QStringLiteral("type"))
{
    // No catalogue is installed yet, so the help shows the source text.
    m_parser.setApplicationDescription(
        QCoreApplication::translate("main", "Corvane - LCSC/EasyEDA 元件 EDA 库转换工具"));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    for (const QCommandLineOption *option : {&m_debugOption,
                                             &m_logLevelOption,
                                             &m_logFileOption,
                                             &m_configOption,
                                             &m_languageOption,
                                             &m_themeOption,
                                             &m_portableOption,
                                             &m_syncLoggingOption,
                                             &m_cacheDirOption,
                                             &m_cacheSizeMbOption,
                                             &m_inputOption,
                                             &m_outputOption,
                                             &m_libNameOption,
                                             &m_componentOption,
                                             &m_symbolOption,
                                             &m_footprintOption,
                                             &m_model3DOption,
                                             &m_model3DFormatOption,
                                             &m_datasheetOption,
                                             &m_previewOption,
                                             &m_progressOption,
                                             &m_quietOption,
                                             &m_weakNetworkOption,
                                             &m_updateModeOption,
                                             &m_model3DPathModeOption,
                                             &m_noOverwriteOption,
                                             &m_symbolDescriptionOption,
                                             &m_footprintDescriptionOption,
                                             &m_targetFormatOption,
                                             &m_completionOption,
                                             &m_completeOption})
        m_parser.addOption(*option);
}

QStringList CommandLineParser::arguments() const
{
    QStringList list;
    if (!m_argv)
        return list;
    list.reserve(m_argc);
    for (int i = 0; i < m_argc; ++i)
        list.append(QString::fromLocal8Bit(m_argv[i]));
    return list;
}

bool CommandLineParser::parse()
{
    const QStringList args = arguments();
    m_parsed = m_parser.parse(args);
    if (!m_parsed)
        return false;

    // The first argument that reads "convert" decides, option values included, and only the
    // argument right after it can name the subcommand.
    const qsizetype index = convertWordIndex(args);
    if (index >= 0) {
        m_cliMode = true;
        if (index + 1 < args.size()) {
            const QString word = args.at(index + 1).toLower();
            if (word == QLatin1String("bom"))
                m_subcommand = BomSubcommand;
            else if (word == QLatin1String("component"))
                m_subcommand = ComponentSubcommand;
            else if (word == QLatin1String("batch"))
                m_subcommand = BatchSubcommand;
        }
    }
    return true;
}

bool CommandLineParser::mentionsConvert() const
{
    return convertWordIndex(arguments()) >= 0;
}

bool CommandLineParser::mentionsCompletion() const
{
    const QStringList args = arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &argument = args.at(i);
        if (argument == QLatin1String("--")) // everything after it is positional
            break;
        for (const QLatin1String name :
             {QLatin1String("--completion"), QLatin1String("--complete")}) {
            if (argument == name || argument.startsWith(name + QLatin1Char('=')))
                return true;
        }
    }
    return false;
}

QString CommandLineParser::parseErrorText() const
{
    // The parser names the option it refused as the user wrote it.
    return m_parsed ? QString() : escapeControlCharacters(m_parser.errorText());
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

QStringList CommandLineParser::validationMessages(bool stopAtFirst) const
{
    QStringList messages;
    const auto fail = [&messages, stopAtFirst](const QString &message) {
        messages.append(message);
        return stopAtFirst;
    };
    const QString separator = QStringLiteral(", ");

    // An option that takes one value keeps only the last one given: `-i A.txt -i B.txt` would
    // convert half of what was asked for, so a second value is refused instead.
    const std::pair<const QCommandLineOption *, const char *> singleValued[] = {
        {&m_logLevelOption, "--log-level"},
        {&m_logFileOption, "--log-file"},
        {&m_configOption, "--config"},
        {&m_languageOption, "--language"},
        {&m_themeOption, "--theme"},
        {&m_cacheDirOption, "--cache-dir"},
        {&m_cacheSizeMbOption, "--cache-size-mb"},
        {&m_inputOption, "-i/--input"},
        {&m_outputOption, "-o/--output"},
        {&m_libNameOption, "--lib-name"},
        {&m_componentOption, "-c/--component"},
        {&m_model3DFormatOption, "--3d-model-format"},
        {&m_model3DPathModeOption, "--3d-path-mode"},
        {&m_symbolDescriptionOption, "--symbol-description"},
        {&m_footprintDescriptionOption, "--footprint-description"},
        {&m_targetFormatOption, "--target-format"},
        {&m_completionOption, "--completion"},
        {&m_completeOption, "--complete"},
    };
    for (const auto &[option, name] : singleValued) {
        const qsizetype given = m_parser.values(*option).size();
        if (given > 1 && fail(tr("选项 %1 只能给出一次（给出了 %2 次）")
                                  .arg(QLatin1String(name), QString::number(given))))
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
    // The name becomes the stem of the library's files: characters that a terminal acts on or
    // that turn the name around are refused, not dropped, so that the files are named as asked.
    const QStringList forbidden = FileUtils::forbiddenNameCharacters(libraryName());
    if (!forbidden.isEmpty()) {
        if (fail(tr("库名称 %1 中有控制字符或双向文本控制字符 (%2)，不能用作文件名")
                     .arg(escapeControlCharacters(libraryName()), forbidden.join(separator))))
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
    return m_parser.helpText();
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
    line(QStringLiteral("  corvane convert ") + tr("<子命令> [选项]"), true);
    line(tr("子命令:"));
    line(QStringLiteral("  bom        ") + tr("转换 BOM 表文件"));
    line(QStringLiteral("  component  ") + tr("转换单个元器件（通过 LCSC 编号）"));
    line(QStringLiteral("  batch      ") + tr("批量转换元器件（通过元器件列表文件）"), true);
    line(tr("选项:"));
    line(QStringLiteral("  -i, --input <path>      ") +
         tr("输入文件路径（BOM 表或元器件列表文件）"));
    line(QStringLiteral("  -o, --output <path>     ") + tr("输出目录路径（必需）"));
    line(QStringLiteral("  --lib-name <name>       ") + tr("导出库名称（默认: Corvane）"));
    line(QStringLiteral("  -c, --component <id>    ") + tr("LCSC 元器件编号"));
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
    line(QStringLiteral("  corvane convert bom -i my_project.xlsx -o ./kicad_libs"), true);
    line(QStringLiteral("  # ") + tr("转换单个元器件"));
    line(QStringLiteral("  corvane convert component -c C12345 -o ./output"), true);
    line(QStringLiteral("  # ") + tr("批量转换"));
    line(QStringLiteral("  corvane convert batch -i components.txt -o ./output --3d-model"));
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
