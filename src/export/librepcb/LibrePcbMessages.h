#pragma once

#include <QString>

namespace Corvane {

// The LibrePCB writers' notes and refusals as the user reads them, in the console and in the
// window: in the interface language. Each text is marked where it is written with
// QT_TRANSLATE_NOOP in the context kContext and passed here before its arguments are filled in.
// The writers run on worker threads; the translators are read under Qt's own lock.
class LibrePcbMessages
{
public:
    static constexpr char kContext[] = "LibrePcbMessages";

    static QString text(const char *source);
};

} // namespace Corvane
