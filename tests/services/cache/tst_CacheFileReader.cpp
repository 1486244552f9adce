#include "core/logging/LogTypes.h"
#include "core/network/NetworkRequestProfile.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CachedComponentEntry.h"
#include "services/cache/ComponentCacheService.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

QString reasonOf(const QString &shape)
{
    if (shape == QLatin1String("fifo"))
        return QStringLiteral("a FIFO, not a regular file");
    if (shape == QLatin1String("folder"))
        return QStringLiteral("a folder, not a regular file");
    if (shape == QLatin1String("large"))
        return QStringLiteral("more than the bound of");
    if (shape == QLatin1String("device"))
        return QStringLiteral("a character device, not a regular file");
    return QStringLiteral("a symbolic link, not a regular file");
}

// What the user is told stands in a cache file's place ("zero" is a link to /dev/zero).
QString standingOf(const QString &shape)
{
    if (shape == QLatin1String("fifo"))
        return QStringLiteral("一个 FIFO（命名管道）");
    if (shape == QLatin1String("folder"))
        return QStringLiteral("一个文件夹");
    if (shape == QLatin1String("device"))
        return QStringLiteral("一个设备文件");
    return QStringLiteral("一个符号链接");
}

// /dev/null's own device, made at `path`; false where this account may not make devices.
bool makeDevice(const QString &path)
{
    QFile::remove(path);
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

} // namespace

// Every file the component cache reads is read under one rule: a regular file, never through
// a link, of at most the bound of its kind. Whatever else is put in a cache file's place is
// refused at once with a line naming the file and the reason, left where it is, and the read
// behaves as for a missing file. A FIFO never holds a reader up: each row ends because the
// cache refuses, without any time-out.
class TestCacheFileReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void boundsFollowWhatTheCacheStores_data();
    void boundsFollowWhatTheCacheStores();
    void everyFileTheCacheReadsIsRefusedWhenNoRegularFile_data();
    void everyFileTheCacheReadsIsRefusedWhenNoRegularFile();
    void markersThatAreNoRegularFileMakeNoRoot_data();
    void markersThatAreNoRegularFileMakeNoRoot();

private:
    QString m_root;
    std::unique_ptr<ComponentCacheService> m_cache;
};

void TestCacheFileReader::init()
{
    // What an earlier test found is not this test's to tell.
    CacheFileReader::takeRefusalNotices();
    m_root = makeSandbox("file-reader") + "/cache";
    m_cache = makeCacheService(m_root);
}

void TestCacheFileReader::boundsFollowWhatTheCacheStores_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("bound");
    const auto download = [](ResourceType type) {
        return NetworkRequestProfile::forType(type).maxResponseBytes;
    };
    QTest::addRow("metadata") << "C2040/component.json" << qint64(1024 * 1024);
    QTest::addRow("root marker") << ".corvane-cache.json" << qint64(1024 * 1024);
    QTest::addRow("model folder marker") << "model3d/.corvane-model3d.json" << qint64(1024 * 1024);
    QTest::addRow("CAD answer") << "C2040/cad_data.json" << download(ResourceType::CadData);
    QTest::addRow("preview") << "C2040/preview_2.jpg" << download(ResourceType::PreviewImage);
    QTest::addRow("datasheet") << "C2040/datasheet.pdf" << download(ResourceType::Datasheet);
    QTest::addRow("OBJ model") << "model3d/a.obj" << download(ResourceType::Model3DObj);
    QTest::addRow("STEP model") << "model3d/a.step" << download(ResourceType::Model3DStep);
    QTest::addRow("VRML model") << "model3d/a.wrl" << 2 * download(ResourceType::Model3DObj);
    QTest::addRow("model record") << "model3d/a.obj.digest" << qint64(1024 * 1024);
    QTest::addRow("records of an earlier version")
        << "model3d/.corvane-model3d-digests.json" << qint64(64 * 1024 * 1024);
}

void TestCacheFileReader::boundsFollowWhatTheCacheStores()
{
    QFETCH(QString, name);
    QFETCH(qint64, bound);
    QCOMPARE(CacheFileReader::boundOf(m_root + "/" + name), bound);
}

void TestCacheFileReader::everyFileTheCacheReadsIsRefusedWhenNoRegularFile_data()
{
    QTest::addColumn<QString>("file"); // below the root
    QTest::addColumn<QString>("shape");

    for (const char *shape : {"fifo", "zero", "large", "link", "folder", "device"}) {
        for (const char *file :
             {"C2040/component.json", "C2040/cad_data.json", "C2040/preview_0.jpg",
              "C2040/datasheet.pdf", "model3d/m.obj", "model3d/m.obj.digest"}) {
            // A folder in a file's place is only a question for the files read by name.
            if (QByteArray(shape) == "folder" && QByteArray(file).endsWith(".digest"))
                continue;
            QTest::addRow("%s as %s", file, shape) << QString::fromLatin1(file) << shape;
        }
    }
}

void TestCacheFileReader::everyFileTheCacheReadsIsRefusedWhenNoRegularFile()
{
    QFETCH(QString, file);
    QFETCH(QString, shape);
    // A whole entry and model, each of which reads as it should.
    QVERIFY(
        writeOwnedComponent(m_root, "C2040", ownedMetadata("C2040", {{"datasheetFormat", "pdf"}})));
    QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", cadResultBytes()));
    QVERIFY(writeBytes(m_root + "/C2040/preview_0.jpg", pngBytes()));
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.pdf", pdfBytes()));
    m_cache->saveModel3D("m", objBytes(), "obj", 0);
    const QString path = m_root + "/" + file;
    const QByteArray good = readBytes(path);
    QVERIFY(!good.isEmpty());
    if (shape == QLatin1String("device")) {
        if (!makeDevice(path))
            QSKIP("this account cannot make a device");
    } else {
        QVERIFY(putInPlaceOf(path, shape, CacheFileReader::boundOf(path), good));
    }

    LogCollector log;
    const CachedComponentEntry entry = m_cache->loadEntry("C2040", {true, true});
    const bool metadata = file.endsWith("component.json");
    QCOMPARE(bool(entry.record), !metadata);
    if (!metadata) {
        QCOMPARE(entry.hasCadData, !file.endsWith("cad_data.json"));
        QCOMPARE(entry.previewImages.value(0).isEmpty(), file.endsWith("preview_0.jpg"));
        QCOMPARE(entry.datasheet.isEmpty(), file.endsWith("datasheet.pdf"));
    }
    // Each single read of the file refuses it as well.
    if (metadata) {
        QVERIFY(m_cache->loadComponentData("C2040").isNull());
        QVERIFY(m_cache->loadMetadata("C2040").isEmpty());
    } else if (file.endsWith("cad_data.json")) {
        QVERIFY(m_cache->loadCadData("C2040").isEmpty());
        QVERIFY(!m_cache->hasSymbolFootprintCache("C2040"));
    } else if (file.endsWith("preview_0.jpg")) {
        QVERIFY(m_cache->loadPreviewImage("C2040", 0).isEmpty());
    } else if (file.endsWith("datasheet.pdf")) {
        QVERIFY(m_cache->loadDatasheet("C2040").isEmpty());
    }
    const QByteArray model = m_cache->loadModel3D("m", "obj");
    QCOMPARE(model.isEmpty(), file.startsWith("model3d/"));
    QVERIFY(!m_cache->copyModel3DToFile("m", "obj", makeSandbox("file-reader-out") + "/m.obj") ||
            !file.startsWith("model3d/"));

    // Named with its reason (a folder is no file to read, and a model folder entry that is no
    // plain file is not the cache's to read at all).
    bool named = false;
    for (const QString &line : log.messages(int(LogLevel::Warn)))
        named = named || (line.startsWith("Refused to read the cache file " + path + ": ") &&
                          line.contains(reasonOf(shape)));
    const bool readByName = shape != QLatin1String("folder") &&
                            (file.endsWith("component.json") || file.endsWith(".digest"));
    if (readByName)
        QVERIFY2(named, qPrintable(log.messages(int(LogLevel::Warn)).join('\n')));
    // It was never read, and never deleted: it stays, or (a file in the place of one the cache
    // checks and sets aside) went to the trash.
    QVERIFY(QFileInfo::exists(path) || QFileInfo(path).isSymLink() || isInTrash(path));

    // The user is told once what stands in the place of a file the cache keeps for the network's
    // answers, not of an oversized file (a file the network may send again) or of the cache's
    // own records.
    const QStringList expected =
        shape == QLatin1String("large") || file.endsWith(".digest")
            ? QStringList()
            : QStringList{QStringLiteral("缓存文件 %1 的位置上是%2，不是普通文件，没有读取它；数据"
                                         "改从网络获取")
                              .arg(path, standingOf(shape))};
    QCOMPARE(CacheFileReader::takeRefusalNotices(), expected);
    QCOMPARE(CacheFileReader::takeRefusalNotices(), QStringList());
}

void TestCacheFileReader::markersThatAreNoRegularFileMakeNoRoot_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("shape");
    for (const char *shape : {"fifo", "zero", "large", "link"}) {
        QTest::addRow("root marker as %s", shape) << ".corvane-cache.json" << shape;
        QTest::addRow("model folder marker as %s", shape)
            << "model3d/.corvane-model3d.json" << shape;
    }
}

void TestCacheFileReader::markersThatAreNoRegularFileMakeNoRoot()
{
    QFETCH(QString, marker);
    QFETCH(QString, shape);
    const QString root = makeSandbox("file-reader-marker") + "/cache";
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeBytes(root + "/model3d/m.obj", objBytes()));
    const QString path = root + "/" + marker;
    QVERIFY(putInPlaceOf(path, shape, CacheFileReader::boundOf(path), readBytes(path)));

    // The marker proves nothing now. A FIFO, a device or a link in its place is no file of the
    // cache's: the folder is refused and it stays. A regular file past the bound, in a folder
    // of nothing but the cache's names, is made a marker again.
    ComponentCacheService cache;
    QString error;
    const bool taken = cache.setCacheDirectory(root, false, &error);
    if (shape == QLatin1String("large") && taken) {
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(path).size() < 1024);
    } else {
        QVERIFY(!taken);
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
    }
}

CORVANE_TEST_GUILESS_MAIN(TestCacheFileReader)
#include "tst_CacheFileReader.moc"
