#include "core/AppInfo.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

using namespace Corvane;

class TestAppInfo : public QObject
{
    Q_OBJECT

private slots:
    void versionIsTheProjectVersion()
    {
        QCOMPARE(AppInfo::applicationVersion, QStringLiteral("3.1.13"));
    }

    void homeIsIsolated()
    {
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        QVERIFY(home.contains(QStringLiteral("corvane-test-home-")));
        QVERIFY(QStandardPaths::isTestModeEnabled());
    }
};

CORVANE_TEST_GUILESS_MAIN(TestAppInfo)
#include "tst_AppInfo.moc"
