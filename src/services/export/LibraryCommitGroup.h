#pragma once

#include "services/export/TempFileManager.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <functional>
#include <memory>

namespace Corvane {

// The commit of everything one run writes into one output folder (symbols, footprints, their
// 3D models, the library tables and import notes), made as one transaction: each library stage
// offers its staged entries with the parts they hold, or leaves when it writes nothing; the 3D
// model stage offers its files by part, as a companion; the last library member to wait
// commits every offer at once, what names after what it names (CommitRank). A crash in the
// middle of it is finished by the next start (TransactionRecovery), never undone: no success
// once reported is taken back.
//
// Nothing is committed unless every member offered, the run was not cancelled, and at least
// one part is in every library's offer: a part is written only when each library holds it, and
// a run whose parts all failed in one of the libraries leaves every library as it was. A
// companion's files go only with the parts some library of the commit holds (a footprint
// written for a part whose symbol failed still finds its model); its parts keep no part out.
//
// Thread-safe; library members call from their own threads and wait there (never on the thread
// that cancels them). A companion never waits, and never commits on its own thread unless no
// library member is left to do it.
class LibraryCommitGroup
{
public:
    // What a member may add to the commit once the group knows what it writes.
    struct Preparation
    {
        QSet<QString> written;             // the parts every library holds
        QSet<QString> inSomeLibrary;       // the parts at least one library holds
        QList<CommitEntry> planned;        // every entry of the commit so far
        QList<CommitEntry> added;          // the member's own files, staged by it
        QList<std::shared_ptr<void>> held; // kept until the commit has ended (locks)
        QStringList notices; // the member's lines for the user: files it left as they were
    };
    // Stages files made from what the commit writes (a library table, a manifest) and appends
    // their entries to `added`; skips a file the commit already holds (`planned`). Runs on the
    // committing thread, before anything moves. A file it cannot make is left out, with a line
    // for the user in `notices` where the user has something to do about it.
    using Preparer = std::function<void(Preparation &)>;
    // What a companion hears once the group has ended: whether it committed, the parts whose
    // files went in and, when nothing did, why. Called on the thread that settled the group.
    using Settled =
        std::function<void(bool committed, const QSet<QString> &kept, const QString &reason)>;

    // `members` counts the library stages and the companion.
    explicit LibraryCommitGroup(int members);

    // Offers `entries` of `manager`, which hold `parts`, and waits for the other members.
    // True when they were committed; false with the reason otherwise (nothing of this member
    // was moved then).
    bool commit(TempFileManager *manager, const QList<CommitEntry> &entries,
                const QStringList &parts, QString *reason, const Preparer &prepare = {});
    // Offers files that go with parts of the libraries, by part number: each is committed only
    // when a library of the commit holds its part. Never waits; `settled` tells the outcome.
    // `manager` is kept until then.
    void offerCompanion(const QSharedPointer<TempFileManager> &manager,
                        const QMap<QString, QList<CommitEntry>> &entries, const Preparer &prepare,
                        const Settled &settled);
    // A member that commits nothing; a second call, or one after commit, does nothing. A
    // companion that offered and was rolled back since calls it as it goes: once it returns,
    // the group calls nothing of the companion's any more.
    void leave(TempFileManager *manager);
    // The parts every offer held, once the group has ended (what the run wrote).
    QSet<QString> writtenParts() const;
    // The final paths of every entry the group committed; empty until it has, and when it
    // committed nothing. A commit in progress ends before this returns.
    QStringList committedPaths() const;
    // The parts whose companion files went in, once the group has ended: those some library of
    // the commit holds; none when nothing was committed.
    QSet<QString> companionParts() const;

private:
    struct Offer
    {
        TempFileManager *manager = nullptr;
        QSharedPointer<TempFileManager> keptManager; // a companion's
        QList<CommitEntry> entries;
        QMap<QString, QList<CommitEntry>> entriesByPart; // a companion's
        QSet<QString> parts;
        quint64 generation = 0;
        Preparer prepare;
        Settled settled;
        bool companion = false;
    };
    // Under m_mutex, once no member is pending: decides and commits.
    void settle();
    // Under m_mutex: whether a library member waits in commit (and would settle).
    bool anyMemberWaits() const;

    mutable QMutex m_mutex;
    QWaitCondition m_settled;
    int m_pending;
    QList<Offer> m_offers;
    QSet<TempFileManager *> m_arrived;
    bool m_anyLeft = false;
    bool m_settling = false;
    bool m_done = false;
    bool m_result = false;
    QString m_reason;
    QSet<QString> m_written;
    QStringList m_committedPaths;
    QSet<QString> m_inSomeLibrary;
};

} // namespace Corvane
