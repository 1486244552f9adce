#pragma once

#include "export/core/PartCheck.h"
#include "services/export/PartReadAhead.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace Corvane {

// The parts of one library write as its writer asks for them, each made once on the pool a few
// parts ahead of it (PartReadAhead). In a checked write the writer first asks whether a part is
// left out (IFootprintExporter::setPartsLeftOut, ISymbolExporter::setSymbolsLeftOut), once for
// each index in order: the part is made then, judged, and kept for the writer when it is not
// left out, so that each part is read back and built once. One thread (the writer's).
template<typename T>
class PartFeed
{
public:
    // A part made for the writer: its record, the error of its reading back (empty when none)
    // and, in a checked write, the checks' verdict on it.
    struct Made
    {
        T part;
        QString error;
        std::optional<PartCheck> verdict;
    };

    // `make` runs on the pool, as PartReadAhead's.
    PartFeed(qsizetype count, std::function<Made(qsizetype)> make)
        : m_ahead(count, std::move(make))
    {}

    // Whether part `index` is left out: it is made now and left out when `judge` says so of
    // it; else take(index) gives it.
    bool leftOut(qsizetype index, const std::function<bool(const Made &)> &judge)
    {
        Made made = m_ahead.take(index);
        m_taken = index + 1;
        if (judge(made))
            return true;
        m_kept = std::move(made);
        m_keptIndex = index;
        return false;
    }

    // Part `index`: the one leftOut kept, else made now.
    Made take(qsizetype index)
    {
        if (m_kept && m_keptIndex == index) {
            Made made = std::move(*m_kept);
            m_kept.reset();
            return made;
        }
        m_taken = index + 1;
        return m_ahead.take(index);
    }

    // One past the last part asked for.
    qsizetype taken() const { return m_taken; }

private:
    PartReadAhead<Made> m_ahead;
    std::optional<Made> m_kept;
    qsizetype m_keptIndex = -1;
    qsizetype m_taken = 0;
};

} // namespace Corvane
