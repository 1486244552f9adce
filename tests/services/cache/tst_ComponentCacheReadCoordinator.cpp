/*
 * Checks how the disk cache reads component entries and 3D models, and what it does with files it
 * cannot accept. Most tests write files straight into the cache folder, behind the service's back,
 * then read through the service and compare the returned data, the trash, the log and a snapshot
 * of the tree. That shows both that a faulty file is set aside and that its neighbours stay
 * untouched. The entry tests also check that an answer or model belonging to another part is
 * refused, and the last one counts file opens to prove that reading one entry leaves the others
 * alone.
 */
#include "core/logging/LogTypes.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheReadCoordinator.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ComponentCacheStoreBatch.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Counts the opens of files (and listings) in the folders it watches, through the kernel's own
// file event queue: an open is queued before the call that made it returns.
class OpenCounter
{
public:
    // Non-blocking mode is what lets take() end: with an empty queue the read fails at once
    // instead of waiting for the next event.
    OpenCounter()
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {}
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would share the descriptor, and the second destructor would close a number that may
    // by then belong to another file.
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    // A watch covers the folder and its direct entries, not deeper levels, so each folder of
    // interest needs its own call. The result is false too when the event queue could not be
    // created.
    bool watch(const QString &folder)
    {
        return m_fd >= 0 &&
               inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
    }
    // The opens queued since the last call.
    int take()
    {
        int opens = 0;
        // The events are read in place through a cast pointer, so the buffer needs the alignment
        // of the event type and not just that of char.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            // An emptied queue ends up here as a failed read. Any other read error ends the count
            // the same way, with what was counted so far.
            if (length <= 0)
                return opens;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++opens;
                // Events vary in length: a header, then a name field of event->len bytes that
                // includes its padding. With a 16-byte header and a 32-byte name field the next
                // event starts 48 bytes on; stepping by the header alone would read name bytes as
                // an event.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
};

// The model uuids the saved answers of C2040 and C8545 name (their footprints' 3D outlines).
const QString kOwnModel = QStringLiteral("76b360a9d4c54384a4e47d7e5af156df");
const QString kOtherPartsModel = QStringLiteral("d777607a152f4f3aac9bb0d0c14ed6fd");

// C2040's saved answer without its footprint's 3D outline: an answer that names no model.
QByteArray answerWithoutModel()
{
    // Each JSON object taken out below is a copy, so a change in the shape list has to be put back
    // level by level: shapes into dataStr, that into packageDetail, that into the result.
    QJsonObject result = QJsonDocument::fromJson(cadResultBytes()).object();
    QJsonObject package = result.value("packageDetail").toObject();
    QJsonObject dataStr = package.value("dataStr").toObject();
    QJsonArray shapes;
    for (const QJsonValue &shape : dataStr.value("shape").toArray()) {
        if (!shape.toString().startsWith("SVGNODE~"))
            shapes.append(shape);
    }
    dataStr.insert("shape", shapes);
    package.insert("dataStr", dataStr);
    result.insert("packageDetail", package);
    return QJsonDocument(result).toJson(QJsonDocument::Compact);
}

// A failed check in here returns from this helper only; the calling test is marked as failed but
// runs on.
void makeOld(const QString &path)
{
    QFile file(path);
    // Opening for reading and writing keeps the content, where write-only mode would truncate the
    // file. The file has to be open for its time to be set.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
}

} // namespace

// The tests share one fixture: a cache root with an owned entry for C2040 and a service working on
// that root. Qt Test calls init() before each test function and again before each data row, so a
// row does not inherit the service, or what it holds in memory, from the row before.
class TestComponentCacheReadCoordinator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void brokenCadAnswerGoesToTrashOnRead();
    void foreignFilesStayWhereTheyAre();
    void previewImages();
    void componentFromMetadata();
    void rejectsBroken3DReference_data();
    void rejectsBroken3DReference();
    void datasheetFollowsRememberedFormat();
    void modelsAreCheckedOnReadAndCopy();
    void modelReferenceIsTheAnswersOwn_data();
    void modelReferenceIsTheAnswersOwn();
    void modelNotTheOneWrittenIsSetAside_data();
    void modelNotTheOneWrittenIsSetAside();
    void memoryHitDoesNotMakeCadData();
    void entryLoadReadsWhatItIsAskedFor_data();
    void entryLoadReadsWhatItIsAskedFor();
    void brokenCadAnswerOnEntryLoad_data();
    void brokenCadAnswerOnEntryLoad();
    void onlyTheEntriesReadAreOpenedAndHealed();

private:
    // Tests build paths from this root to plant or inspect files without going through the
    // service.
    QString m_root;
    std::unique_ptr<ComponentCacheService> m_cache;
};

void TestComponentCacheReadCoordinator::init()
{
    m_root = makeSandbox("read") + "/cache";
    m_cache = makeCacheService(m_root);
    QVERIFY(writeOwnedComponent(m_root, "C2040"));
}

void TestComponentCacheReadCoordinator::brokenCadAnswerGoesToTrashOnRead()
{
    // This is valid JSON, but an array where the cached answer has to be an object.
    QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", "[1, 2]"));
    // Only looked at, never moved, by the quick check.
    QVERIFY(!m_cache->hasSymbolFootprintCache("C2040"));
    QVERIFY(QFileInfo::exists(m_root + "/C2040/cad_data.json"));
    const auto before = snapshotTree(m_root);
    // The load, unlike the quick check, moves the file it refuses. The lower-case number leads to
    // the same folder.
    QVERIFY(m_cache->loadCadData("c2040").isEmpty());
    QVERIFY(isInTrash(m_root + "/C2040/cad_data.json", "[1, 2]"));
    auto expected = before;
    expected.remove("C2040/cad_data.json");
    QCOMPARE(snapshotTree(m_root), expected);

    // Trashing the broken file must not block the entry: a new answer can be saved in its place
    // and is read back byte for byte.
    m_cache->saveCadData("C2040", cadResultBytes(), 0);
    QVERIFY(m_cache->hasSymbolFootprintCache("c2040"));
    QCOMPARE(m_cache->loadCadData("C2040"), cadResultBytes());
}

void TestComponentCacheReadCoordinator::foreignFilesStayWhereTheyAre()
{
    // A folder without owner stamp: its files are neither read nor moved.
    QVERIFY(writeJson(m_root + "/C2041/component.json", {{"lcscId", "C2041"}, {"name", "x"}}));
    // In an owned folder the broken files would be moved to the trash and the good preview
    // returned. That neither happens here shows that ownership is settled before the content is
    // judged.
    QVERIFY(writeBytes(m_root + "/C2041/cad_data.json", "[]"));
    QVERIFY(writeBytes(m_root + "/C2041/preview_0.jpg", pngBytes()));
    QVERIFY(writeBytes(m_root + "/C2041/datasheet.pdf", "broken"));
    const auto before = snapshotTree(m_root);
    QVERIFY(m_cache->loadCadData("C2041").isEmpty());
    QVERIFY(m_cache->loadPreviewImage("C2041", 0).isEmpty());
    QVERIFY(m_cache->loadDatasheet("C2041").isEmpty());
    QCOMPARE(snapshotTree(m_root), before);
}

void TestComponentCacheReadCoordinator::previewImages()
{
    // The bytes are PNG although the name ends in .jpg: the content decides whether an image is
    // accepted, not the suffix.
    QVERIFY(writeBytes(m_root + "/C2040/preview_0.jpg", pngBytes()));
    QVERIFY(writeBytes(m_root + "/C2040/preview_1.jpg", htmlBytes()));
    // A good image under an index out of range: it has to stay unread and unmoved, so the refusal
    // of 3 comes from the index and not from the file.
    QVERIFY(writeBytes(m_root + "/C2040/preview_3.jpg", pngBytes()));
    QCOMPARE(m_cache->loadPreviewImage("C2040", 0), pngBytes());
    QVERIFY(m_cache->loadPreviewImage("C2040", 1).isEmpty());
    QVERIFY(isInTrash(m_root + "/C2040/preview_1.jpg", htmlBytes()));
    const auto before = snapshotTree(m_root);
    QVERIFY(m_cache->loadPreviewImage("C2040", 3).isEmpty());
    QVERIFY(m_cache->loadPreviewImage("C2040", -1).isEmpty());
    QCOMPARE(snapshotTree(m_root), before);
}

void TestComponentCacheReadCoordinator::componentFromMetadata()
{
    // The metadata mixes good values with ones the reader has to cope with: a number where text is
    // expected, a blank address, a repeated address and addresses without a scheme.
    QVERIFY(writeOwnedComponent(
        m_root, "C2040",
        ownedMetadata("C2040", {{"manufacturer", "Maker"},
                                {"prefix", 7},
                                {"previewImages", QJsonArray{"//img.example.com/a.jpg", "  ",
                                                             "//img.example.com/a.jpg"}},
                                {"model3duuid", kOwnModel},
                                {"model3dName", "Body"},
                                {"model3dTranslation", QJsonObject{{"x", 1.5}}}})));
    // The part's own answer, which names that model.
    QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", cadResultBytes()));
    const QSharedPointer<ComponentData> data = m_cache->loadComponentData("c2040");
    QVERIFY(data);
    // The record carries the number as the caller wrote it, even though the folder is named in
    // upper case.
    QCOMPARE(data->lcscId, QStringLiteral("c2040"));
    QCOMPARE(data->name, QStringLiteral("Part C2040"));
    QCOMPARE(data->manufacturer, QStringLiteral("Maker"));
    QCOMPARE(data->prefix, QString()); // not a string
    QCOMPARE(data->datasheetFormat, QString());
    // Three addresses go in and two come out: the blank one is dropped, the others get "https:" in
    // front, and the repeated one is kept twice.
    QCOMPARE(data->previewImages,
             QStringList({"https://img.example.com/a.jpg", "https://img.example.com/a.jpg"}));
    QVERIFY(data->model3DData);
    QCOMPARE(data->model3DData->uuid, kOwnModel);
    QCOMPARE(data->model3DData->name, QStringLiteral("Body"));
    QCOMPARE(data->model3DData->translation.x, 1.5);
    // The CAD answer on disk only vouches for the model reference here; this load does not turn it
    // into symbol data.
    QVERIFY(data->symbolData.isNull());
    QCOMPARE(m_cache->loadMetadata("C2040").value("manufacturer").toString(),
             QStringLiteral("Maker"));

    // No folder exists for this number, and the answer is a null pointer rather than an empty
    // record.
    QVERIFY(m_cache->loadComponentData("C2041").isNull());
}

void TestComponentCacheReadCoordinator::rejectsBroken3DReference_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<bool>("warned");
    QTest::addRow("translation as text")
        << QJsonObject{{"model3duuid", "m"}, {"model3dTranslation", "1,2,3"}} << true;
    QTest::addRow("empty uuid") << QJsonObject{{"model3duuid", ""}} << true;
    // Text is refused as a coordinate even if it reads as a number. One bad coordinate costs the
    // whole record, not just its model.
    QTest::addRow("rotation with text coordinate")
        << QJsonObject{{"model3duuid", "m"}, {"model3dRotation", QJsonObject{{"z", "90"}}}} << true;
}

void TestComponentCacheReadCoordinator::rejectsBroken3DReference()
{
    QFETCH(QJsonObject, extra);
    QFETCH(bool, warned);
    QVERIFY(writeOwnedComponent(m_root, "C2040", ownedMetadata("C2040", extra)));
    // The collector has to exist before the load, or it would miss the warning the load writes.
    LogCollector log;
    QVERIFY(m_cache->loadComponentData("C2040").isNull());
    QCOMPARE(log.messages(int(LogLevel::Warn))
                 .contains("Rejected component cache with invalid 3D metadata: C2040"),
             warned);
    // Reading the object itself without the check refuses a coordinate that is no number.
    QJsonObject notFinite = ownedMetadata("C2040", {{"model3duuid", "m"}});
    notFinite.insert("model3dRotation", QJsonObject{{"z", "x"}});
    QVERIFY(readCachedComponentMetadata("C2040", notFinite).isNull());
}

void TestComponentCacheReadCoordinator::datasheetFollowsRememberedFormat()
{
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.html", htmlBytes()));
    QCOMPARE(m_cache->loadDatasheet("C2040"), htmlBytes()); // no format stored: the one there
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.pdf", pdfBytes()));
    QCOMPARE(m_cache->loadDatasheet("C2040"), pdfBytes()); // pdf first
    // Rewriting the metadata makes "html" the stored format. The PDF still lies beside it, so the
    // next load shows that a stored format beats the pdf-first order.
    QVERIFY(writeOwnedComponent(m_root, "C2040",
                                ownedMetadata("C2040", {{"datasheetFormat", "html"}})));
    QCOMPARE(m_cache->loadDatasheet("C2040"), htmlBytes());
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.html", pdfBytes()));
    // PDF bytes under the html name are refused, and the load does not fall back to the good
    // datasheet.pdf in the same folder.
    QVERIFY(m_cache->loadDatasheet("C2040").isEmpty());
    QVERIFY(isInTrash(m_root + "/C2040/datasheet.html", pdfBytes()));
}

void TestComponentCacheReadCoordinator::modelsAreCheckedOnReadAndCopy()
{
    m_cache->saveModel3D("good", objBytes(), "obj", 0);
    // Written directly to disk, so the content is checked only when the model is read or copied.
    QVERIFY(writeBytes(m_root + "/model3d/bad.step", "not a step file"));
    const QString out = makeSandbox("read-export");
    QVERIFY(writeBytes(out + "/models/good.obj", "old export"));

    LogCollector log;
    // The upper-case format finds the lower-case file, and the older export at the target is
    // replaced.
    QVERIFY(m_cache->copyModel3DToFile("good", "OBJ", out + "/models/good.obj"));
    QCOMPARE(readBytes(out + "/models/good.obj"), objBytes());
    // Neither "new" nor "deeper" exists yet: the copy has to create the folders on the way to its
    // target.
    QVERIFY(m_cache->copyModel3DToFile("good", "obj", out + "/new/deeper/good.obj"));
    QCOMPARE(readBytes(out + "/new/deeper/good.obj"), objBytes());

    // A refused source leaves no target file behind, so an export never contains the broken model;
    // the source itself goes to the trash.
    QVERIFY(!m_cache->copyModel3DToFile("bad", "step", out + "/bad.step"));
    QVERIFY(!QFileInfo::exists(out + "/bad.step"));
    QVERIFY(isInTrash(m_root + "/model3d/bad.step", "not a step file"));
    QVERIFY(log.contains("copyModel3DToFile: Failed to copy " + m_root + "/model3d/bad.step -> " +
                         out + "/bad.step"));

    // The expected warning has to be announced before the call that prints it; the test also fails
    // if it never comes. A uuid containing a path is refused, so it cannot lead out of the model
    // folder.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^model3DPath: invalid uuid"));
    QVERIFY(!m_cache->copyModel3DToFile("../good", "obj", out + "/x.obj"));
    QVERIFY(log.contains("copyModel3DToFile: Source file does not exist: "));
    QVERIFY(!m_cache->copyModel3DToFile("missing", "obj", out + "/x.obj"));
    QVERIFY(!QFileInfo::exists(out + "/x.obj"));

    QCOMPARE(m_cache->loadModel3D("good", "obj"), objBytes());
    // The right VRML header alone is not enough: a file with nothing after it is treated as
    // broken.
    QVERIFY(writeBytes(m_root + "/model3d/broken.wrl", "#VRML V2.0 utf8"));
    QVERIFY(m_cache->loadModel3D("broken", "wrl").isEmpty());
    QVERIFY(isInTrash(m_root + "/model3d/broken.wrl", "#VRML V2.0 utf8"));
}

void TestComponentCacheReadCoordinator::modelReferenceIsTheAnswersOwn_data()
{
    QTest::addColumn<QString>("recorded");  // the uuid "component.json" names; empty: none
    QTest::addColumn<QByteArray>("answer"); // "cad_data.json"; empty: none cached
    QTest::addColumn<QString>("kept");      // the uuid the loaded record keeps
    QTest::addColumn<bool>("repaired");     // "component.json" loses its model reference

    QTest::addRow("the answer's own model") << kOwnModel << cadResultBytes() << kOwnModel << false;
    // The case: the record of C2040 names the model of C8545 (a transistor).
    QTest::addRow("another part's model")
        << kOtherPartsModel << cadResultBytes() << QString() << true;
    QTest::addRow("a model no answer names")
        << "0123456789abcdef0123456789abcdef" << cadResultBytes() << QString() << true;
    QTest::addRow("an answer that names no model")
        << kOwnModel << answerWithoutModel() << QString() << true;
    QTest::addRow("no model recorded") << QString() << cadResultBytes() << QString() << false;
    // Nothing vouches for the reference: it is not used, but the record stays as it is (the
    // part is fetched again, which writes both).
    QTest::addRow("no answer cached") << kOtherPartsModel << QByteArray() << QString() << false;
}

void TestComponentCacheReadCoordinator::modelReferenceIsTheAnswersOwn()
{
    QFETCH(QString, recorded);
    QFETCH(QByteArray, answer);
    QFETCH(QString, kept);
    QFETCH(bool, repaired);
    QJsonObject extra{{"manufacturer", "Maker"}};
    if (!recorded.isEmpty()) {
        extra.insert("model3duuid", recorded);
        extra.insert("model3dName", "Body");
        extra.insert("model3dTranslation", QJsonObject{{"x", 1.5}, {"y", 0}, {"z", 0}});
    }
    QVERIFY(writeOwnedComponent(m_root, "C2040", ownedMetadata("C2040", extra)));
    if (!answer.isEmpty())
        QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", answer));

    LogCollector log;
    // An empty request still reads the record and the CAD answer, which is what the model check
    // needs to compare.
    const CachedComponentEntry entry = m_cache->loadEntry("C2040", {});
    QVERIFY(entry.record);
    QCOMPARE(entry.hasCadData, !answer.isEmpty());
    // A missing record and a record without a model both give an empty string, which matches an
    // empty "kept" in the rows.
    const auto uuidOf = [](const QSharedPointer<ComponentData> &data) {
        return data && data->model3DData ? data->model3DData->uuid : QString();
    };
    if (!answer.isEmpty()) {
        QCOMPARE(uuidOf(entry.record), kept);
        // The entry reports the uuid it set aside. In the row for another part's model "kept" is
        // empty, so the reported one is the recorded d777...; when the reference is kept, or none
        // was recorded, the field is empty.
        QCOMPARE(entry.foreignModel, kept.isEmpty() ? recorded : QString());
    }
    QCOMPARE(
        log.contains("Set aside the 3D model " + recorded +
                     " that the cached record of C2040 names: its CAD answer names " +
                     (answer == answerWithoutModel() ? QStringLiteral("no model") : kOwnModel)),
        repaired);

    // The stored record no longer names the model; everything else of it stays.
    const QJsonObject stored = m_cache->loadMetadata("C2040");
    // The reference leaves the stored file only when an answer contradicts it. Without a cached
    // answer "repaired" is false and a uuid was recorded, so the key is still there although the
    // loaded record does not use it.
    QCOMPARE(stored.contains("model3duuid"), !repaired && !recorded.isEmpty());
    QCOMPARE(stored.contains("model3dTranslation"), !repaired && !recorded.isEmpty());
    QCOMPARE(stored.value("manufacturer").toString(), QStringLiteral("Maker"));
    // Dropping the reference rewrites component.json; if the owner stamp were lost on the way, the
    // folder would count as foreign and no longer be read.
    QVERIFY(CacheSafety::isOwnedComponentDir(m_root, m_root + "/C2040"));

    // The record read alone agrees.
    QCOMPARE(uuidOf(m_cache->loadComponentData("C2040")), kept);
}

void TestComponentCacheReadCoordinator::modelNotTheOneWrittenIsSetAside_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("saved");  // empty: the file is written as an earlier version did
    QTest::addColumn<bool>("batch");        // saved through a store batch
    QTest::addColumn<QByteArray>("onDisk"); // what the file holds when it is read
    QTest::addColumn<bool>("accepted");

    const QByteArray regulator = readBytes(fixturePath("easyeda/C6186.obj"));
    const QByteArray bead = readBytes(fixturePath("easyeda/C1027.obj"));
    // Cut at a line end: still a valid OBJ text, so that only its size tells it.
    const QByteArray cut = regulator.left(regulator.lastIndexOf('\n', regulator.size() / 2) + 1);
    QByteArray sameSize = regulator;
    // Swapping one digit keeps the length, so a size comparison alone would accept this file; only
    // the digest can tell it apart.
    sameSize[sameSize.indexOf('1')] = '2';
    // The extra entity keeps the text a STEP file, so a check of the format alone would not refuse
    // it.
    const QByteArray otherStep = QByteArray(stepBytes()).replace("DATA;", "DATA;\n#1=X();");

    QTest::addRow("the model written") << "obj" << regulator << false << regulator << true;
    QTest::addRow("another model copied over it") << "obj" << regulator << false << bead << false;
    QTest::addRow("cut copy") << "obj" << regulator << false << cut << false;
    QTest::addRow("same size, other bytes") << "obj" << regulator << false << sameSize << false;
    QTest::addRow("another STEP model") << "step" << stepBytes() << false << otherStep << false;
    QTest::addRow("stored by a batch, then replaced")
        << "obj" << regulator << true << bead << false;
    // No size and digest recorded: unverified, taken as before.
    QTest::addRow("written by an earlier version")
        << "obj" << QByteArray() << false << bead << true;
}

void TestComponentCacheReadCoordinator::modelNotTheOneWrittenIsSetAside()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, saved);
    QFETCH(bool, batch);
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, accepted);
    const QString uuid = "e80246a9471445bfb635be848806a22e";
    const QString path = m_root + "/model3d/" + uuid + "." + extension;
    const QString out = makeSandbox("read-model-export") + "/model." + extension;
    // Only the folder is made here. Nothing is saved through the service, so no size or digest
    // exists for the file written below.
    if (saved.isEmpty()) {
        QVERIFY(!m_cache->ensureModel3DDir().isEmpty());
    } else if (batch) {
        ComponentCacheStoreBatch store(*m_cache);
        QVERIFY(store.saveModel3D(uuid, saved, extension, 0));
        // The batch has to be committed before the load further down can find the model and the
        // record of its size and digest.
        store.commit();
    } else {
        m_cache->saveModel3D(uuid, saved, extension, 0);
    }
    // The model is read once successfully before it is replaced. The later refusal thus also shows
    // that an earlier good read does not spare a file the check.
    if (!saved.isEmpty())
        QCOMPARE(m_cache->loadModel3D(uuid, extension), saved);
    // Writing past the service changes the file but not the recorded size and digest, which is how
    // the two come to differ.
    QVERIFY(writeBytes(path, onDisk));

    LogCollector log;
    if (accepted) {
        QCOMPARE(m_cache->loadModel3D(uuid, extension), onDisk);
        QVERIFY(m_cache->copyModel3DToFile(uuid, extension, out));
        QCOMPARE(readBytes(out), onDisk);
    } else {
        QVERIFY(m_cache->loadModel3D(uuid, extension).isEmpty());
        QVERIFY(isInTrash(path, onDisk));
        QVERIFY(log.contains("Set aside cached 3D model whose size or digest is not the one "
                             "written: " +
                             path));
        // The load has just moved the file to the trash, so it is put back: the copy has to find
        // the mismatch by itself.
        QVERIFY(writeBytes(path, onDisk));
        QVERIFY(!m_cache->copyModel3DToFile(uuid, extension, out));
        QVERIFY(!QFileInfo::exists(out));
    }

    // Stored again (what a new download does), it is read again; a file put over it after that
    // is refused, an earlier version's one too now that its record is kept.
    const QByteArray fresh = saved.isEmpty() ? readBytes(fixturePath("easyeda/C6186.obj")) : saved;
    m_cache->saveModel3D(uuid, fresh, extension, 0);
    QCOMPARE(m_cache->loadModel3D(uuid, extension), fresh);
    // In the first row the file on disk is the very model stored, so there is nothing to refuse.
    if (onDisk != fresh) {
        QVERIFY(writeBytes(path, onDisk));
        QVERIFY(m_cache->loadModel3D(uuid, extension).isEmpty());
    }
}

void TestComponentCacheReadCoordinator::memoryHitDoesNotMakeCadData()
{
    ComponentData data;
    data.name = "RP2040";
    // Saving metadata leaves an entry for C2040 in memory but no CAD answer on disk. The quick
    // check must still say no, or a caller would go on to convert data that does not exist.
    m_cache->saveComponentMetadata("C2040", data, 0, false);
    LogCollector log;
    QVERIFY(!m_cache->hasSymbolFootprintCache("C2040"));
    QVERIFY(log.contains("hasSymbolFootprintCache: memory hit for C2040, cad_data.json exists: 0"));
    QVERIFY(!m_cache->hasSymbolFootprintCache("C2041"));
    QVERIFY(log.contains("hasSymbolFootprintCache: no cad_data.json for C2041"));
}

void TestComponentCacheReadCoordinator::entryLoadReadsWhatItIsAskedFor_data()
{
    QTest::addColumn<bool>("previews");
    QTest::addColumn<bool>("datasheet");
    QTest::addRow("record and CAD answer only") << false << false;
    QTest::addRow("with previews") << true << false;
    QTest::addRow("with datasheet") << false << true;
    QTest::addRow("everything") << true << true;
}

void TestComponentCacheReadCoordinator::entryLoadReadsWhatItIsAskedFor()
{
    QFETCH(bool, previews);
    QFETCH(bool, datasheet);
    QVERIFY(
        writeOwnedComponent(m_root, "C2040", ownedMetadata("C2040", {{"datasheetFormat", "pdf"}})));
    QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", cadResultBytes()));
    QVERIFY(writeBytes(m_root + "/C2040/preview_0.jpg", pngBytes()));
    // Index 2 holds a web page instead of an image and index 1 has no file at all, so the load
    // meets a good, a missing and a broken preview at once.
    QVERIFY(writeBytes(m_root + "/C2040/preview_2.jpg", htmlBytes()));
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.pdf", pdfBytes()));
    const auto before = snapshotTree(m_root);

    CachedEntryRequest request;
    request.previewImages = previews;
    request.datasheet = datasheet;
    const CachedComponentEntry entry = m_cache->loadEntry("c2040", request);
    QVERIFY(entry.record);
    QCOMPARE(entry.record->name, QStringLiteral("Part C2040"));
    QVERIFY(entry.hasCadData);
    QCOMPARE(entry.cadJson, cadResultBytes());
    QCOMPARE(entry.cadObject, QJsonDocument::fromJson(cadResultBytes()).object());
    // The PDF is on disk in each row; an empty result means only that it was not asked for.
    QCOMPARE(entry.datasheet, datasheet ? pdfBytes() : QByteArray());
    // The list has one slot per index, 0 to 2, so that a position still tells the index. The
    // missing and the broken preview both leave an empty slot.
    if (previews)
        QCOMPARE(entry.previewImages, QList<QByteArray>({pngBytes(), QByteArray(), QByteArray()}));
    else
        QVERIFY(entry.previewImages.isEmpty());
    // A broken preview goes to the trash when it is read, and only then.
    auto expected = before;
    if (previews) {
        QVERIFY(isInTrash(m_root + "/C2040/preview_2.jpg", htmlBytes()));
        expected.remove("C2040/preview_2.jpg");
    }
    QCOMPARE(snapshotTree(m_root), expected);
}

void TestComponentCacheReadCoordinator::brokenCadAnswerOnEntryLoad_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("looksWhole");
    QTest::addColumn<QString>("otherPart"); // the part the answer names instead
    QTest::addRow("array") << QByteArray("[1, 2]") << false << "";
    // The text is cut right after its first colon, so the opening brace is there but the closing
    // one is not, and the quick check already refuses it.
    QTest::addRow("cut off") << cadResultBytes().left(cadResultBytes().indexOf(':') + 1) << false
                             << "";
    QTest::addRow("empty") << QByteArray() << false << "";
    // The quick check looks at the ends only: a load finds the fault, trashes the file and the
    // caller falls back to the network.
    QTest::addRow("broken inside") << QByteArray("{\"result\": [}") << true << "";
    // A whole, valid answer, but of another part: converting it would write a 100 nF capacitor
    // under the number of a microcontroller.
    QTest::addRow("another part's answer")
        << cadResultBytes("easyeda/C14663.json") << true << "C14663";
    QJsonObject headOnly = QJsonDocument::fromJson(cadResultBytes("easyeda/C14663.json")).object();
    // Without these two fields the only place left that names the part is the head inside the
    // symbol, so the check has to look there too.
    headOnly.remove("lcsc");
    headOnly.remove("szlcsc");
    QTest::addRow("another part's answer, named in its symbol head only")
        << QJsonDocument(headOnly).toJson(QJsonDocument::Compact) << true << "C14663";
}

void TestComponentCacheReadCoordinator::brokenCadAnswerOnEntryLoad()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, looksWhole);
    QFETCH(QString, otherPart);
    QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", content));
    // The quick check may be wrong in one direction: it accepts the rows marked as looking whole,
    // although the load below refuses them.
    QCOMPARE(m_cache->hasSymbolFootprintCache("C2040"), looksWhole);
    QVERIFY(QFileInfo::exists(m_root + "/C2040/cad_data.json"));
    LogCollector log;
    const CachedComponentEntry entry = m_cache->loadEntry("C2040", {});
    // A refused answer does not cost the entry its record: the metadata is still returned, only
    // the CAD part is empty.
    QVERIFY(entry.record);
    QVERIFY(!entry.hasCadData);
    QVERIFY(entry.cadJson.isEmpty());
    QVERIFY(entry.cadObject.isEmpty());
    // The number found in the answer is handed on, so a caller can tell an answer of another part
    // from a merely broken one, where this is empty.
    QCOMPARE(entry.otherPart, otherPart);
    QVERIFY(isInTrash(m_root + "/C2040/cad_data.json", content));
    QVERIFY(!m_cache->hasSymbolFootprintCache("C2040"));
    if (!otherPart.isEmpty())
        QVERIFY(log.contains("Set aside cached CAD data of C2040 naming C14663: " + m_root +
                             "/C2040/cad_data.json"));

    // The single read of the answer refuses it the same way.
    QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", content));
    QVERIFY(m_cache->loadCadData("C2040").isEmpty());
    QVERIFY(!QFileInfo::exists(m_root + "/C2040/cad_data.json"));
    // The part's own answer is read as ever.
    QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", cadResultBytes()));
    QCOMPARE(m_cache->loadCadData("C2040"), cadResultBytes());
    QVERIFY(m_cache->loadEntry("C2040", {}).hasCadData);
}

void TestComponentCacheReadCoordinator::onlyTheEntriesReadAreOpenedAndHealed()
{
    // Many broken entries the run never converts, and one it does; both kinds need healing.
    const QString root = makeSandbox("read-many") + "/cache";
    // A root of its own, apart from the one init() made, so that the snapshot holds only the
    // entries built here.
    QVERIFY(makeOwnedRoot(root));
    QStringList others;
    // Gives C90000 to C90039, numbers that do not collide with C2040.
    for (int n = 0; n < 40; ++n)
        others.append(QStringLiteral("C%1").arg(90000 + n));
    QStringList all = others;
    all.append("C2040");
    for (const QString &id : std::as_const(all)) {
        QJsonObject metadata = ownedMetadata(id);
        // The missing field makes healing visible in the metadata: it can only be there afterwards
        // if the service put it back.
        metadata.remove("cachedAt");
        QVERIFY(writeOwnedComponent(root, id, metadata));
        QVERIFY(writeBytes(root + "/" + id + "/cad_data.json", "[broken]"));
        QVERIFY(writeBytes(root + "/" + id + "/preview_0.jpg", "not an image"));
        const QString leftOver = root + "/" + id + "/.cad_data.json_1_18c1a2b3c4d.tmp";
        QVERIFY(writeBytes(leftOver, "{"));
        // With its time set an hour back, the left-over cannot be spared for being recent.
        makeOld(leftOver);
    }
    // Replaces the broken answer the loop wrote for C2040, so this entry has a good answer but
    // keeps its broken preview and its left-over file.
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", cadResultBytes()));
    const auto before = snapshotTree(root);
    // The watches start after the files are written and the snapshot is taken, so the test's own
    // opens are not counted, and before the service is made, so anything it opens while starting
    // up is.
    OpenCounter opens;
    for (const QString &id : std::as_const(others))
        QVERIFY(opens.watch(root + "/" + id));

    auto cache = makeCacheService(root);
    QVERIFY(cache->hasSymbolFootprintCache("C2040"));
    CachedEntryRequest everything;
    everything.previewImages = true;
    everything.datasheet = true;
    const CachedComponentEntry entry = cache->loadEntry("C2040", everything);
    QVERIFY(entry.hasCadData);

    // The count has to be taken before the next snapshot, which looks through the same folders
    // itself.
    QCOMPARE(opens.take(), 0);
    // The entry read was healed: its metadata completed, its left-over file and its broken
    // preview trashed; nothing else changed.
    QVERIFY(isInTrash(root + "/C2040/.cad_data.json_1_18c1a2b3c4d.tmp", "{"));
    QVERIFY(isInTrash(root + "/C2040/preview_0.jpg", "not an image"));
    const QJsonObject healed =
        QJsonDocument::fromJson(readBytes(root + "/C2040/component.json")).object();
    QVERIFY(healed.contains("cachedAt"));
    // The three files that healing may touch are taken out of both snapshots, since they were
    // checked above and the metadata now differs on purpose. What remains covers the 40 other
    // entries and has to be identical.
    auto after = snapshotTree(root);
    auto expected = before;
    for (const QString &entryName :
         {QStringLiteral("C2040/.cad_data.json_1_18c1a2b3c4d.tmp"),
          QStringLiteral("C2040/preview_0.jpg"), QStringLiteral("C2040/component.json")}) {
        expected.remove(entryName);
        after.remove(entryName);
    }
    QCOMPARE(after, expected);

    // A second read of the same entry does not heal it again.
    QVERIFY(writeBytes(root + "/C2040/.datasheet.pdf_1_18c1a2b3c4e.tmp", "%PDF-"));
    // Aged like the first left-over, so that its staying in place comes from the entry having been
    // healed already and not from its being new.
    makeOld(root + "/C2040/.datasheet.pdf_1_18c1a2b3c4e.tmp");
    QVERIFY(cache->loadEntry("C2040", {}).hasCadData);
    QVERIFY(QFileInfo::exists(root + "/C2040/.datasheet.pdf_1_18c1a2b3c4e.tmp"));
}

CORVANE_TEST_GUILESS_MAIN(TestComponentCacheReadCoordinator)
#include "tst_ComponentCacheReadCoordinator.moc"
