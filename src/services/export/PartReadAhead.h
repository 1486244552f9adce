#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <deque>
#include <functional>

namespace Corvane {

// Makes the parts of a library a few ahead of the writer that asks for them, on Qt's global
// pool: while the writer writes one part, the next ones are read back and built beside it.
//
// A writer that asks in order gets each part from the window; one that asks out of order (a
// second pass over the parts, a probe of one part) has the window started again at the part it
// asked for. `make` runs on several threads at once and must only read what it shares. A
// task not started yet when its part is asked for runs on the asking thread, so a busy pool
// never stalls the writer.
template<typename T>
class PartReadAhead
{
public:
    static constexpr int kDefaultWindow = 4;

    PartReadAhead(qsizetype count, std::function<T(qsizetype)> make, int window = kDefaultWindow)
        : m_count(count)
        , m_make(std::move(make))
        , m_window(qMax(1, window))
    {}
    PartReadAhead(const PartReadAhead &) = delete;
    PartReadAhead &operator=(const PartReadAhead &) = delete;
    // The tasks still out use what `make` captured: they end before it goes.
    ~PartReadAhead() { drain(); }

    T take(qsizetype index)
    {
        if (index < 0 || index >= m_count)
            return m_make(index);
        if (index != m_first || m_pending.empty()) {
            drain();
            m_first = index;
        }
        fill();
        QFuture<T> part = m_pending.front();
        m_pending.pop_front();
        ++m_first;
        fill();
        return part.result();
    }

private:
    void fill()
    {
        for (qsizetype next = m_first + qsizetype(m_pending.size());
             next < m_count && qsizetype(m_pending.size()) < m_window; ++next)
            m_pending.push_back(QtConcurrent::run(QThreadPool::globalInstance(), m_make, next));
    }

    void drain()
    {
        for (QFuture<T> &part : m_pending)
            part.waitForFinished();
        m_pending.clear();
    }

    qsizetype m_count;
    std::function<T(qsizetype)> m_make;
    int m_window;
    qsizetype m_first = 0; // the part at the front of the window
    std::deque<QFuture<T>> m_pending;
};

} // namespace Corvane
