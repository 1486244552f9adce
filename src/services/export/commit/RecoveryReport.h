#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane {

// What the start that finished an interrupted commit did with its paths, and the user's notice
// of it.
class RecoveryReport
{
public:
    // A path the start left as it found it, with where the run's own content of it is kept and
    // where the content from before the run is (each empty: nowhere).
    struct Left
    {
        QString path;
        QString runVersion;
        QString previous;
    };

    // Given the run's content by this start.
    QStringList finished;
    // Where the content that those paths held before is kept.
    QStringList replaced;
    // Put in place by the run itself before it died.
    QStringList inPlace;
    // Changed after the interruption (by the user's tool, or another run): left so.
    QList<Left> changed;
    // Removed after the interruption, or its folder: left removed.
    QList<Left> removed;
    // Could not be given the run's content (it was lost, or a move failed).
    QList<Left> failed;
    // Whether this start moved anything of the transaction, or an earlier start had begun to.
    bool changedAnything = false;
    // Whether the run died in the middle of its commit (its journal beside the output still
    // said so), as opposed to after its last step: the user hears of it even when the run had
    // put everything in place.
    bool diedInCommit = false;

    // Whether the user hears of it: the run died in its commit, or the start changed or left
    // something of it.
    bool worthANotice() const;
    // The notice for the user, naming the libraries (the entries directly below the output
    // root, or the files outside it) and every path left as the user had it.
    QString notice(const QString &outputRoot) const;
    // What a start says of a transaction it could not read or was not allowed to touch.
    static QString untouchedNotice(const QString &outputRoot, const QString &journalPath,
                                   const QString &reason);
};

} // namespace Corvane
