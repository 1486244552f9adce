// Included by name from its own folder, so that benchmark programs can compile this file into
// themselves.
#include "ServiceTestData.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QUrl>

namespace Corvane::Test {

namespace {

// Moves an address to another origin and keeps only its path: "/x/y.jpg?v=1" becomes the origin
// followed by "/x/y.jpg". The path stays percent-encoded so that the result is still a valid
// address. An empty origin leaves the address as it is.
QString withOrigin(const QString &address, const QString &origin)
{
    if (origin.isEmpty())
        return address;
    const QUrl url(address);
    return origin + url.path(QUrl::FullyEncoded);
}

} // namespace

QByteArray savedAnswer(const QString &fileName)
{
    QFile file(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda/") + fileName);
    // qFatal ends the program, so callers get no error to check for.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing saved answer %s", qPrintable(fileName));
    return file.readAll();
}

// Renames the part in the raw bytes, which keeps the rest of the answer exactly as saved. `source`
// is both the file's base name and the number searched for.
QByteArray savedAnswerAs(const QString &source, const QString &part)
{
    QByteArray answer = savedAnswer(source + QStringLiteral(".json"));
    if (part == source)
        return answer;
    for (const QByteArray &key : {QByteArray("number"), QByteArray("Supplier Part")}) {
        // Both spellings of the separator are tried, as JSON may be written with or without a
        // space. The closing quote belongs to the match, so renaming C1 leaves "C10" alone.
        for (const QByteArray &colon : {QByteArray(": "), QByteArray(":")})
            answer.replace("\"" + key + "\"" + colon + "\"" + source.toUtf8() + "\"",
                           "\"" + key + "\"" + colon + "\"" + part.toUtf8() + "\"");
    }
    return answer;
}

// Renames the part whatever number the answer holds, unlike savedAnswerAs(), which has to know the
// old one. The answer is parsed and written anew, so its layout and key order may change.
QByteArray answerAs(const QByteArray &answer, const QString &part)
{
    QJsonObject envelope = QJsonDocument::fromJson(answer).object();
    QJsonObject result = envelope.value(QStringLiteral("result")).toObject();
    for (const QString &key : {QStringLiteral("lcsc"), QStringLiteral("szlcsc")}) {
        // A catalogue that the answer lacks is not created.
        if (!result.value(key).isObject())
            continue;
        QJsonObject catalogue = result.value(key).toObject();
        catalogue.insert(QStringLiteral("number"), part);
        result.insert(key, catalogue);
    }
    QJsonObject dataStr = result.value(QStringLiteral("dataStr")).toObject();
    QJsonObject head = dataStr.value(QStringLiteral("head")).toObject();
    QJsonObject para = head.value(QStringLiteral("c_para")).toObject();
    if (para.contains(QStringLiteral("Supplier Part"))) {
        // Objects taken out of a QJsonObject are copies, so each changed level is put back into
        // its parent, from the innermost outwards.
        para.insert(QStringLiteral("Supplier Part"), part);
        head.insert(QStringLiteral("c_para"), para);
        dataStr.insert(QStringLiteral("head"), head);
        result.insert(QStringLiteral("dataStr"), dataStr);
    }
    envelope.insert(QStringLiteral("result"), result);
    return QJsonDocument(envelope).toJson();
}

QString componentsPath(const QString &part)
{
    return QStringLiteral("/api/products/%1/components").arg(part);
}

QStringList partNumbersOf(const QList<ComponentData> &records)
{
    QStringList ids;
    for (const ComponentData &record : records)
        ids << record.lcscId;
    return ids;
}

// Turns the saved products into the form of a search answer, where "image" is one string instead
// of an array of pictures with an address per size.
QJsonArray savedSearchProducts(const QString &imageOrigin)
{
    const QJsonArray saved = QJsonDocument::fromJson(savedAnswer("product-search/LM324.json"))
                                 .object()
                                 .value("res")
                                 .toArray();

    QJsonArray products;
    for (const QJsonValue &entry : saved) {
        QJsonObject product = entry.toObject();
        QStringList addresses;
        for (const QJsonValue &picture : product.value("image").toArray()) {
            const QJsonObject sizes = picture.toObject();
            // Sizes go from large to small within each picture, and absent ones are skipped. Two
            // pictures with all three sizes give six addresses joined by five separators.
            for (const char *size : {"900x900", "224x224", "96x96"}) {
                const QString address = sizes.value(QLatin1String(size)).toString();
                if (!address.isEmpty())
                    addresses << withOrigin(address, imageOrigin);
            }
        }
        product.insert("image", addresses.join(QStringLiteral("<$>")));
        products.append(product);
    }
    return products;
}

// Returns the first saved product that has a picture, a manufacturer part and a datasheet, under
// the given number. Tests can therefore rely on these three being filled.
QJsonObject savedProductAs(const QString &partNumber, const QString &imageOrigin)
{
    for (const QJsonValue &entry : savedSearchProducts(imageOrigin)) {
        QJsonObject product = entry.toObject();
        const QJsonObject attributes =
            product.value("device_info").toObject().value("attributes").toObject();
        if (product.value("image").toString().isEmpty() ||
            attributes.value("Manufacturer Part").toString().isEmpty() ||
            attributes.value("Datasheet").toString().isEmpty()) {
            continue;
        }
        product.insert("number", partNumber);
        return product;
    }
    qFatal("the saved product search has no complete product");
    return QJsonObject();
}

QByteArray productSearchAnswer(const QJsonArray &products)
{
    QJsonObject result;
    result.insert("productList", products);
    // The total is the length of the list given, so the two agree for an empty list as well.
    result.insert("totalCount", products.size());
    QJsonObject answer;
    answer.insert("success", true);
    answer.insert("code", 0);
    answer.insert("result", result);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// Splits at the separator that savedSearchProducts() joins with and keeps the order. An empty
// "image" gives an empty list, not one empty path. The paths come out percent-decoded, so "%20" is
// a space here.
QStringList imagePathsOf(const QJsonObject &product)
{
    QStringList paths;
    const QStringList addresses =
        product.value("image").toString().split(QStringLiteral("<$>"), Qt::SkipEmptyParts);
    for (const QString &address : addresses)
        paths << QUrl(address).path();
    return paths;
}

QByteArray testJpeg(int seed)
{
    QImage image(16, 12, QImage::Format_RGB32);
    // The seed picks the hue: 8 gives 376 % 360 = 16. As 47 and 360 share no factor, the seeds 0
    // to 359 give different hues. Seeds should not be negative, since the remainder would be
    // negative too and no valid hue.
    image.fill(QColor::fromHsv((seed * 47) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG"))
        qFatal("cannot encode a JPEG test image");
    return bytes;
}

} // namespace Corvane::Test
