#pragma once

#include "model/ComponentData.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Corvane {

// The outcomes of one batch fetch: the parts fetched, the parts that failed, and how many
// outcomes the batch still waits for. Emits `allCompleted` once, when the last expected outcome
// has arrived.
//
// Part numbers are upper-cased; an outcome reported twice for one part counts once. When the
// batch's part numbers are known (reset with a list), only those parts are collected, so a
// single request made beside the batch can neither end it early nor appear in its results.
// Every operation takes the mutex; `allCompleted` is emitted after it was released, so its
// receivers may call back into the context.
class ParallelFetchContext : public QObject
{
    Q_OBJECT

public:
    explicit ParallelFetchContext(QObject *parent = nullptr);

    // Starts over waiting for `expectedCount` outcomes of any part numbers. With 0 it emits
    // `allCompleted` with an empty list at once.
    void reset(int expectedCount);
    // Starts over waiting for one outcome of each of these (upper-case, distinct) part numbers.
    void reset(const QStringList &componentIds);

    void addResult(const QString &componentId, const ComponentData &data);
    void addError(const QString &componentId, const QString &error);

    int completedCount() const;
    int expectedCount() const;
    // The parts fetched, in ascending part-number order.
    QList<ComponentData> results() const;
    QMap<QString, QString> errors() const;
    // The batch's part numbers that have no outcome yet, in batch order (empty when the batch
    // was started with a bare count).
    QStringList pendingIds() const;

signals:
    void allCompleted(const QList<Corvane::ComponentData> &data);

private:
    void resetLocked(int expectedCount);
    bool accepts(const QString &componentId) const;
    void checkCompletion();

    QMap<QString, ComponentData> m_results;
    QMap<QString, QString> m_errors;
    QSet<QString> m_finishedIds;
    QStringList m_batchIds; // empty: any part number is collected
    QSet<QString> m_batchIdSet;
    int m_expectedCount = 0;
    int m_completedCount = 0;
    bool m_completionEmitted = false;
    mutable QMutex m_mutex;
};

} // namespace Corvane
