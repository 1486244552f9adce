#pragma once

#include <QString>

namespace Corvane::Test {

// The lines of Qt's message output of this process (qDebug, qInfo, qWarning ...), collected
// from any thread once install() ran. Lines above debug level still reach the handler that
// was there before (Qt Test's), so expected warnings can be declared as usual.
class QtMessageLog
{
public:
    // Puts the collector in front of the current handler; call once (initTestCase).
    static void install();
    static void clear();
    // Whether a line contains the text.
    static bool contains(const QString &text);
    // The number of lines that start with the text.
    static int countStartingWith(const QString &text);
};

} // namespace Corvane::Test
