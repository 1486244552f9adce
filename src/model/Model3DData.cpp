/*
 * Implements the 3D model record: the test for a named model, an all-or-nothing JSON reader and
 * the uuid check. The file-local helpers read one optional key each and return false on a wrong
 * type; fromJson runs them on a copy of the record and assigns the copy back only after the last
 * key has been read. The uuid check is not part of that read, so a successfully read record may
 * still hold a uuid that isValidUuid rejects.
 */
#include "model/Model3DData.h"

#include <QJsonValue>
#include <QtDebug>

namespace Corvane {

namespace {

// Reads an optional string member into target; false when present with another type.
bool readOptionalText(const QJsonObject &object, QLatin1String key, QString &target)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return true;
    // A JSON null is a present value of another type, so it fails here instead of counting as a
    // missing key.
    if (!it.value().isString())
        return false;
    target = it.value().toString();
    return true;
}

// Reads an optional vector member into target; false when present but not a valid vector.
bool readOptionalVector(const QJsonObject &object, QLatin1String key, Vector3D &target)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return true;
    return it.value().isObject() && target.fromJson(it.value().toObject());
}

bool isUuidCharacter(QChar c)
{
    // The explicit ASCII ranges keep out letters such as "é", which QChar::isLetterOrNumber would
    // accept.
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'-';
}

} // namespace

bool Model3DData::hasModel() const
{
    return !name.isEmpty() || !uuid.isEmpty();
}

bool Model3DData::fromJson(const QJsonObject &object)
{
    Model3DData copy = *this;

    if (!readOptionalText(object, QLatin1String("name"), copy.name) ||
        !readOptionalText(object, QLatin1String("uuid"), copy.uuid) ||
        !readOptionalText(object, QLatin1String("raw_obj"), copy.raw_obj)) {
        return false;
    }

    if (!readOptionalVector(object, QLatin1String("translation"), copy.translation)) {
        qWarning() << "Failed to parse 3D model translation";
        return false;
    }
    if (!readOptionalVector(object, QLatin1String("rotation"), copy.rotation)) {
        qWarning() << "Failed to parse 3D model rotation";
        return false;
    }
    if (!readOptionalVector(object, QLatin1String("step_offset_mm"), copy.step_offset_mm)) {
        qWarning() << "Failed to parse 3D model STEP offset";
        return false;
    }

    const auto step = object.constFind(QLatin1String("step"));
    if (step != object.constEnd()) {
        if (!step.value().isString())
            return false;
        // The decoder skips characters outside the Base64 alphabet, so malformed text gives
        // different bytes, not a failed read.
        copy.step = QByteArray::fromBase64(step.value().toString().toLatin1());
    }

    *this = copy;
    return true;
}

bool Model3DData::isValidUuid(const QString &uuid)
{
    if (uuid.isEmpty() || uuid.size() > 64)
        return false;
    for (const QChar c : uuid) {
        if (!isUuidCharacter(c))
            return false;
    }
    return true;
}

} // namespace Corvane
