#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "services/export/LibraryLock.h"
#include "services/export/ParallelExportService.h"
#include "viewmodels/ComponentListItemData.h"
#include "viewmodels/ComponentListViewModel.h"
#include "viewmodels/ExportProgressViewModel.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"
#include "viewmodels/ThemeSettingsViewModel.h"

#include "support/LoopbackHttpsServer.h"
#include "support/ServiceTestData.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"
#include "support/WindowTestHarness.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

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
    void tilesKeepTheirContent_data();
    void tilesKeepTheirContent();
    void dialogs_data();
    void dialogs();
    void workspace_data();
    void workspace();
    void refusedExport_data();
    void refusedExport();
    void failedResultRows_data();
    void failedResultRows();
    void inputStatusLines_data();
    void inputStatusLines();
    void stoppedExportAndAltiumModes_data();
    void stoppedExportAndAltiumModes();
    void duplicateLineReadsOnItsBackground_data();
    void duplicateLineReadsOnItsBackground();

private:
    QQuickWindow *openAt(const QString &language, bool dark, const QSize &size);
    QImage settledPicture(QQuickWindow *window);
    void savePicture(const QImage &picture, const QString &name);
    QImage cardPicture(QQuickItem *card);
    bool runExportWithFailure();
    void scrollWorkspaceTo(const QString &objectName);

    WindowTestHarness m_harness;
    QDir m_pictures;
    QTemporaryDir m_output;
};

namespace {

// Rows of the window in each language and theme at each of `sizes`.
void addLookRows(const QList<QSize> &sizes)
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
        for (const bool dark : {false, true}) {
            for (const QSize &size : sizes) {
                QTest::addRow("%s-%s-%dx%d", qPrintable(language), dark ? "dark" : "light",
                              size.width(), size.height())
                    << language << dark << size;
            }
        }
    }
}

// Where the text of an item is drawn, in window coordinates. A text is laid out inside its
// paddings and aligned there.
QRectF drawnTextRect(QQuickItem *item)
{
    qreal width = item->width();
    qreal height = item->height();
    qreal x = 0;
    qreal y = 0;
    if (item->inherits("QQuickText")) {
        const qreal left = item->property("leftPadding").toReal();
        const qreal top = item->property("topPadding").toReal();
        const qreal innerWidth = width - left - item->property("rightPadding").toReal();
        const qreal innerHeight = height - top - item->property("bottomPadding").toReal();
        // A text that is not clipped draws all of its content, also beyond its own box.
        qreal contentWidth = item->property("contentWidth").toReal();
        if (item->clip())
            contentWidth = qMin(contentWidth, innerWidth);
        const qreal contentHeight = item->property("contentHeight").toReal();
        const int horizontal = item->property("effectiveHorizontalAlignment").toInt();
        const int vertical = item->property("verticalAlignment").toInt();
        x = left;
        y = top;
        if (horizontal == Qt::AlignRight)
            x += innerWidth - contentWidth;
        else if (horizontal == Qt::AlignHCenter)
            x += (innerWidth - contentWidth) / 2;
        if (vertical == Qt::AlignBottom)
            y += innerHeight - contentHeight;
        else if (vertical == Qt::AlignVCenter)
            y += (innerHeight - contentHeight) / 2;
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

// The opacity an item is drawn with, its ancestors' included; 0 when one of them is hidden.
qreal drawnOpacity(QQuickItem *item)
{
    qreal opacity = 1;
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (!up->isVisible())
            return 0;
        opacity *= up->opacity();
    }
    return opacity;
}

// Whether the item or one of its ancestors is disabled: a disabled control's label may be
// faint (WCAG leaves inactive controls out).
bool isDisabled(QQuickItem *item)
{
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (!up->isEnabled())
            return true;
    }
    return false;
}

// The part of `rect` the item really shows: scrolled-away parts of scroll views are left out;
// an empty rectangle when nothing is shown.
QRectF shownPart(QQuickItem *item, QRectF rect)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->clip())
            continue;
        rect = rect.intersected(up->mapRectToScene(QRectF(0, 0, up->width(), up->height())));
    }
    return rect;
}

// WCAG 2 relative luminance and contrast of opaque colours.
qreal luminance(QColor colour)
{
    const auto channel = [](qreal v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    colour = colour.toRgb();
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of a 3-pixel ring around the rectangle have: what a label or a
// picture is drawn on (inside, a large bold label may cover most of its own box).
QColor backgroundOf(const QImage &picture, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect outer = rect.adjusted(-3, -3, 3, 3).intersected(picture.rect());
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (!rect.contains(x, y))
                ++counts[picture.pixel(x, y) | 0xff000000u];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// The pixel of the rectangle that stands out most from its background: the ink of a picture.
QColor inkOf(const QImage &picture, const QRect &rect, const QColor &background)
{
    QColor ink = background;
    qreal best = 1;
    const QRect inside = rect.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = QColor::fromRgb(picture.pixel(x, y) | 0xff000000u);
            const qreal ratio = contrast(pixel, background);
            if (ratio > best) {
                best = ratio;
                ink = pixel;
            }
        }
    }
    return ink;
}

// Whether a short text is a colour pictograph (an emoji), drawn in its own colours whatever
// the text's colour.
bool isPictograph(const QString &text)
{
    const QList<uint> codes = text.trimmed().toUcs4();
    if (codes.isEmpty() || codes.size() > 3)
        return false;
    return std::all_of(codes.cbegin(), codes.cend(), [](uint code) {
        return code >= 0x1F000 || (code >= 0x2600 && code <= 0x27BF) || code == 0xFE0F;
    });
}

// A colour drawn with an opacity over a background, as the picture shows it.
QColor over(const QColor &colour, qreal opacity, const QColor &background)
{
    const qreal a = colour.alphaF() * opacity;
    return QColor::fromRgbF(colour.redF() * a + background.redF() * (1 - a),
                            colour.greenF() * a + background.greenF() * (1 - a),
                            colour.blueF() * a + background.blueF() * (1 - a));
}

// The labels and pictures below `root` that do not reach WCAG AA against what is under them
// in the picture: 4.5:1 for text (3:1 for large text: 24 px, or 18.66 px bold), 3:1 for a
// picture of an icon. A label's colour is its own (blended with its opacity), its background
// the colour most of the pixels under it have; a picture's ink is its pixel that stands out
// most. Disabled controls, and texts scrolled out of view or too small to measure, are left
// out.
QStringList contrastFaults(QQuickWindow *window, QQuickItem *root, const QImage &picture)
{
    QStringList faults;
    const qreal scale = picture.width() / qreal(window->width());
    const auto pixels = [scale](const QRectF &rect) {
        return QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale,
                      rect.height() * scale)
            .toAlignedRect();
    };
    const auto below = [root](QQuickItem *item) {
        for (QQuickItem *up = item; up; up = up->parentItem()) {
            if (up == root)
                return true;
        }
        return false;
    };
    for (QQuickItem *text : visibleTextItems(window)) {
        if (!below(text) || shownText(text).trimmed().isEmpty() || isDisabled(text))
            continue;
        const qreal opacity = drawnOpacity(text);
        if (opacity < 0.05)
            continue;
        const QRectF shown = shownPart(text, drawnTextRect(text));
        if (shown.width() < 4 || shown.height() < 4)
            continue;
        const QRect area = pixels(shown);
        const QColor background = backgroundOf(picture, area);
        if (isPictograph(shownText(text))) {
            // A colour pictograph (an emoji) draws in its own colours: a picture, 3:1.
            const QColor drawn = inkOf(picture, area, background);
            const qreal ratio = contrast(drawn, background);
            if (ratio + 0.005 < 3.0) {
                faults << QStringLiteral("contrast %1:1 (needs 3) of the pictograph %2 on %3: %4")
                              .arg(ratio, 0, 'f', 2)
                              .arg(drawn.name(), background.name(), describe(text));
            }
            continue;
        }
        const QColor ink = over(text->property("color").value<QColor>(), opacity, background);
        const QFont font = text->property("font").value<QFont>();
        const int size = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 4 / 3);
        const bool large = size >= 24 || (size >= 19 && font.bold());
        const qreal needed = large ? 3.0 : 4.5;
        const qreal ratio = contrast(ink, background);
        if (ratio + 0.005 < needed) {
            faults << QStringLiteral("contrast %1:1 (needs %2) of %3 on %4: %5")
                          .arg(ratio, 0, 'f', 2)
                          .arg(needed)
                          .arg(ink.name(), background.name(), describe(text));
        }
    }
    // The icons: every item that shows a named picture.
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || item->opacity() <= 0)
            continue;
        pending.append(item->childItems());
        if (item->property("iconName").toString().isEmpty() || !item->metaObject()->className() ||
            item->property("tinted").isNull())
            continue;
        if (isDisabled(item) || drawnOpacity(item) < 0.05)
            continue;
        const QRectF shown =
            shownPart(item, item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        if (shown.width() < 4 || shown.height() < 4)
            continue;
        const QRect area = pixels(shown);
        const QColor background = backgroundOf(picture, area);
        const QColor ink = inkOf(picture, area, background);
        const qreal ratio = contrast(ink, background);
        if (ratio + 0.005 < 3.0) {
            faults << QStringLiteral("contrast %1:1 (needs 3) of the picture \"%2\" (%3 on %4)")
                          .arg(ratio, 0, 'f', 2)
                          .arg(item->property("iconName").toString(), ink.name(),
                               background.name());
        }
    }
    return faults;
}

// Whatever a tile of the component list draws outside itself, and part numbers it cuts.
QStringList tileFaults(QQuickWindow *window)
{
    QStringList faults;
    const QList<QQuickItem *> tiles =
        itemsNamed(window->contentItem(), QStringLiteral("componentListItem"));
    int checked = 0;
    for (QQuickItem *tile : tiles) {
        if (drawnOpacity(tile) < 0.05)
            continue;
        const QRectF tileRect = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
        if (shownPart(tile, tileRect).isEmpty())
            continue; // scrolled out of the list
        ++checked;
        const QString part = tile->property("componentId").toString();
        QList<QQuickItem *> pending = tile->childItems();
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item->isVisible() || item->opacity() <= 0 || item->width() <= 0 ||
                item->height() <= 0)
                continue;
            pending.append(item->childItems());
            const bool isText = item->inherits("QQuickText");
            const bool isPicture = item->inherits("QQuickImage") || item->inherits("QQuickShape") ||
                                   item->inherits("QQuickAbstractButton") ||
                                   item->objectName() == QLatin1String("previewBackground");
            if (!isText && !isPicture)
                continue;
            if (isText && shownText(item).isEmpty())
                continue;
            const QRectF rect =
                (isText ? drawnTextRect(item)
                        : item->mapRectToScene(QRectF(0, 0, item->width(), item->height())))
                    .adjusted(0.5, 0.5, -0.5, -0.5);
            if (!tileRect.contains(rect)) {
                faults << QStringLiteral("outside the tile of %1: %2 at %3,%4 %5x%6 (tile %7x%8)")
                              .arg(part, describe(item))
                              .arg(rect.x() - tileRect.x())
                              .arg(rect.y() - tileRect.y())
                              .arg(rect.width())
                              .arg(rect.height())
                              .arg(tileRect.width())
                              .arg(tileRect.height());
            }
        }
        QQuickItem *id = itemNamed(tile, QStringLiteral("componentIdText"));
        if (id && id->property("truncated").toBool())
            faults << QStringLiteral("part number cut in its tile: %1").arg(part);
    }
    if (checked == 0)
        faults << QStringLiteral("no tile shown");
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

// The share of the pixels of two grabs of one window that differ.
static double changedShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return 1.0;
    if (a.depth() != 32)
        return changedShare(a.convertToFormat(QImage::Format_ARGB32),
                            b.convertToFormat(QImage::Format_ARGB32));
    qint64 changed = 0;
    const int width = a.width();
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        if (std::equal(lineA, lineA + width, lineB))
            continue;
        for (int x = 0; x < width; ++x)
            changed += lineA[x] != lineB[x] ? 1 : 0;
    }
    return double(changed) / (double(width) * a.height());
}

// The window's picture once three grabs, a few frames apart, show the same window: the entry,
// layout and theme animations are over (none lasts a second). What may still move then runs as
// long as its state lasts (the spinner of a validating tile, the shine of the chosen option of a
// dialog, the glow of a card), so grabs that differ in under two percent of the window count as
// the same, and after four seconds the last grab is taken as it is.
QImage TestWindowScreenshots::settledPicture(QQuickWindow *window)
{
    // No pulsing hints and no blinking text cursor in the pictures.
    QMetaObject::invokeMethod(m_harness.environment().componentList(), "dismissAttentionHints");
    if (QQuickItem *main = m_harness.mainWindowItem())
        main->forceActiveFocus();
    QImage previous = window->grabWindow();
    int sameInARow = 0;
    for (int attempt = 0; attempt < 25 && sameInARow < 2; ++attempt) {
        QTest::qWait(150);
        const QImage current = window->grabWindow();
        sameInARow = changedShare(current, previous) < 0.02 ? sameInARow + 1 : 0;
        previous = current;
    }
    if (sameInARow < 2)
        qWarning() << "The window kept changing; the last picture is taken as it is.";
    return previous;
}

// The picture of one card as the window draws it, wherever the workspace is scrolled.
QImage TestWindowScreenshots::cardPicture(QQuickItem *card)
{
    const QSharedPointer<QQuickItemGrabResult> grab = card->grabToImage();
    if (!grab)
        return QImage();
    bool ready = false;
    connect(grab.data(), &QQuickItemGrabResult::ready, this, [&ready] { ready = true; });
    if (!QTest::qWaitFor([&ready] { return ready; }, 30000))
        return QImage();
    return grab->image();
}

void TestWindowScreenshots::savePicture(const QImage &picture, const QString &name)
{
    const QString path = m_pictures.filePath(name + QStringLiteral(".png"));
    QVERIFY2(picture.save(path), qPrintable(path));
    qInfo().noquote() << "Saved" << path;
}

void TestWindowScreenshots::window_data()
{
    addLookRows({QSize(740, 620), QSize(1600, 1000)});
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
    QStringList faults = textFaults(window, window->contentItem());
    faults << contrastFaults(window, window->contentItem(), picture);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowScreenshots::tilesKeepTheirContent_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    for (const QSize size :
         {QSize(740, 620), QSize(740, 699), QSize(1000, 640), QSize(1600, 1000)}) {
        for (const bool dark : {false, true}) {
            QTest::addRow("%s-%dx%d", dark ? "dark" : "light", size.width(), size.height())
                << dark << size;
        }
    }
}

void TestWindowScreenshots::tilesKeepTheirContent()
{
    QFETCH(bool, dark);
    QFETCH(QSize, size);
    QQuickWindow *window = openAt(QStringLiteral("en"), dark, size);
    QVERIFY(window);
    // The tiles in view: the workspace scrolled to the list.
    scrollWorkspaceTo(QStringLiteral("componentGrid"));
    const QImage picture = settledPicture(window);
    savePicture(picture,
                QStringLiteral("tiles-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    QStringList faults = tileFaults(window);
    // The whole text of a cut status line is in its tool tip.
    for (QQuickItem *line : itemsNamed(window->contentItem(), QStringLiteral("statusText"))) {
        if (line->isVisible() && line->property("wholeText").toString() != shownText(line))
            faults << QStringLiteral("tool tip differs from the line: %1").arg(describe(line));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowScreenshots::dialogs_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");

    for (const QString &dialog :
         {QStringLiteral("exitOptionDialog"), QStringLiteral("updateDialog"),
          QStringLiteral("cacheDirectoryErrorDialog"), QStringLiteral("closeConfirmDialog"),
          QStringLiteral("descriptionEditDialog")}) {
        for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
            for (const bool dark : {false, true}) {
                QTest::addRow("%s-%s-%s", qPrintable(dialog), qPrintable(language),
                              dark ? "dark" : "light")
                    << dialog << language << dark;
            }
        }
    }
}

void TestWindowScreenshots::dialogs()
{
    QFETCH(QString, dialog);
    QFETCH(QString, language);
    QFETCH(bool, dark);

    QQuickWindow *window = openAt(language, dark, QSize(1000, 720));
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
    QStringList faults = textFaults(window, item);
    faults << contrastFaults(window, item, picture);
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
        // Clicked once the card's layout shows the button inside the window.
        const auto centreOf = [failedFilter] {
            return failedFilter->mapToScene(
                QPointF(failedFilter->width() / 2, failedFilter->height() / 2));
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            failedFilter->isVisible() && failedFilter->width() > 0 &&
                QRectF(QPointF(0, 0), QSizeF(window->size())).contains(centreOf()),
            10000);
        const QPointF centre = centreOf();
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
    QStringList faults = textFaults(window, checkedRoot);
    faults << contrastFaults(window, checkedRoot, picture);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowScreenshots::refusedExport_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    QTest::addRow("zh_CN-light-740x620") << "zh_CN" << false << QSize(740, 620);
    QTest::addRow("en-dark-740x620") << "en" << true << QSize(740, 620);
    QTest::addRow("zh_CN-dark-1600x1000") << "zh_CN" << true << QSize(1600, 1000);
    QTest::addRow("en-light-1600x1000") << "en" << false << QSize(1600, 1000);
}

void TestWindowScreenshots::refusedExport()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(QSize, size);

    QQuickWindow *window = openAt(language, dark, size);
    QVERIFY(window);
    // Another conversion writes the library: the run is refused before it writes anything.
    LibraryLock other;
    QString error;
    QVERIFY2(other.acquire(m_output.path(), QStringLiteral("locked"), &error), qPrintable(error));
    ExportProgressViewModel *progress = m_harness.environment().exportProgress();
    progress->startExport({kValidPart}, m_output.path(), QStringLiteral("locked"), true, true,
                          false, 0, 0, false, false, true, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isExporting(), 60000);
    other.release();
    QVERIFY(!progress->failureReason().isEmpty());
    QCOMPARE(progress->resultsList().size(), 0);

    // The reason pops up where the user is...
    QObject *popup = m_harness.find(QStringLiteral("exportFailedDialog"));
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    QVERIFY(content && content->parentItem());
    QQuickItem *dialog = content->parentItem(); // title, reason and button
    QQuickItem *reason = m_harness.findItem(QStringLiteral("exportFailedDialogReason"));
    QVERIFY(reason);
    QCOMPARE(shownText(reason), progress->failureReason());
    QImage picture = settledPicture(window);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    savePicture(picture, QStringLiteral("refused-dialog-%1").arg(tag));
    QStringList faults = textFaults(window, dialog);
    faults << contrastFaults(window, dialog, picture);

    // ...and stays on the progress card once the dialog is closed; Start is offered again.
    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    QTRY_VERIFY(!popup->property("visible").toBool());
    QQuickItem *card = m_harness.findItem(QStringLiteral("exportProgressCard"));
    QVERIFY(card);
    QVERIFY(card->isVisible());
    QQuickItem *box = m_harness.findItem(QStringLiteral("exportFailureBox"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(shownText(m_harness.findItem(QStringLiteral("exportFailureReason"))),
             progress->failureReason());
    const QString start = size.width() < 900 ? QStringLiteral("startExportButton")
                                             : QStringLiteral("sidebarStartExportButton");
    QQuickItem *startButton = m_harness.findItem(start);
    QVERIFY(startButton);
    QTRY_VERIFY(startButton->isEnabled());
    scrollWorkspaceTo(QStringLiteral("exportProgressCard"));
    picture = settledPicture(window);
    savePicture(picture, QStringLiteral("refused-card-%1").arg(tag));
    faults << textFaults(window, card);
    faults << contrastFaults(window, card, picture);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowScreenshots::failedResultRows_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    QTest::addRow("en-light-740x620") << "en" << false << QSize(740, 620);
    QTest::addRow("zh_CN-dark-740x620") << "zh_CN" << true << QSize(740, 620);
    QTest::addRow("en-dark-1600x1000") << "en" << true << QSize(1600, 1000);
}

void TestWindowScreenshots::failedResultRows()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(QSize, size);
    QVERIFY(runExportWithFailure());
    QQuickWindow *window = openAt(language, dark, size);
    QVERIFY(window);
    scrollWorkspaceTo(QStringLiteral("exportResultsCard"));
    const QImage picture = settledPicture(window);
    savePicture(picture,
                QStringLiteral("results-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

    // Every part number whole (else in its tool tip), and every reason broken between words.
    QStringList faults;
    int failedRows = 0;
    for (QQuickItem *id : itemsNamed(window->contentItem(), QStringLiteral("resultComponentId"))) {
        if (!id->isVisible())
            continue;
        if (id->property("truncated").toBool())
            faults << QStringLiteral("part number cut: %1").arg(describe(id));
        if (id->property("wholeText").toString() != id->property("text").toString())
            faults << QStringLiteral("tool tip differs from the part number: %1").arg(describe(id));
    }
    for (QQuickItem *message : itemsNamed(window->contentItem(), QStringLiteral("resultMessage"))) {
        if (!message->isVisible())
            continue;
        ++failedRows;
        const QFontMetricsF metrics(message->property("font").value<QFont>());
        const QStringList words = shownText(message).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            // A word of Latin letters must fit the line; Chinese text breaks anywhere.
            if (word.size() > 1 && word.at(0).unicode() < 0x2e80 &&
                metrics.horizontalAdvance(word) > message->width() + 0.5)
                faults << QStringLiteral("\"%1\" broken inside: %2").arg(word, describe(message));
        }
    }
    QCOMPARE(failedRows, 1);
    QQuickItem *card = m_harness.findItem(QStringLiteral("exportResultsCard"));
    QVERIFY(card);
    faults << textFaults(window, card);
    for (const QString &name :
         {QStringLiteral("resultComponentId"), QStringLiteral("resultMessage")}) {
        for (QQuickItem *text : itemsNamed(card, name))
            faults << contrastFaults(window, text, picture);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowScreenshots::inputStatusLines_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    for (const QString &language : {QStringLiteral("zh_CN"), QStringLiteral("en")}) {
        for (const bool dark : {false, true}) {
            QTest::addRow("%s-%s", qPrintable(language), dark ? "dark" : "light")
                << language << dark;
        }
    }
}

void TestWindowScreenshots::inputStatusLines()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QQuickWindow *window = openAt(language, dark, QSize(740, 620));
    QVERIFY(window);
    QQuickItem *main = m_harness.mainWindowItem();
    QVERIFY(main);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QStringList faults;

    // Pasted parts that are all in the list already: "Added 0, skipped 2".
    main->setProperty("inputMode", 0);
    QGuiApplication::clipboard()->setText(kValidPart + QLatin1Char(' ') + kMissingPart);
    QVERIFY(
        QMetaObject::invokeMethod(m_harness.environment().componentList(), "pasteFromClipboard"));
    QQuickItem *feedback = m_harness.findItem(QStringLiteral("componentInputFeedback"));
    QVERIFY(feedback);
    QTRY_VERIFY(feedback->isVisible());
    scrollWorkspaceTo(QStringLiteral("componentInputFeedback"));
    QImage picture = settledPicture(window);
    savePicture(picture, QStringLiteral("paste-%1").arg(tag));
    faults << contrastFaults(window, feedback, picture);

    // A BOM of the same parts: "BOM file imported: 0 components added, 2 skipped".
    QTemporaryDir folder;
    const QString bom = folder.filePath(QStringLiteral("parts.csv"));
    QFile file(bom);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("LCSC Part\n%1\n%2\n").arg(kValidPart, kMissingPart).toUtf8());
    file.close();
    main->setProperty("inputMode", 1);
    m_harness.environment().componentList()->selectBomFile(bom);
    QQuickItem *result = m_harness.findItem(QStringLiteral("bomResultText"));
    QVERIFY(result);
    // In the window's language.
    QTRY_VERIFY(shownText(result).startsWith(language == QLatin1String("en")
                                                 ? QStringLiteral("BOM file imported")
                                                 : QStringLiteral("BOM 文件已导入")));
    scrollWorkspaceTo(QStringLiteral("bomResultText"));
    picture = settledPicture(window);
    savePicture(picture, QStringLiteral("bom-%1").arg(tag));
    faults << contrastFaults(window, result, picture);

    // A file without part numbers is refused: the zone turns red, not green.
    const QString empty = folder.filePath(QStringLiteral("empty.csv"));
    QFile emptyFile(empty);
    QVERIFY(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.write("Designator,Value\nR1,10k\n");
    emptyFile.close();
    m_harness.environment().componentList()->selectBomFile(empty);
    QTRY_VERIFY(m_harness.environment().componentList()->bomFailed());
    QQuickItem *zone = m_harness.findItem(QStringLiteral("bomZone"));
    QVERIFY(zone);
    QTRY_COMPARE(zone->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(QStringLiteral("#dc2626")));
    scrollWorkspaceTo(QStringLiteral("bomZone"));
    picture = settledPicture(window);
    savePicture(picture, QStringLiteral("bom-refused-%1").arg(tag));
    faults << contrastFaults(window, result, picture);
    main->setProperty("inputMode", 0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowScreenshots::duplicateLineReadsOnItsBackground_data()
{
    addLookRows({QSize(740, 620), QSize(1280, 850)});
}

// The red "already in the list" line reaches 4.5:1, measured from the picture alone: the ink
// is the pixel of the line that stands out most, the background the colour around the line.
void TestWindowScreenshots::duplicateLineReadsOnItsBackground()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(QSize, size);
    QQuickWindow *window = openAt(language, dark, size);
    QVERIFY(window);
    QQuickItem *main = m_harness.mainWindowItem();
    QVERIFY(main);
    main->setProperty("inputMode", 0);
    ComponentListViewModel *list = m_harness.environment().componentList();
    if (list->findItem(kValidPart) == nullptr)
        QVERIFY(QMetaObject::invokeMethod(list, "addComponent", Q_ARG(QString, kValidPart)));
    QVERIFY(QMetaObject::invokeMethod(list, "addComponent", Q_ARG(QString, kValidPart)));
    QTRY_COMPARE(main->property("inputFeedbackKind").toString(), QStringLiteral("duplicate"));
    QQuickItem *feedback = m_harness.findItem(QStringLiteral("componentInputFeedback"));
    QVERIFY(feedback);
    QTRY_VERIFY(feedback->isVisible() && shownText(feedback).contains(kValidPart));
    scrollWorkspaceTo(QStringLiteral("componentInputFeedback"));
    const QImage picture = settledPicture(window);
    savePicture(picture,
                QStringLiteral("duplicate-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

    const qreal scale = picture.width() / qreal(window->width());
    const QRectF shown = shownPart(feedback, drawnTextRect(feedback));
    const QRect area =
        QRectF(shown.x() * scale, shown.y() * scale, shown.width() * scale, shown.height() * scale)
            .toAlignedRect();
    QVERIFY2(area.width() > 20 && area.height() > 6, qPrintable(describe(feedback)));
    const QColor background = backgroundOf(picture, area);
    const QColor ink = inkOf(picture, area, background);
    // Red, not some other ink that happens to lie there.
    QVERIFY2(ink.red() > ink.green() + 40 && ink.red() > ink.blue() + 40, qPrintable(ink.name()));
    const qreal ratio = contrast(ink, background);
    qInfo("%s on %s: %.2f:1", qPrintable(ink.name()), qPrintable(background.name()), ratio);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                          .arg(ink.name(), background.name())
                                          .arg(ratio, 0, 'f', 2)));
    main->setProperty("inputFeedbackKind", QString());
}

void TestWindowScreenshots::stoppedExportAndAltiumModes_data()
{
    inputStatusLines_data();
}

void TestWindowScreenshots::stoppedExportAndAltiumModes()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QQuickWindow *window = openAt(language, dark, QSize(740, 1100));
    QVERIFY(window);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QStringList faults;

    // Altium takes no part into an existing library: append and update are marked unavailable.
    ExportTargetModel *targets = m_harness.environment().targetModel();
    const QVariantList available = targets->availableTargets();
    int altium = -1;
    for (int i = 0; i < available.size() && altium < 0; ++i) {
        if (available.at(i).toMap().value("id").toString() == QLatin1String("altium"))
            altium = i;
    }
    QVERIFY(altium >= 0);
    targets->setCurrentIndex(altium);
    const auto restoreTarget = qScopeGuard([targets] { targets->setCurrentIndex(0); });
    QTRY_VERIFY(m_harness.environment().exportSettings()->requiresFullReplacement());
    QQuickItem *append = m_harness.findItem(QStringLiteral("appendModeRadio"));
    QQuickItem *update = m_harness.findItem(QStringLiteral("updateModeRadio"));
    QVERIFY(append && update);
    QTRY_VERIFY(!append->isEnabled() && !update->isEnabled());
    scrollWorkspaceTo(QStringLiteral("exportModeDescription"));
    QImage picture = settledPicture(window);
    savePicture(picture, QStringLiteral("altium-modes-%1").arg(tag));
    targets->setCurrentIndex(0);

    // A run whose preload waits for a part's data: past a second the status line names the part
    // waited for, under the status.
    ExportProgressViewModel *progress = m_harness.environment().exportProgress();
    progress->startExport({kValidatingPart}, m_output.path(), QStringLiteral("stopped"), true, true,
                          false, 0, 0, false, false, true, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(progress->isExporting(), 10000);
    const QString host = LoopbackHttpsServer::primaryHost();
    const QString waiting =
        QCoreApplication::translate("NetworkMessages", "正在等待 %2 发来元器件 %1 的 CAD 数据")
            .arg(kValidatingPart, host);
    QQuickItem *status = m_harness.findItem(QStringLiteral("exportStatusLabel"));
    QVERIFY(status);
    QTRY_VERIFY_WITH_TIMEOUT(shownText(status).split(u'\n').contains(waiting), 60000);
    QQuickItem *card = m_harness.findItem(QStringLiteral("exportProgressCard"));
    QVERIFY(card);
    settledPicture(window);
    savePicture(cardPicture(card), QStringLiteral("waiting-%1").arg(tag));
    faults << textFaults(window, card);

    // Stopped there: the progress and statistics cards stay and say so, and what the wait left.
    progress->cancelExport();
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isExporting(), 60000);
    QQuickItem *statistics = m_harness.findItem(QStringLiteral("exportStatisticsCard"));
    QVERIFY(statistics);
    QTRY_VERIFY(card->isVisible() && statistics->isVisible());
    const QStringList stopped{
        QCoreApplication::translate("ExportMessages", "导出已取消"),
        QCoreApplication::translate("NetworkMessages",
                                    "已停止等待元器件 %1 的 CAD 数据（来自 %2）：该元器件未转换")
            .arg(kValidatingPart, host)};
    QTRY_COMPARE_WITH_TIMEOUT(shownText(status).split(u'\n'), stopped, 60000);
    settledPicture(window);
    scrollWorkspaceTo(QStringLiteral("exportProgressCard"));
    picture = settledPicture(window);
    savePicture(picture, QStringLiteral("stopped-%1").arg(tag));
    savePicture(cardPicture(card), QStringLiteral("stopped-card-%1").arg(tag));
    scrollWorkspaceTo(QStringLiteral("exportStatisticsCard"));
    picture = settledPicture(window);
    savePicture(picture, QStringLiteral("stopped-statistics-%1").arg(tag));
    faults << textFaults(window, card) << contrastFaults(window, status, picture);
    progress->resetExport();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

CORVANE_TEST_MAIN(TestWindowScreenshots)
#include "tst_WindowScreenshots.moc"
