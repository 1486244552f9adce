#include "core/AppInfo.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Corvane;

class TestAppInfo : public QObject
{
    Q_OBJECT

private slots:
    // The version the program reports is the one the build declares, not a copy of it.
    void versionIsTheProjectVersion()
    {
        QFile cmake(QStringLiteral(CORVANE_SOURCE_DIR "/CMakeLists.txt"));
        QVERIFY(cmake.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch declared =
            QRegularExpression(QStringLiteral("project\\(Corvane VERSION ([0-9.]+)"))
                .match(QString::fromUtf8(cmake.readAll()));
        QVERIFY(declared.hasMatch());
        QCOMPARE(AppInfo::applicationVersion, declared.captured(1));
    }

    // The names decide where the configuration and the cache live; a change would lose every
    // user's settings and cache.
    void namesPlaceTheProgramsFiles()
    {
        QCoreApplication::setOrganizationName(AppInfo::organizationName);
        QCoreApplication::setApplicationName(AppInfo::applicationName);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY2(config.endsWith(QStringLiteral("/Corvane/Corvane")), qPrintable(config));
        QVERIFY2(data.endsWith(QStringLiteral("/Corvane/Corvane")), qPrintable(data));
        // ...below the test home, never the real one.
        const QString home = QDir::homePath();
        QVERIFY2(home.contains(QStringLiteral("corvane-test-home-")), qPrintable(home));
        QVERIFY(config.startsWith(home + QLatin1Char('/')));
        QVERIFY(data.startsWith(home + QLatin1Char('/')));
    }
};

CORVANE_TEST_GUILESS_MAIN(TestAppInfo)
#include "tst_AppInfo.moc"
