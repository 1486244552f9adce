/*
 * Gathers the staged files of several export stages and commits all of them together or none. Each
 * member answers once, by an offer or by leaving, which counts m_pending down; at zero settle()
 * decides for everyone. Library members sleep on m_settled until then, while a companion is told
 * through its callback. One mutex guards the state and stays locked all through settle(), so a
 * getter called during a commit returns only after it.
 */
#include "services/export/LibraryCommitGroup.h"

#include "core/i18n/WriterMessages.h"
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace Corvane {

// Each counted member has to answer: with a count of 3 and two answers m_pending stays at 1, and
// the members in commit() go on waiting.
LibraryCommitGroup::LibraryCommitGroup(int members)
    : m_pending(members)
{}

bool LibraryCommitGroup::commit(TempFileManager *manager, const QList<CommitEntry> &entries,
                                const QStringList &parts, QString *reason, const Preparer &prepare)
{
    QMutexLocker locker(&m_mutex);
    // One answer per manager: a repeated call must not lower m_pending again and settle the group
    // before the others came.
    if (m_done || m_arrived.contains(manager)) {
        if (reason != nullptr)
            *reason = ExportServiceMessages::text(
                QT_TRANSLATE_NOOP("ExportServiceMessages", "本次转换的库已经提交"));
        return false;
    }
    m_arrived.insert(manager);
    Offer offer;
    offer.manager = manager;
    offer.entries = entries;
    offer.parts = QSet<QString>(parts.cbegin(), parts.cend());
    offer.generation = manager->generation();
    offer.prepare = prepare;
    m_offers.append(offer);
    --m_pending;
    // The commit runs on a library member's thread: the last to arrive, or, when a companion
    // came last, the first one woken.
    while (!m_done) {
        if (m_pending <= 0 && !m_settling) {
            settle();
            break;
        }
        // The wait gives up m_mutex, which lets the other members in to answer. A wake can mean
        // that the group ended or that this thread has to settle it, hence the loop.
        m_settled.wait(&m_mutex);
    }
    if (!m_result && reason != nullptr)
        *reason = m_reason;
    return m_result;
}

void LibraryCommitGroup::offerCompanion(const QSharedPointer<TempFileManager> &manager,
                                        const QMap<QString, QList<CommitEntry>> &entries,
                                        const Preparer &prepare, const Settled &settled)
{
    QMutexLocker locker(&m_mutex);
    if (m_done || m_arrived.contains(manager.data())) {
        // After a failed group a late companion hears the group's own reason; after a success, or
        // on a second offer, the general text.
        if (settled)
            settled(false, {},
                    m_done && !m_result && !m_reason.isEmpty()
                        ? m_reason
                        : ExportServiceMessages::text(
                              QT_TRANSLATE_NOOP("ExportServiceMessages", "本次转换的库已经提交")));
        return;
    }
    m_arrived.insert(manager.data());
    Offer offer;
    offer.manager = manager.data();
    offer.keptManager = manager;
    offer.entriesByPart = entries;
    offer.generation = manager->generation();
    offer.prepare = prepare;
    offer.settled = settled;
    offer.companion = true;
    m_offers.append(offer);
    if (--m_pending > 0)
        return;
    // Without a library offer `common` stays empty in settle(), so settling on this thread only
    // records a refusal and moves no file.
    if (anyMemberWaits())
        m_settled.wakeAll();
    else
        settle();
}

void LibraryCommitGroup::leave(TempFileManager *manager)
{
    // Taking the mutex waits out a settle() in progress together with its callbacks; what is
    // cleared below cannot start afterwards.
    QMutexLocker locker(&m_mutex);
    // A companion that offered and goes (rolled back, so that nothing of it is committed) is
    // called no more.
    for (Offer &offer : m_offers) {
        if (offer.manager == manager) {
            offer.prepare = {};
            offer.settled = {};
        }
    }
    if (m_done || m_arrived.contains(manager))
        return;
    m_arrived.insert(manager);
    m_anyLeft = true;
    // Nothing is committed once a member left: settled at once, on any thread.
    if (--m_pending <= 0 && !m_settling)
        settle();
}

QSet<QString> LibraryCommitGroup::writtenParts() const
{
    QMutexLocker locker(&m_mutex);
    return m_written;
}

QStringList LibraryCommitGroup::committedPaths() const
{
    QMutexLocker locker(&m_mutex);
    return m_committedPaths;
}

QSet<QString> LibraryCommitGroup::companionParts() const
{
    QMutexLocker locker(&m_mutex);
    // m_inSomeLibrary is filled before the outcome is known, so it holds parts after a refusal
    // too.
    return m_result ? m_inSomeLibrary : QSet<QString>();
}

bool LibraryCommitGroup::anyMemberWaits() const
{
    // commit() adds its offer and starts to wait under one lock, so before the group is done a
    // library offer seen here belongs to a thread still inside commit().
    return std::any_of(m_offers.cbegin(), m_offers.cend(),
                       [](const Offer &offer) { return !offer.companion; });
}

void LibraryCommitGroup::settle()
{
    m_settling = true;
    QSet<QString> common;
    bool firstLibrary = true;
    bool cancelled = false;
    for (const Offer &offer : std::as_const(m_offers)) {
        cancelled = cancelled || offer.manager->generation() != offer.generation;
        if (offer.companion)
            continue;
        // Offers of {A, B, C} and {B, C, D} give common = {B, C} and m_inSomeLibrary = {A, B, C,
        // D}. The flag is needed because an empty `common` may also be the result of an empty
        // first offer, which has to stay empty.
        common = firstLibrary ? offer.parts : common.intersect(offer.parts);
        firstLibrary = false;
        m_inSomeLibrary.unite(offer.parts);
    }

    if (cancelled) {
        m_reason = ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "转换在提交库之前已取消"));
    } else if (m_anyLeft || common.isEmpty()) {
        m_reason = ExportServiceMessages::text(QT_TRANSLATE_NOOP(
            "ExportServiceMessages",
            "未写入：此元器件在本次转换的另一个库中失败，而一个库只与其他库一同写入"));
    } else {
        QList<TempFileManager *> managers;
        QList<QList<CommitEntry>> entries;
        QList<quint64> generations;
        Preparation preparation;
        preparation.written = common;
        preparation.inSomeLibrary = m_inSomeLibrary;
        // A second pass, since a companion may have offered before the libraries and
        // m_inSomeLibrary is complete only now. The three lists share the index of m_offers.
        for (const Offer &offer : std::as_const(m_offers)) {
            QList<CommitEntry> own = offer.entries;
            if (offer.companion) {
                for (auto it = offer.entriesByPart.cbegin(); it != offer.entriesByPart.cend();
                     ++it) {
                    if (m_inSomeLibrary.contains(it.key()))
                        own.append(it.value());
                }
            }
            managers.append(offer.manager);
            entries.append(own);
            generations.append(offer.generation);
            preparation.planned.append(own);
        }
        for (qsizetype i = 0; i < m_offers.size(); ++i) {
            if (!m_offers.at(i).prepare)
                continue;
            // Emptied for each preparer, so that its files go to its own manager only; `planned`
            // keeps growing and shows later preparers what earlier ones added.
            preparation.added.clear();
            preparation.notices.clear();
            m_offers.at(i).prepare(preparation);
            entries[i].append(preparation.added);
            preparation.planned.append(preparation.added);
        }
        QString error;
        m_result = TempFileManager::commitTogether(managers, entries, generations, &error);
        if (m_result) {
            m_written = common;
            for (const QList<CommitEntry> &own : std::as_const(entries)) {
                for (const CommitEntry &entry : own) {
                    // A library committed file by file is one library.
                    const QString path = entry.libraryPath();
                    if (!m_committedPaths.contains(path))
                        m_committedPaths.append(path);
                }
            }
        } else
            m_reason = error.isEmpty() ? QStringLiteral("Failed to commit the libraries") : error;
        // The locks of the preparers go with `preparation`, after the commit.
    }
    if (!m_result)
        qWarning().noquote() << "LibraryCommitGroup: nothing committed:" << m_reason;
    m_done = true;
    // A member's preparer may refer to what lives only while that member waits in commit.
    for (Offer &offer : m_offers)
        offer.prepare = {};
    // The callbacks run with m_mutex held and must not call back into the group: QMutex is not
    // recursive.
    for (const Offer &offer : std::as_const(m_offers)) {
        if (offer.settled)
            offer.settled(m_result, m_result ? m_inSomeLibrary : QSet<QString>(),
                          m_result ? QString() : m_reason);
    }
    m_settled.wakeAll();
}

} // namespace Corvane
