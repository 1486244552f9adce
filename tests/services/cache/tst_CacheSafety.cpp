/*
 * Tests the rules by which CacheSafety accepts a cache folder, claims it with a marker file,
 * recognises its own entries and moves them to the trash. The order follows the life of a cache:
 * path rules, claiming a root, the model folder, ownership of single entries, then removal. Tests
 * work on real files in sandboxes, and many refusals compare a snapshot from before the call with
 * one from after it, since a refused call must change nothing. Error texts are compared word for
 * word. The system trash is shared between tests, so its content is compared before and after
 * instead of being expected empty.
 */
#include "services/cache/CacheSafety.h"
#include "support/CacheTestSupport.h"
#include "support/JsonTestSupport.h"
#include "support/RawNameFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// These texts must match the ones CacheSafety produces, character for character; a change of
// wording there has to be repeated here.
const QString kNotEmpty = QStringLiteral("缓存目录不能为空");
const QString kRelative = QStringLiteral("缓存目录必须使用绝对路径");
const QString kSymlink = QStringLiteral("缓存目录不能包含符号链接路径分量");
const QString kRootOrHome = QStringLiteral("不能选择文件系统根目录或用户主目录");
const QString kNotDirectory = QStringLiteral("缓存路径必须是目录");
// %1 takes the normalized root path, not the path as the caller wrote it.
const QString kForeignRoot = QStringLiteral("缓存目录不是空目录且无法验证所有权：%1");

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data and runs the test once for each
// row added there. The names must therefore be changed together.
class TestCacheSafety : public QObject
{
    Q_OBJECT

private slots:
    void pathRules_data();
    void pathRules();
    void normalizePathResolvesExistingPart();
    void claimsMissingAndEmptyFolders();
    void keepsValidMarkerUntouched();
    void refusesFolderWithForeignContent_data();
    void refusesFolderWithForeignContent();
    void claimsLegacyCacheAndUpgradesMetadata();
    void rootFailuresSayWhy_data();
    void rootFailuresSayWhy();
    void markerValidity_data();
    void markerValidity();
    void model3DFolder_data();
    void model3DFolder();
    void ownedComponentFiles_data();
    void ownedComponentFiles();
    void ownedModelFiles();
    void ownedComponentDirs();
    void isDirectChild_data();
    void isDirectChild();
    void moveToTrashUsesSystemTrash();
    void moveToTrashRefusesLinksAndMissingPaths();
    void moveToTrashReportsTrashFailures();
    void systemTrashFailureSaysWhy_data();
    void systemTrashFailureSaysWhy();
};

// An empty error means that the path must be accepted. The kind is turned into a real path in the
// test itself, because the sandbox does not exist yet when the rows are built.
void TestCacheSafety::pathRules_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addRow("empty") << "empty" << kNotEmpty;
    QTest::addRow("blanks") << "blanks" << kNotEmpty;
    QTest::addRow("relative") << "relative" << kRelative;
    QTest::addRow("below a link") << "below link" << kSymlink;
    // Only the link exists here, not the folders after it, so the check has to look at each part
    // of the path and not just at the end.
    QTest::addRow("missing folder below a link") << "below link missing" << kSymlink;
    QTest::addRow("home") << "home" << kRootOrHome;
    QTest::addRow("home with trailing slash") << "home slash" << kRootOrHome;
    // The home folder must be recognised however it is spelled; a plain text comparison would let
    // "/." at the end through.
    QTest::addRow("home with trailing dot step") << "home dot" << kRootOrHome;
    QTest::addRow("file-system root") << "root" << kRootOrHome;
    QTest::addRow("regular file") << "file" << kNotDirectory;
    QTest::addRow("folder in home") << "in home" << QString();
    QTest::addRow("missing nested folders") << "missing" << QString();
    QTest::addRow("blanks around") << "padded" << QString();
}

void TestCacheSafety::pathRules()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString sandbox = makeSandbox("rules");
    QVERIFY(QDir().mkpath(sandbox + "/real"));
    QVERIFY(QFile::link(sandbox + "/real", sandbox + "/link"));
    QVERIFY(writeBytes(sandbox + "/file", "x"));

    QString path;
    // The kind "empty" has no branch: path stays the null string it starts as.
    if (kind == "blanks")
        path = "   ";
    else if (kind == "relative")
        path = "cache";
    else if (kind == "below link")
        path = sandbox + "/link";
    else if (kind == "below link missing")
        path = sandbox + "/link/cache/deeper";
    else if (kind == "home")
        path = QDir::homePath();
    else if (kind == "home slash")
        path = QDir::homePath() + "/";
    else if (kind == "home dot")
        path = QDir::homePath() + "/.";
    else if (kind == "root")
        path = "/";
    else if (kind == "file")
        path = sandbox + "/file";
    else if (kind == "in home")
        path = QDir::homePath() + "/cache";
    else if (kind == "missing")
        path = sandbox + "/a/b";
    else if (kind == "padded")
        path = "  " + sandbox + "/real  ";

    const auto before = snapshotTree(sandbox);
    // The marker words show whether an output was written. On success the message must stay as it
    // was, so a caller cannot use a changed message as the sign of failure.
    QString normalized = "untouched";
    QString message = "untouched";
    const bool ok = CacheSafety::validateCachePath(path, &normalized, &message);
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QCOMPARE(message, QStringLiteral("untouched"));
        // Blanks around the path are dropped before it is normalized: "  /s/real  " gives the same
        // result as "/s/real".
        QCOMPARE(normalized, CacheSafety::normalizePath(path.trimmed()));
        QVERIFY(QDir::isAbsolutePath(normalized));
    } else {
        QCOMPARE(message, error);
    }
    // The directory check adds rules about content, but the accepted sandbox folders are empty or
    // missing, so both must agree here. Null outputs must be accepted.
    QCOMPARE(CacheSafety::validateCacheDirectory(path, nullptr, nullptr), ok);
    QCOMPARE(snapshotTree(sandbox), before);
}

void TestCacheSafety::normalizePathResolvesExistingPart()
{
    const QString sandbox = makeSandbox("normalize");
    QVERIFY(QDir().mkpath(sandbox + "/real"));
    QVERIFY(QFile::link(sandbox + "/real", sandbox + "/link"));
    // The sandbox may itself lie below a link, so the expected values start from the canonical
    // path. It is taken from a folder that exists, as canonicalFilePath() returns an empty string
    // for a missing one.
    const QString canonical = QFileInfo(sandbox + "/real").canonicalFilePath();
    // The existing part "link" is resolved to "real", and the missing rest "one/two" is appended
    // as it stands.
    QCOMPARE(CacheSafety::normalizePath(sandbox + "/link/one/two"), canonical + "/one/two");
    // "x" does not exist, so the steps are worked out on the text: "./x/../y" becomes "y".
    QCOMPARE(CacheSafety::normalizePath(sandbox + "/real/./x/../y"), canonical + "/y");
    QVERIFY(CacheSafety::hasSymlinkComponent(sandbox + "/link/one/two"));
    QVERIFY(!CacheSafety::hasSymlinkComponent(sandbox + "/real/one"));
    // A dangling link is not flagged: it does not exist.
    QVERIFY(QFile::link(sandbox + "/nowhere", sandbox + "/dangling"));
    QVERIFY(!CacheSafety::hasSymlinkComponent(sandbox + "/dangling"));
}

void TestCacheSafety::claimsMissingAndEmptyFolders()
{
    const QString sandbox = makeSandbox("claim");
    const QString missing = sandbox + "/new/cache";
    QString error;
    QVERIFY(CacheSafety::validateCacheDirectory(missing, nullptr, &error));
    QVERIFY(!QFileInfo::exists(missing)); // validation writes nothing
    // Two levels are missing, "new" and "cache"; claiming creates both and then writes the marker.
    QVERIFY2(CacheSafety::ensureCacheRoot(missing, &error), qPrintable(error));
    // The bytes are spelled out once in full: keys in alphabetical order and no blanks. Other
    // tests compare with markerBytes() instead.
    QCOMPARE(readBytes(missing + "/.corvane-cache.json"),
             QByteArray(R"({"format":"root","owner":"Corvane","version":1})"));
    QVERIFY(CacheSafety::isOwnedCacheRoot(missing));

    const QString empty = sandbox + "/empty";
    QVERIFY(QDir().mkpath(empty));
    QVERIFY2(CacheSafety::ensureCacheRoot(empty, &error), qPrintable(error));
    // Claiming an empty folder adds the marker and nothing else, no model folder either.
    QCOMPARE(snapshotTree(empty).keys(), QStringList{".corvane-cache.json"});
    QCOMPARE(readBytes(empty + "/.corvane-cache.json"), markerBytes("root"));
}

void TestCacheSafety::keepsValidMarkerUntouched()
{
    const QString root = makeSandbox("owned");
    // It is valid but differs from the written form in key order, blanks and an extra key, so
    // writing the marker again would change the bytes.
    const QByteArray marker =
        R"({"version": 1, "owner": "Corvane", "format": "root", "note": "by hand"})";
    QVERIFY(writeBytes(root + "/.corvane-cache.json", marker));
    // Foreign files block only the claiming of a folder without a marker. Once a valid marker is
    // there, they are tolerated and left alone.
    QVERIFY(writeBytes(root + "/unrelated.txt", "kept"));
    QString error;
    QVERIFY(CacheSafety::validateCacheDirectory(root, nullptr, &error));
    QVERIFY(CacheSafety::ensureCacheRoot(root, &error));
    QCOMPARE(readBytes(root + "/.corvane-cache.json"), marker);
    QCOMPARE(readBytes(root + "/unrelated.txt"), QByteArray("kept"));
}

// Each row adds one thing that prevents a folder without a valid root marker from being claimed as
// a legacy cache. A single foreign entry is enough, at any of the levels tried: root, component
// folder or model folder.
void TestCacheSafety::refusesFolderWithForeignContent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("hidden file only") << "hidden file";
    QTest::addRow("git folder") << "git";
    QTest::addRow("foreign marker") << "foreign marker";
    // A marker counts only for the format it names, so one written for the model folder does not
    // make a root.
    QTest::addRow("stale model marker in root") << "model marker in root";
    QTest::addRow("file in root") << "readme";
    QTest::addRow("unknown file in component folder") << "notes";
    QTest::addRow("hidden file in component folder") << "hidden in component";
    // Folder name and part number agree here, so agreement alone does not make a component folder.
    QTest::addRow("package code folder") << "package code";
    QTest::addRow("folder naming another part") << "other part";
    QTest::addRow("unknown file in model folder") << "model readme";
    QTest::addRow("subfolder in component folder") << "subfolder";
    // A name that is not UTF-8 text, which QDir does not list.
    QTest::addRow("name not text only") << "name not text";
    QTest::addRow("name not text in component folder") << "name not text in component";
    QTest::addRow("name not text in model folder") << "name not text in models";
}

void TestCacheSafety::refusesFolderWithForeignContent()
{
    QFETCH(QString, kind);
    const QString root = makeSandbox("foreign");
    // The legacy part that would otherwise be claimable.
    QVERIFY(writeJson(root + "/C2040/component.json", {{"lcscId", "c2040"}}));
    // The legacy part is taken away, so the hidden entry is the only content. A listing without
    // hidden entries would take the folder for empty and claim it.
    if (kind == "hidden file" || kind == "git") {
        QDir(root + "/C2040").removeRecursively();
        QVERIFY(writeBytes(root + (kind == "git" ? "/.git/HEAD" : "/.hidden"), "x"));
    } else if (kind == "foreign marker") {
        QVERIFY(writeBytes(root + "/.corvane-cache.json",
                           R"({"format":"root","owner":"Someone","version":1})"));
    } else if (kind == "model marker in root") {
        QVERIFY(writeBytes(root + "/.corvane-cache.json", markerBytes("model3d")));
    } else if (kind == "readme") {
        QVERIFY(writeBytes(root + "/readme.txt", "x"));
    } else if (kind == "notes") {
        QVERIFY(writeBytes(root + "/C2040/notes.txt", "x"));
    } else if (kind == "hidden in component") {
        QVERIFY(writeBytes(root + "/C2040/.DS_Store", "x"));
    } else if (kind == "package code") {
        QVERIFY(writeJson(root + "/C0402/component.json", {{"lcscId", "C0402"}}));
    } else if (kind == "other part") {
        // The folder is C2041 but the metadata names C2040. The valid C2040 folder next to it does
        // not make up for that.
        QVERIFY(writeJson(root + "/C2041/component.json", {{"lcscId", "C2040"}}));
    } else if (kind == "model readme") {
        QVERIFY(writeBytes(root + "/model3d/readme.txt", "x"));
    } else if (kind == "subfolder") {
        QVERIFY(QDir().mkpath(root + "/C2040/sub"));
    }
    QByteArray unnamed;
    if (kind == "name not text") {
        QDir(root + "/C2040").removeRecursively();
        // The byte E9 opens a three-byte sequence in UTF-8, and the dot after it cannot continue
        // one, so the name has no valid text form. It is kept as bytes, because a QString could
        // not carry it unchanged.
        unnamed = RawNameFiles::path(root, "notes\xe9.txt");
    } else if (kind == "name not text in component") {
        unnamed = RawNameFiles::path(root + "/C2040", "\xe9");
    } else if (kind == "name not text in models") {
        // The valid model next to it makes sure that the unreadable name alone causes the refusal.
        QVERIFY(writeBytes(root + "/model3d/abc.wrl", "model"));
        unnamed = RawNameFiles::path(root + "/model3d", "\xe9.wrl");
    }
    // The guard holds its own copy of the path and is set before the file is written, so a check
    // that fails and returns early still removes the file.
    const auto removeUnnamed = qScopeGuard([unnamed] { RawNameFiles::removeTree(unnamed); });
    if (!unnamed.isEmpty()) {
        QVERIFY(RawNameFiles::writeFile(unnamed, "mine"));
        // Cutting the path at its last slash gives the folder, here the root, C2040 or model3d. It
        // must not count as empty, although QDir does not list the odd name.
        QVERIFY(!CacheSafety::isEmptyDirectory(
            QFile::decodeName(unnamed.left(unnamed.lastIndexOf('/')))));
    }

    const auto before = snapshotTree(root);
    QVERIFY(!CacheSafety::isLegacyCacheDirectory(root));
    QString error;
    QVERIFY(!CacheSafety::validateCacheDirectory(root, nullptr, &error));
    // Validation gives a general text without a path, while ensureCacheRoot() names the normalized
    // root. Both refuse for the same reason.
    QCOMPARE(error, QStringLiteral("缓存目录必须为空，或已经包含 Corvane 所有权标记"));
    QVERIFY(!CacheSafety::ensureCacheRoot(root, &error));
    QCOMPARE(error, kForeignRoot.arg(CacheSafety::normalizePath(root)));
    QCOMPARE(snapshotTree(root), before);
    if (!unnamed.isEmpty())
        QCOMPARE(RawNameFiles::readFile(unnamed), "mine");
}

// Follows a cache without markers from recognition to ownership. The root claim writes the root
// marker and stamps the metadata of each legacy component; the model folder is claimed by a second
// call.
void TestCacheSafety::claimsLegacyCacheAndUpgradesMetadata()
{
    const QString root = makeSandbox("legacy");
    // The lower-case "c2040" must match the folder C2040. The other fields are there to show that
    // the upgrade keeps what it does not own.
    const QJsonObject metadata{{"lcscId", "c2040"}, {"name", "RP2040"}, {"previewImages", "x"}};
    QVERIFY(writeJson(root + "/C2040/component.json", metadata));
    QVERIFY(writeBytes(root + "/C2040/datasheet", pdfBytes()));
    QVERIFY(writeBytes(root + "/model3d/abc.STEP", stepBytes()));
    // An empty folder does not prevent the claim, whatever its name, and it is not reported as a
    // component.
    QVERIFY(QDir().mkpath(root + "/anything-empty"));
    QVERIFY(CacheSafety::isLegacyCacheDirectory(root));
    QCOMPARE(CacheSafety::legacyComponentDirs(root), QStringList{root + "/C2040"});

    QString error;
    QVERIFY2(CacheSafety::ensureCacheRoot(root, &error), qPrintable(error));
    QCOMPARE(readBytes(root + "/.corvane-cache.json"), markerBytes("root"));
    QJsonObject upgraded = metadata;
    upgraded.insert("cacheOwner", "Corvane");
    upgraded.insert("cacheEntryVersion", 1);
    // Parsed objects are compared, so key order and blanks do not matter. Just the two stamp
    // fields are added, and the part number keeps its lower case.
    QCOMPARE(QJsonDocument::fromJson(readBytes(root + "/C2040/component.json")).object(), upgraded);
    QVERIFY(CacheSafety::isOwnedComponentDir(root, root + "/C2040"));
    QCOMPARE(readBytes(root + "/C2040/datasheet"), pdfBytes());
    // The model folder is claimed separately, later.
    QVERIFY(!QFileInfo::exists(root + "/model3d/.corvane-model3d.json"));
    QVERIFY(CacheSafety::ensureModel3DDirectory(root, &error));
    QCOMPARE(readBytes(root + "/model3d/.corvane-model3d.json"), markerBytes("model3d"));
    QVERIFY(CacheSafety::isOwnedModelFile(root, root + "/model3d/abc.STEP"));
}

// Both failures come from the kind of entry in the way and not from permissions, so they also
// happen when the tests run as root.
void TestCacheSafety::rootFailuresSayWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // %1 is the folder or the marker
    QTest::addRow("cache folder below a file")
        << "below file" << QStringLiteral("无法创建缓存目录：%1 (Not a directory)");
    QTest::addRow("folder where the marker goes")
        << "marker folder" << QStringLiteral("无法写入缓存所有权标记：%1 (Is a directory)");
}

void TestCacheSafety::rootFailuresSayWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    // Normalized at the start, so that the paths in the messages can be compared directly even if
    // the sandbox lies below a link.
    const QString sandbox = CacheSafety::normalizePath(makeSandbox("say-why"));
    QVERIFY(writeBytes(sandbox + "/file", "x"));
    // A folder takes the marker's name, so the marker cannot be written as a file there.
    QVERIFY(QDir().mkpath(sandbox + "/root/.corvane-cache.json"));
    const auto before = snapshotTree(sandbox);
    QString message;
    if (kind == "below file") {
        QVERIFY(!CacheSafety::ensureCacheRoot(sandbox + "/file/cache", &message));
        QCOMPARE(message, error.arg(sandbox + "/file/cache"));
    } else {
        QVERIFY(!CacheSafety::writeMarker(sandbox + "/root", "root", &message));
        QCOMPARE(message, error.arg(sandbox + "/root/.corvane-cache.json"));
    }
    QCOMPARE(snapshotTree(sandbox), before);
}

// A marker is judged by its parsed fields: format, owner and version must all fit, while extra
// keys are ignored.
void TestCacheSafety::markerValidity_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");
    QTest::addRow("written form") << markerBytes("root") << true;
    QTest::addRow("extra keys") << QByteArray(
                                       R"({"format":"root","owner":"Corvane","version":1,"x":2})")
                                << true;
    QTest::addRow("other owner") << QByteArray(R"({"format":"root","owner":"Other","version":1})")
                                 << false;
    QTest::addRow("version 2") << QByteArray(R"({"format":"root","owner":"Corvane","version":2})")
                               << false;
    // The type counts as well: the text "1" is not the number 1.
    QTest::addRow("version as text")
        << QByteArray(R"({"format":"root","owner":"Corvane","version":"1"})") << false;
    QTest::addRow("model marker") << markerBytes("model3d") << false;
    QTest::addRow("not json") << QByteArray("root Corvane 1") << false;
    QTest::addRow("empty") << QByteArray() << false;
}

void TestCacheSafety::markerValidity()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    const QString root = makeSandbox("marker");
    QVERIFY(writeBytes(root + "/.corvane-cache.json", content));
    // Both calls must agree, since a root is owned exactly when its root marker is valid in these
    // rows.
    QCOMPARE(CacheSafety::hasValidMarker(root, "root"), valid);
    QCOMPARE(CacheSafety::isOwnedCacheRoot(root), valid);

    // The same content behind a link never counts.
    const QString linked = makeSandbox("marker-link");
    // This matters most in the rows with valid content, where the link is the only reason left to
    // refuse.
    QVERIFY(QFile::link(root + "/.corvane-cache.json", linked + "/.corvane-cache.json"));
    QVERIFY(!CacheSafety::hasValidMarker(linked, "root"));
}

void TestCacheSafety::model3DFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // %1 is the model folder
    QTest::addRow("missing folder") << "missing" << QString();
    QTest::addRow("model files only") << "models" << QString();
    // This text has no %1, unlike the others, and the comparison in the test allows for that.
    QTest::addRow("unowned root") << "unowned" << QStringLiteral("缓存根目录没有有效所有权标记");
    QTest::addRow("folder is a link")
        << "link" << QStringLiteral("三维模型缓存目录不能是符号链接：%1");
    QTest::addRow("file in the way")
        << "file" << QStringLiteral("无法创建三维模型缓存目录：%1 (Not a directory)");
    QTest::addRow("foreign file") << "foreign"
                                  << QStringLiteral(
                                         "三维模型缓存目录不是空目录且无法验证所有权：%1");
    QTest::addRow("hidden file") << "hidden"
                                 << QStringLiteral(
                                        "三维模型缓存目录不是空目录且无法验证所有权：%1");
}

// Claiming the model folder needs an owned root first. A missing folder is created, and one with
// nothing but model files is adopted.
void TestCacheSafety::model3DFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString root = makeSandbox("model3d");
    const QString folder = root + "/model3d";
    // The model folder must not be created here, because the link and file rows need the name for
    // something else.
    if (kind != "unowned")
        QVERIFY(makeOwnedRoot(root, false));
    if (kind == "models") {
        QVERIFY(writeBytes(folder + "/a.obj", objBytes()));
        // The upper-case ending checks that model files are recognised without regard to case.
        QVERIFY(writeBytes(folder + "/b.WRL", wrlBytes()));
    } else if (kind == "link") {
        const QString elsewhere = makeSandbox("model3d-elsewhere");
        QVERIFY(QFile::link(elsewhere, folder));
    } else if (kind == "file") {
        QVERIFY(writeBytes(folder, "x"));
    } else if (kind == "foreign") {
        QVERIFY(writeBytes(folder + "/readme.txt", "x"));
    } else if (kind == "hidden") {
        QVERIFY(writeBytes(folder + "/.keep", "x"));
    }
    const auto before = snapshotTree(root);
    QString message;
    const bool ok = CacheSafety::ensureModel3DDirectory(root, &message);
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QCOMPARE(readBytes(folder + "/.corvane-model3d.json"), markerBytes("model3d"));
        QVERIFY(CacheSafety::hasValidMarker(folder, "model3d"));
    } else {
        // QString::arg() warns when the text has no placeholder, so it is called only where %1 is
        // present.
        QCOMPARE(message, error.contains("%1") ? error.arg(folder) : error);
        // A refusal leaves no half-made state: no new folder, no marker, and foreign files as they
        // were.
        QCOMPARE(snapshotTree(root), before);
    }
}

// Component files are owned by exact name from a fixed set, not by pattern: preview_2.jpg belongs
// to it, preview_3.jpg does not. Case counts too, so "Component.json" is refused.
void TestCacheSafety::ownedComponentFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("owned");
    QTest::addRow("metadata") << "component.json" << true;
    QTest::addRow("legacy datasheet") << "datasheet" << true;
    QTest::addRow("html datasheet") << "datasheet.html" << true;
    QTest::addRow("symbol") << "symbol.json" << true;
    QTest::addRow("preview 2") << "preview_2.jpg" << true;
    QTest::addRow("preview 3") << "preview_3.jpg" << false;
    QTest::addRow("capital metadata") << "Component.json" << false;
    QTest::addRow("notes") << "notes.txt" << false;
}

void TestCacheSafety::ownedComponentFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, owned);
    const QString root = makeSandbox("files");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2040", ownedMetadata("c2040")));
    const QString path = root + "/C2040/" + name;
    // component.json already exists with the owner stamp. Overwriting it with "content" would take
    // ownership from the whole folder.
    if (name != "component.json")
        QVERIFY(writeBytes(path, "content"));
    QCOMPARE(CacheSafety::isOwnedComponentFile(root, path), owned);
    // The single check and the listing must give the same answer, as either may be used to pick
    // files.
    QCOMPARE(CacheSafety::ownedComponentFiles(root, root + "/C2040").contains(path), owned);

    // A link with a known name is never owned, nor is anything in a folder without owner stamp.
    QVERIFY(QFile::link(path, root + "/C2040/cad_data.json"));
    QVERIFY(!CacheSafety::isOwnedComponentFile(root, root + "/C2040/cad_data.json"));
    // The metadata is replaced by one without the stamp. After that nothing in the folder is
    // owned, not even component.json, and the listing is empty.
    QVERIFY(writeJson(root + "/C2040/component.json", {{"lcscId", "C2040"}}));
    QVERIFY(!CacheSafety::isOwnedComponentFile(root, root + "/C2040/component.json"));
    QVERIFY(CacheSafety::ownedComponentFiles(root, root + "/C2040").isEmpty());
}

// A model file is owned when it lies directly in the model folder, has a model ending in any case,
// and both the root and the model folder are marked.
void TestCacheSafety::ownedModelFiles()
{
    const QString root = makeSandbox("models");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeBytes(root + "/model3d/x.OBJ", objBytes()));
    QVERIFY(writeBytes(root + "/model3d/x.json", "{}"));
    QVERIFY(writeBytes(root + "/model3d/sub/y.obj", objBytes()));
    QVERIFY(writeBytes(root + "/model3d/.tmpz.step", stepBytes()));
    QVERIFY(CacheSafety::isOwnedModelFile(root, root + "/model3d/x.OBJ"));
    QVERIFY(!CacheSafety::isOwnedModelFile(root, root + "/model3d/x.json"));
    QVERIFY(!CacheSafety::isOwnedModelFile(root, root + "/model3d/sub/y.obj"));
    // The hidden .tmpz.step is listed as well, so leftovers under such names can be found. x.json
    // and the file in "sub" are left out. The list is sorted, and the dot comes before "x".
    QCOMPARE(CacheSafety::ownedModelFiles(root),
             QStringList({root + "/model3d/.tmpz.step", root + "/model3d/x.OBJ"}));

    // The file has the right name but the format "root", so the model folder loses its marker. The
    // root marker is still valid, which shows that both are needed.
    QVERIFY(writeBytes(root + "/model3d/.corvane-model3d.json", markerBytes("root")));
    QVERIFY(!CacheSafety::isOwnedModelFile(root, root + "/model3d/x.OBJ"));
    QVERIFY(CacheSafety::ownedModelFiles(root).isEmpty());
}

// Puts six candidates into one root, of which two are owned. The others fail for one reason each:
// a different part number, no owner stamp, an unknown entry version, or a link in place of the
// folder.
void TestCacheSafety::ownedComponentDirs()
{
    const QString root = makeSandbox("dirs");
    QVERIFY(makeOwnedRoot(root));
    QVERIFY(writeOwnedComponent(root, "C2041"));
    // Folder and part number differ only in case, which still counts as a match.
    QVERIFY(writeOwnedComponent(root, "c2040", ownedMetadata("C2040")));
    QVERIFY(writeOwnedComponent(root, "C2042", ownedMetadata("C9999")));
    QVERIFY(writeJson(root + "/C2043/component.json", {{"lcscId", "C2043"}}));
    QVERIFY(writeJson(root + "/C2044/component.json",
                      ownedMetadata("C2044", {{"cacheEntryVersion", 2}})));
    const QString elsewhere = makeSandbox("dirs-elsewhere");
    QVERIFY(writeOwnedComponent(elsewhere, "C2045"));
    QVERIFY(QFile::link(elsewhere + "/C2045", root + "/C2045"));

    // Capital letters sort before small ones, so C2041 comes before c2040; an order without regard
    // to case would turn them around.
    QCOMPARE(CacheSafety::ownedComponentDirs(root),
             QStringList({root + "/C2041", root + "/c2040"}));
    QVERIFY(!CacheSafety::isOwnedComponentDir(root, root + "/C2045"));
    // This folder is stamped correctly but does not lie in the given root, so it is refused for
    // that root.
    QVERIFY(!CacheSafety::isOwnedComponentDir(root, elsewhere + "/C2045"));
    QVERIFY(CacheSafety::ownedComponentDirs(elsewhere).isEmpty()); // no root marker there
}

void TestCacheSafety::isDirectChild_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("child");
    QTest::addRow("child") << "C2040" << true;
    QTest::addRow("grandchild") << "C2040/x" << false;
    QTest::addRow("itself") << "." << false;
    QTest::addRow("parent") << ".." << false;
    QTest::addRow("sibling") << "../other" << false;
    // A name that merely begins with two dots is refused together with the real steps upwards.
    QTest::addRow("two dots name") << "..hidden" << false;
    // The path is tidied before it is judged: "C2040/../C2041" becomes "C2041". Neither folder
    // exists, so the answer comes from the path alone.
    QTest::addRow("back in") << "C2040/../C2041" << true;
}

void TestCacheSafety::isDirectChild()
{
    QFETCH(QString, relative);
    QFETCH(bool, child);
    const QString root = makeSandbox("child");
    QCOMPARE(CacheSafety::isDirectChild(root, root + "/" + relative), child);
}

void TestCacheSafety::moveToTrashUsesSystemTrash()
{
    const QString root = makeSandbox("trash");
    QVERIFY(writeBytes(root + "/C2040/preview_0.jpg", "first"));
    QVERIFY(writeBytes(root + "/C2040/cad_data.json", "{}"));
    QVERIFY(writeBytes(root + "/keep.txt", "keep"));
    QString error;
    // A single file goes first, then its folder with the remaining cad_data.json, so both kinds of
    // entry are covered.
    QVERIFY2(CacheSafety::moveToTrash(root + "/C2040/preview_0.jpg", &error), qPrintable(error));
    QVERIFY(isInTrash(root + "/C2040/preview_0.jpg", "first"));
    QVERIFY2(CacheSafety::moveToTrash(root + "/C2040", &error), qPrintable(error));
    QVERIFY(isInTrash(root + "/C2040"));
    // Only keep.txt is left: C2040 is gone as a folder, and its neighbour was not touched.
    QCOMPARE(snapshotTree(root).keys(), QStringList{"keep.txt"});
}

void TestCacheSafety::moveToTrashRefusesLinksAndMissingPaths()
{
    const QString root = makeSandbox("trash-link");
    const QString target = makeSandbox("trash-target") + "/precious.txt";
    QVERIFY(writeBytes(target, "precious"));
    QVERIFY(QFile::link(target, root + "/cad_data.json"));
    // Earlier tests may have put entries into the trash, so the list is compared with this state
    // and not with an empty one.
    const QStringList trashedBefore = trashedPaths();

    QString error;
    // A link is refused even under a known cache name. Its target lies outside the root and has to
    // keep its place and content, as checked below.
    QVERIFY(!CacheSafety::moveToTrash(root + "/cad_data.json", &error));
    QCOMPARE(error,
             QStringLiteral("拒绝处理不存在或符号链接条目：%1").arg(root + "/cad_data.json"));
    QVERIFY(!CacheSafety::moveToTrash(root + "/missing", &error));
    QCOMPARE(error, QStringLiteral("拒绝处理不存在或符号链接条目：%1").arg(root + "/missing"));
    // For the null path and the file-system root only the refusal is checked, not the text, so
    // error may hold any message here.
    QVERIFY(!CacheSafety::moveToTrash(QString(), &error));
    QVERIFY(!CacheSafety::moveToTrash("/", &error));

    QVERIFY(QFileInfo(root + "/cad_data.json").isSymLink());
    QCOMPARE(readBytes(target), QByteArray("precious"));
    QCOMPARE(trashedPaths(), trashedBefore);
}

void TestCacheSafety::moveToTrashReportsTrashFailures()
{
    const QString root = makeSandbox("trash-fail");
    const QString file = root + "/component.json";
    QVERIFY(writeBytes(file, "{}"));
    QString error;

    // The third argument takes the place of the system trash. This one reports success without
    // moving anything, so moveToTrash() has to check for itself that the path is gone.
    const TrashFunction leavesFile = [](const QString &, QString *) { return true; };
    QVERIFY(!CacheSafety::moveToTrash(file, &error, leavesFile));
    QCOMPARE(error, QStringLiteral("回收站操作未移除原路径：%1").arg(file));

    const TrashFunction refuses = [](const QString &, QString *message) {
        *message = QStringLiteral("no trash here");
        return false;
    };
    QVERIFY(!CacheSafety::moveToTrash(file, &error, refuses));
    // The message of the trash function reaches the caller unchanged, without a prefix or the
    // path.
    QCOMPARE(error, QStringLiteral("no trash here"));
    QCOMPARE(readBytes(file), QByteArray("{}"));
}

// Each row blocks the real system trash in a different way and names the system's reason, which
// must appear in the message.
void TestCacheSafety::systemTrashFailureSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason"); // the system's words after the text
    // A file where the user's trash must be a folder: refused for root as well.
    QTest::addRow("a file in place of the trash") << "trash is a file"
                                                  << "Not a directory";
    // The file system refuses to rename the entry into the trash.
    QTest::addRow("an immutable entry") << "immutable"
                                        << "Operation not permitted";
}

void TestCacheSafety::systemTrashFailureSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    const QString root = makeSandbox("trash-why");
    const QString file = root + "/component.json";
    QVERIFY(writeBytes(file, "{}"));
    const QStringList trashedBefore = trashedPaths();

    // Held by pointers, because a row sets up only its own obstacle and the other pointer stays
    // null. They also allow the obstacle to be lifted before the end of the test.
    std::unique_ptr<BlockedTrash> blocked;
    std::unique_ptr<ImmutableFile> pinned;
    if (cause == QLatin1String("trash is a file")) {
        blocked = std::make_unique<BlockedTrash>();
        QVERIFY(blocked->ok());
    } else {
        pinned = std::make_unique<ImmutableFile>(file);
        // Not every system or user can make a file immutable. The row is then skipped, since the
        // move would succeed and prove nothing.
        if (!pinned->ok())
            QSKIP("Files cannot be made immutable here");
    }
    QString error;
    const bool moved = CacheSafety::moveToTrash(file, &error);
    // The obstacles are lifted before the result is checked, because a failing QVERIFY would
    // return at once and the trash must be back in place for trashedPaths(). The result and the
    // message are already stored.
    pinned.reset();
    QVERIFY(!blocked || blocked->restore());

    QVERIFY(!moved);
    // Both values go into one arg() call, so a percent sign in the path cannot be taken for the
    // second placeholder.
    QCOMPARE(error, QStringLiteral("无法将缓存条目移入系统回收站：%1 (%2)").arg(file, reason));
    // After a failed move the entry is still in place with its content, and the trash holds no
    // partial copy of it.
    QCOMPARE(readBytes(file), QByteArray("{}"));
    QCOMPARE(trashedPaths(), trashedBefore);
}

CORVANE_TEST_GUILESS_MAIN(TestCacheSafety)
#include "tst_CacheSafety.moc"
