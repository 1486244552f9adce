#include "services/cache/CacheDirectoryMigrator.h"
#include "services/cache/CacheSafety.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// A claimed, empty cache root with its model folder.
QString claimedTarget(const QString &name)
{
    const QString target = makeSandbox(name);
    QString error;
    if (!CacheSafety::ensureCacheRoot(target, &error) ||
        !CacheSafety::ensureModel3DDirectory(target, &error))
        qFatal("Cannot claim %s: %s", qPrintable(target), qPrintable(error));
    return target;
}

QMap<QString, QByteArray> withoutEmptyFolders(QMap<QString, QByteArray> tree)
{
    const QStringList keys = tree.keys();
    for (const QString &key : keys) {
        if (!key.endsWith('/'))
            continue;
        const bool holdsSomething = std::any_of(keys.cbegin(), keys.cend(), [&](const QString &k) {
            return k != key && k.startsWith(key);
        });
        if (!holdsSomething)
            tree.remove(key);
    }
    return tree;
}

} // namespace

class TestCacheDirectoryMigrator : public QObject
{
    Q_OBJECT

private slots:
    void nothingToMigrate();
    void movesOwnedEntries();
    void fillsEmptyTargetFolder();
    void refusesWhenAnythingIsInTheWay_data();
    void refusesWhenAnythingIsInTheWay();
    void takesOverLegacyCache();
    void rollsBackWhenAMoveFails();
};

void TestCacheDirectoryMigrator::nothingToMigrate()
{
    const QString target = claimedTarget("mig-none-target");
    const auto before = snapshotTree(target);
    QString error;
    QVERIFY(CacheDirectoryMigrator::migrate(target, target, &error));
    QVERIFY(CacheDirectoryMigrator::migrate(target + "/missing", target, &error));
    QVERIFY(CacheDirectoryMigrator::migrate(QString(), target, &error));
    // An unowned, empty source is a legacy cache with nothing in it.
    const QString empty = makeSandbox("mig-none-empty");
    QVERIFY(CacheDirectoryMigrator::migrate(empty, target, &error));
    QCOMPARE(snapshotTree(target), before);
    QVERIFY(snapshotTree(empty).isEmpty());
}

void TestCacheDirectoryMigrator::movesOwnedEntries()
{
    const QString source = makeSandbox("mig-owned-source");
    QVERIFY(makeOwnedRoot(source));
    QVERIFY(writeOwnedComponent(source, "C2040"));
    QVERIFY(writeBytes(source + "/C2040/symbol.json", "{\"s\":1}"));
    QVERIFY(writeOwnedComponent(source, "C2041"));
    QVERIFY(writeBytes(source + "/C2041/datasheet.pdf", pdfBytes()));
    QVERIFY(writeBytes(source + "/model3d/x.step", stepBytes()));
    QVERIFY(writeBytes(source + "/photos/cat.jpg", "meow"));
    QVERIFY(writeJson(source + "/C2042/component.json", {{"lcscId", "C2042"}})); // not owned
    const auto sourceBefore = snapshotTree(source);
    const QString target = claimedTarget("mig-owned-target");

    QString error;
    QVERIFY2(CacheDirectoryMigrator::migrate(source, target, &error), qPrintable(error));

    const QStringList moved{"C2040/component.json", "C2040/symbol.json", "C2041/component.json",
                            "C2041/datasheet.pdf", "model3d/x.step"};
    const auto targetTree = snapshotTree(target);
    for (const QString &entry : moved)
        QCOMPARE(targetTree.value(entry), sourceBefore.value(entry));
    QVERIFY(CacheSafety::isOwnedComponentDir(target, target + "/C2040"));
    QVERIFY(CacheSafety::isOwnedModelFile(target, target + "/model3d/x.step"));

    auto expectedSource = sourceBefore;
    for (const QString &entry : moved)
        expectedSource.remove(entry);
    expectedSource.remove("C2040/");
    expectedSource.remove("C2041/");
    QCOMPARE(snapshotTree(source), expectedSource);
}

void TestCacheDirectoryMigrator::fillsEmptyTargetFolder()
{
    const QString source = makeSandbox("mig-fill-source");
    QVERIFY(makeOwnedRoot(source));
    QVERIFY(writeOwnedComponent(source, "C2040"));
    const QString target = claimedTarget("mig-fill-target");
    QVERIFY(QDir().mkpath(target + "/C2040"));
    QString error;
    QVERIFY2(CacheDirectoryMigrator::migrate(source, target, &error), qPrintable(error));
    QVERIFY(CacheSafety::isOwnedComponentDir(target, target + "/C2040"));
}

void TestCacheDirectoryMigrator::refusesWhenAnythingIsInTheWay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");   // %1 filled by the test
    QTest::addColumn<QString>("subject"); // relative to "S:" source or "T:" target
    QTest::addRow("part cached on both sides")
        << "same part" << QStringLiteral("缓存迁移目标已存在同名文件：%1")
        << "T:C2040/component.json";
    QTest::addRow("unowned target folder")
        << "unowned target folder" << QStringLiteral("缓存迁移目标包含未托管目录：%1") << "T:C2040";
    QTest::addRow("unknown file in part folder")
        << "notes" << QStringLiteral("缓存迁移遇到无法验证的组件内容：%1") << "S:C2040/notes.txt";
    QTest::addRow("hidden file in part folder")
        << "hidden" << QStringLiteral("缓存迁移遇到无法验证的组件内容：%1") << "S:C2040/.notes";
    QTest::addRow("subfolder in part folder")
        << "subfolder" << QStringLiteral("缓存迁移遇到无法验证的组件内容：%1") << "S:C2040/sub";
    QTest::addRow("model on both sides")
        << "same model" << QStringLiteral("缓存迁移目标已存在同名三维模型：%1")
        << "T:model3d/x.obj";
    QTest::addRow("stray file in unowned source")
        << "stray" << QStringLiteral("旧缓存目录包含无法验证归属的数据，源目录已保留：%1") << "S:";
    QTest::addRow("unowned target")
        << "unowned target" << QStringLiteral("缓存迁移目标没有有效所有权标记：%1") << "T:";
}

void TestCacheDirectoryMigrator::refusesWhenAnythingIsInTheWay()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(QString, subject);
    const QString source = makeSandbox("mig-refuse-source");
    QString target = claimedTarget("mig-refuse-target");
    if (kind != "stray")
        QVERIFY(makeOwnedRoot(source));
    QVERIFY(writeOwnedComponent(source, "C2040"));
    QVERIFY(writeBytes(source + "/model3d/x.obj", objBytes()));

    if (kind == "same part") {
        QVERIFY(writeOwnedComponent(target, "C2040"));
    } else if (kind == "unowned target folder") {
        QVERIFY(writeBytes(target + "/C2040/mine.txt", "x"));
    } else if (kind == "notes") {
        QVERIFY(writeBytes(source + "/C2040/notes.txt", "x"));
    } else if (kind == "hidden") {
        QVERIFY(writeBytes(source + "/C2040/.notes", "x"));
    } else if (kind == "subfolder") {
        QVERIFY(QDir().mkpath(source + "/C2040/sub"));
    } else if (kind == "same model") {
        QVERIFY(writeBytes(target + "/model3d/x.obj", objBytes()));
    } else if (kind == "stray") {
        QVERIFY(writeBytes(source + "/readme.txt", "x"));
    } else if (kind == "unowned target") {
        target = makeSandbox("mig-refuse-unowned");
    }
    const auto sourceBefore = snapshotTree(source);
    const auto targetBefore = snapshotTree(target);

    QString message;
    QVERIFY(!CacheDirectoryMigrator::migrate(source, target, &message));
    QString path = (subject.startsWith("S:") ? source : target);
    if (subject.size() > 2)
        path += "/" + subject.mid(2);
    QCOMPARE(message, error.arg(path));
    QCOMPARE(snapshotTree(source), sourceBefore);
    QCOMPARE(snapshotTree(target), targetBefore);
}

void TestCacheDirectoryMigrator::takesOverLegacyCache()
{
    const QString source = makeSandbox("mig-legacy-source");
    const QJsonObject legacy{{"lcscId", "c2040"}, {"name", "RP2040"}, {"datasheet", "x"}};
    QVERIFY(writeJson(source + "/C2040/component.json", legacy));
    QVERIFY(writeBytes(source + "/C2040/cad_data.json", cadResultBytes()));
    QVERIFY(writeBytes(source + "/model3d/Some Model.OBJ", objBytes()));
    const QString target = claimedTarget("mig-legacy-target");

    QString error;
    QVERIFY2(CacheDirectoryMigrator::migrate(source, target, &error), qPrintable(error));

    QJsonObject upgraded = legacy;
    upgraded.insert("cacheOwner", "Corvane");
    upgraded.insert("cacheEntryVersion", 1);
    QCOMPARE(QJsonDocument::fromJson(readBytes(target + "/C2040/component.json")).object(),
             upgraded);
    QCOMPARE(readBytes(target + "/C2040/cad_data.json"), cadResultBytes());
    QCOMPARE(readBytes(target + "/model3d/Some Model.OBJ"), objBytes());
    QVERIFY(CacheSafety::isOwnedComponentDir(target, target + "/C2040"));
    // The old folder is not claimed; it keeps its (now empty) model folder only.
    QCOMPARE(snapshotTree(source).keys(), QStringList{"model3d/"});
}

void TestCacheDirectoryMigrator::rollsBackWhenAMoveFails()
{
    const QString source = makeSandbox("mig-rollback-source");
    QVERIFY(writeJson(source + "/C2040/component.json", {{"lcscId", "C2040"}, {"name", "a"}}));
    QVERIFY(writeBytes(source + "/C2040/cad_data.json", cadResultBytes()));
    QVERIFY(writeBytes(source + "/C2040/symbol.json", "{}"));
    QVERIFY(writeJson(source + "/C2041/component.json", {{"lcscId", "C2041"}, {"name", "b"}}));
    QVERIFY(writeBytes(source + "/C2041/preview_0.jpg", pngBytes()));
    const QString target = claimedTarget("mig-rollback-target");
    const auto sourceBefore = snapshotTree(source);
    const auto targetBefore = snapshotTree(target);

    // The last part's image cannot be renamed: three or four moves succeed before it fails.
    ImmutableFile pinned(source + "/C2041/preview_0.jpg");
    if (!pinned.ok())
        QSKIP("Files cannot be made immutable here");
    QString error;
    LogCollector log;
    QVERIFY(!CacheDirectoryMigrator::migrate(source, target, &error));
    QCOMPARE(error, QStringLiteral("无法迁移缓存文件：%1").arg(source + "/C2041/preview_0.jpg"));
    const QString failure = "Failed to migrate cache file: " + source + "/C2041/preview_0.jpg -> " +
                            target + "/C2041/preview_0.jpg";
    QCOMPARE(log.functionOf(failure),
             QStringLiteral("Corvane::CacheDirectoryMigrator::moveEntriesTransactional"));
    // Every file is back with its earlier bytes, the legacy metadata included.
    QCOMPARE(snapshotTree(source), sourceBefore);
    QCOMPARE(withoutEmptyFolders(snapshotTree(target)), targetBefore);
}

CORVANE_TEST_GUILESS_MAIN(TestCacheDirectoryMigrator)
#include "tst_CacheDirectoryMigrator.moc"
