/*
 * Checks how the export settings view model reads, adjusts, stores and announces its values, and
 * how it drives an export run. The view model, the configuration service and the component cache
 * share state through singletons, so init() gives each data row a fresh folder, cache root and
 * configuration file before a view model is made. Tests then change properties or the selected
 * target and compare three views of the result: signals counted by spies, values read back, and
 * the JSON on disk. The run tests use a real ParallelExportService fed from the cache, and wait in
 * the event loop until it reports an end. Order matters throughout: the configuration must be
 * loaded before the view model is built, and spies attached before the action they count.
 */
#include "core/config/ConfigService.h"
#include "main/GraphicalStartup.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/ParallelExportService.h"
#include "utils/FileUtils.h"
#include "viewmodels/ExportSettingsViewModel.h"
#include "viewmodels/ExportTargetModel.h"

#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Cleared in both init() and cleanup(), so neither the shell that runs the tests nor an earlier
// row decides the debug mode.
const char kDebugVariable[] = "CORVANE_DEBUG_MODE";
// Put in place of the configuration file to detect writes: a save by the service replaces it, so
// finding it unchanged proves that nothing was stored.
const QJsonObject kMarker{{"marker", true}};

// A file that can't be opened, or whose content is not a JSON object, gives an empty object
// instead of an error. Callers that must tell "no file" from "key absent" check isEmpty() as well.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Corvane");
}

// The notify signal of a property, for QSignalSpy.
QByteArray notifySignalOf(const QObject &object, const char *property)
{
    const QMetaObject *meta = object.metaObject();
    const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property));
    // QSignalSpy's string form expects what the SIGNAL() macro yields, which is the signature with
    // a leading "2". A property without a notify signal leaves just "2", and the spy is then
    // invalid, which the caller checks.
    return QByteArray("2") + metaProperty.notifySignal().methodSignature();
}

// Every status text the view model shows, in order.
struct StatusLog
{
    // The connection keeps the address of this log, so a log must not be copied or moved, and the
    // status must not change once it is gone. Texts set before the log was made, such as the
    // initial "Ready", are not in it.
    explicit StatusLog(ExportSettingsViewModel &settings)
    {
        QObject::connect(&settings, &ExportSettingsViewModel::statusChanged, &settings,
                         [this, &settings] { texts << settings.status(); });
    }
    // Whether `expected` appear in this order (other texts may lie between them).
    bool containsInOrder(const QStringList &expected) const
    {
        // The search for each text begins behind the last match. With texts A, B, C and expected
        // A, C, the position goes 0, 1, 3 and the answer is true; with expected C, A it is 3 after
        // C, nothing follows, and the answer is false.
        qsizetype at = 0;
        for (const QString &text : expected) {
            at = texts.indexOf(text, at);
            if (at < 0)
                return false;
            // Steps past the match, so one recorded text can't satisfy two equal expected ones.
            ++at;
        }
        return true;
    }
    QStringList texts;
};

} // namespace

// Qt Test calls the private slots in declaration order, with init() and cleanup() around every
// data row. A _data slot runs once before the first init() of its test, so it must not rely on the
// members init() sets.
class TestExportSettingsViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsFromTheConfiguration();
    void settingIsWrittenAndAnnouncedOnce_data();
    void settingIsWrittenAndAnnouncedOnce();
    void adjustedValueEqualToTheCurrentOneChangesNothing();
    void targetRules_data();
    void targetRules();
    void debugModeFollowsTheEnvironment_data();
    void debugModeFollowsTheEnvironment();
    void resolvesOutputPath_data();
    void resolvesOutputPath();
    void exportOptionsFollowTheTarget_data();
    void exportOptionsFollowTheTarget();
    void ownExportReachesTheServiceWithItsOptions();
    void startsTheExportAfterEveryPreload();
    void ownStartRefusals();
    void cancelEndsTheOwnRun();
    void opensTheFolderTheExportsGoTo_data();
    void opensTheFolderTheExportsGoTo();
    void resetWritesTheFirstStartValuesOnce();

private:
    // Loads the configuration from a fresh file holding `settings` (the defaults when empty).
    void loadConfig(const QJsonObject &settings = QJsonObject());

    // Replaced by init(), which deletes the folder of the row before; the last one goes with the
    // test object.
    std::unique_ptr<QTemporaryDir> m_temp;
    // Written both by the configuration service and directly by tests that plant their own
    // content.
    QString m_configPath;
    // Held in normalized form, because the tests compare it as plain text with the folder that the
    // view model and the cache report.
    QString m_cacheRoot;
};

void TestExportSettingsViewModel::initTestCase()
{
    // The target tests load their list of targets from this resource. Checking it once up front
    // gives one clear failure instead of many wrong targets later.
    QVERIFY(QFile::exists(exportPluginsResource));
}

void TestExportSettingsViewModel::init()
{
    qunsetenv(kDebugVariable);
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_configPath = m_temp->filePath("config.json");
    // Must be set before loadConfig(), which writes it into the configuration as the cache folder.
    m_cacheRoot = CacheSafety::normalizePath(makeSandbox("cache"));
    QString error;
    QVERIFY2(ComponentCacheService::instance()->setCacheDirectory(m_cacheRoot, false, &error),
             qPrintable(error));
    loadConfig();
}

void TestExportSettingsViewModel::cleanup()
{
    qunsetenv(kDebugVariable);
    // The service outlives the test, and a row may have switched its debug mode on, so it is
    // switched off for the next one.
    ConfigService::instance()->setDebugMode(false, true);
}

void TestExportSettingsViewModel::loadConfig(const QJsonObject &settings)
{
    QJsonObject stored = settings;
    // Unless a test brings its own folder, the configuration names the one the cache already uses,
    // so that the two agree from the start.
    if (!stored.contains("cacheDir"))
        stored.insert("cacheDir", m_cacheRoot);
    QVERIFY(writeJson(m_configPath, stored));
    // Reset before loading, so that a key missing from the new file reads as its default and not
    // as what an earlier load left in the shared service.
    ConfigService::instance()->resetToDefaults();
    QVERIFY(ConfigService::instance()->load(m_configPath));
}

void TestExportSettingsViewModel::startsFromTheConfiguration()
{
    // Several stored values are out of range or unusable on purpose: mode 7, limit 0, a relative
    // cache folder and a library name with a slash and a colon. They must be corrected on reading,
    // while the relative output path is kept as it is.
    loadConfig({{"outputPath", "relative/out"},
                {"libName", "my/lib:1"},
                {"exportSymbol", false},
                {"exportModel3DFormat", 2},
                {"exportModel3DPathMode", 1},
                {"exportDatasheet", true},
                {"weakNetworkSupport", true},
                {"exportMode", 7},
                {"cacheDir", "not/absolute"},
                {"diskCacheLimitMB", 0}});
    // Without an export service the settings still work in full; only starting an export needs
    // one.
    ExportSettingsViewModel settings(nullptr);
    QCOMPARE(settings.outputPath(), QStringLiteral("relative/out"));
    QCOMPARE(settings.libName(), QStringLiteral("my_lib_1"));
    QVERIFY(!settings.exportSymbol());
    // The footprint, 3D model and preview keys are not in the file, so these are defaults: the
    // first two on, previews off.
    QVERIFY(settings.exportFootprint());
    QVERIFY(settings.exportModel3D());
    QCOMPARE(settings.exportModel3DFormat(), 2);
    QCOMPARE(settings.exportModel3DPathMode(), 1);
    QVERIFY(!settings.exportPreviewImages());
    QVERIFY(settings.exportDatasheet());
    QVERIFY(settings.weakNetworkSupport());
    // A stored mode outside 0 to 2 goes to the nearest end: 7 becomes 2, and -3 below becomes 0.
    // The setter differs, since it turns 3 into 0.
    QCOMPARE(settings.exportMode(), 2);
    // A configured folder the cache refuses gives the folder the cache uses.
    QCOMPARE(settings.cacheDir(), m_cacheRoot);
    QCOMPARE(settings.diskCacheLimitMB(), 1);
    QVERIFY(!settings.debugMode());
    QVERIFY(!settings.requiresFullReplacement());
    QCOMPARE(settings.status(), QStringLiteral("Ready"));
    QVERIFY(!settings.isExporting());

    loadConfig({{"exportMode", -3}});
    // A new view model is needed to see the second load, as the values are taken over when it is
    // built.
    ExportSettingsViewModel defaults(nullptr);
    QCOMPARE(defaults.exportMode(), 0);
    QCOMPARE(defaults.libName(), QStringLiteral("easyeda_convertlib"));
    QCOMPARE(defaults.outputPath(),
             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QCOMPARE(defaults.exportModel3DFormat(), 3);
    QCOMPARE(defaults.diskCacheLimitMB(), 5120);
}

void TestExportSettingsViewModel::settingIsWrittenAndAnnouncedOnce_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    // "written": the key holds the value; "not stored": the file is not written at all;
    // "run only": the file is written, without the key.
    QTest::addColumn<QString>("storage");

    // Builds the row name from property and value, so two rows of one property stay distinct. The
    // expected value is what the property must read afterwards and, for "written" rows, also what
    // the file must hold.
    const auto add = [](const char *name, const QVariant &value, const QVariant &expected,
                        const char *storage = "written") {
        QTest::addRow("%s = %s", name, qPrintable(value.toString()))
            << QString::fromLatin1(name) << value << expected << QString::fromLatin1(storage);
    };
    // The output path is stored exactly as typed, blanks and trailing slash included; cleaning
    // happens when the path is resolved.
    add("outputPath", QStringLiteral(" /data/out/ "), QStringLiteral(" /data/out/ "));
    // Each character not allowed in a file name becomes one underscore: the colon gives the first,
    // the asterisk and question mark the last two.
    add("libName", QStringLiteral("my:lib*?"), QStringLiteral("my_lib__"));
    // Windows reserves COM1 as a device name in any letter case, so the name gets a suffix.
    add("libName", QStringLiteral("com1"), QStringLiteral("com1_safe"));
    // Blanks and a zero-width space leave nothing visible, and an empty name is replaced by a
    // fixed one.
    add("libName", QStringLiteral(" \u200B "), QStringLiteral("unnamed_component"));
    // The characters the command line refuses in a library name are dropped from the field's.
    add("libName", QStringLiteral("lib\u202Egpj.exe"), QStringLiteral("libgpj.exe"));
    // Only the control characters themselves go. The "31m" after U+009B is ordinary text and
    // stays.
    add("libName", QStringLiteral("a\u009B31mb\u2066"), QStringLiteral("a31mb"));
    add("libName", QStringLiteral("a\u2028b\u2029c\u061Cd\u007Fe"), QStringLiteral("abcde"));
    // U+E0001 lies beyond 16 bits, so QString holds it as a surrogate pair; dropping it requires
    // looking at whole code points, not at single QChars.
    add("libName", QStringLiteral("\uFEFFlib\u200B1\U000E0001"), QStringLiteral("lib1"));
    add("exportSymbol", false, false);
    add("exportFootprint", false, false);
    add("exportModel3D", false, false);
    add("exportModel3DFormat", 1, 1);
    // With no target attached the format is taken over unchanged, unlike the modes, which are
    // brought into range.
    add("exportModel3DFormat", 12, 12);
    add("exportModel3DPathMode", 1, 1);
    add("exportPreviewImages", true, true);
    add("exportDatasheet", true, true);
    add("overwriteExistingFiles", true, true);
    add("weakNetworkSupport", true, true);
    add("exportMode", 1, 1);
    add("exportMode", 2, 2);
    // The limit is held between 1 and 1048576 MB, so 0 rises to the lower bound and 2000000 falls
    // to the upper.
    add("diskCacheLimitMB", 0, 1);
    add("diskCacheLimitMB", 2000000, 1048576);
    add("debugMode", true, true, "run only");
    // The descriptions and keywords live in the view model alone: they are announced like the
    // others but must leave the file untouched.
    add("exportSymbolDescription", false, false, "not stored");
    add("exportFootprintDescription", false, false, "not stored");
    add("symbolLibraryDescription", QStringLiteral("Symbols"), QStringLiteral("Symbols"),
        "not stored");
    add("footprintLibraryDescription", QStringLiteral("Footprints"), QStringLiteral("Footprints"),
        "not stored");
    add("footprintLibraryKeywords", QStringLiteral("smd, 0603"), QStringLiteral("smd, 0603"),
        "not stored");
}

void TestExportSettingsViewModel::settingIsWrittenAndAnnouncedOnce()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QFETCH(QString, storage);
    const QByteArray name = property.toLatin1();
    ExportSettingsViewModel settings(nullptr);
    QSignalSpy changed(&settings, notifySignalOf(settings, name.constData()));
    QVERIFY(changed.isValid());
    // Planted after the view model has read the configuration, so it has no influence on the
    // values and serves only to reveal a write.
    QVERIFY(writeJson(m_configPath, kMarker));

    // Written the way a QML binding writes it.
    QVERIFY(settings.setProperty(name.constData(), value));
    // Exactly one signal, also for a value that is adjusted on the way in: the raw value must
    // never be announced first.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(settings.property(name.constData()), expected);
    const QJsonObject written = readJson(m_configPath);
    if (storage == QLatin1String("written")) {
        // QVariant compares numbers by value, so an integer from JSON equals the int in the row
        // although the stored types may differ.
        QCOMPARE(written.value(property).toVariant(), expected);
    } else if (storage == QLatin1String("run only")) {
        // The save must have happened, hence neither empty nor the marker, yet the key is left out
        // and the service alone carries the new mode.
        QVERIFY(!written.isEmpty() && written != kMarker);
        QVERIFY(!written.contains(property));
        QCOMPARE(ConfigService::instance()->getDebugMode(), expected.toBool());
    } else {
        QCOMPARE(written, kMarker);
    }

    // The same value again: no signal, no write.
    QVERIFY(writeJson(m_configPath, kMarker));
    // For adjusted rows this tests that the comparison comes after the adjustment: limit 0 becomes
    // 1 again, equals the current 1, and so nothing happens.
    QVERIFY(settings.setProperty(name.constData(), value));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(readJson(m_configPath), kMarker);
}

void TestExportSettingsViewModel::adjustedValueEqualToTheCurrentOneChangesNothing()
{
    ExportSettingsViewModel settings(nullptr);
    QSignalSpy mode(&settings, &ExportSettingsViewModel::exportModeChanged);
    QSignalSpy pathMode(&settings, &ExportSettingsViewModel::exportModel3DPathModeChanged);
    QSignalSpy libName(&settings, &ExportSettingsViewModel::libNameChanged);
    QVERIFY(writeJson(m_configPath, kMarker));
    settings.setExportModel3DPathMode(5); // becomes 0, the current value
    settings.setExportMode(-1);           // becomes 0
    settings.setExportMode(3);            // becomes 0
    settings.setLibName(QStringLiteral(" easyeda_convertlib\t"));
    // Counts can't be negative, so a sum of zero means that none of the three signals came.
    QCOMPARE(mode.size() + pathMode.size() + libName.size(), 0);
    QCOMPARE(readJson(m_configPath), kMarker);

    settings.setExportModel3DPathMode(1);
    // Here the adjusted value differs from the current one: -4 becomes 0 while 1 is set, so this
    // call signals too and the count is two.
    settings.setExportModel3DPathMode(-4);
    QCOMPARE(pathMode.size(), 2);
    QCOMPARE(settings.exportModel3DPathMode(), 0);
}

void TestExportSettingsViewModel::targetRules_data()
{
    // The target is a row of the target model: 0 KiCad, 1 Altium, 2 Horizon EDA, 3 LibrePCB.
    // Formats are 1 for VRML, 2 for STEP and 3 for both; modes are 0 append, 1 update and 2
    // overwrite. The expected columns give what the view model shows, not what is stored.
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expectedFormat");
    QTest::addColumn<int>("expectedMode");
    QTest::addColumn<bool>("fullReplacement");
    // Altium takes no part into an existing SchLib or PcbLib: it offers the overwrite mode only.
    QTest::addRow("Altium, both formats") << 1 << 3 << 0 << 2 << 2 << true;
    QTest::addRow("Altium, VRML") << 1 << 1 << 1 << 2 << 2 << true;
    QTest::addRow("Altium, STEP") << 1 << 2 << 2 << 2 << 2 << true;
    // This target limits only the format: 3 falls to 2, while update mode stays and no full
    // replacement is asked for.
    QTest::addRow("Horizon EDA, both formats") << 2 << 3 << 1 << 2 << 1 << false;
    QTest::addRow("LibrePCB, append") << 3 << 3 << 0 << 2 << 2 << true;
    QTest::addRow("LibrePCB, update") << 3 << 2 << 1 << 2 << 2 << true;
    QTest::addRow("LibrePCB, overwrite") << 3 << 2 << 2 << 2 << 2 << true;
    QTest::addRow("KiCad") << 0 << 3 << 1 << 3 << 1 << false;
}

void TestExportSettingsViewModel::targetRules()
{
    QFETCH(int, target);
    QFETCH(int, format);
    QFETCH(int, mode);
    QFETCH(int, expectedFormat);
    QFETCH(int, expectedMode);
    QFETCH(bool, fullReplacement);
    loadConfig({{"exportModel3DFormat", format}, {"exportMode", mode}});
    ExportTargetModel targets;
    targets.loadPlugins(exportPluginsResource);
    ExportSettingsViewModel settings(nullptr);
    QSignalSpy full(&settings, &ExportSettingsViewModel::requiresFullReplacementChanged);
    settings.setExportTargetModel(&targets); // KiCad: nothing to change
    // Attaching the model announces the flag once, even though it stays false for the first
    // target.
    QCOMPARE(full.size(), 1);
    QCOMPARE(settings.exportModel3DFormat(), format);
    QCOMPARE(settings.exportMode(), mode);

    QFile configFile(m_configPath);
    QVERIFY(configFile.open(QIODevice::ReadOnly));
    // Kept as raw bytes, so that at the end a changed layout or an added key would show as well as
    // a changed value.
    const QByteArray storedBefore = configFile.readAll();
    configFile.close();

    QSignalSpy formatChanged(&settings, &ExportSettingsViewModel::exportModel3DFormatChanged);
    QSignalSpy modeChanged(&settings, &ExportSettingsViewModel::exportModeChanged);
    QSignalSpy symbolChanged(&settings, &ExportSettingsViewModel::exportSymbolChanged);
    QSignalSpy footprintChanged(&settings, &ExportSettingsViewModel::exportFootprintChanged);
    targets.setCurrentIndex(target);
    QCOMPARE(settings.exportModel3DFormat(), expectedFormat);
    QCOMPARE(settings.exportMode(), expectedMode);
    QCOMPARE(settings.requiresFullReplacement(), fullReplacement);
    // A signal is due only if the value shown changes. For STEP with overwrite on Altium, 2 and 2
    // stay 2 and 2, so neither signal comes.
    QCOMPARE(formatChanged.size(), format == expectedFormat ? 0 : 1);
    QCOMPARE(modeChanged.size(), mode == expectedMode ? 0 : 1);
    QCOMPARE(symbolChanged.size() + footprintChanged.size(), 0);
    // This signal follows the change of target, not of the flag: Horizon EDA keeps it false and
    // still adds one. Selecting target 0 again is no change, so the count stays at 1.
    QCOMPARE(full.size(), target == 0 ? 1 : 2);
    // What the target offers is not what the user chose: the stored choices stay.
    QCOMPARE(settings.buildExportOptions().exportModel3DFormat, expectedFormat);
    const QJsonObject stored = readJson(m_configPath);
    QCOMPARE(stored.value("exportModel3DFormat").toInt(), format);
    QCOMPARE(stored.value("exportMode").toInt(), mode);

    if (fullReplacement) {
        // An expected message that does not appear fails the test, so this also proves that the
        // refused mode is reported.
        QTest::ignoreMessage(QtWarningMsg,
                             "The selected target only supports full replacement export");
        settings.setExportMode(1);
        QCOMPARE(settings.exportMode(), 2);
        // A choice the target does not offer is not stored either.
        settings.setExportMode(2);
        QCOMPARE(readJson(m_configPath).value("exportMode").toInt(), mode);
    }
    if (expectedFormat != format || target != 0) {
        // The restricted targets all show format 2, and the value tried is 3 or 1, never 2. An
        // unchanged reading therefore proves that the setter refused it.
        settings.setExportModel3DFormat(format == 1 ? 3 : 1);
        QCOMPARE(settings.exportModel3DFormat(), expectedFormat);
    }

    // Back to KiCad: the user's choices come back, and the configuration was never touched.
    formatChanged.clear();
    modeChanged.clear();
    // The view model must have kept the user's choice apart from the value the target forced. For
    // "Altium, VRML" the format goes from 2 back to 1 and the mode from 2 back to 1.
    targets.setCurrentIndex(0);
    QCOMPARE(settings.exportModel3DFormat(), format);
    QCOMPARE(settings.exportMode(), mode);
    QCOMPARE(formatChanged.size(), format == expectedFormat ? 0 : 1);
    QCOMPARE(modeChanged.size(), mode == expectedMode ? 0 : 1);
    QVERIFY(!settings.requiresFullReplacement());
    QVERIFY(configFile.open(QIODevice::ReadOnly));
    QCOMPARE(configFile.readAll(), storedBefore);
    configFile.close();
    // With the restriction gone, the setter must accept a mode again that a full replacement
    // target refuses.
    settings.setExportMode(0);
    QCOMPARE(settings.exportMode(), 0);
}

void TestExportSettingsViewModel::debugModeFollowsTheEnvironment_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");
    // "yes" and "true" count in any of the spellings tried here, and so does 1. Other texts, such
    // as "on" or nothing at all, mean off but still count as a variable that is set.
    QTest::addRow("YES") << true << QByteArray("YES") << true;
    QTest::addRow("True") << true << QByteArray("True") << true;
    QTest::addRow("1") << true << QByteArray("1") << true;
    QTest::addRow("empty") << true << QByteArray() << false;
    QTest::addRow("on") << true << QByteArray("on") << false;
    QTest::addRow("not set") << false << QByteArray() << false;
}

void TestExportSettingsViewModel::debugModeFollowsTheEnvironment()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    if (set)
        qputenv(kDebugVariable, value);
    // Built after the variable is set, because the mode it starts with comes from there.
    ExportSettingsViewModel settings(nullptr);
    QCOMPARE(settings.debugMode(), expected);
    QSignalSpy changed(&settings, &ExportSettingsViewModel::debugModeChanged);
    settings.setDebugMode(!expected);
    // A variable that is set wins over the setter, whatever its value: for "on" the mode is false
    // and can't be switched to true. Only without it does the call change the mode and signal.
    QCOMPARE(changed.size(), set ? 0 : 1);
    QCOMPARE(settings.debugMode(), set ? expected : !expected);
    QVERIFY(!readJson(m_configPath).contains("debugMode"));
}

void TestExportSettingsViewModel::resolvesOutputPath_data()
{
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<QString>("libName");
    QTest::addColumn<QString>("expected");
    const QString base = documentsFolder();
    // The library name is used only when the path is empty; the other rows pass "Lib", which must
    // not appear in the result.
    QTest::addRow("empty") << QString() << "MyLibrary" << base + "/MyLibrary";
    QTest::addRow("relative") << "exports/lib"
                              << "Lib" << base + "/exports/lib";
    // The leading "./" is dropped and "a/.." cancels out, so just "b" is left below the documents
    // folder.
    QTest::addRow("relative with dots") << "./a/../b"
                                        << "Lib" << base + "/b";
    QTest::addRow("absolute") << "/data//out/./x/../lib"
                              << "Lib"
                              << "/data/out/lib";
}

void TestExportSettingsViewModel::resolvesOutputPath()
{
    QFETCH(QString, outputPath);
    QFETCH(QString, libName);
    QFETCH(QString, expected);
    // Removed first, so that its existence after the call shows whether resolving created it.
    QDir(documentsFolder()).removeRecursively();
    QCOMPARE(ExportSettingsViewModel::resolveOutputPath(outputPath, libName), expected);
    // The documents folder is made only for a path that lies in it.
    QCOMPARE(QFileInfo(documentsFolder()).isDir(), expected.startsWith(documentsFolder() + '/'));
}

void TestExportSettingsViewModel::exportOptionsFollowTheTarget_data()
{
    // The target is a position in the model, while the format is the number the options carry.
    // They need not agree: position 2 gives 10 and position 3 gives 9.
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("expectedOverwrite");
    QTest::addColumn<bool>("updateMode");
    // Update sets only the update flag. Append follows the user's overwrite setting, and replace
    // forces overwriting even with that setting off.
    QTest::addRow("KiCad, update") << 0 << 1 << false << 0 << false << true;
    QTest::addRow("KiCad, append") << 0 << 0 << false << 0 << false << false;
    QTest::addRow("KiCad, append, overwrite") << 0 << 0 << true << 0 << true << false;
    QTest::addRow("KiCad, replace") << 0 << 2 << false << 0 << true << false;
    // Altium takes no part into an existing library: the whole library is replaced.
    QTest::addRow("Altium, update") << 1 << 1 << false << 1 << true << false;
    QTest::addRow("Horizon EDA, update") << 2 << 1 << false << 10 << false << true;
    QTest::addRow("LibrePCB") << 3 << 1 << false << 9 << true << false;
}

void TestExportSettingsViewModel::exportOptionsFollowTheTarget()
{
    QFETCH(int, target);
    QFETCH(int, mode);
    QFETCH(bool, overwrite);
    QFETCH(int, format);
    QFETCH(bool, expectedOverwrite);
    QFETCH(bool, updateMode);
    loadConfig({{"exportMode", mode}, {"overwriteExistingFiles", overwrite}});
    ExportTargetModel targets;
    targets.loadPlugins(exportPluginsResource);
    // Chosen before the model is attached, so the target's rules must take effect on attaching,
    // without a change of selection to trigger them.
    targets.setCurrentIndex(target);
    ExportSettingsViewModel settings(nullptr);
    settings.setExportTargetModel(&targets);

    const ExportOptions options = settings.buildExportOptions();
    QCOMPARE(options.targetFormat, format);
    QCOMPARE(options.overwriteExistingFiles, expectedOverwrite);
    QCOMPARE(options.updateMode, updateMode);
    QVERIFY(!options.retryMode);
    // The loaded configuration names no model format, so the default 3 applies. The first target
    // keeps it, and the others reduce it to 2.
    QCOMPARE(options.exportModel3DFormat, format == 0 ? 3 : 2);
}

void TestExportSettingsViewModel::ownExportReachesTheServiceWithItsOptions()
{
    CORVANE_REQUIRE_KICAD();
    QVERIFY(cacheSavedComponent(ComponentCacheService::instance(), "C2040"));
    ParallelExportService service; // no component service: the preload reads the cache
    ExportTargetModel targets;
    targets.loadPlugins(exportPluginsResource);
    ExportSettingsViewModel settings(&service);
    settings.setExportTargetModel(&targets);
    settings.setOutputPath(QStringLiteral("exports/relative"));
    settings.setLibName(QStringLiteral("ViewModelLib"));
    settings.setExportModel3D(false);
    settings.setExportModel3DPathMode(1);
    settings.setWeakNetworkSupport(true);
    settings.setExportMode(1);
    settings.setSymbolLibraryDescription(QStringLiteral("Symbols of the test"));
    settings.setFootprintLibraryKeywords(QStringLiteral("test"));
    // Made after the setters and just before the start, so that its first text is the first one of
    // the run.
    StatusLog log(settings);
    QSignalSpy exporting(&settings, &ExportSettingsViewModel::isExportingChanged);
    QSignalSpy started(&settings, &ExportSettingsViewModel::exportStarted);

    settings.startExport({QStringLiteral("C2040")});
    // Checked before the event loop has turned: the preload already counts as part of the export.
    QVERIFY(settings.isExporting());
    QCOMPARE(log.texts.value(0), QStringLiteral("Preloading component data..."));
    QTRY_VERIFY_WITH_TIMEOUT(!settings.isExporting(), 120000);
    QVERIFY2(log.containsInOrder({"Preloading component data...", "Preloading... 1/1",
                                  "Starting export...", "Exporting...",
                                  "Export completed successfully"}),
             qPrintable(log.texts.join(" | ")));
    // One change to true and one to false: the state must not drop in between, when the preload
    // ends and the export begins.
    QCOMPARE(exporting.size(), 2);
    QCOMPARE(started.size(), 1);

    const QString output = documentsFolder() + "/exports/relative";
    // The service's own copy shows what reached it: the relative path made absolute, and mode 1
    // turned into the update flag without overwriting.
    const ExportOptions options = service.options();
    QCOMPARE(options.outputPath, output);
    QCOMPARE(options.libName, QStringLiteral("ViewModelLib"));
    QCOMPARE(options.targetFormat, 0);
    QVERIFY(options.weakNetworkSupport);
    QVERIFY(options.updateMode);
    QVERIFY(!options.overwriteExistingFiles);
    QVERIFY(!options.exportModel3D);
    QCOMPARE(options.exportModel3DPathMode, 1);
    QCOMPARE(options.symbolLibraryDescription, QStringLiteral("Symbols of the test"));
    QCOMPARE(options.footprintLibraryKeywords, QStringLiteral("test"));

    // What was written loads in KiCad.
    const QString symbols = output + "/ViewModelLib.kicad_sym";
    QVERIFY2(QFileInfo(symbols).isFile(), qPrintable(symbols));
    QTemporaryDir svg;
    QString kicadLog;
    QCOMPARE(runKicadCli({"sym", "export", "svg", symbols, "-o", svg.path()}, &kicadLog), 0);
    QCOMPARE(runKicadCli({"fp", "export", "svg", output + "/ViewModelLib.pretty", "-o", svg.path()},
                         &kicadLog),
             0);
    // Both commands draw into the same folder, so at least one picture of the symbol and one of
    // the footprint are expected.
    QVERIFY2(QDir(svg.path()).entryList({"*.svg"}, QDir::Files).size() >= 2, qPrintable(kicadLog));
    const QStringList footprints =
        QDir(output + "/ViewModelLib.pretty").entryList({"*.kicad_mod"}, QDir::Files);
    QCOMPARE(footprints.size(), 1);
}

void TestExportSettingsViewModel::startsTheExportAfterEveryPreload()
{
    QVERIFY(cacheSavedComponent(ComponentCacheService::instance(), "C2040"));
    ParallelExportService service;
    ExportSettingsViewModel settings(&service);
    StatusLog log(settings);
    QSignalSpy started(&settings, &ExportSettingsViewModel::exportStarted);
    QSignalSpy completed(&service, &ParallelExportService::completed);
    QSignalSpy failed(&service, &ParallelExportService::failed);
    QTemporaryDir output;
    ExportOptions options;
    // Given to the service directly, not through the view model. The library found in this folder
    // at the end shows that the view model started the run without putting its own options in
    // place.
    options.outputPath = output.path();
    options.libName = QStringLiteral("Lib");
    options.exportModel3D = false;
    service.setOptions(options);

    // Started elsewhere, as the progress view model starts it: the export runs as soon as the
    // view model has handled the end of the preload.
    QList<bool> busyAfterPreload;
    // Qt calls slots in the order they were connected, and the view model connected when it was
    // built. This lambda therefore runs after it and sees the service already busy with the
    // export.
    QObject::connect(&service, &ParallelExportService::preloadCompleted, &service,
                     [&] { busyAfterPreload << service.isBusy(); });
    // The second component is not in the cache and there is no component service to fetch it, so
    // it fails while the first one goes on.
    service.startPreload({QStringLiteral("C2040"), QStringLiteral("C99999999")});
    // Waits for either outcome, so that a failed run ends the wait at once and the check below
    // names it.
    QTRY_COMPARE_WITH_TIMEOUT(completed.size() + failed.size(), 1, 120000);
    QCOMPARE(started.size(), 1);
    QCOMPARE(busyAfterPreload, QList<bool>{true});
    QCOMPARE(failed.size(), 0);
    const qsizetype errors = log.texts.indexOf("Preload completed with errors: 1 failed");
    QVERIFY2(errors >= 0, qPrintable(log.texts.join(" | ")));
    QCOMPARE(log.texts.value(errors + 1), QStringLiteral("Starting export..."));
    // Only the beginning is compared after a partly failed preload; the second run, without
    // failures, compares the whole text.
    QVERIFY(log.texts.last().startsWith("Export completed"));
    QVERIFY(!settings.isExporting());
    QVERIFY(QFileInfo(output.filePath("Lib.kicad_sym")).isFile());

    // And again for the next preload; a second start of the same run is refused by the service.
    QTest::ignoreMessage(QtWarningMsg, "ParallelExportService: Export already in progress");
    // Again connected behind the view model, so this is the second start of the run and the one
    // the service turns down. The count of started exports still rises by just one.
    QObject::connect(&service, &ParallelExportService::preloadCompleted, &service,
                     [&] { service.startExport(); });
    service.startPreload({QStringLiteral("C2040")});
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 2, 120000);
    QCOMPARE(started.size(), 2);
    QCOMPARE(log.texts.last(), QStringLiteral("Export completed successfully"));
}

void TestExportSettingsViewModel::ownStartRefusals()
{
    ExportSettingsViewModel alone(nullptr);
    QTest::ignoreMessage(QtWarningMsg, "ParallelExportService is not available");
    alone.startExport({QStringLiteral("C2040")});
    QCOMPARE(alone.status(), QStringLiteral("Export service not available"));
    QVERIFY(!alone.isExporting());

    ParallelExportService service;
    ExportSettingsViewModel settings(&service);
    QSignalSpy preloads(&service, &ParallelExportService::preloadProgressChanged);
    QTest::ignoreMessage(QtWarningMsg, "No components to export");
    settings.startExport({});
    QCOMPARE(settings.status(), QStringLiteral("No components to export"));
    QVERIFY(!settings.isExporting());
    // The empty list is refused before the service hears of it, so no preload progress is
    // reported.
    QCOMPARE(preloads.size(), 0);

    // An empty output path opens nothing.
    settings.setOutputPath(QString());
    // Differs from resolveOutputPath(), which turns an empty path into a folder named after the
    // library.
    QVERIFY(!settings.openOutputFolder());
}

void TestExportSettingsViewModel::cancelEndsTheOwnRun()
{
    QVERIFY(cacheSavedComponent(ComponentCacheService::instance(), "C2040"));
    ParallelExportService service;
    ExportSettingsViewModel settings(&service);
    settings.setOutputPath(makeSandbox("cancelled"));
    settings.setExportModel3D(false);
    QSignalSpy cancelled(&service, &ParallelExportService::cancelled);
    QSignalSpy exporting(&settings, &ExportSettingsViewModel::isExportingChanged);

    settings.startExport({QStringLiteral("C2040")});
    QVERIFY(service.isBusy());
    // A second own start is refused without a word in the status.
    const QString status = settings.status();
    QTest::ignoreMessage(QtWarningMsg, "Export already in progress");
    settings.startExport({QStringLiteral("C2040")});
    QCOMPARE(settings.status(), status);

    settings.cancelExport();
    // No turn of the event loop lies between the start and these checks, so cancelling must finish
    // within the call: signal sent, service idle and status set on return.
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(!service.isBusy());
    QVERIFY(!settings.isExporting());
    // One change for the start and one for the cancel; the refused second start adds none.
    QCOMPARE(exporting.size(), 2);
    QCOMPARE(settings.status(), QStringLiteral("Export cancelled"));
}

void TestExportSettingsViewModel::opensTheFolderTheExportsGoTo_data()
{
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<QString>("folder");
    // Only the sandbox exists, not "new/lib" in it, so the test can tell whether opening the
    // folder creates it.
    const QString absolute = makeSandbox("output") + "/new/lib";
    QTest::addRow("absolute, missing") << absolute << absolute;
    QTest::addRow("relative") << "exports/open" << documentsFolder() + "/exports/open";
}

void TestExportSettingsViewModel::opensTheFolderTheExportsGoTo()
{
    QFETCH(QString, outputPath);
    QFETCH(QString, folder);
    QList<QUrl> opened;
    // Stands in for the desktop's file manager: it records the address and reports success, so no
    // window opens during the test.
    FileUtils::setFolderOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    ExportSettingsViewModel settings(nullptr);
    settings.setOutputPath(outputPath);
    const bool result = settings.openOutputFolder();
    // Taken back before the first check, because a failing check returns at once and would leave
    // FileUtils with a lambda that refers to the local list.
    FileUtils::setFolderOpener(FileUtils::FolderOpener());
    QVERIFY(result);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    QVERIFY(QFileInfo(folder).isDir());
    // Resolving serves only the opening; the setting keeps the path as the user typed it.
    QCOMPARE(settings.outputPath(), outputPath);
}

void TestExportSettingsViewModel::resetWritesTheFirstStartValuesOnce()
{
    ExportSettingsViewModel settings(nullptr);
    settings.setOutputPath(QStringLiteral("/data/out"));
    settings.setExportDatasheet(true);
    settings.setExportMode(1);
    settings.setSymbolLibraryDescription(QStringLiteral("Symbols"));
    settings.setDiskCacheLimitMB(300);
    // Attached after the setters, so they count the reset alone. The keywords were never changed,
    // yet their signal is expected too.
    QSignalSpy outputPath(&settings, &ExportSettingsViewModel::outputPathChanged);
    QSignalSpy keywords(&settings, &ExportSettingsViewModel::footprintLibraryKeywordsChanged);
    QSignalSpy limit(&settings, &ExportSettingsViewModel::diskCacheLimitMBChanged);
    QSignalSpy full(&settings, &ExportSettingsViewModel::requiresFullReplacementChanged);

    settings.resetConfig();
    // These are not the defaults of an empty configuration, which gives the desktop folder and
    // another library name.
    QCOMPARE(settings.outputPath(), QString());
    QCOMPARE(settings.libName(), QStringLiteral("MyLibrary"));
    QVERIFY(!settings.exportDatasheet());
    QCOMPARE(settings.exportMode(), 0);
    QCOMPARE(settings.symbolLibraryDescription(), QString());
    QCOMPARE(settings.cacheDir(), m_cacheRoot);
    QCOMPARE(settings.diskCacheLimitMB(), 300); // the configured limit stays
    // Every change signal, whether or not its value changed.
    QCOMPARE(outputPath.size(), 1);
    QCOMPARE(keywords.size(), 1);
    QCOMPARE(limit.size(), 1);
    // This one belongs to the target, and no target model is attached here, so the reset does not
    // send it.
    QCOMPARE(full.size(), 0);
    const QJsonObject stored = readJson(m_configPath);
    QCOMPARE(stored.value("outputPath").toString(), QString());
    QCOMPARE(stored.value("libName").toString(), QStringLiteral("MyLibrary"));
    QCOMPARE(stored.value("exportMode").toInt(), 0);
    QCOMPARE(stored.value("exportDatasheet").toBool(), false);
    QCOMPARE(stored.value("cacheDir").toString(), m_cacheRoot);
    QCOMPARE(ComponentCacheService::instance()->cacheDirectory(), m_cacheRoot);

    // A configured folder the cache refuses: the cache's folder is written back, and the
    // check's text shows in the status.
    ConfigService::instance()->setCacheDir(QStringLiteral("relative/cache"));
    settings.resetConfig();
    // The text says in Chinese that the cache folder must be an absolute path. It takes the place
    // of the usual status, while the folder in use stays the same.
    QCOMPARE(settings.status(), QStringLiteral("缓存目录必须使用绝对路径"));
    QCOMPARE(settings.cacheDir(), m_cacheRoot);
    QCOMPARE(readJson(m_configPath).value("cacheDir").toString(), m_cacheRoot);
}

// A class with Q_OBJECT defined in a source file needs moc's output included in that same file,
// after the class; without it the meta object is missing at link time.
CORVANE_TEST_MAIN(TestExportSettingsViewModel)
#include "tst_ExportSettingsViewModel.moc"
