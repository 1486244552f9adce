/*
 * Rewrites library files in place as another tool would save them, with other bytes but the same
 * content. The entry point walks folders, tells archives from texts by their first bytes, and
 * hands each file to one of three helpers. Texts are changed in memory; zip archives and compound
 * documents are unpacked into a scratch folder and packed again by outside programs. The original
 * is overwritten only after the new archive has been built.
 */
#include "support/ToolSaves.h"

#include "support/ChildProcess.h"
#include "support/CompoundFileReader.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace Corvane::Test {

namespace {

// Runs one program to its end in `folder`; `error` is set only when the exit code is not 0.
bool tool(const QString &program, const QStringList &arguments, const QString &folder,
          QString *error)
{
    ProgramRun run;
    run.program = program;
    run.arguments = arguments;
    run.workingDirectory = folder;
    const ChildRun ran = runProgram(run);
    if (ran.exitCode != 0)
        *error = program + QStringLiteral(": ") + QString::fromUtf8(ran.standardError);
    return ran.exitCode == 0;
}

// The text with CR LF line ends, or with its lines indented otherwise and blanks after them.
QByteArray savedText(const QByteArray &text, ToolSave save)
{
    QList<QByteArray> lines = text.split('\n');
    // "a\nb\n" splits into "a", "b" and an empty piece. That piece is dropped and the line end put
    // back after the join, so the empty piece is not taken for a line.
    const bool endsWithLineEnd = text.endsWith('\n');
    if (endsWithLineEnd)
        lines.removeLast();
    for (QByteArray &line : lines) {
        // Without this, a text that already has CR LF ends would get a second CR.
        if (line.endsWith('\r'))
            line.chop(1);
        if (save == ToolSave::Reindented && !line.trimmed().isEmpty()) {
            // Only spaces count as indent: "  x" becomes a tab, the two spaces, "x" and two
            // blanks, while "x" only gains the blanks. Blank lines stay empty or as they are.
            const qsizetype indent =
                std::find_if(line.cbegin(), line.cend(), [](char c) { return c != ' '; }) -
                line.cbegin();
            line = (indent > 0 ? QByteArray("\t") + QByteArray(indent, ' ') : QByteArray()) +
                   line.mid(indent) + "  ";
        }
    }
    const QByteArray end = save == ToolSave::CrLf ? "\r\n" : "\n";
    return lines.join(end) + (endsWithLineEnd ? end : QByteArray());
}

// A zip archive packed anew by `zip`: deflated as hard as it can, its members in the reverse
// order, without folder entries.
bool repackZip(const QString &path, QString *error)
{
    QTemporaryDir scratch;
    const QString members = scratch.filePath(QStringLiteral("members"));
    const QString packed = scratch.filePath(QStringLiteral("packed.zip"));
    if (!QDir().mkpath(members) ||
        !tool(QStringLiteral("unzip"), {QStringLiteral("-q"), path, QStringLiteral("-d"), members},
              QString(), error))
        return false;
    QStringList names;
    QDirIterator it(members, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(members).relativeFilePath(it.next());
    // `zip` stores members in the order they are named, so a.txt and b.txt end up as b.txt, a.txt.
    std::sort(names.begin(), names.end(), std::greater<>());
    // The names are relative to `members`, which is therefore the working directory; otherwise the
    // archive would not find or name them alike.
    return tool(QStringLiteral("zip"),
                QStringList{QStringLiteral("-q"), QStringLiteral("-9"), QStringLiteral("-X"),
                            QStringLiteral("-D"), packed} +
                    names,
                members, error) &&
           writeFile(path, readFile(packed));
}

// A compound document laid out anew by `gsf createole`, from the streams and storages olefile
// reads of it.
bool relayCompound(const QString &path, QString *error)
{
    const CompoundFileContent content = readWithOlefile(path);
    if (!content.ok) {
        *error = content.error;
        return false;
    }
    QTemporaryDir scratch;
    const QString tree = scratch.filePath(QStringLiteral("tree"));
    const QString laid = scratch.filePath(QStringLiteral("laid.ole"));
    // Storages come first because `writeFile` creates no folders for the streams inside them.
    for (const QString &storage : content.storages) {
        if (!QDir().mkpath(tree + QLatin1Char('/') + storage))
            return false;
    }
    for (auto it = content.streams.cbegin(); it != content.streams.cend(); ++it) {
        if (!writeFile(tree + QLatin1Char('/') + it.key(), it.value()))
            return false;
    }
    // Only the top names are passed, relative to `tree`, in descending order.
    QStringList top = QDir(tree).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    std::sort(top.begin(), top.end(), std::greater<>());
    return tool(QStringLiteral("gsf"), QStringList{QStringLiteral("createole"), laid} + top, tree,
                error) &&
           writeFile(path, readFile(laid));
}

} // namespace

bool saveAgain(const QString &path, ToolSave save, QString *error)
{
    if (QFileInfo(path).isDir()) {
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // The first failure ends the walk, and files already saved keep their new form. With
            // `Repacked`, one plain text in the folder is enough to fail.
            if (!saveAgain(it.next(), save, error))
                return false;
        }
        return true;
    }
    const QByteArray bytes = readFile(path);
    const bool zip = bytes.startsWith("PK\x03\x04");
    const bool compound = bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    if (save == ToolSave::Repacked) {
        if (!zip && !compound) {
            *error = path + QStringLiteral(": neither a zip archive nor a compound document");
            return false;
        }
        return zip ? repackZip(path, error) : relayCompound(path, error);
    }
    // Changing line ends inside an archive would corrupt it, so the text forms refuse one before
    // anything is written.
    if (zip || compound) {
        *error = path + QStringLiteral(": not a text");
        return false;
    }
    return writeFile(path, savedText(bytes, save));
}

} // namespace Corvane::Test
