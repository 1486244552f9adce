#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace Corvane {

// A system-tray icon with its menu. The program does not create one (it shows no tray icon);
// the class keeps the signals a tray would raise.
class SystemTrayManager : public QObject
{
    Q_OBJECT

public:
    explicit SystemTrayManager(QObject *parent = nullptr);
    // Hides the icon and releases the icon and its menu, when they exist.
    ~SystemTrayManager() override;

    // Whether the desktop shows a system tray (a notification area) now; false without one,
    // and on a platform that has none.
    static bool isSystemTrayAvailable();

signals:
    void showWindowRequested();
    void quitRequested();

private:
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    QString m_applicationName = QStringLiteral("Corvane");
};

} // namespace Corvane
