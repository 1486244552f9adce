#include "services/cache/ComponentDataCache.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

using namespace Corvane;

class TestComponentDataCache : public QObject
{
    Q_OBJECT

private slots:
    void writesNothingWithoutFolder();
};

void TestComponentDataCache::writesNothingWithoutFolder()
{
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
    {
        ComponentDataCache cache;
        QTest::ignoreMessage(QtWarningMsg, "ComponentDataCache: Cache dir not set");
        cache.writeCacheFile(QStringLiteral("C2040"));
        QTest::ignoreMessage(QtWarningMsg, "ComponentDataCache: Cache dir not set");
    } // the destructor flushes, and has nowhere to write
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), before);
}

CORVANE_TEST_GUILESS_MAIN(TestComponentDataCache)
#include "tst_ComponentDataCache.moc"
