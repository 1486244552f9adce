#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace Corvane {

// One export target of the window: its id ("kicad", "altium", ...), the name the selector
// shows, an icon name and the file name of its options document in the QML components folder.
struct ExportTarget
{
    QString id;
    QString displayName;
    QString icon;
    QString optionsComponent;
};

// The export targets the window offers and the user's current choice among them, read from the
// embedded "export_plugins.json". Only KiCad, Altium, Horizon EDA and LibrePCB are kept, in
// that order; the other targets are reached through the command line. The choice is not
// persisted: every start begins with the first target.
//
// GUI thread only.
class ExportTargetModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentTargetChanged)
    Q_PROPERTY(int currentTargetFormat READ currentTargetFormat NOTIFY currentTargetChanged)
    Q_PROPERTY(QString currentTargetId READ currentTargetId NOTIFY currentTargetChanged)
    Q_PROPERTY(QString currentDisplayName READ currentDisplayName NOTIFY currentTargetChanged)
    Q_PROPERTY(QString currentIcon READ currentIcon NOTIFY currentTargetChanged)
    Q_PROPERTY(
        QString currentOptionsComponent READ currentOptionsComponent NOTIFY currentTargetChanged)
    Q_PROPERTY(QVariantList availableTargets READ availableTargets NOTIFY availableTargetsChanged)

public:
    explicit ExportTargetModel(QObject *parent = nullptr);

    // Replaces the list by the supported targets of the file, sorted by their fixed order. A
    // file that cannot be opened or is no JSON object is logged and changes nothing.
    void loadPlugins(const QString &path);

    int currentIndex() const { return m_currentIndex; }
    // Accepts only an index inside the list that differs from the current one.
    void setCurrentIndex(int index);

    // The target format number of the current target (0 KiCad, 1 Altium, ..., 10 Horizon
    // EDA); 0 while no target is current.
    int currentTargetFormat() const;
    QString currentTargetId() const;
    QString currentDisplayName() const;
    QString currentIcon() const;
    QString currentOptionsComponent() const;

    // One map per target with "id", "displayName", "icon" and "optionsComponent".
    QVariantList availableTargets() const { return m_availableTargets; }

    // The target format number of a target id; 0 for "kicad" and any unknown id.
    static int targetFormatForId(const QString &id);

signals:
    void currentTargetChanged();
    void availableTargetsChanged();

private:
    // The entry at the current index; an empty one while the index lies outside the list.
    ExportTarget currentTarget() const;

    QList<ExportTarget> m_targets;
    QVariantList m_availableTargets;
    int m_currentIndex = 0;
};

} // namespace Corvane
