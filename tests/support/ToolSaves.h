#pragma once

#include <QString>

namespace Corvane::Test {

// What a user's tool does to a library file it saves again without changing what it holds.
enum class ToolSave {
    CrLf,       // a text with CR LF line ends
    Reindented, // a text whose lines are indented otherwise, with blanks after them
    Repacked,   // a zip archive packed anew by `zip` (deflated, its members in another order),
                // or a compound document laid out anew by libgsf's `gsf createole` from the
                // streams python3-olefile reads
};

// Saves the file at `path` again (each file below it, for a folder) as `save` says. False,
// with why in `error`, when a tool fails or the file is not of the kind `save` is for.
bool saveAgain(const QString &path, ToolSave save, QString *error);

} // namespace Corvane::Test
