#include "export/core/FootprintIr.h"

#include <algorithm>

namespace Corvane {

bool FootprintIr::hasThroughHolePads() const
{
    return std::any_of(pads.cbegin(), pads.cend(), [](const IrPad &pad) {
        return pad.kind == IrPadKind::ThroughHole && !pad.number.isEmpty();
    });
}

} // namespace Corvane
