#pragma once

#include <QString>

namespace Corvane::AppInfo {

// The organisation and application names fix where Qt puts the program's files:
// on Linux the configuration is ~/.config/Corvane/Corvane/config.json and the
// data (cache, logs) lives below ~/.local/share/Corvane/Corvane.
inline const QString organizationName = QStringLiteral("Corvane");
inline const QString organizationDomain = QStringLiteral("corvane.app");
inline const QString applicationName = QStringLiteral("Corvane");
inline const QString applicationVersion = QStringLiteral(CORVANE_VERSION);

} // namespace Corvane::AppInfo
