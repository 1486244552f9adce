#include "ui/WindowScreen.h"

#include <QScreen>
#include <QWindow>

namespace Corvane {

WindowScreen::WindowScreen(QObject *parent)
    : QObject(parent)
{}

QRect WindowScreen::availableGeometry(QWindow *window) const
{
    if (!window || !window->screen())
        return {};
    return window->screen()->availableGeometry();
}

} // namespace Corvane
