#include "viewmodels/ThemeSettingsViewModel.h"

#include "core/config/ConfigService.h"

namespace Corvane {

ThemeSettingsViewModel::ThemeSettingsViewModel(QObject *parent)
    : QObject(parent)
{}

bool ThemeSettingsViewModel::isDarkMode() const
{
    return ConfigService::instance()->getDarkMode();
}

void ThemeSettingsViewModel::setDarkMode(bool dark)
{
    if (dark == isDarkMode())
        return;
    ConfigService::instance()->setDarkMode(dark);
    emit darkModeChanged();
}

} // namespace Corvane
