#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "services/export/ParallelExportService.h"
#include "viewmodels/ComponentListItemData.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportTargetModel.h"
#include "viewmodels/ThemeSettingsViewModel.h"

#include "support/ServiceTestData.h"
#include "support/TestSupport.h"
#include "support/WindowTestHarness.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

// Pictures of the real window in both themes, both languages and both layouts, and of its
// dialogs, saved as PNG files beside the test program ("screenshots/"). Each picture is checked
// on the item tree: every visible text must lie inside the window and inside its clipping
// parents, must not be cut off without eliding, and must not overlap another visible text.
// The list holds a tile in each phase (validating, valid, not found, retryable failure); the
// workspace pictures add one state each: the preview pop-up, results with failures under the
// failed filter with the statistics, the sidebar collapsed and expanded, and each target's
// settings card in the compact layout.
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
    void workspace_data();
    void workspace();

private:
    QQuickWindow *openAt(const QString &language, bool dark, const QSize &size);
    QImage settledPicture(QQuickWindow *window);
    void savePicture(const QImage &picture, const QString &name);
    bool runExportWithFailure();
    void scrollWorkspaceTo(const QString &objectName);

    WindowTestHarness m_harness;
    QDir m_pictures;
    QTemporaryDir m_output;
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

// The item with that object name inside the tile of `part`.
QQuickItem *tileItem(QQuickWindow *window, const QString &part, const QString &objectName)
{
    const QList<QQuickItem *> found = itemsNamed(window->contentItem(), objectName);
    for (QQuickItem *item : std::as_const(found)) {
        for (QQuickItem *up = item; up; up = up->parentItem()) {
            if (up->property("componentId").toString() == part && item->isVisible())
                return item;
        }
    }
    return nullptr;
}

const QString kValidPart = QStringLiteral("C2040");
const QString kValidatingPart = QStringLiteral("C7728");
const QString kMissingPart = QStringLiteral("C911202");
const QString kServerErrorPart = QStringLiteral("C8545");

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

    // A list with a tile in each phase: one validated part with three preview images, one whose
    // answer never comes, one the server does not know and one the server fails on.
    LoopbackHttpsServer &server = m_harness.environment().server();
    server.setRoute(componentsPath(kValidPart),
                    HttpResponse::json(savedAnswer(kValidPart + QStringLiteral(".json"))));
    const QJsonObject product =
        savedProductAs(kValidPart, m_harness.environment().services().origin());
    const QStringList imagePaths = imagePathsOf(product);
    for (int i = 0; i < imagePaths.size(); ++i)
        server.setRoute(imagePaths.at(i), HttpResponse::json(testJpeg(i)));
    server.setRoute(QStringLiteral("/api/v2/eda/product/search"),
                    HttpResponse::json(productSearchAnswer(QJsonArray{product})));
    server.setRoute(componentsPath(kValidatingPart), HttpResponse::hangForever());
    server.setRoute(componentsPath(kMissingPart),
                    HttpResponse::json(savedAnswer(QStringLiteral("not-found-C911202.json"))));
    server.setRoute(componentsPath(kServerErrorPart), HttpResponse::text(500));

    ComponentListViewModel *list = m_harness.environment().componentList();
    for (const QString &part : {kValidPart, kValidatingPart, kMissingPart, kServerErrorPart})
        list->addComponent(part);
    ComponentListItemData *valid = list->findItem(kValidPart);
    ComponentListItemData *missing = list->findItem(kMissingPart);
    ComponentListItemData *failing = list->findItem(kServerErrorPart);
    QVERIFY(valid && missing && failing && list->findItem(kValidatingPart));
    QTRY_VERIFY_WITH_TIMEOUT(valid->isValid(), 30000);
    // The card asks for previews only when a validation round ends, and this one never does.
    list->fetchPreviewImages({kValidPart});
    QTRY_VERIFY_WITH_TIMEOUT(valid->previewImageCount() > 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(missing->validationPhase(), QStringLiteral("failed"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(failing->validationPhase(), QStringLiteral("failed"), 60000);
    QVERIFY(!missing->retryable());
    QVERIFY(failing->retryable());
    QCOMPARE(list->findItem(kValidatingPart)->validationPhase(), QStringLiteral("validating"));
    QVERIFY(m_output.isValid());
}

void TestWindowScreenshots::cleanup()
{
    m_harness.closeWindow();
    m_harness.environment().exportProgress()->resetExport();
    m_harness.environment().targetModel()->setCurrentIndex(0);
}

// A finished KiCad run of the valid part and of the part the server does not know.
bool TestWindowScreenshots::runExportWithFailure()
{
    ExportProgressViewModel *progress = m_harness.environment().exportProgress();
    progress->startExport({kValidPart, kMissingPart}, m_output.path(), QStringLiteral("shots"),
                          true, true, false, 0, 0, false, false, true, false, false);
    return QTest::qWaitFor(
        [&] { return progress->hasCompletedExport() && !progress->isExporting(); }, 60000);
}

// Scrolls the workspace so that the item with that name starts at its top (as far as it goes).
void TestWindowScreenshots::scrollWorkspaceTo(const QString &objectName)
{
    QQuickItem *flickable = m_harness.findItem(QStringLiteral("workspaceFlickable"));
    QQuickItem *target = m_harness.findItem(objectName);
    QVERIFY(flickable && target);
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    QVERIFY(content);
    const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
    const qreal bottom =
        qMax<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height());
    flickable->setProperty("contentY", qBound<qreal>(0, top, bottom));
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

void TestWindowScreenshots::workspace_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("state");

    // One workspace state per picture: the target settings cards in the compact layout, the
    // rest in the sidebar layout.
    const QStringList compactStates = {QStringLiteral("kicad"), QStringLiteral("altium"),
                                       QStringLiteral("horizon"), QStringLiteral("librepcb")};
    const QStringList sidebarStates = {QStringLiteral("popup"), QStringLiteral("results"),
                                       QStringLiteral("collapsed"), QStringLiteral("expanded")};
    int next = 0;
    for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(740, 620), QSize(1600, 1000)}) {
                const QString state =
                    size.width() < 900 ? compactStates.at(next) : sidebarStates.at(next);
                QTest::addRow("%s-%s-%dx%d-%s", qPrintable(language), dark ? "dark" : "light",
                              size.width(), size.height(), qPrintable(state))
                    << language << dark << size << state;
            }
            ++next;
        }
    }
}

void TestWindowScreenshots::workspace()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(QSize, size);
    QFETCH(QString, state);

    // The held request ends in a time-out after a while: a fresh one keeps a tile validating.
    ComponentListViewModel *list = m_harness.environment().componentList();
    if (list->findItem(kValidatingPart)->validationPhase() != QLatin1String("validating")) {
        list->removeComponentById(kValidatingPart);
        list->addComponent(kValidatingPart);
        QTRY_COMPARE(list->findItem(kValidatingPart)->validationPhase(),
                     QStringLiteral("validating"));
    }

    ExportTargetModel *targets = m_harness.environment().targetModel();
    const bool targetState = size.width() < 900;
    if (targetState) {
        const QVariantList available = targets->availableTargets();
        int index = -1;
        for (int i = 0; i < available.size(); ++i) {
            if (available.at(i).toMap().value(QStringLiteral("id")).toString() == state)
                index = i;
        }
        QVERIFY2(index >= 0, qPrintable(state));
        targets->setCurrentIndex(index);
        QCOMPARE(targets->currentTargetId(), state);
    }
    if (state == QLatin1String("results"))
        QVERIFY(runExportWithFailure());

    QQuickWindow *window = openAt(language, dark, size);
    QVERIFY(window);
    QQuickItem *main = m_harness.mainWindowItem();
    QVERIFY(main);
    QQuickItem *checkedRoot = window->contentItem();

    if (targetState) {
        scrollWorkspaceTo(QStringLiteral("compactSettingsLoader"));
    } else if (state == QLatin1String("collapsed")) {
        main->setProperty("sidebarCollapsed", true);
        QTRY_VERIFY(m_harness.findItem(QStringLiteral("sidebarCollapsedStrip"))->isVisible());
    } else if (state == QLatin1String("results")) {
        ExportProgressViewModel *progress = m_harness.environment().exportProgress();
        QCOMPARE(progress->failureCount(), 1);
        QQuickItem *failedFilter =
            m_harness.findItem(QStringLiteral("exportResultsFilterFailedButton"));
        QVERIFY(failedFilter);
        scrollWorkspaceTo(QStringLiteral("exportResultsCard"));
        QTest::qWait(100);
        const QPointF centre = failedFilter->mapToScene(
            QPointF(failedFilter->width() / 2, failedFilter->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(progress->filterMode(), QStringLiteral("failed"));
    } else if (state == QLatin1String("popup")) {
        // Hover once the entry animations have placed the tiles.
        settledPicture(window);
        QQuickItem *thumbnail = nullptr;
        QTRY_VERIFY((thumbnail = tileItem(window, kValidPart, QStringLiteral("previewMouseArea"))));
        const QPointF centre =
            thumbnail->mapToScene(QPointF(thumbnail->width() / 2, thumbnail->height() / 2));
        QTest::mouseMove(window, centre.toPoint() + QPoint(-1, -1));
        QTest::mouseMove(window, centre.toPoint());
        QTRY_VERIFY(thumbnail->property("containsMouse").toBool());
        QObject *popup = m_harness.find(QStringLiteral("componentPreviewPopup"));
        QVERIFY(popup);
        QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 10000);
        QCOMPARE(popup->property("imageCount").toInt(), 3);
        // The pop-up covers the tiles under it: its own texts are checked.
        checkedRoot = popup->property("contentItem").value<QQuickItem *>();
        QVERIFY(checkedRoot);
    }

    const QImage picture = settledPicture(window);
    savePicture(picture,
                QStringLiteral("workspace-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    const QStringList faults = textFaults(window, checkedRoot);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

CORVANE_TEST_MAIN(TestWindowScreenshots)
#include "tst_WindowScreenshots.moc"
