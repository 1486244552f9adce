#pragma once

#include <QList>
#include <QMetaType>

namespace Corvane {

struct NetworkRequestProfile;

// How one request is retried: how often, how long each attempt may take, and how long to wait
// before each retry. Callers build it from their type's profile (fromProfile) and hand it to
// the network client with the request. A plain value, safe on any thread.
struct RetryPolicy
{
    int maxRetries = 3;    // retries allowed after the first attempt
    int timeoutMs = 30000; // time-out of each attempt, milliseconds; 0 or less: none
    double jitter = 0.2;   // relative spread of each retry delay
    // Element i is the delay in milliseconds before retry i + 1; later retries reuse the last.
    QList<int> delaysMs{1000, 2000, 4000};
    // HTTP statuses after which a retry is allowed.
    QList<int> retryableHttpStatus{429, 500, 502, 503, 504};

    // The policy of a profile, with or without weak-network support: the larger of its two
    // time-outs (times the weak-network factor when weak), its retries (the weak-network count
    // when weak), its jitter, and one delay per retry growing by the back-off multiplier from
    // the base delay, each cut to whole milliseconds. The retryable statuses stay the default.
    static RetryPolicy fromProfile(const NetworkRequestProfile &profile, bool weakNetwork);
};

} // namespace Corvane

Q_DECLARE_METATYPE(Corvane::RetryPolicy)
