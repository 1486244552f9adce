#pragma once

#include "services/export/TempFileManager.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

namespace Corvane {

// The commit of the libraries one run writes into one output folder (symbols, footprints),
// made as one transaction: each library stage offers its staged entries with the parts they
// hold, or leaves when it writes nothing; the last member to arrive commits every offer at
// once. A crash then leaves all of them old or all new, and start-up recovery rolls back the
// one transaction whole.
//
// Nothing is committed unless every member offered, the run was not cancelled, and at least
// one part is in every offer: a part is written only when each library holds it, and a run
// whose parts all failed in one of the libraries leaves every library as it was.
//
// Thread-safe; members call from their own threads and wait there (never on the thread that
// cancels them).
class LibraryCommitGroup
{
public:
    explicit LibraryCommitGroup(int members);

    // Offers `entries` of `manager`, which hold `parts`, and waits for the other members.
    // True when they were committed; false with the reason otherwise (nothing of this member
    // was moved then).
    bool commit(TempFileManager *manager, const QList<CommitEntry> &entries,
                const QStringList &parts, QString *reason);
    // A member that commits nothing; a second call, or one after commit, does nothing.
    void leave(TempFileManager *manager);
    // The parts every offer held, once the group has ended (what the run wrote).
    QSet<QString> writtenParts() const;

private:
    struct Offer
    {
        TempFileManager *manager = nullptr;
        QList<CommitEntry> entries;
        QSet<QString> parts;
        quint64 generation = 0;
    };
    // Under m_mutex, once no member is pending: decides and commits.
    void settle();

    mutable QMutex m_mutex;
    QWaitCondition m_settled;
    int m_pending;
    QList<Offer> m_offers;
    QSet<TempFileManager *> m_arrived;
    bool m_anyLeft = false;
    bool m_done = false;
    bool m_result = false;
    QString m_reason;
    QSet<QString> m_written;
};

} // namespace Corvane
