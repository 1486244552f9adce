// Included by name from its own folder, like the other support files.
#include "WindowTestHarness.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSurfaceFormat>
#include <QTest>

namespace Corvane::Test {

namespace {

const char kMainDocument[] = "qrc:/qt/qml/CorvaneUi/src/ui/qml/Main.qml";

// Depth-first search that returns the first match, the root included. For an item it follows the
// visual children first, then the QObject children, because the two trees differ: an item's visual
// parent need not be its QObject parent, and plain objects appear only in the second. An object in
// both trees may be visited twice, which does not change the result.
QObject *findBelow(QObject *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children) {
            if (QObject *found = findBelow(child, objectName))
                return found;
        }
    }
    const QObjectList children = root->children();
    for (QObject *child : children) {
        if (QObject *found = findBelow(child, objectName))
            return found;
    }
    return nullptr;
}

// Compares class names, because these Qt Quick classes have no public header. Subclasses match
// too, so a TextField counts as a QQuickTextInput.
bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
           item->inherits("QQuickTextEdit");
}

void collectTexts(QQuickItem *item, qreal opacity, QList<QQuickItem *> *texts)
{
    if (!item->isVisible())
        return;
    // Opacity multiplies down the tree: an item at 0.1 inside one at 0.05 comes to 0.005, below
    // the limit, and is left out with all its children.
    opacity *= item->opacity();
    if (opacity < 0.01)
        return;
    if (isTextItem(item) && !shownText(item).isEmpty())
        texts->append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectTexts(child, opacity, texts);
}

} // namespace

WindowTestHarness::WindowTestHarness() = default;

WindowTestHarness::~WindowTestHarness()
{
    // The window and engine go first, since the document is bound to the view models that the
    // environment deletes.
    closeWindow();
    m_environment.stop();
}

bool WindowTestHarness::start(QString *error)
{
    // The style has to be set before any document importing Qt Quick Controls is loaded, and the
    // default format before the first window is created.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QQuickWindow::setDefaultAlphaBuffer(true);
    // The controller quits through Qt.quit(); the test program must outlive every window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return m_environment.start(error);
}

QQuickWindow *WindowTestHarness::openWindow(QString *error)
{
    // Ends a previous run, so there is one engine at a time and the quit count covers this window
    // only.
    closeWindow();
    m_quitRequests = 0;
    m_engine = new QQmlEngine();
    QObject::connect(m_engine, &QQmlEngine::quit, m_engine, [this] { ++m_quitRequests; });
    m_environment.publishTo(m_engine);

    QQmlComponent component(m_engine, QUrl(QString::fromLatin1(kMainDocument)));
    QObject *root = component.create();
    m_window = qobject_cast<QQuickWindow *>(root);
    // Also catches a root that is not a window; deleting it is harmless when nothing was created.
    // The caller must pass a valid error pointer.
    if (!m_window) {
        *error = component.errorString();
        delete root;
        return nullptr;
    }
    // Keeps the JavaScript garbage collector from deleting the window; closeWindow() does it
    // instead.
    QQmlEngine::setObjectOwnership(m_window, QQmlEngine::CppOwnership);
    // Processes events for up to ten seconds. After a timeout the window and engine remain until
    // closeWindow() runs.
    if (!QTest::qWaitForWindowExposed(m_window, 10000)) {
        *error = QStringLiteral("the window was not shown");
        return nullptr;
    }
    return m_window;
}

void WindowTestHarness::closeWindow()
{
    if (!m_engine)
        return;
    // The window goes while the engine behind its bindings still exists. Its QPointer clears
    // itself, but the engine pointer must be reset by hand.
    delete m_window;
    delete m_engine;
    m_engine = nullptr;
    // Deferred deletions of the document's objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem *WindowTestHarness::mainWindowItem() const
{
    QObject *loader = find(QStringLiteral("mainWindowLoader"));
    return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
}

QObject *WindowTestHarness::find(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    // The content item holds the visible tree; the second search adds the window itself and
    // objects that are only its QObject children.
    if (QObject *found = findBelow(m_window->contentItem(), objectName))
        return found;
    return findBelow(m_window, objectName);
}

QQuickItem *WindowTestHarness::findItem(const QString &objectName) const
{
    // Null also when the first object with the name is not an item: the search does not go on to a
    // later match.
    return qobject_cast<QQuickItem *>(find(objectName));
}

namespace {

// Goes on below a match, so nested items of the same name are all found, parents before children.
void collectNamed(QQuickItem *item, const QString &objectName, QList<QQuickItem *> *found)
{
    if (item->objectName() == objectName)
        found->append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectNamed(child, objectName, found);
}

} // namespace

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    if (root)
        collectNamed(root, objectName, &found);
    return found;
}

QQuickItem *itemNamed(QQuickItem *root, const QString &objectName)
{
    const QList<QQuickItem *> found = itemsNamed(root, objectName);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem *> visibleTextItems(QQuickWindow *window)
{
    QList<QQuickItem *> texts;
    if (window)
        collectTexts(window->contentItem(), 1.0, &texts);
    return texts;
}

QString shownText(QQuickItem *item)
{
    // Read by property name, so an item without a text property gives an empty string.
    return item->property("text").toString();
}

} // namespace Corvane::Test
