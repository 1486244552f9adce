#pragma once

#include "services/export/ExportRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace Corvane {

class ConfigService;
class ExportTargetModel;
class ParallelExportService;
class WindowWork;

// The window's export settings: output folder, library name, the export types, the 3D model
// format and path mode, the export mode, weak-network support, debug mode, the library
// descriptions, the component cache's folder and its disk limit. Stored settings are written to
// the configuration the moment they change; the rules of the current export target (from
// ExportTargetModel) are applied whenever the target changes.
//
// Besides, it follows every run of the process's export service: it keeps a status text and
// starts the export as soon as a preload completes, whoever started the preload.
//
// GUI thread only. The cache's maintenance warning may come from another thread and then
// arrives queued.
class ExportSettingsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString outputPath READ outputPath WRITE setOutputPath NOTIFY outputPathChanged)
    Q_PROPERTY(QString libName READ libName WRITE setLibName NOTIFY libNameChanged)
    Q_PROPERTY(bool exportSymbol READ exportSymbol WRITE setExportSymbol NOTIFY exportSymbolChanged)
    Q_PROPERTY(bool exportFootprint READ exportFootprint WRITE setExportFootprint NOTIFY
                   exportFootprintChanged)
    Q_PROPERTY(
        bool exportModel3D READ exportModel3D WRITE setExportModel3D NOTIFY exportModel3DChanged)
    Q_PROPERTY(int exportModel3DFormat READ exportModel3DFormat WRITE setExportModel3DFormat NOTIFY
                   exportModel3DFormatChanged)
    Q_PROPERTY(int exportModel3DPathMode READ exportModel3DPathMode WRITE setExportModel3DPathMode
                   NOTIFY exportModel3DPathModeChanged)
    Q_PROPERTY(bool exportPreviewImages READ exportPreviewImages WRITE setExportPreviewImages NOTIFY
                   exportPreviewImagesChanged)
    Q_PROPERTY(bool exportDatasheet READ exportDatasheet WRITE setExportDatasheet NOTIFY
                   exportDatasheetChanged)
    Q_PROPERTY(bool overwriteExistingFiles READ overwriteExistingFiles WRITE
                   setOverwriteExistingFiles NOTIFY overwriteExistingFilesChanged)
    Q_PROPERTY(bool weakNetworkSupport READ weakNetworkSupport WRITE setWeakNetworkSupport NOTIFY
                   weakNetworkSupportChanged)
    Q_PROPERTY(int exportMode READ exportMode WRITE setExportMode NOTIFY exportModeChanged)
    Q_PROPERTY(bool requiresFullReplacement READ requiresFullReplacement NOTIFY
                   requiresFullReplacementChanged)
    Q_PROPERTY(bool debugMode READ debugMode WRITE setDebugMode NOTIFY debugModeChanged)
    Q_PROPERTY(bool exportSymbolDescription READ exportSymbolDescription WRITE
                   setExportSymbolDescription NOTIFY exportSymbolDescriptionChanged)
    Q_PROPERTY(bool exportFootprintDescription READ exportFootprintDescription WRITE
                   setExportFootprintDescription NOTIFY exportFootprintDescriptionChanged)
    Q_PROPERTY(QString symbolLibraryDescription READ symbolLibraryDescription WRITE
                   setSymbolLibraryDescription NOTIFY symbolLibraryDescriptionChanged)
    Q_PROPERTY(QString footprintLibraryDescription READ footprintLibraryDescription WRITE
                   setFootprintLibraryDescription NOTIFY footprintLibraryDescriptionChanged)
    Q_PROPERTY(QString footprintLibraryKeywords READ footprintLibraryKeywords WRITE
                   setFootprintLibraryKeywords NOTIFY footprintLibraryKeywordsChanged)
    Q_PROPERTY(QString cacheDir READ cacheDir WRITE setCacheDir NOTIFY cacheDirChanged)
    Q_PROPERTY(int diskCacheLimitMB READ diskCacheLimitMB WRITE setDiskCacheLimitMB NOTIFY
                   diskCacheLimitMBChanged)
    Q_PROPERTY(int maxDiskCacheLimitMB READ maxDiskCacheLimitMB CONSTANT)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    // The largest disk-cache limit, 1 TiB in MiB.
    static constexpr int kMaxDiskCacheLimitMB = 1048576;

    // `exportService` may be null; then the own export start reports that it has no service.
    explicit ExportSettingsViewModel(ParallelExportService *exportService,
                                     QObject *parent = nullptr);

    // Follows the target model's current target from now on and applies its rules at once; a
    // null model unlinks.
    void setExportTargetModel(ExportTargetModel *model);
    ExportTargetModel *exportTargetModel() const;
    // The window's own steps beside the runs: the trim to a new disk limit goes through them,
    // off the GUI thread. Without them it trims on the caller's thread.
    void setWindowWork(WindowWork *work);

    QString outputPath() const { return m_outputPath; }
    QString libName() const { return m_libName; }
    // Symbol, footprint, 3D format and export mode read as the current target offers them; a
    // choice the target cannot offer is kept (and stored) as the user made it and comes back
    // with a target that offers it.
    bool exportSymbol() const;
    bool exportFootprint() const;
    bool exportModel3D() const { return m_exportModel3D; }
    int exportModel3DFormat() const;
    int exportModel3DPathMode() const { return m_exportModel3DPathMode; }
    bool exportPreviewImages() const { return m_exportPreviewImages; }
    bool exportDatasheet() const { return m_exportDatasheet; }
    bool overwriteExistingFiles() const { return m_overwriteExistingFiles; }
    bool weakNetworkSupport() const { return m_weakNetworkSupport; }
    int exportMode() const;
    bool requiresFullReplacement() const;
    bool debugMode() const { return m_debugMode; }
    bool exportSymbolDescription() const { return m_exportSymbolDescription; }
    bool exportFootprintDescription() const { return m_exportFootprintDescription; }
    QString symbolLibraryDescription() const { return m_symbolLibraryDescription; }
    QString footprintLibraryDescription() const { return m_footprintLibraryDescription; }
    QString footprintLibraryKeywords() const { return m_footprintLibraryKeywords; }
    QString cacheDir() const { return m_cacheDir; }
    int diskCacheLimitMB() const { return m_diskCacheLimitMB; }
    int maxDiskCacheLimitMB() const { return kMaxDiskCacheLimitMB; }
    bool isExporting() const { return m_isExporting; }
    QString status() const { return m_status; }

    Q_INVOKABLE void setOutputPath(const QString &path);
    Q_INVOKABLE void setLibName(const QString &name);
    Q_INVOKABLE void setExportSymbol(bool enabled);
    Q_INVOKABLE void setExportFootprint(bool enabled);
    Q_INVOKABLE void setExportModel3D(bool enabled);
    Q_INVOKABLE void setExportModel3DFormat(int format);
    Q_INVOKABLE void setExportModel3DPathMode(int mode);
    Q_INVOKABLE void setExportPreviewImages(bool enabled);
    Q_INVOKABLE void setExportDatasheet(bool enabled);
    Q_INVOKABLE void setOverwriteExistingFiles(bool enabled);
    Q_INVOKABLE void setWeakNetworkSupport(bool enabled);
    Q_INVOKABLE void setExportMode(int mode);
    Q_INVOKABLE void setDebugMode(bool enabled);
    Q_INVOKABLE void setExportSymbolDescription(bool enabled);
    Q_INVOKABLE void setExportFootprintDescription(bool enabled);
    Q_INVOKABLE void setSymbolLibraryDescription(const QString &desc);
    Q_INVOKABLE void setFootprintLibraryDescription(const QString &desc);
    Q_INVOKABLE void setFootprintLibraryKeywords(const QString &keywords);
    // Switches the component cache to the folder, moving the cached parts there. A folder the
    // cache refuses, or a failed move, changes nothing and emits cacheDirChangeRejected with a
    // reason in the current language.
    Q_INVOKABLE void setCacheDir(const QString &path);
    // Clamped to 1..kMaxDiskCacheLimitMB; the cache trims to the new limit at once.
    Q_INVOKABLE void setDiskCacheLimitMB(int maxSizeMB);

    // The export options the settings give for the current target, output path resolved.
    ExportOptions buildExportOptions() const;
    // Where an export goes: an empty path gives <documents>/Corvane/<libName>, a relative one
    // lies inside <documents>/Corvane, an absolute one is cleaned. Creates the "Corvane"
    // folder of the documents folder when it is missing.
    static QString resolveOutputPath(const QString &outputPath, const QString &libName);

public slots:
    void saveConfig();
    // Back to the first-start values, written to the configuration in one save; every change
    // signal follows.
    void resetConfig();
    void startExport(const QStringList &componentIds);
    void cancelExport();
    bool openOutputFolder();

signals:
    void outputPathChanged();
    void libNameChanged();
    void exportSymbolChanged();
    void exportFootprintChanged();
    void exportModel3DChanged();
    void exportModel3DFormatChanged();
    void exportModel3DPathModeChanged();
    void exportPreviewImagesChanged();
    void exportDatasheetChanged();
    void overwriteExistingFilesChanged();
    void weakNetworkSupportChanged();
    void exportModeChanged();
    void requiresFullReplacementChanged();
    void debugModeChanged();
    void exportSymbolDescriptionChanged();
    void exportFootprintDescriptionChanged();
    void symbolLibraryDescriptionChanged();
    void footprintLibraryDescriptionChanged();
    void footprintLibraryKeywordsChanged();
    void cacheDirChanged();
    void cacheDirChangeRejected(const QString &path, const QString &reason);
    void diskCacheLimitMBChanged();
    void isExportingChanged();
    void statusChanged();
    void preloadStarted();
    void exportStarted();

private slots:
    void handlePreloadProgressChanged(const Corvane::PreloadProgress &progress);
    void handlePreloadCompleted(int successCount, int failedCount);
    void handleProgressChanged(const Corvane::ExportOverallProgress &progress);
    void handleTypeCompleted(const QString &typeName, int successCount, int failedCount,
                             int skippedCount);
    void handleCompleted(int successCount, int failedCount);
    void handleCancelled();
    void handleFailed(const QString &error);

private:
    void loadFromConfig();
    void applyTargetConstraints();
    int currentTargetFormat() const;
    // The cache folder the configuration names when the cache accepts it, else the one the
    // cache uses; the check's error text goes to `error`.
    QString configuredCacheDir(QString *error) const;
    // The folder the cache uses now, which the cache field shows.
    QString cacheDirInUse() const;
    // Assigns a changed value, writes it with `write` (unless null) and emits `changed`; true
    // when the value changed.
    template<typename T, typename Stored>
    bool storeSetting(T &member, const T &value, void (ConfigService::*write)(Stored),
                      void (ExportSettingsViewModel::*changed)());
    void setStatus(const QString &text);
    void setExporting(bool exporting);
    // Gives the cache the disk limit and trims it to it (through the window's steps when set).
    void applyDiskCacheLimit(int limitMB);
    // Ends the window's step under way and joins it, before a switch of the cache folder.
    void endWindowWork();

    ParallelExportService *m_exportService = nullptr;
    ConfigService *m_config = nullptr;
    QPointer<ExportTargetModel> m_targetModel;
    QPointer<WindowWork> m_windowWork;
    // The target whose offer the getters last announced.
    int m_announcedTargetFormat = 0;
    // The user's own choices below, as stored in the configuration; the getters of symbol,
    // footprint, 3D format and mode filter them through the target's offer.
    QString m_outputPath;
    QString m_libName = QStringLiteral("MyLibrary");
    bool m_exportSymbol = true;
    bool m_exportFootprint = true;
    bool m_exportModel3D = true;
    int m_exportModel3DFormat = 3;
    int m_exportModel3DPathMode = 0;
    bool m_exportPreviewImages = false;
    bool m_exportDatasheet = false;
    bool m_overwriteExistingFiles = false;
    bool m_weakNetworkSupport = false;
    int m_exportMode = 0;
    bool m_debugMode = false;
    bool m_exportSymbolDescription = true;
    bool m_exportFootprintDescription = true;
    QString m_symbolLibraryDescription;
    QString m_footprintLibraryDescription;
    QString m_footprintLibraryKeywords;
    QString m_cacheDir;
    int m_diskCacheLimitMB = 5120;
    bool m_isExporting = false;
    QString m_status = QStringLiteral("Ready");
    // Part numbers of the last own export start.
    QStringList m_lastExportIds;
};

// The reason shown to the user for an error text of the component cache's directory checks and
// migration, in the current language (translation context "CacheDirectoryErrors"). The detail
// after a known prefix (a path, as a rule) is kept as it is; an unknown text gives a general
// reason. A failure of the file system carries the system's reason after the detail, said in
// the current language too.
QString cacheDirectoryErrorText(const QString &text);

// A warning of the cache's maintenance (clearing it, switching its folder) as the status shows
// it: a known text as cacheDirectoryErrorText says it, any other as it came.
QString cacheMaintenanceText(const QString &text);

} // namespace Corvane
