/*
 * Checks how long the answer about a cache root is kept. Between beginRun() and endRun() the first
 * verdict on a root, yes or no, is reused, while the file, folder or model below it is looked at
 * again on each call. Outside a run the root is resolved each time. The tests build real files in
 * sandboxes, ask once, change the disk and ask again, so a kept answer shows up as a missing
 * change. The run is state shared by the whole process, so it has to be ended between tests.
 */
#include "services/cache/CacheRootResolution.h"
#include "services/cache/CacheSafety.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

class TestCacheRootResolution : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void runKeepsTheRootAnswerUntilItEnds();
    void outsideARunEveryCheckResolvesTheRoot();
    void runStillChecksEveryEntry_data();
    void runStillChecksEveryEntry();
    void runRefusesALinkedRootFromItsFirstCheck();
};

// Qt Test calls this after each test function and each data row, also when a QVERIFY failed and
// returned early. Several tests leave their run open and rely on it. It also runs when no run is
// active.
void TestCacheRootResolution::cleanup()
{
    CacheRootResolution::endRun();
}

void TestCacheRootResolution::runKeepsTheRootAnswerUntilItEnds()
{
    const QString root = makeSandbox("run");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2040", ownedMetadata("c2040")));
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", "{}"));
    QVERIFY(writeBytes(root + "/model3d/x.obj", objBytes()));
    const QString file = root + "/C2040/cad_data.json";
    const QString model = root + "/model3d/x.obj";

    CacheRootResolution::beginRun();
    QVERIFY(CacheRootResolution::isRunActive());
    QVERIFY(CacheSafety::isOwnedComponentFile(root, file));
    QVERIFY(CacheSafety::isOwnedModelFile(root, model));
    // The root was answered once for the run: losing its marker now is seen by the next run.
    QVERIFY(QFile::remove(root + "/.corvane-cache.json"));
    QVERIFY(CacheSafety::isOwnedComponentFile(root, file));
    QVERIFY(CacheSafety::isOwnedModelFile(root, model));
    CacheRootResolution::endRun();
    QVERIFY(!CacheRootResolution::isRunActive());
    // The marker has been missing since before the last two checks; only the end of the run turns
    // the answer from true to false.
    QVERIFY(!CacheSafety::isOwnedComponentFile(root, file));
    QVERIFY(!CacheSafety::isOwnedModelFile(root, model));

    // A new run starts from nothing kept.
    CacheRootResolution::beginRun();
    QVERIFY(!CacheSafety::isOwnedComponentFile(root, file));
}

void TestCacheRootResolution::outsideARunEveryCheckResolvesTheRoot()
{
    const QString root = makeSandbox("norun");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2041", ownedMetadata("c2041")));
    const QString file = root + "/C2041/component.json";
    QVERIFY(CacheSafety::isOwnedComponentFile(root, file));
    QVERIFY(QFile::remove(root + "/.corvane-cache.json"));
    // The same steps as in the run test, but without beginRun(), so the lost marker counts at
    // once.
    QVERIFY(!CacheSafety::isOwnedComponentFile(root, file));
}

void TestCacheRootResolution::runStillChecksEveryEntry_data()
{
    QTest::addColumn<QString>("change");
    QTest::addRow("file replaced by a link") << "link file";
    QTest::addRow("folder loses its owner stamp") << "unstamp folder";
    QTest::addRow("folder replaced by a link") << "link folder";
    QTest::addRow("model replaced by a link") << "link model";
}

void TestCacheRootResolution::runStillChecksEveryEntry()
{
    QFETCH(QString, change);
    const QString root = makeSandbox("entries");
    const QString elsewhere = makeSandbox("elsewhere");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2042", ownedMetadata("c2042")));
    QVERIFY(writeBytes(root + "/C2042/cad_data.json", "{}"));
    QVERIFY(writeBytes(root + "/model3d/x.obj", objBytes()));
    // The copy elsewhere has the same names and contents, so a check that followed the link would
    // find nothing wrong with what it reads.
    QVERIFY(writeOwnedComponent(elsewhere, "C2042", ownedMetadata("c2042")));
    QVERIFY(writeBytes(elsewhere + "/C2042/cad_data.json", "{}"));
    QVERIFY(writeBytes(elsewhere + "/x.obj", objBytes()));
    const QString file = root + "/C2042/cad_data.json";
    const QString model = root + "/model3d/x.obj";

    CacheRootResolution::beginRun();
    // These checks settle the root for the run and prove that both entries were accepted before
    // the change.
    QVERIFY(CacheSafety::isOwnedComponentFile(root, file));
    QVERIFY(CacheSafety::isOwnedModelFile(root, model));
    if (change == "link file") {
        // QFile::link does not replace an existing file, so the name must be freed first.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::link(elsewhere + "/C2042/cad_data.json", file));
    } else if (change == "unstamp folder") {
        // The part number stays, but the owner fields are gone. cad_data.json itself is unchanged,
        // so its refusal must come from its folder.
        QVERIFY(writeBytes(root + "/C2042/component.json", "{\"lcscId\":\"C2042\"}"));
    } else if (change == "link folder") {
        QVERIFY(QDir(root + "/C2042").removeRecursively());
        QVERIFY(QFile::link(elsewhere + "/C2042", root + "/C2042"));
    } else {
        QVERIFY(QFile::remove(model));
        QVERIFY(QFile::link(elsewhere + "/x.obj", model));
    }
    if (change == "link model")
        QVERIFY(!CacheSafety::isOwnedModelFile(root, model));
    else
        QVERIFY(!CacheSafety::isOwnedComponentFile(root, file));
}

void TestCacheRootResolution::runRefusesALinkedRootFromItsFirstCheck()
{
    const QString real = makeSandbox("real");
    QVERIFY(makeOwnedRoot(real));
    QVERIFY(writeOwnedComponent(real, "C2043", ownedMetadata("c2043")));
    // The link needs a name that is still free, hence a new name inside the sandbox folder.
    const QString linked = makeSandbox("linked") + "/root";
    QVERIFY(QFile::link(real, linked));

    CacheRootResolution::beginRun();
    QVERIFY(!CacheSafety::isOwnedComponentFile(linked, linked + "/C2043/component.json"));
    // The refusal is kept as well: the real root is answered on its own.
    QVERIFY(!CacheSafety::isOwnedComponentFile(linked, linked + "/C2043/component.json"));
    // Both paths lead to the same folder, yet the refusal of the linked path must not spill over
    // to the real one.
    QVERIFY(CacheSafety::isOwnedComponentFile(real, real + "/C2043/component.json"));
}

CORVANE_TEST_GUILESS_MAIN(TestCacheRootResolution)
#include "tst_CacheRootResolution.moc"
