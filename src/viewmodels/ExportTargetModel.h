#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace Corvane {

// The export targets the window offers, read from the embedded "export_plugins.json".
// For now it only reads the list; choosing a target comes with the window.
class ExportTargetModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList availableTargets READ availableTargets NOTIFY availableTargetsChanged)

public:
    explicit ExportTargetModel(QObject *parent = nullptr);

    // Replaces the list by the targets of the file; a file that cannot be read or is no JSON
    // object is logged and changes nothing.
    void loadPlugins(const QString &path);

    // One map per target with "id", "displayName", "icon" and "optionsComponent".
    QVariantList availableTargets() const { return m_availableTargets; }

signals:
    void availableTargetsChanged();

private:
    QVariantList m_availableTargets;
};

} // namespace Corvane
