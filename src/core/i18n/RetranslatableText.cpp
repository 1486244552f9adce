#include "core/i18n/RetranslatableText.h"

#include <QHash>
#include <QMutex>

#include <list>

namespace Corvane {

namespace {

// The makers of the texts made, by the text each made, and the texts from the one least
// recently made or found again to the one most recently so: a text made again or found again
// (a row's reason shown once more, a notice said again after a switch) becomes the newest, and
// the one used longest ago is forgotten first.
struct Kept
{
    using Order = std::list<QString>;

    struct Entry
    {
        RetranslatableText::Maker make;
        Order::iterator place;
    };

    QMutex mutex;
    QHash<QString, Entry> makers;
    Order order;

    void keep(const QString &text, RetranslatableText::Maker make)
    {
        QMutexLocker locker(&mutex);
        const auto known = makers.find(text);
        if (known != makers.end()) {
            known->make = std::move(make);
            order.splice(order.end(), order, known->place);
            return;
        }
        makers.insert(text, Entry{std::move(make), order.insert(order.end(), text)});
        while (order.size() > std::size_t(RetranslatableText::kNewestKept)) {
            makers.remove(order.front());
            order.pop_front();
        }
    }

    RetranslatableText::Maker makerOf(const QString &text)
    {
        QMutexLocker locker(&mutex);
        const auto known = makers.constFind(text);
        if (known == makers.cend())
            return RetranslatableText::Maker();
        order.splice(order.end(), order, known->place);
        return known->make;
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
