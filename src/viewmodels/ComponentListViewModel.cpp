/*
 * Runs the component list: it turns typed, pasted or imported part numbers into rows, has the
 * service fetch their data and writes the answers back into the rows. Single parts are requested
 * at once, while batches wait in a queue, are inserted by timer ticks and are then fetched through
 * a window of limited width. The outcome of a waiting row settles its place in the validation
 * cycle and in that window; a completed cycle asks for previews. Counts, row changes and previews
 * are gathered by timers. A part must be counted into the cycle before it is requested.
 */
#include "viewmodels/ComponentListViewModel.h"

#include "core/config/ConfigService.h"
#include "core/i18n/LanguageChangeWatcher.h"
#include "core/network/FetchErrorClassifiers.h"
#include "model/ComponentId.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/ComponentCacheReadCoordinator.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "utils/InvisibleCharacters.h"
#include "utils/TextUtils.h"
#include "utils/UnshownText.h"
#include "viewmodels/ComponentListItemData.h"
#include "viewmodels/ValidationStateManager.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Corvane {

namespace {

// A cleared list frees its rows' previews (several hundred KiB a row) in many small blocks that
// the C library keeps for later use; handing the free pages back lets the window shrink again.
// Runs on the pool: a trim walks the whole heap.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    // The argument 0 asks glibc to keep no extra free space at the top of the heap. With other C
    // libraries the whole function does nothing.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

// Both values together set the pace of an import: up to 50 rows every 50 ms, so the event loop can
// paint and take input between two ticks.
constexpr int kBatchTickMs = 50;
constexpr int kRowsPerBatchTick = 50;
// The number of new parts in one call from which count refreshes are slowed down: 19 parts keep
// the 150 ms timer, 20 switch to the 300 ms one.
constexpr int kLargeBatchSize = 20;
constexpr int kCountUpdateMs = 150;
constexpr int kLargeBatchCountUpdateMs = 300;
// The preview and row-update timers are started when idle and not restarted by later arrivals, so
// a steady stream of answers cannot put a flush off again and again.
constexpr int kPreviewFlushMs = 120;
constexpr int kRowUpdateMs = 100;

// ComponentFilterState::recount compares the phases with literals of its own, so a changed word
// here must be changed there too, or the rows drop out of the counts.
const QString kValidating = QStringLiteral("validating");
const QString kCompleted = QStringLiteral("completed");
const QString kFailed = QStringLiteral("failed");
const QString kFetchingPreview = QStringLiteral("fetching_preview");

// The context here and the one inside QT_TRANSLATE_NOOP must stay the same word: the macro marks
// the text for the catalogue under its context, and the row looks it up later under this one.
const char kTranslationContext[] = "ComponentListViewModel";
const char kNotFoundText[] = QT_TRANSLATE_NOOP("ComponentListViewModel", "元器件不存在（404）");

// The owner is the timer's QObject parent and deletes it, so the pointers kept by the model need
// no delete of their own.
QTimer *makeTimer(QObject *owner, int intervalMs, bool singleShot)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(intervalMs);
    timer->setSingleShot(singleShot);
    return timer;
}

// Null when the application object is not a QGuiApplication, as in a console run or a test on
// QCoreApplication: QGuiApplication::clipboard needs the GUI application to exist. Callers have to
// test the result.
QClipboard *systemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

ComponentListViewModel::ComponentListViewModel(ComponentService *service, QObject *parent)
    : QAbstractListModel(parent)
    , m_componentService(service)
{
    m_validationStateManager = new ValidationStateManager(this);

    // Single shot: the first image or list that arrives starts it, and flushPendingPreviews then
    // takes whatever has gathered by that time.
    m_previewFlushTimer = makeTimer(this, kPreviewFlushMs, true);
    connect(m_previewFlushTimer, &QTimer::timeout, this,
            &ComponentListViewModel::flushPendingPreviews);
    // The one repeating timer here. It ticks while part numbers are queued, and
    // processNextBatchAdd stops it on the first tick that finds the queue empty.
    m_batchTimer = makeTimer(this, kBatchTickMs, false);
    connect(m_batchTimer, &QTimer::timeout, this, &ComponentListViewModel::processNextBatchAdd);
    m_rowUpdateTimer = makeTimer(this, kRowUpdateMs, true);
    connect(m_rowUpdateTimer, &QTimer::timeout, this,
            &ComponentListViewModel::flushPendingRowUpdates);
    m_countUpdateTimer = makeTimer(this, kCountUpdateMs, true);
    connect(m_countUpdateTimer, &QTimer::timeout, this,
            &ComponentListViewModel::onCountUpdateTimeout);
    m_largeBatchTimer = makeTimer(this, kLargeBatchCountUpdateMs, true);
    connect(m_largeBatchTimer, &QTimer::timeout, this,
            &ComponentListViewModel::onLargeBatchTimeout);

    connect(m_validationStateManager, &ValidationStateManager::validationCompleted, this,
            &ComponentListViewModel::onValidationCompleted);
    connect(new LanguageChangeWatcher(this), &LanguageChangeWatcher::languageChanged, this,
            &ComponentListViewModel::retranslateErrorMessages);
    // Without a service the list can still hold, filter and remove rows, but no answers arrive;
    // the other methods test the pointer before they use it for the same reason.
    if (!m_componentService)
        return;
    ComponentService *s = m_componentService;
    connect(s, &ComponentService::componentInfoReady, this,
            &ComponentListViewModel::handleComponentInfoReady);
    connect(s, &ComponentService::cadDataReady, this, &ComponentListViewModel::handleCadDataReady);
    connect(s, &ComponentService::model3DReady, this, &ComponentListViewModel::handleModel3DReady);
    connect(s, &ComponentService::lcscDataUpdated, this,
            &ComponentListViewModel::handleLcscDataUpdated);
    connect(s, &ComponentService::datasheetReady, this,
            &ComponentListViewModel::handleDatasheetReady);
    connect(s, &ComponentService::fetchError, this, &ComponentListViewModel::handleFetchError);
    // The lambda has this as its context object, so the connection ends with the model.
    connect(s, &ComponentService::previewImageReady, this,
            [this](const QString &id, const QImage &image, int index) {
                onPreviewImageReady(id, image, index);
            });
    connect(s, &ComponentService::previewImageFailed, this,
            [this](const QString &id, const QString &error) { onPreviewImageFailed(id, error); });
    connect(
        s, &ComponentService::previewImagesReady, this,
        [this](const QString &id, const QStringList &images) { onPreviewImagesReady(id, images); });
}

// The rows are children of this object and would be deleted by QObject as well. Deleting them here
// is no second deletion, since a deleted child leaves its parent's list, and the containers are
// already empty by then.
ComponentListViewModel::~ComponentListViewModel()
{
    QList<ComponentListItemData *> rows;
    {
        QMutexLocker locker(&m_mutex);
        rows.swap(m_componentList);
        m_componentIdIndex.clear();
    }
    qDeleteAll(rows);
}

// ---- List model ----

int ComponentListViewModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children below its rows, so a valid parent gets 0, as QAbstractItemModel
    // expects of flat models.
    return parent.isValid() ? 0 : rowTotal();
}

QVariant ComponentListViewModel::data(const QModelIndex &index, int role) const
{
    if (role != ItemDataRole || index.column() < 0)
        return QVariant();
    QMutexLocker locker(&m_mutex);
    if (index.row() < 0 || index.row() >= m_componentList.size())
        return QVariant();
    // The delegate receives the row object itself and binds to its properties. Changes inside a
    // row therefore travel by the row's own signals, and the model emits no dataChanged of its own
    // for them.
    return QVariant::fromValue(m_componentList.at(index.row()));
}

QHash<int, QByteArray> ComponentListViewModel::roleNames() const
{
    return {{ItemDataRole, QByteArrayLiteral("itemData")}};
}

int ComponentListViewModel::rowTotal() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_componentList.size());
}

bool ComponentListViewModel::everyRowValid() const
{
    QMutexLocker locker(&m_mutex);
    // The test for an empty list is needed because std::all_of is true for an empty range, which
    // would make a list without rows count as valid.
    return !m_componentList.isEmpty() &&
           std::all_of(m_componentList.cbegin(), m_componentList.cend(),
                       [](const ComponentListItemData *row) { return row && row->isValid(); });
}

// Looks the row up through the index map, with -1 for an unknown part. The pointer stays owned by
// the model and is valid until the row is removed or the list cleared, so code that keeps it
// across event loop turns holds a QPointer instead.
ComponentListItemData *ComponentListViewModel::findItem(const QString &componentId) const
{
    QMutexLocker locker(&m_mutex);
    const int row = m_componentIdIndex.value(componentId, -1);
    return row >= 0 && row < m_componentList.size() ? m_componentList.at(row) : nullptr;
}

bool ComponentListViewModel::containsComponent(const QString &componentId) const
{
    QMutexLocker locker(&m_mutex);
    return m_componentIdIndex.contains(componentId);
}

QStringList ComponentListViewModel::extractComponentIds(const QString &text) const
{
    return m_componentService ? m_componentService->extractComponentIds(text) : QStringList();
}

// ---- Adding, removing, clearing ----

void ComponentListViewModel::addComponent(const QString &componentId)
{
    // Adds one part: its row is inserted first, then counted into the cycle, then requested,
    // because the answer looks the row up by its part number. Text that is no part number is
    // searched for part numbers and handed to the batch path if it holds some.
    dismissAttentionHints();
    // Closes the window mode of an earlier import, so later outcomes also refresh the counts and
    // look for rows that still wait.
    m_batchFetchWindow = false;
    const QString trimmed = componentId.trimmed();
    // Blanks and invisible characters alone are no text at all.
    if (withoutInvisibleCharacters(trimmed).trimmed().isEmpty()) {
        qWarning() << "Component ID is empty";
        return;
    }
    const QString id = componentIdOfText(componentId);
    if (id.isEmpty()) {
        qWarning() << "Invalid component ID format:" << trimmed.toUpper();
        const QStringList extracted = extractComponentIds(trimmed);
        if (!extracted.isEmpty()) {
            addComponentsBatch(extracted);
            return;
        }
        qWarning() << "Failed to extract component ID from text:" << trimmed;
        // Shown with its invisible characters written out ("C0805<U+3164>"): what looks like a
        // part number shows why it is none.
        emit componentAdded(writeOutInvisibleCharacters(trimmed), false,
                            CORVANE_FOR_LOG(QStringLiteral("Invalid LCSC component ID format")));
        return;
    }
    // A number may be waiting in the batch queue without a row yet. Without the second test it
    // would get a row now and another one when its tick comes.
    if (containsComponent(id) || m_pendingBatchIds.contains(id)) {
        qWarning() << "Component already exists:" << id;
        emit componentAdded(id, false,
                            CORVANE_FOR_DATA(QStringLiteral("Component already exists")));
        return;
    }

    auto *row = new ComponentListItemData(id, this);
    // Fetching and not valid is the mark of a row that waits for its outcome;
    // startQueuedValidationFetches and refreshComponentInfo recognise it by these two flags.
    row->setFetching(true);
    row->setValid(false);
    row->setValidationPhase(kValidating);
    const int n = rowTotal();
    // The new row goes behind the last one, so first and last are both the old count: with 4 rows
    // present, the range is 4 to 4.
    beginInsertRows(QModelIndex(), n, n);
    {
        // The lock covers the containers and is released before endInsertRows, whose listeners
        // call rowCount and data, and those take the same mutex.
        QMutexLocker locker(&m_mutex);
        m_componentList.append(row);
        m_componentIdIndex.insert(id, int(m_componentList.size()) - 1);
    }
    endInsertRows();

    // Counted before the request: the service answers a part it already holds inside the call.
    m_validationStateManager->addPending(1);
    if (m_componentService)
        m_componentService->fetchComponentData(id, false);
    scheduleCountUpdate();
    emit componentAdded(id, true, CORVANE_FOR_DATA(QStringLiteral("Component added")));
}

// Removes one row and takes the part out of the places that may still wait for it: the service's
// request, the fetch queue or window, and either the undrained batch or the running cycle.
void ComponentListViewModel::removeComponent(int index)
{
    dismissAttentionHints();
    const int n = rowTotal();
    if (index < 0 || index >= n)
        return;
    // The last row goes through the full clear, which also drops queued part numbers and the
    // service's cache; listeners then get listCleared, not componentRemoved.
    if (n == 1) {
        clearComponentList();
        return;
    }

    ComponentListItemData *row = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        row = m_componentList.at(index);
    }
    // A copy of the part number, needed after the row is deleted, for the index and for the signal
    // at the end.
    const QString id = row->componentId();
    if (m_componentService)
        m_componentService->cancelRequest(id);
    const bool wasInFlight = m_validationFetchQueue.cancel(id);
    // A row is counted either in the undrained batch or in the cycle, never in both. With 120
    // parts queued and one of the first 50 rows removed before the drain, the cycle starts with
    // 119.
    if (m_uncountedBatchIds.remove(id)) {
        // Not in the cycle yet: the drained batch must not count it either, or the cycle
        // would wait for it for ever.
        if (m_pendingBatchTotal > 0)
            --m_pendingBatchTotal;
    } else if (row->isFetching()) {
        // A row that has already had its outcome is not taken off the cycle; one that still waits
        // is, since its cancelled request will not settle it.
        m_validationStateManager->cancel(1);
    }

    beginRemoveRows(QModelIndex(), index, index);
    {
        QMutexLocker locker(&m_mutex);
        m_componentList.removeAt(index);
        m_componentIdIndex.remove(id);
    }
    delete row;
    endRemoveRows();

    // The rows behind the removed one moved up by one place, so their stored positions are one too
    // high: with row 1 of 0 to 3 removed, rows 2 and 3 are now 1 and 2.
    rebuildIndex();
    // The removed row's place in the fetch window goes to the next queued part: its own
    // outcome will never come to free it.
    if (wasInFlight)
        fillValidationFetchWindow();
    updateHasInvalidComponents();
    scheduleCountUpdate();
    emit componentRemoved(id);
}

void ComponentListViewModel::removeComponentById(const QString &componentId)
{
    // The position is read under the lock and used after it, because removeComponent takes the
    // mutex itself.
    int row = -1;
    {
        QMutexLocker locker(&m_mutex);
        row = m_componentIdIndex.value(componentId, -1);
    }
    if (row >= 0)
        removeComponent(row);
}

// Empties the list together with the work still meant for it: waiting previews, queued part
// numbers, the fetch window, timers and the cycle. That bookkeeping is reset even when there are
// no rows, because numbers may be queued before the first tick has inserted one.
void ComponentListViewModel::clearComponentList()
{
    dismissAttentionHints();
    m_countUpdateScheduled = false;
    m_batchFetchWindow = false;
    m_largeBatchMode = false;
    m_deferredCountUpdates = 0;
    m_pendingPreviewIds.clear();
    {
        QMutexLocker locker(&m_previewMutex);
        m_pendingPreviewLists.clear();
        m_pendingPreviewImages.clear();
    }
    // Queued part numbers would appear after the clear in a cycle that counts rows that are
    // gone, and the fetches cancelled below never report: both queues go with the rows.
    m_pendingBatchIds.clear();
    m_pendingBatchTotal = 0;
    m_uncountedBatchIds.clear();
    m_batchTimer->stop();
    m_largeBatchTimer->stop();
    m_validationFetchQueue.clear();

    // Nothing was shown, so there is no model reset and no listCleared, and the service's cache is
    // left alone.
    if (rowTotal() == 0)
        return;
    // The requests are cancelled before the rows go, so the service stops working for parts that
    // are about to vanish.
    if (m_componentService) {
        m_componentService->cancelAllRequests();
        m_componentService->clearCache();
    }

    // The rows are deleted between the two reset calls, after the containers were emptied: a view
    // that asks again at endResetModel finds no rows and no pointer to a deleted one.
    beginResetModel();
    QList<ComponentListItemData *> rows;
    {
        QMutexLocker locker(&m_mutex);
        rows.swap(m_componentList);
        m_componentIdIndex.clear();
    }
    qDeleteAll(rows);
    endResetModel();

    // Ends the cycle of the removed rows, so the next import starts from zero and does not join a
    // count that nothing would settle.
    m_validationStateManager->reset();
    recountStatuses();
    updateHasInvalidComponents();
    scheduleCountUpdate();
    emit listCleared();
    releaseFreedMemory();
}

// ---- Direct calls from the window ----

void ComponentListViewModel::fetchComponentData(const QString &componentId, bool fetch3DModel)
{
    qDebug() << "Fetching component data for:" << componentId;
    if (!m_componentService)
        return;
    // Handed over before each request from the window, so the service works with the path as it is
    // now and not as it was at an earlier call.
    m_componentService->setOutputPath(m_outputPath);
    m_componentService->fetchComponentData(componentId, fetch3DModel);
}

void ComponentListViewModel::setOutputPath(const QString &path)
{
    if (m_outputPath == path)
        return;
    m_outputPath = path;
    emit outputPathChanged();
}

QString ComponentListViewModel::outputPath() const
{
    return m_outputPath;
}

QStringList ComponentListViewModel::getAllComponentIds() const
{
    QMutexLocker locker(&m_mutex);
    // The numbers come in the order of the list, which is also the order in which
    // copyAllComponentIds writes them.
    QStringList ids;
    ids.reserve(m_componentList.size());
    for (const ComponentListItemData *row : m_componentList) {
        if (row)
            ids.append(row->componentId());
    }
    return ids;
}

void ComponentListViewModel::copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = systemClipboard())
        clipboard->setText(text, QClipboard::Clipboard);
    qDebug() << "Copied to clipboard:" << text;
}

void ComponentListViewModel::setFilterMode(const QString &mode)
{
    if (!m_filterState.setMode(mode))
        return;
    emit filterModeChanged();
    // The filtered count depends on the mode as well as on the rows, so it is announced although
    // no row changed.
    emit filteredCountChanged();
}

QString ComponentListViewModel::filterMode() const
{
    return m_filterState.mode;
}

int ComponentListViewModel::filteredCount() const
{
    // The total is read from the list at this moment, while the count of a phase is the one of the
    // last recount, so just after an insertion the two can differ in age.
    return m_filterState.filteredCount(rowTotal());
}

int ComponentListViewModel::validatingCount() const
{
    return m_filterState.validatingCount;
}

int ComponentListViewModel::validCount() const
{
    return m_filterState.validCount;
}

int ComponentListViewModel::invalidCount() const
{
    return m_filterState.invalidCount;
}

bool ComponentListViewModel::isScrolling() const
{
    return m_isScrolling;
}

bool ComponentListViewModel::validationReadyHint() const
{
    return m_validationReadyHint;
}

bool ComponentListViewModel::previewReadyHint() const
{
    return m_previewReadyHint;
}

void ComponentListViewModel::setScrolling(bool scrolling)
{
    if (m_isScrolling == scrolling)
        return;
    m_isScrolling = scrolling;
    emit isScrollingChanged();
}

void ComponentListViewModel::dismissAttentionHints()
{
    // Noted before the reset, so that the signal goes out only when a hint or a wait for previews
    // was really given up.
    const bool noted =
        m_validationReadyHint || m_previewReadyHint || !m_pendingPreviewIds.isEmpty();
    m_validationReadyHint = false;
    m_previewReadyHint = false;
    // Previews still on their way are shown when they come, but markPreviewSettled no longer finds
    // their ids and so raises no hint for them.
    m_pendingPreviewIds.clear();
    if (noted)
        emit attentionStateChanged();
}

void ComponentListViewModel::updateComponentDescription(const QString &componentId,
                                                        const QString &description)
{
    ComponentListItemData *row = findItem(componentId);
    if (!row)
        return;
    // The row puts the text into its own data and the service is told separately, because they
    // keep separate copies of the part.
    row->setDescription(description);
    if (m_componentService)
        m_componentService->updateComponentData(componentId, description);
}

int ComponentListViewModel::componentCount() const
{
    return rowTotal();
}

QString ComponentListViewModel::bomFilePath() const
{
    return m_bomFilePath;
}

QString ComponentListViewModel::bomFileName() const
{
    const QUrl address(m_bomFilePath);
    const QString path = address.isLocalFile() ? address.toLocalFile() : m_bomFilePath;
    return escapeControlCharacters(QFileInfo(path).fileName());
}

QString ComponentListViewModel::bomResult() const
{
    return m_bomResult;
}

QString ComponentListViewModel::bomResultText() const
{
    // The texts are looked up at each call from the stored outcome and numbers, so after a
    // language change it is enough to emit bomResultChanged.
    const char context[] = "ComponentListViewModel";
    // Every text in the language of the window; bomResult keeps the log's words.
    switch (m_bomOutcome) {
    case BomOutcome::None:
        return QString();
    case BomOutcome::Parsing:
        return QCoreApplication::translate(context, "正在解析 BOM 文件...");
    case BomOutcome::Imported:
        return QCoreApplication::translate(context, "BOM 文件已导入：新增 %1 个元器件，跳过 %2 个")
            .arg(m_bomAdded)
            .arg(m_bomSkipped);
    case BomOutcome::NoPartNumbers:
        return QCoreApplication::translate(context, "BOM 文件中没有找到有效的元器件编号: %1")
            .arg(bomFileName());
    case BomOutcome::Refused:
        // The problem is kept as a value and asked for its words here, not stored as finished
        // text.
        return m_bomProblem.text();
    }
    return QString();
}

bool ComponentListViewModel::hasInvalidComponents() const
{
    // True for failures that a retry may cure; a list whose failed rows are all not retryable
    // gives false.
    return m_hasInvalidComponents;
}

// ---- Count refresh ----

void ComponentListViewModel::scheduleCountUpdate()
{
    // At most one refresh is outstanding, and calls made meanwhile are covered by it. This is why
    // each path that ends a wait has to clear the flag, or no refresh would be scheduled again.
    if (m_countUpdateScheduled)
        return;
    // A large batch whose queue has run empty no longer needs the slow pace, so the mode ends here
    // and the refresh takes the short timer.
    if (m_largeBatchMode && m_pendingBatchIds.isEmpty()) {
        m_largeBatchMode = false;
        m_deferredCountUpdates = 0;
        m_countUpdateScheduled = true;
        m_countUpdateTimer->start();
    } else if (m_largeBatchMode) {
        m_countUpdateScheduled = true;
        m_largeBatchTimer->start();
    } else {
        m_countUpdateScheduled = true;
        m_countUpdateTimer->start();
    }
}

void ComponentListViewModel::onCountUpdateTimeout()
{
    // Cleared before the signals, so a listener that causes another change can schedule the next
    // refresh.
    m_countUpdateScheduled = false;
    // The recount comes first because the flag and the signals below are read from its numbers.
    recountStatuses();
    updateHasInvalidComponents();
    emit componentCountChanged();
    emit filteredCountChanged();
}

void ComponentListViewModel::onLargeBatchTimeout()
{
    // Ends the slow phase but counts nothing itself: the refresh follows through the normal timer,
    // so a change in a large batch can take 300 + 150 = 450 ms to show. With numbers still queued
    // and nothing deferred, the next tick schedules it.
    m_largeBatchMode = false;
    m_countUpdateScheduled = false;
    // Deferred refreshes are replayed; so is the one this timer stood for when the queue has
    // drained meanwhile, since no pump tick is left to schedule it.
    if (m_deferredCountUpdates > 0 || m_pendingBatchIds.isEmpty()) {
        m_deferredCountUpdates = 0;
        scheduleCountUpdate();
    }
}

void ComponentListViewModel::recountStatuses()
{
    QMutexLocker locker(&m_mutex);
    m_filterState.recount(m_componentList);
}

void ComponentListViewModel::updateHasInvalidComponents()
{
    // Compares with the counts of the last recount, so callers that need the present state run
    // recountStatuses before it.
    const bool value = m_filterState.hasRetryableFailures();
    if (value == m_hasInvalidComponents)
        return;
    m_hasInvalidComponents = value;
    emit hasInvalidComponentsChanged();
}

void ComponentListViewModel::rebuildIndex()
{
    QMutexLocker locker(&m_mutex);
    m_componentIdIndex.clear();
    for (int row = 0; row < m_componentList.size(); ++row) {
        if (m_componentList.at(row))
            m_componentIdIndex.insert(m_componentList.at(row)->componentId(), row);
    }
}

// ---- Batch adding and the validation fetch window ----

void ComponentListViewModel::addComponentsBatch(const QStringList &componentIds)
{
    queueBatch(componentIds);
}

// Queues the part numbers that are neither listed nor waiting nor repeated within the call, and
// returns how many those are. No row exists yet on return; the batch timer inserts them.
int ComponentListViewModel::queueBatch(const QStringList &componentIds)
{
    dismissAttentionHints();
    QStringList fresh;
    const auto offer = [this, &fresh](const QString &id) {
        if (!containsComponent(id) && !m_pendingBatchIds.contains(id) && !fresh.contains(id))
            fresh.append(id);
    };
    for (const QString &entry : componentIds) {
        const QString id = componentIdOfText(entry);
        if (!id.isEmpty()) {
            offer(id);
        } else {
            // An entry that is not a part number itself is treated as free text, and the numbers
            // found in it pass the same test for duplicates.
            for (const QString &extracted : extractComponentIds(entry))
                offer(extracted);
        }
    }
    if (fresh.isEmpty())
        return 0;

    // The window stays closed while rows are being inserted; processNextBatchAdd opens it when the
    // queue has drained.
    m_batchFetchWindow = false;
    if (fresh.size() >= kLargeBatchSize && !m_largeBatchMode)
        m_largeBatchMode = true;
    m_pendingBatchIds.append(fresh);
    // Added to, not set: a second batch queued before the first has drained shares its drain, and
    // the cycle must count both.
    m_pendingBatchTotal += int(fresh.size());
    // A running timer is left alone, since starting it again would put off the tick that is due.
    if (!m_batchTimer->isActive())
        m_batchTimer->start();
    return int(fresh.size());
}

// Moves up to 50 queued numbers into the list per tick. For 120 parts the ticks insert 50, 50 and
// 20 rows; the third drains the queue, counts the batch and starts the fetches, and the fourth
// stops the timer.
void ComponentListViewModel::processNextBatchAdd()
{
    if (m_pendingBatchIds.isEmpty()) {
        m_batchTimer->stop();
        return;
    }
    const qsizetype k = std::min<qsizetype>(m_pendingBatchIds.size(), kRowsPerBatchTick);
    const QStringList taken = m_pendingBatchIds.mid(0, k);
    m_pendingBatchIds.remove(0, k);
    const int n = rowTotal();
    const qsizetype remaining = m_pendingBatchIds.size();

    // The rows are built in full before beginInsertRows, so views first see them in the validating
    // state and the lock is held just for the appends.
    QList<ComponentListItemData *> rows;
    rows.reserve(k);
    for (const QString &id : taken) {
        auto *row = new ComponentListItemData(id, this);
        row->setFetching(true);
        row->setValid(false);
        row->setValidationPhase(kValidating);
        rows.append(row);
        // Marks the row as shown but not yet counted. removeComponent,
        // startQueuedValidationFetches and requestRevalidation look at this set to keep such rows
        // out of the cycle.
        m_uncountedBatchIds.insert(id);
    }
    beginInsertRows(QModelIndex(), n, n + int(k) - 1);
    {
        QMutexLocker locker(&m_mutex);
        for (ComponentListItemData *row : std::as_const(rows)) {
            m_componentList.append(row);
            m_componentIdIndex.insert(row->componentId(), int(m_componentList.size()) - 1);
        }
    }
    endInsertRows();

    if (remaining == 0) {
        // The batch total, less the rows removed meanwhile, is taken over and both markers are
        // cleared before the fetches start, so that the rows now count as part of the cycle.
        const int total = m_pendingBatchTotal;
        m_pendingBatchTotal = 0;
        m_uncountedBatchIds.clear();
        if (m_largeBatchMode) {
            m_largeBatchMode = false;
            if (m_deferredCountUpdates > 0) {
                m_deferredCountUpdates = 0;
                scheduleCountUpdate();
            }
        }
        if (total > 0) {
            // Work still pending, queued or in flight belongs to a running cycle, which is
            // enlarged; starting a new one would lose the outcomes that cycle still waits for.
            if (m_validationStateManager->pendingCount() > 0 || !m_validationFetchQueue.isEmpty() ||
                m_validationFetchQueue.hasInFlight())
                m_validationStateManager->addPending(total);
            else
                m_validationStateManager->start(total);
        }
        // Set after the count and before the fetches: an outcome may come inside the first
        // request, and its refill must find the window open.
        m_batchFetchWindow = true;
        startQueuedValidationFetches();
    }
    scheduleCountUpdate();
}

void ComponentListViewModel::startQueuedValidationFetches()
{
    // Collects the rows that wait for an outcome under the lock and queues them after it, since
    // filling the window calls the service, whose answers look rows up through the same mutex.
    QStringList waiting;
    {
        QMutexLocker locker(&m_mutex);
        for (const ComponentListItemData *row : std::as_const(m_componentList)) {
            if (row && row->isFetching() && !row->isValid())
                waiting.append(row->componentId());
        }
    }
    // Rows of a batch that is still being inserted wait for its drain, which counts them into
    // the cycle: fetched earlier, their outcomes would not be counted and the drained cycle
    // would wait for them for ever.
    for (const QString &id : std::as_const(waiting)) {
        if (!m_uncountedBatchIds.contains(id))
            m_validationFetchQueue.enqueue(id);
    }
    fillValidationFetchWindow();
}

// Starts as many fetches as there are free places: with 5 allowed and 2 in flight, up to 3. A
// configured value below 1 is raised to 1, as otherwise no queued part would ever be fetched.
void ComponentListViewModel::fillValidationFetchWindow()
{
    // Only the places free now: a part the service answers inside the call frees its place at
    // once, and the next one is started from that outcome's refill, not from this loop.
    const int width = std::max(1, ConfigService::instance()->maxConcurrentRequests());
    for (int free = width - m_validationFetchQueue.inFlight();
         free > 0 && !m_validationFetchQueue.isEmpty(); --free)
        startNextValidationFetch();
}

void ComponentListViewModel::startNextValidationFetch()
{
    if (m_validationFetchQueue.isEmpty())
        return;
    // Taken from the queue before the request, because an answer given inside the call marks this
    // part as finished.
    const QString id = m_validationFetchQueue.dequeue();
    if (m_componentService)
        m_componentService->fetchComponentData(id, false);
}

void ComponentListViewModel::settleValidationFetch(const QString &componentId)
{
    // The outcome frees the part's place in the window at once. Freed only by the refill, the
    // place would still be taken when a retry handled in between (a click) looks at it: the
    // retry would be dropped as in flight, and its row would wait for ever.
    m_validationFetchQueue.markFinished(componentId);
    // The refill runs on the next turn of the event loop: the service answers a part it holds
    // inside fetchComponentData, which may be running in the window's own fill.
    QTimer::singleShot(0, this, [this] { onValidationFetchSettled(); });
}

void ComponentListViewModel::onValidationFetchSettled()
{
    // While the window is open, each outcome only refills it; the handlers of the outcome have
    // already scheduled the counts. It closes when nothing is queued and nothing is in flight.
    if (m_batchFetchWindow) {
        if (m_validationFetchQueue.isEmpty()) {
            if (!m_validationFetchQueue.hasInFlight())
                m_batchFetchWindow = false;
            return;
        }
        fillValidationFetchWindow();
        return;
    }
    // In a large batch the refresh is only noted; onLargeBatchTimeout, or the drain in
    // processNextBatchAdd, turns any number of such notes into one refresh.
    if (m_largeBatchMode)
        ++m_deferredCountUpdates;
    else
        scheduleCountUpdate();
    // An empty queue is filled again from the rows still waiting, which picks up parts left
    // without a place when the window mode was ended early.
    if (m_validationFetchQueue.isEmpty())
        startQueuedValidationFetches();
    else
        fillValidationFetchWindow();
}

// ---- BOM import and the clipboard ----

void ComponentListViewModel::selectBomFile(const QString &filePath)
{
    qDebug() << "BOM file selected:" << filePath;
    // Choosing the same file again sends no path signal, but the file is still parsed anew, since
    // its contents may have changed.
    if (filePath != m_bomFilePath) {
        m_bomFilePath = filePath;
        emit bomFilePathChanged();
    }
    QString localPath = filePath;
    if (filePath.startsWith(QLatin1String("file:///"))) {
        localPath = QUrl(filePath).toLocalFile();
        qDebug() << "Converted URL to local path:" << localPath;
    }
    // The parsing state is published before the work starts, so the window shows it for as long as
    // the pool thread reads the file.
    m_bomResult = CORVANE_FOR_LOG(QStringLiteral("Parsing BOM file..."));
    m_bomOutcome = BomOutcome::Parsing;
    m_bomFailed = false;
    emit bomResultChanged();

    // The task touches nothing of this object; the service's parse reads only the file.
    ComponentService *service = m_componentService;
    const QString path = localPath;
    // The part numbers, why there are none.
    using Parsed = std::pair<QStringList, ComponentService::BomProblem>;
    // Brings the result back: finished is delivered in the thread of the watcher, so
    // handleBomParsed runs there and may touch rows and timers, which the pool task may not.
    auto *watcher = new QFutureWatcher<Parsed>(this);
    const QPointer<ComponentListViewModel> self(this);
    connect(watcher, &QFutureWatcher<Parsed>::finished, watcher, [self, watcher, path] {
        if (!self)
            return;
        const Parsed parsed = watcher->result();
        // Deleted later and not at once, because this code runs inside a signal of the watcher.
        watcher->deleteLater();
        self->handleBomParsed(parsed.first, parsed.second, path);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [service, path] {
        Parsed parsed;
        if (service)
            parsed.first = service->parseBomFile(path, &parsed.second);
        return parsed;
    }));
}

void ComponentListViewModel::handleBomParsed(const QStringList &componentIds,
                                             const ComponentService::BomProblem &problem,
                                             const QString &localPath)
{
    if (componentIds.isEmpty()) {
        m_bomProblem = problem;
        // An empty problem means that the file was read but held no part numbers; otherwise the
        // problem says why the file was refused. The two give different texts in the window.
        m_bomOutcome = problem.isEmpty() ? BomOutcome::NoPartNumbers : BomOutcome::Refused;
        m_bomResult =
            problem.isEmpty()
                ? CORVANE_FOR_LOG(QStringLiteral("No valid component IDs found in BOM file"))
                : problem.text();
        m_bomFailed = true;
        qWarning() << "No component IDs found in BOM file:" << localPath << problem.text();
        emit bomResultChanged();
        return;
    }
    // Queued before the outcome is published, as the numbers come from it: 12 parts of which 3 are
    // listed already and 1 is written twice give 8 added and 4 skipped.
    const int added = addUnlisted(componentIds);
    m_bomOutcome = BomOutcome::Imported;
    m_bomAdded = added;
    m_bomSkipped = int(componentIds.size()) - added;
    m_bomResult =
        CORVANE_FOR_LOG(QStringLiteral("BOM file imported: %1 components added, %2 skipped"))
            .arg(added)
            .arg(componentIds.size() - added);
    qDebug() << m_bomResult;
    emit bomResultChanged();
}

int ComponentListViewModel::addUnlisted(const QStringList &componentIds)
{
    // What the batch really queued: a part number listed already, waiting in the queue,
    // written twice or in another case is no new row.
    return queueBatch(componentIds);
}

void ComponentListViewModel::pasteFromClipboard()
{
    QClipboard *clipboard = systemClipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty()) {
        qWarning() << "Clipboard is empty";
        return;
    }
    const QStringList ids = extractComponentIds(text);
    if (ids.isEmpty()) {
        qWarning() << "No valid component IDs found in clipboard";
        // Text without part numbers is reported as 0 added and 0 skipped, so the window can answer
        // the paste; an empty clipboard ends above with a log line and no signal.
        emit pasteCompleted(0, 0);
        return;
    }
    const int added = addUnlisted(ids);
    // The parts not queued are counted as skipped: 5 numbers found and 3 new ones give (3, 2).
    emit pasteCompleted(added, int(ids.size()) - added);
}

void ComponentListViewModel::copyAllComponentIds()
{
    const QStringList ids = getAllComponentIds();
    if (ids.isEmpty()) {
        qWarning() << "Component list is empty, nothing to copy";
        return;
    }
    if (QClipboard *clipboard = systemClipboard())
        clipboard->setText(ids.join(QLatin1Char('\n')), QClipboard::Clipboard);
    // Logged also when there is no clipboard to write to, so the line tells the number of ids and
    // not that the clipboard took them.
    qDebug() << "Copied" << ids.size() << "component IDs to clipboard";
}

// ---- Answers of the component service ----

void ComponentListViewModel::handleCadDataReady(const QString &componentId,
                                                const ComponentData &data)
{
    // Takes a part's data. For a row that waits it is the successful outcome, which makes the row
    // valid and settles its place in the cycle and the window; for a row already valid it just
    // replaces the data.
    ComponentListItemData *row = findItem(componentId);
    if (!row) {
        int indexSize = 0;
        {
            QMutexLocker locker(&m_mutex);
            indexSize = int(m_componentIdIndex.size());
        }
        qWarning() << "handleCadDataReady: item not found for componentId:" << componentId
                   << ", m_componentIdIndex size:" << indexSize;
        return;
    }
    const bool wasValid = row->isValid();
    // The row gets a ComponentData object of its own, so changes made to it later, such as a new
    // datasheet address, do not reach the object the service passed in.
    row->setComponentData(QSharedPointer<ComponentData>::create(data));
    // A valid row has had its outcome counted. Marking it again would settle a place in the cycle
    // that belongs to another part.
    if (wasValid)
        return;
    row->setFetching(false);
    // The row has to be valid before markValidated: that call may complete the cycle, and
    // onValidationCompleted then asks everyRowValid.
    row->setValid(true);
    row->setRetryable(true);
    row->setValidationPhase(kCompleted);
    row->setErrorMessage(QString());
    scheduleCountUpdate();
    m_validationStateManager->markValidated(componentId);
    settleValidationFetch(componentId);
}

void ComponentListViewModel::handleFetchError(const QString &componentId, const QString &error)
{
    qWarning() << "Fetch error for:" << componentId << "-" << error;
    ComponentListItemData *row = findItem(componentId);
    if (!row)
        return;
    // A row that is valid keeps its phase and shows no error when a later fetch fails; just its
    // fetching mark is removed, and neither the cycle nor the window is touched.
    const bool wasValid = row->isValid();
    row->setFetching(false);
    if (!wasValid) {
        // Every fetchError is the outcome of the part's CAD fetch, whatever its words (a parse
        // failure, an HTTP 500, a TLS failure): the row fails and its place in the cycle and
        // the fetch window is settled.
        row->setValid(false);
        row->setValidationPhase(kFailed);
        row->setRetryable(!isNonRetryableFetchError(error));
        // Our own text follows the interface language: a failure to reach the service after
        // the text every such failure has, the network's own texts (a refused answer, a time-out)
        // and the cache's from the catalogue. Any other text is the failure's own words (a
        // server's answer, Qt's words for a failed transfer) and stays as it came.
        // A part whose cache folder holds something the cache did not write was never read
        // from it: the row says which folder and what to do, beside the failure.
        const QString folder =
            ComponentCacheService::instance()->componentCacheDir(componentId.toUpper());
        const bool refused = ComponentCacheReadCoordinator::isRefusedFolder(
            ComponentCacheService::instance()->cacheDirectory(), folder);
        // The refused folder is tested first, ahead of a not-found answer, so the hint about the
        // folder is not lost behind the shorter text.
        if (refused)
            row->setFetchFailureMessage(
                CacheFileReader::withRefusedReadFolder(error, folder, componentId.toUpper()));
        else if (isNotFoundFetchError(error))
            row->setCatalogueErrorMessage(kTranslationContext, kNotFoundText);
        else
            row->setFetchFailureMessage(error);
        m_validationStateManager->markFailed(componentId);
        scheduleCountUpdate();
        settleValidationFetch(componentId);
    }
    scheduleCountUpdate();
}

void ComponentListViewModel::retranslateErrorMessages()
{
    if (m_bomOutcome != BomOutcome::None)
        emit bomResultChanged();
    // Collected under the lock and announced after it, since the listeners of a row may call back
    // into the model. The QPointer becomes null if one of them removes a row further on.
    QList<QPointer<ComponentListItemData>> rows;
    {
        QMutexLocker locker(&m_mutex);
        for (ComponentListItemData *row : std::as_const(m_componentList)) {
            if (row->errorFollowsTheLanguage())
                rows.append(row);
        }
    }
    for (const QPointer<ComponentListItemData> &row : std::as_const(rows)) {
        if (row)
            row->retranslateErrorMessage();
    }
}

void ComponentListViewModel::handleComponentInfoReady(const QString &componentId,
                                                      const ComponentData &data)
{
    ComponentListItemData *row = findItem(componentId);
    if (!row)
        return;
    // The setters for name and package emit nothing; the row is queued, so both changes and those
    // of other answers within 100 ms are announced by one signal.
    row->setName(data.name);
    row->setPackage(data.package);
    enqueueRowUpdate(row);
}

void ComponentListViewModel::handleLcscDataUpdated(const QString &componentId,
                                                   const QString &manufacturerPart,
                                                   const QString &datasheetUrl,
                                                   const QStringList &imageUrls)
{
    ComponentListItemData *row = findItem(componentId);
    if (!row) {
        qWarning() << "Component" << componentId << "not found in list, cannot update LCSC data";
        return;
    }
    // Fields that come empty leave the stored value alone, so an incomplete answer does not wipe
    // out what an earlier one gave. A row without data yet takes just the name below.
    if (const QSharedPointer<ComponentData> data = row->componentData()) {
        if (!manufacturerPart.isEmpty())
            data->manufacturerPart = manufacturerPart;
        if (!datasheetUrl.isEmpty()) {
            data->datasheet = datasheetUrl;
            // The format is judged by the address alone: any address with ".html" in it, in upper
            // or lower case, counts as html, and everything else as pdf.
            data->datasheetFormat = datasheetUrl.toLower().contains(QLatin1String(".html"))
                                        ? QStringLiteral("html")
                                        : QStringLiteral("pdf");
        }
        if (!imageUrls.isEmpty())
            data->previewImages = imageUrls;
    }
    if (!manufacturerPart.isEmpty()) {
        row->setName(manufacturerPart);
        enqueueRowUpdate(row);
    }
}

void ComponentListViewModel::handleDatasheetReady(const QString &componentId,
                                                  const QByteArray &datasheetData)
{
    ComponentListItemData *row = findItem(componentId);
    if (!row) {
        qWarning() << "Component" << componentId
                   << "not found in list, cannot update datasheet data";
        return;
    }
    if (const QSharedPointer<ComponentData> data = row->componentData()) {
        data->datasheetData = datasheetData;
        // A format already known is kept; otherwise the content decides, as a PDF begins with the
        // bytes "%PDF-" and anything else is taken as html.
        if (data->datasheetFormat.isEmpty()) {
            data->datasheetFormat =
                datasheetData.startsWith("%PDF-") ? QStringLiteral("pdf") : QStringLiteral("html");
        }
    }
}

void ComponentListViewModel::handleModel3DReady(const QString &uuid, const QString &filePath)
{
    // Just logged: the answer names a model by its UUID and not a part, and no row state depends
    // on it.
    qDebug() << "3D model ready for UUID:" << uuid << "at:" << filePath;
}

void ComponentListViewModel::enqueueRowUpdate(ComponentListItemData *row)
{
    {
        QMutexLocker locker(&m_rowUpdateMutex);
        const QPointer<ComponentListItemData> pointer(row);
        // A row changed several times before the flush is listed once and so announced once.
        if (!m_pendingRowUpdates.contains(pointer))
            m_pendingRowUpdates.append(pointer);
    }
    if (!m_rowUpdateTimer->isActive())
        m_rowUpdateTimer->start();
}

void ComponentListViewModel::flushPendingRowUpdates()
{
    QList<QPointer<ComponentListItemData>> rows;
    {
        QMutexLocker locker(&m_rowUpdateMutex);
        // The swap empties the shared list in one step under the lock; rows queued by listeners
        // during the loop go into the new list and wait for the next flush.
        rows.swap(m_pendingRowUpdates);
    }
    for (const QPointer<ComponentListItemData> &row : std::as_const(rows)) {
        // A row removed since it was queued has become a null pointer and is passed over.
        if (row)
            emit row->dataChanged();
    }
}

// ---- Validation cycles and preview images ----

void ComponentListViewModel::onValidationCompleted(const QStringList &validatedIds)
{
    qDebug() << "All validations completed, validated component count:" << validatedIds.size();
    // Every row of the list valid, whichever cycle validated it: a part pasted or retried after
    // an earlier cycle completed makes a cycle of its own, whose ids are only its own.
    m_validationReadyHint = !validatedIds.isEmpty() && everyRowValid();
    m_previewReadyHint = false;
    emit attentionStateChanged();
    // Sent even when no part was validated; fetchPreviewImages sorts out the rows that are not
    // valid and ends the hints when none remain.
    emit previewFetchRequested();
}

// Narrows the ids to listed, valid parts without blanks or repeats, and makes them the set whose
// settling raises the preview hint. The set replaces an earlier one, so parts of an older request
// no longer count towards the hint.
void ComponentListViewModel::fetchPreviewImages(const QStringList &componentIds)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &id : componentIds) {
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        const ComponentListItemData *row = findItem(id);
        if (row && row->isValid())
            kept.append(id);
    }
    if (kept.isEmpty()) {
        qDebug() << "No valid components to fetch preview images for";
        m_validationReadyHint = false;
        m_previewReadyHint = false;
        emit attentionStateChanged();
        return;
    }
    qDebug() << "Fetching preview images for" << kept.size() << "valid components";
    // Filled before the service is asked, so that even an early answer finds its id here.
    m_pendingPreviewIds = QSet<QString>(kept.cbegin(), kept.cend());
    m_previewReadyHint = false;
    emit attentionStateChanged();
    for (const QString &id : std::as_const(kept)) {
        // Rows that already show an image stay in their phase, so they do not fall back to a
        // loading state, though they are requested like the others.
        ComponentListItemData *row = findItem(id);
        if (row && row->isValid() && row->previewImageCount() == 0)
            row->setValidationPhase(kFetchingPreview);
    }
    scheduleCountUpdate();
    if (m_componentService)
        m_componentService->fetchBatchPreviewImages(kept);
}

void ComponentListViewModel::onPreviewImageReady(const QString &componentId, const QImage &image,
                                                 int imageIndex)
{
    // A null image leaves no entry, so the slot keeps what it held before.
    if (image.isNull())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return;
    // The encoding is done before the lock is taken, as compressing an image is slow compared with
    // the insertion.
    image.save(&buffer, "PNG");
    const QString encoded = QString::fromLatin1(bytes.toBase64());
    {
        QMutexLocker locker(&m_previewMutex);
        // Kept by slot, so images may come in any order, and a second one for the same slot before
        // the flush replaces the first.
        m_pendingPreviewImages[componentId][imageIndex] = encoded;
    }
    if (!m_previewFlushTimer->isActive())
        m_previewFlushTimer->start();
}

void ComponentListViewModel::onPreviewImagesReady(const QString &componentId,
                                                  const QStringList &encodedImages)
{
    {
        QMutexLocker locker(&m_previewMutex);
        m_pendingPreviewLists.insert(componentId, encodedImages);
    }
    if (!m_previewFlushTimer->isActive())
        m_previewFlushTimer->start();
    // The part counts as settled on arrival of the list, while the row takes the images at the
    // next flush, up to 120 ms later.
    markPreviewSettled(componentId);
}

void ComponentListViewModel::onPreviewImageFailed(const QString &componentId, const QString &error)
{
    Q_UNUSED(error)
    ComponentListItemData *row = findItem(componentId);
    if (row && row->isValid() && row->validationPhase() == kFetchingPreview) {
        // A missing picture does not make the part invalid: the row goes from fetching back to
        // completed and stays exportable in the counts as valid.
        row->setValidationPhase(kCompleted);
        scheduleCountUpdate();
    }
    markPreviewSettled(componentId);
}

void ComponentListViewModel::markPreviewSettled(const QString &componentId)
{
    // A second answer for the same part, or one for a part no longer waited for, removes nothing
    // and ends here, so the hint is raised once per request.
    if (componentId.isEmpty() || !m_pendingPreviewIds.remove(componentId))
        return;
    // With three parts requested, the first two answers stop here and the third raises the hint,
    // whether they brought images or failed.
    if (!m_pendingPreviewIds.isEmpty())
        return;
    m_validationReadyHint = false;
    m_previewReadyHint = true;
    emit attentionStateChanged();
}

void ComponentListViewModel::flushPendingPreviews()
{
    QMap<QString, QStringList> lists;
    QMap<QString, QMap<int, QString>> images;
    {
        QMutexLocker locker(&m_previewMutex);
        // Both maps are taken in one locked step, and the rows are changed without the lock,
        // because their signals run listeners.
        lists.swap(m_pendingPreviewLists);
        images.swap(m_pendingPreviewImages);
    }
    if (lists.isEmpty() && images.isEmpty())
        return;
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        ComponentListItemData *row = findItem(it.key());
        if (!row)
            continue;
        // The slots are written silently and announced together, so a part with three new images
        // makes its delegate read the list once.
        for (auto slot = it->cbegin(); slot != it->cend(); ++slot)
            row->setPreviewImage(slot.value(), slot.key(), false);
        row->notifyPreviewImagesChanged();
    }
    // Complete lists are applied after single images, so where a part has both, the list replaces
    // all its slots.
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        ComponentListItemData *row = findItem(it.key());
        if (!row)
            continue;
        row->setPreviewImages(it.value());
        // The end of the preview phase for a part with a list; single images alone leave the phase
        // as it is.
        if (row->validationPhase() == kFetchingPreview)
            row->setValidationPhase(kCompleted);
    }
    scheduleCountUpdate();
}

// ---- Retries and export flags ----

void ComponentListViewModel::markRevalidating(ComponentListItemData *row)
{
    // Puts the row back into the state of a newly added one, with the old error gone. The caller
    // must still count the part and request it, in that order.
    row->setFetching(true);
    row->setValid(false);
    row->setRetryable(true);
    row->setValidationPhase(kValidating);
    row->setErrorMessage(QString());
}

void ComponentListViewModel::refreshComponentInfo(int index)
{
    ComponentListItemData *row = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        if (index < 0 || index >= m_componentList.size())
            return;
        // The index is checked and read under one lock, so the list cannot change between the two.
        row = m_componentList.at(index);
    }
    if (!row)
        return;
    dismissAttentionHints();
    const QString id = row->componentId();
    // A row still waiting for its outcome is counted already (or will be when its batch
    // drains): it is asked again without touching the cycle.
    const bool alreadyCounted = row->isFetching() && !row->isValid();
    // Comes after alreadyCounted is read, since it sets the same two flags and would make any row
    // look as if it were waiting.
    markRevalidating(row);
    if (!alreadyCounted)
        joinValidationCycle({id});
    requestRevalidation({id});
    emit filteredCountChanged();
}

// Counts retried parts either back into the running cycle one by one or, when none runs, as a new
// cycle of their number. In the second case the window mode is ended, so requestRevalidation asks
// the service directly.
void ComponentListViewModel::joinValidationCycle(const QStringList &componentIds)
{
    // The cycle is counted before the requests: the service answers a part it holds inside
    // the call. A retry during a running cycle joins it, so the cycle completes and asks for
    // previews once; otherwise the retried rows make a cycle of their own.
    if (m_validationStateManager->isRunning()) {
        for (const QString &id : componentIds)
            m_validationStateManager->rejoin(id);
    } else {
        m_batchFetchWindow = false;
        m_validationStateManager->start(int(componentIds.size()));
    }
}

void ComponentListViewModel::requestRevalidation(const QStringList &componentIds)
{
    // Requests the parts through the fetch window when an import is running, to keep to its width,
    // and directly otherwise. The caller must have counted them before.
    QStringList ids;
    for (const QString &id : componentIds) {
        // A row of a batch still being inserted is asked for when the batch drains, which
        // counts it into the cycle; asked for now, its outcome would come uncounted.
        if (!m_uncountedBatchIds.contains(id))
            ids.append(id);
    }
    if (m_batchFetchWindow) {
        // The running import's fetch window holds the retried rows too.
        for (const QString &id : std::as_const(ids)) {
            // A part whose fetch is running is not queued again; the outcome on its way serves the
            // retry too.
            if (!m_validationFetchQueue.isInFlight(id))
                m_validationFetchQueue.enqueue(id);
        }
        fillValidationFetchWindow();
        return;
    }
    if (!m_componentService)
        return;
    for (const QString &id : std::as_const(ids))
        m_componentService->fetchComponentData(id, false);
}

void ComponentListViewModel::retryAllInvalidComponents()
{
    // Retries the rows that have failed, are not being fetched and may succeed another time;
    // failures marked as not retryable stay as they are.
    dismissAttentionHints();
    QStringList ids;
    {
        QMutexLocker locker(&m_mutex);
        for (const ComponentListItemData *row : std::as_const(m_componentList)) {
            if (row && !row->isValid() && !row->isFetching() && row->retryable())
                ids.append(row->componentId());
        }
    }
    QStringList retried;
    // The ids were gathered under the lock and the rows are looked up anew, because marking a row
    // emits signals whose listeners may change the list.
    for (const QString &id : std::as_const(ids)) {
        ComponentListItemData *row = findItem(id);
        if (!row)
            continue;
        markRevalidating(row);
        retried.append(id);
    }
    if (!retried.isEmpty()) {
        // All rows are marked before this, so the cycle gets its full number at once and cannot
        // complete after the first answer.
        joinValidationCycle(retried);
        requestRevalidation(retried);
    }
    emit filteredCountChanged();
}

void ComponentListViewModel::updateExportStatus(const QString &componentId,
                                                int previewImageExported, int datasheetExported)
{
    ComponentListItemData *row = findItem(componentId);
    if (!row)
        return;
    // The two arguments have three states: a negative value leaves the flag as it is, 0 clears it
    // and a positive one sets it. So (1, -1) marks the preview image as exported and does not
    // touch the datasheet flag.
    if (previewImageExported >= 0)
        row->setPreviewImageExported(previewImageExported > 0);
    if (datasheetExported >= 0)
        row->setDatasheetExported(datasheetExported > 0);
}

} // namespace Corvane
