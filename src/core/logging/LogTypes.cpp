/*
 * Defines the category for lines that repeat what the user was told, and turns a record's integer
 * level and module into printed names. Unknown values are tolerated, not treated as errors.
 */
#include "core/logging/LogTypes.h"

#include <QStringList>

namespace Corvane {

Q_LOGGING_CATEGORY(toldToUserLog, "corvane.told")

QString logLevelName(int level)
{
    // LogLevel has int as its fixed underlying type, so casting any int is well defined; 7 or -1
    // matches no case and ends at "UNKNOWN".
    switch (static_cast<LogLevel>(level)) {
    case LogLevel::Trace:
        return QStringLiteral("TRACE");
    case LogLevel::Debug:
        return QStringLiteral("DEBUG");
    case LogLevel::Info:
        return QStringLiteral("INFO");
    case LogLevel::Warn:
        return QStringLiteral("WARN");
    case LogLevel::Error:
        return QStringLiteral("ERROR");
    case LogLevel::Fatal:
        return QStringLiteral("FATAL");
    case LogLevel::Off:
        return QStringLiteral("OFF");
    }
    return QStringLiteral("UNKNOWN");
}

QString logModuleName(int module)
{
    struct Flag
    {
        LogModule module;
        const char *name;
    };
    // Ascending flag order; a combination prints its names in this order.
    static constexpr Flag flags[] = {
        {LogModule::Core, "Core"},       {LogModule::Network, "Network"},
        {LogModule::Export, "Export"},   {LogModule::UI, "UI"},
        {LogModule::Parser, "Parser"},   {LogModule::KiCad, "KiCad"},
        {LogModule::EasyEDA, "EasyEDA"}, {LogModule::Pipeline, "Pipeline"},
        {LogModule::Worker, "Worker"},   {LogModule::Config, "Config"},
        {LogModule::I18N, "I18N"},
    };

    // Both tests must precede the loop: 0 matches no flag and would print as empty, while -1 has
    // every bit set and would list all the names.
    if (module == static_cast<int>(LogModule::None))
        return QStringLiteral("None");
    if (module == static_cast<int>(LogModule::All))
        return QStringLiteral("All");

    QStringList names;
    // 5 (1 | 4) gives "Core|Export". Bits without a table entry are dropped: 2049 gives "Core".
    for (const Flag &flag : flags) {
        if (module & static_cast<int>(flag.module))
            names.append(QLatin1String(flag.name));
    }
    return names.join(QLatin1Char('|'));
}

} // namespace Corvane
