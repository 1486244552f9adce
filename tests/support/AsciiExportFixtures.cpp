#include "support/AsciiExportFixtures.h"

#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/kicad/ExporterFootprint.h"
#include "export/kicad/ExporterSymbol.h"
#include "import/EasyedaImporter.h"
#include "support/SexprReader.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace Corvane::Test {

namespace {

FixturePart convert(const QString &fileName)
{
    FixturePart part;
    const QJsonObject result =
        QJsonDocument::fromJson(readFile(fixturePath(QStringLiteral("easyeda/") + fileName)))
            .object()
            .value(QStringLiteral("result"))
            .toObject();
    const auto symbol = EasyedaImporter::importSymbolData(result);
    const auto footprint = EasyedaImporter::importFootprintData(result);
    if (!symbol || !footprint)
        return part;
    part.id = QFileInfo(fileName).completeBaseName();
    part.footprint = buildFootprintIr(*footprint);
    part.symbol = buildSymbolIr(*symbol);
    return part;
}

} // namespace

QList<FixturePart> loadFixtureParts()
{
    QList<FixturePart> parts;
    const QStringList answers =
        QDir(fixturePath(QStringLiteral("easyeda")))
            .entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name);
    for (const QString &answer : answers) {
        FixturePart part = convert(answer);
        if (!part.id.isEmpty())
            parts.append(part);
    }
    return parts;
}

FixturePart loadFixturePart(const QString &id)
{
    return convert(id + QStringLiteral(".json"));
}

QList<ReferencePad> kicadReferencePads(const FootprintIr &footprint)
{
    QList<ReferencePad> pads;
    const SexprNode document =
        parseSexprDocument(ExporterFootprint::generateFootprintDocument(footprint, {}));
    for (const SexprNode *node : document.lists(QStringLiteral("pad"))) {
        ReferencePad pad;
        pad.number = node->text(1);
        if (const SexprNode *at = node->child(QStringLiteral("at"))) {
            pad.x = at->number(1);
            pad.y = at->number(2);
            pad.angle = at->children.size() > 3 ? at->number(3) : 0.0;
        }
        if (const SexprNode *size = node->child(QStringLiteral("size"))) {
            pad.width = size->number(1);
            pad.height = size->number(2);
        }
        if (const SexprNode *drill = node->child(QStringLiteral("drill"))) {
            // A slot is "(drill oval w h)": its drill is the narrower side.
            pad.drill = drill->text(1) == QLatin1String("oval")
                            ? std::min(drill->number(2), drill->number(3))
                            : drill->number(1);
        }
        pads.append(pad);
    }
    return pads;
}

QList<ReferencePin> kicadReferencePins(const SymbolIr &symbol)
{
    QList<ReferencePin> pins;
    ExporterSymbol exporter;
    const SexprNode document =
        parseSexprDocument(exporter.generateSymbolContent(symbol, QStringLiteral("lib")));
    static const QRegularExpression unitName(QStringLiteral("_(\\d+)_\\d+$"));
    // A single-unit symbol holds its pins itself, a multi-unit one in its unit blocks.
    QList<const SexprNode *> units = document.lists(QStringLiteral("symbol"));
    units.prepend(&document);
    for (const SexprNode *unit : std::as_const(units)) {
        const QRegularExpressionMatch match = unitName.match(unit->text(1));
        const int unitNumber =
            unit != &document && match.hasMatch() ? match.captured(1).toInt() : 0;
        for (const SexprNode *node : unit->lists(QStringLiteral("pin"))) {
            ReferencePin pin;
            if (const SexprNode *number = node->child(QStringLiteral("number")))
                pin.number = number->text(1);
            double length = 0.0;
            if (const SexprNode *l = node->child(QStringLiteral("length")))
                length = l->number(1);
            if (const SexprNode *at = node->child(QStringLiteral("at"))) {
                pin.x = at->number(1);
                pin.y = at->number(2);
                // KiCad's pin angle points from the connection point towards the body.
                const double radians = at->number(3) * M_PI / 180.0;
                pin.inner =
                    QPointF(pin.x + length * std::cos(radians), pin.y + length * std::sin(radians));
            }
            pin.unit = unitNumber;
            pins.append(pin);
        }
    }
    return pins;
}

} // namespace Corvane::Test
