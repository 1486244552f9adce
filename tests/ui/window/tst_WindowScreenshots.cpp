#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "viewmodels/ComponentListItemData.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ThemeSettingsViewModel.h"

#include "support/ServiceTestData.h"
#include "support/TestSupport.h"
#include "support/WindowTestHarness.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

// Pictures of the real window in both themes, both languages and both layouts, and of its
// dialogs, saved as PNG files beside the test program ("screenshots/"). Each picture is checked
// on the item tree: every visible text must lie inside the window and inside its clipping
// parents, must not be cut off without eliding, and must not overlap another visible text.
class TestWindowScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void window_data();
    void window();
    void dialogs_data();
    void dialogs();

private:
    QQuickWindow *openAt(const QString &language, bool dark, const QSize &size);
    QImage settledPicture(QQuickWindow *window);
    void savePicture(const QImage &picture, const QString &name);

    WindowTestHarness m_harness;
    QDir m_pictures;
};

namespace {

// Where the text of an item is drawn, in window coordinates.
QRectF drawnTextRect(QQuickItem *item)
{
    qreal width = item->width();
    qreal height = item->height();
    qreal x = 0;
    qreal y = 0;
    if (item->inherits("QQuickText")) {
        // A text that is not clipped draws all of its content, also beyond its own box.
        qreal contentWidth = item->property("contentWidth").toReal();
        if (item->clip())
            contentWidth = qMin(contentWidth, width);
        const qreal contentHeight = item->property("contentHeight").toReal();
        const int horizontal = item->property("effectiveHorizontalAlignment").toInt();
        const int vertical = item->property("verticalAlignment").toInt();
        if (horizontal == Qt::AlignRight)
            x = width - contentWidth;
        else if (horizontal == Qt::AlignHCenter)
            x = (width - contentWidth) / 2;
        if (vertical == Qt::AlignBottom)
            y = height - contentHeight;
        else if (vertical == Qt::AlignVCenter)
            y = (height - contentHeight) / 2;
        x += item->property("leftPadding").toReal();
        width = contentWidth;
        height = contentHeight;
    }
    return item->mapRectToScene(QRectF(x, y, width, height));
}

QString describe(QQuickItem *item)
{
    QString path;
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (!up->objectName().isEmpty()) {
            path = up->objectName();
            break;
        }
    }
    return QStringLiteral("\"%1\" (%2 in %3)")
        .arg(shownText(item), QString::fromLatin1(item->metaObject()->className()), path);
}

bool isScrollView(QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

// The faults of the texts below `root`, one line each.
QStringList textFaults(QQuickWindow *window, QQuickItem *root)
{
    QStringList faults;
    const QRectF windowRect(0, 0, window->width(), window->height());
    QList<QPair<QQuickItem *, QRectF>> shown;
    const QList<QQuickItem *> texts = visibleTextItems(window);
    for (QQuickItem *text : texts) {
        bool below = false;
        for (QQuickItem *up = text; up; up = up->parentItem())
            below = below || up == root;
        if (!below)
            continue;

        QRectF rect = drawnTextRect(text).adjusted(0.5, 0.5, -0.5, -0.5);
        bool scrolledAway = false;
        for (QQuickItem *up = text->parentItem(); up; up = up->parentItem()) {
            if (!up->clip())
                continue;
            const QRectF clipRect = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
            if (clipRect.contains(rect))
                continue;
            const bool closed = clipRect.width() < 1 || clipRect.height() < 1;
            if (isScrollView(up) || closed) {
                if (!clipRect.intersects(rect)) {
                    // Scrolled out of view, or inside a closed part: not shown at all.
                    scrolledAway = true;
                    break;
                }
                rect = rect.intersected(clipRect);
                continue;
            }
            faults << QStringLiteral("%1 its clipping parent: %2")
                          .arg(clipRect.intersects(rect) ? QStringLiteral("cut by")
                                                         : QStringLiteral("outside"),
                               describe(text));
        }
        if (scrolledAway)
            continue;
        if (!windowRect.contains(rect))
            faults << QStringLiteral("outside the window: %1").arg(describe(text));

        if (text->inherits("QQuickText")) {
            const bool elides = text->property("elide").toInt() != Qt::ElideNone;
            const bool cut =
                text->property("truncated").toBool() ||
                (text->clip() && text->property("contentWidth").toReal() > text->width() + 1);
            if (cut && !elides)
                faults << QStringLiteral("cut off without eliding: %1").arg(describe(text));
        }
        shown.append({text, rect});
    }

    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRectF common = shown[i].second.intersected(shown[j].second);
            if (common.width() > 1 && common.height() > 1)
                faults << QStringLiteral("overlap: %1 and %2")
                              .arg(describe(shown[i].first), describe(shown[j].first));
        }
    }
    return faults;
}

} // namespace

void TestWindowScreenshots::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             qPrintable(QGuiApplication::platformName()));
    QString error;
    QVERIFY2(m_harness.start(&error), qPrintable(error));
    m_pictures = QDir(QCoreApplication::applicationDirPath());
    QVERIFY(m_pictures.mkpath(QStringLiteral("screenshots")));
    QVERIFY(m_pictures.cd(QStringLiteral("screenshots")));

    // A list with one validated part, so that the list card shows a row.
    m_harness.environment().server().setRoute(
        componentsPath(QStringLiteral("C2040")),
        HttpResponse::json(savedAnswer(QStringLiteral("C2040.json"))));
    m_harness.environment().componentList()->addComponent(QStringLiteral("C2040"));
    ComponentListItemData *row =
        m_harness.environment().componentList()->findItem(QStringLiteral("C2040"));
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(row->isValid(), 30000);
}

void TestWindowScreenshots::cleanup()
{
    m_harness.closeWindow();
}

QQuickWindow *TestWindowScreenshots::openAt(const QString &language, bool dark, const QSize &size)
{
    LanguageManager::instance()->setLanguage(language, true);
    m_harness.environment().themeSettings()->setDarkMode(dark);
    ConfigService::instance()->setWindowState({{QStringLiteral("x"), 20},
                                               {QStringLiteral("y"), 20},
                                               {QStringLiteral("width"), size.width()},
                                               {QStringLiteral("height"), size.height()},
                                               {QStringLiteral("maximized"), false}});
    QString error;
    QQuickWindow *window = m_harness.openWindow(&error);
    if (!window) {
        qWarning().noquote() << error;
        return nullptr;
    }
    if (!QTest::qWaitFor([&] { return window->size() == size; }, 10000))
        return nullptr;
    return window;
}

// The window's picture once three grabs, a few frames apart, are the same (the entry, layout
// and theme animations are over).
QImage TestWindowScreenshots::settledPicture(QQuickWindow *window)
{
    // No pulsing hints and no blinking text cursor in the pictures.
    QMetaObject::invokeMethod(m_harness.environment().componentList(), "dismissAttentionHints");
    if (QQuickItem *main = m_harness.mainWindowItem())
        main->forceActiveFocus();
    QImage previous = window->grabWindow();
    int sameInARow = 0;
    for (int attempt = 0; attempt < 100 && sameInARow < 2; ++attempt) {
        QTest::qWait(150);
        const QImage current = window->grabWindow();
        sameInARow = current == previous ? sameInARow + 1 : 0;
        previous = current;
    }
    if (sameInARow < 2)
        qWarning() << "The window kept changing; the last picture is taken as it is.";
    return previous;
}

void TestWindowScreenshots::savePicture(const QImage &picture, const QString &name)
{
    const QString path = m_pictures.filePath(name + QStringLiteral(".png"));
    QVERIFY2(picture.save(path), qPrintable(path));
    qInfo().noquote() << "Saved" << path;
}

void TestWindowScreenshots::window_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");

    for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(740, 620), QSize(1600, 1000)}) {
                QTest::addRow("%s-%s-%dx%d", qPrintable(language), dark ? "dark" : "light",
                              size.width(), size.height())
                    << language << dark << size;
            }
        }
    }
}

void TestWindowScreenshots::window()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(QSize, size);

    QQuickWindow *window = openAt(language, dark, size);
    QVERIFY(window);
    QQuickItem *main = m_harness.mainWindowItem();
    QVERIFY(main);
    QCOMPARE(main->property("isSidebarMode").toBool(), size.width() >= 900);

    const QImage picture = settledPicture(window);
    savePicture(picture,
                QStringLiteral("window-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    const QStringList faults = textFaults(window, window->contentItem());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowScreenshots::dialogs_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("language");

    for (const QString &dialog :
         {QStringLiteral("exitOptionDialog"), QStringLiteral("updateDialog"),
          QStringLiteral("cacheDirectoryErrorDialog"), QStringLiteral("closeConfirmDialog")}) {
        for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")})
            QTest::addRow("%s-%s", qPrintable(dialog), qPrintable(language)) << dialog << language;
    }
}

void TestWindowScreenshots::dialogs()
{
    QFETCH(QString, dialog);
    QFETCH(QString, language);

    QQuickWindow *window = openAt(language, false, QSize(1000, 720));
    QVERIFY(window);
    QQuickItem *item = m_harness.findItem(dialog);
    QVERIFY2(item, qPrintable(dialog));
    if (dialog == QLatin1String("cacheDirectoryErrorDialog")) {
        // A long path, as a user may choose one.
        item->setProperty("pendingPath",
                          QStringLiteral("/home/someone/Documents/electronics/projects/2026/"
                                         "very-long-folder-name-for-the-component-cache/cache"));
        item->setProperty("pendingReason", QStringLiteral("Permission denied"));
    }
    QVERIFY(QMetaObject::invokeMethod(item, "open"));
    QTRY_VERIFY(item->isVisible());

    const QImage picture = settledPicture(window);
    savePicture(picture,
                QStringLiteral("dialog-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    const QStringList faults = textFaults(window, item);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

CORVANE_TEST_MAIN(TestWindowScreenshots)
#include "tst_WindowScreenshots.moc"
