#pragma once

#include <QStringList>

namespace Corvane {

// What a writer would make of a library of one part, found without writing it: whether it
// would write the library, and the diagnostics the write would give, in their order (a refusal
// last, where a writer puts the refusal that stopped it).
struct PartCheck
{
    bool accepted = true;
    QStringList notes;
};

} // namespace Corvane
