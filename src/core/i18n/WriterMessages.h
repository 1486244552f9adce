#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Corvane {

// The notes and refusals of the library writers, and the failures of the stages, the commit and
// its staging, the component cache and the console, as they are made and as they are shown.
//
// Each text is made from a message of the catalogue where the failure happens: the message
// (marked with QT_TRANSLATE_NOOP in its context, "PadsMessages", "CommitMessages", ...) with
// its %1, %2 filled in. A writer's context makes it in the catalogue's source language
// (Chinese); the contexts of the stages, the commit, the cache and the console (those of
// EnglishMadeContexts) make it in the English catalogue's words, so that their log stays
// English. The text is kept and reported as it is: the stages pass it on, the log records it.
// Where a user reads it (a row, a badge, the card, the console), exportMessageText finds the
// message again with match() and says it in the interface language, so that a text made in one
// language reads in another after the window's language changes.
//
// The writers run on worker threads: text() and match() may be called from any thread at once.
// The messages are known from the catalogue (a table made from it at build time) and from the
// writers that make them, one entry for each message, never one for each text: a text costs a
// lookup where it is made and a few comparisons where it is shown.
class WriterMessages
{
public:
    // The message `source` of `context` (both string literals, as QT_TRANSLATE_NOOP marks
    // them: they are kept, and must live as long as the program), in the context's own
    // language, to be filled in with QString::arg.
    static QString text(const char *context, const char *source);

    // A message a writer made, found in a text: the message and its arguments in their number
    // order (%1 first).
    struct Match
    {
        const char *context = nullptr;
        const char *source = nullptr;
        QStringList arguments;
    };
    // The message that makes `text`, with its arguments; nothing for a text no writer made.
    // Where several messages would make it, the one that explains the most of it with fixed
    // text of the catalogue, its own and that of the messages within its arguments.
    static std::optional<Match> match(const QString &text);

    // `text` (a message of the catalogue in some language) with its %1 to %9 replaced by
    // `arguments` in one pass: an argument that holds "%2" stays as it is.
    static QString filled(const QString &text, const QStringList &arguments);
};

// The messages of one writer's context: PadsMessages::text(QT_TRANSLATE_NOOP("PadsMessages",
// "PADS: 没有可导出的封装")).
template<const char *Context>
class WriterContextMessages
{
public:
    static constexpr const char *kContext = Context;

    static QString text(const char *source) { return WriterMessages::text(Context, source); }
};

// The writers' contexts in the catalogue (i18n/*.ts).
namespace WriterContexts {
inline constexpr char kShared[] = "WriterMessages"; // texts every writer gives
inline constexpr char kPads[] = "PadsMessages";
inline constexpr char kPcad[] = "PcadMessages";
inline constexpr char kCadstar[] = "CadstarMessages";
inline constexpr char kXpedition[] = "XpeditionMessages";
inline constexpr char kEagle[] = "EagleMessages";
inline constexpr char kAllegro[] = "AllegroMessages";
inline constexpr char kOrcad[] = "OrcadMessages";
inline constexpr char kAltium[] = "AltiumMessages";
inline constexpr char kHorizon[] = "HorizonMessages";
} // namespace WriterContexts

// The contexts whose messages are made in English (i18n/translations_corvane_en.ts).
namespace EnglishMadeContexts {
// The export service and its stages: the libraries' tables, a stage's failure.
inline constexpr char kService[] = "ExportServiceMessages";
// The commit and its staging: the locks, the journal, the swap of a library into place.
inline constexpr char kCommit[] = "CommitMessages";
// The component cache and the preload: the cached answers and their parsing.
inline constexpr char kCache[] = "CacheMessages";
} // namespace EnglishMadeContexts

using ExportServiceMessages = WriterContextMessages<EnglishMadeContexts::kService>;
using CommitMessages = WriterContextMessages<EnglishMadeContexts::kCommit>;
using CacheMessages = WriterContextMessages<EnglishMadeContexts::kCache>;

using SharedWriterMessages = WriterContextMessages<WriterContexts::kShared>;
using PadsMessages = WriterContextMessages<WriterContexts::kPads>;
using PcadMessages = WriterContextMessages<WriterContexts::kPcad>;
using CadstarMessages = WriterContextMessages<WriterContexts::kCadstar>;
using XpeditionMessages = WriterContextMessages<WriterContexts::kXpedition>;
using EagleMessages = WriterContextMessages<WriterContexts::kEagle>;
using AllegroMessages = WriterContextMessages<WriterContexts::kAllegro>;
using OrcadMessages = WriterContextMessages<WriterContexts::kOrcad>;
using AltiumMessages = WriterContextMessages<WriterContexts::kAltium>;
using HorizonMessages = WriterContextMessages<WriterContexts::kHorizon>;

} // namespace Corvane
