#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace Corvane {

// The one reader of the process arguments. The entry point builds it before any application
// object exists, asks whether the arguments parse, which `convert` subcommand they name and
// whether the option values are acceptable; every later step reads option values through the
// accessors. Wraps a QCommandLineParser in its default modes (compacted short options, options
// after positional arguments) with its own help and version options and 31 options of ours.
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

    // The option values are acceptable (see validationError for the checks).
    bool isValid() const;
    // One translated message per failed check, in a fixed order, joined with "\n"; empty when
    // every value is acceptable.
    QString validationError() const;
    // QCommandLineParser's text for a rejected command line; empty after a good parse.
    QString parseErrorText() const;

    int subcommand() const { return m_subcommand; }
    bool hasSubcommand() const { return m_subcommand != NoSubcommand; }
    // The word `convert` (in any case) was found among the arguments of an accepted line.
    bool isCliMode() const { return m_cliMode; }

    // Whether the arguments hold the word `convert` as parse() would find it, and whether they
    // name --completion or --complete, also when parse() rejected the line. The entry point
    // uses them to keep a mistyped console command out of the graphical mode.
    bool mentionsConvert() const;
    bool mentionsCompletion() const;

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
    QString language() const;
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
    QStringList arguments() const;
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

    int m_subcommand = NoSubcommand;
    bool m_cliMode = false;
    bool m_parsed = false;
};

} // namespace Corvane
