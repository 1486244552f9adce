#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "services/export/LibraryLock.h"
#include "services/export/ParallelExportService.h"
#include "viewmodels/ComponentListItemData.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"
#include "viewmodels/SystemTrayManager.h"

#include "support/QtMessageLog.h"
#include "support/ServiceTestData.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"
#include "support/WindowTestHarness.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace Corvane;
using namespace Corvane::Test;

// The real window on a real X server (Xvfb, without a window manager): placement and geometry
// across runs, the layouts by width, the title bar and Esc through the window controller, the
// component input and the live language switch, all over the real view models and the loopback
// server.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void firstStartIsCentredAtTheDefaultSizeAndSaved();
    void savedGeometryIsRestored();
    void positionOffEveryScreenIsMovedOntoIt();
    void windowClosedMaximisedReopensMaximised();
    void layoutFollowsTheWidth_data();
    void layoutFollowsTheWidth();
    void resizeGripsLieAlongTheBorder_data();
    void resizeGripsLieAlongTheBorder();
    void titleBarPressStartsTheSystemMove_data();
    void titleBarPressStartsTheSystemMove();
    void titleBarButtonsGoThroughTheController();
    void escapeOpensAndClosesTheExitDialog();
    void closeWithRememberedMinimizeOnlyMinimises();
    void exitDialogChoicesAreCarriedOutAndRemembered();
    void closeWithoutATrayOffersExitFirst_data();
    void closeWithoutATrayOffersExitFirst();
    void typedPartIsAddedAndTheFieldEmptied();
    void refusedInputShowsItsLine_data();
    void refusedInputShowsItsLine();
    void pasteShowsItsOutcome();
    void bomFileShowsItsImportResult();
    void stickyBarTellsWhenTheFolderCannotBeOpened();
    void runStartAndEndLeaveTheControlsInPlace();
    void runControlsNeverTakeAnothersPlace_data();
    void runControlsNeverTakeAnothersPlace();
    void bomFileDialogShowsItsFiltersWhole_data();
    void bomFileDialogShowsItsFiltersWhole();
    void languageSwitchesLive();
    void runTextsFollowTheLanguage();

private:
    QQuickWindow *open();
    // The window in that language, active (it takes the keys).
    QQuickWindow *openActive(const QString &language);
    void reopen();
    QVariantMap savedState() const { return ConfigService::instance()->getWindowState(); }
    void saveState(int x, int y, int width, int height, bool maximized);
    QObject *controller() const;
    void clickItem(const QString &objectName);
    void pressAndDrag(QPointF scenePoint, QPoint offset);
    QString feedbackText() const;

    WindowTestHarness m_harness;
};

namespace {

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Types the text key by key into the window's focused item; a character no simulated key has
// (an accent, a Hangul filler) comes as the text of a key event, as an input method gives it.
void typeText(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(window, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The effective opacity of an item: its own times its ancestors'.
qreal shownOpacity(QQuickItem *item)
{
    qreal opacity = 1;
    for (; item != nullptr; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// The item a click at the scene point reaches: the topmost (in paint order) visible, enabled
// item there that takes the left button, below `item`; null when none does. Disabled items
// take no click (it goes to what lies beneath), clipping items cut off their children.
QQuickItem *clickTargetIn(QQuickItem *item, QPointF scenePoint)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return nullptr;
    const bool inside = item->contains(item->mapFromScene(scenePoint));
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    // Paint order: by z, then in the order of the children; the last painted is on top.
    std::stable_sort(children.begin(), children.end(),
                     [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        if (QQuickItem *target = clickTargetIn(children.at(i), scenePoint))
            return target;
    }
    if (inside && item->isEnabled() && (item->acceptedMouseButtons() & Qt::LeftButton))
        return item;
    return nullptr;
}

// The object name of the control a click at the scene point works: the button (or the item
// named "...Button") the click target is, or lies in; empty when the click reaches no control.
QString controlAt(QQuickWindow *window, QPointF scenePoint)
{
    for (QQuickItem *item = clickTargetIn(window->contentItem(), scenePoint); item != nullptr;
         item = item->parentItem()) {
        if (item->inherits("QQuickAbstractButton") ||
            item->objectName().endsWith(QLatin1String("Button")))
            return item->objectName().isEmpty()
                       ? QString::fromLatin1(item->metaObject()->className())
                       : item->objectName();
    }
    return QString();
}

bool holdsChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

} // namespace

void TestMainWindow::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             qPrintable(QGuiApplication::platformName()));
    QtMessageLog::install();
    QString error;
    QVERIFY2(m_harness.start(&error), qPrintable(error));
    LanguageManager::instance()->setLanguage(QStringLiteral("zh_CN"), true);
    m_harness.environment().server().setRoute(
        componentsPath(QStringLiteral("C2040")),
        HttpResponse::json(savedAnswer(QStringLiteral("C2040.json"))));
}

void TestMainWindow::cleanup()
{
    m_harness.closeWindow();
    LanguageManager::instance()->setLanguage(QStringLiteral("zh_CN"), true);
    m_harness.environment().componentList()->clearComponentList();
    ConfigService::instance()->setExitPreference(QString());
}

QQuickWindow *TestMainWindow::open()
{
    QString error;
    QQuickWindow *window = m_harness.openWindow(&error);
    if (!window)
        qWarning().noquote() << error;
    return window;
}

QQuickWindow *TestMainWindow::openActive(const QString &language)
{
    LanguageManager::instance()->setLanguage(language, true);
    QQuickWindow *window = open();
    if (!window)
        return nullptr;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window, 10000) ? window : nullptr;
}

void TestMainWindow::reopen()
{
    m_harness.closeWindow();
    open();
}

void TestMainWindow::saveState(int x, int y, int width, int height, bool maximized)
{
    ConfigService::instance()->setWindowState({{QStringLiteral("x"), x},
                                               {QStringLiteral("y"), y},
                                               {QStringLiteral("width"), width},
                                               {QStringLiteral("height"), height},
                                               {QStringLiteral("maximized"), maximized}});
}

QObject *TestMainWindow::controller() const
{
    return m_harness.window()->property("windowController").value<QObject *>();
}

void TestMainWindow::clickItem(const QString &objectName)
{
    QQuickItem *item = m_harness.findItem(objectName);
    QVERIFY2(item, qPrintable(objectName));
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    const QPoint centre =
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(m_harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
}

// A real drag: press, move in a few steps, release where the pointer ended.
void TestMainWindow::pressAndDrag(QPointF scenePoint, QPoint offset)
{
    QQuickWindow *window = m_harness.window();
    const QPoint start = scenePoint.toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, start + offset * step / 4);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + offset);
}

QString TestMainWindow::feedbackText() const
{
    QQuickItem *line = m_harness.findItem(QStringLiteral("componentInputFeedback"));
    return line && line->isVisible() ? line->property("text").toString() : QString();
}

void TestMainWindow::firstStartIsCentredAtTheDefaultSizeAndSaved()
{
    saveState(-9999, -9999, -1, -1, false);
    QQuickWindow *window = open();
    QVERIFY(window);

    const QRect area = screenArea();
    const int width = qMax(900, int(area.width() * 0.68));
    const int height = qMax(680, int(area.height() * 0.72));
    const QRect expected(area.x() + qRound((area.width() - width) / 2.0),
                         area.y() + qRound((area.height() - height) / 2.0), width, height);
    QTRY_COMPARE(window->geometry(), expected);
    QCOMPARE(window->visibility(), QWindow::Windowed);

    const QVariantMap saved = savedState();
    QCOMPARE(saved.value("x").toInt(), expected.x());
    QCOMPARE(saved.value("y").toInt(), expected.y());
    QCOMPARE(saved.value("width").toInt(), expected.width());
    QCOMPARE(saved.value("height").toInt(), expected.height());
    QCOMPARE(saved.value("maximized").toBool(), false);
}

void TestMainWindow::savedGeometryIsRestored()
{
    saveState(120, 90, 1000, 700, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->geometry(), QRect(120, 90, 1000, 700));

    // Moves and resizes are kept in memory only; the exit saves them.
    window->setGeometry(200, 150, 1100, 720);
    QTRY_COMPARE(window->geometry(), QRect(200, 150, 1100, 720));
    QCOMPARE(savedState().value("x").toInt(), 120);
    QVERIFY(QMetaObject::invokeMethod(controller(), "confirmExit"));
    QTRY_COMPARE(m_harness.quitRequests(), 1);
    QCOMPARE(savedState().value("x").toInt(), 200);
    QCOMPARE(savedState().value("width").toInt(), 1100);

    reopen();
    QTRY_COMPARE(m_harness.window()->geometry(), QRect(200, 150, 1100, 720));
}

void TestMainWindow::positionOffEveryScreenIsMovedOntoIt()
{
    saveState(5000, 4000, 1000, 700, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    const QRect area = screenArea();
    QTRY_COMPARE(window->geometry(),
                 QRect(area.right() + 1 - 1000, area.bottom() + 1 - 700, 1000, 700));
    QVERIFY(area.contains(window->geometry()));
    QCOMPARE(savedState().value("x").toInt(), area.right() + 1 - 1000);
}

void TestMainWindow::windowClosedMaximisedReopensMaximised()
{
    saveState(150, 100, 1000, 700, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->geometry(), QRect(150, 100, 1000, 700));

    QVERIFY(QMetaObject::invokeMethod(controller(), "toggleMaximize"));
    QTRY_COMPARE(window->visibility(), QWindow::Maximized);
    QVERIFY(QMetaObject::invokeMethod(controller(), "confirmExit"));
    QTRY_VERIFY(!window->isVisible());
    QTRY_VERIFY(m_harness.quitRequests() > 0);
    // Hiding the window saved nothing over the state of the moment before closing.
    QVariantMap saved = savedState();
    QCOMPARE(saved.value("maximized").toBool(), true);
    QCOMPARE(saved.value("x").toInt(), 150);
    QCOMPARE(saved.value("width").toInt(), 1000);

    reopen();
    window = m_harness.window();
    QVERIFY(window);
    QTRY_COMPARE(window->visibility(), QWindow::Maximized);

    // Leaving the maximised state returns to the saved normal geometry.
    QVERIFY(QMetaObject::invokeMethod(controller(), "toggleMaximize"));
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    QTRY_COMPARE(window->geometry(), QRect(150, 100, 1000, 700));
    QTRY_COMPARE(savedState().value("maximized").toBool(), false);
}

void TestMainWindow::layoutFollowsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sidebar");
    QTest::addColumn<int>("sidebarWidth");

    QTest::addRow("899 compact") << 899 << false << 0;
    QTest::addRow("900 sidebar") << 900 << true << 280;
    QTest::addRow("1700 sidebar") << 1700 << true << 420;
}

void TestMainWindow::layoutFollowsTheWidth()
{
    QFETCH(int, width);
    QFETCH(bool, sidebar);
    QFETCH(int, sidebarWidth);

    saveState(40, 40, width, 800, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->width(), width);
    QQuickItem *main = m_harness.mainWindowItem();
    QVERIFY(main);
    QTRY_COMPARE(main->width(), qreal(width));

    QTRY_COMPARE(main->property("isSidebarMode").toBool(), sidebar);
    QQuickItem *sidebarLoader = m_harness.findItem(QStringLiteral("sidebarLoader"));
    QVERIFY(sidebarLoader);
    QTRY_COMPARE(sidebarLoader->width(), qreal(sidebarWidth));
    QCOMPARE(sidebarLoader->property("item").value<QObject *>() != nullptr, sidebar);
    QObject *settings = m_harness.find(QStringLiteral("compactSettingsLoader"));
    QObject *buttons = m_harness.find(QStringLiteral("compactButtonsLoader"));
    QCOMPARE(settings->property("item").value<QObject *>() != nullptr, !sidebar);
    QCOMPARE(buttons->property("item").value<QObject *>() != nullptr, !sidebar);
    QCOMPARE(window->minimumWidth(), 740);
}

void TestMainWindow::resizeGripsLieAlongTheBorder_data()
{
    QTest::addColumn<QPoint>("point"); // negative coordinates count from the right or bottom
    QTest::addColumn<QString>("grip");
    QTest::addColumn<int>("edges");

    QTest::addRow("10 below the top of the left border")
        << QPoint(2, 10) << "resizeGripTopLeft" << int(Qt::LeftEdge | Qt::TopEdge);
    QTest::addRow("left border") << QPoint(3, 300) << "resizeGripLeft" << int(Qt::LeftEdge);
    QTest::addRow("top border, in the title bar")
        << QPoint(400, 3) << "resizeGripTop" << int(Qt::TopEdge);
    QTest::addRow("top-right corner")
        << QPoint(-15, 15) << "resizeGripTopRight" << int(Qt::RightEdge | Qt::TopEdge);
    QTest::addRow("right border") << QPoint(-2, 300) << "resizeGripRight" << int(Qt::RightEdge);
    QTest::addRow("bottom border") << QPoint(400, -4) << "resizeGripBottom" << int(Qt::BottomEdge);
    QTest::addRow("bottom-left corner")
        << QPoint(12, -12) << "resizeGripBottomLeft" << int(Qt::LeftEdge | Qt::BottomEdge);
    QTest::addRow("bottom-right corner")
        << QPoint(-1, -1) << "resizeGripBottomRight" << int(Qt::RightEdge | Qt::BottomEdge);
    QTest::addRow("inside") << QPoint(20, 20) << "" << 0;
}

void TestMainWindow::resizeGripsLieAlongTheBorder()
{
    QFETCH(QPoint, point);
    QFETCH(QString, grip);
    QFETCH(int, edges);

    saveState(60, 60, 1000, 700, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->size(), QSize(1000, 700));
    QQuickItem *handles = m_harness.findItem(QStringLiteral("windowResizeHandles"));
    QVERIFY(handles);
    QVERIFY(handles->isVisible());
    const QPointF at(point.x() < 0 ? handles->width() + point.x() : point.x(),
                     point.y() < 0 ? handles->height() + point.y() : point.y());
    QQuickItem *found = handles->childAt(at.x(), at.y());
    QCOMPARE(found ? found->objectName() : QString(), grip);

    // A real press and drag there asks the window system to resize by the grip's edges, once.
    // Xvfb has no window manager to carry the resize out, so only the request can be checked.
    QSignalSpy resizes(handles, SIGNAL(systemResizeRequested(int, bool)));
    QVERIFY(resizes.isValid());
    const QPointF scenePoint = handles->mapToScene(at);
    const QPoint inward(point.x() < 0 ? -30 : 30, point.y() < 0 ? -30 : 30);
    pressAndDrag(scenePoint, inward);
    if (edges == 0) {
        QCOMPARE(resizes.count(), 0);
    } else {
        QCOMPARE(resizes.count(), 1);
        QCOMPARE(resizes.first().at(0).toInt(), edges);
        QCOMPARE(resizes.first().at(1).typeId(), QMetaType::Bool);
        // Where the window system took no resize, the drag changed nothing.
        if (!resizes.first().at(1).toBool())
            QCOMPARE(window->geometry(), QRect(60, 60, 1000, 700));
    }

    // No grips while maximised: the same press asks for no resize.
    QVERIFY(QMetaObject::invokeMethod(controller(), "toggleMaximize"));
    QTRY_VERIFY(!handles->isVisible());
    resizes.clear();
    pressAndDrag(scenePoint, inward);
    QCOMPARE(resizes.count(), 0);
    QCOMPARE(window->visibility(), QWindow::Maximized);
}

void TestMainWindow::titleBarPressStartsTheSystemMove_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("moves");

    QTest::addRow("logo") << "titleBarLogo" << true;
    QTest::addRow("name") << "titleBarName" << true;
    QTest::addRow("free space") << "titleBarSpacer" << true;
    QTest::addRow("version") << "versionText" << false;
    QTest::addRow("minimise button") << "minimizeButton" << false;
}

void TestMainWindow::titleBarPressStartsTheSystemMove()
{
    QFETCH(QString, item);
    QFETCH(bool, moves);

    saveState(60, 60, 1000, 700, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->geometry(), QRect(60, 60, 1000, 700));
    QObject *titleBar = m_harness.find(QStringLiteral("titleBar"));
    QVERIFY(titleBar);
    QQuickItem *target = m_harness.findItem(item);
    QVERIFY(target);
    QTRY_VERIFY(target->isVisible() && target->width() > 0);

    // A real press and drag asks the window system for its interactive move at the press, once;
    // the move itself is the window manager's, which Xvfb lacks.
    QSignalSpy movesRequested(titleBar, SIGNAL(systemMoveRequested(bool)));
    QVERIFY(movesRequested.isValid());
    pressAndDrag(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)),
                 QPoint(40, 25));
    QCOMPARE(movesRequested.count(), moves ? 1 : 0);
    if (moves) {
        QCOMPARE(movesRequested.first().at(0).typeId(), QMetaType::Bool);
        if (!movesRequested.first().at(0).toBool())
            QCOMPARE(window->geometry(), QRect(60, 60, 1000, 700));
    }
    // Neither a double-click nor a button's click came of it.
    QCOMPARE(window->visibility(), QWindow::Windowed);
    QCOMPARE(m_harness.quitRequests(), 0);
}

void TestMainWindow::titleBarButtonsGoThroughTheController()
{
    saveState(100, 80, 1000, 700, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->geometry(), QRect(100, 80, 1000, 700));

    // Maximise and restore: the controller records the normal geometry and puts it back.
    clickItem(QStringLiteral("maximizeButton"));
    QTRY_COMPARE(window->visibility(), QWindow::Maximized);
    QCOMPARE(savedState().value("maximized").toBool(), true);
    QTRY_COMPARE(m_harness.mainWindowItem()->property("windowRadius").toInt(), 0);
    clickItem(QStringLiteral("maximizeButton"));
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    QTRY_COMPARE(window->geometry(), QRect(100, 80, 1000, 700));
    QTRY_COMPARE(m_harness.mainWindowItem()->property("windowRadius").toInt(), 12);

    // Minimising a maximised window keeps the normal geometry it had before.
    clickItem(QStringLiteral("maximizeButton"));
    QTRY_COMPARE(window->visibility(), QWindow::Maximized);
    clickItem(QStringLiteral("minimizeButton"));
    QTRY_COMPARE(window->visibility(), QWindow::Minimized);
    QTRY_COMPARE(savedState().value("maximized").toBool(), false);
    QCOMPARE(savedState().value("width").toInt(), 1000);
    QCOMPARE(savedState().value("x").toInt(), 100);
    window->showNormal();
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    QTRY_COMPARE(window->geometry(), QRect(100, 80, 1000, 700));

    // Minimise: saved first, with the normal geometry.
    window->setGeometry(130, 110, 1000, 700);
    QTRY_COMPARE(window->geometry(), QRect(130, 110, 1000, 700));
    clickItem(QStringLiteral("minimizeButton"));
    QTRY_COMPARE(window->visibility(), QWindow::Minimized);
    QCOMPARE(savedState().value("x").toInt(), 130);
    QCOMPARE(savedState().value("maximized").toBool(), false);
    window->showNormal();
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);

    // Close only asks: the exit dialog opens and the window stays.
    QObject *exitDialog = m_harness.find(QStringLiteral("exitOptionDialog"));
    QVERIFY(exitDialog);
    clickItem(QStringLiteral("closeButton"));
    QTRY_VERIFY(exitDialog->property("visible").toBool());
    QVERIFY(window->isVisible());
    QCOMPARE(m_harness.quitRequests(), 0);
    // A close from the window system takes the same road and is refused while the dialog shows.
    window->close();
    QVERIFY(window->isVisible());
    QCOMPARE(m_harness.quitRequests(), 0);
}

void TestMainWindow::escapeOpensAndClosesTheExitDialog()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window, 10000));
    QObject *exitDialog = m_harness.find(QStringLiteral("exitOptionDialog"));
    QVERIFY(exitDialog);

    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(exitDialog->property("visible").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!exitDialog->property("visible").toBool());
    QCOMPARE(m_harness.quitRequests(), 0);
    QVERIFY(window->isVisible());
}

void TestMainWindow::closeWithRememberedMinimizeOnlyMinimises()
{
    ConfigService::instance()->setExitPreference(QStringLiteral("minimize"));
    QQuickWindow *window = open();
    QVERIFY(window);
    window->close();
    QTRY_COMPARE(window->visibility(), QWindow::Minimized);
    QCOMPARE(m_harness.quitRequests(), 0);
    QVERIFY(!m_harness.find(QStringLiteral("exitOptionDialog"))->property("visible").toBool());

    // Esc still asks.
    window->showNormal();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window, 10000));
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(m_harness.find(QStringLiteral("exitOptionDialog"))->property("visible").toBool());
}

void TestMainWindow::exitDialogChoicesAreCarriedOutAndRemembered()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    QObject *exitDialog = m_harness.find(QStringLiteral("exitOptionDialog"));
    QVERIFY(exitDialog);

    // Minimise, remembered: the dialog goes first, so later close requests are not ignored.
    QVERIFY(QMetaObject::invokeMethod(controller(), "requestClose"));
    QTRY_VERIFY(exitDialog->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(exitDialog, "minimizeToTray", Q_ARG(bool, true)));
    QTRY_COMPARE(window->visibility(), QWindow::Minimized);
    QVERIFY(!exitDialog->property("visible").toBool());
    QCOMPARE(ConfigService::instance()->getExitPreference(), QStringLiteral("minimize"));
    window->showNormal();
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    QVERIFY(QMetaObject::invokeMethod(controller(), "requestClose"));
    QTRY_COMPARE(window->visibility(), QWindow::Minimized);

    // Exit, not remembered: the window closes and the program is asked to quit; the choice
    // stored before stays.
    window->showNormal();
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    QVERIFY(QMetaObject::invokeMethod(controller(), "handleEsc"));
    QTRY_VERIFY(exitDialog->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(exitDialog, "exitApp", Q_ARG(bool, false)));
    QTRY_VERIFY(!window->isVisible());
    QTRY_COMPARE(m_harness.quitRequests(), 1);
    QCOMPARE(ConfigService::instance()->getExitPreference(), QStringLiteral("minimize"));
}

void TestMainWindow::closeWithoutATrayOffersExitFirst_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("minimise");
    QTest::addColumn<QString>("exit");
    QTest::addRow("zh_CN") << "zh_CN" << QStringLiteral("最小化窗口") << QStringLiteral("退出程序");
    QTest::addRow("en") << "en" << QStringLiteral("Minimize Window")
                        << QStringLiteral("Exit Program");
}

// The test's X server shows no system tray: the close dialog offers to minimise the window (not
// to a tray), and its selection starts on exit, which Return carries out.
void TestMainWindow::closeWithoutATrayOffersExitFirst()
{
    QFETCH(QString, language);
    QFETCH(QString, minimise);
    QFETCH(QString, exit);
    if (SystemTrayManager::isSystemTrayAvailable())
        QSKIP("This display shows a system tray");
    QQuickWindow *window = openActive(language);
    QVERIFY(window);
    QObject *exitDialog = m_harness.find(QStringLiteral("exitOptionDialog"));
    QVERIFY(exitDialog);
    QVERIFY(QMetaObject::invokeMethod(controller(), "requestClose"));
    QTRY_VERIFY(exitDialog->property("visible").toBool());
    QCOMPARE(exitDialog->property("trayAvailable").toBool(), false);
    const auto buttonText = [exitDialog](int index) {
        QVariant button;
        QMetaObject::invokeMethod(exitDialog, "getButtonByIndex", Q_RETURN_ARG(QVariant, button),
                                  Q_ARG(QVariant, index));
        QObject *object = button.value<QObject *>();
        return object ? object->property("text").toString() : QString();
    };
    QCOMPARE(buttonText(0), minimise);
    QCOMPARE(exitDialog->property("selectedButton").value<QObject *>()->property("text").toString(),
             exit);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(m_harness.quitRequests(), 1);
    QCOMPARE(ConfigService::instance()->getExitPreference(), QString());
}

void TestMainWindow::typedPartIsAddedAndTheFieldEmptied()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window, 10000));
    QQuickItem *field = m_harness.findItem(QStringLiteral("componentInputField"));
    QVERIFY(field);
    // The field asks for the keyboard as soon as the window shows.
    QTRY_VERIFY(field->hasActiveFocus());

    typeText(window, QStringLiteral(" c2040 "));
    QCOMPARE(field->property("text").toString(), QStringLiteral(" c2040 "));
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(field->property("text").toString(), QString());

    ComponentListViewModel *list = m_harness.environment().componentList();
    QCOMPARE(list->getAllComponentIds(), QStringList{QStringLiteral("C2040")});
    // Validated by the loopback road.
    ComponentListItemData *row = list->findItem(QStringLiteral("C2040"));
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(row->isValid(), 30000);
    QCOMPARE(m_harness.environment().server().requestCount(componentsPath("C2040")), 1);
    QCOMPARE(feedbackText(), QString());

    // Return in the empty field does nothing.
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(list->componentCount(), 1);
}

void TestMainWindow::refusedInputShowsItsLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("invalidLine");
    QTest::addColumn<QString>("duplicateLine");

    QTest::addRow("zh_CN") << "zh_CN" << QStringLiteral("C0805")
                           << QStringLiteral("无效的LCSC元件编号：C0805")
                           << QStringLiteral("元器件已在列表中：C2040");
    QTest::addRow("en") << "en" << QStringLiteral("C0805")
                        << QStringLiteral("Invalid LCSC component ID: C0805")
                        << QStringLiteral("Component already in the list: C2040");
    // An accent on the last digit is seen: no part number, shown as typed.
    QTest::addRow("zh_CN, accent on the last digit")
        << "zh_CN" << QStringLiteral("C90030600\u0301")
        << QStringLiteral("无效的LCSC元件编号：C90030600\u0301")
        << QStringLiteral("元器件已在列表中：C2040");
    // A character that draws nothing is written out in the line.
    QTest::addRow("en, package code with a Hangul filler")
        << "en" << QStringLiteral("C0805\u3164")
        << QStringLiteral("Invalid LCSC component ID: C0805<U+3164>")
        << QStringLiteral("Component already in the list: C2040");
}

void TestMainWindow::refusedInputShowsItsLine()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(QString, invalidLine);
    QFETCH(QString, duplicateLine);

    QQuickWindow *window = openActive(language);
    QVERIFY(window);
    QQuickItem *field = m_harness.findItem(QStringLiteral("componentInputField"));
    QTRY_VERIFY(field->hasActiveFocus());

    typeText(window, typed);
    QCOMPARE(field->property("text").toString(), typed);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(feedbackText(), invalidLine);
    QCOMPARE(field->property("text").toString(), QString());
    QCOMPARE(m_harness.environment().componentList()->componentCount(), 0);

    // A success clears the line; the same part again shows the duplicate.
    typeText(window, QStringLiteral("C2040"));
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(feedbackText(), QString());
    typeText(window, QStringLiteral("c2040"));
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(feedbackText(), duplicateLine);
    QCOMPARE(m_harness.environment().componentList()->componentCount(), 1);
}

void TestMainWindow::pasteShowsItsOutcome()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    m_harness.environment().componentList()->addComponent(QStringLiteral("C2040"));
    QTRY_COMPARE(m_harness.environment().componentList()->componentCount(), 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("R1 10k C2040\nU3 C8734"));
    clickItem(QStringLiteral("pasteComponentsButton"));
    QTRY_COMPARE(feedbackText(), QStringLiteral("已添加 1 个，跳过 1 个"));
    QTRY_VERIFY(m_harness.environment().componentList()->getAllComponentIds().contains(
        QStringLiteral("C8734")));

    QGuiApplication::clipboard()->setText(QStringLiteral("nothing to add here"));
    clickItem(QStringLiteral("pasteComponentsButton"));
    QTRY_COMPARE(feedbackText(), QStringLiteral("剪贴板中没有元器件编号"));
    QCOMPARE(m_harness.environment().componentList()->componentCount(), 2);
}

void TestMainWindow::bomFileShowsItsImportResult()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    clickItem(QStringLiteral("inputModeLabel1"));
    QQuickItem *zone = m_harness.findItem(QStringLiteral("bomZone"));
    QVERIFY(zone);
    QTRY_VERIFY(zone->isVisible());
    QQuickItem *name = m_harness.findItem(QStringLiteral("bomFileNameText"));
    QQuickItem *result = m_harness.findItem(QStringLiteral("bomResultText"));
    QCOMPARE(name->property("text").toString(), QStringLiteral("点击选择 BOM 文件"));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto writeFile = [&folder](const QString &fileName, const QByteArray &content) {
        QFile file(folder.filePath(fileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QUrl();
        return QUrl::fromLocalFile(file.fileName());
    };
    // The platform's file chooser is not driven here: the dialog reports the chosen file as it
    // does when the user accepts it.
    QObject *dialog = m_harness.mainWindowItem()->property("bomFileDialog").value<QObject *>();
    QVERIFY(dialog);

    // A BOM with two parts: the zone names the file and shows the import result.
    const QUrl parts = writeFile(QStringLiteral("parts.csv"),
                                 "Designator,Comment,LCSC\nU1,RP2040,C2040\nU2,Flash,C8734\n");
    QVERIFY(!parts.isEmpty());
    QVERIFY(dialog->setProperty("selectedFile", parts));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
    QTRY_COMPARE(result->property("text").toString(),
                 QStringLiteral("BOM 文件已导入：新增 2 个元器件，跳过 0 个"));
    QCOMPARE(name->property("text").toString(), QStringLiteral("parts.csv"));
    // A dark shade of the success accent: the bright accent reads 1.8:1 on the zone, and the
    // text shade of the plain surface less than 4.5:1 on the tinted zone over the card.
    QCOMPARE(result->property("color").value<QColor>(), QColor(QStringLiteral("#166534")));
    // (The border's colour is animated.)
    QTRY_COMPARE(zone->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(QStringLiteral("#22c55e")));
    QTRY_COMPARE(m_harness.environment().componentList()->componentCount(), 2);

    // A file without part numbers is a failure, shown in the danger colour.
    const QUrl empty = writeFile(QStringLiteral("empty.txt"), "no part numbers in here\n");
    QVERIFY(dialog->setProperty("selectedFile", empty));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
    QTRY_COMPARE(result->property("text").toString(),
                 QStringLiteral("BOM 文件中没有找到有效的元器件编号: empty.txt"));
    QCOMPARE(name->property("text").toString(), QStringLiteral("empty.txt"));
    QCOMPARE(result->property("color").value<QColor>(), QColor(QStringLiteral("#b91c1c")));
    // The refused file does not leave the zone green.
    QTRY_COMPARE(zone->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(QStringLiteral("#dc2626")));
}

// In the compact layout the progress, results and statistics cards come and go above the run
// buttons. Scrolled down to the buttons, a Start and a Stop clicked there leave the control under
// the pointer where it was on screen, in every frame drawn (and so the row of buttons); and a
// Start logs no refused second start.
void TestMainWindow::runStartAndEndLeaveTheControlsInPlace()
{
    saveState(40, 40, 740, 850, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->height(), 850);
    const QString waiting = QStringLiteral("C7300001");
    m_harness.environment().server().setRoute(componentsPath(waiting), HttpResponse::hangForever());
    QTemporaryDir output;
    QVERIFY(output.isValid());
    m_harness.environment().exportSettings()->setOutputPath(output.path());
    ComponentListViewModel *list = m_harness.environment().componentList();
    list->addComponent(QStringLiteral("C2040"));
    list->addComponent(waiting);
    QQuickItem *start = m_harness.findItem(QStringLiteral("startExportButton"));
    QQuickItem *settings = m_harness.findItem(QStringLiteral("compactSettingsLoader"));
    QVERIFY(start && settings);
    QTRY_VERIFY(start->isVisible() && start->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(list->findItem(QStringLiteral("C2040"))->validationPhase() !=
                                 QLatin1String("validating"),
                             30000);
    QQuickItem *flickable = m_harness.findItem(QStringLiteral("workspaceFlickable"));
    QVERIFY(flickable);
    // Where the start button, under the pointer, stands on screen.
    const auto place = [&] { return start->mapToScene(QPointF(0, 0)).y(); };
    // Down at the buttons, once the page has settled: the same place five looks in a row.
    int same = 0;
    qreal last = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMetaObject::invokeMethod(m_harness.mainWindowItem(), "scrollToBottom");
            same = qFuzzyCompare(place(), last) ? same + 1 : 0;
            last = place();
            return same >= 5;
        }(),
        20000);
    QVERIFY(flickable->property("contentY").toReal() > 300);
    QVERIFY(start->mapToScene(QPointF(0, start->height())).y() <= window->height());
    // In every frame drawn from now on.
    QList<qreal> frames;
    const QMetaObject::Connection recorder = connect(
        window, &QQuickWindow::afterAnimating, this, [&] { frames << place(); },
        Qt::DirectConnection);
    const auto cleanup = qScopeGuard([&] { disconnect(recorder); });
    const QPoint pointer =
        start->mapToScene(QPointF(start->width() / 4, start->height() / 2)).toPoint();
    QVERIFY(start->contains(start->mapFromScene(pointer)));
    QTest::mouseMove(window, pointer);
    QTRY_VERIFY(start->property("hovered").toBool());
    const qreal before = place();
    const auto expectInPlace = [&](const char *when) {
        for (const qreal frame : std::as_const(frames)) {
            QVERIFY2(qAbs(frame - before) < 0.5,
                     qPrintable(QStringLiteral("%1: buttons at %2, were at %3")
                                    .arg(QLatin1String(when))
                                    .arg(frame)
                                    .arg(before)));
        }
    };
    QtMessageLog::clear();
    frames.clear();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, pointer);
    ExportProgressViewModel *progress = m_harness.environment().exportProgress();
    QVERIFY(progress->isExporting());
    QQuickItem *stop = m_harness.findItem(QStringLiteral("stopExportButton"));
    QVERIFY(stop);
    QTRY_VERIFY(stop->isVisible() && stop->width() > 0);
    QTRY_VERIFY(m_harness.environment().server().requestCount(componentsPath(waiting)) > 0);
    // A few frames more after the layout settled.
    const auto moreFrames = [&] {
        for (int i = 0; i < 3; ++i) {
            const qsizetype drawn = frames.size();
            window->update();
            QTRY_VERIFY(frames.size() > drawn);
        }
    };
    moreFrames();
    expectInPlace("running");
    QVERIFY(place() == before);
    QVERIFY(!QtMessageLog::contains(QStringLiteral("already in progress")));

    // The Stop sits in the same row, under the pointer's new place; the run ends.
    const QPoint stopAt =
        stop->mapToScene(QPointF(stop->width() / 2, stop->height() / 2)).toPoint();
    QTest::mouseMove(window, stopAt);
    frames.clear();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, stopAt);
    QTRY_VERIFY(!progress->isExporting());
    // It stays where it is, and takes no click.
    QTRY_VERIFY(stop->isVisible() && !stop->isEnabled());
    moreFrames();
    expectInPlace("stopped");
    QVERIFY(place() == before);
    QCOMPARE(progress->failureCount(), 2);
}

void TestMainWindow::runControlsNeverTakeAnothersPlace_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("start"); // the run controls of the layout
    QTest::addColumn<QStringList>("stops");
    // The default size on the test screen (see firstStartIsCentredAtTheDefaultSizeAndSaved).
    const QRect area = screenArea();
    const QSize standard(qMax(900, int(area.width() * 0.68)), qMax(680, int(area.height() * 0.72)));
    for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
        QTest::addRow("%s-850", qPrintable(language))
            << language << QSize(850, 720) << QStringLiteral("startExportButton")
            << QStringList{QStringLiteral("stopExportButton"), QStringLiteral("stickyStopButton")};
        QTest::addRow("%s-default", qPrintable(language))
            << language << standard << QStringLiteral("sidebarStartExportButton")
            << QStringList{QStringLiteral("sidebarStopExportButton")};
    }
}

// A second run after a finished one, with the pointer on the start button, then on a Stop as the
// run ends by itself: scrolled down to the run controls (the compact layout's floating bar shows
// then), in every frame drawn the start button stays where it was, and a click where a control
// was reaches that control or none, never another one (no Stop under the pointer once the run
// starts, no folder opened or run started where Stop was once it ends). No hold of the start
// buttons after the end is relied on. The toolbar shows its Clear List whole.
void TestMainWindow::runControlsNeverTakeAnothersPlace()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(QString, start);
    QFETCH(QStringList, stops);
    LanguageManager::instance()->setLanguage(language, true);
    saveState(20, 20, size.width(), size.height(), false);
    ExportProgressViewModel *progress = m_harness.environment().exportProgress();
    progress->setStartHoldMs(0);
    const auto restoreHold = qScopeGuard([progress] {
        progress->setStartHoldMs(ExportProgressViewModel::kStartHoldMs);
        progress->resetExport();
    });
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->size(), size);
    QTemporaryDir output;
    QVERIFY(output.isValid());
    m_harness.environment().exportSettings()->setOutputPath(output.path());
    ComponentListViewModel *list = m_harness.environment().componentList();
    list->addComponent(QStringLiteral("C2040"));
    QTRY_VERIFY_WITH_TIMEOUT(list->findItem(QStringLiteral("C2040"))->isValid(), 30000);

    QQuickItem *startButton = m_harness.findItem(start);
    QVERIFY(startButton);
    QQuickItem *scroller = m_harness.findItem(start == QLatin1String("startExportButton")
                                                  ? QStringLiteral("workspaceFlickable")
                                                  : QStringLiteral("sidebarScrollArea"));
    QVERIFY(scroller);
    // As the user scrolls: the workspace lets go of a control it holds in place after a run.
    const auto toBottom = [&] {
        if (scroller->objectName() == QLatin1String("workspaceFlickable"))
            QMetaObject::invokeMethod(m_harness.mainWindowItem(), "scrollToBottom");
        else
            scroller->setProperty(
                "contentY",
                qMax<qreal>(0, scroller->property("contentHeight").toReal() - scroller->height()));
    };
    const auto startRect = [startButton] {
        return startButton->mapRectToScene(startButton->boundingRect());
    };
    // Down at the run controls, once the page has settled: scrolled down, then five frames drawn
    // in a row with the button in one place (an animation moves it from frame to frame).
    int swapped = 0;
    const QMetaObject::Connection swaps = connect(
        window, &QQuickWindow::frameSwapped, this, [&swapped] { ++swapped; }, Qt::QueuedConnection);
    const auto disconnectSwaps = qScopeGuard([swaps] { disconnect(swaps); });
    const auto settleAtTheBottom = [&] {
        for (int attempt = 0; attempt < 200; ++attempt) {
            toBottom();
            const QRectF at = startRect();
            bool still = true;
            for (int frame = 0; frame < 5 && still; ++frame) {
                const int seen = swapped;
                window->update();
                if (!QTest::qWaitFor([&] { return swapped > seen; }, 10000))
                    return false;
                still = startRect() == at;
            }
            if (still)
                return true;
        }
        return false;
    };

    // A first run, finished.
    QVERIFY(settleAtTheBottom());
    clickItem(start);
    QTRY_VERIFY_WITH_TIMEOUT(progress->hasCompletedExport() && !progress->isExporting(), 60000);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QDir pictures(QCoreApplication::applicationDirPath());
    QVERIFY(pictures.mkpath(QStringLiteral("screenshots")) && pictures.cd("screenshots"));
    // A grab lays the window out and draws it outside the frames the user sees (without the
    // scrolling that follows a layout in every frame): not recorded.
    bool grabbing = false;
    const auto picture = [&](const char *phase) {
        grabbing = true;
        window->grabWindow().save(
            pictures.filePath(QStringLiteral("run-controls-%1-%2.png").arg(tag, phase)));
        grabbing = false;
    };

    // A part whose answer the test holds (one of its own for each row: the cache keeps what
    // a row fetched): the second run lasts until the test lets it end.
    static int heldParts = 0;
    const QString held = QStringLiteral("C73100%1").arg(++heldParts);
    m_harness.environment().server().setRoute(
        componentsPath(held),
        HttpResponse::json(savedAnswerAs(QStringLiteral("C2040"), held)).heldUntilReleased());
    list->addComponent(held);

    QVERIFY(settleAtTheBottom());
    QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(startRect()));
    picture("finished");

    // Every frame drawn from now on, as it is drawn (laid out, before the scene is taken over
    // for drawing, while the window's thread waits): where the start button is, and what a
    // click reaches at the points watched.
    QList<QRectF> startFrames;
    QList<std::pair<QPointF, QString>> watched; // a point and the control it reached before
    QStringList faults;
    const QMetaObject::Connection recorder = connect(
        window, &QQuickWindow::beforeSynchronizing, this,
        [&] {
            if (grabbing)
                return;
            startFrames << startRect();
            for (const auto &[point, control] : std::as_const(watched)) {
                const QString now = controlAt(window, point);
                if (!now.isEmpty() && now != control && !faults.contains(now))
                    faults << QStringLiteral("%1 where %2 was").arg(now, control);
            }
        },
        Qt::DirectConnection);
    const auto cleanup = qScopeGuard([&] { disconnect(recorder); });
    const auto moreFrames = [&] {
        for (int i = 0; i < 4; ++i) {
            const qsizetype drawn = startFrames.size();
            window->update();
            QTRY_VERIFY(startFrames.size() > drawn);
        }
    };

    // The second run starts from a click at the right end of the start button.
    QVERIFY(settleAtTheBottom());
    const QRectF before = startRect();
    const QPointF onStart(before.left() + before.width() * 0.85, before.center().y());
    QCOMPARE(controlAt(window, onStart), start);
    watched = {{onStart, start}};
    QTest::mouseMove(window, onStart.toPoint());
    startFrames.clear();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onStart.toPoint());
    QVERIFY(progress->isExporting());
    QTRY_VERIFY(m_harness.environment().server().inFlight(componentsPath(held)) > 0);
    // The start button in every frame since `when`; a move under a pixel (the cards' heights
    // are fractions of one) is none a pointer notices.
    const auto expectStartInPlace = [&](const char *when) {
        for (const QRectF &frame : std::as_const(startFrames))
            QVERIFY2(qAbs(frame.top() - before.top()) < 1 &&
                         qAbs(frame.left() - before.left()) < 1 &&
                         qAbs(frame.width() - before.width()) < 1,
                     qPrintable(QStringLiteral("the start button moved from %1,%2 (%3 wide) to "
                                               "%4,%5 (%6 wide) when the run %7")
                                    .arg(before.left())
                                    .arg(before.top())
                                    .arg(before.width())
                                    .arg(frame.left())
                                    .arg(frame.top())
                                    .arg(frame.width())
                                    .arg(QLatin1String(when))));
    };
    moreFrames();
    picture("running");
    expectStartInPlace("started");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

    // The pointer on the first Stop; the run ends by itself.
    watched.clear();
    for (const QString &name : stops) {
        QQuickItem *stop = m_harness.findItem(name);
        QVERIFY2(stop, qPrintable(name));
        QTRY_VERIFY2(stop->isVisible() && stop->isEnabled() && shownOpacity(stop) > 0.99,
                     qPrintable(name));
        const QPointF centre = stop->mapToScene(QPointF(stop->width() / 2, stop->height() / 2));
        QCOMPARE(controlAt(window, centre), name);
        watched.append({centre, name});
    }
    QTest::mouseMove(window, watched.first().first.toPoint());
    startFrames.clear();
    m_harness.environment().server().releaseHeld(componentsPath(held));
    QTRY_VERIFY_WITH_TIMEOUT(progress->hasCompletedExport() && !progress->isExporting(), 60000);
    QVERIFY(!progress->startHeld());
    // Until the folder buttons take clicks.
    const QString openFolder = start == QLatin1String("startExportButton")
                                   ? QStringLiteral("stickyOpenFolderButton")
                                   : QStringLiteral("sidebarOpenExportFolderButton");
    QTRY_VERIFY(m_harness.findItem(openFolder)->isVisible() &&
                m_harness.findItem(openFolder)->isEnabled() &&
                shownOpacity(m_harness.findItem(openFolder)) > 0.99);
    moreFrames();
    picture("ended");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    expectStartInPlace("ended");
    disconnect(recorder);

    // The list's toolbar, with its filter (a part not found among the parts): its last command,
    // Clear List, lies inside it.
    const QString missing = QStringLiteral("C911202");
    m_harness.environment().server().setRoute(
        componentsPath(missing), HttpResponse::json(savedAnswer("not-found-C911202.json")));
    list->addComponent(missing);
    QQuickItem *clear = m_harness.findItem(QStringLiteral("clearButton"));
    QQuickItem *toolbar = m_harness.findItem(QStringLiteral("toolbarFlickable"));
    QQuickItem *filter = m_harness.findItem(QStringLiteral("filterSegmentedControl"));
    QVERIFY(clear && toolbar && filter);
    QTRY_VERIFY_WITH_TIMEOUT(list->findItem(missing)->validationPhase() ==
                                     QLatin1String("failed") &&
                                 filter->isVisible(),
                             30000);
    QVERIFY(QMetaObject::invokeMethod(m_harness.mainWindowItem(), "scrollToTop"));
    const auto inside = [&] {
        const QRectF row = toolbar->mapRectToScene(toolbar->boundingRect());
        const QRectF clearAt = clear->mapRectToScene(clear->boundingRect());
        return clear->width() > 0 && row.contains(clearAt) &&
               toolbar->property("contentX").toReal() == 0;
    };
    QTRY_VERIFY2(inside(),
                 qPrintable(QStringLiteral("Clear List ends at %1, the toolbar at %2")
                                .arg(clear->mapRectToScene(clear->boundingRect()).right())
                                .arg(toolbar->mapRectToScene(toolbar->boundingRect()).right())));
    picture("toolbar");
}

void TestMainWindow::bomFileDialogShowsItsFiltersWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
        for (const QSize &size : {QSize(740, 620), QSize(1280, 850)}) {
            QTest::addRow("%s-%dx%d", qPrintable(language), size.width(), size.height())
                << language << size;
        }
    }
}

// The BOM file dialog as drawn in the window: every entry of its filter list fits the list's
// field, in either language.
void TestMainWindow::bomFileDialogShowsItsFiltersWhole()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    saveState(40, 40, size.width(), size.height(), false);
    LanguageManager::instance()->setLanguage(language, true);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->size(), size);
    QObject *dialog = m_harness.mainWindowItem()->property("bomFileDialog").value<QObject *>();
    QVERIFY(dialog);
    const QStringList filters = dialog->property("nameFilters").toStringList();
    QCOMPARE(filters.size(), 5);
    QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
    const auto cleanup = qScopeGuard([dialog] { QMetaObject::invokeMethod(dialog, "close"); });

    // The dialog's list of filters: the combo box that offers them.
    QQuickItem *combo = nullptr;
    QTRY_VERIFY([&] {
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty() && combo == nullptr) {
            QQuickItem *item = pending.takeFirst();
            pending.append(item->childItems());
            if (item->inherits("QQuickComboBox") && item->isVisible() && item->width() > 0 &&
                item->property("count").toInt() == filters.size())
                combo = item;
        }
        return combo != nullptr;
    }());
    QQuickItem *field = combo->property("contentItem").value<QQuickItem *>();
    QVERIFY(field);
    QTRY_VERIFY(field->width() > 0);
    const QFontMetricsF metrics(combo->property("font").value<QFont>());
    const qreal room = field->width() - field->property("leftPadding").toReal() -
                       field->property("rightPadding").toReal();
    QStringList cut;
    for (const QString &filter : filters) {
        if (metrics.horizontalAdvance(filter) > room)
            cut << QStringLiteral("%1 (%2 px in %3)")
                       .arg(filter)
                       .arg(metrics.horizontalAdvance(filter))
                       .arg(room);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestMainWindow::stickyBarTellsWhenTheFolderCannotBeOpened()
{
    saveState(40, 40, 740, 620, false);
    QQuickWindow *window = open();
    QVERIFY(window);
    QTRY_COMPARE(window->width(), 740);

    // A real export of one part into a folder of its own.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString output = root.filePath(QStringLiteral("export"));
    ExportProgressViewModel *progress = m_harness.environment().exportProgress();
    progress->startExport({QStringLiteral("C2040")}, output, QStringLiteral("sticky"), true, true,
                          false, 1, 0, false, false, false, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(progress->property("hasCompletedExport").toBool(), 60000);

    // Scrolled down in the compact layout, the floating bar shows the finished run.
    QQuickItem *bar = m_harness.findItem(QStringLiteral("stickyActionBar"));
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    QVERIFY(QMetaObject::invokeMethod(m_harness.mainWindowItem(), "scrollToBottom"));
    QTRY_VERIFY(bar->isVisible());
    QQuickItem *status = m_harness.findItem(QStringLiteral("stickyStatusText"));
    QCOMPARE(status->property("text").toString(), QStringLiteral("转换完成"));

    // The export folder is gone and a file stands in its place: opening it fails, and says so.
    QVERIFY(QDir(output).removeRecursively());
    QFile blocker(output);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    clickItem(QStringLiteral("stickyOpenFolderButton"));
    QTRY_COMPARE(status->property("text").toString(),
                 QStringLiteral("打开导出目录失败，请检查导出路径是否存在。"));
    QCOMPARE(status->property("color").value<QColor>(), QColor(QStringLiteral("#dc2626")));
}

void TestMainWindow::languageSwitchesLive()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    m_harness.environment().componentList()->addComponent(QStringLiteral("C2040"));
    QQuickItem *subtitle = m_harness.findItem(QStringLiteral("headerSubtitle"));
    QVERIFY(subtitle);
    QCOMPARE(subtitle->property("text").toString(),
             QStringLiteral("将嘉立创EDA元器件转换为KiCad格式"));
    // A part that does not exist fails in its tile with a text of our own, which must follow
    // the language like every other.
    const QString missing = QStringLiteral("C911202");
    m_harness.environment().server().setRoute(
        componentsPath(missing), HttpResponse::json(savedAnswer("not-found-C911202.json")));
    m_harness.environment().componentList()->addComponent(missing);
    const auto shown = [window](const QString &wanted) {
        const QList<QQuickItem *> texts = visibleTextItems(window);
        return std::any_of(texts.cbegin(), texts.cend(),
                           [&wanted](QQuickItem *text) { return shownText(text) == wanted; });
    };
    const QString notFoundZh = QStringLiteral("元器件不存在（404）");
    const QString notFoundEn = QStringLiteral("Component not found (404)");
    QTRY_VERIFY_WITH_TIMEOUT(shown(notFoundZh), 60000);

    // Through the header's selector, as the user does it.
    QObject *selector = m_harness.find(QStringLiteral("languageComboBox"));
    QVERIFY(selector);
    selector->setProperty("currentIndex", 1);
    QVERIFY(QMetaObject::invokeMethod(selector, "activated", Q_ARG(int, 1)));
    QCOMPARE(LanguageManager::instance()->currentLanguage(), QStringLiteral("en"));
    QTRY_COMPARE(subtitle->property("text").toString(),
                 QStringLiteral("Convert LCSC EDA Components to KiCad Format"));
    QTRY_VERIFY(shown(notFoundEn));

    const QStringList allowed = {QStringLiteral("简体中文")};
    QStringList chinese;
    for (QQuickItem *text : visibleTextItems(window)) {
        const QString shown = shownText(text);
        if (holdsChinese(shown) && !allowed.contains(shown))
            chinese << QStringLiteral("%1 (%2)").arg(shown, text->metaObject()->className());
    }
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QStringLiteral(" | "))));

    selector->setProperty("currentIndex", 0);
    QVERIFY(QMetaObject::invokeMethod(selector, "activated", Q_ARG(int, 0)));
    QTRY_COMPARE(subtitle->property("text").toString(),
                 QStringLiteral("将嘉立创EDA元器件转换为KiCad格式"));
    QCOMPARE(selector->property("currentIndex").toInt(), 0);
    // The header names the target the user chose.
    ExportTargetModel *targets = m_harness.environment().targetModel();
    const int kicad = targets->currentIndex();
    for (int i = 0; i < targets->availableTargets().size(); ++i) {
        targets->setCurrentIndex(i);
        QCOMPARE(
            subtitle->property("text").toString(),
            QStringLiteral("将嘉立创EDA元器件转换为%1格式").arg(targets->currentDisplayName()));
    }
    targets->setCurrentIndex(kicad);
    QTRY_VERIFY(shown(notFoundZh));
    QVERIFY(!shown(notFoundEn));
}

// What a run leaves on screen follows a switch of the language made in the header: a notice of
// the run on the progress card (a library table left as it was), as the status above it, and
// the reason of a refused run in its dialog.
void TestMainWindow::runTextsFollowTheLanguage()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    QTemporaryDir output;
    QVERIFY(output.isValid());
    const QString folder = QDir::cleanPath(output.path());
    // A KiCad project whose symbol table is a link to a file elsewhere.
    const QString table = folder + QStringLiteral("/sym-lib-table");
    QVERIFY(Test::writeFile(folder + QStringLiteral("/board.kicad_pro"), "{}\n"));
    QVERIFY(Test::writeFile(folder + QStringLiteral("/elsewhere"), "(sym_lib_table\n)\n"));
    QVERIFY(QFile::link(folder + QStringLiteral("/elsewhere"), table));
    ExportProgressViewModel *progress = m_harness.environment().exportProgress();
    const auto run = [progress, &folder](const QString &library) {
        progress->startExport({QStringLiteral("C2040")}, folder, library, true, true, false, 0, 0,
                              false, false, true, false, false, QStringLiteral("Parts"),
                              QStringLiteral("Parts"));
        return QTest::qWaitFor([progress] { return !progress->isExporting(); }, 60000);
    };
    QVERIFY(run(QStringLiteral("Lib")));
    QQuickItem *label = m_harness.findItem(QStringLiteral("exportStatusLabel"));
    QVERIFY(label);
    const QString native = QDir::toNativeSeparators(table);
    const QString chinese =
        QStringLiteral("未修改库表 %1：它是一个链接。请手动将库“Lib”添加到该表中。").arg(native);
    const QString english = QStringLiteral("The library table %1 was left unchanged: it is a link. "
                                           "Add the library \"Lib\" to it by hand.")
                                .arg(native);
    const auto lines = [label] { return shownText(label).split(QLatin1Char('\n')); };
    QTRY_VERIFY2(lines().contains(chinese), qPrintable(shownText(label)));

    // Through the header's selector, as the user does it.
    QObject *selector = m_harness.find(QStringLiteral("languageComboBox"));
    QVERIFY(selector);
    selector->setProperty("currentIndex", 1);
    QVERIFY(QMetaObject::invokeMethod(selector, "activated", Q_ARG(int, 1)));
    QTRY_VERIFY2(lines().contains(english), qPrintable(shownText(label)));
    QVERIFY2(!holdsChinese(shownText(label)), qPrintable(shownText(label)));

    // A run refused because another conversion writes its library: the dialog says why, and
    // says it again in the language the window switches to while it is open.
    LibraryLock other;
    QString error;
    QVERIFY2(other.acquire(folder, QStringLiteral("locked"), &error), qPrintable(error));
    QVERIFY(run(QStringLiteral("locked")));
    other.release();
    QObject *dialog = m_harness.find(QStringLiteral("exportFailedDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QQuickItem *reason = m_harness.findItem(QStringLiteral("exportFailedDialogReason"));
    QVERIFY(reason);
    const QString englishReason = progress->failureReason();
    QCOMPARE(shownText(reason), englishReason);
    QVERIFY2(!holdsChinese(englishReason), qPrintable(englishReason));
    LanguageManager::instance()->setLanguage(QStringLiteral("zh_CN"), true);
    QTRY_VERIFY2(holdsChinese(shownText(reason)), qPrintable(shownText(reason)));
    QCOMPARE(shownText(reason), progress->failureReason());
    QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
}

CORVANE_TEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
