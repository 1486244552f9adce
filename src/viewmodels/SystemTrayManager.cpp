/*
 * Tells whether the desktop has a tray and, on destruction, takes down the icon and menu if they
 * are set.
 */
#include "viewmodels/SystemTrayManager.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace Corvane {

SystemTrayManager::SystemTrayManager(QObject *parent)
    : QObject(parent)
{}

bool SystemTrayManager::isSystemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

SystemTrayManager::~SystemTrayManager()
{
    if (m_trayIcon)
        m_trayIcon->hide();
    if (m_trayMenu) {
        // The icon does not own its context menu, so it is detached before the menu is released.
        if (m_trayIcon)
            m_trayIcon->setContextMenu(nullptr);
        m_trayMenu->deleteLater();
        m_trayMenu = nullptr;
    }
    if (m_trayIcon) {
        m_trayIcon->deleteLater();
        m_trayIcon = nullptr;
    }
}

} // namespace Corvane
