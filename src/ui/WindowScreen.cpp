#include "ui/WindowScreen.h"

#include <QScreen>
#include <QWindow>

// Generated with the module's type registrations.
void qml_register_types_CorvaneUi();

namespace {

// The program registers more types under the module's name (the language manager) before its
// first import; the module would then count as known and its own C++ types would never be
// registered. Registering them at start-up keeps them reachable whatever comes first.
void registerModuleTypes()
{
    qml_register_types_CorvaneUi();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerModuleTypes)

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
