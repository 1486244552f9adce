/*
 * Passes QML's question about a system tray straight to SystemTrayManager and stores no answer.
 */
#include "ui/DesktopTray.h"

#include "viewmodels/SystemTrayManager.h"

namespace Corvane {

DesktopTray::DesktopTray(QObject *parent)
    : QObject(parent)
{}

bool DesktopTray::available() const
{
    return SystemTrayManager::isSystemTrayAvailable();
}

} // namespace Corvane
