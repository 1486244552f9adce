#pragma once

#include <QObject>
#include <QRect>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace Corvane {

// What QML cannot ask a window in Qt 6.4: the available area of the screen it stands on
// (the screen less task bars and docks), in the desktop's logical coordinates.
class WindowScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit WindowScreen(QObject *parent = nullptr);

    // The available geometry of the window's screen; an invalid (empty) rectangle when there
    // is no window or the window has no screen.
    Q_INVOKABLE QRect availableGeometry(QWindow *window) const;
};

} // namespace Corvane
