#include "core/i18n/WriterMessages.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <deque>
#include <mutex>
#include <shared_mutex>

namespace Corvane {

namespace {

// A message of the catalogue as the writers made it: its fixed pieces around its arguments.
struct MadeMessage
{
    const char *context = nullptr;
    const char *source = nullptr;
    QString text;
    // The fixed text before, between and after the arguments: one piece more than arguments.
    QStringList pieces;
    // The number of each argument in the order they stand in the text (1 for %1).
    QList<int> numbers;
    qsizetype fixedLength = 0;
};

// The message `source` of `context`, made with the words `words` (the source's own, or the
// English ones).
MadeMessage madeMessage(const char *context, const char *source, const char *words)
{
    MadeMessage made{context, source, QString::fromUtf8(words), {}, {}, 0};
    const QString &text = made.text;
    QString piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1) >= u'1' && text.at(i + 1) <= u'9') {
            made.pieces.append(piece);
            made.fixedLength += piece.size();
            piece.clear();
            made.numbers.append(text.at(i + 1).unicode() - u'0');
            ++i;
            continue;
        }
        piece.append(c);
    }
    made.pieces.append(piece);
    made.fixedLength += piece.size();
    return made;
}

// The arguments of `text` if `message` makes it, in their number order.
std::optional<QStringList> argumentsOf(const MadeMessage &message, const QString &text)
{
    const QString &head = message.pieces.constFirst();
    const QString &tail = message.pieces.constLast();
    if (text.size() < message.fixedLength || !text.startsWith(head) || !text.endsWith(tail))
        return std::nullopt;
    const qsizetype end = text.size() - tail.size();
    qsizetype at = head.size();
    QStringList standing;
    for (qsizetype i = 1; i + 1 < message.pieces.size(); ++i) {
        const qsizetype next = text.indexOf(message.pieces.at(i), at);
        if (next < 0 || next + message.pieces.at(i).size() > end)
            return std::nullopt;
        standing.append(text.mid(at, next - at));
        at = next + message.pieces.at(i).size();
    }
    if (at > end)
        return std::nullopt;
    standing.append(text.mid(at, end - at));
    const int count = *std::max_element(message.numbers.cbegin(), message.numbers.cend());
    QStringList arguments(count);
    for (qsizetype i = message.numbers.size() - 1; i >= 0; --i)
        arguments[message.numbers.at(i) - 1] = standing.at(i);
    return arguments;
}

// The writers' messages of the catalogue (context, source), made from it at build time.
struct CatalogueMessage
{
    const char *context;
    const char *source;
};

const CatalogueMessage kCatalogue[] = {
#include "WriterMessageCatalogue.inc"
};

// The messages made in English (context, source, English words), made from the English
// catalogue at build time.
struct EnglishMessage
{
    const char *context;
    const char *source;
    const char *english;
};

const EnglishMessage kEnglishCatalogue[] = {
#include "EnglishMessageCatalogue.inc"
};

QString messageKey(const char *context, const char *source)
{
    return QString::fromUtf8(context) + QChar(u'\n') + QString::fromUtf8(source);
}

// The messages of the catalogue and those the writers made, each once, never forgotten: there
// are only as many as the writers have.
class MadeMessages
{
public:
    MadeMessages()
    {
        for (const EnglishMessage &message : kEnglishCatalogue) {
            m_english.insert(messageKey(message.context, message.source), message.english);
        }
        for (const CatalogueMessage &message : kCatalogue)
            remember(message.context, message.source);
        for (const EnglishMessage &message : kEnglishCatalogue)
            remember(message.context, message.source);
    }

    QString text(const char *context, const char *source)
    {
        {
            std::shared_lock reading(m_lock);
            if (const auto it = m_bySource.constFind({context, source}); it != m_bySource.cend())
                return it.value()->text;
        }
        std::unique_lock writing(m_lock);
        const MadeMessage *known = remember(context, source);
        m_bySource.insert({context, source}, known);
        return known->text;
    }

    std::optional<WriterMessages::Match> match(const QString &text) const
    {
        std::shared_lock reading(m_lock);
        const Parse parse = bestParse(text, kDeepestParse);
        if (parse.message == nullptr)
            return std::nullopt;
        return WriterMessages::Match{parse.message->context, parse.message->source,
                                     parse.arguments};
    }

private:
    // The message, known from now on. Called with the lock held for writing (or before any
    // other thread can see this object).
    const MadeMessage *remember(const char *context, const char *source)
    {
        // The same message may stand in several places, at several addresses.
        const QString key = messageKey(context, source);
        const MadeMessage *&known = m_byKey[key];
        if (known != nullptr)
            return known;
        // A message of a context made in English that the English catalogue lacks is made in
        // the source language (and the catalogues' test names it).
        const char *english = m_english.value(key, nullptr);
        m_messages.push_back(madeMessage(context, source, english != nullptr ? english : source));
        known = &m_messages.back();
        const QString &head = known->pieces.constFirst();
        if (known->numbers.isEmpty())
            m_whole.insert(known->text, known);
        else if (head.size() >= kStartLength)
            m_byStart[head.left(kStartLength)].append(known);
        else
            m_shortStart[known->pieces.constLast().isEmpty() ? QChar()
                                                             : known->pieces.constLast().back()]
                .append(known);
        return known;
    }

    // A text read as a message: the message, its arguments, and how much of the text is fixed
    // text of the catalogue, the messages within its arguments counted.
    struct Parse
    {
        const MadeMessage *message = nullptr;
        QStringList arguments;
        qsizetype explained = 0;
    };

    // The reading of `text` that explains the most of it: where two messages would make it
    // ("组件 %1 的%2，已拒绝写入" with a message as %2, "组件 %1 名称超过 255 字节" with a name
    // as %1), the one whose arguments are messages in turn, not names that hold their words.
    // Messages within a message are read `depth` levels deep.
    Parse bestParse(const QString &text, int depth) const
    {
        Parse best;
        if (const auto it = m_whole.constFind(text); it != m_whole.cend()) {
            best.message = it.value();
            best.explained = text.size();
            return best;
        }
        const auto consider = [&](const QList<const MadeMessage *> &candidates) {
            for (const MadeMessage *candidate : candidates) {
                std::optional<QStringList> arguments = argumentsOf(*candidate, text);
                if (!arguments)
                    continue;
                qsizetype explained = candidate->fixedLength;
                if (depth > 0) {
                    for (const QString &argument : std::as_const(*arguments)) {
                        if (!argument.isEmpty())
                            explained += bestParse(argument, depth - 1).explained;
                    }
                }
                if (best.message == nullptr || explained > best.explained ||
                    (explained == best.explained &&
                     candidate->fixedLength > best.message->fixedLength)) {
                    best.message = candidate;
                    best.arguments = std::move(*arguments);
                    best.explained = explained;
                }
            }
        };
        if (text.size() >= kStartLength) {
            if (const auto it = m_byStart.constFind(text.left(kStartLength));
                it != m_byStart.cend())
                consider(it.value());
        }
        // The messages of a short fixed start, by the last character of their fixed end (or
        // none).
        if (!text.isEmpty()) {
            if (const auto it = m_shortStart.constFind(text.back()); it != m_shortStart.cend())
                consider(it.value());
        }
        if (const auto it = m_shortStart.constFind(QChar()); it != m_shortStart.cend())
            consider(it.value());
        return best;
    }

    // Messages within messages are read this deep (a label within a reason within a refusal).
    static constexpr int kDeepestParse = 3;
    // Messages are found by this many characters of their fixed start.
    static constexpr qsizetype kStartLength = 8;

    // Readers at once, one writer alone (a pthread lock, which the thread sanitizer sees).
    mutable std::shared_mutex m_lock;
    std::deque<MadeMessage> m_messages; // stays where it is as more are added
    // By the addresses of the context and the source: a linker may give one address to the same
    // source of two contexts.
    QHash<std::pair<const void *, const void *>, const MadeMessage *> m_bySource;
    QHash<QString, const MadeMessage *> m_byKey;
    QHash<QString, const char *> m_english;      // by key; only read after the constructor
    QHash<QString, const MadeMessage *> m_whole; // the messages without arguments
    QHash<QString, QList<const MadeMessage *>> m_byStart;
    QHash<QChar, QList<const MadeMessage *>> m_shortStart;
};

MadeMessages &madeMessages()
{
    static MadeMessages messages;
    return messages;
}

} // namespace

QString WriterMessages::text(const char *context, const char *source)
{
    return madeMessages().text(context, source);
}

std::optional<WriterMessages::Match> WriterMessages::match(const QString &text)
{
    return madeMessages().match(text);
}

QString WriterMessages::filled(const QString &text, const QStringList &arguments)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1) >= u'1' && text.at(i + 1) <= u'9') {
            const qsizetype number = text.at(i + 1).unicode() - u'0';
            if (number <= arguments.size()) {
                result.append(arguments.at(number - 1));
                ++i;
                continue;
            }
        }
        result.append(c);
    }
    return result;
}

} // namespace Corvane
