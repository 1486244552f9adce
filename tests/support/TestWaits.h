#pragma once

#include <QTest>

// A wait for an event without a bound of its own allows 30 s rather than Qt Test's 5 s: a busy
// two-core machine, or a sanitizer's build, may need seconds for what takes milliseconds alone.
// Only a failing test waits that long. Include it after <QtTest> or in its place.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 30000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 30000)
