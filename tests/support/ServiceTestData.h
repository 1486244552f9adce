#pragma once

#include "model/ComponentData.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// The bytes of a saved answer below tests/fixtures/easyeda ("C2040.json", "C6186.obj", ...).
// Stops the program when the file is missing.
QByteArray savedAnswer(const QString &fileName);

// The saved components answer of `source` ("C2040") as the answer for `part`: the fields that
// name its part (the catalogue entries' "number" and the symbol head's "Supplier Part") name
// `part` instead, as the service's answer for that part would; any other answer is refused.
QByteArray savedAnswerAs(const QString &source, const QString &part);

// A components answer (the whole envelope) made `part`'s own the same way, whatever its layout.
QByteArray answerAs(const QByteArray &answer, const QString &part);

// The path of the EasyEDA components request of a part ("/api/products/<part>/components").
QString componentsPath(const QString &part);

// The part numbers of the records, in their order.
QStringList partNumbersOf(const QList<ComponentData> &records);

// The 25 products of the saved catalogue search for "LM324" (fixture
// easyeda/product-search/LM324.json), reshaped the way the form-field search lists them: each
// product's "image" becomes the "<$>"-joined text of its image addresses (900x900, 224x224 and
// 96x96 of every picture), empty for products without pictures. With `imageOrigin` (for
// instance "https://127.0.0.4:4433") the scheme, host and port of every image address are
// replaced by it, so that a loopback server can serve them under their real paths.
QJsonArray savedSearchProducts(const QString &imageOrigin = QString());

// The first saved product that has pictures, a manufacturer part and a datasheet, its part
// number replaced by `partNumber`.
QJsonObject savedProductAs(const QString &partNumber, const QString &imageOrigin = QString());

// A product-search answer listing the products: {"success", "code", "result": {"productList",
// "totalCount"}}.
QByteArray productSearchAnswer(const QJsonArray &products);

// The paths (without scheme and host) of the addresses in a product's "image" text.
QStringList imagePathsOf(const QJsonObject &product);

// A small picture encoded as JPEG; `seed` chooses its colour, so different seeds give different
// bytes.
QByteArray testJpeg(int seed);

} // namespace Corvane::Test
