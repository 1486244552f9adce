// Every text of the program that a user can read is said in the language chosen: a sentence
// made in the code, in English or in Chinese, is a message of the catalogue or a text the
// export's display knows, and every message the code marks is in both catalogues.
//
// The sources are read from the build's own source root; what is no user text is told apart by
// the call it is passed to: a log statement, a message marked for the catalogue, a regular
// expression, or a mark that says so (utils/UnshownText.h). A text marked for the log never
// reaches a user, no words are joined to a translated text, and the window's documents say
// every text through the catalogue.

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
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <utility>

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
        bool isHex = false;
        const ushort code =
            next == QLatin1Char('u') ? inside.mid(i + 1, 4).toUShort(&isHex, 16) : ushort(0);
        if (isHex && inside.mid(i + 1, 4).size() == 4) {
            text += QChar(code);
            i += 4;
        } else if (next == QLatin1Char('n'))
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

// The "(" that ends the delimiter of a raw string whose delimiter starts at `from`
// (R"delimiter(...)delimiter"), or -1 when none does: at most 16 characters, none of them a
// blank, a parenthesis, a backslash or a quote.
qsizetype rawStringOpening(const QString &text, qsizetype from)
{
    for (qsizetype at = from; at < text.size() && at <= from + 16; ++at) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('('))
            return at;
        if (c.isSpace() || c == QLatin1Char(')') || c == QLatin1Char('\\') || c == QLatin1Char('"'))
            return -1;
    }
    return -1;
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
                   opensLiteral(text, i) && rawStringOpening(text, i + 2) >= 0) {
            // A raw string, R"delimiter(...)delimiter", as one literal of its own.
            const qsizetype open = rawStringOpening(text, i + 2);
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

// Whether a match of `pattern` in `text`, from `from` on, starts within `spans`. Each match is
// taken in turn until one does, so the look ends on any text.
bool matchWithin(const QRegularExpression &pattern, const QString &text, qsizetype from,
                 const QList<QPair<qsizetype, qsizetype>> &spans)
{
    for (auto it = pattern.globalMatch(text, from); it.hasNext();) {
        if (isWithin(it.next().capturedStart(), spans))
            return true;
    }
    return false;
}

// The function (or lambda) of masked code that returns what stands at `at` ("return text;"):
// the last one defined before it; empty when `at` is not returned.
QString returningFunction(const QString &masked, qsizetype at)
{
    static const QRegularExpression returned(QStringLiteral("\\breturn\\s*$"));
    static const QRegularExpression definition(QStringLiteral(
        "\\b(\\w+)\\s*\\([^;{}]*\\)\\s*(?:const\\s*)?\\{|\\b(\\w+)\\s*=\\s*\\[[^\\]]*\\]\\s*"
        "(?:\\([^)]*\\))?\\s*\\{"));
    static const QStringList notFunctions{
        QStringLiteral("return"), QStringLiteral("CORVANE_FOR_LOG"),
        QStringLiteral("if"),     QStringLiteral("while"),
        QStringLiteral("for"),    QStringLiteral("switch"),
        QStringLiteral("catch")};
    const QString before = masked.left(at);
    if (!returned.match(before).hasMatch())
        return QString();
    QString function;
    for (auto it = definition.globalMatch(before); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        if (!notFunctions.contains(name))
            function = name;
    }
    return function;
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

// The calls that say a text in the language of the run: those that take it from the catalogue
// (tr, translate, the file's translating functions such as cliText) and the export's display.
QSet<QString> languageCallsOf(const SourceFile &file, const QList<TranslatingFunction> &functions)
{
    QSet<QString> calls{QStringLiteral("tr"), QStringLiteral("translate"),
                        QStringLiteral("exportMessageText"), QStringLiteral("exportStatusText"),
                        QStringLiteral("exportNoticeText")};
    for (const TranslatingFunction &function : functions) {
        if (function.definedIn.isEmpty() || function.definedIn == file.path)
            calls.insert(function.name);
    }
    return calls;
}

// The spans of the calls that write the console's lines: the console printer's, and the
// program's start writing to its standard streams.
QList<QPair<qsizetype, qsizetype>> consoleSpans(const SourceFile &file)
{
    static const QRegularExpression call(
        QStringLiteral("\\b(?:printLine|printErrorLine|print|writeToStream)\\s*\\(|\\bwrite\\s*\\("
                       "\\s*std(?:out|err)\\b"));
    QList<QPair<qsizetype, qsizetype>> spans;
    for (auto it = call.globalMatch(file.masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype open = file.masked.indexOf(QLatin1Char('('), match.capturedStart());
        spans.append({match.capturedStart(), closingParenthesis(file.masked, open)});
    }
    return spans;
}

// The statement of masked code around `at`: from the end of the one before (";", "{" or "}")
// to its ";".
QPair<qsizetype, qsizetype> statementAround(const QString &masked, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && !QStringLiteral(";{}").contains(masked.at(start - 1)))
        --start;
    qsizetype end = masked.indexOf(QLatin1Char(';'), at);
    return {start, end < 0 ? masked.size() : end};
}

// The words of a piece that a user reads as words: not the console's commands and options that
// a user types as they are ("--output <path>", "bom"), nor the names of the formats, the tools
// and the data (englishWordsOf).
QStringList wordsOfAPiece(const QString &piece)
{
    static const QRegularExpression typed(
        QStringLiteral("(?:^|(?<=[\\s\\[(,|]))(?:--?\\w[\\w-]*|<[\\w-]+>)"));
    static const QStringList commands{QStringLiteral("bom"),     QStringLiteral("component"),
                                      QStringLiteral("batch"),   QStringLiteral("convert"),
                                      QStringLiteral("corvane"), QStringLiteral("Corvane")};
    QString rest = piece;
    rest.remove(typed);
    QStringList words;
    for (const QString &word : englishWordsOf(rest)) {
        if (!commands.contains(word))
            words << word;
    }
    return words;
}

// Whether the run of literals is a piece joined to others by + or %, or given to .arg():
// QStringLiteral(" failed") + path, text + " failed", ....arg("failed").
bool isJoinedPiece(const SourceFile &file, const LiteralRun &run,
                   const QList<QPair<qsizetype, qsizetype>> &argumentSpans)
{
    static const QRegularExpression wrapperBefore(QStringLiteral(
        "(?:\\b(?:QStringLiteral|QLatin1String|QLatin1StringView|QStringView|QString|"
        "QByteArrayLiteral|u8?|U|L)\\s*\\(?\\s*)$"));
    static const QRegularExpression joinBefore(QStringLiteral("(?:\\+=?|%)\\s*$"));
    static const QRegularExpression joinAfter(QStringLiteral("^[\\s)]*(?:\\+(?!\\+)|%)"));
    QString before = file.masked.left(run.start);
    before.remove(wrapperBefore);
    return before.contains(joinBefore) || file.masked.mid(run.end, 80).contains(joinAfter) ||
           isWithin(run.start, argumentSpans);
}

// The properties of the view models that the window shows as text: a QString property named
// for a text (...Text, ...Reason, ...Message) that a document of the window reads. The getter's
// name for each.
QStringList shownGettersOf(const SourceFile &header, const QSet<QString> &readByTheWindow)
{
    static const QRegularExpression property(QStringLiteral(
        "Q_PROPERTY\\(\\s*QString\\s+(\\w+(?:Text|Reason|Message))\\s+READ\\s+(\\w+)"));
    QStringList getters;
    for (auto it = property.globalMatch(header.code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (readByTheWindow.contains(match.captured(1)))
            getters << match.captured(2);
    }
    return getters;
}

// The body of the function `name` that the file defines (Class::name(...) ... { ... }), from its
// "{" past its "}"; empty when it defines none.
QPair<qsizetype, qsizetype> functionBody(const SourceFile &file, const QString &name)
{
    const QRegularExpression definition(
        QStringLiteral("::%1\\s*\\([^;{]*\\)\\s*(?:const\\s*)?\\{").arg(name));
    const QRegularExpressionMatch match = definition.match(file.masked);
    if (!match.hasMatch())
        return {0, 0};
    int depth = 0;
    for (qsizetype i = match.capturedEnd() - 1; i < file.masked.size(); ++i) {
        if (file.masked.at(i) == QLatin1Char('{'))
            ++depth;
        else if (file.masked.at(i) == QLatin1Char('}') && --depth == 0)
            return {match.capturedEnd() - 1, i + 1};
    }
    return {match.capturedEnd() - 1, file.masked.size()};
}

// Where a text reaches the window in a view model's file: the getters of the texts it shows,
// what sets a member they read (m_failureReason = ...), and the calls of the file's functions
// that set one (setStatus(...)).
QList<QPair<qsizetype, qsizetype>> windowSpans(const SourceFile &file, const QStringList &getters)
{
    static const QRegularExpression member(QStringLiteral("\\bm_\\w+"));
    static const QRegularExpression function(
        QStringLiteral("\\b\\w+::(\\w+)\\s*\\([^;{]*\\)\\s*(?:const\\s*)?\\{"));
    QList<QPair<qsizetype, qsizetype>> spans;
    QSet<QString> members;
    for (const QString &getter : getters) {
        const auto body = functionBody(file, getter);
        if (body.second == 0)
            continue;
        spans.append(body);
        for (auto it = member.globalMatch(file.masked.mid(body.first, body.second - body.first));
             it.hasNext();)
            members.insert(it.next().captured());
    }
    for (const QString &name : std::as_const(members)) {
        const QRegularExpression setting(
            QStringLiteral("\\b%1\\s*(?:=(?!=)|\\+=|<<|\\.append\\s*\\()").arg(name));
        for (auto it = setting.globalMatch(file.masked); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            spans.append(
                {match.capturedStart(), statementAround(file.masked, match.capturedEnd()).second});
            // The function that sets it, called in the file with the text to set.
            QString setter;
            for (auto defined = function.globalMatch(file.masked.left(match.capturedStart()));
                 defined.hasNext();)
                setter = defined.next().captured(1);
            if (!setter.isEmpty() && !getters.contains(setter))
                spans += callSpans(file, setter);
        }
    }
    return spans;
}

// The spans of a view model's file where a text reaches the window (windowSpans); none in the
// files of other folders.
QList<QPair<qsizetype, qsizetype>> viewModelWindowSpans(const SourceFile &file,
                                                        const QList<SourceFile> &files,
                                                        const QSet<QString> &readByTheWindow)
{
    if (!file.path.startsWith(QLatin1String("src/viewmodels/")))
        return {};
    QString header = file.path;
    header.replace(QRegularExpression(QStringLiteral("\\.cpp$")), QStringLiteral(".h"));
    for (const SourceFile &declared : files) {
        if (declared.path == header)
            return windowSpans(file, shownGettersOf(declared, readByTheWindow));
    }
    return {};
}

// The words joined to a text said in the language of the run, to a line of the console or to a
// text the window shows: a piece of a sentence beside a translated one (cliText("...") + path +
// " failed", tr("%1 done").arg("files"), QStringLiteral("%1 failed").arg(tr("..."))) is said in
// English, or in Chinese, whatever the run's language.
QList<UserText> joinedPiecesOf(const QList<SourceFile> &files,
                               const QList<TranslatingFunction> &functions,
                               const QSet<QString> &readByTheWindow)
{
    static const QSet<QString> unshownCalls{
        QStringLiteral("QT_TRANSLATE_NOOP"), QStringLiteral("QT_TRANSLATE_NOOP3"),
        QStringLiteral("QT_TR_NOOP"), QStringLiteral("CORVANE_FOR_LOG"),
        QStringLiteral("CORVANE_FOR_DATA")};
    QList<UserText> found;
    for (const SourceFile &file : files) {
        const QSet<QString> languageCalls = languageCallsOf(file, functions);
        QList<QPair<qsizetype, qsizetype>> said;
        for (const QString &name : languageCalls)
            said += callSpans(file, name);
        const QList<QPair<qsizetype, qsizetype>> shown =
            consoleSpans(file) + viewModelWindowSpans(file, files, readByTheWindow);
        const QList<QPair<qsizetype, qsizetype>> unshown = unshownSpans(file, unshownCalls);
        // The arguments of a translated text (cliText("...").arg(...)); those of a text the
        // export's display knows whole with its words are checked with it.
        QList<QPair<qsizetype, qsizetype>> argumentSpans;
        for (const auto &span : std::as_const(said))
            argumentSpans += argumentSpansAfter(file, LiteralRun{span.first, span.second, {}});
        for (const LiteralRun &run : file.runs) {
            if (isWithin(run.start, unshown) || isWithin(run.start, said))
                continue;
            if (wordsOfAPiece(run.text).isEmpty() && !isChinese(run.text))
                continue;
            // A frame around a translated text: QStringLiteral("%1 failed").arg(cliText(...)).
            const QList<QPair<qsizetype, qsizetype>> frame = argumentSpansAfter(file, run);
            const bool framing =
                std::any_of(said.cbegin(), said.cend(),
                            [&frame](const auto &span) { return isWithin(span.first, frame); });
            if (!framing && !isJoinedPiece(file, run, argumentSpans))
                continue;
            const auto statement = statementAround(file.masked, run.start);
            const auto inStatement = [&statement](const auto &span) {
                return span.first >= statement.first && span.first < statement.second;
            };
            if (framing || std::any_of(said.cbegin(), said.cend(), inStatement) ||
                isWithin(run.start, shown))
                found.append({file.where(run.start), run.text, {}, {}});
        }
    }
    return found;
}

// The texts marked for the log that reach a user: a CORVANE_FOR_LOG given to a line of the
// console, to the export's display, or to a text the window shows, straight or through a name
// it is kept in first (const QString line = CORVANE_FOR_LOG(...); printLine(line)), and either
// returned by a function or a lambda whose call is given so.
QList<UserText> logTextsShownOf(const QList<SourceFile> &files,
                                const QSet<QString> &readByTheWindow)
{
    static const QRegularExpression named(QStringLiteral("\\b(\\w+)\\s*(?:=|\\{)\\s*$"));
    static const QStringList notNames{QStringLiteral("return"), QStringLiteral("CORVANE_FOR_LOG"),
                                      QStringLiteral("if"), QStringLiteral("while")};
    // The members of the console's converters that their text getters give (QString errorText()
    // const { return m_error; }), which the console prints.
    static const QRegularExpression getter(QStringLiteral(
        "\\b\\w+(?:Text|Message)\\s*\\(\\s*\\)\\s*const\\s*\\{\\s*return\\s+(m_\\w+)\\s*;"));
    QStringList consoleMembers;
    for (const SourceFile &file : files) {
        if (!file.path.startsWith(QLatin1String("src/cli/")))
            continue;
        for (auto it = getter.globalMatch(file.masked); it.hasNext();)
            consoleMembers << it.next().captured(1);
    }
    QList<UserText> found;
    for (const SourceFile &file : files) {
        const QList<QPair<qsizetype, qsizetype>> logTexts =
            callSpans(file, QStringLiteral("CORVANE_FOR_LOG"));
        if (logTexts.isEmpty())
            continue;
        QList<QPair<qsizetype, qsizetype>> sinks = consoleSpans(file);
        for (const QString &member : std::as_const(consoleMembers)) {
            if (!file.path.startsWith(QLatin1String("src/cli/")))
                break;
            const QRegularExpression setting(
                QStringLiteral("\\b%1\\s*(?:=(?!=)|\\+=)").arg(member));
            for (auto it = setting.globalMatch(file.masked); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                sinks.append({match.capturedStart(),
                              statementAround(file.masked, match.capturedEnd()).second});
            }
        }
        for (const char *display : {"exportMessageText", "exportStatusText", "exportNoticeText"})
            sinks += callSpans(file, QLatin1String(display));
        sinks += viewModelWindowSpans(file, files, readByTheWindow);
        // Whether what stands from `start` to `end` reaches a line: given to one straight, or
        // returned by a function (or a lambda) of the file that gives a line its text.
        const auto reaches = [&file, &sinks](qsizetype start, qsizetype end) {
            if (isWithin(start, sinks))
                return true;
            const QString function = returningFunction(file.masked, start);
            return !function.isEmpty() &&
                   matchWithin(QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(function)),
                               file.masked, end, sinks);
        };
        for (const auto &logText : logTexts) {
            bool shown = reaches(logText.first, logText.second);
            // Kept in a name first: any use of the name that reaches a line.
            const QRegularExpressionMatch name = named.match(file.masked.left(logText.first));
            if (!shown && name.hasMatch() && !notNames.contains(name.captured(1))) {
                const QRegularExpression use(
                    QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name.captured(1))));
                for (auto it = use.globalMatch(file.masked, logText.second);
                     !shown && it.hasNext();) {
                    const QRegularExpressionMatch match = it.next();
                    shown = reaches(match.capturedStart(), match.capturedEnd());
                }
            }
            if (!shown)
                continue;
            QString text;
            for (const LiteralRun &run : file.runs) {
                if (isWithin(run.start, {logText}))
                    text += run.text;
            }
            found.append({file.where(logText.first), text, {}, {}});
        }
    }
    return found;
}

// A document of the window (QML): its literals, each a run of its own, and its text with the
// comments, the insides of its literals and its regular expressions blanked (`masked`).
SourceFile scannedDocument(const QString &path, const QString &source)
{
    SourceFile file;
    file.path = path;
    file.text = source;
    file.code = source;
    file.masked = source;
    const QString &text = file.text;
    auto blank = [&file](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (file.masked.at(i) != QLatin1Char('\n'))
                file.masked[i] = QLatin1Char(' ');
        }
    };
    // The last character of code before `at`, past blanks: a "/" after an operator, an opening
    // bracket or nothing starts a regular expression, one after a value divides.
    auto before = [&file](qsizetype at) {
        while (at > 0 && file.masked.at(at - 1).isSpace())
            --at;
        return at > 0 ? file.masked.at(at - 1) : QChar();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (text.mid(i, 2) == QLatin1String("//")) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? text.size() : end;
            blank(i, end);
            i = end;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? text.size() : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end) != c &&
                   (c == QLatin1Char('`') || text.at(end) != QLatin1Char('\n')))
                end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
            end = qMin(end, text.size());
            file.runs.append({i, qMin(end + 1, text.size()),
                              unescaped(QStringView(text).mid(i + 1, end - i - 1))});
            blank(i + 1, end);
            i = end + 1;
        } else if (c == QLatin1Char('/') &&
                   (before(i).isNull() ||
                    QStringLiteral("(,=:[!&|?{};+-*%<>~^").contains(before(i)) ||
                    file.masked.left(i).trimmed().endsWith(QLatin1String("return")))) {
            qsizetype end = i + 1;
            bool inClass = false;
            while (end < text.size() && text.at(end) != QLatin1Char('\n') &&
                   (inClass || text.at(end) != QLatin1Char('/'))) {
                if (text.at(end) == QLatin1Char('['))
                    inClass = true;
                else if (text.at(end) == QLatin1Char(']'))
                    inClass = false;
                end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
            }
            blank(i + 1, qMin(end, text.size()));
            i = end + 1;
        } else {
            ++i;
        }
    }
    return file;
}

// The property a literal of a document is bound to (text: cond ? "a" : "b" gives "text"), the
// name assigned it (label.text = "a" gives "label.text"), or the function that returns it;
// empty when none is found. Walks back through the expression: a ":" of a conditional is none.
QString boundPropertyAt(const QString &masked, qsizetype at)
{
    static const QRegularExpression key(QStringLiteral(
        "(?:^|[\\n{;,(\\[])\\s*(?:(?:readonly|required|default)\\s+)*(?:property\\s+[\\w<>.]+\\s+)?"
        "([A-Za-z_][\\w.]*|\"\\w+\"|'\\w+')\\s*$"));
    static const QRegularExpression assigned(QStringLiteral("([A-Za-z_][\\w.]*)\\s*$"));
    static const QRegularExpression function(
        QStringLiteral("\\bfunction\\s+(\\w+)\\s*\\([^()]*\\)\\s*$"));
    int depth = 0;
    // Past a "return": the function's name, or the binding whose block returns it.
    bool returning = false;
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QChar c = masked.at(i);
        if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            ++depth;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            if (depth > 0) {
                --depth;
            } else if (c == QLatin1Char('{')) {
                const QRegularExpressionMatch match = function.match(masked.left(i));
                if (match.hasMatch())
                    return match.captured(1);
                const QString head = masked.left(i).trimmed();
                if (returning && head.endsWith(QLatin1Char(':'))) {
                    const QRegularExpressionMatch block = key.match(head.chopped(1));
                    if (block.hasMatch())
                        return block.captured(1);
                }
            }
        } else if (returning) {
            continue;
        } else if (depth == 0 && c == QLatin1Char(';')) {
            return QString();
        } else if (depth == 0 && i >= 5 && masked.mid(i - 5, 6) == QLatin1String("return") &&
                   (i == 5 || !isWordCharacter(masked.at(i - 6))) &&
                   (i + 1 == masked.size() || !isWordCharacter(masked.at(i + 1)))) {
            returning = true;
        } else if (depth == 0 && c == QLatin1Char(':') && (i == 0 || masked.at(i - 1) != ':') &&
                   (i + 1 == masked.size() || masked.at(i + 1) != ':')) {
            const QRegularExpressionMatch match = key.match(masked.left(i));
            if (match.hasMatch()) {
                QString name = match.captured(1);
                return name.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
            }
        } else if (depth == 0 && c == QLatin1Char('=') && i > 0 &&
                   !QStringLiteral("=!<>-*/%&|^").contains(masked.at(i - 1)) &&
                   (i + 1 == masked.size() || (masked.at(i + 1) != QLatin1Char('=') &&
                                               masked.at(i + 1) != QLatin1Char('>')))) {
            // Also a text added to one (result += "..."), named as the one it is added to.
            const qsizetype end = masked.at(i - 1) == QLatin1Char('+') ? i - 1 : i;
            const QRegularExpressionMatch match = assigned.match(masked.left(end));
            return match.hasMatch() ? match.captured(1) : QString();
        }
    }
    return QString();
}

// Whether a property of the window shows its text to a user: text, title, placeholderText,
// ToolTip.text, label, and every property named for a text (statusText, headline, glyph...).
bool isShownProperty(const QString &name)
{
    static const QRegularExpression shown(QStringLiteral(
        "(?:^|\\.)(?:\\w*(?:[Tt]ext|[Tt]itle|[Ll]abel|[Ll]abels|[Mm]essage|[Dd]escription|[Dd]"
        "etail|"
        "[Tt]ip|[Hh]int|[Cc]aption|[Hh]eadline|[Ss]ubtitle|[Pp]laceholder|[Nn]ote|[Rr]eason))$"));
    return shown.match(name).hasMatch();
}

// The texts of the window's documents that a user can read and that are not said from the
// catalogue (qsTr, qsTranslate): a literal in Chinese or in English words anywhere, or any
// word in a property that shows a text (isShownProperty), joined to a translated text or not.
// What no user reads passes: the log (console.log), the catalogue's own calls, a literal
// compared with another or looked for (a state, a message's key), a property that names no
// text (objectName, source, font.family...), and the names that are the same in both
// languages: the program, the targets and formats, each language in its own (wordsOfAPiece).
QList<UserText> documentTextsOf(const QList<SourceFile> &documents)
{
    static const QRegularExpression unshownCall(QStringLiteral(
        "\\b(?:qsTr|qsTranslate|qsTrId|qsTrNoOp|qsTranslateNoOp|QT_TR_NOOP|QT_TRANSLATE_NOOP|"
        "console\\.\\w+|Qt\\.resolvedUrl|Qt\\.openUrlExternally|RegExp|indexOf|startsWith|"
        "endsWith|includes|hasOwnProperty)\\s*\\("));
    static const QRegularExpression comparedBefore(
        QStringLiteral("(?:===?|!==?|\\bcase|\\btypeof\\b[^;\\n]*===?)\\s*$"));
    static const QRegularExpression comparedAfter(QStringLiteral("^\\s*(?:===?|!==?)"));
    static const QRegularExpression notShown(QStringLiteral(
        "^(?:objectName|id|source|\\w+\\.source|iconName|\\w*[Ii]con|font\\.family|property|"
        "properties|sequence|textRole|valueRole|value|state|name|when|import|easing\\.type|"
        "\\w*[Cc]olor|\\w*[Ss]tatus|\\w*[Mm]ode|\\w*[Pp]ath|\\w*[Uu]rl|\\w*[Hh]ost|"
        "\\w*[Pp]hase|\\w*[Kk]ey|\\w*[Dd]ocument|appearance|focusArea|filterOnGroup)$"));
    static const QStringList sameInBothLanguages{QStringLiteral("English"),
                                                 QStringLiteral("简体中文"), QStringLiteral("ALL"),
                                                 QStringLiteral("EasyEDA_Lib")};
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    // A word as a user reads it ("Success", "Retry"), as no key of the code is written.
    static const QRegularExpression capitalised(QStringLiteral("^\\W*[A-Z][a-z]+\\b"));
    // A colour (#dc2626), in a property named for the text it colours (dangerText).
    static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{3,8}$"));
    QList<UserText> found;
    for (const SourceFile &document : documents) {
        QList<QPair<qsizetype, qsizetype>> unshown;
        for (auto it = unshownCall.globalMatch(document.masked); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            unshown.append({match.capturedStart(),
                            closingParenthesis(document.masked, match.capturedEnd() - 1)});
        }
        for (const LiteralRun &run : document.runs) {
            if (isWithin(run.start, unshown) ||
                document.masked.left(run.start).contains(comparedBefore) ||
                document.masked.mid(run.end, 8).contains(comparedAfter) ||
                sameInBothLanguages.contains(run.text) || colour.match(run.text).hasMatch())
                continue;
            const QString property = boundPropertyAt(document.masked, run.start);
            if (notShown.match(property).hasMatch())
                continue;
            // Rich text's tags (<font color='...'>) are no words.
            const QString text = QString(run.text).remove(tag);
            const bool words = isChinese(text) || isEnglishSentence(text) ||
                               (text.contains(capitalised) && !wordsOfAPiece(text).isEmpty());
            if (words || (isShownProperty(property) && !wordsOfAPiece(text).isEmpty()))
                found.append({document.where(run.start), run.text, {}, property});
        }
    }
    return found;
}

QList<SourceFile> readDocuments()
{
    QList<SourceFile> documents;
    QDirIterator it(QStringLiteral(CORVANE_SOURCE_DIR "/src/ui/qml"), {QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        documents.append(
            scannedDocument(sourceRelativePath(path), QString::fromUtf8(readFile(path))));
    }
    std::sort(documents.begin(), documents.end(),
              [](const SourceFile &a, const SourceFile &b) { return a.path < b.path; });
    return documents;
}

// The names of the properties the window's documents read (controller.statusText).
QSet<QString> readByTheWindow(const QList<SourceFile> &documents)
{
    static const QRegularExpression member(QStringLiteral("\\.(\\w+)\\b"));
    QSet<QString> names;
    for (const SourceFile &document : documents) {
        for (auto it = member.globalMatch(document.masked); it.hasNext();)
            names.insert(it.next().captured(1));
    }
    return names;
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
    void noTextJoinedFromPieces();
    void noLogTextShown();
    void everyDocumentTextFromTheCatalogue();
    void changedSourceIsCaught_data();
    void changedSourceIsCaught();
    void logTextFormsAreRead_data();
    void logTextFormsAreRead();
    void pluralMessagesAreChecked_data();
    void pluralMessagesAreChecked();

private:
    QList<MarkedMessage> markedMessages() const;

    QList<SourceFile> m_files;
    QHash<QString, const SourceFile *> m_byPath;
    QList<TranslatingFunction> m_functions;
    QList<SourceFile> m_documents;
    QSet<QString> m_readByTheWindow;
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
    m_documents = readDocuments();
    QVERIFY2(m_documents.size() > 40, qPrintable(QString::number(m_documents.size())));
    m_readByTheWindow = readByTheWindow(m_documents);
    QVERIFY(m_readByTheWindow.contains(QStringLiteral("failureReason")));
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
        for (const auto &[catalogue, language] : {std::pair{&m_english, QStringLiteral("en")},
                                                  std::pair{&m_chinese, QStringLiteral("zh_CN")}}) {
            for (const QString &fault :
                 translationFaults(*catalogue, language, message.context, message.source))
                faults << shown + QStringLiteral(": ") + fault;
        }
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

// No words are joined to a text said in the run's language, nor to a line of the console: a
// sentence made of pieces reads half in the other language.
void TestUserTexts::noTextJoinedFromPieces()
{
    QStringList faults;
    for (const UserText &found : joinedPiecesOf(m_files, m_functions, m_readByTheWindow))
        faults << found.where + QStringLiteral(": \"") + found.text +
                      QStringLiteral("\" (say the whole sentence as one message, its parts as "
                                     "arguments)");
    QVERIFY2(reported(faults, QStringLiteral("A text joined from pieces")),
             qPrintable(QString::number(faults.size())));
}

// A text marked for the log stays in the log: the console, the export's display and the texts
// the window shows never take one.
void TestUserTexts::noLogTextShown()
{
    QStringList faults;
    for (const UserText &found : logTextsShownOf(m_files, m_readByTheWindow))
        faults << found.where + QStringLiteral(": \"") + found.text + QLatin1Char('"');
    QVERIFY2(reported(faults, QStringLiteral("A text marked for the log shown to a user")),
             qPrintable(QString::number(faults.size())));
}

// Every text of the window's documents is said from the catalogue (whose messages
// ui_ShellTranslations checks in both catalogues).
void TestUserTexts::everyDocumentTextFromTheCatalogue()
{
    QStringList faults;
    for (const UserText &found : documentTextsOf(m_documents))
        faults << found.where + QStringLiteral(": ") + found.passedTo + QStringLiteral(": \"") +
                      found.text + QStringLiteral("\" (qsTr or qsTranslate)");
    QVERIFY2(reported(faults, QStringLiteral("A text of the window not from the catalogue")),
             qPrintable(QString::number(faults.size())));
    int literals = 0;
    for (const SourceFile &document : std::as_const(m_documents))
        literals += int(document.runs.size());
    QVERIFY2(literals > 500, qPrintable(QString::number(literals)));
}

// A source changed in a copy (a file of the checkout, a text replaced in it) is caught by the
// check of its kind, with the texts it shows wrongly: a document's text not from the catalogue,
// a text joined from pieces, a text marked for the log that reaches a user. The file as it is
// passes.
void TestUserTexts::changedSourceIsCaught_data()
{
    QTest::addColumn<QString>("check");      // "document", "pieces" or "log"
    QTest::addColumn<QString>("path");       // below the source root
    QTest::addColumn<QString>("from");       // in the file as it is
    QTest::addColumn<QString>("to");         // in the copy
    QTest::addColumn<QStringList>("caught"); // the texts the check finds in the copy

    const QString exitDialog = QStringLiteral("src/ui/qml/components/ExitDialog.qml");
    const QString input = QStringLiteral("src/ui/qml/components/ComponentInputCard.qml");
    const QString cancel = QStringLiteral("text: qsTr(\"取消\"),");
    const QString placeholder = QStringLiteral(
        "placeholderText: qsTranslate(\"MainWindow\", \"输入LCSC元件编号 (例如: C2040)\")");
    auto document = [](const char *name, const QString &path, const QString &from,
                       const QString &to, const QStringList &caught) {
        QTest::addRow("document: %s", name) << "document" << path << from << to << caught;
    };
    document("as it is", exitDialog, cancel, cancel, {});
    document("an English word", exitDialog, cancel, "text: \"Cancel\",", {"Cancel"});
    document("a Chinese word", exitDialog, cancel, "text: \"取消\",", {"取消"});
    document("an English sentence in single quotes", exitDialog, cancel,
             "text: 'Cancel the export',", {"Cancel the export"});
    document("one branch of a condition", exitDialog, cancel,
             "text: root.busy ? qsTr(\"取消\") : \"Close\",", {"Close"});
    document("a word joined to a translated text", exitDialog, cancel,
             "text: qsTr(\"取消\") + \" now\",", {" now"});
    document("a placeholder", input, placeholder, "placeholderText: \"C2040\"", {});
    document("an English placeholder", input, placeholder, "placeholderText: \"Part number\"",
             {"Part number"});
    document("a tool tip", input, placeholder, "ToolTip.text: \"Paste\"", {"Paste"});
    document("a text set in a handler", input, placeholder, "onAccepted: feedback.text = \"Added\"",
             {"Added"});
    document("a text a function returns", input, placeholder,
             "function hintText() { return \"Type a part number\" }", {"Type a part number"});
    document("labels in a list", input, placeholder, "model: [\"All\", \"Success\", \"Failed\"]",
             {"All", "Success", "Failed"});
    document("keys in a list", input, placeholder, "model: [\"all\", \"success\", \"failed\"]", {});
    document("a name no user reads", input, placeholder, "objectName: \"partNumberInput\"", {});
    document("a word logged", input, placeholder,
             "Component.onCompleted: console.log(\"Input card ready\")", {});
    document("rich text", input, placeholder,
             "placeholderText: \"<b>\" + qsTranslate(\"MainWindow\", \"粘贴\") + \"</b>\"", {});
    document("an English word in rich text", input, placeholder,
             "placeholderText: \"<b>Paste</b>\"", {"<b>Paste</b>"});
    document("a language named in a list", input, placeholder,
             "model: [{ \"text\": \"Simplified Chinese\", \"value\": \"zh_CN\" }]",
             {"Simplified Chinese"});
    document("a message compared", input, placeholder,
             "visible: feedback.text === \"Component already exists\"", {});

    const QString batch = QStringLiteral("src/cli/BatchConverter.cpp");
    const QString start = QStringLiteral("printLine(cliText(\"开始批量转换...\"));");
    auto pieces = [](const char *name, const QString &path, const QString &from, const QString &to,
                     const QStringList &caught) {
        QTest::addRow("pieces: %s", name) << "pieces" << path << from << to << caught;
    };
    pieces("as it is", batch, start, start, {});
    pieces("a word after a path", batch, start,
           "printLine(cliText(\"开始批量转换...\") + m_context.parser->inputPath() + \" failed\");",
           {" failed"});
    pieces("a word in a QStringLiteral", batch, start,
           "printLine(cliText(\"开始批量转换...\") + QStringLiteral(\" failed\"));", {" failed"});
    pieces("a word before a translated text", batch, start,
           "printLine(QStringLiteral(\"Batch: \") + cliText(\"开始批量转换...\"));", {"Batch: "});
    pieces("a word as an argument", batch, start,
           "printLine(cliText(\"%1 行重复的元器件编号只转换一次\").arg(QStringLiteral(\"no\")));",
           {"no"});
    pieces("a word joined on a line of the console", batch, start,
           "printLine(m_context.parser->inputPath() + QStringLiteral(\" is read\"));",
           {" is read"});
    pieces("a frame around a translated text", batch, start,
           "printLine(QStringLiteral(\"%1 failed\").arg(cliText(\"开始批量转换...\")));",
           {"%1 failed"});
    pieces("a word joined to a text the window shows",
           QStringLiteral("src/viewmodels/ExportProgressViewModel.cpp"),
           "m_failureReason = reason;", "m_failureReason = reason + QStringLiteral(\" (retry)\");",
           {" (retry)"});
    pieces("marks joined", batch, start,
           "printLine(cliText(\"开始批量转换...\") + QLatin1Char(' ') + QStringLiteral(\": \"));",
           {});
    pieces("an option the user types", batch, start,
           "printLine(QStringLiteral(\"  --output <path>  \") + cliText(\"开始批量转换...\"));",
           {});

    const QString reading =
        QStringLiteral("CORVANE_FOR_LOG(QStringLiteral(\"Reading the part list now\"))");
    auto log = [](const char *name, const QString &path, const QString &from, const QString &to,
                  const QStringList &caught) {
        QTest::addRow("log: %s", name) << "log" << path << from << to << caught;
    };
    log("as it is", batch, start, start, {});
    log("given to the console", batch, start, "printLine(" + reading + ");",
        {"Reading the part list now"});
    log("given to the console's error line", batch, start,
        "ConsolePrinter::printErrorLine(" + reading + ");", {"Reading the part list now"});
    log("kept in a name, then given to the console", batch, start,
        "const QString reading = " + reading + "; printLine(reading);",
        {"Reading the part list now"});
    log("returned by a function that gives the console its line", batch,
        "bool BatchConverter::run()\n{",
        "QString readingText()\n{\n    return " + reading +
            ";\n}\nbool BatchConverter::run()\n{\n    printLine(readingText());",
        {"Reading the part list now"});
    log("returned by a lambda that gives the console its line", batch, start,
        "const auto reading = [] { return " + reading + "; }; printLine(reading());",
        {"Reading the part list now"});
    log("the converter's error, which the console prints", batch,
        "m_error = cliText(\"元器件列表文件为空\");",
        "m_error = CORVANE_FOR_LOG(QStringLiteral(\"The part list is empty\"));",
        {"The part list is empty"});
    log("given to the export's display", batch, start,
        "printLine(exportMessageText(" + reading + "));", {"Reading the part list now"});
    log("kept in a name the console never takes", batch, start,
        "const QString reading = " + reading + "; qDebug() << reading;", {});
    const QString progress = QStringLiteral("src/viewmodels/ExportProgressViewModel.cpp");
    const QString failed = QStringLiteral("setStatus(QStringLiteral(\"Export failed\"));");
    log("the window's status", progress, failed,
        "setStatus(CORVANE_FOR_LOG(QStringLiteral(\"Export failed badly\")));",
        {"Export failed badly"});
    log("the window's failure", progress, failed,
        "m_failureReason = CORVANE_FOR_LOG(QStringLiteral(\"Export failed badly\"));",
        {"Export failed badly"});
    const QString settings = QStringLiteral("src/viewmodels/ExportSettingsViewModel.cpp");
    const QString exporting =
        QStringLiteral("setStatus(CORVANE_FOR_LOG(QStringLiteral(\"Exporting...\")));");
    log("a status the window does not show", settings, exporting, exporting, {});
}

void TestUserTexts::changedSourceIsCaught()
{
    QFETCH(QString, check);
    QFETCH(QString, path);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, caught);
    QString source = QString::fromUtf8(readFile(QStringLiteral(CORVANE_SOURCE_DIR "/") + path));
    QVERIFY2(source.count(from) == 1, qPrintable(from));
    source.replace(from, to);
    QList<UserText> found;
    if (check == QLatin1String("document")) {
        found = documentTextsOf({scannedDocument(path, source)});
    } else {
        // The copy in place of its file, among the others of its folder (whose getters and
        // headers it is read with).
        const QString folder = path.section(QLatin1Char('/'), 0, 1) + QLatin1Char('/');
        QList<SourceFile> files;
        for (const SourceFile &file : std::as_const(m_files)) {
            if (file.path.startsWith(folder))
                files << (file.path == path ? scannedSource(path, source) : file);
        }
        found = check == QLatin1String("pieces")
                    ? joinedPiecesOf(files, m_functions, m_readByTheWindow)
                    : logTextsShownOf(files, m_readByTheWindow);
    }
    QStringList texts;
    for (const UserText &text : std::as_const(found)) {
        if (text.where.startsWith(path + QLatin1Char(':')))
            texts << text.text;
    }
    QCOMPARE(texts, caught);
}

// The forms of code the check reads, each a few lines of a console source of its own: every
// one is read to its end (a form the check once looped on for ever among them, each use of a
// name or a call taken in turn) and its log texts that reach the console are found. Also the
// other checks of a file's texts end on each.
void TestUserTexts::logTextFormsAreRead_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("caught");

    const QString text = QStringLiteral("CORVANE_FOR_LOG(QStringLiteral(\"Reading now\"))");
    const QStringList reading{QStringLiteral("Reading now")};
    QTest::addRow("given to the console") << "void f() { printLine(" + text + "); }" << reading;
    QTest::addRow("logged") << "void f() { qInfo() << " + text + "; }" << QStringList();
    QTest::addRow("kept in a name given to the console, used again")
        << "void f() { const QString line = " + text +
               "; printLine(line); printLine(line); qInfo() << line; }"
        << reading;
    QTest::addRow("kept in a name never given to the console")
        << "void f() { const QString line = " + text + "; qInfo() << line << line; }"
        << QStringList();
    QTest::addRow("returned by a function the console calls twice")
        << "QString line() { return " + text +
               "; }\nvoid f() { printLine(line()); "
               "printLine(line()); }"
        << reading;
    QTest::addRow("returned by a lambda the console calls twice")
        << "void f() { const auto line = [] { return " + text +
               "; }; printLine(line()); printLine(line()); }"
        << reading;
    QTest::addRow("kept in a name a lambda returns, which the console calls")
        << "void f() { const auto line = [] { const QString kept = " + text +
               "; return kept; }; printLine(line()); printLine(line()); }"
        << reading;
    QTest::addRow("kept in a name a lambda captures and returns")
        << "void f() { const QString kept = " + text +
               "; const auto line = [kept] { return kept; }; qInfo() << kept; "
               "printLine(line()); }"
        << reading;
    QTest::addRow("kept in a name a lambda returns, which only the log takes")
        << "void f() { const auto line = [] { const QString kept = " + text +
               "; return kept; }; qInfo() << line() << line(); }"
        << QStringList();
    QTest::addRow("returned at the top of the file") << "return " + text + ";" << QStringList();
    QTest::addRow("a literal left open")
        << "void f() { printLine(CORVANE_FOR_LOG(QStringLiteral(\"Reading now" << reading;
    QTest::addRow("a statement left open")
        << "void f() { const QString line = " + text << QStringList();
    QTest::addRow("a comment left open")
        << "void f() { /* printLine(" + text + "); " << QStringList();
    QTest::addRow("a raw string") << "void f() { printLine(CORVANE_FOR_LOG(QStringLiteral("
                                     "R\"x(Reading \"now\")x\"))); }"
                                  << QStringList{"Reading \"now\""};
    QTest::addRow("an R and a quote that open no raw string")
        << "void f() { printLine(CORVANE_FOR_LOG(R\"Reading now\")); }" << reading;
    QTest::addRow("a raw string left open")
        << "void f() { printLine(CORVANE_FOR_LOG(R\"x(Reading" << QStringList{"Reading"};
    QTest::addRow("nothing") << "" << QStringList();
}

void TestUserTexts::logTextFormsAreRead()
{
    QFETCH(QString, source);
    QFETCH(QStringList, caught);
    const QList<SourceFile> files{scannedSource(QStringLiteral("src/cli/Forms.cpp"), source)};
    QStringList texts;
    for (const UserText &found : logTextsShownOf(files, {}))
        texts << found.text;
    QCOMPARE(texts, caught);
    userTextsOf(files, m_functions);
    joinedPiecesOf(files, m_functions, {});
}

// A plural message (%n, said in one form per plural form of the language) is read in both
// catalogues and each of its forms is checked as a translation is: a pair of small catalogues
// holding one of each kind of fault, a plural message among other messages.
void TestUserTexts::pluralMessagesAreChecked_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("english"); // its numerus forms, or its translation
    QTest::addColumn<QStringList>("chinese");
    QTest::addColumn<QStringList>("faults"); // of both catalogues, English first

    const QString parts = QStringLiteral("已转换 %n 个元器件，保存在 %1");
    QTest::addRow("plural") << parts
                            << QStringList{"%n part converted into %1",
                                           "%n parts converted into %1"}
                            << QStringList{parts} << QStringList();
    QTest::addRow("singular after a plural")
        << "库 %1" << QStringList{"Library %1"} << QStringList{"库 %1"} << QStringList();
    QTest::addRow("a form empty") << "已跳过 %n 个元器件" << QStringList{"%n part skipped", ""}
                                  << QStringList{"已跳过 %n 个元器件"}
                                  << QStringList{"no finished entry in translations_corvane_en.ts"};
    QTest::addRow("Chinese in a form")
        << "已下载 %n 个模型" << QStringList{"%n model downloaded", "%n 个模型 downloaded"}
        << QStringList{"已下载 %n 个模型"}
        << QStringList{"Chinese in its English: %n 个模型 downloaded"};
    QTest::addRow("the count left out of a form")
        << "%n 个文件已写入" << QStringList{"One file written", "%n files written"}
        << QStringList{"%n 个文件已写入"}
        << QStringList{"other arguments in its English: One file written"};
    QTest::addRow("an argument left out of the Chinese")
        << "%n 个封装写入 %1"
        << QStringList{"%n footprint written to %1", "%n footprints written to %1"}
        << QStringList{"%n 个封装写入"}
        << QStringList{"other arguments in its Chinese: %n 个封装写入"};
    QTest::addRow("no Chinese form")
        << "%n 个符号" << QStringList{"%n symbol", "%n symbols"} << QStringList()
        << QStringList{"no finished entry in translations_corvane_zh_CN.ts"};
}

void TestUserTexts::pluralMessagesAreChecked()
{
    QFETCH(QString, source);
    QFETCH(QStringList, english);
    QFETCH(QStringList, chinese);
    QFETCH(QStringList, faults);
    // The row's message between a plural and a singular one, as lupdate writes them.
    const auto message = [](const QString &text, const QStringList &forms, bool plural) {
        QString xml = plural ? QStringLiteral("    <message numerus=\"yes\">\n")
                             : QStringLiteral("    <message>\n");
        xml += QStringLiteral("        <source>%1</source>\n        <translation>")
                   .arg(text.toHtmlEscaped());
        if (!plural)
            return xml + forms.value(0).toHtmlEscaped() +
                   QStringLiteral("</translation>\n    </message>\n");
        for (const QString &form : forms)
            xml += QStringLiteral("\n            <numerusform>%1</numerusform>")
                       .arg(form.toHtmlEscaped());
        return xml + QStringLiteral("\n        </translation>\n    </message>\n");
    };
    const bool plural = source.contains(QLatin1String("%n"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList found;
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        const bool inEnglish = language == QLatin1String("en");
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                     "<TS version=\"2.1\" language=\"%1\" "
                                     "sourcelanguage=\"zh_CN\">\n<context>\n    <name>Fixture"
                                     "</name>\n")
                          .arg(language);
        xml +=
            message(QStringLiteral("共 %n 项"),
                    inEnglish ? QStringList{"%n item", "%n items"} : QStringList{"共 %n 项"}, true);
        const QStringList forms = inEnglish ? english : chinese;
        if (!forms.isEmpty())
            xml += message(source, forms, plural);
        xml +=
            message(QStringLiteral("完成"), {inEnglish ? QStringLiteral("Done") : "完成"}, false);
        xml += QStringLiteral("</context>\n</TS>\n");
        const QString path =
            folder.filePath(QStringLiteral("translations_corvane_%1.ts").arg(language));
        QVERIFY(writeFile(path, xml.toUtf8()));

        const TranslationCatalogue catalogue = readTranslationCatalogue(path);
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        QCOMPARE(catalogue.context(QStringLiteral("Fixture")).size(), forms.isEmpty() ? 2 : 3);
        const CatalogueMessage read = catalogue.message(QStringLiteral("Fixture"), source);
        QCOMPARE(read.forms, forms);
        QCOMPARE(read.plural, plural && !forms.isEmpty());
        // Its neighbours are read whole, each as what it is.
        QCOMPARE(catalogue.message(QStringLiteral("Fixture"), QStringLiteral("共 %n 项")).forms,
                 inEnglish ? QStringList({"%n item", "%n items"}) : QStringList{"共 %n 项"});
        const CatalogueMessage done =
            catalogue.message(QStringLiteral("Fixture"), QStringLiteral("完成"));
        QVERIFY(!done.plural && done.finished);
        QVERIFY(translationFaults(catalogue, language, QStringLiteral("Fixture"),
                                  QStringLiteral("共 %n 项"))
                    .isEmpty());
        found += translationFaults(catalogue, language, QStringLiteral("Fixture"), source);
    }
    QCOMPARE(found, faults);
}

CORVANE_TEST_MAIN(TestUserTexts)

#include "tst_UserTexts.moc"
