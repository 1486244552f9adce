/*
 * Copies a component-info answer into a fresh record, setting the part number first so that even
 * an answer without a result can be told apart.
 */
#include "services/component/ComponentInfoParser.h"

#include <QJsonValue>

namespace Corvane {

ComponentData ComponentInfoParser(const QString &componentId, const QJsonObject &answer)
{
    ComponentData data;
    data.lcscId = componentId;
    if (!answer.contains(QLatin1String("result")))
        return data;
    const QJsonObject result = answer.value(QLatin1String("result")).toObject();
    // A missing key leaves the field as the new record had it.
    const auto copy = [&result](const char *key, QString &field) {
        const QLatin1String name(key);
        if (result.contains(name))
            field = result.value(name).toString();
    };
    copy("title", data.name);
    copy("package", data.package);
    copy("manufacturer", data.manufacturer);
    copy("datasheet", data.datasheet);
    return data;
}

} // namespace Corvane
