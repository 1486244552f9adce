#pragma once

#include <QString>

namespace Corvane {

// The LibrePCB writers' notes and refusals. Each text is marked where it is written with
// QT_TRANSLATE_NOOP in the context kContext and passed here before its arguments are filled
// in; the writers keep it in the catalogue's source language, and the user reads it in the
// interface language (see WriterMessages).
class LibrePcbMessages
{
public:
    static constexpr char kContext[] = "LibrePcbMessages";

    static QString text(const char *source);
};

} // namespace Corvane
