#pragma once

#include "cli/BaseConverter.h"

namespace Corvane {

// `convert batch`: converts the part numbers of a list file, one per line.
class BatchConverter : public BaseConverter
{
    Q_OBJECT

public:
    using BaseConverter::BaseConverter;

    bool run() override;

    // The part numbers of a list file (UTF-8): every trimmed line that is a part number,
    // upper-cased, in order, repeats kept; other non-empty lines are skipped with a warning and,
    // with `skipped`, listed there as "line N: text". An empty list with `error` set when the
    // file is missing, cannot be read, is no regular file or passes the reader's bounds.
    static QStringList readComponentListFile(const QString &filePath, QString *error,
                                             QStringList *skipped = nullptr);
};

} // namespace Corvane
