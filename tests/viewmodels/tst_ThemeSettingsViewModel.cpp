/*
 * Checks that ThemeSettingsViewModel takes its dark mode flag from ConfigService and writes each
 * change back to the configuration file. loadConfig first points the shared ConfigService at a
 * file in a temporary folder; the view model is built after that, since its starting value is
 * under test. The file is then read back directly, so the tests see what was stored and not just
 * what the objects report.
 */
#include "core/config/ConfigService.h"
#include "viewmodels/ThemeSettingsViewModel.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    // A file that is missing or does not parse gives an empty object, so a lookup in it yields an
    // undefined value and the comparison fails.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

bool writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    const QByteArray bytes = QJsonDocument(object).toJson();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class TestThemeSettingsViewModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startsFromTheStoredFlag_data();
    void startsFromTheStoredFlag();
    void everyChangeIsWrittenAndAnnounced();

private:
    // Loads the configuration from a fresh file holding `settings`.
    void loadConfig(const QJsonObject &settings);

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_path;
};

void TestThemeSettingsViewModel::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_path = m_temp->filePath("config.json");
}

void TestThemeSettingsViewModel::loadConfig(const QJsonObject &settings)
{
    QVERIFY(writeJson(m_path, settings));
    // ConfigService is one instance for the whole process. Without the reset, a dark flag from an
    // earlier row could survive into a file that has no darkMode key.
    ConfigService::instance()->resetToDefaults();
    QVERIFY(ConfigService::instance()->load(m_path));
}

void TestThemeSettingsViewModel::startsFromTheStoredFlag_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<bool>("dark");
    QTest::addRow("no darkMode key") << QJsonObject{{"language", "en"}} << false;
    QTest::addRow("dark") << QJsonObject{{"darkMode", true}} << true;
    QTest::addRow("light") << QJsonObject{{"darkMode", false}} << false;
}

void TestThemeSettingsViewModel::startsFromTheStoredFlag()
{
    QFETCH(QJsonObject, settings);
    QFETCH(bool, dark);
    loadConfig(settings);
    ThemeSettingsViewModel theme;
    QCOMPARE(theme.isDarkMode(), dark);
    QCOMPARE(theme.property("isDarkMode").toBool(), dark);
}

void TestThemeSettingsViewModel::everyChangeIsWrittenAndAnnounced()
{
    loadConfig(QJsonObject());
    ThemeSettingsViewModel theme;
    QSignalSpy changed(&theme, &ThemeSettingsViewModel::darkModeChanged);

    // Written the way the header's button writes it.
    QVERIFY(theme.setProperty("isDarkMode", true));
    QCOMPARE(changed.size(), 1);
    // Read straight after the write, with no event loop in between, so the change has to be stored
    // before setProperty returns.
    QCOMPARE(readJson(m_path).value("darkMode"), QJsonValue(true));

    // The current value writes nothing: the file keeps a marker.
    QVERIFY(writeJson(m_path, QJsonObject{{"marker", 1}}));
    theme.setDarkMode(true);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(readJson(m_path), QJsonObject({{"marker", 1}}));

    theme.setDarkMode(false);
    QCOMPARE(changed.size(), 2);
    // The file held just the marker before this call, so the false found here was written by it.
    QCOMPARE(readJson(m_path).value("darkMode"), QJsonValue(false));
    QVERIFY(!theme.isDarkMode());
    QVERIFY(!ConfigService::instance()->getDarkMode());
}

CORVANE_TEST_MAIN(TestThemeSettingsViewModel)
#include "tst_ThemeSettingsViewModel.moc"
