#include "core/AppConstants.h"
#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "core/network/UrlPolicy.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/ParallelExportService.h"
#include "viewmodels/ComponentListItemData.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"

#include "support/CachedParts.h"
#include "support/ExportTestSupport.h"
#include "support/KicadLibraryLoad.h"
#include "support/LanguageWords.h"
#include "support/ServiceTestData.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"
#include "support/WindowTestHarness.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>

using namespace Corvane;
using namespace Corvane::Test;

// Small file systems of the program's own (full and read-only disks): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()
// Of its tests, this one depends on the account that runs it (a full disk).
CORVANE_TEST_ACCOUNT_DEPENDENT("fullDiskIsNamedInTheWindowsLanguage");

// The workspace end to end in the real window on a real X server: parts typed, pasted and
// imported from a BOM are fetched from the loopback server (the saved EasyEDA answers and
// preview pictures at the addresses the catalogue search names) into a fresh cache, exported
// to KiCad through the buttons and loaded by kicad-cli; then the same from the cache alone with
// the server out of reach; then every failure the user can meet, each shown where it happens.
class TestWorkspaceEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fetchedPartsAreExportedToKicad();
    void cachedPartsAreExportedWithoutTheServer();
    void failedFetchShowsInItsTile_data();
    void failedFetchShowsInItsTile();
    void unwritableOutputFolderFailsVisibly();
    void fullDiskIsNamedInTheWindowsLanguage();
    void retryAfterATargetChangeWritesTheNewTarget();
    void cancelledRunIsShownAsCancelled();
    void stoppedRunShowsOnlyWhatWasWritten();
    void bomWithoutPartNumbersIsRefused();
    void refusedCacheFolderShowsTheDialog_data();
    void refusedCacheFolderShowsTheDialog();
    void failedFolderOpenShowsTheError();
    void exportOfHundredCachedPartsKeepsDrawing();

private:
    QQuickWindow *open();
    QQuickItem *tileFor(const QString &part) const;
    QQuickItem *resultRowFor(const QString &part) const;
    void scrollIntoView(QQuickItem *item);
    // intoView false: an item above the workspace (a dialog, a pop-up), clicked where it stands.
    void click(QQuickItem *item, bool intoView = true);
    void waitForFrame();
    void clickNamed(const QString &objectName);
    void typeInto(const QString &objectName, const QString &text);
    void addByTyping(const QString &part);
    void addTheParts();
    // With `copied`, each part number as text copied from a web page or a chat holds it
    // (asCopied).
    void addByPasting(const QStringList &parts, bool copied = false);
    void importBom(const QStringList &parts, bool copied = false);
    void chooseKicad();
    void chooseTarget(const QString &id);
    void startExportInto(const QString &folder);
    void checkTilesComplete(const QStringList &parts, bool withPreviews = true);
    void checkPreviewPopup(const QString &part);
    void checkAllResultsSucceeded(const QStringList &parts);
    void checkFailedRowsShown(const QStringList &parts, const QString &message);
    void checkCacheDialogShown(const QString &path, const QString &reason);
    void serveParts(const QStringList &parts);
    void setServerReachable(bool reachable);

    ComponentListViewModel *list() { return m_harness.environment().componentList(); }
    ExportProgressViewModel *progress() { return m_harness.environment().exportProgress(); }

    WindowTestHarness m_harness;
    QTemporaryDir m_files;
    int m_fileCount = 0;
    int m_framesSwapped = 0;
    bool m_fetched = false;
};

// Runs a checking helper and ends the test when it failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

const QString kSearchPath = QStringLiteral("/api/v2/eda/product/search");
const QString kTyped = QStringLiteral("C2040");
const QStringList kPasted = {"C8545", "C7728", "C6186", "C46749", "C309274"};
const QStringList kFromBom = {"C14663", "C15464"};

QStringList allParts()
{
    return QStringList{kTyped} + kPasted + kFromBom;
}

// A part number as text copied from a web page or a chat may hold it: a direction mark before
// it, a zero-width space inside it (where a page allows a line break) and a byte order mark
// after it, none of which can be seen.
QString asCopied(const QString &part)
{
    return QStringLiteral("\u200E") + part.left(3) + QStringLiteral("\u200B") + part.mid(3) +
           QStringLiteral("\uFEFF");
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// The results the results card lists, by part number.
QMap<QString, QString> resultStatuses(ExportProgressViewModel *progress)
{
    QMap<QString, QString> statuses;
    const QVariantList results = progress->resultsList();
    for (const QVariant &result : results) {
        const QVariantMap entry = result.toMap();
        statuses.insert(entry.value("componentId").toString(), entry.value("status").toString());
    }
    return statuses;
}

// A port nobody listens on: requests to it are refused, as when the server is down.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

void TestWorkspaceEndToEnd::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             qPrintable(QGuiApplication::platformName()));
    QVERIFY(m_files.isValid());
    QString error;
    QVERIFY2(m_harness.start(&error), qPrintable(error));
    LanguageManager::instance()->setLanguage(QStringLiteral("zh_CN"), true);
    // The single-column layout: every card lies in the one scrolling column.
    ConfigService::instance()->setWindowState({{QStringLiteral("x"), 20},
                                               {QStringLiteral("y"), 20},
                                               {QStringLiteral("width"), 860},
                                               {QStringLiteral("height"), 1100},
                                               {QStringLiteral("maximized"), false}});
    // 3D models are fetched from other hosts; the runs here cover symbols and footprints.
    m_harness.environment().exportSettings()->setExportModel3D(false);
}

void TestWorkspaceEndToEnd::cleanup()
{
    m_harness.closeWindow();
    setServerReachable(true);
    list()->clearComponentList();
    progress()->resetExport();
    m_harness.environment().exportSettings()->setOutputPath(QString());
}

QQuickWindow *TestWorkspaceEndToEnd::open()
{
    QString error;
    QQuickWindow *window = m_harness.openWindow(&error);
    if (!window) {
        qWarning().noquote() << error;
        return nullptr;
    }
    // Keys go to the active window only.
    window->requestActivate();
    return QTest::qWaitForWindowActive(window, 10000) ? window : nullptr;
}

QQuickItem *TestWorkspaceEndToEnd::tileFor(const QString &part) const
{
    const QList<QQuickItem *> tiles =
        itemsNamed(m_harness.window()->contentItem(), QStringLiteral("componentListItem"));
    for (QQuickItem *tile : std::as_const(tiles)) {
        if (tile->property("componentId").toString() == part)
            return tile;
    }
    return nullptr;
}

QQuickItem *TestWorkspaceEndToEnd::resultRowFor(const QString &part) const
{
    // A row of a list the card has just replaced lingers until it goes: only a row in use counts.
    const QList<QQuickItem *> rows =
        itemsNamed(m_harness.window()->contentItem(), QStringLiteral("exportResultItem_") + part);
    for (QQuickItem *row : std::as_const(rows)) {
        if (row->property("inUse").toBool())
            return row;
    }
    return nullptr;
}

void TestWorkspaceEndToEnd::scrollIntoView(QQuickItem *item)
{
    QQuickItem *flickable = m_harness.findItem(QStringLiteral("workspaceFlickable"));
    QVERIFY(flickable);
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    QVERIFY(content);
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    const qreal room = flickable->property("contentHeight").toReal() - flickable->height();
    const qreal wanted = qBound(0.0, top - flickable->height() / 3, qMax(0.0, room));
    flickable->setProperty("contentY", wanted);
    QTRY_VERIFY(item->mapToScene(QPointF(0, 0)).y() >= 0 &&
                item->mapToScene(QPointF(0, item->height())).y() <= m_harness.window()->height());
}

void TestWorkspaceEndToEnd::click(QQuickItem *item, bool intoView)
{
    QVERIFY(item);
    QTRY_VERIFY2(item->isVisible() && item->isEnabled(), qPrintable(item->objectName()));
    // An item that has just appeared is placed by its layout when the window next draws; until
    // then it may lie on top of a neighbour, which would take the click.
    CHECKED(waitForFrame());
    if (intoView)
        CHECKED(scrollIntoView(item));
    QTest::mouseClick(m_harness.window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

void TestWorkspaceEndToEnd::waitForFrame()
{
    const int seen = m_framesSwapped;
    // Swapped on the render thread: counted on this one.
    const QMetaObject::Connection counting = connect(
        m_harness.window(), &QQuickWindow::frameSwapped, this, [this] { ++m_framesSwapped; },
        Qt::QueuedConnection);
    const auto disconnectAtEnd = qScopeGuard([counting] { disconnect(counting); });
    m_harness.window()->update();
    QTRY_VERIFY_WITH_TIMEOUT(m_framesSwapped > seen, 10000);
}

void TestWorkspaceEndToEnd::clickNamed(const QString &objectName)
{
    QQuickItem *item = m_harness.findItem(objectName);
    QVERIFY2(item, qPrintable(objectName));
    click(item);
}

void TestWorkspaceEndToEnd::typeInto(const QString &objectName, const QString &text)
{
    QQuickItem *field = m_harness.findItem(objectName);
    QVERIFY2(field, qPrintable(objectName));
    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(m_harness.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_harness.window(), Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(m_harness.window(), c.toLatin1());
        else // a letter of a path (a temporary folder's "ü") that no simulated key has: its text
            QTest::sendKeyEvent(QTest::Click, m_harness.window(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    QCOMPARE(textOf(field), text);
}

void TestWorkspaceEndToEnd::addByTyping(const QString &part)
{
    typeInto(QStringLiteral("componentInputField"), part);
    QTest::keyClick(m_harness.window(), Qt::Key_Return);
    QTRY_VERIFY(list()->getAllComponentIds().contains(part));
}

void TestWorkspaceEndToEnd::addByPasting(const QStringList &parts, bool copied)
{
    QStringList lines;
    for (const QString &part : parts)
        lines << (copied ? asCopied(part) : part);
    QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\n")));
    clickNamed(QStringLiteral("pasteComponentsButton"));
    for (const QString &part : parts)
        QTRY_VERIFY2(list()->getAllComponentIds().contains(part), qPrintable(part));
}

void TestWorkspaceEndToEnd::importBom(const QStringList &parts, bool copied)
{
    clickNamed(QStringLiteral("inputModeLabel1"));
    QTRY_VERIFY(m_harness.findItem(QStringLiteral("bomZone"))->isVisible());
    QString csv = QStringLiteral("Designator,Comment,LCSC\n");
    for (int i = 0; i < parts.size(); ++i)
        csv += QStringLiteral("U%1,part %1,%2\n")
                   .arg(i + 1)
                   .arg(copied ? asCopied(parts.at(i)) : parts.at(i));
    const QString path = m_files.filePath(QStringLiteral("bom%1.csv").arg(++m_fileCount));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(csv.toUtf8()) > 0);
    file.close();
    // The platform's file chooser is not driven: the dialog reports the file as on acceptance.
    QObject *dialog = m_harness.mainWindowItem()->property("bomFileDialog").value<QObject *>();
    QVERIFY(dialog);
    QVERIFY(dialog->setProperty("selectedFile", QUrl::fromLocalFile(path)));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
    for (const QString &part : parts)
        QTRY_VERIFY2(list()->getAllComponentIds().contains(part), qPrintable(part));
    clickNamed(QStringLiteral("inputModeLabel0"));
}

// The typed part, the pasted five and the BOM's two, each the way the user adds them: the
// pasted and imported ones as copied from a web page, with invisible characters in them.
void TestWorkspaceEndToEnd::addTheParts()
{
    CHECKED(addByTyping(kTyped));
    CHECKED(addByPasting(kPasted, true));
    CHECKED(importBom(kFromBom, true));
    QCOMPARE(list()->componentCount(), allParts().size());
}

void TestWorkspaceEndToEnd::chooseKicad()
{
    ExportTargetModel *targets = m_harness.environment().targetModel();
    const QVariantList available = targets->availableTargets();
    int kicad = -1;
    for (int i = 0; i < available.size() && kicad < 0; ++i) {
        if (available.at(i).toMap().value("displayName").toString().contains("KiCad"))
            kicad = i;
    }
    QVERIFY(kicad >= 0);
    // The combo box's list is a pop-up of its own: chosen the way its delegate reports it.
    QObject *combo = m_harness.find(QStringLiteral("targetCombo"));
    QVERIFY(combo);
    combo->setProperty("currentIndex", kicad);
    QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, kicad)));
    QCOMPARE(targets->currentIndex(), kicad);
    QVERIFY(targets->currentDisplayName().contains("KiCad"));
}

void TestWorkspaceEndToEnd::chooseTarget(const QString &id)
{
    ExportTargetModel *targets = m_harness.environment().targetModel();
    const QVariantList available = targets->availableTargets();
    int index = -1;
    for (int i = 0; i < available.size() && index < 0; ++i) {
        if (available.at(i).toMap().value("id").toString() == id)
            index = i;
    }
    QVERIFY2(index >= 0, qPrintable(id));
    QObject *combo = m_harness.find(QStringLiteral("targetCombo"));
    QVERIFY(combo);
    combo->setProperty("currentIndex", index);
    QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index)));
    QCOMPARE(targets->currentTargetId(), id);
}

void TestWorkspaceEndToEnd::startExportInto(const QString &folder)
{
    typeInto(QStringLiteral("outputPathInput"), folder);
    QCOMPARE(m_harness.environment().exportSettings()->outputPath(), folder);
    clickNamed(QStringLiteral("startExportButton"));
}

void TestWorkspaceEndToEnd::checkTilesComplete(const QStringList &parts, bool withPreviews)
{
    for (const QString &part : parts) {
        ComponentListItemData *row = list()->findItem(part);
        QVERIFY2(row, qPrintable(part));
        QTRY_VERIFY2_WITH_TIMEOUT(row->validationPhase() == QLatin1String("completed"),
                                  qPrintable(part + QLatin1Char(' ') + row->validationPhase() +
                                             QLatin1Char(' ') + row->errorMessage()),
                                  60000);
        QVERIFY(row->isValid());
        QQuickItem *tile = nullptr;
        QTRY_VERIFY2((tile = tileFor(part)), qPrintable(part));
        QVERIFY(!itemNamed(tile, QStringLiteral("failureRing"))->isVisible());
        QVERIFY(!itemNamed(tile, QStringLiteral("validationSpinner"))->isVisible());
        QVERIFY(!textOf(itemNamed(tile, QStringLiteral("statusText"))).isEmpty());
        if (withPreviews) {
            // The tile shows the part's picture instead of the check mark.
            QTRY_VERIFY2_WITH_TIMEOUT(row->previewImageCount() > 0, qPrintable(part), 30000);
            QQuickItem *thumbnail = itemNamed(tile, QStringLiteral("thumbnailImage"));
            QTRY_VERIFY(thumbnail->isVisible());
            QTRY_COMPARE(thumbnail->property("status").toInt(), 1);
        } else {
            QTRY_VERIFY(itemNamed(tile, QStringLiteral("successRing"))->isVisible());
        }
    }
}

void TestWorkspaceEndToEnd::checkPreviewPopup(const QString &part)
{
    QQuickItem *tile = nullptr;
    QTRY_VERIFY2((tile = tileFor(part)), qPrintable(part));
    QQuickItem *thumbnail = itemNamed(tile, QStringLiteral("previewMouseArea"));
    QVERIFY(thumbnail);
    // The pointer must meet the thumbnail where the window draws it.
    CHECKED(waitForFrame());
    CHECKED(scrollIntoView(tile));
    QObject *popup = m_harness.find(QStringLiteral("componentPreviewPopup"));
    QVERIFY(popup);
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    QVERIFY(content && content->parentItem());
    QQuickItem *panel = content->parentItem();
    // A tile that moves under a resting pointer (a card above it may still be changing its
    // height) loses the hover: the pointer follows the thumbnail, as a user's hand does.
    const auto hoveredOpen = [&] {
        if (!thumbnail->property("containsMouse").toBool()) {
            QTest::mouseMove(m_harness.window(), centreOf(thumbnail) + QPoint(-2, 0));
            QTest::mouseMove(m_harness.window(), centreOf(thumbnail));
        }
        return popup->property("visible").toBool() && panel->opacity() > 0.99;
    };
    QTRY_VERIFY_WITH_TIMEOUT(hoveredOpen(), 10000);
    const int count = list()->findItem(part)->previewImageCount();
    QCOMPARE(popup->property("imageCount").toInt(), count);
    QTRY_COMPARE(textOf(itemNamed(panel, QStringLiteral("previewComponentId"))), part);
    // The main picture is decoded and shown (Image.Ready).
    QQuickItem *image = itemNamed(panel, QStringLiteral("mainImage"));
    QVERIFY(image);
    QTRY_VERIFY(image->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, 10000);
    if (count > 1) {
        QQuickItem *last = itemNamed(panel, QStringLiteral("thumbnailCell%1").arg(count - 1));
        QVERIFY(last);
        QVERIFY(last->isVisible());
    }

    // Away from the tile the pop-up goes.
    QTest::mouseMove(m_harness.window(), QPoint(5, m_harness.window()->height() - 5));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->property("visible").toBool(), 10000);
}

void TestWorkspaceEndToEnd::checkAllResultsSucceeded(const QStringList &parts)
{
    QTRY_VERIFY_WITH_TIMEOUT(progress()->hasCompletedExport(), 120000);
    QCOMPARE(progress()->isExporting(), false);
    const QMap<QString, QString> statuses = resultStatuses(progress());
    for (const QString &part : parts)
        QCOMPARE(statuses.value(part), QStringLiteral("success"));
    QCOMPARE(statuses.size(), parts.size());
    QCOMPARE(progress()->successCount(), parts.size());
    QCOMPARE(progress()->failureCount(), 0);

    // The progress card at its end, the status line, a row per part, the statistics.
    QQuickItem *card = m_harness.findItem(QStringLiteral("exportProgressCard"));
    QTRY_VERIFY(card->isVisible());
    QTRY_COMPARE(textOf(m_harness.findItem(QStringLiteral("exportProgressPercentLabel"))),
                 QStringLiteral("100%"));
    // In the window's language.
    QTRY_COMPARE(textOf(m_harness.findItem(QStringLiteral("exportStatusLabel"))),
                 QStringLiteral("导出成功完成"));
    for (const QString &part : parts) {
        QTRY_VERIFY2(resultRowFor(part) && resultRowFor(part)->isVisible(), qPrintable(part));
        QCOMPARE(resultRowFor(part)->property("status").toString(), QStringLiteral("success"));
        QTRY_COMPARE(tileFor(part) ? textOf(itemNamed(tileFor(part), QStringLiteral("statusText")))
                                   : QString(),
                     QStringLiteral("导出完成"));
    }
    QQuickItem *stats = m_harness.findItem(QStringLiteral("exportStatisticsCard"));
    QVERIFY(stats);
    QTRY_VERIFY(stats->isVisible());
    const QString total = QString::number(parts.size());
    QTRY_COMPARE(itemNamed(stats, QStringLiteral("totalStat"))->property("value").toString(),
                 total);
    QCOMPARE(itemNamed(stats, QStringLiteral("successStat"))->property("value").toString(), total);
    QCOMPARE(itemNamed(stats, QStringLiteral("failureStat"))->property("value").toString(),
             QStringLiteral("0"));
    QCOMPARE(itemNamed(stats, QStringLiteral("successRateStat"))->property("value").toString(),
             QStringLiteral("100.0%"));
}

void TestWorkspaceEndToEnd::checkFailedRowsShown(const QStringList &parts, const QString &message)
{
    for (const QString &part : parts) {
        QTRY_VERIFY2_WITH_TIMEOUT(resultRowFor(part) &&
                                      resultRowFor(part)->property("status").toString() ==
                                          QLatin1String("failed"),
                                  qPrintable(part), 10000);
        QQuickItem *row = resultRowFor(part);
        scrollIntoView(row);
        QTRY_VERIFY(row->isVisible());
        QQuickItem *rowMessage = itemNamed(row, QStringLiteral("resultMessage"));
        QTRY_VERIFY(rowMessage->isVisible());
        QVERIFY2(textOf(rowMessage).contains(message), qPrintable(textOf(rowMessage)));
        // The part's tile says the same, in the danger colour (the grid may rebuild its tiles
        // meanwhile: looked up afresh each time).
        const auto tileStatus = [this, &part] {
            QQuickItem *tile = tileFor(part);
            return tile ? itemNamed(tile, QStringLiteral("statusText")) : nullptr;
        };
        QTRY_VERIFY2(tileStatus() && textOf(tileStatus()).contains(message),
                     qPrintable(part + QLatin1Char(' ') + textOf(tileStatus())));
        QCOMPARE(tileStatus()->property("color").value<QColor>(),
                 QColor(QStringLiteral("#dc2626")));
    }
}

// The window's cache-folder dialog, opened and standing, names the refused path and the reason
// with its fixed texts.
void TestWorkspaceEndToEnd::checkCacheDialogShown(const QString &path, const QString &reason)
{
    QObject *dialog = m_harness.find(QStringLiteral("cacheDirectoryErrorDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), 10000);
    auto *box = dialog->property("dialogBox").value<QQuickItem *>();
    QVERIFY(box);
    QTRY_VERIFY(box->opacity() > 0.99 && qFuzzyCompare(box->scale(), 1.0));
    QQuickItem *pathText = itemNamed(box, QStringLiteral("cacheErrorPathText"));
    QQuickItem *reasonText = itemNamed(box, QStringLiteral("cacheErrorReasonText"));
    QVERIFY(pathText && reasonText);
    QCOMPARE(textOf(pathText), path);
    if (reason.startsWith(QLatin1Char('*')))
        QVERIFY2(textOf(reasonText).contains(reason.mid(1)), qPrintable(textOf(reasonText)));
    else
        QCOMPARE(textOf(reasonText), reason);
    QCOMPARE(reasonText->property("color").value<QColor>(), QColor(QStringLiteral("#dc2626")));
    QStringList shown;
    for (QQuickItem *text : visibleTextItems(m_harness.window()))
        shown << shownText(text);
    for (const char *expected : {"缓存目录无法使用", "所选目录未切换，当前缓存目录保持不变。",
                                 "选择路径", "拒绝原因", "可选目录条件", "重新选择", "关闭"}) {
        QVERIFY2(shown.contains(QString::fromUtf8(expected)), expected);
    }
}

void TestWorkspaceEndToEnd::serveParts(const QStringList &parts)
{
    LoopbackHttpsServer &server = m_harness.environment().server();
    const QString origin = m_harness.environment().services().origin();
    QJsonArray products;
    for (const QString &part : parts) {
        server.setRoute(componentsPath(part),
                        HttpResponse::json(savedAnswer(part + QStringLiteral(".json"))));
        const QJsonObject product = savedProductAs(part, origin);
        products.append(product);
        const QStringList paths = imagePathsOf(product);
        for (int i = 0; i < paths.size(); ++i)
            server.setRoute(paths.at(i), HttpResponse::json(testJpeg(i)));
    }
    server.setRoute(kSearchPath, HttpResponse::json(productSearchAnswer(products)));
}

void TestWorkspaceEndToEnd::setServerReachable(bool reachable)
{
    ServiceHosts hosts = LoopbackHttpsServer::loopbackHosts();
    hosts.port = reachable ? m_harness.environment().server().port() : closedPort();
    UrlPolicy::setServiceHostsForTesting(hosts);
}

void TestWorkspaceEndToEnd::fetchedPartsAreExportedToKicad()
{
    CORVANE_REQUIRE_KICAD();
    serveParts(allParts());
    QQuickWindow *window = open();
    QVERIFY(window);

    CHECKED(addTheParts());
    CHECKED(checkTilesComplete(allParts()));
    m_fetched = true;
    for (const QString &part : allParts())
        QCOMPARE(m_harness.environment().server().requestCount(componentsPath(part)), 1);
    CHECKED(checkPreviewPopup(kTyped));
    CHECKED(checkPreviewPopup(kPasted.last()));

    CHECKED(chooseKicad());
    QTemporaryDir output;
    QVERIFY(output.isValid());
    // The progress card during the run: each value it shows on its way to 100%.
    QQuickItem *card = m_harness.findItem(QStringLiteral("exportProgressCard"));
    QQuickItem *percent = m_harness.findItem(QStringLiteral("exportProgressPercentLabel"));
    QVERIFY(card && percent);
    QStringList shown;
    const QMetaObject::Connection watch =
        connect(progress(), &ExportProgressViewModel::progressChanged, this, [&] {
            if (card->isVisible() && progress()->isExporting())
                shown << textOf(percent);
        });
    CHECKED(startExportInto(output.path()));
    QTRY_VERIFY_WITH_TIMEOUT(progress()->hasCompletedExport(), 120000);
    disconnect(watch);
    QVERIFY2(!shown.isEmpty(), "the progress card never showed the running export");
    const bool between = std::any_of(shown.cbegin(), shown.cend(), [](const QString &value) {
        return value != QLatin1String("0%") && value != QLatin1String("100%");
    });
    QVERIFY2(between, qPrintable(shown.join(QLatin1Char(' '))));
    CHECKED(checkAllResultsSucceeded(allParts()));

    const QString libName = m_harness.environment().exportSettings()->libName();
    QString log;
    const int pictures = kicadLibrarySvgCount(output.path(), libName, &log);
    QVERIFY2(pictures >= 2 * allParts().size(), qPrintable(QString::number(pictures) + log));
}

void TestWorkspaceEndToEnd::cachedPartsAreExportedWithoutTheServer()
{
    CORVANE_REQUIRE_KICAD();
    // The cache holds what a run with the server fetched (the test above, or a fetch here when
    // this test runs alone); this run never reaches the server.
    if (!m_fetched) {
        serveParts(allParts());
        for (const QString &part : allParts())
            list()->addComponent(part);
        for (const QString &part : allParts())
            QTRY_COMPARE_WITH_TIMEOUT(list()->findItem(part)->validationPhase(),
                                      QStringLiteral("completed"), 60000);
        list()->clearComponentList();
    }
    setServerReachable(false);
    m_harness.environment().server().reset();
    QQuickWindow *window = open();
    QVERIFY(window);

    CHECKED(addTheParts());
    CHECKED(checkTilesComplete(allParts()));
    CHECKED(checkPreviewPopup(kTyped));

    CHECKED(chooseKicad());
    QTemporaryDir output;
    QVERIFY(output.isValid());
    CHECKED(startExportInto(output.path()));
    CHECKED(checkAllResultsSucceeded(allParts()));
    QString log;
    const int pictures = kicadLibrarySvgCount(
        output.path(), m_harness.environment().exportSettings()->libName(), &log);
    QVERIFY2(pictures >= 2 * allParts().size(), qPrintable(QString::number(pictures) + log));

    // A part never fetched fails in its tile, with its reason and a retry.
    const QString uncached = QStringLiteral("C25744");
    CHECKED(addByTyping(uncached));
    ComponentListItemData *row = list()->findItem(uncached);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("failed"), 60000);
    QVERIFY(row->retryable());
    QQuickItem *tile = nullptr;
    QTRY_VERIFY2((tile = tileFor(uncached)), qPrintable(uncached));
    QTRY_VERIFY(itemNamed(tile, QStringLiteral("failureRing"))->isVisible());
    QQuickItem *status = itemNamed(tile, QStringLiteral("statusText"));
    QVERIFY(status->isVisible());
    QCOMPARE(textOf(status), row->errorMessage());
    QVERIFY(!textOf(status).isEmpty());
    QCOMPARE(status->property("color").value<QColor>(), QColor(QStringLiteral("#dc2626")));
    QTRY_VERIFY(itemNamed(tile, QStringLiteral("retryButton"))->isVisible());
    QCOMPARE(m_harness.environment().server().requestCount(componentsPath(uncached)), 0);

    // With the server back, the tile's retry fetches it.
    setServerReachable(true);
    serveParts({uncached});
    CHECKED(click(itemNamed(tile, QStringLiteral("retryButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("completed"), 60000);
    QCOMPARE(m_harness.environment().server().requestCount(componentsPath(uncached)), 1);
}

void TestWorkspaceEndToEnd::failedFetchShowsInItsTile_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("notFound");
    QTest::addColumn<bool>("retryable");

    QTest::addRow("missing part") << "C911202" << true << false;
    QTest::addRow("server error") << "C12084" << false << true;
}

void TestWorkspaceEndToEnd::failedFetchShowsInItsTile()
{
    QFETCH(QString, part);
    QFETCH(bool, notFound);
    QFETCH(bool, retryable);

    LoopbackHttpsServer &server = m_harness.environment().server();
    server.reset();
    server.setRoute(componentsPath(part),
                    notFound ? HttpResponse::json(savedAnswer("not-found-C911202.json"))
                             : HttpResponse::text(500));
    QQuickWindow *window = open();
    QVERIFY(window);
    CHECKED(addByTyping(part));

    ComponentListItemData *row = list()->findItem(part);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("failed"), 60000);
    QCOMPARE(row->retryable(), retryable);
    QQuickItem *tile = nullptr;
    QTRY_VERIFY2((tile = tileFor(part)), qPrintable(part));
    QTRY_VERIFY(itemNamed(tile, QStringLiteral("failureRing"))->isVisible());
    QQuickItem *status = itemNamed(tile, QStringLiteral("statusText"));
    QVERIFY(status->isVisible());
    QVERIFY(!textOf(status).isEmpty());
    QCOMPARE(textOf(status), row->errorMessage());
    QCOMPARE(status->property("color").value<QColor>(), QColor(QStringLiteral("#dc2626")));
    QCOMPARE(itemNamed(tile, QStringLiteral("retryButton"))->isVisible(), retryable);
    if (!retryable)
        return;

    // The server answers again: the tile's retry brings the part in.
    serveParts({part});
    CHECKED(click(itemNamed(tile, QStringLiteral("retryButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(row->validationPhase(), QStringLiteral("completed"), 60000);
    QTRY_VERIFY(itemNamed(tile, QStringLiteral("successRing"))->isVisible());
}

void TestWorkspaceEndToEnd::unwritableOutputFolderFailsVisibly()
{
    QVERIFY(cacheSavedPartCopies(2, 7100000).size() == 2);
    QQuickWindow *window = open();
    QVERIFY(window);
    CHECKED(addByPasting({QStringLiteral("C7100000"), QStringLiteral("C7100001")}));
    CHECKED(checkTilesComplete({QStringLiteral("C7100000"), QStringLiteral("C7100001")}, false));

    // A file stands where the output folder must be.
    const QString blocker = m_files.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    CHECKED(chooseKicad());
    CHECKED(startExportInto(blocker));

    QTRY_VERIFY_WITH_TIMEOUT(!progress()->isExporting() &&
                                 !progress()->status().startsWith(QLatin1String("Ready")) &&
                                 progress()->status() != QLatin1String("Starting export..."),
                             120000);
    const QStringList parts = {QStringLiteral("C7100000"), QStringLiteral("C7100001")};
    QCOMPARE(progress()->successCount(), 0);
    QCOMPARE(progress()->failureCount(), parts.size());
    const QMap<QString, QString> statuses = resultStatuses(progress());
    for (const QString &part : parts)
        QCOMPARE(statuses.value(part), QStringLiteral("failed"));
    CHECKED(checkFailedRowsShown(parts, QStringLiteral("not-a-folder")));
    // The status line tells of the failures, never of a success.
    QQuickItem *statusLine = m_harness.findItem(QStringLiteral("exportStatusLabel"));
    QTRY_VERIFY(statusLine->isVisible());
    // It names the cause all the failures share, and the folder.
    QCOMPARE(textOf(statusLine),
             QStringLiteral("导出完成，2 个错误：路径上有文件挡住了文件夹（不是目录），位于 %1")
                 .arg(QDir::toNativeSeparators(blocker)));
    QQuickItem *stats = m_harness.findItem(QStringLiteral("exportStatisticsCard"));
    QCOMPARE(itemNamed(stats, QStringLiteral("failureStat"))->property("value").toString(),
             QStringLiteral("2"));
    QCOMPARE(itemNamed(stats, QStringLiteral("successStat"))->property("value").toString(),
             QStringLiteral("0"));
    QVERIFY(QFileInfo(blocker).isFile());
}

// The output folder's disk fills up during a run of 26 parts: every row leads with the cause
// in Chinese, says nothing in English, and the status line names the cause and the folder.
void TestWorkspaceEndToEnd::fullDiskIsNamedInTheWindowsLanguage()
{
    // Without their model files, which a later test asks the server for.
    const QStringList parts = cacheSavedPartCopies(26, 7500000, false);
    QCOMPARE(parts.size(), 26);
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem disk(256);
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    QVERIFY(disk.fill(24));
    QQuickWindow *window = open();
    QVERIFY(window);
    CHECKED(addByPasting(parts));
    for (const QString &part : parts)
        QTRY_COMPARE_WITH_TIMEOUT(list()->findItem(part)->validationPhase(),
                                  QStringLiteral("completed"), 60000);
    CHECKED(chooseKicad());
    const QString output = disk.filePath(QStringLiteral("out"));
    CHECKED(startExportInto(output));

    QTRY_VERIFY_WITH_TIMEOUT(progress()->hasCompletedExport() && !progress()->isExporting(),
                             180000);
    QCOMPARE(progress()->successCount(), 0);
    QCOMPARE(progress()->failureCount(), parts.size());
    const QString cause = QStringLiteral("磁盘已满（设备上没有空间）");
    QQuickItem *grid = m_harness.findItem(QStringLiteral("exportResultsList"));
    QVERIFY(grid);
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // The grid makes the rows near its view only: its view goes to the part's row.
        QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, i),
                                          Q_ARG(int, 4 /* GridView.Contain */)));
        QTRY_VERIFY2(resultRowFor(part), qPrintable(part));
        QQuickItem *row = resultRowFor(part);
        CHECKED(scrollIntoView(row));
        QQuickItem *rowMessage = itemNamed(row, QStringLiteral("resultMessage"));
        QTRY_VERIFY(rowMessage->isVisible());
        const QString shown = textOf(rowMessage);
        QVERIFY2(shown.startsWith(cause), qPrintable(part + QLatin1Char(' ') + shown));
        QVERIFY2(englishWordsOf(shown).isEmpty(),
                 qPrintable(part + QLatin1Char(' ') + shown + QStringLiteral(" | ") +
                            englishWordsOf(shown).join(QLatin1Char(' '))));
        // The badges' tool tips say each type's own failure the same way.
        for (const char *badge : {"symbolBadge", "footprintBadge"}) {
            const QString reason =
                itemNamed(row, QLatin1String(badge))->property("reason").toString();
            QVERIFY2(englishWordsOf(reason).isEmpty(),
                     qPrintable(part + QLatin1Char(' ') + reason));
        }
    }
    QQuickItem *statusLine = m_harness.findItem(QStringLiteral("exportStatusLabel"));
    QTRY_VERIFY(statusLine->isVisible());
    QCOMPARE(textOf(statusLine), QStringLiteral("导出完成，26 个错误：%1，位于 %2")
                                     .arg(cause, QDir::toNativeSeparators(output)));
}

void TestWorkspaceEndToEnd::retryAfterATargetChangeWritesTheNewTarget()
{
    // Two cached parts and one the server first answers with a broken body.
    const QStringList cached = cacheSavedPartCopies(2, 7200000);
    QCOMPARE(cached.size(), 2);
    const QString failing = QStringLiteral("C7200009");
    LoopbackHttpsServer &server = m_harness.environment().server();
    server.setRoute(componentsPath(failing), HttpResponse::json("{\"success\": tr"));
    QQuickWindow *window = open();
    QVERIFY(window);
    const QStringList parts = cached + QStringList{failing};
    CHECKED(addByPasting(parts));
    QTRY_COMPARE_WITH_TIMEOUT(list()->findItem(failing)->validationPhase(),
                              QStringLiteral("failed"), 60000);

    // A KiCad run with one failure.
    CHECKED(chooseKicad());
    QTemporaryDir output;
    QVERIFY(output.isValid());
    CHECKED(startExportInto(output.path()));
    QTRY_VERIFY_WITH_TIMEOUT(progress()->hasCompletedExport() && !progress()->isExporting(),
                             120000);
    QCOMPARE(progress()->failureCount(), 1);
    const QString libName = m_harness.environment().exportSettings()->libName();
    const QDir kicadFootprints(output.filePath(libName + QStringLiteral(".pretty")));
    const QStringList kicadFiles = kicadFootprints.entryList(QDir::Files);
    QCOMPARE(kicadFiles.size(), 2);
    const QByteArray kicadSymbols = readFile(output.filePath(libName + ".kicad_sym"));
    QVERIFY(!kicadSymbols.isEmpty());

    // The server is fixed and the user moves to LibrePCB: the start button, which offers the
    // retry, exports the whole list to LibrePCB and leaves the KiCad library alone.
    QByteArray answer = savedAnswer(QStringLiteral("C8545.json"));
    answer.replace("\"C8545\"", "\"" + failing.toUtf8() + "\"");
    server.setRoute(componentsPath(failing), HttpResponse::json(answer));
    CHECKED(chooseTarget(QStringLiteral("librepcb")));
    QVERIFY(progress()->runSettingsChanged());
    clickNamed(QStringLiteral("startExportButton"));
    QTRY_VERIFY_WITH_TIMEOUT(progress()->isExporting(), 10000);
    const ExportOptions options = progress()->exportService()->options();
    QCOMPARE(options.targetFormat, m_harness.environment().targetModel()->currentTargetFormat());
    QVERIFY(!options.retryMode);
    QTRY_VERIFY_WITH_TIMEOUT(progress()->hasCompletedExport() && !progress()->isExporting(),
                             120000);
    QCOMPARE(progress()->totalCount(), parts.size());
    QCOMPARE(progress()->failureCount(), 0);
    QCOMPARE(progress()->successCount(), parts.size());
    const QStringList written =
        QDir(output.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(std::any_of(written.cbegin(), written.cend(),
                         [](const QString &name) { return name.endsWith(".lplib"); }),
             qPrintable(written.join(", ")));
    QCOMPARE(kicadFootprints.entryList(QDir::Files), kicadFiles);
    QCOMPARE(readFile(output.filePath(libName + ".kicad_sym")), kicadSymbols);
}

void TestWorkspaceEndToEnd::cancelledRunIsShownAsCancelled()
{
    // A part whose answer never comes keeps the run in its fetch until the user stops it.
    const QString held = QStringLiteral("C131337");
    LoopbackHttpsServer &server = m_harness.environment().server();
    server.reset();
    server.setRoute(componentsPath(held), HttpResponse::hangForever());
    QQuickWindow *window = open();
    QVERIFY(window);
    CHECKED(addByTyping(held));

    CHECKED(chooseKicad());
    QTemporaryDir output;
    QVERIFY(output.isValid());
    CHECKED(startExportInto(output.path()));
    QTRY_VERIFY_WITH_TIMEOUT(progress()->isExporting(), 30000);
    CHECKED(clickNamed(QStringLiteral("stopExportButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!progress()->isExporting(), 60000);
    QCOMPARE(progress()->status(), QStringLiteral("Export cancelled"));
    QCOMPARE(progress()->successCount(), 0);
    QCOMPARE(progress()->hasCompletedExport(), false);
    QCOMPARE(resultStatuses(progress()).value(held), QStringLiteral("failed"));
    // The row and the tile give the reason in the interface language.
    CHECKED(
        checkFailedRowsShown({held}, QCoreApplication::translate("ExportMessages", "导出已取消")));
    // The start button is back for another run.
    QTRY_VERIFY(m_harness.findItem(QStringLiteral("startExportButton"))->isEnabled());
}

void TestWorkspaceEndToEnd::stoppedRunShowsOnlyWhatWasWritten()
{
    // The model of one part never comes: the run's libraries, committed together with their
    // models, wait for it while every other part has finished its symbol and footprint (their
    // rows read success), until the user stops the run. The parts are cached, the held one
    // without its model files, which the model stage then asks the server for (last, as the
    // model stage takes the parts in turn).
    const QStringList sources{"C2040", "C8545", "C6186"};
    QStringList parts;
    for (int i = 0; i < sources.size(); ++i) {
        parts << QStringLiteral("C73000%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        QVERIFY(cacheSavedPart(sources.at(i), parts.last(), i != 2));
    }
    m_harness.environment().services().cache()->waitForPendingSaves();
    const QString held = parts.last();
    const QSharedPointer<ComponentData> saved = savedComponent(sources.last());
    QVERIFY(saved && saved->model3DData && !saved->model3DData->uuid.isEmpty());
    const QString objPath = QStringLiteral("/3dmodel/") + saved->model3DData->uuid;
    LoopbackHttpsServer &server = m_harness.environment().server();
    server.setRoute(objPath, HttpResponse::hangForever());
    ExportSettingsViewModel *settings = m_harness.environment().exportSettings();
    settings->setExportModel3D(true);
    settings->setExportModel3DFormat(1);
    const auto restore = qScopeGuard([settings] {
        settings->setExportModel3D(false);
        settings->setExportModel3DFormat(3);
    });
    QQuickWindow *window = open();
    QVERIFY(window);
    CHECKED(addByPasting(parts));
    CHECKED(chooseKicad());
    QTemporaryDir output;
    QVERIFY(output.isValid());
    CHECKED(startExportInto(output.path()));
    const auto othersRead = [&](const QString &state) {
        const QMap<QString, QString> statuses = resultStatuses(progress());
        return std::all_of(parts.cbegin(), parts.cend(), [&](const QString &part) {
            return part == held || statuses.value(part) == state;
        });
    };
    const auto rows = [&] {
        QStringList lines;
        for (const QString &part : parts) {
            const QVariantMap entry = progress()->getComponentExportStatus(part);
            lines << QStringLiteral("%1 %2 (%3 %4 %5)")
                         .arg(part, entry.value("status").toString(),
                              entry.value("symbolStatus").toString(),
                              entry.value("footprintStatus").toString(),
                              entry.value("model3DStatus").toString());
        }
        return lines.join(QStringLiteral(", "));
    };
    const bool othersDone =
        QTest::qWaitFor([&] { return othersRead(QStringLiteral("success")); }, 120000);
    QVERIFY2(othersDone, qPrintable(rows()));
    QTRY_VERIFY_WITH_TIMEOUT(server.inFlight(objPath) > 0, 120000);
    // Past a second the status line names the model waited for, by its part.
    const QString modelHost = QUrl(model3DObjUrlTemplate()).host();
    const QString waiting =
        QCoreApplication::translate("NetworkMessages", "正在等待 %3 发来元器件 %1 的 3D 模型（%2）")
            .arg(held, QStringLiteral("OBJ"), modelHost);
    QTRY_VERIFY_WITH_TIMEOUT(
        textOf(m_harness.findItem(QStringLiteral("exportStatusLabel"))).contains(waiting), 120000);
    CHECKED(clickNamed(QStringLiteral("stopExportButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!progress()->isExporting(), 60000);

    // Nothing was committed: no row reads success, and the figures agree with the disk.
    const QString libName = settings->libName();
    QVERIFY(!QFileInfo::exists(output.filePath(libName + QStringLiteral(".kicad_sym"))));
    QVERIFY(QDir(output.filePath(libName + QStringLiteral(".pretty")))
                .entryList(QDir::Files)
                .isEmpty());
    QVERIFY(othersRead(QStringLiteral("failed")));
    QCOMPARE(resultStatuses(progress()).value(held), QStringLiteral("failed"));
    QCOMPARE(progress()->successCount(), 0);
    QCOMPARE(progress()->failureCount(), parts.size());
    QCOMPARE(progress()->symbolSuccessCount(), 0);
    QCOMPARE(progress()->footprintSuccessCount(), 0);
    const QString cancelled = QCoreApplication::translate("ExportMessages", "导出已取消");
    CHECKED(checkFailedRowsShown(parts, cancelled));
    // The progress and statistics cards stay and say that the run was stopped.
    QQuickItem *progressCard = m_harness.findItem(QStringLiteral("exportProgressCard"));
    QQuickItem *statistics = m_harness.findItem(QStringLiteral("exportStatisticsCard"));
    QTRY_VERIFY(progressCard->isVisible() && statistics->isVisible());
    // With what the model's wait left.
    const QString left =
        QCoreApplication::translate("NetworkMessages",
                                    "已停止等待元器件 %1 的 3D 模型（%2，来自 %3）：该模型未写入")
            .arg(held, QStringLiteral("OBJ"), modelHost);
    QTRY_COMPARE(textOf(m_harness.findItem(QStringLiteral("exportStatusLabel"))),
                 cancelled + QLatin1Char('\n') + left);
    QCOMPARE(statistics->property("title").toString(),
             QCoreApplication::translate("MainWindow", "导出统计（已取消）"));

    // The start button retries every part that was not written; with the model answered now,
    // the run writes all of them and says so.
    server.setRoute(objPath, HttpResponse::text(404));
    QTRY_VERIFY(progress()->retryAvailable());
    CHECKED(clickNamed(QStringLiteral("startExportButton")));
    QTRY_VERIFY_WITH_TIMEOUT(progress()->isExporting(), 10000);
    QCOMPARE(progress()->exportService()->options().retryMode, true);
    QTRY_VERIFY_WITH_TIMEOUT(progress()->hasCompletedExport() && !progress()->isExporting(),
                             120000);
    QCOMPARE(progress()->failureCount(), 0);
    QCOMPARE(progress()->successCount(), parts.size());
    QStringList written;
    for (QDirIterator it(output.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        written << it.next();
    QVERIFY2(QFileInfo::exists(output.filePath(libName + QStringLiteral(".kicad_sym"))),
             qPrintable(written.join(", ")));
    const QByteArray symbols = readFile(output.filePath(libName + QStringLiteral(".kicad_sym")));
    // One symbol for each part.
    QCOMPARE(symbols.count("\"Reference\""), parts.size());
    QVERIFY(!QDir(output.filePath(libName + QStringLiteral(".pretty")))
                 .entryList(QDir::Files)
                 .isEmpty());
    QVERIFY(!statistics->property("title").toString().contains(
        QCoreApplication::translate("MainWindow", "导出统计（已取消）")));
}

void TestWorkspaceEndToEnd::bomWithoutPartNumbersIsRefused()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    CHECKED(clickNamed(QStringLiteral("inputModeLabel1")));
    QQuickItem *result = m_harness.findItem(QStringLiteral("bomResultText"));
    QVERIFY(result);
    const QString path = m_files.filePath(QStringLiteral("no-numbers.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("Designator,Comment,LCSC\nR1,10k,\nR2,4k7,n/a\n") > 0);
    file.close();
    QObject *dialog = m_harness.mainWindowItem()->property("bomFileDialog").value<QObject *>();
    QVERIFY(dialog);
    QVERIFY(dialog->setProperty("selectedFile", QUrl::fromLocalFile(path)));
    QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
    QTRY_COMPARE(textOf(result),
                 QStringLiteral("BOM 文件中没有找到有效的元器件编号: no-numbers.csv"));
    QVERIFY(result->isVisible());
    QCOMPARE(result->property("color").value<QColor>(), QColor(QStringLiteral("#b91c1c")));
    QCOMPARE(list()->componentCount(), 0);
}

void TestWorkspaceEndToEnd::refusedCacheFolderShowsTheDialog_data()
{
    QTest::addColumn<QString>("refused"); // below the test's files
    QTest::addColumn<QString>("reason");  // "*" followed by a text: the reason contains it

    // Refused when it is checked, and refused when the cache is moved there.
    QTest::addRow("a file") << "cache-file"
                            << "缓存路径必须是目录";
    QTest::addRow("below a file") << "cache-file/cache"
                                  << "*cache-file/cache";
}

void TestWorkspaceEndToEnd::refusedCacheFolderShowsTheDialog()
{
    QFETCH(QString, refused);
    QFETCH(QString, reason);

    // A part only the cache holds.
    const QStringList cached = cacheSavedPartCopies(1, 7300000);
    QCOMPARE(cached.size(), 1);
    ExportSettingsViewModel *settings = m_harness.environment().exportSettings();
    const QString inUse = settings->cacheDir();
    QVERIFY(!inUse.isEmpty());
    QCOMPARE(ComponentCacheService::instance()->cacheDirectory(), inUse);
    const QString blocker = m_files.filePath(QStringLiteral("cache-file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = m_files.filePath(refused);
    QQuickWindow *window = open();
    QVERIFY(window);
    QObject *dialog = m_harness.find(QStringLiteral("cacheDirectoryErrorDialog"));
    QVERIFY(dialog);
    QVERIFY(!dialog->property("visible").toBool());

    // Typed into the settings card's field: applied when editing ends.
    CHECKED(typeInto(QStringLiteral("cacheDirInput"), path));
    QTest::keyClick(window, Qt::Key_Return);
    CHECKED(checkCacheDialogShown(path, reason));
    // The field shows the folder in use again; nothing was switched or stored.
    QTRY_COMPARE(textOf(m_harness.findItem(QStringLiteral("cacheDirInput"))), inUse);
    QCOMPARE(settings->cacheDir(), inUse);
    QCOMPARE(ComponentCacheService::instance()->cacheDirectory(), inUse);
    QCOMPARE(ConfigService::instance()->getCacheDir(), inUse);
    QVERIFY(QFileInfo(blocker).isFile());

    // "重新选择" closes the dialog and opens the cache-folder picker again.
    CHECKED(click(m_harness.findItem(QStringLiteral("cacheErrorRetryButton")), false));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QObject *picker = m_harness.mainWindowItem()->property("cacheFolderDialog").value<QObject *>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->property("visible").toBool());
    // The platform's chooser is not driven: it reports the same folder as on acceptance.
    QVERIFY(QMetaObject::invokeMethod(picker, "close"));
    QTRY_VERIFY(!picker->property("visible").toBool());
    QVERIFY(picker->setProperty("selectedFolder", QUrl::fromLocalFile(path)));
    QVERIFY(QMetaObject::invokeMethod(picker, "accepted"));
    CHECKED(checkCacheDialogShown(path, reason));
    // "关闭" only closes it.
    CHECKED(click(m_harness.findItem(QStringLiteral("cacheErrorCloseButton")), false));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(!picker->property("visible").toBool());
    QCOMPARE(settings->cacheDir(), inUse);
    QCOMPARE(ComponentCacheService::instance()->cacheDirectory(), inUse);

    // The folder in use still answers: the cached part completes with the server out of reach.
    setServerReachable(false);
    CHECKED(addByPasting(cached));
    CHECKED(checkTilesComplete(cached, false));
}

void TestWorkspaceEndToEnd::failedFolderOpenShowsTheError()
{
    const QStringList parts = cacheSavedPartCopies(1, 7400000);
    QCOMPARE(parts.size(), 1);
    QQuickWindow *window = open();
    QVERIFY(window);
    CHECKED(addByPasting(parts));
    CHECKED(checkTilesComplete(parts, false));
    CHECKED(chooseKicad());
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString output = root.filePath(QStringLiteral("export"));
    CHECKED(startExportInto(output));
    QTRY_VERIFY_WITH_TIMEOUT(progress()->hasCompletedExport(), 120000);
    QCOMPARE(progress()->successCount(), 1);

    // The export folder is gone and a file stands in its place: opening it fails, and says so.
    QVERIFY(QDir(output).removeRecursively());
    QFile blocker(output);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The export buttons' own dialog (the statistics card has another).
    QQuickItem *openButton = m_harness.findItem(QStringLiteral("openExportFolderButton"));
    QVERIFY(openButton && openButton->parentItem());
    auto *errorDialog =
        openButton->parentItem()->findChild<QObject *>(QStringLiteral("exportErrorDialog"));
    QVERIFY(errorDialog);
    QVERIFY(!errorDialog->property("visible").toBool());
    CHECKED(click(openButton));
    QTRY_VERIFY(errorDialog->property("visible").toBool());
    QCOMPARE(errorDialog->property("title").toString(), QStringLiteral("错误"));
    auto *message = errorDialog->property("contentItem").value<QQuickItem *>();
    QVERIFY(message);
    QTRY_VERIFY(message->isVisible() && message->opacity() > 0.99);
    QCOMPARE(textOf(message), QStringLiteral("打开导出目录失败，请检查导出路径是否存在。"));
    QVERIFY(QFileInfo(output).isFile());

    // Its OK button closes it.
    auto *buttons = errorDialog->property("footer").value<QQuickItem *>();
    QVERIFY(buttons);
    QList<QQuickItem *> pending{buttons};
    QQuickItem *ok = nullptr;
    while (!pending.isEmpty() && !ok) {
        QQuickItem *item = pending.takeFirst();
        if (item->inherits("QQuickAbstractButton"))
            ok = item;
        pending += item->childItems();
    }
    CHECKED(click(ok, false));
    QTRY_VERIFY(!errorDialog->property("visible").toBool());

    // The statistics card's button says the same.
    QQuickItem *stats = m_harness.findItem(QStringLiteral("exportStatisticsCard"));
    QVERIFY(stats);
    auto *statsDialog = stats->findChild<QObject *>(QStringLiteral("exportErrorDialog"));
    QVERIFY(statsDialog && statsDialog != errorDialog);
    CHECKED(click(itemNamed(stats, QStringLiteral("openOutputFolderButton"))));
    QTRY_VERIFY(statsDialog->property("visible").toBool());
    auto *statsMessage = statsDialog->property("contentItem").value<QQuickItem *>();
    QVERIFY(statsMessage);
    QCOMPARE(textOf(statsMessage), textOf(message));
    QVERIFY(QMetaObject::invokeMethod(statsDialog, "accept"));
    QTRY_VERIFY(!statsDialog->property("visible").toBool());
}

void TestWorkspaceEndToEnd::exportOfHundredCachedPartsKeepsDrawing()
{
    const QStringList parts = cacheSavedPartCopies(100, 7200000);
    QCOMPARE(parts.size(), 100);
    QQuickWindow *window = open();
    QVERIFY(window);
    CHECKED(addByPasting(parts));
    for (const QString &part : parts) {
        QTRY_VERIFY2_WITH_TIMEOUT(list()->findItem(part)->isValid(), qPrintable(part), 60000);
    }
    ExportSettingsViewModel *settings = m_harness.environment().exportSettings();
    settings->setExportPreviewImages(false);
    settings->setExportDatasheet(false);
    const auto restore = qScopeGuard([settings] {
        settings->setExportPreviewImages(true);
        settings->setExportDatasheet(true);
    });
    CHECKED(chooseKicad());
    QTemporaryDir output;
    QVERIFY(output.isValid());

    // A 10 ms timer on the GUI thread and the frames the window swaps while the export runs.
    CHECKED(typeInto(QStringLiteral("outputPathInput"), output.path()));
    QQuickItem *start = m_harness.findItem(QStringLiteral("startExportButton"));
    QVERIFY(start);
    // The button takes the click only once the window has seen every part validated.
    QTRY_VERIFY_WITH_TIMEOUT(start->isVisible() && start->isEnabled(), 30000);
    CHECKED(scrollIntoView(start));
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestWait = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longestWait = qMax(longestWait, now - last);
        last = now;
    });
    int frames = 0;
    connect(
        window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; }, Qt::DirectConnection);
    // The frames swapped up to the moment the run reports its end.
    int framesAtCompletion = -1;
    connect(progress(), &ExportProgressViewModel::hasCompletedExportChanged, this,
            [this, &frames, &framesAtCompletion] {
                if (progress()->hasCompletedExport() && framesAtCompletion < 0)
                    framesAtCompletion = frames;
            });

    clock.start();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(start));
    const qint64 startHandling = clock.elapsed();
    last = clock.elapsed();
    const int framesAtStart = frames;
    ticker.start();
    QTRY_VERIFY_WITH_TIMEOUT(progress()->hasCompletedExport(), 180000);
    QVERIFY(framesAtCompletion >= 0);
    // The window keeps drawing through the run and shows the finished results afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(resultRowFor(parts.first()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(frames > framesAtCompletion, 10000);
    ticker.stop();

    QCOMPARE(progress()->successCount(), parts.size());
    QCOMPARE(progress()->failureCount(), 0);
    // Wall-clock figures vary with the machine and are logged only; bench_WorkspaceExport
    // measures them against their bound.
    qInfo("Export of %d cached parts: the start held the GUI thread for %lld ms, the run for "
          "at most %lld ms; %d frames during the run, %d after it",
          int(parts.size()), startHandling, longestWait, framesAtCompletion - framesAtStart,
          frames - framesAtCompletion);
    QVERIFY2(framesAtCompletion - framesAtStart >= 1,
             qPrintable(QString::number(framesAtCompletion - framesAtStart)));
    // Copies of one saved answer share their symbol and footprint names, so the library holds
    // one of each per saved answer (16 of them).
    QString log;
    QVERIFY2(kicadLibrarySvgCount(output.path(), settings->libName(), &log) >= 32, qPrintable(log));
}

CORVANE_TEST_MAIN(TestWorkspaceEndToEnd)
#include "tst_WorkspaceEndToEnd.moc"
