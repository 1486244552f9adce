#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace Corvane {

// Counts one validation cycle of the component list: how many part numbers still wait for
// their data, how many the cycle holds, which were validated and which failed. When every part
// number has an outcome it announces the validated ones (validationCompleted); the list then
// asks for their preview images.
//
// A completed cycle stays as it is: a later addPending extends it, and each later outcome that
// leaves it complete announces the whole validated list again. start and reset begin afresh.
// Counts never go below 0. GUI thread only.
class ValidationStateManager : public QObject
{
    Q_OBJECT

public:
    explicit ValidationStateManager(QObject *parent = nullptr);

    // Begins a new cycle of count part numbers (callers pass at least 1).
    void start(int count);
    // Adds part numbers to the running cycle; a count below 1 does nothing.
    void addPending(int count);
    // Takes part numbers out of the running cycle (rows removed while they were validated).
    void cancel(int count);
    // Whether a cycle waits for outcomes.
    bool isRunning() const { return m_pendingCount > 0; }
    // A part number asked for again while the cycle runs: its earlier outcome is forgotten and
    // the cycle waits for the new one, so that it completes, and announces, once.
    void rejoin(const QString &componentId);
    void markValidated(const QString &componentId);
    void markFailed(const QString &componentId);
    // Forgets everything (the list was cleared).
    void reset();
    int pendingCount() const { return m_pendingCount; }
    int totalCount() const { return m_totalCount; }

signals:
    void validationCompleted(const QStringList &validatedIds);
    void validationStateChanged(int pendingCount);

private:
    void markOutcome(const QString &componentId, QStringList &list);
    void checkCompleted();

    int m_pendingCount = 0;
    int m_totalCount = 0;
    QStringList m_validatedIds;
    QStringList m_failedIds;
};

} // namespace Corvane
