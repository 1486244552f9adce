/*
 * Runs the cache self-healer on real folders in a sandbox and checks what goes to the trash, what
 * is rewritten and what stays. The usual test builds a cache root, takes a snapshot of its tree,
 * announces the log lines it expects, heals, and compares the tree with the snapshot less the
 * trashed entries. Messages have to be announced before the call that logs them. The healer is
 * driven through run(), which returns the number of part folders retained, or through its steps
 * for one folder or the models; the test of unstamped folders goes through the cache service and
 * its store batch instead.
 */
#include "model/ComponentData.h"
#include "services/cache/CacheFileReader.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/CacheSelfHealer.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ComponentCacheStoreBatch.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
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
    // A name the map lacks is passed over in silence, so entries have to match the snapshot's
    // keys: paths below the root, folders with a trailing slash as in "C2043/".
    for (const QString &entry : removed)
        tree.remove(entry);
    return tree;
}

void expectWarning(const QString &text)
{
    // The text has to match in full, and Qt Test fails the test if the message never comes, so
    // this demands the warning as well as silencing it.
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
    void claimsTheCachesOwnFolderLeftWithoutStamp_data();
    void claimsTheCachesOwnFolderLeftWithoutStamp();
    void model3DMetadata_data();
    void model3DMetadata();
};

// A datasheet stored without an extension gets one from its content: the PDF bytes make it
// datasheet.pdf, and one rewrite of the metadata adds both the format and the missing time.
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
    // Checked on the raw bytes, because parsing them would hide the layout.
    QVERIFY2(!written.contains('\n') && !written.contains(": "), written); // compact JSON
    const QJsonObject healed = QJsonDocument::fromJson(written).object();
    QCOMPARE(healed.value("datasheetFormat").toString(), QStringLiteral("pdf"));
    QVERIFY(QDateTime::fromString(healed.value("cachedAt").toString(), Qt::ISODate).isValid());
    // Keys that needed no repair have to survive the rewrite. Without the owner the folder could
    // not be verified at the next run.
    QCOMPARE(healed.value("name").toString(), QStringLiteral("Part C2040"));
    QCOMPARE(healed.value("cacheOwner").toString(), QStringLiteral("Corvane"));
}

// The two folders differ in what is left once the broken files are gone. C2040 still has a name, a
// CAD answer and a preview, so it is retained. C2041 has no name, no listed preview and no CAD
// answer, so the summary counts it as invalid, yet its folder and component.json stay on disk.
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
    // This parses as JSON, but a CAD answer has to be an object, so an array counts as broken.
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
    // C2040's component.json has to be unchanged too: it still gives the format "pdf" although the
    // datasheet itself went to the trash.
    QCOMPARE(snapshotTree(root), without(before, trashed));
}

// The folder is C2040 and its metadata says c2040. The two are compared without regard to case,
// and the difference alone is no reason for a rewrite.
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
    // The rotation is an array where an object is expected. The CAD answer is broken as well, and
    // the last comparison finds it still in place: a folder refused for its metadata keeps its
    // broken files.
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
    // One folder serves two cases: first it is empty, so there is no metadata at all, then its
    // component.json breaks off after the opening brace.
    QVERIFY(QDir().mkpath(root + "/C2043"));
    QVERIFY(!healer.healComponentDir("C2043"));
    QVERIFY(writeBytes(root + "/C2043/component.json", "{"));
    expectWarning("Preserved cache dir with unreadable metadata: " + root + "/C2043");
    QVERIFY(!healer.healComponentDir("C2043"));
    // C2043 was made after the snapshot, so its folder and file are taken out before comparing.
    QCOMPARE(without(snapshotTree(root), {"C2043/", "C2043/component.json"}), before);
}

void TestCacheSelfHealer::rewritesMetadataThroughSaveFile()
{
    const QString root = makeSandbox("heal-savefile");
    QVERIFY(makeOwnedRoot(root));
    QJsonObject metadata = ownedMetadata("C2040");
    // Gives the healer a gap to fill. Without a rewrite the comparison of the alias at the end
    // would prove nothing.
    metadata.remove("cachedAt");
    QVERIFY(writeOwnedComponent(root, "C2040", metadata));
    const QByteArray original = readBytes(root + "/C2040/component.json");
    // A second name for the same file: a rewrite in place would show through it.
    const QString alias = makeSandbox("heal-alias") + "/component.json";
    // A hard link needs both names on one file system. Writing in place changes the file that both
    // names share, while renaming a new file over component.json moves that name alone and leaves
    // the alias with the old bytes.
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
    // Lies beside the root, not in it, and holds no datasheet, so a healer that followed the path
    // would have a reason to trash it.
    QVERIFY(writeBytes(sandbox + "/victim", "not a datasheet"));
    // With a folder "datasheet.x" in place, "x/../../../victim" would name a file outside.
    QVERIFY(QDir().mkpath(root + "/C2040/datasheet.x"));
    // Appended to "datasheet.", this format gives cache/C2040/datasheet.x/../../../victim. The
    // three steps up lead to C2040, to cache and to the sandbox, where victim lies.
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
    // Good OBJ bytes under a temporary name: this file goes to the trash for its name, the next
    // two for their content.
    QVERIFY(writeBytes(root + "/model3d/.tmpAbc.obj", objBytes()));
    QVERIFY(writeBytes(root + "/model3d/empty.step", QByteArray()));
    // The VRML header line is right but no model follows it, so the header alone must not pass.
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
    // A file just written carries the present time, so it is set back by 3600 seconds, for which
    // it has to be open. Age decides here: the next file has the same form of name but a fresh
    // time, and stays.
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
    // A marker is present, but it is the one for a model folder, so mere presence must not count
    // as proof.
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
    // In an owned model folder an empty model goes to the trash, as empty.step does in
    // healsModelFolder(). Here it has to stay.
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
    // Takes the place of the real trash: it returns false and fills in the reason, which then ends
    // both warnings below.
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
    // The folder still counts as retained although both broken files stay in it: its metadata has
    // a name, unlike that of C2041 in trashesBrokenFilesAndKeepsUnusableFolder().
    QCOMPARE(CacheSelfHealer(root, refuses).run(), 1);
    QCOMPARE(snapshotTree(root), before);
}

// The entries are put into a part's folder that has no owner stamp, "by" picks the route through
// the cache that meets it, and "claimed" says whether that route may take the folder over. An
// entry ending in a slash is made as a folder.
void TestCacheSelfHealer::claimsTheCachesOwnFolderLeftWithoutStamp_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("by");
    QTest::addColumn<bool>("claimed");
    // What a kill at the stamp leaves where the file system has no unnamed temporary files.
    QTest::addRow("stamp's save-file, writer")
        << QStringList{"component.json.Ab12Cd"} << "writer" << true;
    QTest::addRow("staged stamp, batch")
        << QStringList{".component.json_7_18c1a2b3c4d.tmp"} << "batch" << true;
    // What a trim of another program left while that program's writer put the answer in.
    QTest::addRow("CAD answer alone, writer") << QStringList{"cad_data.json"} << "writer" << true;
    QTest::addRow("CAD answer alone, trim") << QStringList{"cad_data.json"} << "trim" << true;
    QTest::addRow("CAD answer and a save-file, start")
        << QStringList{"cad_data.json", "component.json.x1Y2z3"} << "heal" << true;
    // What a clear that could not move a file left (an older version's clear).
    QTest::addRow("preview a clear kept, batch") << QStringList{"preview_2.jpg"} << "batch" << true;
    // Anything else is still refused.
    QTest::addRow("foreign file, writer") << QStringList{"notes.txt"} << "writer" << false;
    QTest::addRow("hidden foreign file, batch") << QStringList{".notes"} << "batch" << false;
    QTest::addRow("cache file beside a foreign one, writer")
        << QStringList{"cad_data.json", "notes.txt"} << "writer" << false;
    // The ending has the form seen in component.json.Ab12Cd, but what stands before it is not the
    // name of a cache file, so the ending alone proves nothing.
    QTest::addRow("save-file name of no cache file, trim")
        << QStringList{"notes.txt.Ab12Cd"} << "trim" << false;
    // A component.json in place without the stamp speaks against a claim, whereas its temporary
    // forms in the rows above allow one.
    QTest::addRow("metadata without the stamp, heal")
        << QStringList{"component.json"} << "heal" << false;
    QTest::addRow("a folder in it, writer") << QStringList{"sub/"} << "writer" << false;
}

// A part's folder without the owner stamp that holds only files the cache writes is the
// cache's: the next writer, store batch, trim or start claims it again (its temporary files to
// the trash, a new stamp, the cache files kept), and the part is cached and read as ever. One
// that holds anything else stays refused, untouched, and the refusal is told naming the folder.
void TestCacheSelfHealer::claimsTheCachesOwnFolderLeftWithoutStamp()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, by);
    QFETCH(bool, claimed);
    const QString root = makeSandbox("heal-unstamped") + "/cache";
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(root);
    // A day in milliseconds, 86400000, which fits an int and is far longer than a row takes.
    cache->setTrimInterval(24 * 3600 * 1000);
    const QString dir = root + "/C2040";
    QStringList temporaries;
    for (const QString &entry : std::as_const(entries)) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(dir + "/" + entry));
            continue;
        }
        // The two known names get valid content, so a claim has cache files worth keeping. Other
        // names get JSON that breaks off in the middle, as an interrupted write would leave it.
        const QByteArray bytes = entry == "cad_data.json"   ? cadResultBytesOf("C2040")
                                 : entry == "preview_2.jpg" ? pngBytes()
                                                            : QByteArray("{\"half\":");
        QVERIFY(writeBytes(dir + "/" + entry, bytes));
        // Sorted by the cache's own rule for names: after a claim these have to be in the trash
        // and the others still in place.
        if (CacheSafety::isCacheTemporaryFileName(entry))
            temporaries << entry;
    }
    const auto before = snapshotTree(root);
    // Drops what earlier rows may have left, so that the single notice counted below belongs to
    // this row.
    CacheFileReader::takeRefusalNotices();
    if (claimed)
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^Claimed the cache's own folder left without "
                                                "its owner stamp: " +
                                                QRegularExpression::escape(dir) + " \\("));

    if (by == "writer") {
        cache->saveCadData("C2040", cadResultBytesOf("C2040"), 0);
    } else if (by == "batch") {
        ComponentCacheStoreBatch batch(*cache);
        ComponentData data;
        data.name = QStringLiteral("Part C2040");
        // A refusal shows twice: saveComponent() returns false, and commit() then lists no part as
        // stored.
        QCOMPARE(batch.saveComponent("C2040", data, 0, true, cadResultBytesOf("C2040")), claimed);
        QCOMPARE(batch.commit(), claimed ? QStringList{"C2040"} : QStringList());
    } else if (by == "trim") {
        cache->setDiskCacheLimit(1);
    } else {
        cache->runSelfHealing();
    }

    if (!claimed) {
        QCOMPARE(snapshotTree(root), before);
        QVERIFY(!CacheSafety::isOwnedComponentDir(cache->cacheDirectory(), dir));
        // Notices are checked for the two routes that were given data to store. For trim and heal
        // the test asks only that the folder is unchanged.
        if (by == "writer" || by == "batch") {
            const QStringList notices = CacheFileReader::takeRefusalNotices();
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains(QDir::toNativeSeparators(dir)),
                     qPrintable(notices.first()));
        }
        return;
    }
    QVERIFY(CacheSafety::isOwnedComponentDir(cache->cacheDirectory(), dir));
    for (const QString &temporary : std::as_const(temporaries)) {
        // Being gone from the folder is not enough: the same bytes have to turn up in the trash.
        QVERIFY2(!QFileInfo::exists(dir + "/" + temporary), qPrintable(temporary));
        QVERIFY2(isInTrash(dir + "/" + temporary, before.value("C2040/" + temporary)),
                 qPrintable(temporary));
    }
    // Existence is all that is checked, because the writer and the batch may put their own CAD
    // answer over the old one.
    for (const QString &entry : std::as_const(entries)) {
        if (!temporaries.contains(entry))
            QVERIFY2(QFileInfo::exists(dir + "/" + entry), qPrintable(entry));
    }
    // The part is cached and read again as ever.
    ComponentData data;
    data.name = QStringLiteral("Part C2040");
    QVERIFY(cache->saveComponentMetadata("C2040", data, 0, true, cadResultBytesOf("C2040")));
    cache->savePreviewImage("C2040", pngBytes(), 0, 0);
    QCOMPARE(cache->loadCadData("C2040"), cadResultBytesOf("C2040"));
    QCOMPARE(cache->loadPreviewImage("C2040", 0), pngBytes());
    QCOMPARE(cache->loadMetadata("C2040").value("name").toString(), QStringLiteral("Part C2040"));
    QVERIFY(cache->cachedComponentIds().contains("C2040"));
}

void TestCacheSelfHealer::model3DMetadata_data()
{
    QTest::addColumn<QJsonObject>("metadata");
    QTest::addColumn<bool>("valid");
    QTest::addRow("no model") << QJsonObject() << true;
    // Each vector names a single axis, x or z, so an object passes without listing all three.
    QTest::addRow("complete") << QJsonObject{{"model3duuid", "u"},
                                             {"model3dName", "n"},
                                             {"model3dTranslation", QJsonObject{{"x", 1}}},
                                             {"model3dRotation", QJsonObject{{"z", 90}}}}
                              << true;
    // An empty uuid is refused although a missing one is accepted: once the key is there, it has
    // to hold something.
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
    // With a valid CAD answer and valid metadata otherwise, the result rests on the 3D keys of the
    // row.
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", cadResultBytes()));
    QCOMPARE(CacheSelfHealer(root).healComponentDir("C2040"), valid);
}

// The class with Q_OBJECT is declared in this .cpp, so its meta-object code has to be included
// below; without it the program does not link.
CORVANE_TEST_GUILESS_MAIN(TestCacheSelfHealer)
#include "tst_CacheSelfHealer.moc"
