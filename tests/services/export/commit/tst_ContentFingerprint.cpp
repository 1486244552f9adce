#include "services/export/commit/ContentFingerprint.h"
#include "services/export/commit/FileMoves.h"
#include "support/ExportTestSupport.h"
#include "support/RawNameFiles.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "utils/ContentHash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace Corvane;
using Corvane::Test::SmallFileSystem;

namespace {

// Content read across several of the blocks a file is read in.
QByteArray severalBlocks()
{
    QByteArray bytes((2 << 20) + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + (i >> 10)) & 0xff);
    return bytes;
}

// Makes the content named `fixture` at `path`: a file, or a library folder with a subfolder, an
// empty folder, a name beyond ASCII and a link.
bool makeFixture(const QString &fixture, const QString &path)
{
    if (fixture == "file")
        return Test::writeFile(path, "(footprint hello)\n");
    if (fixture == "empty file")
        return Test::writeFile(path, QByteArray());
    if (fixture == "file of several blocks")
        return Test::writeFile(path, severalBlocks());
    return Test::writeTree(path, {{"a.kicad_mod", "(footprint a)"},
                                  {"sub/c.wrl", "model"},
                                  {QString::fromUtf8("\xc3\xbc.kicad_mod"), "x"}}) &&
           QDir().mkpath(path + "/empty") && QFile::link("a.kicad_mod", path + "/l");
}

// The file the content of a fixture starts with.
QString firstFile(const QString &fixture, const QString &path)
{
    return fixture == "tree" ? path + "/a.kicad_mod" : path;
}

// Makes a socket file at `path`, which cannot be opened for reading, even by root.
bool makeSocketFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socketFd < 0)
        return false;
    const bool bound =
        ::bind(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(socketFd);
    return bound;
}

// Sets the modification time of `path` back to `time` (as `touch -d` or `cp -p` do).
bool setModified(const QString &path, const timespec &time)
{
    const timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
           0;
}

timespec modifiedOf(const QString &path)
{
    struct stat info;
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

// The "since:" description of the folder at `path` as of the time `since` (nanoseconds), as
// journals hold it: the root's inode, the time, and the hash of the root's names in byte order.
QString sinceDescriptionOf(const QString &path, qint64 since)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    QList<QByteArray> names;
    for (const QString &name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot))
        names.append(QFile::encodeName(name));
    std::sort(names.begin(), names.end());
    ContentHash hash;
    for (const QByteArray &name : std::as_const(names)) {
        hash.addData(name);
        hash.addData(QByteArrayView("\n"));
    }
    return QStringLiteral("since:%1.%2.%3")
        .arg(quint64(info.st_ino))
        .arg(since)
        .arg(hash.result(), 16, 16, QLatin1Char('0'));
}

} // namespace

// The exFAT file systems of the program's own (as root): entered before main.
CORVANE_TEST_SMALL_FILE_SYSTEMS()

class TestContentFingerprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void storedFingerprintsHoldTheirContent_data();
    void storedFingerprintsHoldTheirContent();
    void aFingerprintHoldsOnlyItsContent();
    void aFileHashedAsItPassesHasItsFingerprint_data();
    void aFileHashedAsItPassesHasItsFingerprint();
    void everyChangeOfContentIsSeen_data();
    void everyChangeOfContentIsSeen();
    void nothingThereHasNoFingerprint();
    void unreadableContentMatchesNothing_data();
    void unreadableContentMatchesNothing();
    void identityOfATreeFollowsItsFilesNotItsPlace_data();
    void identityOfATreeFollowsItsFilesNotItsPlace();
    void aClockSetBackHoldsNoTreeUnchanged_data();
    void aClockSetBackHoldsNoTreeUnchanged();
    void whereTimesCanBeSetATreeIsDescribedByContent_data();
    void whereTimesCanBeSetATreeIsDescribedByContent();
    void aFileSystemMountedInsideIsAChange();

private:
    bool m_privateMounts = false;
    std::unique_ptr<Test::RawTemporaryDir> m_dir;
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
};

void TestContentFingerprint::initTestCase()
{
    // An exFAT image is mounted only by root, through a loop device.
    m_privateMounts = ::geteuid() == 0 && SmallFileSystem::available();
}

void TestContentFingerprint::init()
{
    // A tree may hold names that are not text.
    m_dir = std::make_unique<Test::RawTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestContentFingerprint::storedFingerprintsHoldTheirContent_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("stored");
    // Written into journals by this version.
    QTest::addRow("file") << "file"
                          << "xxh64:81128d7417d99d4c";
    QTest::addRow("empty file") << "empty file"
                                << "xxh64:773600451b595457";
    QTest::addRow("file of several blocks") << "file of several blocks"
                                            << "xxh64:a9f0085e03a78dd9";
    QTest::addRow("tree") << "tree"
                          << "xxh64:e7ddfdc4a2071c0e";
}

// Fingerprints stored on disk keep their meaning: the same content holds them in every later
// version, and changed content does not.
void TestContentFingerprint::storedFingerprintsHoldTheirContent()
{
    QFETCH(QString, fixture);
    QFETCH(QString, stored);
    const QString subject = path("subject");
    QVERIFY(makeFixture(fixture, subject));
    QCOMPARE(ContentFingerprint::of(subject), stored);
    QVERIFY(ContentFingerprint::holds(subject, stored));

    QFile changed(firstFile(fixture, subject));
    QVERIFY(changed.open(QIODevice::Append));
    QVERIFY(changed.write("!") == 1);
    changed.close();
    QVERIFY(!ContentFingerprint::holds(subject, stored));
}

void TestContentFingerprint::aFingerprintHoldsOnlyItsContent()
{
    QVERIFY(makeFixture("file", path("one")));
    QVERIFY(makeFixture("tree", path("two")));
    const QString current = ContentFingerprint::of(path("one"));
    QVERIFY2(current.startsWith("xxh64:") && current.size() == 6 + 16, qPrintable(current));
    // Held by the content it was made of, and by no other.
    QVERIFY(ContentFingerprint::holds(path("one"), current));
    QVERIFY(!ContentFingerprint::holds(path("two"), current));
    // A fingerprint of a way of making them that this version does not know holds nothing.
    QVERIFY(!ContentFingerprint::holds(path("one"), "sha1:" + current.mid(6)));
    QVERIFY(!ContentFingerprint::holds(path("one"), current.mid(6)));
}

void TestContentFingerprint::aFileHashedAsItPassesHasItsFingerprint_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("piece");
    QTest::addRow("empty file") << "empty file" << 1;
    QTest::addRow("file") << "file" << 1;
    QTest::addRow("file of several blocks, in pieces of 4097 bytes")
        << "file of several blocks" << 4097;
    QTest::addRow("file of several blocks, whole") << "file of several blocks" << (4 << 20);
}

// The fingerprint made from a file's size and the hash of its bytes, taken as they were read
// or written in pieces of any size, is the one read from the file, byte for byte.
void TestContentFingerprint::aFileHashedAsItPassesHasItsFingerprint()
{
    QFETCH(QString, fixture);
    QFETCH(int, piece);
    const QString file = path("content");
    QVERIFY(makeFixture(fixture, file));
    const QByteArray bytes = Test::readFile(file);
    ContentHash hash;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        hash.addData(
            QByteArrayView(bytes).sliced(at, std::min<qsizetype>(piece, bytes.size() - at)));
    const QString streamed = ContentFingerprint::ofFileContent(bytes.size(), hash.result());
    QCOMPARE(streamed, ContentFingerprint::of(file));
    QVERIFY(ContentFingerprint::holds(file, streamed));
    // Another size or hash is another fingerprint.
    QVERIFY(ContentFingerprint::ofFileContent(bytes.size() + 1, hash.result()) != streamed);
    QVERIFY(ContentFingerprint::ofFileContent(bytes.size(), hash.result() ^ 1) != streamed);
}

void TestContentFingerprint::everyChangeOfContentIsSeen_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("held");
    // Times and modes are not content.
    for (const char *change : {"none", "touch", "chmod"})
        QTest::addRow("%s", change) << change << true;
    // A name is its bytes: one that is not UTF-8 text is content as much as any other.
    for (const char *change : {"byte", "longer", "swap", "rename", "add", "remove", "folder",
                               "link target", "link for file", "byte of a file named in bytes",
                               "bytes of a name", "name in bytes added"})
        QTest::addRow("%s", change) << change << false;
}

void TestContentFingerprint::everyChangeOfContentIsSeen()
{
    QFETCH(QString, change);
    QFETCH(bool, held);
    const QString tree = path("tree");
    QVERIFY(makeFixture("tree", tree));
    QVERIFY(Test::writeFile(tree + "/b.kicad_mod", "(footprint b)"));
    using Test::RawNameFiles;
    const QByteArray raw = RawNameFiles::path(tree, "user\xe9.kicad_mod");
    QVERIFY(RawNameFiles::writeFile(raw, "(footprint mine)"));
    const QString before = ContentFingerprint::of(tree);
    QVERIFY(before.startsWith("xxh64:"));

    if (change == "touch") {
        QFile file(tree + "/a.kicad_mod");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(1),
                                 QFileDevice::FileModificationTime));
    } else if (change == "chmod") {
        QVERIFY(QFile::setPermissions(tree + "/a.kicad_mod", QFile::ReadOwner));
    } else if (change == "byte") {
        QVERIFY(Test::writeFile(tree + "/a.kicad_mod", "(footprint A)"));
    } else if (change == "longer") {
        QVERIFY(Test::writeFile(tree + "/a.kicad_mod", "(footprint a) "));
    } else if (change == "swap") {
        // Two files exchange their contents: every size and hash is still there.
        QVERIFY(Test::writeFile(tree + "/a.kicad_mod", "(footprint b)"));
        QVERIFY(Test::writeFile(tree + "/b.kicad_mod", "(footprint a)"));
    } else if (change == "rename") {
        QVERIFY(QFile::rename(tree + "/b.kicad_mod", tree + "/d.kicad_mod"));
    } else if (change == "add") {
        QVERIFY(Test::writeFile(tree + "/MY_PAD.kicad_mod", "(footprint mine)"));
    } else if (change == "remove") {
        QVERIFY(QFile::remove(tree + "/sub/c.wrl"));
    } else if (change == "folder") {
        QVERIFY(QDir().mkpath(tree + "/more"));
    } else if (change == "link target") {
        QVERIFY(QFile::remove(tree + "/l"));
        QVERIFY(QFile::link("b.kicad_mod", tree + "/l"));
    } else if (change == "link for file") {
        QVERIFY(QFile::remove(tree + "/b.kicad_mod"));
        QVERIFY(QFile::link("a.kicad_mod", tree + "/b.kicad_mod"));
    } else if (change == "byte of a file named in bytes") {
        QVERIFY(RawNameFiles::writeFile(raw, "(footprint MINE)"));
    } else if (change == "bytes of a name") {
        // Both names read as the same text, each bad byte U+FFFD.
        QVERIFY(::rename(raw.constData(),
                         RawNameFiles::path(tree, "user\xe8.kicad_mod").constData()) == 0);
    } else if (change == "name in bytes added") {
        QVERIFY(RawNameFiles::writeFile(RawNameFiles::path(tree, "sub/\xff"), "more"));
    }
    QCOMPARE(ContentFingerprint::holds(tree, before), held);
}

void TestContentFingerprint::nothingThereHasNoFingerprint()
{
    QVERIFY(makeFixture("file", path("file")));
    const QString some = ContentFingerprint::of(path("file"));
    QVERIFY(ContentFingerprint::of(path("missing")).isEmpty());
    QVERIFY(ContentFingerprint::of(QString()).isEmpty());
    QVERIFY(!ContentFingerprint::holds(path("missing"), QString()));
    QVERIFY(!ContentFingerprint::holds(path("missing"), some));
    QVERIFY(!ContentFingerprint::holds(path("file"), QString()));
}

void TestContentFingerprint::unreadableContentMatchesNothing_data()
{
    QTest::addColumn<QString>("what");
    QTest::addRow("socket") << "socket";
    QTest::addRow("socket in a tree") << "socket in a tree";
    // Opening a pipe for reading would wait for a writer for ever.
    QTest::addRow("pipe") << "pipe";
    QTest::addRow("pipe in a tree") << "pipe in a tree";
}

void TestContentFingerprint::unreadableContentMatchesNothing()
{
    QFETCH(QString, what);
    QString subject = path("subject");
    if (what.endsWith(" in a tree")) {
        QVERIFY(makeFixture("tree", subject));
        subject += "/sub/special";
    }
    if (what.startsWith("socket"))
        QVERIFY(makeSocketFile(subject));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(subject).constData(), 0600), 0);
    const QString root = path("subject");
    const QString first = ContentFingerprint::of(root);
    QVERIFY2(first.startsWith("unreadable:"), qPrintable(first));
    QVERIFY(ContentFingerprint::of(root) != first);
    QVERIFY(!ContentFingerprint::holds(root, first));
}

void TestContentFingerprint::identityOfATreeFollowsItsFilesNotItsPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("held");
    // The description by entries (what a commit writes) and by when the tree was seen (what it
    // replaces) tell the same changes apart.
    for (const char *kind : {"ident", "since"}) {
        // What a commit does to a tree: renames of it, and modes set before the fingerprint.
        QTest::addRow("%s: renamed", kind) << kind << "rename" << true;
        QTest::addRow("%s: moved into another folder", kind) << kind << "move" << true;
        QTest::addRow("%s: exchanged with another folder", kind) << kind << "exchange" << true;
        QTest::addRow("%s: read", kind) << kind << "read" << true;
        // What the user's tool or another run does: any write, even of the same bytes.
        QTest::addRow("%s: a file saved again, same bytes", kind) << kind << "save" << false;
        QTest::addRow("%s: a file deep down saved in place", kind) << kind << "deep" << false;
        QTest::addRow("%s: a file touched", kind) << kind << "touch" << false;
        QTest::addRow("%s: a file added", kind) << kind << "add" << false;
        QTest::addRow("%s: a file removed", kind) << kind << "remove" << false;
        QTest::addRow("%s: a file of the root removed", kind) << kind << "removeTop" << false;
        QTest::addRow("%s: a file replaced by a rename", kind) << kind << "renameOver" << false;
        QTest::addRow("%s: a file's mode changed", kind) << kind << "chmod" << false;
        QTest::addRow("%s: a copy of the tree", kind) << kind << "copy" << false;
        QTest::addRow("%s: removed and made again", kind) << kind << "remake" << false;
    }
}

// The identity of a folder tree holds while its files are the same files (a rename or an
// exchange of the tree keeps them), and not once any of them was written, added or removed,
// nor for a copy, however like the original it is.
void TestContentFingerprint::identityOfATreeFollowsItsFilesNotItsPlace()
{
    QFETCH(QString, kind);
    QFETCH(QString, change);
    QFETCH(bool, held);
    const QString tree = path("tree");
    QVERIFY(makeFixture("tree", tree));
    QVERIFY(QDir().mkpath(path("deep/a/b")));
    QVERIFY(QDir().mkpath(tree + "/sub/deeper"));
    QVERIFY(Test::writeFile(tree + "/sub/deeper/d.step", "step"));
    QVERIFY(QDir().mkpath(path("clock")));
    const QString before = kind == "ident"
                               ? ContentFingerprint::identityOf(tree)
                               : ContentFingerprint::asOfNow(tree, path("clock"), RunStop::make());
    QVERIFY2(before.startsWith(kind + ":"), qPrintable(before));
    QVERIFY(ContentFingerprint::holds(tree, before));
    QVERIFY(ContentFingerprint::identityOf(tree) != ContentFingerprint::of(tree));

    QString subject = tree;
    if (change == "rename") {
        subject = path("moved");
        QVERIFY(FileMoves::renamePlain(tree, subject));
    } else if (change == "move") {
        subject = path("deep/a/b/tree");
        QVERIFY(FileMoves::renamePlain(tree, subject));
    } else if (change == "exchange") {
        QVERIFY(Test::writeTree(path("other"), {{"x", "x"}}));
        QVERIFY(FileMoves::exchangePaths(tree, path("other")));
        subject = path("other");
    } else if (change == "read") {
        QCOMPARE(Test::readFile(tree + "/sub/deeper/d.step"), QByteArray("step"));
    } else if (change == "save") {
        QVERIFY(Test::writeFile(tree + "/a.kicad_mod", Test::readFile(tree + "/a.kicad_mod")));
    } else if (change == "deep") {
        QFile file(tree + "/sub/deeper/d.step");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write("STEP"), 4);
    } else if (change == "touch") {
        QFile file(tree + "/sub/c.wrl");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(1),
                                 QFileDevice::FileModificationTime));
    } else if (change == "add") {
        QVERIFY(Test::writeFile(tree + "/sub/MY_PAD.kicad_mod", "(footprint mine)"));
    } else if (change == "remove") {
        QVERIFY(QFile::remove(tree + "/sub/c.wrl"));
    } else if (change == "removeTop") {
        QVERIFY(QFile::remove(tree + "/a.kicad_mod"));
    } else if (change == "renameOver") {
        QVERIFY(Test::writeFile(path("mine.kicad_mod"), Test::readFile(tree + "/a.kicad_mod")));
        QCOMPARE(::rename(QFile::encodeName(path("mine.kicad_mod")).constData(),
                          QFile::encodeName(tree + "/a.kicad_mod").constData()),
                 0);
    } else if (change == "chmod") {
        QVERIFY(QFile::setPermissions(tree + "/sub/c.wrl", QFileDevice::ReadOwner));
    } else if (change == "copy") {
        subject = path("copy");
        QVERIFY(FileMoves::copyRecursively(tree, subject));
        QCOMPARE(ContentFingerprint::of(subject), ContentFingerprint::of(tree));
    } else if (change == "remake") {
        QVERIFY(FileMoves::copyRecursively(tree, path("copy")));
        QVERIFY(FileMoves::removeAny(tree));
        QVERIFY(FileMoves::renamePlain(path("copy"), tree));
    }
    QCOMPARE(ContentFingerprint::holds(subject, before), held);
}

void TestContentFingerprint::aClockSetBackHoldsNoTreeUnchanged_data()
{
    QTest::addColumn<qint64>("ahead"); // how far the recorded time is ahead of it (s)
    QTest::addColumn<bool>("changed"); // a file saved after the description was made
    QTest::addColumn<bool>("held");
    QTest::addRow("the clock as it was, nothing changed") << qint64(0) << false << true;
    QTest::addRow("the clock as it was, a file saved") << qint64(0) << true << false;
    // The file system's clock was set back an hour after the description was made: a change
    // since carries a time before the recorded one, and cannot be told from no change.
    QTest::addRow("the clock set back an hour, a file saved") << qint64(3600) << true << false;
    QTest::addRow("the clock set back an hour, nothing changed") << qint64(3600) << false << false;
    QTest::addRow("the clock set back a second, nothing changed") << qint64(1) << false << false;
}

// A start whose file system's clock reads earlier than the time a "since:" description records
// takes the tree as changed.
void TestContentFingerprint::aClockSetBackHoldsNoTreeUnchanged()
{
    QFETCH(qint64, ahead);
    QFETCH(bool, changed);
    QFETCH(bool, held);
    const QString tree = path("tree");
    QVERIFY(makeFixture("tree", tree));
    QVERIFY(QDir().mkpath(path("clock")));
    const QString made = ContentFingerprint::asOfNow(tree, path("clock"), RunStop::make());
    QVERIFY2(made.startsWith("since:"), qPrintable(made));
    QVERIFY(ContentFingerprint::holds(tree, made));
    // The same description with its time moved ahead: as a clock set back since reads it.
    const qint64 since = made.section('.', 1, 1).toLongLong();
    const QString recorded = sinceDescriptionOf(tree, since + ahead * 1000000000);
    QCOMPARE(sinceDescriptionOf(tree, since), made);
    if (changed)
        QVERIFY(Test::writeFile(tree + "/sub/c.wrl", "model"));
    QCOMPARE(ContentFingerprint::holds(tree, recorded), held);
}

void TestContentFingerprint::whereTimesCanBeSetATreeIsDescribedByContent_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("held");
    QTest::addRow("nothing") << "nothing" << true;
    QTest::addRow("the tree renamed") << "rename" << true;
    // An earlier version of a file put back with its time (cp -p): the same size.
    QTest::addRow("a file restored with its time") << "restore" << false;
    // An edit, then the file's time set back to what it was (touch -d).
    QTest::addRow("a file edited, its time set back") << "edit" << false;
    // A folder of another library moved in: its times are older than the description.
    QTest::addRow("a folder moved in") << "move in" << false;
}

// On exFAT (and FAT) the change time is the modification time, which any tool sets back: a
// tree that a commit replaces is described by what its files hold, and every change of what
// they hold is seen however its times were set.
void TestContentFingerprint::whereTimesCanBeSetATreeIsDescribedByContent()
{
    QFETCH(QString, change);
    QFETCH(bool, held);
    if (!m_privateMounts)
        QSKIP("an exFAT file system is mounted only by root, in the test's own mount namespace");
    SmallFileSystem exfat(8192, SmallFileSystem::Kind::Exfat);
    if (!exfat.isMounted())
        CORVANE_SKIP_OUTSIDE_CI(QStringLiteral("no exFAT file system here: ") + exfat.error());
    const QString tree = exfat.filePath("lib");
    QVERIFY(Test::writeTree(tree, {{"pkg/a/package.lp", "(librepcb_package a)\n"},
                                   {"pkg/b/package.lp", "(librepcb_package b)\n"}}));
    QVERIFY(
        Test::writeTree(exfat.filePath("elsewhere"), {{"c/package.lp", "(librepcb_package c)\n"}}));
    QVERIFY(QDir().mkpath(exfat.filePath("clock")));
    const timespec before = modifiedOf(tree + "/pkg/a/package.lp");
    // The times set back below are older than the description.
    QTest::qWait(20);
    const QString made =
        ContentFingerprint::asOfNow(tree, exfat.filePath("clock"), RunStop::make());
    QCOMPARE(made, ContentFingerprint::of(tree));
    // A "since:" description an earlier version made here is never held: no one can tell from
    // the times what changed since.
    const QString earlier = sinceDescriptionOf(tree, 1);
    QVERIFY(!ContentFingerprint::holds(tree, earlier));

    QString subject = tree;
    if (change == "rename") {
        subject = exfat.filePath("moved");
        QVERIFY(FileMoves::renamePlain(tree, subject));
    } else if (change == "restore") {
        QVERIFY(Test::writeFile(tree + "/pkg/a/package.lp", "(librepcb_package A)\n"));
        QVERIFY(setModified(tree + "/pkg/a/package.lp", before));
    } else if (change == "edit") {
        QVERIFY(Test::writeFile(tree + "/pkg/b/package.lp", "(librepcb_package b)\n;\n"));
        QVERIFY(setModified(tree + "/pkg/b/package.lp", before));
        QVERIFY(setModified(tree + "/pkg/b", before));
    } else if (change == "move in") {
        QVERIFY(setModified(exfat.filePath("elsewhere/c"), before));
        QVERIFY(FileMoves::renamePlain(exfat.filePath("elsewhere/c"), tree + "/pkg/c"));
        QVERIFY(setModified(tree + "/pkg", before));
    }
    QCOMPARE(ContentFingerprint::holds(subject, made), held);
}

// A file system mounted inside a tree after it was described (a stick of older files) has
// times of its own, older than the description: the tree is not the one described.
void TestContentFingerprint::aFileSystemMountedInsideIsAChange()
{
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem stick(1024);
    QVERIFY2(stick.isMounted(), qPrintable(stick.error()));
    QVERIFY(Test::writeFile(stick.filePath("old.lp"), "(librepcb_package old)\n"));
    const QString tree = path("tree");
    QVERIFY(makeFixture("tree", tree));
    QVERIFY(QDir().mkpath(path("clock")));
    const QString made = ContentFingerprint::asOfNow(tree, path("clock"), RunStop::make());
    QVERIFY2(made.startsWith("since:"), qPrintable(made));
    QVERIFY(ContentFingerprint::holds(tree, made));
    const QByteArray mountPoint = QFile::encodeName(tree + "/sub");
    QCOMPARE(::mount(QFile::encodeName(stick.path()).constData(), mountPoint.constData(), nullptr,
                     MS_BIND, nullptr),
             0);
    const bool held = ContentFingerprint::holds(tree, made);
    ::umount2(mountPoint.constData(), MNT_DETACH);
    QVERIFY(!held);
    QVERIFY(ContentFingerprint::holds(tree, made));
}

CORVANE_TEST_GUILESS_MAIN(TestContentFingerprint)
#include "tst_ContentFingerprint.moc"
