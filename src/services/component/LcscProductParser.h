#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Corvane {

// What the catalogue search tells about one part.
struct LcscProductInfo
{
    QString manufacturerPart; // the "Manufacturer Part" attribute, as sent
    QString datasheetUrl;     // the "Datasheet" attribute, as sent (not normalised)
    QStringList imageUrls;    // at most three absolute https image addresses
};

// Reads a product-search answer ({"result": {"productList": [...]}}) and picks the one product
// whose catalogue part number equals the requested one. Stateless; never logs. Any shape it
// does not expect gives no result rather than an error.
class LcscProductParser
{
public:
    // The requested part's catalogue facts; nothing when the body is not JSON, has no product
    // list or names no product with that part number.
    static std::optional<LcscProductInfo> parse(const QString &componentId, const QByteArray &body);

    // The first product whose part number equals the requested one (trimmed, upper-cased);
    // an empty object when none does.
    static QJsonObject findMatchingProduct(const QString &componentId, const QJsonArray &products);

    // The product's part number, upper-cased: the first non-empty string of the known keys on
    // the product, then on its "device_info", then among its "device_info"."attributes".
    static QString productPartNumber(const QJsonObject &product);

    // The first three addresses of the product's "image" text (joined by "<$>"), made
    // absolute https addresses, without blanks and exact repeats.
    static QStringList productImageUrls(const QJsonObject &product);
};

} // namespace Corvane
