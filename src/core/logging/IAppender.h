#pragma once

#include "core/logging/IFormatter.h"
#include "core/logging/LogTypes.h"

#include <QSharedPointer>
#include <QString>

namespace Corvane {

// A destination of log lines. The logger calls append, flush and close under its
// appender mutex, so an appender never sees two of these calls at once; an appender
// must never log through the logger itself.
class IAppender
{
public:
    virtual ~IAppender() = default;

    // The formatter the logger uses for this appender; without one the appender
    // receives the bare message. Set it before the appender is registered.
    void setFormatter(const QSharedPointer<IFormatter> &formatter) { m_formatter = formatter; }
    QSharedPointer<IFormatter> formatter() const { return m_formatter; }

    // Accepts one record together with the text the formatter made of it.
    virtual void append(const LogRecord &record, const QString &formattedText) = 0;

    // Pushes everything accepted so far to the destination.
    virtual void flush() = 0;

    // Stops background work and releases the destination; may be called again.
    virtual void close() = 0;

private:
    QSharedPointer<IFormatter> m_formatter;
};

} // namespace Corvane
