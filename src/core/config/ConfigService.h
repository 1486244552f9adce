#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace Corvane {

// The user's settings, kept as one JSON object in memory and in config.json.
//
// Every setting is one key of the object. Getters fall back to the built-in default when a
// key is missing or holds a value of another JSON type; setters store the value and write
// the whole file at once, or once at the end of a batch (beginBatchUpdate/endBatchUpdate).
// Keys the service does not know are kept and written back. "debugMode" lives for the
// current run only and never reaches the file.
//
// The file is replaced through a save-file, so a crash during a save never leaves it half
// written. A file that cannot be parsed (or exists but cannot be read) is renamed to
// "<file>.corrupt-<yyyyMMdd-HHmmss>" before the first save replaces it, and saves keep going
// to the file that was asked for.
//
// One process-wide instance (instance()) serves the program; the service may be called from
// any thread.
class ConfigService : public QObject
{
    Q_OBJECT

public:
    // The process-wide service, created with the defaults on the first call; never null.
    static ConfigService *instance();

    // A service of its own, filled with the defaults. The program uses instance(); separate
    // services exist for tests and tools that must not share the process-wide state.
    explicit ConfigService(QObject *parent = nullptr);
    ~ConfigService() override;

    // A configuration file is small: a larger one is not read.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // Reads the file (the default location when path is empty) and merges its keys over the
    // settings. False when the file is missing, unreadable or not valid JSON; a path that is no
    // regular file (a folder, a device, a FIFO) or a file larger than MaxFileBytes counts as
    // unreadable and is not opened.
    bool load(const QString &path = QString());
    // Writes the settings to path, or to the file of the last load, or to the default
    // location. False, with a warning, when the file cannot be written.
    bool save(const QString &path = QString());

    void beginBatchUpdate();
    void endBatchUpdate();

    // Replaces every setting with its default (unknown keys and "debugMode" included).
    void resetToDefaults();

    // The default configuration file; its folder is created when missing.
    static QString configFilePath();
    // The same path, its folder left as it is.
    static QString defaultConfigFilePath();
    // The default component cache folder (application data location + "/cache").
    static QString defaultCacheDir();

    // 5 parallel requests with weak-network support, else 10.
    int maxConcurrentRequests() const;

    QString getOutputPath() const;
    void setOutputPath(const QString &path);
    QString getLibName() const;
    void setLibName(const QString &name);
    bool getExportSymbol() const;
    void setExportSymbol(bool enabled);
    bool getExportFootprint() const;
    void setExportFootprint(bool enabled);
    bool getExportModel3D() const;
    void setExportModel3D(bool enabled);
    // Bit set: 1 VRML, 2 STEP, 3 both.
    int getExportModel3DFormat() const;
    void setExportModel3DFormat(int format);
    // 0 relative, 1 absolute; any value but 1 is stored as 0.
    int getExportModel3DPathMode() const;
    void setExportModel3DPathMode(int mode);
    bool getExportPreviewImages() const;
    void setExportPreviewImages(bool enabled);
    bool getExportDatasheet() const;
    void setExportDatasheet(bool enabled);
    bool getOverwriteExistingFiles() const;
    void setOverwriteExistingFiles(bool enabled);
    // 0 append, 1 update, 2 overwrite.
    int getExportMode() const;
    void setExportMode(int mode);
    bool getWeakNetworkSupport() const;
    void setWeakNetworkSupport(bool enabled);
    bool getDarkMode() const;
    void setDarkMode(bool enabled);

    // The run-time debug flag; persist true also saves the file (which never holds the flag).
    bool getDebugMode() const;
    void setDebugMode(bool value, bool persist);

    bool getUpdateAutoCheck() const;
    void setUpdateAutoCheck(bool enabled);
    // Hours between automatic checks, 1..168; not settable.
    int getUpdateCheckIntervalHours() const;
    // Seconds since the epoch.
    qint64 getUpdateLastCheckTime() const;
    void setUpdateLastCheckTime(qint64 secondsSinceEpoch);
    qint64 getUpdateLastSuccessfulCheckTime() const;
    void setUpdateLastSuccessfulCheckTime(qint64 secondsSinceEpoch);
    QString getUpdateIgnoredVersion() const;
    void setUpdateIgnoredVersion(const QString &version);
    QString getUpdateRemindedVersion() const;
    void setUpdateRemindedVersion(const QString &version);
    QJsonObject getUpdateCachedRelease() const;
    void setUpdateCachedRelease(const QJsonObject &release);

    // Window geometry: "x", "y", "width", "height" (int) and "maximized" (bool).
    Q_INVOKABLE QVariantMap getWindowState() const;
    Q_INVOKABLE void setWindowState(const QVariantMap &state);
    // Empty: ask on close; otherwise "minimize" or "exit".
    Q_INVOKABLE QString getExitPreference() const;
    Q_INVOKABLE void setExitPreference(const QString &preference);
    Q_INVOKABLE QString getLanguage() const;
    Q_INVOKABLE void setLanguage(const QString &languageCode);
    Q_INVOKABLE QString getCacheDir() const;
    // Stored in cleaned form (QDir::cleanPath).
    Q_INVOKABLE void setCacheDir(const QString &path);
    // Megabytes, 1..1048576.
    Q_INVOKABLE int getDiskCacheLimitMB() const;
    Q_INVOKABLE void setDiskCacheLimitMB(int maxSizeMB);

signals:
    // Raised after every setter, setDebugMode and a successful load, once the service's lock
    // is released, so a receiver may read the service.
    void configChanged();

private:
    // Reads one key under the lock (undefined when missing).
    QJsonValue read(const QString &key) const;
    // Stores one key under the lock, announces it and saves (or marks the open batch).
    void store(const QString &key, const QJsonValue &value);
    void saveOrDefer();

    // The following expect the lock to be held.
    QVariantMap windowStateLocked() const;
    bool saveLocked(const QString &path);
    bool setAsideLocked(const QString &target);

    QJsonObject m_settings;
    QString m_configPath;
    mutable QMutex m_mutex;
    int m_batchDepth = 0;
    bool m_pendingSave = false;
    // Absolute path of a config file that could not be parsed or read; it is renamed aside
    // before the first save would replace it.
    QString m_protectedPath;
};

} // namespace Corvane
