/*
 * Turns the body of a product search into the facts about one part. `parse` walks down to the
 * product list, has `findMatchingProduct` pick the entry whose number equals the requested one,
 * then reads the image addresses and the device attributes from that entry. It leans on Qt's JSON
 * getters, which give an empty object, array or string for a missing or differently typed value,
 * so an unexpected shape falls through to the emptiness checks. No state is kept between calls.
 */
#include "services/component/LcscProductParser.h"

#include "core/network/UrlPolicy.h"
#include "utils/UnshownText.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace Corvane {

namespace {

// Keys that carry a catalogue part number, in the order they are tried.
const QStringList &partNumberKeys()
{
    // The order matters when a product carries several of these keys: the first one with text wins
    // and the later ones are not looked at.
    static const QStringList keys{
        QStringLiteral("component_code"), QStringLiteral("productCode"),
        QStringLiteral("product_code"),   QStringLiteral("productNo"),
        QStringLiteral("product_no"),     QStringLiteral("number"),
        QStringLiteral("code"),           QStringLiteral("lcscPart"),
        QStringLiteral("lcscPartNumber"),
    };
    return keys;
}

// Spaced attribute labels, looked up only inside "device_info"."attributes", the last place
// `productPartNumber` tries.
const QStringList &attributePartNumberKeys()
{
    static const QStringList keys CORVANE_FOR_DATA({
        QStringLiteral("LCSC Part"),
        QStringLiteral("LCSC Part #"),
        QStringLiteral("LCSC Part Number"),
        QStringLiteral("Part Number"),
    });
    return keys;
}

// The first non-empty (trimmed) string among the keys; a value of another JSON type counts as
// empty.
QString firstNonEmpty(const QJsonObject &object, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString value = object.value(key).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

} // namespace

// Each fallback runs only while the number is still empty. A product with "code" set to " c123 "
// gives "C123" without a look at its "device_info".
QString LcscProductParser::productPartNumber(const QJsonObject &product)
{
    QString number = firstNonEmpty(product, partNumberKeys());
    if (number.isEmpty()) {
        const QJsonObject deviceInfo = product.value(QLatin1String("device_info")).toObject();
        number = firstNonEmpty(deviceInfo, partNumberKeys());
        if (number.isEmpty()) {
            number = firstNonEmpty(deviceInfo.value(QLatin1String("attributes")).toObject(),
                                   attributePartNumberKeys());
        }
    }
    return number.toUpper();
}

QJsonObject LcscProductParser::findMatchingProduct(const QString &componentId,
                                                   const QJsonArray &products)
{
    // `productPartNumber` returns trimmed, upper-case text, so the requested number needs the same
    // form for the plain comparison to work.
    const QString target = componentId.trimmed().toUpper();
    for (const QJsonValue &entry : products) {
        // An entry that is not an object becomes an empty one, whose part number is empty and so
        // cannot equal a non-empty target.
        const QJsonObject product = entry.toObject();
        if (productPartNumber(product) == target)
            return product;
    }
    return QJsonObject();
}

QStringList LcscProductParser::productImageUrls(const QJsonObject &product)
{
    const QString joined = product.value(QLatin1String("image")).toString();
    if (joined.isEmpty())
        return QStringList();
    // Empty pieces go before the cut to three, so "a<$><$>b<$>c<$>d" gives a, b and c. Repeats are
    // dropped only afterwards, so a repeat among the first three leaves fewer addresses and a
    // fourth does not move up.
    QStringList pieces = joined.split(QStringLiteral("<$>"), Qt::SkipEmptyParts);
    if (pieces.size() > 3)
        pieces = pieces.mid(0, 3);
    return normalizeAssetUrls(pieces);
}

std::optional<LcscProductInfo> LcscProductParser::parse(const QString &componentId,
                                                        const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;

    const QJsonArray products = document.object()
                                    .value(QLatin1String("result"))
                                    .toObject()
                                    .value(QLatin1String("productList"))
                                    .toArray();
    if (products.isEmpty())
        return std::nullopt;

    const QJsonObject product = findMatchingProduct(componentId, products);
    // An empty object is how `findMatchingProduct` says that no product matched.
    if (product.isEmpty())
        return std::nullopt;

    LcscProductInfo info;
    info.imageUrls = productImageUrls(product);
    // A product without these attributes still counts as found; its manufacturer part and
    // datasheet address are then empty strings.
    const QJsonObject attributes = product.value(QLatin1String("device_info"))
                                       .toObject()
                                       .value(QLatin1String("attributes"))
                                       .toObject();
    info.manufacturerPart =
        attributes.value(CORVANE_FOR_DATA(QLatin1String("Manufacturer Part"))).toString();
    info.datasheetUrl = attributes.value(QLatin1String("Datasheet")).toString();
    return info;
}

} // namespace Corvane
