#pragma once

#include "core/logging/IFormatter.h"

#include <QString>

namespace Corvane {

// Fills a pattern such as "[%{timestamp}] [%{level}] [%{module}] %{message}" for each
// record. Placeholders are "%{name}" with a name of ASCII letters in any case:
// timestamp, time, date, level, module, thread, threadname, file, shortfile, line,
// function, message and newline; an unknown name is written back in small letters.
// Finally every "%%" becomes "%".
class PatternFormatter : public IFormatter
{
public:
    explicit PatternFormatter(const QString &pattern);
    ~PatternFormatter() override = default;

    QString format(const LogRecord &record) const override;
    QString extraText() const override;
    QSharedPointer<IFormatter> clone() const override;

    QString pattern() const { return m_pattern; }

private:
    const QString m_pattern;
};

} // namespace Corvane
