/*
 * Collects the outcomes of a batch that may arrive from several threads and announces the end of
 * the batch once. A reset sets the expected count and the accepted part numbers; `addResult` and
 * `addError` then record outcomes under the mutex and call `checkCompletion`, which decides under
 * the same mutex whether to emit. Failures count towards completion just as results do.
 */
#include "services/component/ParallelFetchContext.h"

#include <QMutexLocker>

namespace Corvane {

ParallelFetchContext::ParallelFetchContext(QObject *parent)
    : QObject(parent)
{}

// The caller must hold `m_mutex` and set the batch's part numbers itself; this clears only the
// counts and outcomes.
void ParallelFetchContext::resetLocked(int expectedCount)
{
    m_expectedCount = expectedCount;
    m_completedCount = 0;
    // An empty batch is announced by `reset` itself, so it starts as already emitted; otherwise a
    // stray outcome (1 of 0) would make `checkCompletion` emit again.
    m_completionEmitted = expectedCount == 0;
    m_results.clear();
    m_errors.clear();
    m_finishedIds.clear();
}

void ParallelFetchContext::reset(int expectedCount)
{
    {
        QMutexLocker locker(&m_mutex);
        // With no part numbers listed, `accepts` lets any number through.
        m_batchIds.clear();
        m_batchIdSet.clear();
        resetLocked(expectedCount);
    }
    if (expectedCount == 0)
        emit allCompleted(QList<ComponentData>());
}

void ParallelFetchContext::reset(const QStringList &componentIds)
{
    // The list's length is the number of outcomes awaited, so a repeated part number would be
    // counted twice but could finish only once.
    const int expectedCount = int(componentIds.size());
    {
        QMutexLocker locker(&m_mutex);
        m_batchIds = componentIds;
        m_batchIdSet = QSet<QString>(componentIds.cbegin(), componentIds.cend());
        resetLocked(expectedCount);
    }
    if (expectedCount == 0)
        emit allCompleted(QList<ComponentData>());
}

// Call with `m_mutex` held and an upper-case number, since the sets are compared exactly.
bool ParallelFetchContext::accepts(const QString &componentId) const
{
    return !m_finishedIds.contains(componentId) &&
           (m_batchIdSet.isEmpty() || m_batchIdSet.contains(componentId));
}

void ParallelFetchContext::addResult(const QString &componentId, const ComponentData &data)
{
    const QString id = componentId.toUpper();
    {
        QMutexLocker locker(&m_mutex);
        if (!accepts(id))
            return;
        // The first outcome stands: an error arriving after a result for the same part is turned
        // away by `accepts`, and the other way round.
        m_finishedIds.insert(id);
        m_results.insert(id, data);
        ++m_completedCount;
    }
    // Must stay outside the locked block, because `checkCompletion` takes the same non-recursive
    // mutex.
    checkCompletion();
}

void ParallelFetchContext::addError(const QString &componentId, const QString &error)
{
    const QString id = componentId.toUpper();
    {
        QMutexLocker locker(&m_mutex);
        if (!accepts(id))
            return;
        m_finishedIds.insert(id);
        m_errors.insert(id, error);
        ++m_completedCount;
    }
    checkCompletion();
}

void ParallelFetchContext::checkCompletion()
{
    QList<ComponentData> data;
    {
        QMutexLocker locker(&m_mutex);
        if (m_completedCount < m_expectedCount || m_completionEmitted)
            return;
        // Set under the lock, so when two threads record the last outcomes together only one of
        // them emits. With 3 expected, two results and one error emit a list of two parts.
        m_completionEmitted = true;
        if (m_expectedCount > 0)
            data = m_results.values();
    }
    emit allCompleted(data);
}

int ParallelFetchContext::completedCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_completedCount;
}

int ParallelFetchContext::expectedCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_expectedCount;
}

QList<ComponentData> ParallelFetchContext::results() const
{
    QMutexLocker locker(&m_mutex);
    return m_results.values();
}

QMap<QString, QString> ParallelFetchContext::errors() const
{
    QMutexLocker locker(&m_mutex);
    return m_errors;
}

QStringList ParallelFetchContext::pendingIds() const
{
    QMutexLocker locker(&m_mutex);
    QStringList pending;
    // For a batch of C1, C2, C3 where C2 failed and C1 arrived, only C3 is pending.
    for (const QString &id : m_batchIds) {
        if (!m_finishedIds.contains(id))
            pending.append(id);
    }
    return pending;
}

} // namespace Corvane
