/*
 * Tracks a validation cycle by two counts, the outcomes still pending and the total expected, and
 * by the lists of validated and failed ids. Outcomes and cancellations lower the pending count and
 * then test for completion, while start, addPending and rejoin only open or extend the wait. The
 * state signal goes out before the completion signal, so listeners see the final count first.
 */
#include "viewmodels/ValidationStateManager.h"

#include <QDebug>

#include <algorithm>

namespace Corvane {

ValidationStateManager::ValidationStateManager(QObject *parent)
    : QObject(parent)
{}

void ValidationStateManager::start(int count)
{
    m_pendingCount = std::max(0, count);
    m_totalCount = m_pendingCount;
    m_validatedIds.clear();
    m_failedIds.clear();
    emit validationStateChanged(m_pendingCount);
    qDebug() << "Validation started with" << count << "components pending, total:" << m_totalCount;
}

void ValidationStateManager::addPending(int count)
{
    if (count < 1)
        return;
    m_pendingCount += count;
    m_totalCount += count;
    emit validationStateChanged(m_pendingCount);
    qDebug() << "Added" << count << "components to validation, pending count:" << m_pendingCount
             << ", total:" << m_totalCount;
}

void ValidationStateManager::cancel(int count)
{
    if (count < 1)
        return;
    m_pendingCount = std::max(0, m_pendingCount - count);
    m_totalCount = std::max(0, m_totalCount - count);
    emit validationStateChanged(m_pendingCount);
    qDebug() << "Cancelled" << count
             << "components from validation, pending count:" << m_pendingCount
             << ", total:" << m_totalCount;
    // Removing the last waiting rows can complete the cycle: with a total of 3, two outcomes and 1
    // pending, cancel(1) leaves a total of 2, which the two outcomes cover.
    checkCompleted();
}

void ValidationStateManager::rejoin(const QString &componentId)
{
    // An id with an outcome is already part of the total, so only the pending count grows for it;
    // one without is counted as new. With 1 pending of 3, rejoining a failed id gives 2 of 3.
    const bool hadOutcome =
        m_validatedIds.removeAll(componentId) + m_failedIds.removeAll(componentId) > 0;
    ++m_pendingCount;
    if (!hadOutcome)
        ++m_totalCount;
    emit validationStateChanged(m_pendingCount);
}

void ValidationStateManager::markValidated(const QString &componentId)
{
    markOutcome(componentId, m_validatedIds);
}

void ValidationStateManager::markFailed(const QString &componentId)
{
    markOutcome(componentId, m_failedIds);
}

void ValidationStateManager::markOutcome(const QString &componentId, QStringList &list)
{
    // An outcome that arrives when nothing is pending is still recorded, but the count stays at 0.
    if (m_pendingCount > 0)
        --m_pendingCount;
    if (!list.contains(componentId))
        list.append(componentId);
    emit validationStateChanged(m_pendingCount);
    checkCompleted();
}

void ValidationStateManager::reset()
{
    m_pendingCount = 0;
    m_totalCount = 0;
    m_validatedIds.clear();
    m_failedIds.clear();
    emit validationStateChanged(0);
}

void ValidationStateManager::checkCompleted()
{
    // The pending count alone is not enough, because a repeated outcome lowers it without adding
    // an id. After start(2), two outcomes for the same id leave 0 pending but 1 id of 2, so the
    // cycle stays open until the other one arrives.
    if (m_totalCount < 1 || m_pendingCount != 0 ||
        m_validatedIds.size() + m_failedIds.size() < m_totalCount)
        return;
    qDebug() << "All validations completed," << m_validatedIds.size() << "components validated,"
             << m_failedIds.size() << "components failed (total was" << m_totalCount
             << "), triggering preview fetch for valid components";
    // Sent even when every part number failed; the list is then empty.
    emit validationCompleted(m_validatedIds);
}

} // namespace Corvane
