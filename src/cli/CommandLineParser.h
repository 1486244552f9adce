#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace Corvane {

// The one reader of the process arguments. The entry point builds it before any application
// object exists, asks whether the arguments parse, which `convert` subcommand they name and
// whether the command line can be run as given; every later step reads option values through
// the accessors. Wraps a QCommandLineParser in its default modes (compacted short options,
// options after positional arguments) with its own help and version options and 31 options of
// ours.
//
// Every word of a command line is used or refused: a word that is neither the command, its
// subcommand nor an option's value, and an option the command line's request does not take
// (the table in optionUses), make the line invalid, with a message naming them. The requests:
// the window (no command), the completion script (`--completion`), the cached part numbers
// (`--complete`) and the three conversions (`convert bom|component|batch`).
//
// Created on the main thread and used only there.
class CommandLineParser
{
    Q_DECLARE_TR_FUNCTIONS(CommandLineParser)

public:
    enum Subcommand {
        NoSubcommand = 0,
        BomSubcommand = 1,
        ComponentSubcommand = 2,
        BatchSubcommand = 3
    };

    // `argv` must outlive the parser (the process's own vector does).
    CommandLineParser(int argc, char **argv);

    // True when QCommandLineParser accepted the arguments. Only then are the subcommand and
    // the `convert` word looked for.
    bool parse();

    // The command line can be run as given: every word is used and every value acceptable (see
    // validationError for the checks).
    bool isValid() const;
    // One translated message per failed check, in a fixed order, joined with "\n"; empty when
    // the command line can be run. The user's words in it have their control characters escaped.
    QString validationError() const;
    // Why a rejected command line could not be read (an argument whose bytes are no text in
    // the system's encoding, an unknown option, a missing value, a value given to a flag, a
    // long option written with one dash), one translated message per fault joined with "\n";
    // empty after a good parse.
    QString parseErrorText() const;

    int subcommand() const { return m_subcommand; }
    bool hasSubcommand() const { return m_subcommand != NoSubcommand; }
    // The word `convert` (in any case) is a positional word of an accepted line: neither an
    // option nor an option's value. The positional word after it names the subcommand.
    bool isCliMode() const { return m_cliMode; }

    // Whether the positional words hold `convert`, as parse() would find it, also when parse()
    // rejected the line: the entry point then shows the usage of the console conversion.
    bool mentionsConvert() const;

    // QCommandLineParser's help text: usage line, description and all options.
    QString helpText() const;
    // The usage text of the console conversion (20 options and three examples), translated.
    QString cliHelpText() const;

    // Accepted target names in the order of their format numbers (0 KiCad to 10 Horizon EDA).
    static const QStringList &targetFormatNames();

    bool isDebugMode() const;
    QString logLevel() const;
    QString logFilePath() const;
    QString configPath() const;
    // The language `--language` names, as given; empty without the option. The window keeps its
    // saved language then, and the console speaks Chinese (consoleLanguage).
    QString language() const;
    // The language the console speaks: the one `--language` names, or Chinese without the
    // option and when it names none of ours (an unknown name, or bytes that are no text), so
    // that the refusal of such a line reads as a run without the option does.
    QString consoleLanguage() const;
    bool hasTheme() const;
    QString theme() const;
    bool isPortable() const;
    bool isSyncLogging() const;
    bool hasCacheDir() const;
    QString cacheDir() const;
    bool hasCacheSizeMb() const;
    int cacheSizeMb() const;
    QString inputPath() const;
    QString outputDir() const;
    QString libraryName() const;
    QString componentId() const;
    bool exportSymbol() const;
    bool exportFootprint() const;
    bool export3DModel() const;
    QString model3DFormat() const;
    bool exportDatasheet() const;
    bool exportPreview() const;
    bool showProgress() const;
    bool isQuiet() const;
    bool isWeakNetwork() const;
    bool isUpdateMode() const;
    QString model3DPathMode() const;
    bool overwriteExistingFiles() const;
    QString symbolDescription() const;
    QString footprintDescription() const;
    QString targetFormat() const;
    bool isCompletionRequested() const;
    QString completionShell() const;
    bool isCompleteRequested() const;
    QString completeType() const;

private:
    // One argument after the program name as QCommandLineParser reads it.
    struct Word
    {
        enum Kind { Option, Value, Positional, EndOfOptions };
        Kind kind = Positional;
        QString text;
        // Of an option word: the option it names, or among compacted short options the one that
        // takes a value (none for an unknown name or only flags). Of a value word: the option
        // whose value it is.
        const QCommandLineOption *option = nullptr;
        // An option word that holds its value (`--input=a.txt`, `-ia.txt`), or a flag's
        // (`--symbol=yes`, refused).
        bool carriesValue = false;
        // An option word at the end of the line whose option takes a value.
        bool missingValue = false;
        // The index in argv of the argument the word was read from.
        qsizetype argument = 0;
    };

    // Where each option is used: the window, the completion script (`--completion`), the
    // cached part numbers (`--complete`) and the three conversions.
    enum Use : unsigned {
        UsedByWindow = 1,
        UsedByScript = 2,
        UsedByPartList = 4,
        UsedByBom = 8,
        UsedByComponent = 16,
        UsedByBatch = 32,
        UsedByConversion = UsedByBom | UsedByComponent | UsedByBatch,
        UsedEverywhere = UsedByWindow | UsedByScript | UsedByPartList | UsedByConversion
    };

    QStringList arguments() const;
    // The 31 options in the order of their table, each with where it is used.
    QList<std::pair<const QCommandLineOption *, unsigned>> optionUses() const;
    // The option of ours one of whose names is `name`; none for help, version or an unknown name.
    const QCommandLineOption *optionNamed(QStringView name) const;
    QList<Word> readWords(const QStringList &arguments) const;
    // The request of an accepted line (one Use value), 0 for `convert` without a subcommand.
    unsigned request() const;
    QString subcommandName() const;
    bool isStrayWord(qsizetype index) const;
    QString strayWordsMessage(const QStringList &shown, const QString &first,
                              const QCommandLineOption *after) const;
    QStringList strayWordMessages() const;
    QStringList unusedOptionMessages() const;
    QStringList singleDashMessages() const;
    QStringList unreadableArgumentMessages() const;
    QStringList validationMessages(bool stopAtFirst) const;

    int m_argc = 0;
    char **m_argv = nullptr;
    QCommandLineParser m_parser;

    QCommandLineOption m_debugOption;
    QCommandLineOption m_logLevelOption;
    QCommandLineOption m_logFileOption;
    QCommandLineOption m_configOption;
    QCommandLineOption m_languageOption;
    QCommandLineOption m_themeOption;
    QCommandLineOption m_portableOption;
    QCommandLineOption m_syncLoggingOption;
    QCommandLineOption m_cacheDirOption;
    QCommandLineOption m_cacheSizeMbOption;
    QCommandLineOption m_inputOption;
    QCommandLineOption m_outputOption;
    QCommandLineOption m_libNameOption;
    QCommandLineOption m_componentOption;
    QCommandLineOption m_symbolOption;
    QCommandLineOption m_footprintOption;
    QCommandLineOption m_model3DOption;
    QCommandLineOption m_model3DFormatOption;
    QCommandLineOption m_datasheetOption;
    QCommandLineOption m_previewOption;
    QCommandLineOption m_progressOption;
    QCommandLineOption m_quietOption;
    QCommandLineOption m_weakNetworkOption;
    QCommandLineOption m_updateModeOption;
    QCommandLineOption m_model3DPathModeOption;
    QCommandLineOption m_noOverwriteOption;
    QCommandLineOption m_symbolDescriptionOption;
    QCommandLineOption m_footprintDescriptionOption;
    QCommandLineOption m_targetFormatOption;
    QCommandLineOption m_completionOption;
    QCommandLineOption m_completeOption;

    QList<Word> m_words;
    // The arguments (by index in argv) whose bytes do not read back from their text, each as
    // messages show it: a file of that name could not be found again, a library not named so.
    QMap<qsizetype, QString> m_unreadableArguments;
    qsizetype m_convertWord = -1;    // index in m_words of the word `convert`
    qsizetype m_subcommandWord = -1; // index in m_words of the recognised subcommand
    int m_subcommand = NoSubcommand;
    bool m_cliMode = false;
    bool m_parsed = false;
};

} // namespace Corvane
