#pragma once

#include "cli/BaseConverter.h"

namespace Corvane {

// `convert bom`: converts the part numbers of a BOM file (CSV, text or Excel workbook).
class BomConverter : public BaseConverter
{
    Q_OBJECT

public:
    using BaseConverter::BaseConverter;

    bool run() override;

    // The part numbers of the BOM file; an empty list with `error` set when the file is
    // missing or holds no part number.
    static QStringList readBomComponentIds(const QString &filePath, QString *error);

private:
    // That the BOM file at `filePath` holds no part number, naming it.
    static QString noPartNumbersText(const QString &filePath);
};

} // namespace Corvane
