/*
 * Decides whether bytes may count as a JSON object, datasheet, image or 3D model, and whether a
 * CAD answer names another part. The full JSON check is the parse with its result thrown away,
 * while the look at a file's two ends parses nothing. Model checks are passed on to the exporter
 * by extension. No state is kept between calls.
 */
#include "services/cache/CacheValidators.h"

#include "export/core/Exporter3DModel.h"
#include "utils/UnshownText.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Corvane {

bool isValidJsonObject(const QByteArray &bytes)
{
    QJsonObject object;
    return parseJsonObject(bytes, &object);
}

bool parseJsonObject(const QByteArray &bytes, QJsonObject *object)
{
    *object = QJsonObject();
    // The object is emptied before this test, so a caller that reuses one never sees the last
    // call's content after a failure.
    if (bytes.isEmpty())
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An array such as [1] parses without error, so the top level needs its own test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    *object = document.object();
    return true;
}

bool looksLikeJsonObject(const QByteArray &head, const QByteArray &tail)
{
    const QByteArray first = head.trimmed();
    const QByteArray last = tail.trimmed();
    // The emptiness tests come first because front() and back() need at least one byte. A file cut
    // off after "1," fails on its last character, but damage between the ends goes unseen.
    return !first.isEmpty() && !last.isEmpty() && first.front() == '{' && last.back() == '}';
}

QString otherPartNumber(const QJsonObject &cadAnswer, const QString &lcscId)
{
    const QString asked = lcscId.trimmed();
    const QString catalogue = cadAnswer.value(QLatin1String("lcsc"))
                                  .toObject()
                                  .value(QLatin1String("number"))
                                  .toString()
                                  .trimmed();
    const QString supplier = cadAnswer.value(QLatin1String("dataStr"))
                                 .toObject()
                                 .value(QLatin1String("head"))
                                 .toObject()
                                 .value(QLatin1String("c_para"))
                                 .toObject()
                                 .value(CORVANE_FOR_DATA(QLatin1String("Supplier Part")))
                                 .toString()
                                 .trimmed();
    // A missing level reads as an empty object and ends as an empty string, which is skipped here.
    // A catalogue number that agrees does not end the search: asked for C2040, with catalogue
    // "c2040" and supplier "C99", the result is "C99".
    for (const QString &named : {catalogue, supplier}) {
        if (!named.isEmpty() && named.compare(asked, Qt::CaseInsensitive) != 0)
            return named.toUpper();
    }
    return QString();
}

bool isValidDatasheetData(const QByteArray &bytes, const QString &format)
{
    if (bytes.isEmpty())
        return false;
    if (format.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return bytes.startsWith("%PDF-");
    // The tags are sought without their closing bracket, so "<HTML lang=" matches too.
    const QByteArray lower = bytes.toLower();
    return lower.contains("<html") || lower.contains(CORVANE_FOR_DATA("<!doctype html")) ||
           lower.contains("<body");
}

bool isValidImageData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    QImage image;
    return image.loadFromData(bytes);
}

bool isValidModelData(const QByteArray &bytes, const QString &extension)
{
    // The extension comes without its dot: ".obj" matches none of the cases and is refused.
    const QString ext = extension.toLower();
    if (ext == QLatin1String("obj"))
        return Exporter3DModel::isValidObjData(bytes);
    if (ext == QLatin1String("wrl"))
        return Exporter3DModel::isValidWrlData(bytes);
    if (ext == QLatin1String("step"))
        return Exporter3DModel::isValidStepData(bytes);
    return false;
}

} // namespace Corvane
