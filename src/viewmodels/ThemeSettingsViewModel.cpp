/*
 * Keeps the dark-mode flag as a copy of the configured one, so that reads need no configuration
 * access and a change is written to both.
 */
#include "viewmodels/ThemeSettingsViewModel.h"

#include "core/config/ConfigService.h"

#include <QDebug>

namespace Corvane {

// m_darkMode is initialised through m_config, so m_config must stay declared before it in the
// class.
ThemeSettingsViewModel::ThemeSettingsViewModel(QObject *parent)
    : QObject(parent)
    , m_config(ConfigService::instance())
    , m_darkMode(m_config->getDarkMode())
{}

void ThemeSettingsViewModel::setDarkMode(bool darkMode)
{
    if (darkMode == m_darkMode)
        return;
    m_darkMode = darkMode;
    m_config->setDarkMode(darkMode);
    emit darkModeChanged();
    qDebug() << "Dark mode changed to:" << darkMode;
}

} // namespace Corvane
