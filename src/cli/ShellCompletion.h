#pragma once

#include <QString>
#include <QStringList>

namespace Corvane {

// Shells whose completion scripts the program prints with `--completion <shell>`.
enum class CompletionShell { Bash = 0, Zsh = 1, Fish = 2 };

// The names `--completion` accepts, in any case, in the order of CompletionShell.
const QStringList &completionShellNames();

// The shell named by a `--completion` value, in any case; any other name, an empty one
// included, means bash (the command line refuses such a name before a script is printed).
CompletionShell completionShellType(const QString &shellName);

// The completion script of a shell, ending with a line end. The scripts complete `corvane`,
// and fetch the part numbers of the component cache through `corvane --complete lcsc-id`
// (standard error discarded, one candidate per line).
QString completionScript(CompletionShell shell);

} // namespace Corvane
