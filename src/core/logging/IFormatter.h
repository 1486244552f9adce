#pragma once

#include "core/logging/LogTypes.h"

#include <QSharedPointer>
#include <QString>

namespace Corvane {

// Turns a log record into the text of one log line (without a line end).
class IFormatter
{
public:
    virtual ~IFormatter() = default;

    virtual QString format(const LogRecord &record) const = 0;

    // Free-form text a formatter may offer beside its lines (a header, for instance).
    virtual QString extraText() const = 0;

    // An independent copy of this formatter.
    virtual QSharedPointer<IFormatter> clone() const = 0;
};

} // namespace Corvane
