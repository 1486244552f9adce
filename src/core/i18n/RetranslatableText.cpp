#include "core/i18n/RetranslatableText.h"

#include <QHash>
#include <QMutex>
#include <QQueue>

namespace Corvane {

namespace {

// The makers of the texts made, by the text each made, and the texts in the order they were
// first made (the oldest is forgotten first).
struct Kept
{
    QMutex mutex;
    QHash<QString, RetranslatableText::Maker> makers;
    QQueue<QString> order;

    void keep(const QString &text, RetranslatableText::Maker make)
    {
        QMutexLocker locker(&mutex);
        const auto known = makers.find(text);
        if (known != makers.end()) {
            known.value() = std::move(make);
            return;
        }
        makers.insert(text, std::move(make));
        order.enqueue(text);
        while (order.size() > RetranslatableText::kNewestKept)
            makers.remove(order.dequeue());
    }

    RetranslatableText::Maker makerOf(const QString &text)
    {
        QMutexLocker locker(&mutex);
        return makers.value(text);
    }
};

Kept &kept()
{
    static Kept texts;
    return texts;
}

} // namespace

QString RetranslatableText::made(Maker make)
{
    if (!make)
        return QString();
    const QString text = make();
    kept().keep(text, std::move(make));
    return text;
}

std::optional<QString> RetranslatableText::retranslated(const QString &text)
{
    // Called without the lock held: a maker may find the texts within it in turn.
    const Maker make = kept().makerOf(text);
    if (!make)
        return std::nullopt;
    return make();
}

QString RetranslatableText::rewritten(const QString &text,
                                      const std::function<QString(const QString &)> &rewrite)
{
    // Most texts are shown as they were made: nothing is looked up for them.
    const QString changed = rewrite(text);
    if (changed == text)
        return changed;
    const Maker make = kept().makerOf(text);
    if (!make)
        return changed;
    return made([make, rewrite] { return rewrite(make()); });
}

} // namespace Corvane
