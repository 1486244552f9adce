/*
 * Checks that folders are listed by the raw bytes of their names, so that names which are not
 * valid UTF-8 are neither lost nor altered. The tests that touch the disk build a temporary folder
 * of their own through RawNameFiles, hand its path to FolderListing as bytes and compare the
 * entries that come back. Names and paths stay QByteArray on the way, since a detour through
 * QString could replace bytes that do not decode. The last pair of slots needs no folder: it
 * checks which names count as text and how the others are written for reading.
 */
#include "support/RawNameFiles.h"
#include "support/TestSupport.h"
#include "utils/FolderListing.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <sys/stat.h>

using namespace Corvane;
using Corvane::Test::RawNameFiles;

namespace {

using Kind = FolderListing::Kind;

QByteArray kindText(Kind kind)
{
    // With no default case, a compiler that warns about unhandled enumerators points here when a
    // Kind is added. The "?" after the switch is reached just for a value outside the four.
    switch (kind) {
    case Kind::File:
        return "file";
    case Kind::Folder:
        return "folder";
    case Kind::Link:
        return "link";
    case Kind::Other:
        return "other";
    }
    return "?";
}

// "name:kind" of every entry, in byte order.
QList<QByteArray> described(QList<FolderListing::Entry> entries)
{
    // Entries come by value, so the sort works on a copy and the caller's list keeps its order.
    // Sorting here lets the test compare the output of list() without relying on the order in
    // which the system returns entries.
    std::sort(entries.begin(), entries.end(),
              [](const FolderListing::Entry &a, const FolderListing::Entry &b) {
                  return a.name < b.name;
              });
    QList<QByteArray> lines;
    for (const FolderListing::Entry &entry : std::as_const(entries))
        lines.append(entry.name + ':' + kindText(entry.kind));
    return lines;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table whose rows are fed one by one to the slot of the same name without the suffix.
class TestFolderListing : public QObject
{
    Q_OBJECT

private slots:
    void listsEveryNameWithItsKind_data();
    void listsEveryNameWithItsKind();
    void sortsByTheNamesBytes();
    void failsForWhatIsNoFolder();
    void visitReadsNoFurtherThanItIsTaken();
    void tellsTextNames_data();
    void tellsTextNames();
};

void TestFolderListing::listsEveryNameWithItsKind_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("kind");
    const QList<QByteArray> kinds{"file", "folder", "link", "dangling", "fifo"};
    // "ber" stands in a literal of its own because a hex escape takes in every hex digit after it:
    // written as one literal, \xbc would swallow the "be" too. The other names have a character
    // that is no hex digit, another escape or the end after each escape.
    const QList<std::pair<const char *, QByteArray>> names{{"latin-1 byte", "user\xe9.txt"},
                                                           {"lone continuation", "\x80"},
                                                           {"overlong slash", "a\xc0\xaf"},
                                                           {"surrogate", "\xed\xa0\x80"},
                                                           {"cut sequence", "model\xe2\x82.wrl"},
                                                           {"valid utf-8", "\xc3\xbc"
                                                                           "ber"},
                                                           {"hidden", ".\xff"},
                                                           {"newline", "a\nb"}};
    // Eight names times five kinds make 40 rows, each run in a fresh folder.
    for (const auto &[label, name] : names) {
        for (const QByteArray &kind : kinds)
            QTest::addRow("%s, %s", label, kind.constData()) << name << kind;
    }
}

// What QDir leaves out or renames is listed under its own name, with its kind, beside an
// entry whose name is plain.
void TestFolderListing::listsEveryNameWithItsKind()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, kind);
    Test::RawTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = RawNameFiles::path(dir.path(), name);
    QByteArray expected = kind;
    if (kind == "file") {
        QVERIFY(RawNameFiles::writeFile(path, "content"));
    } else if (kind == "folder") {
        QVERIFY(RawNameFiles::makeFolder(path));
        // The file inside must not turn up: the expected lines hold just the folder and "plain",
        // so a listing that went down into folders would fail.
        QVERIFY(RawNameFiles::writeFile(path + "/inside", "x"));
    } else if (kind == "link") {
        // The target is relative and is created further down, so the link leads to a regular file
        // by the time it is listed. The expected kind is still "link", which means the entry
        // itself is looked at and not what it leads to.
        QVERIFY(RawNameFiles::makeLink("plain", path));
    } else if (kind == "dangling") {
        // Nothing of this name is created, so following the link to find its kind would fail.
        QVERIFY(RawNameFiles::makeLink("nothing\xe9", path));
        expected = "link";
    } else {
        // A named pipe is neither file, folder nor link. Opening one for reading normally blocks
        // until a writer comes, so its kind has to be found without opening it.
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        expected = "other";
    }
    QVERIFY(RawNameFiles::writeFile(RawNameFiles::path(dir.path(), "plain"), "p"));

    QList<FolderListing::Entry> entries;
    QVERIFY(FolderListing::list(QFile::encodeName(dir.path()), &entries));
    // These are sorted as whole lines, while described() sorts by name alone. Both orders agree as
    // long as no tested name begins with "plain": "plain.txt" would sort after "plain" by name,
    // but before "plain:file" as a line, since '.' is less than ':'.
    QList<QByteArray> lines{name + ':' + expected, "plain:file"};
    std::sort(lines.begin(), lines.end());
    QCOMPARE(described(entries), lines);

    Kind asked = Kind::Other;
    QVERIFY(FolderListing::kindOf(path, &asked));
    QCOMPARE(kindText(asked), expected);
    // A path made of the listed name reaches the entry.
    QVERIFY(RawNameFiles::exists(FolderListing::join(QFile::encodeName(dir.path()), name)));
}

void TestFolderListing::sortsByTheNamesBytes()
{
    Test::RawTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The expected order compares bytes as unsigned: '.' is 0x2e, 'A' 0x41, 'a' 0x61, 'b' 0x62,
    // then 0xc3 and 0xe9. A signed comparison would put the last two first. "a" precedes "a\xff"
    // as its prefix.
    const QList<QByteArray> names{"b", "\xe9", "a\xff", "A", "a", "\xc3\xa9", ".hidden"};
    for (const QByteArray &name : names)
        QVERIFY(RawNameFiles::writeFile(RawNameFiles::path(dir.path(), name), name));
    QList<FolderListing::Entry> entries;
    QVERIFY(FolderListing::listSorted(QFile::encodeName(dir.path()), &entries));
    QList<QByteArray> listed;
    for (const FolderListing::Entry &entry : std::as_const(entries))
        listed.append(entry.name);
    QCOMPARE(listed, (QList<QByteArray>{".hidden", "A", "a", "a\xff", "b", "\xc3\xa9", "\xe9"}));
}

void TestFolderListing::failsForWhatIsNoFolder()
{
    Test::RawTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray file = RawNameFiles::path(dir.path(), "file\xe9");
    QVERIFY(RawNameFiles::writeFile(file, "x"));
    QList<FolderListing::Entry> entries;
    QVERIFY(!FolderListing::list(file, &entries));
    // The reason for a failure is read from errno, so this has to come before any further call
    // that may set it.
    QCOMPARE(errno, ENOTDIR);
    QVERIFY(!FolderListing::list(RawNameFiles::path(dir.path(), "missing\xe9"), &entries));
    QCOMPARE(errno, ENOENT);
    QVERIFY(entries.isEmpty());
    Kind kind = Kind::Other;
    QVERIFY(!FolderListing::kindOf(RawNameFiles::path(dir.path(), "missing\xe9"), &kind));
}

// A visit that stops after a few entries reads no more of a large folder than those (and the
// folder's own "." and ".."), where a listing reads every entry; one that takes every entry
// reads them all, as list() does.
void TestFolderListing::visitReadsNoFurtherThanItIsTaken()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int kEntries = 3000;
    for (int i = 0; i < kEntries; ++i)
        QVERIFY(RawNameFiles::writeFile(RawNameFiles::path(dir.path(), QByteArray::number(i)), ""));
    const QByteArray folder = QFile::encodeName(dir.path());
    // entriesRead() is a running total, so only the difference around the work counts, whatever
    // was read before.
    const auto readBy = [](const std::function<void()> &work) {
        const quint64 before = FolderListing::entriesRead();
        work();
        return FolderListing::entriesRead() - before;
    };
    QList<QByteArray> taken;
    // QVERIFY returns from the function it stands in, here the lambda, which must therefore return
    // void.
    const quint64 stopped = readBy([&] {
        QVERIFY(FolderListing::visit(folder, [&taken](const FolderListing::Entry &entry) {
            taken.append(entry.name);
            // The entry is taken before the answer is given: sizes 1 and 2 say go on, size 3 says
            // stop, so three are held.
            return taken.size() < 3;
        }));
    });
    QCOMPARE(taken.size(), 3);
    // An upper bound, because "." and ".." may or may not come up before the third entry.
    QVERIFY2(stopped <= 3 + 2, qPrintable(QString::number(stopped)));
    QList<FolderListing::Entry> entries;
    const quint64 whole = readBy([&] { QVERIFY(FolderListing::list(folder, &entries)); });
    QCOMPARE(entries.size(), kEntries);
    QCOMPARE(whole, quint64(kEntries + 2));
}

void TestFolderListing::tellsTextNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("readable");
    QTest::addRow("ascii") << QByteArray("plain.txt") << true << QStringLiteral("plain.txt");
    QTest::addRow("empty") << QByteArray() << true << QString();
    QTest::addRow("two-byte") << QByteArray("\xc3\xa9t\xc3\xa9") << true << QStringLiteral("été");
    QTest::addRow("four-byte") << QByteArray("\xf0\x9f\x98\x80") << true
                               << QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::addRow("latin-1") << QByteArray("user\xe9.txt") << false
                             << QStringLiteral("user\\xe9.txt");
    QTest::addRow("overlong") << QByteArray("\xc0\xaf") << false << QStringLiteral("\\xc0\\xaf");
    QTest::addRow("surrogate") << QByteArray("\xed\xa0\x80") << false
                               << QStringLiteral("\\xed\\xa0\\x80");
    // These bytes would decode to U+110000, one past the last code point.
    QTest::addRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << false << QStringLiteral("\\xf4\\x90\\x80\\x80");
    // The first two bytes open a three-byte sequence that 'z' does not continue. Just those two
    // are written as \x escapes; 'z' and the valid é after them stay readable.
    QTest::addRow("cut before text")
        << QByteArray("\xe2\x82z\xc3\xa9") << false << QStringLiteral("\\xe2\\x82zé");
}

// Where names are UTF-8, decoding "user\xe9.txt" puts U+FFFD in place of the bad byte, and
// encoding that gives three other bytes, so the round trip fails just as isTextName() says.
void TestFolderListing::tellsTextNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, text);
    QFETCH(QString, readable);
    QCOMPARE(FolderListing::isTextName(name), text);
    // Exactly the names that a path held as text gives back.
    QCOMPARE(QFile::encodeName(QFile::decodeName(name)) == name, text);
    QCOMPARE(FolderListing::readableName(name), readable);
}

CORVANE_TEST_GUILESS_MAIN(TestFolderListing)
#include "tst_FolderListing.moc"
