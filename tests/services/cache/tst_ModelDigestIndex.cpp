#include "core/logging/LogTypes.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ComponentCacheStoreBatch.h"
#include "services/cache/ModelDigestIndex.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr char kRootVariable[] = "CORVANE_TEST_CACHE_ROOT";
constexpr char kWriterVariable[] = "CORVANE_TEST_MODEL_WRITER";
constexpr int kModelsPerWriter = 40;

// A valid OBJ model of its own bytes for every number.
QByteArray modelBytes(int number)
{
    return QByteArrayLiteral("v 0 0 0\nv 1 0 0\nv 0 1 ") + QByteArray::number(number) +
           QByteArrayLiteral("\nf 1 2 3\n");
}

QString writerModel(int writer, int index)
{
    return QStringLiteral("writer%1model%2").arg(writer).arg(index);
}

// A record as earlier versions kept it in their one file.
QJsonObject recordObject(const QByteArray &bytes)
{
    const ModelDigestIndex::Record record = ModelDigestIndex::recordOf(bytes);
    return QJsonObject{{"size", double(record.size)},
                       {"sha256", QString::fromLatin1(record.sha256)}};
}

// Child: stores its models into the shared cache, one at a time and in store batches in turn.
int runScenario(const QString &)
{
    const int writer = qEnvironmentVariableIntValue(kWriterVariable);
    ComponentCacheService cache;
    if (!cache.setCacheDirectory(qEnvironmentVariable(kRootVariable), false, nullptr))
        return 2;
    for (int i = 0; i < kModelsPerWriter; i += 2) {
        cache.saveModel3D(writerModel(writer, i), modelBytes(1000 * writer + i), "obj", 0);
        ComponentCacheStoreBatch batch(cache);
        if (!batch.saveModel3D(writerModel(writer, i + 1), modelBytes(1000 * writer + i + 1), "obj",
                               0))
            return 3;
        batch.commit();
    }
    return 0;
}

} // namespace

// The digest records of the cached 3D models: one beside each model, read and written alone;
// the one file of earlier versions adopted once; records that are no regular file of their
// bound vouching for nothing, without ever holding a reader up.
class TestModelDigestIndex : public QObject
{
    Q_OBJECT

private slots:
    void recordsAreWrittenBesideTheirModels();
    void modelHandedBackIsNotWrittenAgain_data();
    void modelHandedBackIsNotWrittenAgain();
    void damagedRecordVouchesForNothing_data();
    void damagedRecordVouchesForNothing();
    void recordsOfAnEarlierVersionAreAdopted_data();
    void recordsOfAnEarlierVersionAreAdopted();
    void twoProcessesKeepEachOthersRecords();
};

void TestModelDigestIndex::recordsAreWrittenBesideTheirModels()
{
    const QString root = makeSandbox("digest-beside") + "/cache";
    auto cache = makeCacheService(root);
    cache->saveModel3D("single", modelBytes(1), "obj", 0);
    {
        ComponentCacheStoreBatch batch(*cache);
        QVERIFY(batch.saveModel3D("batched", modelBytes(2), "obj", 0));
        QVERIFY(batch.saveModel3D("stepped", stepBytes(), "step", 0));
    }
    for (const auto &[name, bytes] : {std::pair{QStringLiteral("single.obj"), modelBytes(1)},
                                      std::pair{QStringLiteral("batched.obj"), modelBytes(2)},
                                      std::pair{QStringLiteral("stepped.step"), stepBytes()}}) {
        const QString model = root + "/model3d/" + name;
        QCOMPARE(readBytes(model + ".digest"),
                 ModelDigestIndex::recordBytes(ModelDigestIndex::recordOf(bytes)));
        QCOMPARE(ModelDigestIndex::check(model, bytes), ModelDigestIndex::Verdict::Matches);
    }
    // No record file shared by all: a model's write touches its own record only.
    QVERIFY(!QFileInfo::exists(root + "/model3d/" + ModelDigestIndex::sharedFileName()));
    // The records count as model files of the cache: a folder of them is still a model folder.
    QVERIFY(CacheSafety::containsOnlyModelFiles(root + "/model3d"));
    QCOMPARE(CacheSafety::ownedModelRecordFiles(root).size(), 3);
}

void TestModelDigestIndex::modelHandedBackIsNotWrittenAgain_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addRow("one at a time") << false;
    QTest::addRow("in a store batch") << true;
}

void TestModelDigestIndex::modelHandedBackIsNotWrittenAgain()
{
    // A run hands the models it read from the cache back to it: only what changes is written.
    QFETCH(bool, batch);
    const QString root = makeSandbox("digest-again") + "/cache";
    auto cache = makeCacheService(root);
    const auto save = [&](const QByteArray &bytes) {
        if (!batch) {
            cache->saveModel3D("m", bytes, "obj", 0);
            return;
        }
        ComponentCacheStoreBatch store(*cache);
        QVERIFY(store.saveModel3D("m", bytes, "obj", 0));
    };
    const QString model = root + "/model3d/m.obj";
    const auto identity = [](const QString &path) {
        struct stat status = {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino)
                                                                         : quint64(0);
    };
    save(modelBytes(1));
    const quint64 modelFile = identity(model);
    const quint64 recordFile = identity(ModelDigestIndex::recordPath(model));
    QVERIFY(modelFile != 0 && recordFile != 0);
    save(modelBytes(1));
    QCOMPARE(identity(model), modelFile);
    QCOMPARE(identity(ModelDigestIndex::recordPath(model)), recordFile);
    // Other bytes, or the same bytes where the file was changed behind the cache's back, are
    // written.
    QVERIFY(writeBytes(model, modelBytes(3)));
    save(modelBytes(1));
    QCOMPARE(cache->loadModel3D("m", "obj"), modelBytes(1));
    save(modelBytes(2));
    QCOMPARE(readBytes(ModelDigestIndex::recordPath(model)),
             ModelDigestIndex::recordBytes(ModelDigestIndex::recordOf(modelBytes(2))));
    QCOMPARE(cache->loadModel3D("m", "obj"), modelBytes(2));
}

void TestModelDigestIndex::damagedRecordVouchesForNothing_data()
{
    QTest::addColumn<QString>("record"); // see putInPlaceOf(); "-" removes the record
    QTest::addColumn<bool>("accepted");  // the model is read
    QTest::addColumn<QString>("reason"); // in the log, for a record that is no file to read

    QTest::addRow("no record (written by an earlier version)") << "-" << true << "";
    QTest::addRow("a FIFO") << "fifo" << false << "a FIFO, not a regular file";
    QTest::addRow("a link to /dev/zero")
        << "zero" << false << "a symbolic link, not a regular file";
    QTest::addRow("past its bound") << "large" << false << "more than the bound of 1 MiB";
    QTest::addRow("cut short") << "{\"size\": 3" << false << "";
    QTest::addRow("no record at all") << "[]" << false << "";
    QTest::addRow("the record of another model")
        << QString::fromUtf8(ModelDigestIndex::recordBytes(ModelDigestIndex::recordOf(stepBytes())))
        << false << "";
}

void TestModelDigestIndex::damagedRecordVouchesForNothing()
{
    QFETCH(QString, record);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    const QString root = makeSandbox("digest-damaged") + "/cache";
    auto cache = makeCacheService(root);
    const QString model = root + "/model3d/m.obj";
    cache->saveModel3D("m", modelBytes(7), "obj", 0);
    if (record == QLatin1String("-"))
        QVERIFY(QFile::remove(ModelDigestIndex::recordPath(model)));
    else
        QVERIFY(putInPlaceOf(ModelDigestIndex::recordPath(model), record, 1024 * 1024));

    // Refused at once: a FIFO is never opened so that it waits for a writer, a device is never
    // read.
    LogCollector log;
    QCOMPARE(cache->loadModel3D("m", "obj"), accepted ? modelBytes(7) : QByteArray());
    if (!accepted) {
        QVERIFY(isInTrash(model, modelBytes(7)));
        QVERIFY(log.contains("Set aside cached 3D model whose size or digest is not the one "
                             "written: " +
                             model));
    }
    if (!reason.isEmpty()) {
        bool named = false;
        for (const QString &line : log.messages(int(LogLevel::Warn)))
            named = named || (line.startsWith("Refused to read the cache file " +
                                              ModelDigestIndex::recordPath(model) + ": ") &&
                              line.contains(reason));
        QVERIFY2(named, qPrintable(log.messages(int(LogLevel::Warn)).join('\n')));
    }

    // Stored again, the model and its record are whole again, the record in the place of
    // whatever was there.
    cache->saveModel3D("m", modelBytes(7), "obj", 0);
    QCOMPARE(cache->loadModel3D("m", "obj"), modelBytes(7));
    QVERIFY(QFileInfo(ModelDigestIndex::recordPath(model)).isFile());
    QVERIFY(!QFileInfo(ModelDigestIndex::recordPath(model)).isSymLink());
}

void TestModelDigestIndex::recordsOfAnEarlierVersionAreAdopted_data()
{
    QTest::addColumn<QString>("shared"); // the one record file: "records" or see putInPlaceOf()
    QTest::addColumn<bool>("adopted");   // its records were read
    QTest::addColumn<bool>("trashed");   // it went to the trash

    QTest::addRow("its records") << "records" << true << true;
    QTest::addRow("unreadable") << "{\"a.obj\": " << false << true;
    QTest::addRow("a FIFO") << "fifo" << false << false;
    QTest::addRow("a link to /dev/zero") << "zero" << false << false;
    QTest::addRow("past its bound") << "large" << false << false;
}

void TestModelDigestIndex::recordsOfAnEarlierVersionAreAdopted()
{
    QFETCH(QString, shared);
    QFETCH(bool, adopted);
    QFETCH(bool, trashed);
    // A model folder as an earlier version left it: a.obj as it recorded it; b.obj replaced
    // by another model since; c.obj it never recorded; d.obj with a record of its own already
    // (another process of this version stored it again), newer than the shared one.
    const QString root = makeSandbox("digest-adopt") + "/cache";
    QVERIFY(makeOwnedRoot(root));
    const QString models = root + "/model3d/";
    for (const char *name : {"a", "b", "c", "d"})
        QVERIFY(writeBytes(models + name + ".obj", modelBytes(name[0])));
    QVERIFY(writeBytes(models + "b.obj", modelBytes(99)));
    const QString sharedPath = models + ModelDigestIndex::sharedFileName();
    const QByteArray records =
        QJsonDocument(QJsonObject{{"a.obj", recordObject(modelBytes('a'))},
                                  {"b.obj", recordObject(modelBytes('b'))},
                                  {"d.obj", recordObject(modelBytes(1234))},
                                  // Names that are no model file of the folder are passed over.
                                  {"../C2040/component.json", recordObject("x")},
                                  {"missing.obj", recordObject(modelBytes(5))}})
            .toJson();
    if (shared == QLatin1String("records"))
        QVERIFY(writeBytes(sharedPath, records));
    else
        QVERIFY(putInPlaceOf(sharedPath, shared, 64 * 1024 * 1024));
    QVERIFY(writeBytes(ModelDigestIndex::recordPath(models + "d.obj"),
                       ModelDigestIndex::recordBytes(ModelDigestIndex::recordOf(modelBytes('d')))));

    // Taken by this version: the records are adopted at once, or the file is refused at once.
    auto cache = makeCacheService(root);
    QCOMPARE(QFileInfo::exists(ModelDigestIndex::recordPath(models + "a.obj")), adopted);
    QCOMPARE(cache->loadModel3D("a", "obj"), modelBytes('a'));
    // Replaced since it was recorded: refused, where its record was kept.
    QCOMPARE(cache->loadModel3D("b", "obj"), adopted ? QByteArray() : modelBytes(99));
    // Never recorded: unverified, as before, and given no record made from reading it.
    QCOMPARE(cache->loadModel3D("c", "obj"), modelBytes('c'));
    QVERIFY(!QFileInfo::exists(ModelDigestIndex::recordPath(models + "c.obj")));
    // A record of its own is never replaced by the shared one.
    QCOMPARE(cache->loadModel3D("d", "obj"), modelBytes('d'));
    QVERIFY(!QFileInfo::exists(ModelDigestIndex::recordPath(models + "missing.obj")));
    QVERIFY(!QFileInfo::exists(root + "/C2040"));

    QCOMPARE(isInTrash(sharedPath), trashed);
    QCOMPARE(QFileInfo::exists(sharedPath) || QFileInfo(sharedPath).isSymLink(), !trashed);
    if (trashed) {
        // Once: the next start finds nothing to adopt.
        auto again = makeCacheService(root);
        QCOMPARE(again->loadModel3D("a", "obj"), modelBytes('a'));
    }
}

void TestModelDigestIndex::twoProcessesKeepEachOthersRecords()
{
    // Two processes store models into one cache at the same time: each model keeps its record,
    // whichever process wrote the last one.
    const QString root = makeSandbox("digest-shared") + "/cache";
    makeCacheService(root);
    QList<QProcess *> writers;
    for (int writer = 1; writer <= 2; ++writer) {
        auto *child = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childScenarioVariable), QStringLiteral("writer"));
        environment.insert(QString::fromLatin1(kRootVariable), root);
        environment.insert(QString::fromLatin1(kWriterVariable), QString::number(writer));
        keepSanitizerPreload(environment);
        child->setProcessEnvironment(environment);
        child->start(Test::ownExecutable(), {});
        writers << child;
    }
    for (QProcess *child : std::as_const(writers)) {
        QVERIFY2(child->waitForFinished(120000), qPrintable(child->errorString()));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        delete child;
    }
    auto cache = makeCacheService(root);
    for (int writer = 1; writer <= 2; ++writer) {
        for (int i = 0; i < kModelsPerWriter; ++i) {
            const QString model = root + "/model3d/" + writerModel(writer, i) + ".obj";
            const QByteArray bytes = modelBytes(1000 * writer + i);
            QCOMPARE(ModelDigestIndex::check(model, bytes), ModelDigestIndex::Verdict::Matches);
            QCOMPARE(cache->loadModel3D(writerModel(writer, i), "obj"), bytes);
        }
    }
}

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestModelDigestIndex)
#include "tst_ModelDigestIndex.moc"
