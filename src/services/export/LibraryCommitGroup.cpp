#include "services/export/LibraryCommitGroup.h"

#include <QDebug>
#include <QMutexLocker>

namespace Corvane {

LibraryCommitGroup::LibraryCommitGroup(int members)
    : m_pending(members)
{}

bool LibraryCommitGroup::commit(TempFileManager *manager, const QList<CommitEntry> &entries,
                                const QStringList &parts, QString *reason)
{
    QMutexLocker locker(&m_mutex);
    if (m_done || m_arrived.contains(manager)) {
        if (reason != nullptr)
            *reason = QStringLiteral("The libraries of this run were already committed");
        return false;
    }
    m_arrived.insert(manager);
    m_offers.append(Offer{manager, entries, QSet<QString>(parts.cbegin(), parts.cend()),
                          manager->generation()});
    if (--m_pending <= 0)
        settle();
    while (!m_done)
        m_settled.wait(&m_mutex);
    if (!m_result && reason != nullptr)
        *reason = m_reason;
    return m_result;
}

void LibraryCommitGroup::leave(TempFileManager *manager)
{
    QMutexLocker locker(&m_mutex);
    if (m_done || m_arrived.contains(manager))
        return;
    m_arrived.insert(manager);
    m_anyLeft = true;
    if (--m_pending <= 0)
        settle();
}

QSet<QString> LibraryCommitGroup::writtenParts() const
{
    QMutexLocker locker(&m_mutex);
    return m_written;
}

void LibraryCommitGroup::settle()
{
    QSet<QString> common;
    for (qsizetype i = 0; i < m_offers.size(); ++i)
        common = i == 0 ? m_offers.at(i).parts : common.intersect(m_offers.at(i).parts);
    bool cancelled = false;
    for (const Offer &offer : std::as_const(m_offers))
        cancelled = cancelled || offer.manager->generation() != offer.generation;

    if (cancelled) {
        m_reason = QStringLiteral("The run was cancelled before its libraries were committed");
    } else if (m_anyLeft || common.isEmpty()) {
        m_reason = QStringLiteral("Not written: the part failed in another library of this "
                                  "run, and a library is written only with the others");
    } else {
        QList<TempFileManager *> managers;
        QList<QList<CommitEntry>> entries;
        QList<quint64> generations;
        for (const Offer &offer : std::as_const(m_offers)) {
            managers.append(offer.manager);
            entries.append(offer.entries);
            generations.append(offer.generation);
        }
        QString error;
        m_result = TempFileManager::commitTogether(managers, entries, generations, &error);
        if (m_result)
            m_written = common;
        else
            m_reason = error.isEmpty() ? QStringLiteral("Failed to commit the libraries") : error;
    }
    if (!m_result)
        qWarning().noquote() << "LibraryCommitGroup: nothing committed:" << m_reason;
    m_done = true;
    m_settled.wakeAll();
}

} // namespace Corvane
