/*
 * Turns a JSON list of export targets into the choices the window offers: entries that are
 * supported and named are kept, then sorted into a fixed order. A load rebuilds the kept entries
 * twice, as structs for lookups here and as maps for the window. The current choice is held only
 * as an index, and its id, name, icon, options document and format number are looked up from it on
 * each call. While the index lies outside the list, these lookups work on an empty target.
 */
#include "viewmodels/ExportTargetModel.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <algorithm>

namespace Corvane {

namespace {

// Display order of the kept targets; every other id sorts behind them.
int priorityOf(const QString &id)
{
    static const QStringList order = {QStringLiteral("kicad"), QStringLiteral("altium"),
                                      QStringLiteral("horizon"), QStringLiteral("librepcb")};
    const qsizetype index = order.indexOf(id);
    // An id that is not listed gets the size of the list, one past the last place: "altium" gives
    // 1, "eagle" gives 4.
    return index < 0 ? int(order.size()) : int(index);
}

// The targets the window can export to; the others stay with the command line.
bool isSupported(const QString &id)
{
    return id == QLatin1String("kicad") || id == QLatin1String("altium") ||
           id == QLatin1String("horizon") || id == QLatin1String("librepcb");
}

ExportTarget targetFrom(const QJsonObject &object)
{
    // A missing field, or one that is no string, reads as empty.
    return ExportTarget{object.value(QLatin1String("id")).toString(),
                        object.value(QLatin1String("displayName")).toString(),
                        object.value(QLatin1String("icon")).toString(),
                        object.value(QLatin1String("optionsComponent")).toString()};
}

QVariantMap mapOf(const ExportTarget &target)
{
    return QVariantMap{{QStringLiteral("id"), target.id},
                       {QStringLiteral("displayName"), target.displayName},
                       {QStringLiteral("icon"), target.icon},
                       {QStringLiteral("optionsComponent"), target.optionsComponent}};
}

} // namespace

ExportTargetModel::ExportTargetModel(QObject *parent)
    : QObject(parent)
{}

int ExportTargetModel::targetFormatForId(const QString &id)
{
    // The position in this list is the format number, so inserting or reordering ids would
    // renumber the ones behind: "librepcb" is 9 and "horizon" 10.
    static const QStringList formats = {
        QStringLiteral("kicad"),    QStringLiteral("altium"),  QStringLiteral("xpedition"),
        QStringLiteral("allegro"),  QStringLiteral("pads"),    QStringLiteral("eagle"),
        QStringLiteral("pcad"),     QStringLiteral("cadstar"), QStringLiteral("orcad"),
        QStringLiteral("librepcb"), QStringLiteral("horizon")};
    const qsizetype format = formats.indexOf(id);
    return format < 0 ? 0 : int(format);
}

void ExportTargetModel::loadPlugins(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "ExportTargetModel: Failed to open plugin config:" << path;
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Text that does not parse gives a null document, which is no object either, so this one test
    // covers malformed text and a top-level array.
    if (!document.isObject()) {
        qWarning() << "ExportTargetModel: Invalid JSON in plugin config:" << path;
        return;
    }

    // The old list is dropped only after both checks have passed; clearing it earlier would lose
    // the targets on a failed load.
    m_targets.clear();
    // A missing "plugins", or one that is no array, reads as an empty array; an element that
    // is no object reads as an empty object and is dropped below.
    const QJsonArray plugins = document.object().value(QLatin1String("plugins")).toArray();
    for (const QJsonValue &value : plugins) {
        const ExportTarget target = targetFrom(value.toObject());
        // An object without an id reads as "" and fails the first test; a supported one without a
        // display name is dropped by the second.
        if (isSupported(target.id) && !target.displayName.isEmpty())
            m_targets.append(target);
    }
    // Stable: an id listed twice keeps its file order.
    std::stable_sort(m_targets.begin(), m_targets.end(),
                     [](const ExportTarget &a, const ExportTarget &b) {
                         return priorityOf(a.id) < priorityOf(b.id);
                     });

    m_availableTargets.clear();
    for (const ExportTarget &target : std::as_const(m_targets))
        m_availableTargets.append(mapOf(target));

    if (m_currentIndex < m_targets.size()) {
        emit availableTargetsChanged();
        return;
    }
    // The new list is too short for the old index, so the choice falls back to the first entry:
    // index 3 with two targets left becomes 0. If no target was kept, 0 lies outside the list too
    // and currentTarget() gives an empty one.
    m_currentIndex = 0;
    emit availableTargetsChanged();
    emit currentTargetChanged();
}

void ExportTargetModel::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_targets.size() || index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentTargetChanged();
}

ExportTarget ExportTargetModel::currentTarget() const
{
    // The index is 0 even before the first load, when the list is empty, and at() requires an
    // index inside the list.
    if (m_currentIndex < 0 || m_currentIndex >= m_targets.size())
        return ExportTarget();
    return m_targets.at(m_currentIndex);
}

int ExportTargetModel::currentTargetFormat() const
{
    return targetFormatForId(currentTarget().id);
}

QString ExportTargetModel::currentTargetId() const
{
    return currentTarget().id;
}

QString ExportTargetModel::currentDisplayName() const
{
    return currentTarget().displayName;
}

QString ExportTargetModel::currentIcon() const
{
    return currentTarget().icon;
}

QString ExportTargetModel::currentOptionsComponent() const
{
    return currentTarget().optionsComponent;
}

} // namespace Corvane
