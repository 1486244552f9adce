#include "core/config/ConfigService.h"

#include "utils/RegularFileCheck.h"
#include "utils/RegularFileRead.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

const QString kOutputPath = QStringLiteral("outputPath");
const QString kLibName = QStringLiteral("libName");
const QString kExportSymbol = QStringLiteral("exportSymbol");
const QString kExportFootprint = QStringLiteral("exportFootprint");
const QString kExportModel3D = QStringLiteral("exportModel3D");
const QString kExportModel3DFormat = QStringLiteral("exportModel3DFormat");
const QString kExportModel3DPathMode = QStringLiteral("exportModel3DPathMode");
const QString kExportPreviewImages = QStringLiteral("exportPreviewImages");
const QString kExportDatasheet = QStringLiteral("exportDatasheet");
const QString kOverwriteExistingFiles = QStringLiteral("overwriteExistingFiles");
const QString kExportMode = QStringLiteral("exportMode");
const QString kWeakNetworkSupport = QStringLiteral("weakNetworkSupport");
const QString kDarkMode = QStringLiteral("darkMode");
const QString kWindowWidth = QStringLiteral("windowWidth");
const QString kWindowHeight = QStringLiteral("windowHeight");
const QString kWindowX = QStringLiteral("windowX");
const QString kWindowY = QStringLiteral("windowY");
const QString kWindowMaximized = QStringLiteral("windowMaximized");
const QString kExitPreference = QStringLiteral("exitPreference");
const QString kLanguage = QStringLiteral("language");
const QString kCacheDir = QStringLiteral("cacheDir");
const QString kDiskCacheLimitMB = QStringLiteral("diskCacheLimitMB");
const QString kUpdateAutoCheck = QStringLiteral("updateAutoCheck");
const QString kUpdateCheckIntervalHours = QStringLiteral("updateCheckIntervalHours");
const QString kUpdateLastCheckTime = QStringLiteral("updateLastCheckTime");
const QString kUpdateLastSuccessfulCheckTime = QStringLiteral("updateLastSuccessfulCheckTime");
const QString kUpdateIgnoredVersion = QStringLiteral("updateIgnoredVersion");
const QString kUpdateRemindedVersion = QStringLiteral("updateRemindedVersion");
const QString kUpdateCachedRelease = QStringLiteral("updateCachedRelease");
// Held for the current run only; never read from nor written to the file.
const QString kDebugMode = QStringLiteral("debugMode");

constexpr int kDefaultExportModel3DFormat = 3;
constexpr int kDefaultWindowSize = -1;
constexpr int kDefaultWindowPosition = -9999;
constexpr int kDefaultDiskCacheLimitMB = 5120;
constexpr int kMinDiskCacheLimitMB = 1;
constexpr int kMaxDiskCacheLimitMB = 1048576;
constexpr int kDefaultUpdateCheckIntervalHours = 24;
constexpr int kMinUpdateCheckIntervalHours = 1;
constexpr int kMaxUpdateCheckIntervalHours = 168;
constexpr int kWeakNetworkConcurrentRequests = 5;
constexpr int kConcurrentRequests = 10;

QString defaultLibName()
{
    return QStringLiteral("easyeda_convertlib");
}

QString defaultLanguage()
{
    return QStringLiteral("en");
}

QJsonObject defaultSettings()
{
    QJsonObject settings;
    settings.insert(kOutputPath, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    settings.insert(kLibName, defaultLibName());
    settings.insert(kExportSymbol, true);
    settings.insert(kExportFootprint, true);
    settings.insert(kExportModel3D, true);
    settings.insert(kExportModel3DFormat, kDefaultExportModel3DFormat);
    settings.insert(kExportModel3DPathMode, 0);
    settings.insert(kExportPreviewImages, false);
    settings.insert(kExportDatasheet, false);
    settings.insert(kOverwriteExistingFiles, false);
    settings.insert(kExportMode, 0);
    settings.insert(kWeakNetworkSupport, false);
    settings.insert(kDarkMode, false);
    settings.insert(kWindowWidth, kDefaultWindowSize);
    settings.insert(kWindowHeight, kDefaultWindowSize);
    settings.insert(kWindowX, kDefaultWindowPosition);
    settings.insert(kWindowY, kDefaultWindowPosition);
    settings.insert(kWindowMaximized, false);
    settings.insert(kExitPreference, QString());
    settings.insert(kLanguage, defaultLanguage());
    settings.insert(kCacheDir, ConfigService::defaultCacheDir());
    settings.insert(kDiskCacheLimitMB, kDefaultDiskCacheLimitMB);
    settings.insert(kUpdateAutoCheck, false);
    settings.insert(kUpdateCheckIntervalHours, kDefaultUpdateCheckIntervalHours);
    settings.insert(kUpdateLastCheckTime, qint64(0));
    settings.insert(kUpdateLastSuccessfulCheckTime, qint64(0));
    settings.insert(kUpdateIgnoredVersion, QString());
    settings.insert(kUpdateRemindedVersion, QString());
    settings.insert(kUpdateCachedRelease, QJsonObject());
    return settings;
}

bool boolOr(const QJsonValue &value, bool fallback)
{
    return value.isBool() ? value.toBool() : fallback;
}

QString stringOr(const QJsonValue &value, const QString &fallback)
{
    return value.isString() ? value.toString() : fallback;
}

// A whole number within the 32-bit range, else the fallback.
int intOr(const QJsonValue &value, int fallback)
{
    if (!value.isDouble()) {
        return fallback;
    }
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return static_cast<int>(number);
}

// Converted as a variant converts to a 64-bit integer (numbers, texts of digits); else 0.
qint64 timeOf(const QJsonValue &value)
{
    bool ok = false;
    const qint64 seconds = value.toVariant().toLongLong(&ok);
    return ok ? seconds : 0;
}

QString absolutePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

ConfigService *ConfigService::instance()
{
    static QMutex creationMutex;
    static ConfigService *service = nullptr;
    QMutexLocker locker(&creationMutex);
    if (!service) {
        service = new ConfigService;
    }
    return service;
}

ConfigService::ConfigService(QObject *parent)
    : QObject(parent)
{
    resetToDefaults();
}

ConfigService::~ConfigService()
{
    // Every change is saved when it is made; this catches a batch that was left open.
    QMutexLocker locker(&m_mutex);
    if (!m_configPath.isEmpty()) {
        saveLocked(QString());
    }
}

bool ConfigService::load(const QString &path)
{
    const QString filePath = path.isEmpty() ? configFilePath() : path;

    QFile file;
    // A device would be read without end and a FIFO would block the open: only a regular file
    // of a configuration's size is opened, and that without a wait (what is put in its place
    // after the look is refused as well).
    const RegularFileStatus status = checkRegularFile(filePath, MaxFileBytes);
    const RegularFileRead opened =
        status == RegularFileStatus::Ok
            ? RegularFileRead::open(filePath, std::numeric_limits<qint64>::max(), &file,
                                    RegularFileRead::Links::Follow)
            : RegularFileRead();
    if (!opened.ok()) {
        // An existing file that cannot be read is kept: it is set aside before the defaults
        // are written in its place (one that cannot be moved aside is never saved over).
        const bool unreadable = status != RegularFileStatus::Missing;
        if (status == RegularFileStatus::NotRegularFile) {
            qWarning() << "Config path is not a regular file, using defaults:" << filePath;
        } else if (status == RegularFileStatus::TooLarge) {
            qWarning() << "Config file is larger than" << MaxFileBytes
                       << "bytes, using defaults:" << filePath;
        } else if (unreadable) {
            qWarning() << "Config file cannot be read, using defaults:" << filePath
                       << opened.reason;
        } else {
            qWarning() << "Config file not found, using defaults:" << filePath;
        }
        {
            QMutexLocker locker(&m_mutex);
            m_configPath = filePath;
            m_protectedPath = unreadable ? absolutePath(filePath) : QString();
        }
        save();
        return false;
    }
    // The file may have grown since it was checked: what lies past the bound is not read.
    const QByteArray bytes = file.read(MaxFileBytes);
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse config file:" << error.errorString();
        qWarning() << "The file is kept as it is and renamed before settings are saved to it:"
                   << filePath;
        // Later saves still go to the file that was asked for, never silently elsewhere.
        QMutexLocker locker(&m_mutex);
        m_configPath = filePath;
        m_protectedPath = absolutePath(filePath);
        return false;
    }

    {
        QMutexLocker locker(&m_mutex);
        // A top level that is not an object contributes no keys.
        const QJsonObject loaded = document.object();
        for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it) {
            m_settings.insert(it.key(), it.value());
        }
        m_settings.remove(kDebugMode);
        m_configPath = filePath;
        m_protectedPath.clear();
        qDebug() << "Config loaded from:" << filePath;
    }
    emit configChanged();

    // Rewrite at once, so the file holds every key with its default filled in.
    save();
    return true;
}

bool ConfigService::save(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    return saveLocked(path);
}

bool ConfigService::saveLocked(const QString &path)
{
    QString target = path;
    if (target.isEmpty()) {
        target = m_configPath;
    }
    if (target.isEmpty()) {
        target = configFilePath();
    }

    if (!m_protectedPath.isEmpty() && absolutePath(target) == m_protectedPath &&
        !setAsideLocked(target)) {
        return false;
    }

    QJsonObject settings = m_settings;
    settings.remove(kDebugMode);
    const QByteArray bytes = QJsonDocument(settings).toJson(QJsonDocument::Indented);

    // The save-file replaces the target only when everything was written.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "Failed to open config file for writing:" << target;
        return false;
    }
    // flush() is checked on its own: commit() does not notice a failed flush of buffered data.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        qWarning() << "Failed to write config file:" << target << file.errorString();
        return false;
    }
    qDebug() << "Config saved to:" << target;
    return true;
}

bool ConfigService::setAsideLocked(const QString &target)
{
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink()) {
        // Gone in the meantime: nothing left to keep.
        m_protectedPath.clear();
        return true;
    }
    // A folder, a device or a FIFO named as the configuration file (or a link to one) is no file
    // of ours to move or replace.
    if (info.exists() && !info.isFile()) {
        qWarning() << "The config path is not a regular file, not saving over it:" << target;
        return false;
    }

    const QString stem = target + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
        aside = stem + QLatin1Char('-') + QString::number(n);
    }
    // rename() never replaces an existing file.
    if (!QFile::rename(target, aside)) {
        qWarning() << "Failed to move the unreadable config file aside, not saving over it:"
                   << target;
        return false;
    }
    qWarning() << "Moved the unreadable config file aside:" << target << "->" << aside;
    m_protectedPath.clear();
    return true;
}

void ConfigService::beginBatchUpdate()
{
    QMutexLocker locker(&m_mutex);
    ++m_batchDepth;
}

void ConfigService::endBatchUpdate()
{
    QMutexLocker locker(&m_mutex);
    if (m_batchDepth == 0) {
        return;
    }
    --m_batchDepth;
    if (m_batchDepth == 0 && m_pendingSave) {
        m_pendingSave = false;
        saveLocked(QString());
    }
}

void ConfigService::resetToDefaults()
{
    const QJsonObject defaults = defaultSettings();
    QMutexLocker locker(&m_mutex);
    m_settings = defaults;
}

QString ConfigService::configFilePath()
{
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    return defaultConfigFilePath();
}

QString ConfigService::defaultConfigFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/config.json");
}

QString ConfigService::defaultCacheDir()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/cache"));
}

int ConfigService::maxConcurrentRequests() const
{
    return getWeakNetworkSupport() ? kWeakNetworkConcurrentRequests : kConcurrentRequests;
}

QJsonValue ConfigService::read(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_settings.value(key);
}

void ConfigService::store(const QString &key, const QJsonValue &value)
{
    {
        QMutexLocker locker(&m_mutex);
        m_settings.insert(key, value);
    }
    emit configChanged();
    saveOrDefer();
}

void ConfigService::saveOrDefer()
{
    QMutexLocker locker(&m_mutex);
    if (m_batchDepth > 0) {
        m_pendingSave = true;
        return;
    }
    // A setter has no result: a failed save is reported by its warning.
    saveLocked(QString());
}

QString ConfigService::getOutputPath() const
{
    return stringOr(read(kOutputPath),
                    QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

void ConfigService::setOutputPath(const QString &path)
{
    store(kOutputPath, path);
}

QString ConfigService::getLibName() const
{
    return stringOr(read(kLibName), defaultLibName());
}

void ConfigService::setLibName(const QString &name)
{
    store(kLibName, name);
}

bool ConfigService::getExportSymbol() const
{
    return boolOr(read(kExportSymbol), true);
}

void ConfigService::setExportSymbol(bool enabled)
{
    store(kExportSymbol, enabled);
}

bool ConfigService::getExportFootprint() const
{
    return boolOr(read(kExportFootprint), true);
}

void ConfigService::setExportFootprint(bool enabled)
{
    store(kExportFootprint, enabled);
}

bool ConfigService::getExportModel3D() const
{
    return boolOr(read(kExportModel3D), true);
}

void ConfigService::setExportModel3D(bool enabled)
{
    store(kExportModel3D, enabled);
}

int ConfigService::getExportModel3DFormat() const
{
    return intOr(read(kExportModel3DFormat), kDefaultExportModel3DFormat);
}

void ConfigService::setExportModel3DFormat(int format)
{
    store(kExportModel3DFormat, format);
}

int ConfigService::getExportModel3DPathMode() const
{
    return intOr(read(kExportModel3DPathMode), 0);
}

void ConfigService::setExportModel3DPathMode(int mode)
{
    store(kExportModel3DPathMode, mode == 1 ? 1 : 0);
}

bool ConfigService::getExportPreviewImages() const
{
    return boolOr(read(kExportPreviewImages), false);
}

void ConfigService::setExportPreviewImages(bool enabled)
{
    store(kExportPreviewImages, enabled);
}

bool ConfigService::getExportDatasheet() const
{
    return boolOr(read(kExportDatasheet), false);
}

void ConfigService::setExportDatasheet(bool enabled)
{
    store(kExportDatasheet, enabled);
}

bool ConfigService::getOverwriteExistingFiles() const
{
    return boolOr(read(kOverwriteExistingFiles), false);
}

void ConfigService::setOverwriteExistingFiles(bool enabled)
{
    store(kOverwriteExistingFiles, enabled);
}

int ConfigService::getExportMode() const
{
    return intOr(read(kExportMode), 0);
}

void ConfigService::setExportMode(int mode)
{
    store(kExportMode, mode);
}

bool ConfigService::getWeakNetworkSupport() const
{
    return boolOr(read(kWeakNetworkSupport), false);
}

void ConfigService::setWeakNetworkSupport(bool enabled)
{
    store(kWeakNetworkSupport, enabled);
}

bool ConfigService::getDarkMode() const
{
    return boolOr(read(kDarkMode), false);
}

void ConfigService::setDarkMode(bool enabled)
{
    store(kDarkMode, enabled);
}

bool ConfigService::getDebugMode() const
{
    return boolOr(read(kDebugMode), false);
}

void ConfigService::setDebugMode(bool value, bool persist)
{
    {
        QMutexLocker locker(&m_mutex);
        m_settings.insert(kDebugMode, value);
    }
    emit configChanged();
    if (persist) {
        // Saved at once, also inside a batch; the file never holds the flag.
        save();
    }
}

bool ConfigService::getUpdateAutoCheck() const
{
    return boolOr(read(kUpdateAutoCheck), false);
}

void ConfigService::setUpdateAutoCheck(bool enabled)
{
    store(kUpdateAutoCheck, enabled);
}

int ConfigService::getUpdateCheckIntervalHours() const
{
    return std::clamp(intOr(read(kUpdateCheckIntervalHours), kDefaultUpdateCheckIntervalHours),
                      kMinUpdateCheckIntervalHours, kMaxUpdateCheckIntervalHours);
}

qint64 ConfigService::getUpdateLastCheckTime() const
{
    return timeOf(read(kUpdateLastCheckTime));
}

void ConfigService::setUpdateLastCheckTime(qint64 secondsSinceEpoch)
{
    store(kUpdateLastCheckTime, secondsSinceEpoch);
}

qint64 ConfigService::getUpdateLastSuccessfulCheckTime() const
{
    return timeOf(read(kUpdateLastSuccessfulCheckTime));
}

void ConfigService::setUpdateLastSuccessfulCheckTime(qint64 secondsSinceEpoch)
{
    store(kUpdateLastSuccessfulCheckTime, secondsSinceEpoch);
}

QString ConfigService::getUpdateIgnoredVersion() const
{
    return stringOr(read(kUpdateIgnoredVersion), QString());
}

void ConfigService::setUpdateIgnoredVersion(const QString &version)
{
    store(kUpdateIgnoredVersion, version);
}

QString ConfigService::getUpdateRemindedVersion() const
{
    return stringOr(read(kUpdateRemindedVersion), QString());
}

void ConfigService::setUpdateRemindedVersion(const QString &version)
{
    store(kUpdateRemindedVersion, version);
}

QJsonObject ConfigService::getUpdateCachedRelease() const
{
    const QJsonValue release = read(kUpdateCachedRelease);
    return release.isObject() ? release.toObject() : QJsonObject();
}

void ConfigService::setUpdateCachedRelease(const QJsonObject &release)
{
    store(kUpdateCachedRelease, release);
}

QVariantMap ConfigService::windowStateLocked() const
{
    QVariantMap state;
    state.insert(QStringLiteral("x"), intOr(m_settings.value(kWindowX), kDefaultWindowPosition));
    state.insert(QStringLiteral("y"), intOr(m_settings.value(kWindowY), kDefaultWindowPosition));
    state.insert(QStringLiteral("width"),
                 intOr(m_settings.value(kWindowWidth), kDefaultWindowSize));
    state.insert(QStringLiteral("height"),
                 intOr(m_settings.value(kWindowHeight), kDefaultWindowSize));
    state.insert(QStringLiteral("maximized"), boolOr(m_settings.value(kWindowMaximized), false));
    return state;
}

QVariantMap ConfigService::getWindowState() const
{
    QMutexLocker locker(&m_mutex);
    return windowStateLocked();
}

void ConfigService::setWindowState(const QVariantMap &state)
{
    {
        QMutexLocker locker(&m_mutex);
        // A key missing from the given map keeps its current value.
        QVariantMap merged = windowStateLocked();
        for (auto it = state.constBegin(); it != state.constEnd(); ++it) {
            if (merged.contains(it.key())) {
                merged.insert(it.key(), it.value());
            }
        }
        m_settings.insert(kWindowX, merged.value(QStringLiteral("x")).toInt());
        m_settings.insert(kWindowY, merged.value(QStringLiteral("y")).toInt());
        m_settings.insert(kWindowWidth, merged.value(QStringLiteral("width")).toInt());
        m_settings.insert(kWindowHeight, merged.value(QStringLiteral("height")).toInt());
        m_settings.insert(kWindowMaximized, merged.value(QStringLiteral("maximized")).toBool());
    }
    emit configChanged();
    saveOrDefer();
}

QString ConfigService::getExitPreference() const
{
    return stringOr(read(kExitPreference), QString());
}

void ConfigService::setExitPreference(const QString &preference)
{
    store(kExitPreference, preference);
}

QString ConfigService::getLanguage() const
{
    return stringOr(read(kLanguage), defaultLanguage());
}

void ConfigService::setLanguage(const QString &languageCode)
{
    store(kLanguage, languageCode);
}

QString ConfigService::getCacheDir() const
{
    return stringOr(read(kCacheDir), defaultCacheDir());
}

void ConfigService::setCacheDir(const QString &path)
{
    store(kCacheDir, QDir::cleanPath(path));
}

int ConfigService::getDiskCacheLimitMB() const
{
    return std::clamp(intOr(read(kDiskCacheLimitMB), kDefaultDiskCacheLimitMB),
                      kMinDiskCacheLimitMB, kMaxDiskCacheLimitMB);
}

void ConfigService::setDiskCacheLimitMB(int maxSizeMB)
{
    store(kDiskCacheLimitMB, std::clamp(maxSizeMB, kMinDiskCacheLimitMB, kMaxDiskCacheLimitMB));
}

} // namespace Corvane
