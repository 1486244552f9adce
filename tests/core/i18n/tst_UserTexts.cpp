// Every text of the program that a user can read is said in the language chosen: a sentence
// made in the code, in English or in Chinese, is a message of the catalogue or a text the
// export's display knows, and every message the code marks is in both catalogues.
//
// The sources are read from the build's own source root; what is no user text is told apart by
// the call it is passed to: a log statement, a message marked for the catalogue, a regular
// expression, or a mark that says so (utils/UnshownText.h).

#include "export/core/ExportMessageText.h"
#include "support/InstalledCatalogue.h"
#include "support/LanguageWords.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/TranslationCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The folders of src/ whose texts can reach a user: the console and its start, the BOM reader,
// the services, the export with every writer, the core (network, configuration, log files), the
// view models and the window's own code, and the helpers they all use.
const QStringList kUserFolders{
    QStringLiteral("cli"),   QStringLiteral("main"),       QStringLiteral("bom"),
    QStringLiteral("core"),  QStringLiteral("services"),   QStringLiteral("export"),
    QStringLiteral("utils"), QStringLiteral("viewmodels"), QStringLiteral("ui")};

// The sources of the build's other programs, a developer's tools, which are not `corvane`.
const QStringList kOtherPrograms{QStringLiteral("src/main/sample_cache_main.cpp")};

// A run of adjacent string literals ("a" "b"), where it starts in its file and its text.
struct LiteralRun
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
};

// A source file: its path below the source root, its text, the text with its comments blanked
// (`code`), and that with the inside of its literals blanked too (`masked`), each of the same
// length, so that a place in one is the place in the others.
struct SourceFile
{
    QString path;
    QString text;
    QString code;
    QString masked;
    QList<LiteralRun> runs;

    int lineAt(qsizetype at) const { return int(text.left(at).count(QLatin1Char('\n'))) + 1; }
    QString where(qsizetype at) const
    {
        return path + QLatin1Char(':') + QString::number(lineAt(at));
    }
};

// The text of a literal's inside, its escapes read.
QString unescaped(QStringView inside)
{
    QString text;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside.at(i);
        if (c != QLatin1Char('\\') || i + 1 == inside.size()) {
            text += c;
            continue;
        }
        const QChar next = inside.at(++i);
        if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else
            text += next;
    }
    return text;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether a quote (or the R of a raw string) at `at` opens a literal: no word stands before it
// but an encoding prefix (u'"', L'x', u8'x', U'x', u8R"(...)"). A digit separator (1'000) or an
// identifier's last letter opens none.
bool opensLiteral(const QString &text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && isWordCharacter(text.at(start - 1)))
        --start;
    const QStringView prefix = QStringView(text).mid(start, at - start);
    return prefix.isEmpty() || prefix == u"u8" || prefix == u"u" || prefix == u"U" ||
           prefix == u"L";
}

// A source file of the text, as it stands at `path` below the source root.
SourceFile scannedSource(const QString &path, const QString &source)
{
    SourceFile file;
    file.path = path;
    file.text = source;
    file.code = file.text;
    file.masked = file.text;
    const QString &text = file.text;
    auto blank = [&](QString &into, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (into.at(i) != QLatin1Char('\n'))
                into[i] = QLatin1Char(' ');
        }
    };
    LiteralRun run;
    bool inRun = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('/') && text.mid(i, 2) == QLatin1String("//")) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? text.size() : end;
            blank(file.code, i, end);
            blank(file.masked, i, end);
            i = end;
        } else if (c == QLatin1Char('/') && text.mid(i, 2) == QLatin1String("/*")) {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? text.size() : end + 2;
            blank(file.code, i, end);
            blank(file.masked, i, end);
            i = end;
        } else if (c == QLatin1Char('R') && text.mid(i + 1, 1) == QLatin1String("\"") &&
                   opensLiteral(text, i)) {
            // A raw string, R"delimiter(...)delimiter", as one literal of its own.
            const qsizetype open = text.indexOf(QLatin1Char('('), i + 2);
            const QString close =
                QLatin1Char(')') + text.mid(i + 2, open - i - 2) + QLatin1Char('"');
            qsizetype end = text.indexOf(close, open);
            end = end < 0 ? text.size() : end;
            if (!inRun) {
                run = LiteralRun{i, 0, QString()};
                inRun = true;
            }
            run.text += text.mid(open + 1, end - open - 1);
            run.end = qMin(end + close.size(), text.size());
            blank(file.masked, open + 1, end);
            i = run.end;
            continue;
        } else if (c == QLatin1Char('"')) {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end) != QLatin1Char('"') &&
                   text.at(end) != QLatin1Char('\n'))
                end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
            end = qMin(end, text.size());
            if (!inRun) {
                run = LiteralRun{i, 0, QString()};
                inRun = true;
            }
            run.text += unescaped(QStringView(text).mid(i + 1, end - i - 1));
            run.end = end + 1;
            blank(file.masked, i + 1, end);
            i = end + 1;
            continue;
        } else if (c == QLatin1Char('\'') && opensLiteral(text, i)) {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end) != QLatin1Char('\'') &&
                   text.at(end) != QLatin1Char('\n'))
                end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
            blank(file.masked, i + 1, qMin(end, text.size()));
            i = end + 1;
        } else {
            ++i;
        }
        // A run ends at anything but blanks and comments.
        if (inRun && i > 0 && !file.code.mid(run.end, i - run.end).trimmed().isEmpty()) {
            file.runs.append(run);
            inRun = false;
        }
    }
    if (inRun)
        file.runs.append(run);
    return file;
}

SourceFile readSource(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return SourceFile{sourceRelativePath(path), {}, {}, {}, {}};
    return scannedSource(sourceRelativePath(path), QString::fromUtf8(in.readAll()));
}

QList<SourceFile> readSources(const QStringList &folders)
{
    const QString root = QStringLiteral(CORVANE_SOURCE_DIR);
    QList<SourceFile> files;
    for (const QString &folder : folders) {
        QDirIterator it(root + QStringLiteral("/src/") + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            SourceFile file = readSource(it.next());
            if (!kOtherPrograms.contains(file.path))
                files.append(file);
        }
    }
    std::sort(files.begin(), files.end(),
              [](const SourceFile &a, const SourceFile &b) { return a.path < b.path; });
    return files;
}

// The end of the parenthesis opened at `open` in masked code (past its ")").
qsizetype closingParenthesis(const QString &masked, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < masked.size(); ++i) {
        if (masked.at(i) == QLatin1Char('('))
            ++depth;
        else if (masked.at(i) == QLatin1Char(')') && --depth == 0)
            return i + 1;
    }
    return masked.size();
}

// A function that says its argument from the catalogue, as cliText does:
// QString name(const char *source) { return QCoreApplication::translate("Context", source); }
struct TranslatingFunction
{
    QString name;
    QString context;
    QString definedIn; // the file it is local to, or empty when a header declares it for all
};

// The value of a context named by a constant of the file (const char kContext[] = "...").
QString contextConstant(const SourceFile &file, const QString &name)
{
    const QRegularExpression constant(QStringLiteral("\\b%1\\s*(?:\\[\\s*\\])?\\s*=\\s*\"(\\w+)\"")
                                          .arg(QRegularExpression::escape(name)));
    return constant.match(file.code).captured(1);
}

QList<TranslatingFunction> translatingFunctions(const QList<SourceFile> &files)
{
    static const QRegularExpression function(QStringLiteral(
        "\\b(\\w+)\\s*\\(\\s*const\\s+char\\s*\\*\\s*(\\w+)\\s*\\)\\s*\\{\\s*return\\s+"
        "QCoreApplication::translate\\(\\s*(?:\"(\\w+)\"|(\\w+))\\s*,\\s*(\\w+)\\s*\\)\\s*;"));
    QList<TranslatingFunction> found;
    for (const SourceFile &file : files) {
        for (auto it = function.globalMatch(file.code); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(2) != match.captured(5))
                continue;
            const QString context = match.hasCaptured(3) && !match.captured(3).isEmpty()
                                        ? match.captured(3)
                                        : contextConstant(file, match.captured(4));
            found.append({match.captured(1), context,
                          file.path.endsWith(QLatin1String(".h")) ? QString() : file.path});
        }
    }
    return found;
}

// A class of Qt (QIODevice), whose texts Qt's own catalogue says.
bool isQtContext(const QString &context)
{
    return context.size() > 1 && context.at(0) == QLatin1Char('Q') && context.at(1).isUpper();
}

// A message the code marks for the catalogue: where, its context and its source.
struct MarkedMessage
{
    QString where;
    QString context;
    QString source;
};

// The class whose tr() a file calls: the one named by Q_DECLARE_TR_FUNCTIONS, or the QObject
// of the file pair (one class per file pair).
QString trContext(const SourceFile &file, const QHash<QString, const SourceFile *> &byPath)
{
    static const QRegularExpression declared(
        QStringLiteral("Q_DECLARE_TR_FUNCTIONS\\(\\s*(\\w+)\\s*\\)"));
    QString header = file.path;
    header.replace(QRegularExpression(QStringLiteral("\\.cpp$")), QStringLiteral(".h"));
    for (const SourceFile *pair : {&file, byPath.value(header)}) {
        if (!pair)
            continue;
        if (const QRegularExpressionMatch match = declared.match(pair->code); match.hasMatch())
            return match.captured(1);
        if (pair->code.contains(QLatin1String("Q_OBJECT")))
            return QFileInfo(file.path).completeBaseName();
    }
    return QString();
}

// The spans of a file's code that hold no user text of their own: the log's statements, the
// calls that mark a message or say one from the catalogue (their texts are checked against it),
// regular expressions, and what the code marks as no user text.
QList<QPair<qsizetype, qsizetype>> unshownSpans(const SourceFile &file,
                                                const QSet<QString> &markingCalls)
{
    static const QRegularExpression logStatement(QStringLiteral(
        "\\b(?:qDebug|qInfo|qWarning|qCritical|qFatal|qCDebug|qCInfo|qCWarning|qCCritical|"
        "CORVANE_LOG|CORVANE_LOG_TRACE|CORVANE_LOG_DEBUG|CORVANE_LOG_INFO|CORVANE_LOG_WARN|"
        "CORVANE_LOG_ERROR|CORVANE_LOG_FATAL|Q_ASSERT|Q_ASSERT_X|static_assert)\\b[^;]*;"));
    static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\("));
    static const QRegularExpression expression(
        QStringLiteral("\\bQRegularExpression(?:\\s+\\w+)?\\s*[({]"));
    // A text a table pairs with the catalogue message said for it: the key by which a display
    // knows a text made elsewhere ({"Failed to write file: (.*)", QT_TRANSLATE_NOOP(...)}).
    static const QRegularExpression key(
        QStringLiteral("(?:\"[^\"\\n]*\"\\s*)+,\\s*QT_TRANSLATE_NOOP\\("));
    // A function that gives a log stream (QDebug cellLog() { return qWarning() << ...; }, or
    // such a lambda).
    static const QRegularExpression logFunction(QStringLiteral(
        "\\bQDebug\\s+(\\w+)\\s*\\(|\\b(\\w+)\\s*=\\s*\\[[^\\]]*\\]\\s*\\(\\s*\\)\\s*\\{\\s*"
        "return\\s+(?:qDebug|qInfo|qWarning|qCritical)\\b"));
    QList<QPair<qsizetype, qsizetype>> spans;
    for (auto it = key.globalMatch(file.masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        spans.append({match.capturedStart(), match.capturedEnd()});
    }
    for (auto it = logFunction.globalMatch(file.masked); it.hasNext();) {
        const QRegularExpressionMatch function = it.next();
        const QString name =
            function.captured(1).isEmpty() ? function.captured(2) : function.captured(1);
        const QRegularExpression stream(QStringLiteral("\\b%1\\s*\\([^;]*;").arg(name));
        for (auto use = stream.globalMatch(file.masked); use.hasNext();) {
            const QRegularExpressionMatch match = use.next();
            spans.append({match.capturedStart(), match.capturedEnd()});
        }
    }
    for (auto it = logStatement.globalMatch(file.masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        spans.append({match.capturedStart(), match.capturedEnd()});
    }
    for (auto it = call.globalMatch(file.masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (markingCalls.contains(match.captured(1)))
            spans.append(
                {match.capturedStart(), closingParenthesis(file.masked, match.capturedEnd() - 1)});
    }
    for (auto it = expression.globalMatch(file.masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        spans.append({match.capturedStart(),
                      match.captured().endsWith(QLatin1Char('('))
                          ? closingParenthesis(file.masked, match.capturedEnd() - 1)
                          : file.masked.indexOf(QLatin1Char('}'), match.capturedEnd())});
    }
    return spans;
}

// A text of the sources that a user can read and the code does not take from the catalogue
// (userTextsOf), with where it stands.
struct UserText
{
    QString where;
    QString text;
    // The literals its .arg() calls are given ("error", "errors").
    QStringList argumentWords;
    // The function of the display that it is given to straight (exportMessageText,
    // exportStatusText); empty for none.
    QString passedTo;
};

// The spans of the calls to `function` in masked code (from its name past its ")").
QList<QPair<qsizetype, qsizetype>> callSpans(const SourceFile &file, const QString &function)
{
    const QRegularExpression call(
        QStringLiteral("\\b%1\\s*\\(").arg(QRegularExpression::escape(function)));
    QList<QPair<qsizetype, qsizetype>> spans;
    for (auto it = call.globalMatch(file.masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        spans.append(
            {match.capturedStart(), closingParenthesis(file.masked, match.capturedEnd() - 1)});
    }
    return spans;
}

bool isWithin(qsizetype at, const QList<QPair<qsizetype, qsizetype>> &spans)
{
    return std::any_of(spans.cbegin(), spans.cend(),
                       [at](const auto &span) { return at >= span.first && at < span.second; });
}

// Chinese words: a punctuation mark alone ("：") is none.
bool isChinese(const QString &text)
{
    static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
    return text.contains(chinese);
}

// Words of a sentence: a word followed by a word ("Failed to", "is a", "Export Failed"), also
// with a number, an argument or a mark between them ("No 3D model", "Fetched %1 of", "Export:
// done"), as no format's keywords ("SHAPE ROUND") are; or a text whose one word is a capitalised
// state ("Cancelled", "Preloading... %1/%2", "Exporting..."), as no format's key ("Color",
// "Header") is. A status a run sets is a user's text whatever its words (userTextsOf).
bool isEnglishSentence(const QString &text)
{
    static const QRegularExpression words(
        QStringLiteral("\\b(?:[A-Za-z][a-z]* [a-z]{2,}|[A-Za-z][a-z]+ [A-Za-z]{2,}"
                       "|[A-Za-z][a-z]*(?: (?:%\\d+|\\d[\\w.]*)[.,:;!?/]*)+ [a-z]{2,}"
                       "|[A-Za-z][a-z]+[.,:;!?]+ [a-z]{2,})\\b"));
    static const QRegularExpression oneState(
        QStringLiteral("^[^A-Za-z]*[A-Z][a-z]+(?:ed|ing)[^A-Za-z]*$"
                       "|^[^A-Za-z]*[A-Z][a-z]{2,}\\.\\.\\.[^A-Za-z]*$"));
    return text.contains(words) || text.contains(oneState);
}

// Whether the text holds a word (a status of two letters or more).
bool hasWord(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return text.contains(word);
}

// The text with each argument a path (or a number), and a path after a text that a detail
// follows ("...: ").
QString filled(const QString &text, bool numbers = false)
{
    QString filledIn = text;
    for (int n = 9; n >= 1; --n)
        filledIn.replace(QStringLiteral("%%1").arg(n),
                         numbers ? QString::number(n) : QStringLiteral("/p/%1").arg(n));
    if (filledIn.endsWith(QLatin1Char(' ')) || filledIn.endsWith(QLatin1Char(':')) ||
        filledIn.endsWith(QChar(0xff1a)))
        filledIn += QStringLiteral("/p/0");
    return filledIn;
}

// The text with %1 a number and every later argument `word` ("Completed with 2 errors"), as a
// count and the word counted that the code gives it.
QString countedWith(const QString &text, const QString &word)
{
    QString filledIn = text;
    for (int n = 9; n >= 2; --n)
        filledIn.replace(QStringLiteral("%%1").arg(n), word);
    return filledIn.replace(QStringLiteral("%1"), QStringLiteral("2"));
}

QStringList argumentsOf(const QString &text)
{
    static const QRegularExpression argument(QStringLiteral("%\\d+"));
    QStringList found;
    for (auto it = argument.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    found.removeDuplicates();
    return found;
}

// Each fault on a line of its own (a failure's message is cut short), then their number.
bool reported(const QStringList &faults, const QString &title)
{
    for (const QString &fault : faults)
        qWarning().noquote() << title + QStringLiteral(": ") + fault;
    return faults.isEmpty();
}

// The spans of the .arg() calls that follow a run of literals (through the QStringLiteral or
// QLatin1String around it), from each "(" past its ")".
QList<QPair<qsizetype, qsizetype>> argumentSpansAfter(const SourceFile &file, const LiteralRun &run)
{
    static const QRegularExpression arg(QStringLiteral("\\G[\\s)]*\\.\\s*arg\\s*\\("));
    QList<QPair<qsizetype, qsizetype>> spans;
    qsizetype at = run.end;
    for (QRegularExpressionMatch match = arg.match(file.masked, at); match.hasMatch();
         match = arg.match(file.masked, at)) {
        at = closingParenthesis(file.masked, match.capturedEnd() - 1);
        spans.append({match.capturedEnd() - 1, at});
    }
    return spans;
}

// The texts of the sources that a user can read and the code does not take from the catalogue:
// each run of literals outside the unshown spans that holds a Chinese character or English
// words (isEnglishSentence), and each a run sets as its status (setStatus) whatever its words,
// but for the words its .arg() calls give such a text (checked with it).
QList<UserText> userTextsOf(const QList<SourceFile> &files,
                            const QList<TranslatingFunction> &functions)
{
    const QSet<QString> markingCalls{QStringLiteral("QT_TRANSLATE_NOOP"),
                                     QStringLiteral("QT_TRANSLATE_NOOP3"),
                                     QStringLiteral("QT_TR_NOOP"),
                                     QStringLiteral("translate"),
                                     QStringLiteral("tr"),
                                     QStringLiteral("CORVANE_FOR_LOG"),
                                     QStringLiteral("CORVANE_FOR_DATA")};
    QList<UserText> found;
    for (const SourceFile &file : files) {
        QSet<QString> calls = markingCalls;
        for (const TranslatingFunction &function : functions) {
            if (function.definedIn.isEmpty() || function.definedIn == file.path)
                calls.insert(function.name);
        }
        const QList<QPair<qsizetype, qsizetype>> spans = unshownSpans(file, calls);
        const QList<QPair<qsizetype, qsizetype>> statuses =
            callSpans(file, QStringLiteral("setStatus"));
        const QList<QPair<qsizetype, qsizetype>> messages =
            callSpans(file, QStringLiteral("exportMessageText"));
        const QList<QPair<qsizetype, qsizetype>> statusTexts =
            callSpans(file, QStringLiteral("exportStatusText"));
        QList<QPair<qsizetype, qsizetype>> arguments;
        for (const LiteralRun &run : file.runs)
            arguments += argumentSpansAfter(file, run);
        for (const LiteralRun &run : file.runs) {
            const bool status = hasWord(run.text) && isWithin(run.start, statuses) &&
                                !isWithin(run.start, arguments);
            if (!isChinese(run.text) && !isEnglishSentence(run.text) && !status)
                continue;
            if (isWithin(run.start, spans))
                continue;
            QStringList words;
            for (const auto &span : argumentSpansAfter(file, run)) {
                for (const LiteralRun &inside : file.runs) {
                    if (isWithin(inside.start, {span}))
                        words << inside.text;
                }
            }
            const QString passedTo =
                isWithin(run.start, messages)      ? QStringLiteral("exportMessageText")
                : isWithin(run.start, statusTexts) ? QStringLiteral("exportStatusText")
                                                   : QString();
            found.append({file.where(run.start), run.text, words, passedTo});
        }
    }
    return found;
}

// The English texts among `texts` that a Chinese run shows in English (the Chinese catalogue
// installed): each is known to the export's display (which says the writers' and the services'
// English texts from the catalogue) with its arguments paths or numbers, or a count and the word
// the code counts, or with the system's reason after it in parentheses, or as a status line of a
// run as the window's status says it. The console and the program's start say a text in the
// language only where they give it to the display's functions: one of theirs passes when it is
// given to exportMessageText or exportStatusText straight, and said by it. `checked`: the number
// of English texts.
QList<UserText> englishInAChineseRun(const QList<UserText> &texts, int *checked = nullptr)
{
    QList<UserText> english;
    for (const UserText &found : texts) {
        if (isChinese(found.text))
            continue;
        if (checked != nullptr)
            ++*checked;
        QStringList filledIn{filled(found.text), filled(found.text, true)};
        for (const QString &word : found.argumentWords)
            filledIn << countedWith(found.text, word);
        const bool console = found.where.startsWith(QLatin1String("src/cli/")) ||
                             found.where.startsWith(QLatin1String("src/main/"));
        const bool asMessage = !console || found.passedTo == QLatin1String("exportMessageText");
        const bool asStatus = !console || found.passedTo == QLatin1String("exportStatusText");
        QStringList shown;
        for (const QString &text : std::as_const(filledIn)) {
            if (asMessage)
                shown << exportMessageText(text);
            if (asStatus)
                shown << exportStatusText(text);
        }
        if (asMessage)
            shown << exportMessageText(filled(found.text) + QStringLiteral(" (Broken pipe)"));
        if (std::all_of(shown.cbegin(), shown.cend(),
                        [](const QString &said) { return !englishWordsOf(said).isEmpty(); }))
            english << found;
    }
    return english;
}

} // namespace

class TestUserTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void literalsAreReadWhole_data();
    void literalsAreReadWhole();
    void everyMarkedMessageInBothCatalogues();
    void everyCatalogueMessageMarked();
    void everyEnglishTextInChinese();
    void changedTextIsFound_data();
    void changedTextIsFound();
    void everyChineseTextInEnglish();

private:
    QList<MarkedMessage> markedMessages() const;

    QList<SourceFile> m_files;
    QHash<QString, const SourceFile *> m_byPath;
    QList<TranslatingFunction> m_functions;
    TranslationCatalogue m_english;
    TranslationCatalogue m_chinese;
};

void TestUserTexts::initTestCase()
{
    m_files = readSources(kUserFolders);
    for (const SourceFile &file : std::as_const(m_files))
        m_byPath.insert(file.path, &file);
    // Found from the build's source root, whatever folder holds it.
    QVERIFY2(m_byPath.contains(QStringLiteral("src/cli/CliText.h")),
             qPrintable(QStringLiteral(CORVANE_SOURCE_DIR)));
    m_functions = translatingFunctions(m_files);
    QVERIFY(std::any_of(m_functions.cbegin(), m_functions.cend(), [](const auto &function) {
        return function.name == QLatin1String("cliText") &&
               function.context == QLatin1String("CliConverter");
    }));
    m_english = readProjectCatalogue(QStringLiteral("en"));
    m_chinese = readProjectCatalogue(QStringLiteral("zh_CN"));
    QVERIFY2(m_english.error.isEmpty(), qPrintable(m_english.error));
    QVERIFY2(m_chinese.error.isEmpty(), qPrintable(m_chinese.error));
}

void TestUserTexts::literalsAreReadWhole_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("runs"); // the runs of literals read, in order
    const QString after = QStringLiteral(" n = 0; label = tr(\"Save the library\");");
    for (const char *prefix : {"", "u", "U", "L", "u8"}) {
        QTest::addRow("a quote in a character literal, prefix \"%s\"", prefix)
            << QStringLiteral("const auto q = %1'\"';").arg(QLatin1String(prefix)) + after
            << QStringList{QStringLiteral("Save the library")};
        QTest::addRow("a raw string, prefix \"%s\"", prefix)
            << QStringLiteral("const auto q = %1R\"x(say \"a\" 'b')x\";")
                       .arg(QLatin1String(prefix)) +
                   after
            << QStringList{QStringLiteral("say \"a\" 'b'"), QStringLiteral("Save the library")};
    }
    QTest::addRow("an escaped quote in a character literal")
        << QStringLiteral("const auto q = u'\\'';") + after
        << QStringList{QStringLiteral("Save the library")};
    QTest::addRow("a digit separator") << QStringLiteral("const int n = 1'000;") + after
                                       << QStringList{QStringLiteral("Save the library")};
    QTest::addRow("prefixed strings")
        << QStringLiteral("a = u\"one\"; b = L\"two\"; c = u8\"three\";")
        << QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
}

// The scanner reads each literal whole, whatever prefix it has, so that a text after it is
// found and checked.
void TestUserTexts::literalsAreReadWhole()
{
    QFETCH(QString, source);
    QFETCH(QStringList, runs);
    const SourceFile file = scannedSource(QStringLiteral("src/cli/Scanned.cpp"), source);
    QStringList read;
    for (const LiteralRun &run : file.runs)
        read << run.text;
    QCOMPARE(read, runs);
    QCOMPARE(file.masked.size(), source.size());
}

// Every message the code marks or says from the catalogue, with its context.
QList<MarkedMessage> TestUserTexts::markedMessages() const
{
    static const QRegularExpression withContext(QStringLiteral(
        "\\b(?:QT_TRANSLATE_NOOP|QT_TRANSLATE_NOOP3|translate)\\(\\s*(?:\"(\\w+)\"|(\\w+))\\s*,"
        "\\s*\""));
    static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\(\\s*\""));
    QList<MarkedMessage> found;
    // The first run of literals at or after `at`.
    auto runAt = [](const SourceFile &file, qsizetype at) {
        for (const LiteralRun &run : file.runs) {
            if (run.start >= at)
                return run;
        }
        return LiteralRun{};
    };
    for (const SourceFile &file : m_files) {
        for (auto it = withContext.globalMatch(file.code); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString context = !match.captured(1).isEmpty()
                                        ? match.captured(1)
                                        : contextConstant(file, match.captured(2));
            if (isQtContext(context) && !m_english.contexts.contains(context))
                continue;
            const LiteralRun run = runAt(file, match.capturedEnd() - 1);
            found.append({file.where(run.start), context, run.text});
        }
        QHash<QString, QString> functions;
        for (const TranslatingFunction &function : m_functions) {
            if (function.definedIn.isEmpty() || function.definedIn == file.path)
                functions.insert(function.name, function.context);
        }
        for (auto it = call.globalMatch(file.code); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString name = match.captured(1);
            QString context = functions.value(name);
            const bool ownClass =
                name == QLatin1String("tr") || name == QLatin1String("QT_TR_NOOP");
            if (context.isEmpty() && ownClass)
                context = trContext(file, m_byPath);
            if (context.isEmpty() && !ownClass)
                continue;
            // A context of Qt's own catalogue, which says Qt's texts.
            if (isQtContext(context) && !m_english.contexts.contains(context))
                continue;
            const LiteralRun run = runAt(file, match.capturedEnd() - 1);
            found.append({file.where(run.start), context, run.text});
        }
    }
    return found;
}

// Every message the code marks is in both catalogues, finished, with its arguments; in English
// without a Chinese character. A text marked without its entries, or one whose catalogue source
// was changed, would be shown in the catalogue's source language in a run of the other.
void TestUserTexts::everyMarkedMessageInBothCatalogues()
{
    const QList<MarkedMessage> marked = markedMessages();
    QStringList faults;
    for (const MarkedMessage &message : marked) {
        const QString shown = message.where + QStringLiteral(": ") + message.context +
                              QStringLiteral(" \"") + message.source + QLatin1Char('"');
        if (message.context.isEmpty()) {
            faults << shown + QStringLiteral(": its context is not known");
            continue;
        }
        const CatalogueMessage english = m_english.message(message.context, message.source);
        const CatalogueMessage chinese = m_chinese.message(message.context, message.source);
        if (!english.finished)
            faults << shown + QStringLiteral(": no finished entry in translations_corvane_en.ts");
        else if (!chineseCharactersOf(english.translation).isEmpty())
            faults << shown + QStringLiteral(": Chinese in its English: ") + english.translation;
        else if (argumentsOf(english.translation) != argumentsOf(message.source))
            faults << shown + QStringLiteral(": other arguments in its English: ") +
                          english.translation;
        if (!chinese.finished)
            faults << shown +
                          QStringLiteral(": no finished entry in translations_corvane_zh_CN.ts");
        else if (argumentsOf(chinese.translation) != argumentsOf(message.source))
            faults << shown + QStringLiteral(": other arguments in its Chinese: ") +
                          chinese.translation;
    }
    QVERIFY2(reported(faults, QStringLiteral("Not in the catalogues")),
             qPrintable(QString::number(faults.size())));
    // The console's, the BOM reader's, the writers' and the commit's messages: the calls were
    // really found.
    QVERIFY2(marked.size() > 1000, qPrintable(QString::number(marked.size())));
}

// Every message of a context the code says is one the code marks: a catalogue source changed
// (or a text reworded where it is made, its old entry left) leaves a message no code uses.
// Contexts that the window's documents use too are checked with them (ui_ShellTranslations).
void TestUserTexts::everyCatalogueMessageMarked()
{
    QHash<QString, QSet<QString>> marked;
    for (const MarkedMessage &message : markedMessages())
        marked[message.context].insert(message.source);
    QStringList faults;
    for (auto it = marked.cbegin(); it != marked.cend(); ++it) {
        for (const TranslationCatalogue *catalogue : {&m_english, &m_chinese}) {
            const QMap<QString, CatalogueMessage> messages = catalogue->context(it.key());
            for (auto message = messages.cbegin(); message != messages.cend(); ++message) {
                if (!it.value().contains(message.key()))
                    faults << (catalogue == &m_english
                                   ? QStringLiteral("translations_corvane_en.ts: ")
                                   : QStringLiteral("translations_corvane_zh_CN.ts: ")) +
                                  it.key() + QStringLiteral(" \"") + message.key() +
                                  QStringLiteral("\": no code marks it");
            }
        }
    }
    faults.sort();
    QVERIFY2(reported(faults, QStringLiteral("Marked by no code")),
             qPrintable(QString::number(faults.size())));
    QVERIFY(marked.contains(QStringLiteral("CliConverter")));
}

// Every English text that can reach a user reads in Chinese in a Chinese run: it is known to
// the export's display, or it is not a user's text and the code says so (englishInAChineseRun).
void TestUserTexts::everyEnglishTextInChinese()
{
    const InstalledCatalogue catalogue(QStringLiteral("zh_CN"));
    QVERIFY(catalogue.installed());
    int checked = 0;
    QStringList faults;
    for (const UserText &found : englishInAChineseRun(userTextsOf(m_files, m_functions), &checked))
        faults << found.where + QStringLiteral(": \"") + found.text + QLatin1Char('"') +
                      (found.where.startsWith(QLatin1String("src/cli/")) ||
                               found.where.startsWith(QLatin1String("src/main/"))
                           ? QStringLiteral(" (mark it, or give it to exportMessageText or "
                                            "exportStatusText straight)")
                           : QString());
    faults.sort();
    QVERIFY2(reported(faults, QStringLiteral("English in a Chinese run")),
             qPrintable(QString::number(faults.size())));
    QVERIFY2(checked > 100, qPrintable(QString::number(checked)));
}

// A text of the code changed in a copy of its file (a source of the checkout, or a few lines of
// code at a path of the sources) is found, and said in Chinese or not as the display says it.
void TestUserTexts::changedTextIsFound_data()
{
    QTest::addColumn<QString>("path");        // below the source root
    QTest::addColumn<QString>("from");        // in the file as it is; empty: `to` is the whole file
    QTest::addColumn<QString>("to");          // in the copy
    QTest::addColumn<QStringList>("english"); // the texts of the copy a Chinese run shows so

    const QString footprints = QStringLiteral("src/services/export/FootprintExportStage.cpp");
    const QString worker = QStringLiteral("src/services/export/ExportWorkerBase.cpp");
    const QString progress = QStringLiteral("src/viewmodels/ExportProgressViewModel.cpp");
    QTest::addRow("a part without a 3D model, as it is") << footprints << "\"No 3D model\""
                                                         << "\"No 3D model\"" << QStringList();
    QTest::addRow("a part without a 3D model, reworded")
        << footprints << "\"No 3D model\""
        << "\"No 3D models\"" << QStringList{"No 3D models"};
    QTest::addRow("a cancelled part, as it is") << worker << "\"Cancelled\""
                                                << "\"Cancelled\"" << QStringList();
    QTest::addRow("a cancelled part, reworded") << worker << "\"Cancelled\""
                                                << "\"Canceled\"" << QStringList{"Canceled"};
    QTest::addRow("the first status, reworded")
        << progress << "setStatus(QStringLiteral(\"Ready\"))"
        << "setStatus(QStringLiteral(\"Idle\"))" << QStringList{"Idle"};
    QTest::addRow("the preload's progress, reworded")
        << progress << "\"Preloading... %1/%2\""
        << "\"Loading... %1/%2\"" << QStringList{"Loading... %1/%2"};
    QTest::addRow("the errors of a run, reworded")
        << progress << "\"Completed with %1 %2\""
        << "\"Finished with %1 %2\"" << QStringList{"Finished with %1 %2"};
    QTest::addRow("the errors of a preload, reworded")
        << progress << "\"Preload completed with %1 %2\""
        << "\"Preload finished with %1 %2\"" << QStringList{"Preload finished with %1 %2"};
    // The console says a text of the display's only through its functions.
    const QString cancelled = QStringLiteral("void f() { printLine(%1); }");
    QTest::addRow("a known text printed by the console")
        << "src/cli/Printed.cpp"
        << "" << cancelled.arg("QStringLiteral(\"Export cancelled\")")
        << QStringList{"Export cancelled"};
    QTest::addRow("a known text printed by the program's start")
        << "src/main/Printed.cpp"
        << "" << cancelled.arg("QStringLiteral(\"Export cancelled\")")
        << QStringList{"Export cancelled"};
    QTest::addRow("a known text the console says through the display")
        << "src/cli/Printed.cpp"
        << "" << cancelled.arg("exportMessageText(QStringLiteral(\"Export cancelled\"))")
        << QStringList();
    QTest::addRow("a known status the console says as a message")
        << "src/cli/Printed.cpp"
        << "" << cancelled.arg("exportMessageText(QStringLiteral(\"Starting export...\"))")
        << QStringList{"Starting export..."};
    QTest::addRow("a known status the console says as a status")
        << "src/cli/Printed.cpp"
        << "" << cancelled.arg("exportStatusText(QStringLiteral(\"Starting export...\"))")
        << QStringList();
    QTest::addRow("a known text of the services")
        << "src/services/Printed.cpp"
        << "" << cancelled.arg("QStringLiteral(\"Export cancelled\")") << QStringList();
    QTest::addRow("a text after a quote in a character literal")
        << "src/services/Printed.cpp"
        << ""
        << "void f() { const auto q = u'\"'; fail(QStringLiteral(\"Nothing was written\")); }"
        << QStringList{"Nothing was written"};
}

void TestUserTexts::changedTextIsFound()
{
    QFETCH(QString, path);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, english);
    QString source = to;
    if (!from.isEmpty()) {
        source = QString::fromUtf8(readFile(QStringLiteral(CORVANE_SOURCE_DIR "/") + path));
        QVERIFY2(source.count(from) == 1, qPrintable(from));
        source.replace(from, to);
    }
    const InstalledCatalogue catalogue(QStringLiteral("zh_CN"));
    QVERIFY(catalogue.installed());
    QStringList found;
    for (const UserText &text :
         englishInAChineseRun(userTextsOf({scannedSource(path, source)}, m_functions)))
        found << text.text;
    QCOMPARE(found, english);
}

// Every Chinese text that can reach a user reads in English in an English run.
void TestUserTexts::everyChineseTextInEnglish()
{
    const InstalledCatalogue catalogue(QStringLiteral("en"));
    QVERIFY(catalogue.installed());
    QStringList faults;
    for (const UserText &found : userTextsOf(m_files, m_functions)) {
        if (!isChinese(found.text))
            continue;
        const QString text = filled(found.text);
        if (!chineseCharactersOf(exportMessageText(text)).isEmpty())
            faults << found.where + QStringLiteral(": \"") + found.text + QLatin1Char('"');
    }
    QVERIFY2(reported(faults, QStringLiteral("Chinese in an English run")),
             qPrintable(QString::number(faults.size())));
}

CORVANE_TEST_MAIN(TestUserTexts)

#include "tst_UserTexts.moc"
