/*
 * Tests ConfigService through real files: defaults, type fallbacks, clamps, batching, files that
 * cannot be read or written, and use from several threads. Before each test, init() deletes the
 * default config folder and makes a fresh temporary one, so a save to the wrong place shows up.
 * Results are checked by reading the JSON back from disk, not only by asking the service, with
 * expectedDefaults() as the reference. Table-driven tests reach getters and setters by key through
 * readSetting() and applySetter(). Expected warnings have to be registered before the call that
 * emits them. The unreadable-file case runs in a child process, which enters through
 * runScenario().
 */
#include "core/AppInfo.h"
#include "core/config/ConfigService.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Corvane;

namespace {

// Counts the saves the service reports ("Config saved to: ...") while it is alive.
class SaveCounter
{
public:
    // The handler is a plain function pointer, so its state is static and only one counter may
    // live at a time. A second one would store handle() as its own predecessor, and forwarding
    // would recurse without end.
    SaveCounter()
    {
        // Cleared before the handler is installed, so that a count left by an earlier counter is
        // not carried over.
        s_count.storeRelaxed(0);
        s_previous = qInstallMessageHandler(&SaveCounter::handle);
    }
    // Puts the earlier handler back. Without this, messages of later tests would still pass
    // through handle().
    ~SaveCounter() { qInstallMessageHandler(s_previous); }
    // A copy would run the destructor a second time and reinstall the old handler while the
    // original still counts.
    SaveCounter(const SaveCounter &) = delete;
    SaveCounter &operator=(const SaveCounter &) = delete;

    int count() const { return s_count.loadRelaxed(); }
    void reset() { s_count.storeRelaxed(0); }

private:
    // Recognises a save by the start of its message, so a change to that wording in the service
    // makes the counts stay at 0.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.startsWith(QLatin1String("Config saved to:"))) {
            // Atomic, because a message handler runs in whichever thread logs the message.
            s_count.ref();
        }
        // Passes on every message, counted ones too, so that the handler QTest installed can still
        // match the warnings a test expects.
        if (s_previous) {
            s_previous(type, context, message);
        }
    }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so it covers the whole time the handler is installed.
    const Test::DebugMessages m_debug; // the saves are reported at debug level
    static inline QAtomicInt s_count;
    static inline QtMessageHandler s_previous = nullptr;
};

// A file that cannot be opened gives the same empty array as an empty file. A comparison with
// empty bytes therefore does not prove that the file exists.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// A failed check returns from this helper only. The failure is recorded, but the calling test goes
// on to its next line.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The file is closed when this object goes out of scope, so the bytes are on their way to disk
    // before the caller loads the path.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file as the next start of the program reads it.
QJsonObject readJson(const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(readBytes(path), &error);
    // Valid JSON with an array at the top also counts as a failure. The empty object returned then
    // makes the caller's comparison fail, and the warning gives the reason.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "not a JSON object:" << path << error.errorString();
        return QJsonObject();
    }
    return document.object();
}

// Every key the file holds after a fresh start, with its default.
QJsonObject expectedDefaults()
{
    // Built anew on each call, because the two folders depend on the home and on the application
    // name set in initTestCase(). The debug flag is left out since it is never written to the
    // file. A key added here also changes the count of 29 that several tests check, and needs a
    // branch in readSetting() unless its name starts with "window".
    return QJsonObject{
        {"outputPath", QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)},
        {"libName", "easyeda_convertlib"},
        {"exportSymbol", true},
        {"exportFootprint", true},
        {"exportModel3D", true},
        {"exportModel3DFormat", 3},
        {"exportModel3DPathMode", 0},
        {"exportPreviewImages", false},
        {"exportDatasheet", false},
        {"overwriteExistingFiles", false},
        {"exportMode", 0},
        {"weakNetworkSupport", false},
        {"darkMode", false},
        {"windowWidth", -1},
        {"windowHeight", -1},
        {"windowX", -9999},
        {"windowY", -9999},
        {"windowMaximized", false},
        {"exitPreference", ""},
        {"language", "en"},
        {"cacheDir",
         QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         "/cache")},
        {"diskCacheLimitMB", 5120},
        {"updateAutoCheck", false},
        {"updateCheckIntervalHours", 24},
        {"updateLastCheckTime", 0},
        {"updateLastSuccessfulCheckTime", 0},
        {"updateIgnoredVersion", ""},
        {"updateRemindedVersion", ""},
        {"updateCachedRelease", QJsonObject()},
    };
}

// One getter by the name of its key, as a variant.
QVariant readSetting(const ConfigService &config, const QString &key)
{
    if (key == "outputPath")
        return config.getOutputPath();
    if (key == "libName")
        return config.getLibName();
    if (key == "exportSymbol")
        return config.getExportSymbol();
    if (key == "exportFootprint")
        return config.getExportFootprint();
    if (key == "exportModel3D")
        return config.getExportModel3D();
    if (key == "exportModel3DFormat")
        return config.getExportModel3DFormat();
    if (key == "exportModel3DPathMode")
        return config.getExportModel3DPathMode();
    if (key == "exportPreviewImages")
        return config.getExportPreviewImages();
    if (key == "exportDatasheet")
        return config.getExportDatasheet();
    if (key == "overwriteExistingFiles")
        return config.getOverwriteExistingFiles();
    if (key == "exportMode")
        return config.getExportMode();
    if (key == "weakNetworkSupport")
        return config.getWeakNetworkSupport();
    if (key == "darkMode")
        return config.getDarkMode();
    if (key == "exitPreference")
        return config.getExitPreference();
    if (key == "language")
        return config.getLanguage();
    if (key == "cacheDir")
        return config.getCacheDir();
    if (key == "diskCacheLimitMB")
        return config.getDiskCacheLimitMB();
    if (key == "updateAutoCheck")
        return config.getUpdateAutoCheck();
    if (key == "updateCheckIntervalHours")
        return config.getUpdateCheckIntervalHours();
    if (key == "updateLastCheckTime")
        return config.getUpdateLastCheckTime();
    if (key == "updateLastSuccessfulCheckTime")
        return config.getUpdateLastSuccessfulCheckTime();
    if (key == "updateIgnoredVersion")
        return config.getUpdateIgnoredVersion();
    if (key == "updateRemindedVersion")
        return config.getUpdateRemindedVersion();
    // Turned into a variant map because QJsonValue::toVariant() gives that type for an object,
    // which is what the expected column holds.
    if (key == "updateCachedRelease")
        return config.getUpdateCachedRelease().toVariantMap();
    if (key == "debugMode")
        return config.getDebugMode();
    // Ends the process, so a mistyped key in a table cannot pass as an empty variant.
    qFatal("no getter for %s", qPrintable(key));
    return QVariant();
}

// One setter by the name of its key.
void applySetter(ConfigService &config, const QString &key, const QVariant &value)
{
    // Covers just the keys used by the rows of settersApplyTheirRules_data(). A row with another
    // key needs a branch here, or the qFatal at the end stops the run.
    if (key == "libName")
        config.setLibName(value.toString());
    else if (key == "exportModel3DPathMode")
        config.setExportModel3DPathMode(value.toInt());
    else if (key == "exportModel3DFormat")
        config.setExportModel3DFormat(value.toInt());
    else if (key == "cacheDir")
        config.setCacheDir(value.toString());
    else if (key == "diskCacheLimitMB")
        config.setDiskCacheLimitMB(value.toInt());
    else if (key == "updateLastCheckTime")
        config.setUpdateLastCheckTime(value.toLongLong());
    else if (key == "exitPreference")
        config.setExitPreference(value.toString());
    else if (key == "updateCachedRelease")
        config.setUpdateCachedRelease(QJsonObject::fromVariantMap(value.toMap()));
    else
        qFatal("no setter for %s", qPrintable(key));
}

} // namespace

// QTest runs the private slots in order of declaration. A slot ending in _data fills the table for
// the slot it is named after, which then runs once per row, with init() called before each row.
class TestConfigService : public QObject
{
    Q_OBJECT

private:
    // Worked out here without asking the service, so that comparing it with
    // ConfigService::configFilePath() is a real check.
    QString defaultFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/config.json";
    }
    // Only builds the path. Nothing is created, so a test can pass the name of a file that does
    // not exist.
    QString tempFile(const QString &name) const { return m_temp->filePath(name); }

    // A service whose saves go to a fresh file in the test's folder.
    std::unique_ptr<ConfigService> serviceOnFreshFile(const QString &name = "config.json")
    {
        // Loading a missing path returns false, yet it fixes where later saves go and writes the
        // defaults there. Callers therefore start with a complete file of 29 keys, and the result
        // of load() is not needed.
        auto config = std::make_unique<ConfigService>();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Config file not found, using defaults:"));
        config->load(tempFile(name));
        return config;
    }

    // Replaced in init(). Dropping the old QTemporaryDir deletes its folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_temp;

private slots:
    void initTestCase()
    {
        // QStandardPaths builds the config and data folders from these two names, so they have to
        // be set before any test asks for a path.
        QCoreApplication::setOrganizationName(AppInfo::organizationName);
        QCoreApplication::setApplicationName(AppInfo::applicationName);
        // The save counter listens to the service's debug lines.
        QLoggingCategory::setFilterRules("default.debug=true");
    }

    void init()
    {
        // Several tests assert that the default file does not exist, to prove that a save went to
        // the chosen path. A file left by an earlier test would break them.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .removeRecursively();
        m_temp = std::make_unique<QTemporaryDir>();
        // When a check fails in init(), QTest skips the test function itself, so no test runs
        // without its folder.
        QVERIFY(m_temp->isValid());
    }

    void freshStartWritesEveryKeyWithItsDefault()
    {
        QVERIFY(defaultFile().endsWith("/Corvane/Corvane/config.json"));
        // The folder is missing too, not just the file, so the load below has to create both.
        QVERIFY(!QFileInfo::exists(QFileInfo(defaultFile()).path()));

        ConfigService config;
        // A registered message that never arrives fails the test, so this demands the warning as
        // well as hiding it. The quotes in the pattern come from QDebug, which quotes a QString.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Config file not found, using defaults: \".*"
                                                "/Corvane/Corvane/config.json\"$"));
        // False means that no file was read, even though the defaults were written successfully.
        QVERIFY(!config.load());

        const QJsonObject written = readJson(defaultFile());
        // Pins the number of keys on its own, so a key added to both the service and
        // expectedDefaults() still has to be acknowledged here.
        QCOMPARE(written.size(), 29);
        QCOMPARE(written, expectedDefaults());
        QCOMPARE(ConfigService::configFilePath(), defaultFile());
    }

    void gettersFallBackToDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");

        const QJsonObject defaults = expectedDefaults();
        // One row per default, so a new key is tested as soon as expectedDefaults() lists it.
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
            if (it.key().startsWith("window")) {
                continue; // reached through the window state only
            }
            // Numbers in a QVariant compare by value, so a row does not need the exact integer
            // type that the getter returns.
            QTest::addRow("%s", qPrintable(it.key())) << it.key() << it.value().toVariant();
        }
        // Added by hand because the flag has a getter and a default but no entry in the written
        // file.
        QTest::addRow("debugMode") << QString("debugMode") << QVariant(false);
    }

    void gettersFallBackToDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, expected);

        // Missing key, then a value of a type no getter takes.
        ConfigService missing;
        writeBytes(tempFile("missing.json"), "{}");
        // An object without keys is a valid configuration, so the load succeeds and the defaults
        // fill in.
        QVERIFY(missing.load(tempFile("missing.json")));
        QCOMPARE(readSetting(missing, key), expected);

        ConfigService wrongType;
        // An array is neither a bool, a number, a string nor an object, so one value serves as the
        // wrong type for each key. The load still succeeds: types are judged when a value is read.
        writeBytes(tempFile("wrong.json"),
                   QJsonDocument(QJsonObject{{key, QJsonArray{1, 2}}}).toJson());
        QVERIFY(wrongType.load(tempFile("wrong.json")));
        QCOMPARE(readSetting(wrongType, key), expected);
    }

    void gettersReadStoredValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("expected");

        // The range is 1 to 1048576. A whole number outside it moves to the nearer end, so 0 gives
        // 1 and 2000000 gives 1048576.
        QTest::addRow("cache limit 0 clamps up")
            << "diskCacheLimitMB" << QByteArray("0") << QVariant(1);
        QTest::addRow("cache limit clamps down")
            << "diskCacheLimitMB" << QByteArray("2000000") << QVariant(1048576);
        QTest::addRow("cache limit in range")
            << "diskCacheLimitMB" << QByteArray("77") << QVariant(77);
        // A fraction is not rounded to 12 or 13 but treated as a wrong type, which gives the
        // default.
        QTest::addRow("cache limit not whole")
            << "diskCacheLimitMB" << QByteArray("12.5") << QVariant(5120);
        // This is 2 to the power of 32. It gives the default and not the upper limit, unlike
        // 2000000, which fits an int and is clamped. Cut to 32 bits it would be 0 and come out as
        // 1.
        QTest::addRow("cache limit beyond 32 bits")
            << "diskCacheLimitMB" << QByteArray("4294967296") << QVariant(5120);
        QTest::addRow("cache limit as text")
            << "diskCacheLimitMB" << QByteArray("\"100\"") << QVariant(5120);
        // The interval is held between 1 and 168 hours, so 0 gives 1 and 500 gives 168.
        QTest::addRow("interval 0 clamps up")
            << "updateCheckIntervalHours" << QByteArray("0") << QVariant(1);
        QTest::addRow("interval clamps down")
            << "updateCheckIntervalHours" << QByteArray("500") << QVariant(168);
        QTest::addRow("interval in range")
            << "updateCheckIntervalHours" << QByteArray("48") << QVariant(48);
        QTest::addRow("format as text")
            << "exportModel3DFormat" << QByteArray("\"2\"") << QVariant(3);
        QTest::addRow("format") << "exportModel3DFormat" << QByteArray("2") << QVariant(2);
        // The export mode has no range check on reading, so -3 comes back as it is.
        QTest::addRow("negative export mode") << "exportMode" << QByteArray("-3") << QVariant(-3);
        // The default is true, so this row shows that the text "false" is not taken as a bool.
        QTest::addRow("bool as text")
            << "exportSymbol" << QByteArray("\"false\"") << QVariant(true);
        QTest::addRow("bool") << "exportSymbol" << QByteArray("false") << QVariant(false);
        QTest::addRow("name as number")
            << "libName" << QByteArray("7") << QVariant("easyeda_convertlib");
        QTest::addRow("CJK name") << "libName" << QByteArray("\"元件库\"")
                                  << QVariant(QString::fromUtf8("元件库"));
        QTest::addRow("time") << "updateLastCheckTime" << QByteArray("1700000000")
                              << QVariant(qint64(1700000000));
        // Above 4294967296, so the value would be damaged if it passed through a 32-bit integer on
        // the way.
        QTest::addRow("time beyond 32 bits")
            << "updateLastCheckTime" << QByteArray("17000000001") << QVariant(qint64(17000000001));
        // Times accept a number written as text, unlike the cache limit and the format, where text
        // gives the default.
        QTest::addRow("time as digits")
            << "updateLastSuccessfulCheckTime" << QByteArray("\"1700000000\"")
            << QVariant(qint64(1700000000));
        // Text that is no number gives 0, which is also the default for the times.
        QTest::addRow("time as letters")
            << "updateLastSuccessfulCheckTime" << QByteArray("\"soon\"") << QVariant(qint64(0));
        QTest::addRow("time null")
            << "updateLastCheckTime" << QByteArray("null") << QVariant(qint64(0));
        QTest::addRow("release object")
            << "updateCachedRelease" << QByteArray("{\"tag_name\": \"v3.2.0\"}")
            << QVariant(QVariantMap{{"tag_name", "v3.2.0"}});
        // A release has to be an object. An array gives an empty one.
        QTest::addRow("release array")
            << "updateCachedRelease" << QByteArray("[1]") << QVariant(QVariantMap());
        QTest::addRow("debug mode is never read from the file")
            << "debugMode" << QByteArray("true") << QVariant(false);
    }

    void gettersReadStoredValues()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);

        const QString path = tempFile("config.json");
        // The stored column is raw JSON and goes in unquoted, which is why the text rows carry
        // their own quotes. The first row gives {"diskCacheLimitMB": 0}.
        writeBytes(path, "{\"" + key.toUtf8() + "\": " + stored + "}");
        ConfigService config;
        QVERIFY(config.load(path));
        QCOMPARE(readSetting(config, key), expected);

        // Clamps and fallbacks apply to what is read: the stored value is written back as is.
        if (key != "debugMode") {
            // The bare value is wrapped in an array because a JSON document has an array or object
            // at its top: 0 is parsed as [0] and taken out again. The flag is exempt since the
            // load drops it from the file.
            QCOMPARE(readJson(path).value(key),
                     QJsonDocument::fromJson("[" + stored + "]").array().at(0));
        }
    }

    void settersApplyTheirRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QJsonValue>("stored");

        // Setters clamp before they store, so the file holds 1 and not -5. This differs from a
        // load, which leaves an out-of-range value in the file.
        QTest::addRow("cache limit below range")
            << "diskCacheLimitMB" << QVariant(-5) << QJsonValue(1);
        QTest::addRow("cache limit above range")
            << "diskCacheLimitMB" << QVariant(2000000) << QJsonValue(1048576);
        QTest::addRow("cache limit") << "diskCacheLimitMB" << QVariant(2048) << QJsonValue(2048);
        // Only 0 and 1 are kept as path modes. Both 2 and -1 turn into 0 and are not moved to the
        // nearest valid value.
        QTest::addRow("path mode 2") << "exportModel3DPathMode" << QVariant(2) << QJsonValue(0);
        QTest::addRow("path mode -1") << "exportModel3DPathMode" << QVariant(-1) << QJsonValue(0);
        QTest::addRow("path mode 1") << "exportModel3DPathMode" << QVariant(1) << QJsonValue(1);
        // The format is stored without a range check, so a caller that passes 9 finds 9 in the
        // file.
        QTest::addRow("format kept as given")
            << "exportModel3DFormat" << QVariant(9) << QJsonValue(9);
        // The path is normalised before it is stored: the dot-dot cancels "b" and the trailing
        // slash goes, which leaves C:/a/c.
        QTest::addRow("cache dir with dot-dot")
            << "cacheDir" << QVariant("C:/a/b/../c/") << QJsonValue("C:/a/c");
        QTest::addRow("cache dir with dot and doubled slash")
            << "cacheDir" << QVariant("/srv/x/./y//") << QJsonValue("/srv/x/y");
        // Outer blanks are not trimmed, and the quotes and the line break have to survive JSON
        // escaping.
        QTest::addRow("name kept unchanged")
            << "libName" << QVariant(" my \"lib\"\n") << QJsonValue(" my \"lib\"\n");
        QTest::addRow("exit preference unchecked")
            << "exitPreference" << QVariant("anything") << QJsonValue("anything");
        QTest::addRow("64-bit time") << "updateLastCheckTime" << QVariant(qint64(17000000001))
                                     << QJsonValue(qint64(17000000001));
        QTest::addRow("release") << "updateCachedRelease"
                                 << QVariant(QVariantMap{{"tag_name", "v3.2.0"}})
                                 << QJsonValue(QJsonObject{{"tag_name", "v3.2.0"}});
    }

    void settersApplyTheirRules()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, argument);
        QFETCH(QJsonValue, stored);

        auto config = serviceOnFreshFile();
        // Attached after the load, so the count belongs to the setter alone.
        QSignalSpy changed(config.get(), &ConfigService::configChanged);
        applySetter(*config, key, argument);
        // One announcement per call, also when the argument was clamped or replaced.
        QCOMPARE(changed.count(), 1);

        const QJsonObject written = readJson(tempFile("config.json"));
        // Read from disk straight after the call: outside a batch a setter saves before it
        // returns.
        QCOMPARE(written.value(key), stored);
        // Each save writes the whole configuration, so changing one key must neither lose nor add
        // others.
        QCOMPARE(written.size(), 29);
    }

    void explicitPathIsCreatedAndKeptForLaterSaves()
    {
        const QString path = tempFile("chosen.json");
        ConfigService config;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Config file not found, using defaults:"));
        // The path is remembered although the load returns false. The two setters below name no
        // path and still write here.
        QVERIFY(!config.load(path));
        QCOMPARE(readJson(path), expectedDefaults());

        config.setDarkMode(true);
        config.setWeakNetworkSupport(true);

        const QJsonObject written = readJson(path);
        QCOMPARE(written.value("darkMode"), QJsonValue(true));
        QCOMPARE(written.value("weakNetworkSupport"), QJsonValue(true));
        // Weak network support lowers the limit to 5. With it off the limit is 10, as
        // instanceIsProcessWide() checks.
        QCOMPARE(config.maxConcurrentRequests(), 5);
        // Choosing a path must leave the default location untouched, down to not creating the
        // file.
        QVERIFY(!QFileInfo::exists(defaultFile()));
    }

    void loadMergesAndKeepsUnknownKeys()
    {
        const QString path = tempFile("config.json");
        // One known key, one unknown key and the flag that is never stored. They are respectively
        // merged, kept and dropped.
        writeBytes(path, R"({"libName": "my_parts", "futureSetting": 42, "debugMode": true})");

        ConfigService config;
        QSignalSpy changed(&config, &ConfigService::configChanged);
        QVERIFY(config.load(path));
        // One announcement for the whole load, not one per merged key.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(config.getLibName(), QString("my_parts"));
        QCOMPARE(config.getDebugMode(), false);
        QCOMPARE(config.getExportModel3DFormat(), 3);
        QCOMPARE(config.getDiskCacheLimitMB(), 5120);

        QJsonObject expected = expectedDefaults();
        expected.insert("libName", "my_parts");
        expected.insert("futureSetting", 42);
        // The load itself has rewritten the file, which now holds 30 keys: the 29 defaults plus
        // futureSetting.
        QCOMPARE(readJson(path), expected);

        // The unknown key also survives later saves.
        config.setExportMode(2);
        expected.insert("exportMode", 2);
        QCOMPARE(readJson(path), expected);
    }

    void nonObjectDocumentMergesNothing()
    {
        const QString path = tempFile("config.json");
        writeBytes(path, "[1, 2, 3]");
        ConfigService config;
        config.setLibName("before"); // no config path yet: saved at the default location
        // The array parses as JSON, so the load counts as successful and the file is not set
        // aside, although there is nothing to merge.
        QVERIFY(config.load(path));
        // A load merges over the current values and does not reset them first, so the name set
        // before it survives.
        QCOMPARE(config.getLibName(), QString("before"));
        QJsonObject expected = expectedDefaults();
        expected.insert("libName", "before");
        // The array has been replaced by a full object with the values in memory.
        QCOMPARE(readJson(path), expected);
    }

    void unparsableFileIsSetAsideBeforeTheFirstSave_data()
    {
        QTest::addColumn<bool>("chosenPath");
        QTest::addColumn<QByteArray>("bytes");

        QTest::addRow("empty") << true << QByteArray();
        QTest::addRow("truncated") << true << QByteArray("{\"libName\": \"mine\", \"dark");
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end. The five bytes are ff, fe, 00, { and ].
        QTest::addRow("binary") << true << QByteArray("\xff\xfe\x00{]", 5);
        QTest::addRow("default location, truncated")
            << false << QByteArray("{\"libName\": \"mine\"");
    }

    void unparsableFileIsSetAsideBeforeTheFirstSave()
    {
        QFETCH(bool, chosenPath);
        QFETCH(QByteArray, bytes);

        const QString path = chosenPath ? tempFile("config.json") : ConfigService::configFilePath();
        const QString folder = QFileInfo(path).path();
        writeBytes(path, bytes);
        // Lists the folder afresh on each call, so the same check works before and after the save.
        const auto asideFiles = [&] {
            return QDir(folder).entryList({"config.json.corrupt-*"}, QDir::Files);
        };

        ConfigService config;
        QSignalSpy changed(&config, &ConfigService::configChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to parse config file:"));
        // An empty path stands for the default location, which the last row uses.
        QVERIFY(!config.load(chosenPath ? path : QString()));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(config.getLibName(), QString("easyeda_convertlib"));
        // Nothing is written until something is saved.
        QCOMPARE(readBytes(path), bytes);
        QVERIFY(asideFiles().isEmpty());

        // The rename belongs to the first save and not to the load, so its warning is registered
        // only here.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Moved the unreadable config file aside:"));
        config.setLibName("after_repair");

        // The save went to the file that was chosen, and the broken bytes are kept beside it.
        QCOMPARE(readJson(path).value("libName"), QJsonValue("after_repair"));
        const QStringList aside = asideFiles();
        // Exactly one copy, made by the setter's save.
        QCOMPARE(aside.size(), 1);
        QVERIFY2(QRegularExpression("^config\\.json\\.corrupt-\\d{8}-\\d{6}$")
                     .match(aside.first())
                     .hasMatch(),
                 qPrintable(aside.first()));
        // The broken content has to be kept byte for byte, so that a user can still recover
        // settings from it.
        QCOMPARE(readBytes(QDir(folder).filePath(aside.first())), bytes);
        if (chosenPath) {
            QVERIFY(!QFileInfo::exists(defaultFile()));
        }

        // Only the broken file is set aside, once.
        config.setDarkMode(true);
        // The file written by the first save is valid, so the second save replaces it without
        // making another copy.
        QCOMPARE(asideFiles().size(), 1);
        QCOMPARE(readJson(path).value("darkMode"), QJsonValue(true));
    }

    // The load runs in a child as an unprivileged user, so that the file's permissions bind
    // it even when the tests run as root.
    void unreadableFileIsSetAsideNotOverwritten()
    {
        const QString path = tempFile("config.json");
        writeBytes(path, R"({"libName": "secret"})");
        // Clears every permission bit, so that even the owner of the file cannot open it.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        // The folder is handed over as well, because renaming a file needs write permission on its
        // folder and not on the file.
        QVERIFY(Test::giveToUnprivilegedUser(m_temp->path()));
        QVERIFY(Test::giveToUnprivilegedUser(path));

        Test::ChildOptions options;
        options.unprivileged = true;
        // The child is a separate process with its own ConfigService, so the path reaches it
        // through the environment.
        options.environment.insert("CORVANE_TEST_CONFIG", path);
        const Test::ChildRun run = Test::runChildScenario("loadUnreadableConfig", options);
        QVERIFY(run.finished);
        // Exit code 0 means that load() returned false in the child. On a failure the child's
        // error output is shown as the reason.
        QVERIFY2(run.exitCode == 0, run.standardError.constData());
        // Warnings of the child do not pass through this process's message handler, so they are
        // searched for in its output and not registered with ignoreMessage.
        QVERIFY2(run.standardError.contains("Config file cannot be read, using defaults:"),
                 run.standardError.constData());
        QVERIFY2(run.standardError.contains("Moved the unreadable config file aside:"),
                 run.standardError.constData());

        const QStringList aside =
            QDir(m_temp->path()).entryList({"config.json.corrupt-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = m_temp->filePath(aside.first());
        // The renamed file kept its cleared permissions, so it has to be made readable before its
        // content can be compared.
        QVERIFY(QFile::setPermissions(asidePath, QFileDevice::ReadOwner));
        QCOMPARE(readBytes(asidePath), QByteArray(R"({"libName": "secret"})"));
        // The defaults, but for the two folders, which follow the child's own home.
        QJsonObject written = readJson(path);
        QJsonObject expected = expectedDefaults();
        for (const char *key : {"cacheDir", "outputPath"}) {
            // The two folders are left out of the comparison below, but they still have to be
            // present as strings.
            QVERIFY2(written.value(key).isString(), key);
            written.remove(key);
            expected.remove(key);
        }
        QCOMPARE(written, expected);
    }

    // A folder, a FIFO or a device named as the configuration would be read without end (a
    // device), block the open (a FIFO) or be moved aside (a folder): none is opened, and none
    // is written into. A file larger than a configuration is not read, and is kept aside.
    void pathThatIsNoSmallRegularFileIsNotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("folder") << "folder";
        QTest::addRow("FIFO") << "fifo";
        QTest::addRow("link to a device") << "device";
        QTest::addRow("one byte over 1 MiB") << "large";
    }

    void pathThatIsNoSmallRegularFileIsNotRead()
    {
        QFETCH(QString, kind);
        const QString path = tempFile("config.json");
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "fifo") {
            // No process has the FIFO open for writing, so an ordinary open for reading would wait
            // forever and hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "device") {
            // Reached through a link, so the check has to judge the target and not the link
            // itself.
            QVERIFY(QFile::link("/dev/zero", path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Gives a file of 1048577 bytes, just one over the limit, without writing any data.
            QVERIFY(file.resize(ConfigService::MaxFileBytes + 1));
        }
        const bool large = kind == "large";

        ConfigService config;
        if (large) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Config file is larger than 1048576 bytes"));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Moved the unreadable config file aside:"));
        } else {
            // Two warnings from one load: the first when the path is refused for reading, the
            // second when saving the defaults to it is refused too.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Config path is not a regular file"));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^The config path is not a regular file, not "
                                                    "saving over it:"));
        }
        QVERIFY(!config.load(path));
        QCOMPARE(config.getLibName(), QString("easyeda_convertlib"));

        // Lists folders as well as files, because a folder that was moved aside would otherwise go
        // unnoticed.
        const QStringList aside =
            QDir(m_temp->path()).entryList({"config.json.corrupt-*"}, QDir::AllEntries);
        // Unlike a file that fails to parse, an oversized one is moved aside and replaced by
        // defaults during the load, so no setter is needed here.
        if (large) {
            QCOMPARE(aside.size(), 1);
            QCOMPARE(QFileInfo(m_temp->filePath(aside.first())).size(),
                     ConfigService::MaxFileBytes + 1);
            QCOMPARE(readJson(path).value("libName"), QJsonValue("easyeda_convertlib"));
            return;
        }
        QVERIFY(aside.isEmpty());
        // Registered again because the setter below tries to save once more and has to be refused
        // once more.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^The config path is not a regular file, not "
                                                "saving over it:"));
        config.setLibName("mine");
        const QFileInfo info(path);
        QCOMPARE(info.isDir(), kind == "folder");
        QCOMPARE(info.isSymLink(), kind == "device");
        // No file, temporary or final, may have been created inside the folder.
        if (kind == "folder")
            QVERIFY(QDir(path).isEmpty());
        QVERIFY(
            QDir(m_temp->path()).entryList({"config.json.corrupt-*"}, QDir::AllEntries).isEmpty());
    }

    void failedSaveIsReported_data()
    {
        QTest::addColumn<QString>("target");

        // Missing parent folders of a chosen path are not created, as the folder listing at the
        // end of the test confirms.
        QTest::addRow("folder missing") << "missing/folder/config.json";
        QTest::addRow("parent is a file") << "plain-file/config.json";
        QTest::addRow("target is a folder") << "a-folder";
    }

    void failedSaveIsReported()
    {
        QFETCH(QString, target);
        writeBytes(tempFile("plain-file"), "keep me");
        QVERIFY(QDir(m_temp->path()).mkdir("a-folder"));
        const QString path = tempFile(target);

        ConfigService config;
        // A direct save reports the same open failure for all three targets, the folder included.
        // The path is escaped because it is put into a pattern, where a dot would match any
        // character.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Failed to open config file for writing: \"" +
                                                QRegularExpression::escape(path) + "\"$"));
        QVERIFY(!config.save(path));

        // A setter reports the same failure and keeps the new value in memory. A folder named
        // as the file is no file to read, and is never written into.
        const bool folder = target == "a-folder";
        const QRegularExpression saveFailure(folder ? "^The config path is not a regular file, "
                                                      "not saving over it:"
                                                    : "^Failed to open config file for writing:");
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(folder ? "^Config path is not a regular file, "
                                                      "using defaults:"
                                                    : "^Config file not found, using defaults:"));
        // Registered here for the load, which tries to write the defaults, and again below for the
        // setter. Each registration covers one message.
        QTest::ignoreMessage(QtWarningMsg, saveFailure);
        QVERIFY(!config.load(path));
        QTest::ignoreMessage(QtWarningMsg, saveFailure);
        config.setLibName("in_memory");
        QCOMPARE(config.getLibName(), QString("in_memory"));

        QCOMPARE(readBytes(tempFile("plain-file")), QByteArray("keep me"));
        QVERIFY(QFileInfo(tempFile("a-folder")).isDir());
        // Only the two entries made by the test remain, so no temporary file and no "missing"
        // folder was left behind.
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"a-folder", "plain-file"}));
        // A failed save must not fall back to the default location.
        QVERIFY(!QFileInfo::exists(defaultFile()));
    }

    void failedWriteKeepsTheOldFile()
    {
        auto config = serviceOnFreshFile();
        const QString path = tempFile("config.json");
        config->setLibName("kept");
        // Taken after a successful save, as the content that the failed writes below must leave
        // intact.
        const QByteArray before = readBytes(path);

        // Let the kernel refuse every write past a few bytes, as on a full disk.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previousLimit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit smallLimit = previousLimit;
        // The configuration is longer than 64 bytes, so writing it fails. Past the limit the
        // kernel sends SIGXFSZ, which would end the process; with the signal ignored, the write
        // returns an error instead. Only the soft limit is lowered, because an unprivileged
        // process could not raise the hard one again.
        smallLimit.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &smallLimit), 0);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to write config file:"));
        // Kept in a variable and checked after the limit is restored. A failing check returns from
        // the test at once and would leave the small limit in force for all later tests.
        const bool saved = config->save();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to write config file:"));
        config->setLibName("lost_on_disk");

        // Restored before the remaining checks, and the limit goes before the signal handler, so
        // that no write can raise the signal while its default action applies.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!saved);
        QCOMPARE(config->getLibName(), QString("lost_on_disk"));
        // The old file is whole, so a new one cannot have been written straight over it.
        QCOMPARE(readBytes(path), before);
        // The unfinished output of the failed saves has to be removed as well.
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"config.json"}));
    }

    void nestedBatchesSaveOnce()
    {
        auto config = serviceOnFreshFile();
        const QString path = tempFile("config.json");
        const QByteArray before = readBytes(path);
        // Created after the service, so the file written by the first load is not counted.
        SaveCounter saves;

        config->beginBatchUpdate();
        // Opens a second level. Only the end that brings the depth back to 0 may save.
        config->beginBatchUpdate();
        config->setLibName("batched");
        config->setExportMode(1);
        config->setWindowState({{"maximized", true}});
        config->endBatchUpdate();
        // The depth is now 1 and three changes are waiting, so neither a message nor a changed
        // file is allowed.
        QCOMPARE(saves.count(), 0);
        QCOMPARE(readBytes(path), before);

        config->endBatchUpdate();
        // Three changes, one save.
        QCOMPARE(saves.count(), 1);
        const QJsonObject written = readJson(path);
        QCOMPARE(written.value("libName"), QJsonValue("batched"));
        QCOMPARE(written.value("exportMode"), QJsonValue(1));
        QCOMPARE(written.value("windowMaximized"), QJsonValue(true));

        // Closing a batch that is not open writes nothing, and the depth stays at 0.
        config->endBatchUpdate();
        QCOMPARE(saves.count(), 1);
        config->setDarkMode(true);
        // The setter saves at once. Had the extra end taken the depth below 0, the next batch
        // would be out of step.
        QCOMPARE(saves.count(), 2);

        // A batch without changes writes nothing.
        config->beginBatchUpdate();
        config->endBatchUpdate();
        QCOMPARE(saves.count(), 2);
    }

    void debugModeLastsForTheRunOnly()
    {
        auto config = serviceOnFreshFile();
        const QString path = tempFile("config.json");
        SaveCounter saves;
        QSignalSpy changed(config.get(), &ConfigService::configChanged);

        config->setDebugMode(true, false);
        // The change is announced like any other, although nothing is written.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(saves.count(), 0);
        QVERIFY(config->getDebugMode());

        // With persist the file is written at once, also inside a batch, without the flag.
        config->beginBatchUpdate();
        config->setLibName("in_batch");
        QCOMPARE(saves.count(), 0);
        config->setDebugMode(true, true);
        QCOMPARE(saves.count(), 1);
        const QJsonObject written = readJson(path);
        // The forced save writes the whole configuration, so it also carries the name that the
        // batch was holding back.
        QCOMPARE(written.value("libName"), QJsonValue("in_batch"));
        QVERIFY(!written.contains("debugMode"));
        // Leaving the flag out of the file must not clear it in memory.
        QVERIFY(config->getDebugMode());
        config->endBatchUpdate();
        QVERIFY(!readJson(path).contains("debugMode"));

        // The next run starts without it.
        ConfigService nextRun;
        QVERIFY(nextRun.load(path));
        QVERIFY(!nextRun.getDebugMode());
        QCOMPARE(nextRun.getLibName(), QString("in_batch"));
    }

    void windowState_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariantMap>("given");
        QTest::addColumn<QVariantMap>("expected");

        // The position and size defaults are the same numbers that expectedDefaults() holds under
        // the window keys.
        const QVariantMap defaults{
            {"x", -9999}, {"y", -9999}, {"width", -1}, {"height", -1}, {"maximized", false}};
        QTest::addRow("defaults") << QByteArray("{}") << QVariantMap() << defaults;
        // Only the given key changes: x becomes 10, y and width keep their stored values, and
        // height falls back to its default.
        QTest::addRow("only x changes x")
            << QByteArray(R"({"windowY": 40, "windowWidth": 800})") << QVariantMap{{"x", 10}}
            << QVariantMap{
                   {"x", 10}, {"y", 40}, {"width", 800}, {"height", -1}, {"maximized", false}};
        // A given value is converted to an integer without a check, so "wide" becomes 0. That 0 is
        // stored and does not turn into the default of -1.
        QTest::addRow("letters store 0")
            << QByteArray(R"({"windowWidth": 800})") << QVariantMap{{"width", "wide"}}
            << QVariantMap{
                   {"x", -9999}, {"y", -9999}, {"width", 0}, {"height", -1}, {"maximized", false}};
        QTest::addRow("whole map")
            << QByteArray("{}")
            << QVariantMap{{"x", 5}, {"y", 6}, {"width", 700}, {"height", 500}, {"maximized", true}}
            << QVariantMap{
                   {"x", 5}, {"y", 6}, {"width", 700}, {"height", 500}, {"maximized", true}};
        // 1.5 is not whole, "7" is text and 1 is not a bool, so all three read as defaults.
        QTest::addRow("stored values of the wrong type read as defaults")
            << QByteArray(R"({"windowX": 1.5, "windowY": "7", "windowMaximized": 1})")
            << QVariantMap() << defaults;
        QTest::addRow("unknown keys are ignored")
            << QByteArray("{}") << QVariantMap{{"left", 3}, {"height", 300}}
            << QVariantMap{{"x", -9999},
                           {"y", -9999},
                           {"width", -1},
                           {"height", 300},
                           {"maximized", false}};
    }

    void windowState()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QVariantMap, given);
        QFETCH(QVariantMap, expected);

        const QString path = tempFile("config.json");
        writeBytes(path, stored);
        ConfigService config;
        QVERIFY(config.load(path));
        // Rows with an empty map test reading alone, so the setter is not called for them.
        if (!given.isEmpty()) {
            config.setWindowState(given);
        }
        QCOMPARE(config.getWindowState(), expected);

        // The next start reads the same state back.
        ConfigService nextRun;
        QVERIFY(nextRun.load(path));
        QCOMPARE(nextRun.getWindowState(), expected);
        const QJsonObject written = readJson(path);
        if (!given.isEmpty()) {
            // Compares the file itself, which shows that x is stored as windowX and width as
            // windowWidth.
            QCOMPARE(written.value("windowX").toInt(), expected.value("x").toInt());
            QCOMPARE(written.value("windowWidth").toInt(), expected.value("width").toInt());
            QCOMPARE(written.value("windowMaximized").toBool(),
                     expected.value("maximized").toBool());
        }
    }

    void failedLoadAnnouncesNothing()
    {
        ConfigService config;
        QSignalSpy changed(&config, &ConfigService::configChanged);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Config file not found, using defaults:"));
        // The defaults are written to the path, but as no settings were loaded, receivers are not
        // told of a change.
        QVERIFY(!config.load(tempFile("absent.json")));
        QCOMPARE(changed.count(), 0);
    }

    void receiverMayReadTheServiceWhenAnnounced()
    {
        auto config = serviceOnFreshFile();
        QStringList seen;
        // A direct connection runs the lambda inside the setter's call. If the service still held
        // a non-recursive lock while announcing, this getter would block for good.
        connect(
            config.get(), &ConfigService::configChanged, this,
            [&] { seen << config->getLibName(); }, Qt::DirectConnection);
        config->setLibName("first");
        config->setLibName("second");
        // Each announcement comes after the new value is in place, so the receiver sees the
        // current name and not the one before.
        QCOMPARE(seen, QStringList({"first", "second"}));
    }

    void settersFromSeveralThreadsKeepTheFileWhole()
    {
        auto config = serviceOnFreshFile();
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // The number is captured by value because the loop goes on changing t. The service can
            // be captured by reference, since the threads are waited for before it is destroyed.
            threads << QThread::create([&config, t] {
                for (int i = 0; i < 25; ++i) {
                    // Each thread writes its own range, so thread 3 stores 3000 to 3024. With 25
                    // calls in each of 4 threads, 100 saves compete for the file.
                    config->setUpdateLastCheckTime(t * 1000 + i);
                    (void)config->getWindowState();
                    (void)config->maxConcurrentRequests();
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // The time limit turns a deadlock into a failed check instead of a test that never
            // ends.
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        const QJsonObject written = readJson(tempFile("config.json"));
        QCOMPARE(written.size(), 29);
        // The last file written has to hold the last value set. If an older state could be written
        // after a newer one, the file and the memory would differ here.
        QCOMPARE(written.value("updateLastCheckTime").toInteger(),
                 config->getUpdateLastCheckTime());
        // The final value is the last call of whichever thread finished last, and every thread
        // ends with i at 24, for example 2024.
        QCOMPARE(config->getUpdateLastCheckTime() % 1000, 24);
    }

    void instanceIsProcessWide()
    {
        ConfigService *first = ConfigService::instance();
        QVERIFY(first);
        ConfigService *fromThread = nullptr;
        // Asks from a second thread, where an instance kept per thread would give another pointer.
        std::unique_ptr<QThread> thread(
            QThread::create([&fromThread] { fromThread = ConfigService::instance(); }));
        thread->start();
        QVERIFY(thread->wait(60000));
        QCOMPARE(fromThread, first);
        QCOMPARE(ConfigService::instance(), first);
        // Nothing was loaded into this instance, so the getters have to give defaults without a
        // file.
        QCOMPARE(first->getLibName(), QString("easyeda_convertlib"));
        QCOMPARE(first->maxConcurrentRequests(), 10);
    }
};

namespace {

// Loads the unreadable file named by CORVANE_TEST_CONFIG; exit code 0 when the load reported
// the failure, as it must.
int runScenario(const QString &scenario)
{
    // An unknown name gives 2, which the parent can tell apart from 1, the code for a load that
    // unexpectedly succeeded.
    if (scenario != QLatin1String("loadUnreadableConfig"))
        return 2;
    ConfigService config;
    return config.load(qEnvironmentVariable("CORVANE_TEST_CONFIG")) ? 1 : 0;
}

} // namespace

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestConfigService)
#include "tst_ConfigService.moc"
