#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace Corvane {

// A text for the user made from the catalogue in the interface language where it happens (a
// notice of a run: what a start finished of a killed run, a library table left as it was, what
// stood where the cache keeps a file; a part's failure of the fetch), and carried on from there
// as the text it was made as: the console prints it, the log records it, a run's records hold it
// and compare it. What makes it (the catalogue's words with their arguments, as a function that
// says them in the language of the moment) is kept with the text it made, so that where the text
// is shown it can be said again in the language of that moment (the window's, after a switch).
//
// Any thread may make texts and find them again at once. The kNewestKept texts most recently
// made or found again are kept: a text made again or said again becomes the newest, and the one
// left unused the longest is forgotten first, to be shown as it was made.
class RetranslatableText
{
public:
    using Maker = std::function<QString()>;

    static constexpr int kNewestKept = 1024;

    // The text `make` gives now, kept with `make`. `make` is called again from whichever thread
    // shows the text: it reads only what it holds.
    static QString made(Maker make);

    // A text `made` gave, said in the current language; nothing for any other text.
    static std::optional<QString> retranslated(const QString &text);

    // A text made so with a change of its own (its paths shown otherwise), `rewrite` applied to
    // it: kept in turn, so that the changed text is said again, changed the same way.
    static QString rewritten(const QString &text,
                             const std::function<QString(const QString &)> &rewrite);
};

} // namespace Corvane
