#pragma once

#include "core/i18n/WriterMessages.h"

namespace Corvane {

// The network layer's own texts: a refused or unusable answer, a refused address, a request
// that could not be made. Like the stages' texts (EnglishMadeContexts) they are made in the
// English catalogue's words, so that the log stays English, and said in the interface language
// where a user reads them (exportMessageText). Qt's own words for a failed transfer are kept
// as the technical reason after them.
inline constexpr char kNetworkMessagesContext[] = "NetworkMessages";

using NetworkMessages = WriterContextMessages<kNetworkMessagesContext>;

} // namespace Corvane
