/*
 * Builds export items from saved EasyEDA answers, and single pins, for tests. An answer is read,
 * its "result" object imported, and symbol and footprint are built independently, so one may be
 * filled while the other stays a default record.
 */
#include "support/FixtureComponents.h"

#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace Corvane::Test {

QStringList componentAnswers()
{
    return QDir(fixturePath(QStringLiteral("easyeda")))
        .entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name);
}

LibraryExportItem componentItem(const QString &answerFile)
{
    LibraryExportItem item;
    item.lcscId = QFileInfo(answerFile).completeBaseName();
    // A missing file, broken JSON or an absent "result" all end as an empty object; no error is
    // reported, so tests must check the item's content.
    const QJsonObject result =
        QJsonDocument::fromJson(readFile(fixturePath(QStringLiteral("easyeda/") + answerFile)))
            .object()
            .value(QStringLiteral("result"))
            .toObject();
    const auto symbol = EasyedaImporter::importSymbolData(result);
    const auto footprint = EasyedaImporter::importFootprintData(result);
    if (symbol)
        item.symbol = buildSymbolIr(*symbol);
    if (footprint)
        item.footprint = buildFootprintIr(*footprint);
    return item;
}

IrPin irPin(const QString &name, const QString &number, double x, double y,
            IrPinDirection direction, double length)
{
    // Fields that are not parameters keep IrPin's defaults.
    IrPin pin;
    pin.name = name;
    pin.designator = number;
    pin.x = x;
    pin.y = y;
    pin.direction = direction;
    pin.length = length;
    return pin;
}

} // namespace Corvane::Test
