/*
 * Holds the user's export choices, hands them to ConfigService and drives export runs on
 * ParallelExportService. storeSetting changes the member, then the configuration, then signals;
 * members keep the user's choice, while getters and buildExportOptions narrow some of them to what
 * the current target offers. startExport fixes the options and starts the preload,
 * handlePreloadCompleted starts the export itself, and the other handlers report how the run goes.
 * The cache folder and limit belong to the shared ComponentCacheService, so window work that may
 * hold its lock is ended before a folder switch.
 */
#include "viewmodels/ExportSettingsViewModel.h"

#include "core/config/ConfigService.h"
#include "export/core/ExportMessageText.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/ParallelExportService.h"
#include "utils/FileUtils.h"
#include "utils/UnshownText.h"
#include "viewmodels/ExportTargetModel.h"
#include "viewmodels/WindowWork.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>
#include <memory>

namespace Corvane {

namespace {

// Must match the literal context in the QT_TRANSLATE_NOOP entries below; a lookup under another
// context finds no translation and gives the Chinese source text back.
const char kCacheErrorContext[] = "CacheDirectoryErrors";

// For settings that live in the view model only.
template<typename Stored>
constexpr void (ConfigService::*kNotStored)(Stored) = nullptr;
const char kDebugModeVariable[] = "CORVANE_DEBUG_MODE";

// Target formats that only allow replacing the whole library (Altium to LibrePCB): their
// writers refuse to append to or update an existing library.
bool isFullReplacementFormat(int format)
{
    // Formats 0 and 10 lie outside the range, so KiCad and Horizon EDA keep the append and update
    // modes.
    return format >= 1 && format <= 9;
}

// What a target offers of the user's choices. Allegro takes no symbols and OrCAD Capture no
// footprints; Allegro, Altium, LibrePCB and Horizon EDA take their 3D models as STEP only (2);
// the targets that replace their libraries as a whole offer the overwrite mode (2) only.
bool offeredSymbol(int format, bool chosen)
{
    return chosen && format != 3;
}

bool offeredFootprint(int format, bool chosen)
{
    return chosen && format != 8;
}

int offeredModel3DFormat(int format, int chosen)
{
    // Other formats pass the user's value through: with 3 chosen, format 9 gives 2 and format 8
    // gives 3.
    if (format == 1 || format == 3 || format == 9 || format == 10)
        return 2;
    return chosen;
}

int offeredExportMode(int format, int chosen)
{
    return isFullReplacementFormat(format) ? 2 : chosen;
}

bool debugModeFromEnvironment(bool *isSet)
{
    *isSet = qEnvironmentVariableIsSet(kDebugModeVariable);
    // Letter case does not matter. A variable set to other text, such as 0 or off, means off and
    // not unset.
    const QString value = qEnvironmentVariable(kDebugModeVariable).toLower();
    return value == QLatin1String("true") || value == QLatin1String("1") ||
           value == QLatin1String("yes");
}

// The debug flag of this run: the environment variable when it is set, else the
// configuration's run-time flag.
bool initialDebugMode(const ConfigService *config)
{
    bool isSet = false;
    const bool fromEnvironment = debugModeFromEnvironment(&isSet);
    // A set variable wins in both directions: 0 turns debugging off although the configuration has
    // it on.
    return isSet ? fromEnvironment : config->getDebugMode();
}

// Names a target for the log line of buildExportOptions. The position in the table is the format
// number, so a new target must go in at the place of its number; a number outside 0 to 10 is shown
// as KiCad.
QString targetFormatName(int format)
{
    static const char *const names[] =
        CORVANE_FOR_DATA({"KiCad", "Altium", "Xpedition", "Allegro", "PADS", "Eagle", "P-CAD",
                          "CADSTAR", "OrCAD Capture", "LibrePCB", "Horizon EDA"});
    if (format < 0 || format >= int(std::size(names)))
        return QStringLiteral("KiCad");
    return QString::fromLatin1(names[format]);
}

// Error texts of the cache that name no detail.
struct WholeText
{
    // Serves both as the text compared with the cache's message and as the key of its translation.
    const char *source;
};
// An entry has to match the cache's wording character for character, since knownCacheText compares
// whole strings here.
const WholeText kWholeTexts[] = {
    {QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录不能为空")},
    {QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录必须使用绝对路径")},
    {QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录不能包含符号链接路径分量")},
    {QT_TRANSLATE_NOOP("CacheDirectoryErrors", "不能选择文件系统根目录或用户主目录")},
    {QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存路径必须是目录")},
    {QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录必须为空，或已经包含 Corvane 所有权标记")},
    {QT_TRANSLATE_NOOP("CacheDirectoryErrors", "迁移失败")},
};

// Error texts of the cache that start with a fixed text and go on with a detail; `format`
// takes the detail as %1 (or drops it when it has no %1). A failure of the file system carries
// the system's reason after the detail, "<detail> (<reason>)" (CheckedFileWrite::withReason).
struct PrefixedText
{
    const char *prefix;
    const char *format;
    // Set where the detail can end in a system reason. Elsewhere closing brackets belong to the
    // detail, so a folder named parts (old) is shown whole.
    bool withSystemReason = false;
};
// The first entry whose prefix fits decides, so a prefix that is the beginning of another must
// stand after the longer one.
const PrefixedText kPrefixedTexts[] = {
    {"无法创建缓存目录：", QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法创建缓存目录：%1"), true},
    {"缓存目录不是空目录且无法验证所有权：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录不是空目录且无法验证所有权：%1")},
    {"无法写入缓存所有权标记：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法写入缓存所有权标记：%1"), true},
    {"无法升级旧缓存元数据：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法升级旧缓存元数据：%1"), true},
    {"无法读取旧缓存元数据：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法读取旧缓存元数据：%1"), true},
    {"缓存根目录没有有效所有权标记",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存根目录没有有效所有权标记")},
    {"无法创建三维模型缓存目录：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法创建三维模型缓存目录：%1"), true},
    {"三维模型缓存目录不是空目录且无法验证所有权：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "三维模型缓存目录不是空目录且无法验证所有权：%1")},
    {"缓存迁移目标已存在同名文件：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存迁移目标已存在同名文件：%1")},
    {"缓存迁移目标已存在同名三维模型：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存迁移目标已存在同名三维模型：%1")},
    {"缓存迁移遇到无法验证的组件内容：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存迁移遇到无法验证的组件内容：%1")},
    {"旧缓存目录包含无法验证归属的数据，源目录已保留：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors",
                       "旧缓存目录包含无法验证归属的数据，源目录已保留：%1")},
    {"缓存迁移目标没有有效所有权标记：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存迁移目标没有有效所有权标记：%1")},
    {"缓存迁移目标包含未托管目录：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存迁移目标包含未托管目录：%1")},
    {"无法创建缓存迁移目标目录：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法创建缓存迁移目标目录：%1"), true},
    {"无法创建缓存迁移目录：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法创建缓存迁移目录：%1"), true},
    {"无法迁移缓存文件：", QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法迁移缓存文件：%1"), true},
    {"缓存迁移失败，源目录已保留：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存迁移失败，源目录已保留：%1")},
    {"缓存目录迁移失败，源目录已保留：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录迁移失败，源目录已保留：%1")},
    // What clearing the cache or healing an entry reports of an entry that stays.
    {"拒绝处理不存在或符号链接条目：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "拒绝处理不存在或符号链接条目：%1")},
    {"无法将缓存条目移入系统回收站：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "无法将缓存条目移入系统回收站：%1"), true},
    {"回收站操作未移除原路径：",
     QT_TRANSLATE_NOOP("CacheDirectoryErrors", "回收站操作未移除原路径：%1")},
};

// The status after a cache folder was refused, with the reason.
const char kNotSwitchedStatus[] = QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录未切换：%1");

const char kGeneralCacheError[] =
    QT_TRANSLATE_NOOP("CacheDirectoryErrors", "缓存目录切换失败，请检查日志获取详细原因。");

// Translates at the time of the call, so the static tables can hold plain source literals and the
// result follows the language installed then.
QString translatedCacheText(const char *source)
{
    return QCoreApplication::translate(kCacheErrorContext, source);
}

// The system's reason at the end of a detail, "<detail> (<reason>)", taken off it; empty when
// the detail ends in no such reason.
QString takeSystemReason(QString *detail)
{
    if (!detail->endsWith(QLatin1Char(')')))
        return QString();
    // The last opening bracket counts, so earlier ones stay in the detail: from "D:/a (x)
    // (denied)" only "denied" is split off.
    const qsizetype open = detail->lastIndexOf(QLatin1String(" ("));
    if (open < 0)
        return QString();
    // The 3 leaves out the blank and both brackets. In "C:/cache (Access denied)", 24 characters
    // with open at 8, this takes 13 characters from position 10.
    const QString reason = detail->mid(open + 2, detail->size() - open - 3);
    // A reason with brackets of its own cannot be split here: "dir (error (5))" would give "5)",
    // so the detail is left whole.
    if (reason.isEmpty() || reason.contains(QLatin1Char('(')) || reason.contains(QLatin1Char(')')))
        return QString();
    detail->truncate(open);
    return reason;
}

// A known text of the cache in the current language, with its detail and its system reason;
// false for a text the table does not know.
bool knownCacheText(const QString &text, QString *shown)
{
    for (const WholeText &whole : kWholeTexts) {
        if (text == QString::fromUtf8(whole.source)) {
            *shown = translatedCacheText(whole.source);
            return true;
        }
    }
    for (const PrefixedText &prefixed : kPrefixedTexts) {
        const QString prefix = QString::fromUtf8(prefixed.prefix);
        if (!text.startsWith(prefix))
            continue;
        const QString format = translatedCacheText(prefixed.format);
        QString detail = text.mid(prefix.size());
        // The reason comes off before the detail goes into the sentence, so that it can be added
        // to the translated sentence as a whole.
        const QString reason = prefixed.withSystemReason ? takeSystemReason(&detail) : QString();
        // A format without %1 is used as it stands, which drops the detail; calling arg on it
        // would only log a Qt warning.
        const QString said = format.contains(QLatin1String("%1")) ? format.arg(detail) : format;
        *shown = reason.isEmpty() ? said : textWithSystemReason(said, reason);
        return true;
    }
    return false;
}

} // namespace

// For refused cache folders: a text the tables do not know, the empty string included, becomes the
// general sentence instead of being shown raw.
QString cacheDirectoryErrorText(const QString &text)
{
    QString shown;
    return knownCacheText(text, &shown) ? shown : translatedCacheText(kGeneralCacheError);
}

// For maintenance messages: unlike cacheDirectoryErrorText, it passes an unknown text on as it
// came, so a warning without a table entry still reaches the status line.
QString cacheMaintenanceText(const QString &text)
{
    QString shown;
    return knownCacheText(text, &shown) ? shown : text;
}

// exportService may be null: the settings still work, and startExport then reports that the
// service is missing. Its signals are connected only here, so it has to be given at construction.
ExportSettingsViewModel::ExportSettingsViewModel(ParallelExportService *exportService,
                                                 QObject *parent)
    : QObject(parent)
    , m_exportService(exportService)
    , m_config(ConfigService::instance())
{
    // Set ahead of loadFromConfig, which compares old with new values and so finds a valid old
    // debug flag.
    m_debugMode = initialDebugMode(m_config);
    loadFromConfig();

    connect(ComponentCacheService::instance(), &ComponentCacheService::cacheMaintenanceWarning,
            this, [this](const QString &message) { setStatus(cacheMaintenanceText(message)); });

    // The connections exist only for a real service, which is why handlePreloadCompleted can use
    // m_exportService without a check.
    if (m_exportService) {
        connect(m_exportService, &ParallelExportService::preloadProgressChanged, this,
                &ExportSettingsViewModel::handlePreloadProgressChanged);
        connect(m_exportService, &ParallelExportService::preloadCompleted, this,
                &ExportSettingsViewModel::handlePreloadCompleted);
        connect(m_exportService, &ParallelExportService::progressChanged, this,
                &ExportSettingsViewModel::handleProgressChanged);
        connect(m_exportService, &ParallelExportService::typeCompleted, this,
                &ExportSettingsViewModel::handleTypeCompleted);
        connect(m_exportService, &ParallelExportService::completed, this,
                &ExportSettingsViewModel::handleCompleted);
        connect(m_exportService, &ParallelExportService::cancelled, this,
                &ExportSettingsViewModel::handleCancelled);
        connect(m_exportService, &ParallelExportService::failed, this,
                &ExportSettingsViewModel::handleFailed);
        qDebug() << "ExportSettingsViewModel: Connected to ParallelExportService signals";
    }
}

// Gives the normalized form of the configured folder or, when validation refuses it, the folder
// the cache uses now. The caller learns of the refusal only through error; cacheDirInUse passes
// null there because it does not report it.
QString ExportSettingsViewModel::configuredCacheDir(QString *error) const
{
    QString normalized;
    if (CacheSafety::validateCacheDirectory(m_config->getCacheDir(), &normalized, error))
        return normalized;
    return ComponentCacheService::instance()->cacheDirectory();
}

QString ExportSettingsViewModel::cacheDirInUse() const
{
    // A start-up option (--cache-dir) may point the cache elsewhere than the configuration:
    // the field shows the folder whose parts the window really reads and writes.
    const QString inUse = ComponentCacheService::instance()->cacheDirectory();
    return inUse.isEmpty() ? configuredCacheDir(nullptr) : inUse;
}

// Reloads in three steps: keep the old values, replace the members, then signal. No signal goes
// out before the last member is set, so a slot that reads several settings does not see a mix of
// old and new ones.
void ExportSettingsViewModel::loadFromConfig()
{
    const QString oldOutputPath = m_outputPath;
    const QString oldLibName = m_libName;
    const bool oldExportSymbol = m_exportSymbol;
    const bool oldExportFootprint = m_exportFootprint;
    const bool oldExportModel3D = m_exportModel3D;
    const int oldExportModel3DFormat = m_exportModel3DFormat;
    const int oldExportModel3DPathMode = m_exportModel3DPathMode;
    const bool oldExportPreviewImages = m_exportPreviewImages;
    const bool oldExportDatasheet = m_exportDatasheet;
    const bool oldOverwriteExistingFiles = m_overwriteExistingFiles;
    const bool oldWeakNetworkSupport = m_weakNetworkSupport;
    const int oldExportMode = m_exportMode;
    const bool oldDebugMode = m_debugMode;
    const QString oldCacheDir = m_cacheDir;
    const int oldDiskCacheLimitMB = m_diskCacheLimitMB;

    m_outputPath = m_config->getOutputPath();
    // Sanitized as in setLibName, so the configuration cannot bring in a name that the setter
    // would have stored differently.
    m_libName = FileUtils::sanitizeFileName(m_config->getLibName());
    m_exportSymbol = m_config->getExportSymbol();
    m_exportFootprint = m_config->getExportFootprint();
    m_exportModel3D = m_config->getExportModel3D();
    m_exportModel3DFormat = m_config->getExportModel3DFormat();
    m_exportModel3DPathMode = m_config->getExportModel3DPathMode();
    m_exportPreviewImages = m_config->getExportPreviewImages();
    m_exportDatasheet = m_config->getExportDatasheet();
    m_overwriteExistingFiles = m_config->getOverwriteExistingFiles();
    m_weakNetworkSupport = m_config->getWeakNetworkSupport();
    // Pulls a stored value to the nearer end, 7 to 2 and -1 to 0, whereas setExportMode turns an
    // out-of-range mode into 0.
    m_exportMode = std::clamp(m_config->getExportMode(), 0, 2);
    m_cacheDir = cacheDirInUse();
    m_diskCacheLimitMB = m_config->getDiskCacheLimitMB();
    m_debugMode = initialDebugMode(m_config);
    // These five settings are not read from the configuration: a reload puts them back to their
    // defaults and drops what the user entered.
    m_exportSymbolDescription = true;
    m_exportFootprintDescription = true;
    m_symbolLibraryDescription.clear();
    m_footprintLibraryDescription.clear();
    m_footprintLibraryKeywords.clear();

    // The comparisons use the members and not the narrowed getters, so exportModeChanged can go
    // out while exportMode still returns 2 for a target that only replaces.
    if (oldOutputPath != m_outputPath)
        emit outputPathChanged();
    if (oldLibName != m_libName)
        emit libNameChanged();
    if (oldExportSymbol != m_exportSymbol)
        emit exportSymbolChanged();
    if (oldExportFootprint != m_exportFootprint)
        emit exportFootprintChanged();
    if (oldExportModel3D != m_exportModel3D)
        emit exportModel3DChanged();
    if (oldExportModel3DFormat != m_exportModel3DFormat)
        emit exportModel3DFormatChanged();
    if (oldExportModel3DPathMode != m_exportModel3DPathMode)
        emit exportModel3DPathModeChanged();
    if (oldExportPreviewImages != m_exportPreviewImages)
        emit exportPreviewImagesChanged();
    if (oldExportDatasheet != m_exportDatasheet)
        emit exportDatasheetChanged();
    if (oldOverwriteExistingFiles != m_overwriteExistingFiles)
        emit overwriteExistingFilesChanged();
    if (oldWeakNetworkSupport != m_weakNetworkSupport)
        emit weakNetworkSupportChanged();
    if (oldExportMode != m_exportMode)
        emit exportModeChanged();
    if (oldDebugMode != m_debugMode)
        emit debugModeChanged();
    // Sent without a comparison, since no old values of these five were kept.
    emit exportSymbolDescriptionChanged();
    emit exportFootprintDescriptionChanged();
    emit symbolLibraryDescriptionChanged();
    emit footprintLibraryDescriptionChanged();
    emit footprintLibraryKeywordsChanged();
    if (oldCacheDir != m_cacheDir)
        emit cacheDirChanged();
    if (oldDiskCacheLimitMB != m_diskCacheLimitMB)
        emit diskCacheLimitMBChanged();
}

// Accepts null to drop the target, which then counts as format 0. The old model is disconnected
// first, or its target changes would go on calling applyTargetConstraints after it was replaced.
void ExportSettingsViewModel::setExportTargetModel(ExportTargetModel *model)
{
    if (model == m_targetModel)
        return;
    if (m_targetModel)
        disconnect(m_targetModel, nullptr, this, nullptr);
    m_targetModel = model;
    if (!model) {
        applyTargetConstraints();
        return;
    }
    connect(model, &ExportTargetModel::currentTargetChanged, this,
            &ExportSettingsViewModel::applyTargetConstraints);
    // currentTargetChanged tells only of later changes, so the target already selected is applied
    // at once.
    applyTargetConstraints();
}

ExportTargetModel *ExportSettingsViewModel::exportTargetModel() const
{
    return m_targetModel;
}

// Without a model the format is 0, for which the offered functions pass the user's choices through
// unchanged.
int ExportSettingsViewModel::currentTargetFormat() const
{
    return m_targetModel ? m_targetModel->currentTargetFormat() : 0;
}

bool ExportSettingsViewModel::requiresFullReplacement() const
{
    return m_targetModel && isFullReplacementFormat(m_targetModel->currentTargetFormat());
}

// Writes one setting if it differs and reports whether it did. Stored is separate from T because a
// configuration setter may take its argument by value or by const reference. kNotStored supplies a
// null pointer of the right type, since Stored could not be deduced from a plain nullptr.
template<typename T, typename Stored>
bool ExportSettingsViewModel::storeSetting(T &member, const T &value,
                                           void (ConfigService::*write)(Stored),
                                           void (ExportSettingsViewModel::*changed)())
{
    // An equal value sends no signal, which also keeps a two-way binding from echoing a change
    // back and forth.
    if (member == value)
        return false;
    member = value;
    // Written before the signal, so a slot finds the new value in the member and in the
    // configuration alike.
    if (write)
        (m_config->*write)(value);
    emit(this->*changed)();
    return true;
}

// Signals a narrowed setting only if its offered value differs between the last announced format
// and the current one. Going from format 0 to 1 with mode 0 and 3D format 3 turns both into 2, so
// these two are signalled, while symbol and footprint stay quiet.
void ExportSettingsViewModel::applyTargetConstraints()
{
    // Nothing is stored here: the target decides only which of the user's choices it offers.
    const int previous = m_announcedTargetFormat;
    const int format = currentTargetFormat();
    // Remembered because the target model already gives the new format by the time this runs. It
    // is set before the signals, so that a nested call compares with the right format.
    m_announcedTargetFormat = format;
    if (offeredSymbol(previous, m_exportSymbol) != offeredSymbol(format, m_exportSymbol))
        emit exportSymbolChanged();
    if (offeredFootprint(previous, m_exportFootprint) !=
        offeredFootprint(format, m_exportFootprint))
        emit exportFootprintChanged();
    if (offeredModel3DFormat(previous, m_exportModel3DFormat) !=
        offeredModel3DFormat(format, m_exportModel3DFormat))
        emit exportModel3DFormatChanged();
    if (offeredExportMode(previous, m_exportMode) != offeredExportMode(format, m_exportMode))
        emit exportModeChanged();
    // Sent on each call without a comparison, so listeners may read the same answer again.
    emit requiresFullReplacementChanged();
}

// Gives what the target offers: m_exportSymbol can be true while this returns false for format 3.
// Code that needs the value for a run must use the getter.
bool ExportSettingsViewModel::exportSymbol() const
{
    return offeredSymbol(currentTargetFormat(), m_exportSymbol);
}

bool ExportSettingsViewModel::exportFootprint() const
{
    return offeredFootprint(currentTargetFormat(), m_exportFootprint);
}

int ExportSettingsViewModel::exportModel3DFormat() const
{
    return offeredModel3DFormat(currentTargetFormat(), m_exportModel3DFormat);
}

int ExportSettingsViewModel::exportMode() const
{
    return offeredExportMode(currentTargetFormat(), m_exportMode);
}

void ExportSettingsViewModel::setOutputPath(const QString &path)
{
    storeSetting(m_outputPath, path, &ConfigService::setOutputPath,
                 &ExportSettingsViewModel::outputPathChanged);
}

// The name is sanitized before it is compared and stored, so the default output folder and the
// library name in the options come from the same text.
void ExportSettingsViewModel::setLibName(const QString &name)
{
    storeSetting(m_libName, FileUtils::sanitizeFileName(name), &ConfigService::setLibName,
                 &ExportSettingsViewModel::libNameChanged);
}

void ExportSettingsViewModel::setExportSymbol(bool enabled)
{
    // Format 3 takes no symbols, so the request is refused and the member keeps the user's choice
    // for another target. The signal goes out although nothing changed, so that a bound control
    // which has already flipped reads the getter again.
    if (currentTargetFormat() == 3) {
        emit exportSymbolChanged();
        return;
    }
    storeSetting(m_exportSymbol, enabled, &ConfigService::setExportSymbol,
                 &ExportSettingsViewModel::exportSymbolChanged);
}

void ExportSettingsViewModel::setExportFootprint(bool enabled)
{
    // Format 8 refuses footprints in the same way, and m_exportFootprint stays as the user left
    // it.
    if (currentTargetFormat() == 8) {
        emit exportFootprintChanged();
        return;
    }
    storeSetting(m_exportFootprint, enabled, &ConfigService::setExportFootprint,
                 &ExportSettingsViewModel::exportFootprintChanged);
}

void ExportSettingsViewModel::setExportModel3D(bool enabled)
{
    storeSetting(m_exportModel3D, enabled, &ConfigService::setExportModel3D,
                 &ExportSettingsViewModel::exportModel3DChanged);
}

void ExportSettingsViewModel::setExportModel3DFormat(int format)
{
    const int target = currentTargetFormat();
    // Probes with 0, which comes back unchanged where the user may choose: format 0 gives 0 and
    // goes on to store, format 1 gives 2 and stops here.
    if (offeredModel3DFormat(target, 0) != 0) {
        // A STEP-only target offers no choice of formats; the user's waits for one that does.
        emit exportModel3DFormatChanged();
        return;
    }
    storeSetting(m_exportModel3DFormat, format, &ConfigService::setExportModel3DFormat,
                 &ExportSettingsViewModel::exportModel3DFormatChanged);
}

void ExportSettingsViewModel::setExportModel3DPathMode(int mode)
{
    // Only 0 and 1 are stored; another number becomes 0, relative paths.
    storeSetting(m_exportModel3DPathMode, mode == 1 ? 1 : 0,
                 &ConfigService::setExportModel3DPathMode,
                 &ExportSettingsViewModel::exportModel3DPathModeChanged);
}

void ExportSettingsViewModel::setExportPreviewImages(bool enabled)
{
    storeSetting(m_exportPreviewImages, enabled, &ConfigService::setExportPreviewImages,
                 &ExportSettingsViewModel::exportPreviewImagesChanged);
}

void ExportSettingsViewModel::setExportDatasheet(bool enabled)
{
    storeSetting(m_exportDatasheet, enabled, &ConfigService::setExportDatasheet,
                 &ExportSettingsViewModel::exportDatasheetChanged);
}

void ExportSettingsViewModel::setOverwriteExistingFiles(bool enabled)
{
    storeSetting(m_overwriteExistingFiles, enabled, &ConfigService::setOverwriteExistingFiles,
                 &ExportSettingsViewModel::overwriteExistingFilesChanged);
}

void ExportSettingsViewModel::setWeakNetworkSupport(bool enabled)
{
    storeSetting(m_weakNetworkSupport, enabled, &ConfigService::setWeakNetworkSupport,
                 &ExportSettingsViewModel::weakNetworkSupportChanged);
}

void ExportSettingsViewModel::setExportMode(int mode)
{
    // Corrected before the target is looked at, so an out-of-range mode counts as 0 and also draws
    // the warning below on a replacing target.
    if (mode < 0 || mode > 2)
        mode = 0;
    if (isFullReplacementFormat(currentTargetFormat())) {
        // The target replaces its library as a whole: the user's mode waits for a target that
        // offers it.
        if (mode != 2)
            qWarning() << "The selected target only supports full replacement export";
        emit exportModeChanged();
        return;
    }
    if (storeSetting(m_exportMode, mode, &ConfigService::setExportMode,
                     &ExportSettingsViewModel::exportModeChanged))
        qDebug() << "Export mode changed to:" << mode << "(0=append, 1=update, 2=overwrite)";
}

void ExportSettingsViewModel::setDebugMode(bool enabled)
{
    // Only whether the variable is set matters here, not its value: while it is set, the manual
    // switch has no effect.
    bool fromEnvironment = false;
    debugModeFromEnvironment(&fromEnvironment);
    if (fromEnvironment) {
        qDebug() << "Debug mode is controlled by environment variable CORVANE_DEBUG_MODE, "
                    "ignoring manual setting";
        return;
    }
    // Announced first; the configuration keeps the flag for this run only.
    if (storeSetting(m_debugMode, enabled, kNotStored<bool>,
                     &ExportSettingsViewModel::debugModeChanged))
        m_config->setDebugMode(enabled, true);
}

// The description switches have no configuration setter, so they last as long as this object or
// until a reload or reset; buildExportOptions takes them from the members.
void ExportSettingsViewModel::setExportSymbolDescription(bool enabled)
{
    storeSetting(m_exportSymbolDescription, enabled, kNotStored<bool>,
                 &ExportSettingsViewModel::exportSymbolDescriptionChanged);
}

void ExportSettingsViewModel::setExportFootprintDescription(bool enabled)
{
    storeSetting(m_exportFootprintDescription, enabled, kNotStored<bool>,
                 &ExportSettingsViewModel::exportFootprintDescriptionChanged);
}

// The text is kept as entered, without the sanitizing that setLibName applies.
void ExportSettingsViewModel::setSymbolLibraryDescription(const QString &desc)
{
    storeSetting(m_symbolLibraryDescription, desc, kNotStored<const QString &>,
                 &ExportSettingsViewModel::symbolLibraryDescriptionChanged);
}

void ExportSettingsViewModel::setFootprintLibraryDescription(const QString &desc)
{
    storeSetting(m_footprintLibraryDescription, desc, kNotStored<const QString &>,
                 &ExportSettingsViewModel::footprintLibraryDescriptionChanged);
}

void ExportSettingsViewModel::setFootprintLibraryKeywords(const QString &keywords)
{
    storeSetting(m_footprintLibraryKeywords, keywords, kNotStored<const QString &>,
                 &ExportSettingsViewModel::footprintLibraryKeywordsChanged);
}

// Works in a fixed order: validate, end window work, switch the cache, and only then change the
// member and the configuration. After a refusal both still name the old folder, and
// cacheDirChangeRejected carries the path as it was entered, together with the reason.
void ExportSettingsViewModel::setCacheDir(const QString &path)
{
    QString normalized;
    QString error;
    if (!CacheSafety::validateCacheDirectory(path, &normalized, &error)) {
        const QString reason = cacheDirectoryErrorText(error);
        setStatus(reason);
        emit cacheDirChangeRejected(path, reason);
        return;
    }
    // Compared after normalizing, so another spelling of the current folder does not start a
    // switch.
    if (normalized == m_cacheDir)
        return;

    // Comes after the checks, so a refused or unchanged path does not interrupt work in progress.
    endWindowWork();
    QString switchError;
    if (!ComponentCacheService::instance()->setCacheDirectory(normalized, true, &switchError)) {
        // A failure without a text gets the short failure sentence from kWholeTexts; an empty
        // string would end up as the general sentence instead.
        const QString source =
            switchError.isEmpty()
                ? QString::fromUtf8(QT_TRANSLATE_NOOP("CacheDirectoryErrors", "迁移失败"))
                : switchError;
        const QString reason = cacheDirectoryErrorText(source);
        // The cache's maintenance warning has just set the raw text; this replaces it.
        setStatus(translatedCacheText(kNotSwitchedStatus).arg(reason));
        emit cacheDirChangeRejected(path, reason);
        return;
    }
    m_cacheDir = normalized;
    m_config->setCacheDir(normalized);
    emit cacheDirChanged();
}

void ExportSettingsViewModel::setDiskCacheLimitMB(int maxSizeMB)
{
    // 0 and negative numbers become 1, too large ones kMaxDiskCacheLimitMB. The comparison uses
    // the clamped value, so a request for 0 does nothing while the limit is 1.
    const int limit = std::clamp(maxSizeMB, 1, kMaxDiskCacheLimitMB);
    if (limit == m_diskCacheLimitMB)
        return;
    m_diskCacheLimitMB = limit;
    m_config->setDiskCacheLimitMB(limit);
    applyDiskCacheLimit(limit);
    emit diskCacheLimitMBChanged();
}

// May be left unset or null: endWindowWork then does nothing, and applyDiskCacheLimit leaves the
// work to the cache's own setter.
void ExportSettingsViewModel::setWindowWork(WindowWork *work)
{
    m_windowWork = work;
}

void ExportSettingsViewModel::endWindowWork()
{
    // A step that waits for another program's hold keeps the cache's write lock, which the
    // switch of the folder takes: the wait ends first (said on the status line), so that the
    // switch does not wait for the other program on the GUI thread.
    if (m_windowWork != nullptr && m_windowWork->isBusy())
        m_windowWork->finish();
}

void ExportSettingsViewModel::applyDiskCacheLimit(int limitMB)
{
    ComponentCacheService *cache = ComponentCacheService::instance();
    if (m_windowWork == nullptr) {
        // With no window work to carry a separate trim, the call keeps the default of the second
        // argument, where the path below passes false.
        cache->setDiskCacheLimit(limitMB);
        return;
    }
    // The trim waits for another program's hold of the cache beside the GUI thread, said on the
    // status line; Stop ends the wait, and the limit holds from the next trim on.
    cache->setDiskCacheLimit(limitMB, false);
    // The step captures nothing and fetches the cache itself, so it touches no member of this view
    // model wherever it runs. It hands stop on to the trim, which is what lets Stop end the wait.
    m_windowWork->run(WindowWork::Kind::TrimCache, [](const RunStop &stop) {
        ComponentCacheService::instance()->trimDiskCache(true, stop);
        return QStringList();
    });
}

// Collects nothing, because the setters have already handed their values over; the library
// descriptions and keywords are not among them.
void ExportSettingsViewModel::saveConfig()
{
    m_config->save();
}

// Sets members, configuration and cache, then signals, without using the setters. Those would
// refuse choices the current target does not offer, and would signal one setting while the rest
// still held old values.
void ExportSettingsViewModel::resetConfig()
{
    m_outputPath.clear();
    m_libName = QStringLiteral("MyLibrary");
    m_exportSymbol = true;
    m_exportFootprint = true;
    m_exportModel3D = true;
    // 3 means both formats; a target that takes STEP only still reads 2 through
    // exportModel3DFormat.
    m_exportModel3DFormat = 3;
    m_exportModel3DPathMode = 0;
    m_exportPreviewImages = false;
    m_exportDatasheet = false;
    m_overwriteExistingFiles = false;
    m_weakNetworkSupport = false;
    m_exportMode = 0;
    m_debugMode = false;
    m_exportSymbolDescription = true;
    m_exportFootprintDescription = true;
    m_symbolLibraryDescription.clear();
    m_footprintLibraryDescription.clear();
    m_footprintLibraryKeywords.clear();

    QString cacheError;
    // The cache folder and the limit have no default here but come from the configuration. A
    // configured folder that fails validation gives way to the one in use, with the reason on the
    // status line.
    m_cacheDir = configuredCacheDir(&cacheError);
    if (!cacheError.isEmpty())
        setStatus(cacheDirectoryErrorText(cacheError));
    m_diskCacheLimitMB = m_config->getDiskCacheLimitMB();

    // Groups the setter calls up to endBatchUpdate; a return added in between would leave the
    // batch open.
    m_config->beginBatchUpdate();
    m_config->setOutputPath(m_outputPath);
    m_config->setLibName(m_libName);
    m_config->setExportSymbol(m_exportSymbol);
    m_config->setExportFootprint(m_exportFootprint);
    m_config->setExportModel3D(m_exportModel3D);
    m_config->setExportModel3DFormat(m_exportModel3DFormat);
    m_config->setExportModel3DPathMode(m_exportModel3DPathMode);
    m_config->setExportPreviewImages(m_exportPreviewImages);
    m_config->setExportDatasheet(m_exportDatasheet);
    m_config->setOverwriteExistingFiles(m_overwriteExistingFiles);
    m_config->setWeakNetworkSupport(m_weakNetworkSupport);
    m_config->setExportMode(m_exportMode);
    m_config->setDebugMode(m_debugMode, true);
    m_config->setCacheDir(m_cacheDir);
    m_config->setDiskCacheLimitMB(m_diskCacheLimitMB);
    m_config->endBatchUpdate();

    ComponentCacheService *cache = ComponentCacheService::instance();
    // Needed before the switch as in setCacheDir, since the switch takes the lock that a waiting
    // step holds.
    endWindowWork();
    // If the cache refuses, the folder it still uses counts: the member and the configuration,
    // which the batch has already written, are both set back to it.
    if (!cache->setCacheDirectory(m_cacheDir, false, nullptr)) {
        m_cacheDir = cache->cacheDirectory();
        m_config->setCacheDir(m_cacheDir);
    }
    // Called directly because setDiskCacheLimitMB would return early, the member already holding
    // this limit.
    applyDiskCacheLimit(m_diskCacheLimitMB);

    // Sent whether or not a value changed, and only after a refused cache folder has been put
    // right, so slots read the final state.
    emit outputPathChanged();
    emit libNameChanged();
    emit exportSymbolChanged();
    emit exportFootprintChanged();
    emit exportModel3DChanged();
    emit exportModel3DFormatChanged();
    emit exportModel3DPathModeChanged();
    emit exportPreviewImagesChanged();
    emit exportDatasheetChanged();
    emit overwriteExistingFilesChanged();
    emit weakNetworkSupportChanged();
    emit exportModeChanged();
    emit debugModeChanged();
    emit exportSymbolDescriptionChanged();
    emit exportFootprintDescriptionChanged();
    emit symbolLibraryDescriptionChanged();
    emit footprintLibraryDescriptionChanged();
    emit footprintLibraryKeywordsChanged();
    emit cacheDirChanged();
    emit diskCacheLimitMBChanged();
}

// ---- the export run ----

void ExportSettingsViewModel::setStatus(const QString &text)
{
    // Equal text sends no signal, so a handler can call this on every progress step without making
    // the view update each time.
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged();
}

void ExportSettingsViewModel::setExporting(bool exporting)
{
    // Lets cancelExport and a following handleCancelled both clear the flag with a single signal.
    if (exporting == m_isExporting)
        return;
    m_isExporting = exporting;
    emit isExportingChanged();
}

// Turns the output setting into the folder an export writes to. An empty setting with libName Amp
// gives Corvane/Amp in the documents folder, out/../boards gives Corvane/boards there, and
// /work/lib/ becomes /work/lib.
QString ExportSettingsViewModel::resolveOutputPath(const QString &outputPath,
                                                   const QString &libName)
{
    // An absolute folder is the user's own: the documents folder is not touched for it.
    if (!outputPath.isEmpty() && !QDir::isRelativePath(outputPath))
        return QDir::cleanPath(outputPath);

    QDir base(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QString folder = QStringLiteral("Corvane");
    // The folder is made while the path is being worked out, so buildExportOptions and
    // openOutputFolder can create it as a side effect.
    if (!base.exists(folder))
        base.mkpath(folder);
    // From here on base is the Corvane folder itself, against which the names below are resolved.
    base.setPath(base.filePath(folder));

    if (outputPath.isEmpty())
        return base.filePath(libName);
    if (QDir::isRelativePath(outputPath))
        return QDir::cleanPath(base.absoluteFilePath(outputPath));
    return QDir::cleanPath(outputPath);
}

// Takes a snapshot of the settings for one run. Choices that depend on the target are read through
// the getters and the others from the members, so the options agree with what the view shows.
ExportOptions ExportSettingsViewModel::buildExportOptions() const
{
    ExportOptions options;
    options.outputPath = resolveOutputPath(m_outputPath, m_libName);
    if (options.outputPath.isEmpty()) {
        options.outputPath = QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
                                 .filePath(m_libName);
    }
    options.libName = m_libName;
    options.exportSymbol = exportSymbol();
    options.exportFootprint = exportFootprint();
    options.exportModel3D = m_exportModel3D;
    options.exportModel3DFormat = exportModel3DFormat();
    options.exportModel3DPathMode = m_exportModel3DPathMode;
    options.exportPreviewImages = m_exportPreviewImages;
    options.exportDatasheet = m_exportDatasheet;
    options.weakNetworkSupport = m_weakNetworkSupport;
    options.debugMode = m_debugMode;
    options.exportSymbolDescription = m_exportSymbolDescription;
    options.exportFootprintDescription = m_exportFootprintDescription;
    options.symbolLibraryDescription = m_symbolLibraryDescription;
    options.footprintLibraryDescription = m_footprintLibraryDescription;
    options.footprintLibraryKeywords = m_footprintLibraryKeywords;

    options.targetFormat = currentTargetFormat();
    if (options.targetFormat == 3)
        options.exportSymbol = false;
    if (options.targetFormat == 8)
        options.exportFootprint = false;
    const bool fullReplacement = isFullReplacementFormat(options.targetFormat);
    // Either the switch or the mode is enough. For formats 1 to 9 exportMode returns 2, so this is
    // true whatever the user chose.
    options.overwriteExistingFiles = m_overwriteExistingFiles || exportMode() == 2;
    // Mode 1 turns on updateMode; mode 0 with the overwrite switch off leaves both flags false,
    // which means append.
    options.updateMode = exportMode() == 1 && !fullReplacement;
    options.retryMode = false;

    qInfo() << "Export options:"
            << "OutputPath:" << options.outputPath << "LibName:" << options.libName
            << "TargetFormat:" << targetFormatName(options.targetFormat)
            << "Symbol:" << options.exportSymbol << "Footprint:" << options.exportFootprint
            << "3D Model:" << options.exportModel3D
            << "3D Model Format:" << options.exportModel3DFormat << "(1=WRL, 2=STEP, 3=Both)"
            << "3D Model Path Mode:" << options.exportModel3DPathMode << "(0=Relative, 1=Absolute)"
            << "Preview Images:" << options.exportPreviewImages
            << "Datasheet:" << options.exportDatasheet
            << "Client Weak Network Adaptation:" << options.weakNetworkSupport
            << "Update Mode:" << options.updateMode << "Debug Mode:" << options.debugMode
            << "Symbol Description:" << options.exportSymbolDescription
            << "Footprint Description:" << options.exportFootprintDescription
            << "Symbol Library Description:" << options.symbolLibraryDescription
            << "Footprint Library Description:" << options.footprintLibraryDescription;
    return options;
}

// A running export, a missing service and an empty list are refused before m_lastExportIds or the
// service is touched. A call that passes starts only the preload; the export follows from
// handlePreloadCompleted.
void ExportSettingsViewModel::startExport(const QStringList &componentIds)
{
    qDebug() << "Starting export for" << componentIds.size() << "components";
    if (m_isExporting) {
        qWarning() << "Export already in progress";
        return;
    }
    if (!m_exportService) {
        qWarning() << "ParallelExportService is not available";
        setStatus(QStringLiteral("Export service not available"));
        return;
    }
    if (componentIds.isEmpty()) {
        qWarning() << "No components to export";
        setStatus(QStringLiteral("No components to export"));
        return;
    }
    m_lastExportIds = componentIds;
    // Built once per run, so a setting changed while the export is running waits for the next one.
    const ExportOptions options = buildExportOptions();
    m_exportService->setOptions(options);
    m_exportService->setOutputPath(options.outputPath);
    // Flag and status are set before startPreload, so whatever a signal sent during that call sets
    // is not overwritten afterwards.
    setExporting(true);
    setStatus(QStringLiteral("Preloading component data..."));
    m_exportService->startPreload(componentIds);
}

// Ends the run for the view at once, without waiting for the service. When its cancelled signal
// arrives, handleCancelled sets the same values again, and equal values send no further signal.
void ExportSettingsViewModel::cancelExport()
{
    qDebug() << "Cancelling export";
    if (!m_exportService)
        return;
    m_exportService->cancelExport();
    setExporting(false);
    setStatus(QStringLiteral("Export cancelled"));
}

// Creates a missing folder first, so that there is something to open before the first export. An
// empty setting returns false and opens nothing.
bool ExportSettingsViewModel::openOutputFolder()
{
    if (m_outputPath.isEmpty())
        return false;
    // The folder the exports of this setting really go to: a relative path lies inside the
    // documents folder, never in the program's working folder.
    const QString folder = resolveOutputPath(m_outputPath, m_libName);
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    const auto fileUtils = std::make_unique<FileUtils>();
    return fileUtils->openFolder(folder);
}

void ExportSettingsViewModel::handlePreloadProgressChanged(const PreloadProgress &progress)
{
    // With 3 of 12 parts loaded the status reads "Preloading... 3/12".
    setStatus(QStringLiteral("Preloading... %1/%2").arg(progress.completed).arg(progress.total));
}

// Second stage of a run: the preload has ended and the export proper begins. Parts that failed to
// preload do not stop it.
void ExportSettingsViewModel::handlePreloadCompleted(int successCount, int failedCount)
{
    qDebug() << "Preload completed: success=" << successCount << "failed=" << failedCount;
    if (failedCount > 0)
        setStatus(CORVANE_FOR_LOG(QStringLiteral("Preload completed with errors: %1 failed"))
                      .arg(failedCount));
    setStatus(QStringLiteral("Starting export..."));
    // Sent before the service starts, so listeners can prepare for the progress and result signals
    // that follow.
    emit exportStarted();
    // Starts every export of the process, also one whose preload another object started; a
    // later start of the same run is refused by the service.
    m_exportService->startExport();
}

// The text carries no figures, so setStatus drops the repeats after the first step.
void ExportSettingsViewModel::handleProgressChanged(const ExportOverallProgress &progress)
{
    Q_UNUSED(progress)
    setStatus(CORVANE_FOR_LOG(QStringLiteral("Exporting...")));
}

// Only logs: the end of one type is not the end of the run, so the flag and the status wait for
// handleCompleted.
void ExportSettingsViewModel::handleTypeCompleted(const QString &typeName, int successCount,
                                                  int failedCount, int skippedCount)
{
    Q_UNUSED(skippedCount)
    qDebug() << "Type completed:" << typeName << "success=" << successCount
             << "failed=" << failedCount;
}

void ExportSettingsViewModel::handleCompleted(int successCount, int failedCount)
{
    qDebug() << "Export completed: success=" << successCount << "failed=" << failedCount;
    // Cleared before the status changes, so a slot on statusChanged already finds the run ended
    // and may start another.
    setExporting(false);
    if (failedCount < 1)
        setStatus(QStringLiteral("Export completed successfully"));
    else
        setStatus(CORVANE_FOR_LOG(QStringLiteral("Export completed with errors: %1 failed"))
                      .arg(failedCount));
}

// Covers a cancellation that did not come through cancelExport as well as the echo of one that
// did.
void ExportSettingsViewModel::handleCancelled()
{
    qDebug() << "Export cancelled";
    setExporting(false);
    setStatus(QStringLiteral("Export cancelled"));
}

// Clears the running flag, without which startExport would refuse every later attempt. The error
// is shown in the service's own words.
void ExportSettingsViewModel::handleFailed(const QString &error)
{
    qWarning() << "Export failed:" << error;
    setExporting(false);
    setStatus(QStringLiteral("Export failed: %1").arg(error));
}

} // namespace Corvane
