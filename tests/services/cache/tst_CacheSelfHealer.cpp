#include "services/cache/CacheSelfHealer.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// The tree without the given entries, for "nothing else changed" checks.
QMap<QString, QByteArray> without(QMap<QString, QByteArray> tree, const QStringList &removed)
{
    for (const QString &entry : removed)
        tree.remove(entry);
    return tree;
}

void expectWarning(const QString &text)
{
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
}

} // namespace

class TestCacheSelfHealer : public QObject
{
    Q_OBJECT

private slots:
    void migratesLegacyDatasheet();
    void trashesBrokenFilesAndKeepsUnusableFolder();
    void acceptsPartNumberInOtherCase();
    void refusesMismatchedAndBroken3DMetadata();
    void rewritesMetadataThroughSaveFile();
    void storedFormatCannotLeaveTheFolder();
    void healsModelFolder();
    void trashesTemporaryFilesLeftByACrash();
    void leavesUnprovenEntriesAlone();
    void reportsTrashFailures();
    void model3DMetadata_data();
    void model3DMetadata();
};

void TestCacheSelfHealer::migratesLegacyDatasheet()
{
    const QString root = makeSandbox("heal-legacy");
    QVERIFY(makeOwnedRoot(root));
    QJsonObject metadata = ownedMetadata("C2040");
    metadata.remove("cachedAt");
    QVERIFY(writeOwnedComponent(root, "C2040", metadata));
    QVERIFY(writeBytes(root + "/C2040/datasheet", pdfBytes()));

    QTest::ignoreMessage(QtInfoMsg, qPrintable("Migrated legacy datasheet cache file: " + root +
                                               "/C2040/datasheet.pdf"));
    QTest::ignoreMessage(QtInfoMsg, "Cache self-heal completed, retained 1 component cache dirs "
                                    "and removed 0 invalid dirs");
    QCOMPARE(CacheSelfHealer(root).run(), 1);

    QVERIFY(!QFileInfo::exists(root + "/C2040/datasheet"));
    QCOMPARE(readBytes(root + "/C2040/datasheet.pdf"), pdfBytes());
    const QByteArray written = readBytes(root + "/C2040/component.json");
    QVERIFY2(!written.contains('\n') && !written.contains(": "), written); // compact JSON
    const QJsonObject healed = QJsonDocument::fromJson(written).object();
    QCOMPARE(healed.value("datasheetFormat").toString(), QStringLiteral("pdf"));
    QVERIFY(QDateTime::fromString(healed.value("cachedAt").toString(), Qt::ISODate).isValid());
    QCOMPARE(healed.value("name").toString(), QStringLiteral("Part C2040"));
    QCOMPARE(healed.value("cacheOwner").toString(), QStringLiteral("Corvane"));
}

void TestCacheSelfHealer::trashesBrokenFilesAndKeepsUnusableFolder()
{
    const QString root = makeSandbox("heal-broken");
    QVERIFY(makeOwnedRoot(root));
    // Usable: a valid CAD answer, one valid and one broken preview, an HTML page stored as PDF.
    QVERIFY(
        writeOwnedComponent(root, "C2040", ownedMetadata("C2040", {{"datasheetFormat", "pdf"}})));
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", cadResultBytes()));
    QVERIFY(writeBytes(root + "/C2040/preview_0.jpg", pngBytes()));
    QVERIFY(writeBytes(root + "/C2040/preview_1.jpg", htmlBytes()));
    QVERIFY(writeBytes(root + "/C2040/datasheet.pdf", htmlBytes()));
    // Unusable: broken CAD answer and nothing else to go on.
    QJsonObject empty = ownedMetadata("C2041", {{"name", ""}, {"previewImages", QJsonArray()}});
    QVERIFY(writeOwnedComponent(root, "C2041", empty));
    QVERIFY(writeBytes(root + "/C2041/cad_data.json", "[1,2,3]"));
    const auto before = snapshotTree(root);

    expectWarning("Preserved unusable cache dir because recursive deletion is disabled: " + root +
                  "/C2041");
    QTest::ignoreMessage(QtInfoMsg, "Cache self-heal completed, retained 1 component cache dirs "
                                    "and removed 1 invalid dirs");
    QCOMPARE(CacheSelfHealer(root).run(), 1);

    const QStringList trashed{"C2040/preview_1.jpg", "C2040/datasheet.pdf", "C2041/cad_data.json"};
    for (const QString &entry : trashed)
        QVERIFY2(isInTrash(root + "/" + entry, before.value(entry)), qPrintable(entry));
    QCOMPARE(snapshotTree(root), without(before, trashed));
}

void TestCacheSelfHealer::acceptsPartNumberInOtherCase()
{
    const QString root = makeSandbox("heal-case");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2040", ownedMetadata("c2040")));
    const QByteArray before = readBytes(root + "/C2040/component.json");
    QTest::ignoreMessage(QtInfoMsg, "Cache self-heal completed, retained 1 component cache dirs "
                                    "and removed 0 invalid dirs");
    QCOMPARE(CacheSelfHealer(root).run(), 1);
    QCOMPARE(readBytes(root + "/C2040/component.json"), before); // nothing to repair
}

void TestCacheSelfHealer::refusesMismatchedAndBroken3DMetadata()
{
    const QString root = makeSandbox("heal-mismatch");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2040", ownedMetadata("C2041")));
    QVERIFY(writeOwnedComponent(
        root, "C2042",
        ownedMetadata("C2042", {{"model3duuid", "u"}, {"model3dRotation", QJsonArray{1, 2}}})));
    QVERIFY(writeBytes(root + "/C2042/cad_data.json", "broken"));
    const auto before = snapshotTree(root);
    CacheSelfHealer healer(root);
    expectWarning("Preserved cache dir with mismatched component ID: " + root + "/C2040");
    QVERIFY(!healer.healComponentDir("C2040"));
    expectWarning("Preserved cache dir with invalid 3D metadata: " + root + "/C2042");
    QVERIFY(!healer.healComponentDir("C2042"));
    expectWarning("Preserved invalid cache dir without verifiable metadata: " + root + "/C2043");
    QVERIFY(QDir().mkpath(root + "/C2043"));
    QVERIFY(!healer.healComponentDir("C2043"));
    QVERIFY(writeBytes(root + "/C2043/component.json", "{"));
    expectWarning("Preserved cache dir with unreadable metadata: " + root + "/C2043");
    QVERIFY(!healer.healComponentDir("C2043"));
    QCOMPARE(without(snapshotTree(root), {"C2043/", "C2043/component.json"}), before);
}

void TestCacheSelfHealer::rewritesMetadataThroughSaveFile()
{
    const QString root = makeSandbox("heal-savefile");
    QVERIFY(makeOwnedRoot(root));
    QJsonObject metadata = ownedMetadata("C2040");
    metadata.remove("cachedAt");
    QVERIFY(writeOwnedComponent(root, "C2040", metadata));
    const QByteArray original = readBytes(root + "/C2040/component.json");
    // A second name for the same file: a rewrite in place would show through it.
    const QString alias = makeSandbox("heal-alias") + "/component.json";
    QVERIFY(::link(QFile::encodeName(root + "/C2040/component.json").constData(),
                   QFile::encodeName(alias).constData()) == 0);

    QTest::ignoreMessage(QtInfoMsg, "Cache self-heal completed, retained 1 component cache dirs "
                                    "and removed 0 invalid dirs");
    QCOMPARE(CacheSelfHealer(root).run(), 1);
    QVERIFY(readObject(root + "/C2040/component.json").contains("cachedAt"));
    QCOMPARE(readBytes(alias), original);
}

void TestCacheSelfHealer::storedFormatCannotLeaveTheFolder()
{
    const QString sandbox = makeSandbox("heal-escape");
    const QString root = sandbox + "/cache";
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeBytes(sandbox + "/victim", "not a datasheet"));
    // With a folder "datasheet.x" in place, "x/../../../victim" would name a file outside.
    QVERIFY(QDir().mkpath(root + "/C2040/datasheet.x"));
    QVERIFY(writeOwnedComponent(
        root, "C2040", ownedMetadata("C2040", {{"datasheetFormat", "x/../../../victim"}})));
    QTest::ignoreMessage(QtInfoMsg, "Cache self-heal completed, retained 1 component cache dirs "
                                    "and removed 0 invalid dirs");
    QCOMPARE(CacheSelfHealer(root).run(), 1);
    QCOMPARE(readBytes(sandbox + "/victim"), QByteArray("not a datasheet"));
    QVERIFY(!isInTrash(sandbox + "/victim"));
}

void TestCacheSelfHealer::healsModelFolder()
{
    const QString root = makeSandbox("heal-models");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeBytes(root + "/model3d/good.obj", objBytes()));
    QVERIFY(writeBytes(root + "/model3d/good.STEP", stepBytes()));
    QVERIFY(writeBytes(root + "/model3d/.tmpAbc.obj", objBytes()));
    QVERIFY(writeBytes(root + "/model3d/empty.step", QByteArray()));
    QVERIFY(writeBytes(root + "/model3d/bad.wrl", "#VRML V2.0 utf8\nnothing"));
    QVERIFY(writeBytes(root + "/model3d/notes.txt", "kept"));
    const auto before = snapshotTree(root);

    CacheSelfHealer(root).healModel3DFiles();

    const QStringList trashed{"model3d/.tmpAbc.obj", "model3d/empty.step", "model3d/bad.wrl"};
    for (const QString &entry : trashed)
        QVERIFY2(isInTrash(root + "/" + entry, before.value(entry)), qPrintable(entry));
    QCOMPARE(snapshotTree(root), without(before, trashed));
}

void TestCacheSelfHealer::trashesTemporaryFilesLeftByACrash()
{
    const QString root = makeSandbox("heal-staged");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2040"));
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", cadResultBytes()));
    // Left by a writer that stopped between staging and renaming an hour ago.
    const QString leftOver = root + "/C2040/.cad_data.json_3_18c1a2b3c4d.tmp";
    QVERIFY(writeBytes(leftOver, "{\"half\":"));
    QFile old(leftOver);
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                            QFileDevice::FileModificationTime));
    old.close();
    // Staged a moment ago by a writer that may still be at work, and hidden files of no writer.
    QVERIFY(writeBytes(root + "/C2040/.component.json_4_18c1a2b3c4e.tmp", "{}"));
    QVERIFY(writeBytes(root + "/C2040/.notes", "kept"));
    const auto before = snapshotTree(root);

    QTest::ignoreMessage(QtInfoMsg,
                         qPrintable("Removed left-over temporary cache file: " + leftOver));
    QTest::ignoreMessage(QtInfoMsg, "Cache self-heal completed, retained 1 component cache dirs "
                                    "and removed 0 invalid dirs");
    QCOMPARE(CacheSelfHealer(root).run(), 1);

    const QString entry = "C2040/.cad_data.json_3_18c1a2b3c4d.tmp";
    QVERIFY(isInTrash(leftOver, before.value(entry)));
    QCOMPARE(snapshotTree(root), without(before, {entry}));
}

void TestCacheSelfHealer::leavesUnprovenEntriesAlone()
{
    // A root without a valid marker is not touched at all.
    const QString unowned = makeSandbox("heal-unowned");
    QVERIFY(writeOwnedComponent(unowned, "C2040"));
    QVERIFY(writeBytes(unowned + "/C2040/cad_data.json", "broken"));
    QVERIFY(writeBytes(unowned + "/.corvane-cache.json", markerBytes("model3d")));
    auto before = snapshotTree(unowned);
    expectWarning("Skipped cache self-heal because ownership cannot be verified: " + unowned);
    QCOMPARE(CacheSelfHealer(unowned).run(), 0);
    QCOMPARE(snapshotTree(unowned), before);

    // In an owned root, foreign folders and a model folder without its marker stay as they are.
    const QString root = makeSandbox("heal-foreign");
    QVERIFY(makeOwnedRoot(root, false));
    QVERIFY(writeJson(root + "/C2040/component.json", {{"lcscId", "C2040"}}));
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", "broken"));
    QVERIFY(writeBytes(root + "/photos/cat.jpg", "meow"));
    QVERIFY(writeBytes(root + "/model3d/empty.obj", QByteArray()));
    before = snapshotTree(root);
    expectWarning("Preserved cache entry with unverifiable ownership: " + root + "/C2040");
    expectWarning("Preserved cache entry with unverifiable ownership: " + root + "/photos");
    expectWarning("Skipped 3D cache self-heal because ownership cannot be verified: " + root +
                  "/model3d");
    QCOMPARE(CacheSelfHealer(root).run(), 0);
    QCOMPARE(snapshotTree(root), before);

    // No root at all heals nothing, not the working folder.
    QCOMPARE(CacheSelfHealer(QString()).run(), 0);
}

void TestCacheSelfHealer::reportsTrashFailures()
{
    const QString root = makeSandbox("heal-trash-fails");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2040"));
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", "broken"));
    QVERIFY(writeBytes(root + "/C2040/preview_2.jpg", "broken"));
    const auto before = snapshotTree(root);
    const TrashFunction refuses = [](const QString &, QString *error) {
        *error = QStringLiteral("trash unavailable");
        return false;
    };
    expectWarning("Preserved broken cad_data.json: " + root +
                  "/C2040/cad_data.json trash unavailable");
    expectWarning("Preserved invalid preview cache file: " + root +
                  "/C2040/preview_2.jpg trash unavailable");
    QTest::ignoreMessage(QtInfoMsg, "Cache self-heal completed, retained 1 component cache dirs "
                                    "and removed 0 invalid dirs");
    QCOMPARE(CacheSelfHealer(root, refuses).run(), 1);
    QCOMPARE(snapshotTree(root), before);
}

void TestCacheSelfHealer::model3DMetadata_data()
{
    QTest::addColumn<QJsonObject>("metadata");
    QTest::addColumn<bool>("valid");
    QTest::addRow("no model") << QJsonObject() << true;
    QTest::addRow("complete") << QJsonObject{{"model3duuid", "u"},
                                             {"model3dName", "n"},
                                             {"model3dTranslation", QJsonObject{{"x", 1}}},
                                             {"model3dRotation", QJsonObject{{"z", 90}}}}
                              << true;
    QTest::addRow("empty uuid") << QJsonObject{{"model3duuid", ""}} << false;
    QTest::addRow("name as number")
        << QJsonObject{{"model3duuid", "u"}, {"model3dName", 3}} << false;
    QTest::addRow("translation as text")
        << QJsonObject{{"model3duuid", "u"}, {"model3dTranslation", "1,2,3"}} << false;
}

void TestCacheSelfHealer::model3DMetadata()
{
    QFETCH(QJsonObject, metadata);
    QFETCH(bool, valid);
    // The healer keeps a folder whose 3D reference is well formed, and only such a one.
    const QString root = makeSandbox("heal-model3d") + "/cache";
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2040", ownedMetadata("C2040", metadata)));
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", cadResultBytes()));
    QCOMPARE(CacheSelfHealer(root).healComponentDir("C2040"), valid);
}

CORVANE_TEST_GUILESS_MAIN(TestCacheSelfHealer)
#include "tst_CacheSelfHealer.moc"
