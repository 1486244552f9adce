#pragma once

#include <QObject>

namespace Corvane {

class ConfigService;

// The light or dark theme of the window. The flag is read from the configuration once, at
// construction, and every change is written back at once.
//
// GUI thread only.
class ThemeSettingsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDarkMode READ isDarkMode WRITE setDarkMode NOTIFY darkModeChanged)

public:
    explicit ThemeSettingsViewModel(QObject *parent = nullptr);

    bool isDarkMode() const { return m_darkMode; }
    // Stores the theme in the configuration (which saves its file), then emits
    // darkModeChanged; the current value changes nothing.
    Q_INVOKABLE void setDarkMode(bool darkMode);

signals:
    void darkModeChanged();

private:
    ConfigService *m_config = nullptr;
    bool m_darkMode = false;
};

} // namespace Corvane
