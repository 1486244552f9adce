#include "viewmodels/ExportTargetModel.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace Corvane {

ExportTargetModel::ExportTargetModel(QObject *parent)
    : QObject(parent)
{}

void ExportTargetModel::loadPlugins(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "ExportTargetModel: Failed to open plugin config:" << path;
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        qWarning() << "ExportTargetModel: Invalid JSON in plugin config:" << path;
        return;
    }
    QVariantList targets;
    const QJsonArray plugins = document.object().value(QLatin1String("plugins")).toArray();
    for (const QJsonValue &value : plugins) {
        const QJsonObject plugin = value.toObject();
        QVariantMap target;
        for (const char *key : {"id", "displayName", "icon", "optionsComponent"})
            target.insert(QLatin1String(key), plugin.value(QLatin1String(key)).toString());
        if (!target.value(QStringLiteral("displayName")).toString().isEmpty())
            targets.append(target);
    }
    m_availableTargets = targets;
    emit availableTargetsChanged();
}

} // namespace Corvane
