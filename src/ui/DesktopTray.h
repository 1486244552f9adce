#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Corvane {

// What QML cannot ask the desktop: whether it shows a system tray that the window could be
// minimised to (see SystemTrayManager).
class DesktopTray : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesktopTray(QObject *parent = nullptr);

    // Asked anew at every call: a tray may come or go while the program runs.
    Q_INVOKABLE bool available() const;
};

} // namespace Corvane
