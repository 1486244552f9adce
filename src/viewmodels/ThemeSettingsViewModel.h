#pragma once

#include <QObject>

namespace Corvane {

// The light or dark theme of the window, kept in the configuration.
class ThemeSettingsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool darkMode READ isDarkMode WRITE setDarkMode NOTIFY darkModeChanged)

public:
    explicit ThemeSettingsViewModel(QObject *parent = nullptr);

    bool isDarkMode() const;
    // Stores the theme; darkModeChanged follows once the configuration holds it.
    void setDarkMode(bool dark);

signals:
    void darkModeChanged();
};

} // namespace Corvane
