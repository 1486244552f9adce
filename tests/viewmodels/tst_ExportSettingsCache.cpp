/*
 * Tests how the export settings change the cache folder and the disk limit, and how cache errors
 * are put into the window's language. A folder change is judged from several sides at once: the
 * view model's signals and status, the folder the cache service uses, the saved configuration and
 * snapshots of the folders on disk. The configuration, cache service and language manager are
 * shared by the whole process, so init() brings them to a known state before each test and
 * cleanup() goes back to English. kReasons pairs the Chinese source texts with their English, and
 * the refusal, error text and catalogue tests all draw on it.
 */
#include "core/config/ConfigService.h"
#include "core/i18n/LanguageManager.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "viewmodels/ExportSettingsViewModel.h"

#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/TestSupport.h"
#include "support/TranslationCatalogue.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Tests that loop over this list finish in Chinese, which is why cleanup() has to switch back.
const QStringList kLanguages = {QStringLiteral("en"), QStringLiteral("zh_CN")};

// The reasons of the cache-directory dialog with their English text. Texts with %1 take the
// detail that follows their fixed part.
const QList<QPair<QString, QString>> kReasons = {
    {"缓存目录不能为空", "Cache directory cannot be empty"},
    {"缓存目录必须使用绝对路径", "Cache directory must be an absolute path"},
    {"缓存目录不能包含符号链接路径分量",
     "Cache directory cannot contain symbolic-link path components"},
    {"不能选择文件系统根目录或用户主目录",
     "The filesystem root or home directory cannot be selected"},
    {"缓存路径必须是目录", "Cache path must be a directory"},
    {"缓存目录必须为空，或已经包含 Corvane 所有权标记",
     "Cache directory must be empty or contain a valid Corvane ownership marker"},
    {"迁移失败", "Cache migration failed"},
    {"无法创建缓存目录：%1", "Unable to create cache directory: %1"},
    {"缓存目录不是空目录且无法验证所有权：%1",
     "Cache directory is non-empty and ownership cannot be verified: %1"},
    {"无法写入缓存所有权标记：%1", "Unable to write the cache ownership marker: %1"},
    {"无法升级旧缓存元数据：%1", "Unable to upgrade legacy cache metadata: %1"},
    {"无法读取旧缓存元数据：%1", "Unable to read legacy cache metadata: %1"},
    {"缓存根目录没有有效所有权标记", "Cache root has no valid ownership marker"},
    {"无法创建三维模型缓存目录：%1", "Unable to create the 3D model cache directory: %1"},
    {"三维模型缓存目录不是空目录且无法验证所有权：%1",
     "3D model cache directory is non-empty and ownership cannot be verified: %1"},
    {"缓存迁移目标已存在同名文件：%1",
     "The cache migration target already contains a file with the same name: %1"},
    {"缓存迁移目标已存在同名三维模型：%1",
     "The cache migration target already contains a 3D model with the same name: %1"},
    {"缓存迁移遇到无法验证的组件内容：%1",
     "Cache migration found unverifiable component content: %1"},
    {"旧缓存目录包含无法验证归属的数据，源目录已保留：%1",
     "The legacy cache contains data with unverifiable ownership; the source directory was "
     "preserved: %1"},
    {"缓存迁移目标没有有效所有权标记：%1",
     "The cache migration target has no valid ownership marker: %1"},
    {"缓存迁移目标包含未托管目录：%1",
     "The cache migration target contains an unmanaged directory: %1"},
    {"无法创建缓存迁移目标目录：%1", "Unable to create the cache migration target directory: %1"},
    {"无法创建缓存迁移目录：%1", "Unable to create the cache migration directory: %1"},
    {"无法迁移缓存文件：%1", "Unable to migrate cache file: %1"},
    {"缓存迁移失败，源目录已保留：%1",
     "Cache migration failed; the source directory was preserved: %1"},
    {"缓存目录迁移失败，源目录已保留：%1",
     "Cache directory migration failed; the source directory was preserved: %1"},
    {"拒绝处理不存在或符号链接条目：%1", "Refused to move a missing entry or a symbolic link: %1"},
    {"无法将缓存条目移入系统回收站：%1", "Unable to move the cache entry to the system trash: %1"},
    {"回收站操作未移除原路径：%1", "The move to the trash left the original path in place: %1"},
    {"缓存目录切换失败，请检查日志获取详细原因。",
     "Unable to change the cache directory. Check the log for details."},
};

// Whether a shown text is in one language: beside its paths (which may hold anything), no
// Chinese character in the English window and no Latin letter in the Chinese one.
bool inOneLanguage(const QString &shown, bool inEnglish)
{
    // The test's folder first, whole: it may hold blanks and words of its own.
    const QString words = QString(shown)
                              .replace(QDir::tempPath(), QStringLiteral("/"))
                              .remove(QRegularExpression(QStringLiteral("/[^\\s（]*")));
    // With the paths gone, "Unable to create cache directory: /tmp/x/cache (Not a directory)" is
    // down to its own words and punctuation. A path ends at a blank or at a full-width opening
    // parenthesis, because the Chinese texts put the system's reason directly after the path
    // without a blank.
    for (const QChar c : words) {
        // The range from 0x3000 up also holds full-width punctuation such as "：" and "（", so a
        // Chinese colon left in an English text counts as well. Digits and ASCII punctuation pass
        // in both languages.
        const bool chineseCharacter = c.unicode() >= 0x3000;
        const bool latinLetter = c.isLetter() && c.unicode() < 0x80;
        if (inEnglish ? chineseCharacter : latinLetter)
            return false;
    }
    return true;
}

// Matches the whole source text, so a text with a detail must be passed with its %1 still in
// place. An unknown text gives an empty string, which then fails the caller's comparison with the
// shown text.
QString englishOf(const QString &source)
{
    for (const auto &reason : kReasons) {
        if (reason.first == source)
            return reason.second;
    }
    return QString();
}

// A file that cannot be opened or parsed gives an empty object. Its values then read as an empty
// string or 0, so a comparison with the expected setting fails instead of the test stopping here.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

} // namespace

// Works on the process-wide services with folders made for each test. State that init() does not
// reset would carry over into the tests that follow.
class TestExportSettingsCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusedFolderChangesNothing_data();
    void refusedFolderChangesNothing();
    void emptyFolderTakesTheCacheWithItsParts();
    void fieldShowsTheFolderInUse();
    void failedMoveKeepsTheOldFolder();
    void folderInTheWaySaysWhy_data();
    void folderInTheWaySaysWhy();
    void maintenanceWarningFromAnyThreadReachesTheStatus();
    void clearingSaysWhyAnEntryStays();
    void errorTexts_data();
    void errorTexts();
    void diskLimitIsClamped_data();
    void diskLimitIsClamped();
    void catalogueTextsAreFinished();

private:
    // The folder of a refusal case, made on disk.
    QString refusedFolder(const QString &kind);

    // Replaced by every init(); destroying the previous object removes its folder, and the old
    // configuration file with it.
    std::unique_ptr<QTemporaryDir> m_temp;
    // The file the configuration was loaded from. Tests read it back from disk to see what was
    // really saved, not just what is held in memory.
    QString m_configPath;
    QString m_root; // the cache folder in force at the start of each test, normalised
};

// Runs once before the first init(), so the configuration is never loaded with this variable set
// in the environment the tests were started from.
void TestExportSettingsCache::initTestCase()
{
    qunsetenv("CORVANE_DEBUG_MODE");
}

// Order matters here: the configuration is reset and tied to its new file first, and only then is
// the new cache folder set in the service and in the configuration. QVERIFY leaves the function on
// failure, so a folder that cannot be used stops the test before its body runs.
void TestExportSettingsCache::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_configPath = m_temp->filePath("config.json");
    ConfigService *config = ConfigService::instance();
    // Clears values left in memory by the previous test, since there is no file yet that could
    // overwrite them.
    config->resetToDefaults();
    config->load(m_configPath); // missing: the defaults are written

    // Normalised because the tests compare folders as plain strings, and another spelling of the
    // same folder would count as different.
    m_root = CacheSafety::normalizePath(makeSandbox("cache"));
    QString error;
    QVERIFY2(ComponentCacheService::instance()->setCacheDirectory(m_root, false, &error),
             qPrintable(error));
    // The service and the configuration hold the folder separately, so both are set.
    // fieldShowsTheFolderInUse() depends on the two being able to differ.
    config->setCacheDir(m_root);
    LanguageManager::instance()->setLanguage(QStringLiteral("en"), true);
}

// Also runs after a test that failed halfway through its language loop, so Chinese texts do not
// leak into the next test.
void TestExportSettingsCache::cleanup()
{
    LanguageManager::instance()->setLanguage(QStringLiteral("en"), true);
}

// Builds what each kind needs and returns the path to offer. The first two kinds touch no disk,
// and a kind not named here ends up as the path of a plain file.
QString TestExportSettingsCache::refusedFolder(const QString &kind)
{
    if (kind == QLatin1String("empty text"))
        return QString();
    if (kind == QLatin1String("relative"))
        return QStringLiteral("relative/cache");
    const QString sandbox = makeSandbox(QStringLiteral("refused"));
    if (kind == QLatin1String("symlinked")) {
        QDir().mkpath(sandbox + "/real");
        // The link is a middle part of the returned path and the last part, "cache", does not
        // exist. A check of the final folder alone would therefore not meet the link.
        QFile::link(sandbox + "/real", sandbox + "/link");
        return sandbox + "/link/cache";
    }
    if (kind == QLatin1String("foreign")) {
        // The second file is laid out like a cached part, but the folder carries no ownership
        // marker. The refusal must not be talked out of by a familiar layout.
        writeBytes(sandbox + "/notes.txt", "not a cache");
        writeBytes(sandbox + "/C2040/component.json", "{}");
        return sandbox;
    }
    writeBytes(sandbox + "/file", "a file");
    return sandbox + "/file";
}

// `source` is the Chinese text. It is the expected reason in the Chinese window as it stands, and
// the key for englishOf() in the English one.
void TestExportSettingsCache::refusedFolderChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::addRow("empty text") << "empty text"
                                << "缓存目录不能为空";
    QTest::addRow("relative") << "relative"
                              << "缓存目录必须使用绝对路径";
    QTest::addRow("through a symbolic link") << "symlinked"
                                             << "缓存目录不能包含符号链接路径分量";
    QTest::addRow("foreign, not empty") << "foreign"
                                        << "缓存目录必须为空，或已经包含 Corvane 所有权标记";
    QTest::addRow("a file") << "file"
                            << "缓存路径必须是目录";
}

void TestExportSettingsCache::refusedFolderChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    // Gives the cache something to lose, so that the snapshot and the final load can show that the
    // refusal left it alone.
    QVERIFY(cacheSavedComponent(ComponentCacheService::instance(), "C2040"));
    const QString path = refusedFolder(kind);
    // An empty or relative path has no known folder around it to compare. For the others the
    // snapshot starts one level above the offered path, so a file or folder created beside it is
    // noticed too.
    const QString parent =
        path.isEmpty() || QDir::isRelativePath(path) ? QString() : QFileInfo(path).absolutePath();
    const QMap<QString, QByteArray> before =
        parent.isEmpty() ? QMap<QString, QByteArray>() : snapshotTree(parent);
    const QMap<QString, QByteArray> cacheBefore = snapshotTree(m_root);

    // Each language gets its own view model and spies. Counts start from zero in both rounds, and
    // the status cannot be a leftover from the other language.
    for (const QString &language : kLanguages) {
        LanguageManager::instance()->setLanguage(language, true);
        const QString reason = language == QLatin1String("en") ? englishOf(source) : source;
        ExportSettingsViewModel settings(nullptr);
        QCOMPARE(settings.cacheDir(), m_root);
        QSignalSpy changed(&settings, &ExportSettingsViewModel::cacheDirChanged);
        QSignalSpy rejected(&settings, &ExportSettingsViewModel::cacheDirChangeRejected);

        settings.setCacheDir(path);
        QCOMPARE(rejected.size(), 1);
        // The signal carries the path exactly as it was given, not normalised, so the receiver can
        // relate it to what was entered.
        QCOMPARE(rejected.first().at(0).toString(), path);
        QCOMPARE(rejected.first().at(1).toString(), reason);
        // These refusals show the bare reason. A move that was tried and failed puts "Cache
        // directory not changed: " before it, as failedMoveKeepsTheOldFolder() expects.
        QCOMPARE(settings.status(), reason);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(settings.cacheDir(), m_root);
        QCOMPARE(ComponentCacheService::instance()->cacheDirectory(), m_root);
        QCOMPARE(readJson(m_configPath).value("cacheDir").toString(), m_root);
    }
    if (!parent.isEmpty())
        QCOMPARE(snapshotTree(parent), before);
    QCOMPARE(snapshotTree(m_root), cacheBefore);
    // Unchanged files are not enough: the service must also still be able to load the part from
    // the old folder.
    QVERIFY(ComponentCacheService::instance()->loadComponentData("C2040"));
}

void TestExportSettingsCache::emptyFolderTakesTheCacheWithItsParts()
{
    QVERIFY(cacheSavedComponent(ComponentCacheService::instance(), "C2040"));
    QVERIFY(cacheSavedComponent(ComponentCacheService::instance(), "C8545"));
    const QString target = makeSandbox("target");
    // The raw path goes into the setting, but the view model, the service and the saved
    // configuration must all come out with this normalised form.
    const QString normalized = CacheSafety::normalizePath(target);
    ExportSettingsViewModel settings(nullptr);
    QSignalSpy changed(&settings, &ExportSettingsViewModel::cacheDirChanged);
    QSignalSpy rejected(&settings, &ExportSettingsViewModel::cacheDirChangeRejected);

    // Written the way the cache field writes it.
    QVERIFY(settings.setProperty("cacheDir", target));
    // The write above goes through the property system, where setProperty() returns true only for
    // a declared property that took the value. A renamed or read-only property would therefore
    // fail there.
    QCOMPARE(rejected.size(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(settings.cacheDir(), normalized);
    ComponentCacheService *cache = ComponentCacheService::instance();
    QCOMPARE(cache->cacheDirectory(), normalized);
    QCOMPARE(readJson(m_configPath).value("cacheDir").toString(), normalized);
    QVERIFY(CacheSafety::isOwnedCacheRoot(normalized));
    // The list is compared in order and in full, so a part that is missing, doubled or left over
    // fails.
    QCOMPARE(CacheSafety::ownedComponentDirs(normalized),
             QStringList({normalized + "/C2040", normalized + "/C8545"}));
    // The parts are moved, not copied: the old folder may not keep any of them.
    QVERIFY(CacheSafety::ownedComponentDirs(m_root).isEmpty());
    // Without this the loads below could be answered from memory and would say nothing about the
    // files in the new folder.
    cache->clearMemoryCache();
    QVERIFY(cache->loadComponentData("C2040"));
    QCOMPARE(cache->loadCadData("C2040"), savedComponent("C2040")->cadDataJson);

    // Other spellings of the same folder change nothing.
    for (const QString &same :
         {target + "/", target + "/../" + QFileInfo(target).fileName(), target + "/./"}) {
        // For a folder /x/target the spellings are /x/target/, /x/target/../target and
        // /x/target/./. The counts stay at 1 and 0 because normalising gives the folder already in
        // use, so there is neither a change nor a refusal.
        settings.setCacheDir(same);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(rejected.size(), 0);
    }
}

void TestExportSettingsCache::fieldShowsTheFolderInUse()
{
    // Started with another folder than the configured one (the way --cache-dir starts it):
    // the field names the folder whose parts the window uses, and the configuration keeps its
    // own.
    const QString started = CacheSafety::normalizePath(makeSandbox("started"));
    QString error;
    ComponentCacheService *cache = ComponentCacheService::instance();
    // Set on the service directly, past the view model, so the configuration still names m_root.
    QVERIFY2(cache->setCacheDirectory(started, false, &error), qPrintable(error));
    QVERIFY(cacheSavedComponent(cache, "C2040"));
    ExportSettingsViewModel settings(nullptr);
    QCOMPARE(settings.cacheDir(), started);
    QCOMPARE(settings.property("cacheDir").toString(), started);
    QCOMPARE(readJson(m_configPath).value("cacheDir").toString(), m_root);
    // The part was saved after the switch, so it must lie in the started folder and nothing may
    // have been written to the configured one.
    QVERIFY(CacheSafety::ownedComponentDirs(m_root).isEmpty());
}

void TestExportSettingsCache::failedMoveKeepsTheOldFolder()
{
    QVERIFY(cacheSavedComponent(ComponentCacheService::instance(), "C2040"));
    // A cache of ours that already holds the same part: the move would overwrite it.
    const QString target = CacheSafety::normalizePath(makeSandbox("taken"));
    // The target needs a valid ownership marker. Without one it would be refused as a foreign
    // folder before any move was tried, and this test would not reach the name clash.
    QVERIFY(makeOwnedRoot(target));
    QVERIFY(writeOwnedComponent(target, "C2040"));
    const QMap<QString, QByteArray> targetBefore = snapshotTree(target);

    ExportSettingsViewModel settings(nullptr);
    QSignalSpy changed(&settings, &ExportSettingsViewModel::cacheDirChanged);
    QSignalSpy rejected(&settings, &ExportSettingsViewModel::cacheDirChangeRejected);
    // The service reports the cause of a failed move through this signal. The test needs the raw
    // text to check both its translation and the reason the view model passes on.
    QSignalSpy warnings(ComponentCacheService::instance(),
                        &ComponentCacheService::cacheMaintenanceWarning);
    settings.setCacheDir(target);

    QCOMPARE(warnings.size(), 1);
    const QString cacheText = warnings.first().first().toString();
    const QString reason = cacheDirectoryErrorText(cacheText);
    // The service's text names the file that clashes. Here the path belongs to the target folder,
    // while a file that cannot leave the old cache is named by its old path, as in the rows of
    // folderInTheWaySaysWhy_data().
    QCOMPARE(reason, QStringLiteral("The cache migration target already contains a file with the "
                                    "same name: %1/C2040/component.json")
                         .arg(target));
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(rejected.first().at(0).toString(), target);
    QCOMPARE(rejected.first().at(1).toString(), reason);
    QCOMPARE(settings.status(), QStringLiteral("Cache directory not changed: %1").arg(reason));
    // The same view model is used for a second try, so the status must follow the language in
    // force at the time of the failure. The first try may not have left anything that changes the
    // outcome.
    LanguageManager::instance()->setLanguage(QStringLiteral("zh_CN"), true);
    settings.setCacheDir(target);
    QCOMPARE(settings.status(),
             QStringLiteral("缓存目录未切换：缓存迁移目标已存在同名文件：%1/C2040/component.json")
                 .arg(target));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(settings.cacheDir(), m_root);
    QCOMPARE(ComponentCacheService::instance()->cacheDirectory(), m_root);
    QCOMPARE(readJson(m_configPath).value("cacheDir").toString(), m_root);
    // Compares names and contents, so a half-finished move that added or overwrote anything in the
    // target is found.
    QCOMPARE(snapshotTree(target), targetBefore);
    QVERIFY(ComponentCacheService::instance()->loadComponentData("C2040"));
}

void TestExportSettingsCache::folderInTheWaySaysWhy_data()
{
    // What stands in the way of the new cache: the refusal names the folder or file and the
    // system's reason, both in the window's language, and the status says so too. %1 is the
    // new cache folder, %2 the cache in use.
    QTest::addColumn<QString>("blocked"); // below the new cache's parent: a file in the way
    // Below the cache in use: a file that cannot move (immutable), or a folder that lets nothing
    // out (read-only, which refuses an account that is not root).
    QTest::addColumn<QString>("pinned");
    QTest::addColumn<QString>("cache"); // the new cache folder, below the same parent
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    // "file" becomes a plain file, so the folder "file/cache" cannot be created below it.
    QTest::addRow("the cache folder") << "file"
                                      << ""
                                      << "file/cache"
                                      << "Unable to create cache directory: %1 (Not a directory)"
                                      << "无法创建缓存目录：%1（不是目录）";
    // The target is already a cache of ours here, and the obstacle stands where its model folder
    // belongs.
    QTest::addRow("its 3D model folder")
        << "cache/model3d"
        << ""
        << "cache"
        << "Unable to create the 3D model cache directory: %1/model3d (Not a directory)"
        << "无法创建三维模型缓存目录：%1/model3d（不是目录）";
    QTest::addRow("a part's folder in it")
        << "cache/C2040"
        << ""
        << "cache"
        << "Unable to create the cache migration directory: %1/C2040 (Not a directory)"
        << "无法创建缓存迁移目录：%1/C2040（不是目录）";
    // No trailing slash in `pinned`, so the test makes this one file immutable. The expected text
    // uses %2, since the file named is still in the old cache.
    QTest::addRow("a part's file that cannot move")
        << ""
        << "C2040/component.json"
        << "cache"
        << "Unable to migrate cache file: %2/C2040/component.json (Operation not permitted)"
        << "无法迁移缓存文件：%2/C2040/component.json（不允许的操作）";
    // The trailing slash tells the test to take write permission from the folder instead of making
    // a file immutable. Renaming a file out of a folder needs write permission on that folder.
    QTest::addRow("a part's folder without write permission")
        << ""
        << "C2040/"
        << "cache"
        << "Unable to migrate cache file: %2/C2040/cad_data.json (Permission denied)"
        << "无法迁移缓存文件：%2/C2040/cad_data.json（权限不够）";
}

void TestExportSettingsCache::folderInTheWaySaysWhy()
{
    QFETCH(QString, blocked);
    QFETCH(QString, pinned);
    QFETCH(QString, cache);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QVERIFY(cacheSavedComponent(ComponentCacheService::instance(), "C2040"));
    const QString parent = CacheSafety::normalizePath(makeSandbox("blocked"));
    // For "file/cache" the folder is not made beforehand, because its parent will be a plain file.
    // For "cache/model3d" makeOwnedRoot() is called with false, and the blocking file is then
    // written at that path.
    const QString target = parent + "/" + cache;
    // A cache of ours, but for the file in it.
    if (cache != QLatin1String("file/cache"))
        QVERIFY(makeOwnedRoot(target, blocked != QLatin1String("cache/model3d")));
    if (!blocked.isEmpty())
        QVERIFY(writeBytes(parent + "/" + blocked, "in the way"));
    std::unique_ptr<ImmutableFile> immutable;
    const QString lockedFolder = pinned.endsWith('/') ? m_root + "/" + pinned : QString();
    // Set up before the permission is taken away and run on every way out, since QCOMPARE, QVERIFY
    // and QSKIP all return early on failure or skip. A folder left read-only would keep its files
    // from being deleted afterwards.
    const auto unlock = qScopeGuard([&] {
        if (!lockedFolder.isEmpty())
            QFile::setPermissions(lockedFolder,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (!lockedFolder.isEmpty()) {
        // Root is not held back by permission bits, so the move would succeed and the expected
        // refusal would never come.
        if (::geteuid() == 0)
            QSKIP("Folder permissions refuse nothing to root");
        QVERIFY(QFile::setPermissions(lockedFolder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (!pinned.isEmpty()) {
        // Held by the outer pointer so that the file stays pinned through both language rounds and
        // not just to the end of this block.
        immutable = std::make_unique<ImmutableFile>(m_root + "/" + pinned);
        if (!immutable->ok())
            QSKIP("Files cannot be made immutable here");
    }
    // Taken once the obstacles are in place, so they belong to the state that must be kept.
    const QMap<QString, QByteArray> before = snapshotTree(parent);
    const QMap<QString, QByteArray> cacheBefore = snapshotTree(m_root);

    for (const QString &language : kLanguages) {
        LanguageManager::instance()->setLanguage(language, true);
        const bool inEnglish = language == QLatin1String("en");
        // Filled in with replace() instead of arg(), which fills the lowest marker present. In a
        // text with only %2, a first arg(target) would put the target where the old cache belongs.
        const QString reason = QString(inEnglish ? english : chinese)
                                   .replace(QLatin1String("%1"), target)
                                   .replace(QLatin1String("%2"), m_root);
        ExportSettingsViewModel settings(nullptr);
        QSignalSpy rejected(&settings, &ExportSettingsViewModel::cacheDirChangeRejected);
        settings.setCacheDir(target);
        QCOMPARE(rejected.size(), 1);
        const QString shown = rejected.first().at(1).toString();
        QCOMPARE(shown, reason);
        QVERIFY2(inOneLanguage(shown, inEnglish), qPrintable(shown));
        QVERIFY2(inOneLanguage(settings.status(), inEnglish), qPrintable(settings.status()));
        // The status may put words of its own before the reason, so only its end is compared. The
        // language check above still covers the whole status.
        QVERIFY2(settings.status().endsWith(reason), qPrintable(settings.status()));
        QCOMPARE(settings.cacheDir(), m_root);
        QCOMPARE(ComponentCacheService::instance()->cacheDirectory(), m_root);
    }
    // Lets go of the pinned file before the last comparisons; nothing happens in the rows that
    // pinned none.
    immutable.reset();
    // A failed move may leave empty folders in the target, but no added, missing or altered file.
    // The cache in use is held to more: its snapshot must match in full.
    QCOMPARE(withoutEmptyFolders(snapshotTree(parent)), withoutEmptyFolders(before));
    QCOMPARE(snapshotTree(m_root), cacheBefore);
    QCOMPARE(readJson(m_configPath).value("cacheDir").toString(), m_root);
}

void TestExportSettingsCache::maintenanceWarningFromAnyThreadReachesTheStatus()
{
    ExportSettingsViewModel settings(nullptr);
    QSignalSpy status(&settings, &ExportSettingsViewModel::statusChanged);
    // The cache warns from the thread that ran the maintenance, here a worker of the pool: a
    // text of its own in the window's language, any other as it came.
    for (const QString &text :
         {QStringLiteral("缓存根目录没有有效所有权标记"), QStringLiteral("no trash here")}) {
        // The text is captured by value, because the worker runs it on its own time and may not
        // rely on the loop variable.
        QThreadPool::globalInstance()->start(
            [text] { emit ComponentCacheService::instance()->cacheMaintenanceWarning(text); });
        // A signal that crosses threads through the event queue is delivered only while this
        // thread's event loop runs, and wait() runs it. It returns false after 10 seconds without
        // a status change.
        QVERIFY(status.wait(10000));
        QCOMPARE(settings.status(), cacheMaintenanceText(text));
    }
    // One status change for each warning: a doubled connection would give more than two.
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.isEmpty() ? QString() : settings.status(), QStringLiteral("no trash here"));
    // Pins the expected English down. The loop above only compares the status with the same
    // function and would accept a wrong translation.
    QCOMPARE(cacheMaintenanceText(QStringLiteral("缓存根目录没有有效所有权标记")),
             QStringLiteral("Cache root has no valid ownership marker"));
}

void TestExportSettingsCache::clearingSaysWhyAnEntryStays()
{
    // A file where the user's trash must be a folder (refused for root as well): every entry
    // stays, and the status says which and why in the window's language.
    ComponentCacheService *cache = ComponentCacheService::instance();
    QVERIFY(cacheSavedComponent(cache, "C2040"));
    // Read before clearing, because the last path in this list is needed for the expected status.
    const QStringList files = CacheSafety::ownedComponentFiles(m_root, m_root + "/C2040");
    QVERIFY(!files.isEmpty());
    // Stays in force until the end of the test, so both language rounds meet the same obstacle.
    BlockedTrash blocked;
    QVERIFY(blocked.ok());
    const QMap<QString, QByteArray> before = snapshotTree(m_root);

    for (const QString &language : kLanguages) {
        LanguageManager::instance()->setLanguage(language, true);
        const bool inEnglish = language == QLatin1String("en");
        // Created before the clearing starts, since it can only show warnings sent while it
        // exists.
        ExportSettingsViewModel settings(nullptr);
        cache->clearAllCache();
        // The last entry's warning is the one left in the status.
        const QString expected =
            inEnglish
                ? QStringLiteral("Unable to move the cache entry to the system trash: %1 "
                                 "(Not a directory)")
                      .arg(files.last())
                : QStringLiteral("无法将缓存条目移入系统回收站：%1（不是目录）").arg(files.last());
        QCOMPARE(settings.status(), expected);
        QVERIFY2(inOneLanguage(settings.status(), inEnglish), qPrintable(settings.status()));
        cache->clearInvalidateAll();
    }
    // Entries that could not go to the trash must not be deleted some other way: after two
    // attempts the cache is still complete.
    QCOMPARE(snapshotTree(m_root), before);
}

void TestExportSettingsCache::errorTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    const QString detail = QStringLiteral("/data/cache/C2040/component.json");
    // Each known reason becomes a row. With a %1, the detail is put into both languages:
    // "无法迁移缓存文件：%1" gives the text with "/data/cache/C2040/component.json" at its end, and that is
    // also the expected Chinese.
    for (const auto &reason : kReasons) {
        // Left out because it is the fallback for texts that are not recognised; the rows at the
        // end cover it.
        if (reason.first == QLatin1String("缓存目录切换失败，请检查日志获取详细原因。"))
            continue;
        const bool takesDetail = reason.first.contains(QLatin1String("%1"));
        const QString text =
            takesDetail ? QString(reason.first).replace(QLatin1String("%1"), detail) : reason.first;
        const QString english = takesDetail
                                    ? QString(reason.second).replace(QLatin1String("%1"), detail)
                                    : reason.second;
        QTest::addRow("%s", qPrintable(reason.second)) << text << english << text;
    }
    const QString general = QStringLiteral("缓存目录切换失败，请检查日志获取详细原因。");
    const QString generalEnglish = englishOf(general);
    // This reason is shown without its detail in both languages, unlike the reasons that carry a
    // %1.
    QTest::addRow("root marker: the detail is dropped")
        << QStringLiteral("缓存根目录没有有效所有权标记：%1").arg(detail)
        << QStringLiteral("Cache root has no valid ownership marker")
        << QStringLiteral("缓存根目录没有有效所有权标记");
    // The %1 and %2 belong to the path. They must come through untouched, so the detail may not be
    // used as a pattern for further filling in.
    QTest::addRow("detail with a placeholder stays as it is")
        << QStringLiteral("无法迁移缓存文件：/data/%1 %2")
        << QStringLiteral("Unable to migrate cache file: /data/%1 %2")
        << QStringLiteral("无法迁移缓存文件：/data/%1 %2");
    // The system's reason after the detail: said in the window's language, an unknown one as it
    // came; a detail of its own in parentheses stays as it is.
    QTest::addRow("system reason")
        << QStringLiteral("无法创建缓存目录：/data/cache (old) (Not a directory)")
        << QStringLiteral("Unable to create cache directory: /data/cache (old) (Not a directory)")
        << QStringLiteral("无法创建缓存目录：/data/cache (old)（不是目录）");
    // The unknown reason keeps its words, but in Chinese its parentheses still become full-width
    // and the blank before them goes.
    QTest::addRow("unknown system reason")
        << QStringLiteral("无法写入缓存所有权标记：/data/cache/.corvane-cache.json (Odd failure)")
        << QStringLiteral("Unable to write the cache ownership marker: "
                          "/data/cache/.corvane-cache.json (Odd failure)")
        << QStringLiteral("无法写入缓存所有权标记：/data/cache/.corvane-cache.json（Odd failure）");
    // This reason never carries a system reason, so the parentheses count as part of the detail.
    // They stay half-width and untranslated in Chinese, even though the words are a known system
    // reason.
    QTest::addRow("no system reason in a text without one")
        << QStringLiteral("缓存迁移目标包含未托管目录：/data/cache (Not a directory)")
        << QStringLiteral("The cache migration target contains an unmanaged directory: "
                          "/data/cache (Not a directory)")
        << QStringLiteral("缓存迁移目标包含未托管目录：/data/cache (Not a directory)");
    QTest::addRow("a file that cannot move, and why")
        << QStringLiteral("无法迁移缓存文件：%1 (Invalid cross-device link)").arg(detail)
        << QStringLiteral("Unable to migrate cache file: %1 (Invalid cross-device link)")
               .arg(detail)
        << QStringLiteral("无法迁移缓存文件：%1（无效的跨设备链接）").arg(detail);
    QTest::addRow("an entry that stays out of the trash, and why")
        << QStringLiteral("无法将缓存条目移入系统回收站：%1 (Permission denied)").arg(detail)
        << QStringLiteral("Unable to move the cache entry to the system trash: %1 (Permission "
                          "denied)")
               .arg(detail)
        << QStringLiteral("无法将缓存条目移入系统回收站：%1（权限不够）").arg(detail);
    QTest::addRow("legacy metadata that cannot be read, and why")
        << QStringLiteral("无法读取旧缓存元数据：%1 (No such file or directory)").arg(detail)
        << QStringLiteral("Unable to read legacy cache metadata: %1 (No such file or directory)")
               .arg(detail)
        << QStringLiteral("无法读取旧缓存元数据：%1（没有那个文件或目录）").arg(detail);
    QTest::addRow("legacy metadata that cannot be upgraded, and why")
        << QStringLiteral("无法升级旧缓存元数据：%1 (No space left on device)").arg(detail)
        << QStringLiteral("Unable to upgrade legacy cache metadata: %1 (No space left on device)")
               .arg(detail)
        << QStringLiteral("无法升级旧缓存元数据：%1（设备上没有空间）").arg(detail);
    // The fixed part alone is still recognised, so an empty detail does not lead to the general
    // text.
    QTest::addRow("empty detail") << QStringLiteral("无法迁移缓存文件：")
                                  << QStringLiteral("Unable to migrate cache file: ")
                                  << QStringLiteral("无法迁移缓存文件：");
    // A reason without a detail must match as a whole: the added "！" is enough to make it unknown.
    QTest::addRow("whole text with more after it")
        << QStringLiteral("缓存目录不能为空！") << generalEnglish << general;
    // The fixed part counts only at the start of a text, so a known reason after other words gets
    // the general text.
    QTest::addRow("prefix in the middle")
        << QStringLiteral("错误：无法迁移缓存文件：%1").arg(detail) << generalEnglish << general;
    QTest::addRow("unknown") << QStringLiteral("Permission denied") << generalEnglish << general;
    QTest::addRow("empty") << QString() << generalEnglish << general;
}

// The same text goes through twice with the language switched in between, so the result must
// depend on the language at the time of the call and not on one kept from before.
void TestExportSettingsCache::errorTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    LanguageManager::instance()->setLanguage(QStringLiteral("en"), true);
    QCOMPARE(cacheDirectoryErrorText(text), english);
    LanguageManager::instance()->setLanguage(QStringLiteral("zh_CN"), true);
    QCOMPARE(cacheDirectoryErrorText(text), chinese);
}

// Values outside 1 to 1048576 go to the nearer end: -20 and 0 become 1, and 2000000 becomes
// 1048576. The last two rows check that the upper limit itself and a value inside the range are
// kept.
void TestExportSettingsCache::diskLimitIsClamped_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("stored");
    QTest::addRow("0") << 0 << 1;
    QTest::addRow("negative") << -20 << 1;
    QTest::addRow("1") << 1 << 1;
    QTest::addRow("2000000") << 2000000 << 1048576;
    QTest::addRow("1 TiB") << 1048576 << 1048576;
    QTest::addRow("300") << 300 << 300;
}

void TestExportSettingsCache::diskLimitIsClamped()
{
    QFETCH(int, requested);
    QFETCH(int, stored);
    ExportSettingsViewModel settings(nullptr);
    // The starting value differs from every stored value in the rows, so each row must give
    // exactly one change signal below.
    QCOMPARE(settings.diskCacheLimitMB(), 5120);
    QCOMPARE(settings.property("maxDiskCacheLimitMB").toInt(), 1048576);
    QSignalSpy changed(&settings, &ExportSettingsViewModel::diskCacheLimitMBChanged);

    settings.setDiskCacheLimitMB(requested);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(settings.diskCacheLimitMB(), stored);
    // The clamped value, not the requested one, has to reach the saved configuration and the cache
    // service as well. Otherwise the field would show a limit that is not the one in force.
    QCOMPARE(readJson(m_configPath).value("diskCacheLimitMB").toInt(), stored);
    QCOMPARE(ComponentCacheService::instance()->diskCacheLimit(), stored);

    // Setting the value already in force must not signal again, so the count stays at 1.
    settings.setDiskCacheLimitMB(stored);
    QCOMPARE(changed.size(), 1);
}

// Reads the project's translation catalogues themselves, so a text that is absent or unfinished is
// found even if no other test shows it.
void TestExportSettingsCache::catalogueTextsAreFinished()
{
    const Test::TranslationCatalogue englishCatalogue = Test::readProjectCatalogue("en");
    const Test::TranslationCatalogue chineseCatalogue = Test::readProjectCatalogue("zh_CN");
    QVERIFY2(englishCatalogue.error.isEmpty(), qPrintable(englishCatalogue.error));
    QVERIFY2(chineseCatalogue.error.isEmpty(), qPrintable(chineseCatalogue.error));
    const auto english = englishCatalogue.context(QStringLiteral("CacheDirectoryErrors"));
    const auto chinese = chineseCatalogue.context(QStringLiteral("CacheDirectoryErrors"));
    // Both catalogues must hold the same source texts, so one added to a single language fails
    // here.
    QCOMPARE(english.keys(), chinese.keys());
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        QVERIFY2(it->finished, qPrintable(it.key()));
        const Test::CatalogueMessage own = chinese.value(it.key());
        QVERIFY2(own.finished, qPrintable(it.key()));
        // The source texts are already Chinese, so the Chinese catalogue has to give each one back
        // unchanged.
        QCOMPARE(own.translation, it.key());
    }
    // Ties kReasons to the catalogue: a reason added or reworded there needs the same source text
    // and English in the catalogue, or this loop fails and names the text.
    for (const auto &reason : kReasons) {
        QVERIFY2(english.contains(reason.first), qPrintable(reason.first));
        QCOMPARE(english.value(reason.first).translation, reason.second);
    }
}

// The class with Q_OBJECT is defined in this source file, so its moc output is included below,
// after the full class definition it depends on.
CORVANE_TEST_MAIN(TestExportSettingsCache)
#include "tst_ExportSettingsCache.moc"
