#pragma once

#include "UiTestEnvironment.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <memory>

class QQmlEngine;

namespace Corvane::Test {

// The real application window as the graphical start-up builds it: the services and view models
// over the loopback server, a configuration file of its own, the nine context properties, the
// language manager singleton and the window document "Main.qml". Each openWindow() is one run of
// the program over the same configuration; closeWindow() ends it by deleting the engine.
//
// The engine is a plain QQmlEngine, so the document's Qt.quit() only emits quitRequested
// (counted by quitRequests()) instead of ending the test program.
class WindowTestHarness
{
public:
    WindowTestHarness();
    ~WindowTestHarness();
    WindowTestHarness(const WindowTestHarness &) = delete;
    WindowTestHarness &operator=(const WindowTestHarness &) = delete;

    // Once per program, before the first window: the environment of UiTestEnvironment, and
    // what the program's main does before its first window (Basic style, alpha buffer).
    bool start(QString *error);

    // Loads the window document in a new engine and waits until the window is shown. Null (and
    // the engine's errors in `error`) when it does not load.
    QQuickWindow *openWindow(QString *error);
    // Deletes the engine and with it the window.
    void closeWindow();

    QQuickWindow *window() const { return m_window; }
    // The document the window's loader holds (MainWindow.qml).
    QQuickItem *mainWindowItem() const;
    // The first object below the window (items and plain objects) with that object name.
    QObject *find(const QString &objectName) const;
    QQuickItem *findItem(const QString &objectName) const;
    int quitRequests() const { return m_quitRequests; }

    UiTestEnvironment &environment() { return m_environment; }

private:
    UiTestEnvironment m_environment;
    QQmlEngine *m_engine = nullptr;
    QPointer<QQuickWindow> m_window;
    int m_quitRequests = 0;
};

// Every item below root (root included) with that object name, in tree order.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &objectName);
// The first of them; null when there is none.
QQuickItem *itemNamed(QQuickItem *root, const QString &objectName);

// Every visible text item of the window (Text, TextInput, TextEdit and their subclasses), in
// tree order; items inside a hidden or fully transparent ancestor are left out.
QList<QQuickItem *> visibleTextItems(QQuickWindow *window);
// The text an item shows (a field's placeholder is a text item of its own).
QString shownText(QQuickItem *item);

} // namespace Corvane::Test
