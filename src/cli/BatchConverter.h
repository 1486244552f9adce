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

    // Lines named one by one among those skipped; the rest are only counted.
    static constexpr qsizetype SkippedLinesShown = 20;

    struct ComponentList
    {
        QStringList ids;          // each part number once, upper-cased, in order of first line
        qint64 repeatedLines = 0; // lines naming a part number of an earlier line
        qint64 skippedLines = 0;  // non-empty lines that are no part number
        QStringList firstSkipped; // "line N: text" of the first SkippedLinesShown of them
    };

    // The part numbers of a list file (UTF-8): every trimmed line that is a part number; other
    // non-empty lines are skipped, counted, and the first of them named (with a warning each).
    // The file is read a line at a time and only what the result holds is kept, so a list of
    // millions of lines costs little more than its bytes. Empty ids with `error` set when the
    // file is missing, cannot be read, is no regular file or passes the reader's bounds.
    static ComponentList readComponentListFile(const QString &filePath, QString *error);
};

} // namespace Corvane
