#include "export/altium/OLECompoundWriter.h"
#include "export/ascii/StoredZipWriter.h"
#include "services/export/commit/ContentSketch.h"
#include "support/BenchmarkSupport.h"
#include "support/CompoundFileReader.h"
#include "support/ExportTestSupport.h"
#include "support/RawNameFiles.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/ToolSaves.h"
#include "support/ZipTestSupport.h"
#include "utils/ContentHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

using namespace Corvane;

namespace {

// A library file of `count` lines, from line `first` on.
QByteArray lines(int first, int count)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += "PART P" + QByteArray::number(i) + " DECAL D" + QByteArray::number(i) + "\n";
    return text;
}

// A library file of `count` parts from part `first` on, as a text library is laid out: each part
// a line that starts it, and its lines indented below it.
QByteArray indented(int first, int count)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "(part P" + n + "\n  (decal D" + n + ")\n  (pins 1 2 " + n + "))\n";
    }
    return text;
}

// A zip archive as the run writes one (stored), each part a member.
bool writeArchive(const QString &path, int first, int count, const QByteArray &changedPart = {})
{
    StoredZipWriter writer;
    for (int i = first; i < first + count; ++i) {
        const QByteArray part = i == first && !changedPart.isEmpty() ? changedPart : indented(i, 1);
        if (!writer.addFile(QStringLiteral("cells/P%1.hkp").arg(i), part))
            return false;
    }
    return writer.writeTo(path);
}

// A compound document as the run writes one: a storage a part, its data a stream (one of them
// large enough to lie outside the mini stream).
bool writeCompound(const QString &path, int first, int count)
{
    OLECompoundWriter writer;
    if (!writer.initialize() || !writer.addStream(QStringLiteral("FileHeader"), "HEADER\n"))
        return false;
    for (int i = first; i < first + count; ++i) {
        const QString storage = QStringLiteral("P%1").arg(i);
        const QByteArray data = i == first ? lines(i * 1000, 400) : indented(i, 3);
        if (!writer.addStorage(storage) || !writer.addStream(storage, QStringLiteral("Data"), data))
            return false;
    }
    return writer.saveToFile(path);
}

// A length inside the second block of a file read a block at a time.
constexpr int kCut = (1 << 20) + 17;

// What `work` costs: the bytes it reads, its read calls, and the peak of memory it adds to what
// is resident (the kernel's peak is set back to what is resident first).
struct Cost
{
    qint64 bytesRead = 0;
    qint64 reads = 0;
    qint64 peakAdded = -1; // bytes; -1 where the kernel cannot set its peak back
};

Cost costOf(const std::function<void()> &work)
{
    const bool peakSetBack = Test::resetPeakResident();
    const qint64 resident = Test::processFigure("/proc/self/status", "VmRSS:");
    const qint64 bytes = Test::processFigure("/proc/self/io", "rchar:");
    const qint64 reads = Test::processFigure("/proc/self/io", "syscr:");
    work();
    Cost cost;
    cost.bytesRead = Test::processFigure("/proc/self/io", "rchar:") - bytes;
    cost.reads = Test::processFigure("/proc/self/io", "syscr:") - reads;
    if (peakSetBack)
        cost.peakAdded = (Test::processFigure("/proc/self/status", "VmHWM:") - resident) * 1024;
    return cost;
}

// One member of a zip archive written byte by byte, each field as given (a crafted archive).
struct RawMember
{
    QByteArray name;
    QByteArray data; // as it is in the archive
    quint16 method = 0;
    quint32 crc = 0;
    quint32 packedSize = 0;
    quint32 size = 0;
    QByteArray centralExtra = QByteArray();
};

// A member holding `bytes`: stored, or deflated without its last block (a stream that never
// ends) where `endless`.
RawMember rawMember(const QByteArray &name, const QByteArray &bytes, bool deflated,
                    bool endless = false)
{
    RawMember member{name, bytes};
    member.crc =
        quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
    member.size = quint32(bytes.size());
    if (deflated) {
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))) + 64, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, endless ? Z_SYNC_FLUSH : Z_FINISH);
        out.truncate(int(stream.total_out));
        deflateEnd(&stream);
        member.data = out;
        member.method = 8;
    }
    member.packedSize = quint32(member.data.size());
    return member;
}

// The archive of `members`, its central directory naming each `directoryCopies` times (each
// copy the same bytes: members that overlap) and saying it holds `count` entries (-1: as many
// as it names).
QByteArray rawZip(const QList<RawMember> &members, int directoryCopies = 1, int count = -1)
{
    QByteArray archive;
    QByteArray directory;
    int named = 0;
    for (const RawMember &member : members) {
        const quint32 offset = quint32(archive.size());
        Test::appendLittleEndian32(&archive, 0x04034B50);
        Test::appendLittleEndian16(&archive, 20);
        Test::appendLittleEndian16(&archive, 0);
        Test::appendLittleEndian16(&archive, member.method);
        Test::appendLittleEndian32(&archive, 0);
        Test::appendLittleEndian32(&archive, member.crc);
        Test::appendLittleEndian32(&archive, member.packedSize);
        Test::appendLittleEndian32(&archive, member.size);
        Test::appendLittleEndian16(&archive, quint16(member.name.size()));
        Test::appendLittleEndian16(&archive, 0);
        archive += member.name + member.data;
        for (int copy = 0; copy < directoryCopies; ++copy, ++named) {
            Test::appendLittleEndian32(&directory, 0x02014B50);
            Test::appendLittleEndian16(&directory, 20);
            Test::appendLittleEndian16(&directory, 20);
            Test::appendLittleEndian16(&directory, 0);
            Test::appendLittleEndian16(&directory, member.method);
            Test::appendLittleEndian32(&directory, 0);
            Test::appendLittleEndian32(&directory, member.crc);
            Test::appendLittleEndian32(&directory, member.packedSize);
            Test::appendLittleEndian32(&directory, member.size);
            Test::appendLittleEndian16(&directory, quint16(member.name.size()));
            Test::appendLittleEndian16(&directory, quint16(member.centralExtra.size()));
            Test::appendLittleEndian16(&directory, 0);
            Test::appendLittleEndian16(&directory, 0);
            Test::appendLittleEndian16(&directory, 0);
            Test::appendLittleEndian32(&directory, 0);
            Test::appendLittleEndian32(&directory, offset);
            directory += member.name + member.centralExtra;
        }
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    Test::appendLittleEndian32(&archive, 0x06054B50);
    Test::appendLittleEndian16(&archive, 0);
    Test::appendLittleEndian16(&archive, 0);
    const quint16 entries = quint16(count < 0 ? named : count);
    Test::appendLittleEndian16(&archive, entries);
    Test::appendLittleEndian16(&archive, entries);
    Test::appendLittleEndian32(&archive, quint32(directory.size()));
    Test::appendLittleEndian32(&archive, directoryOffset);
    Test::appendLittleEndian16(&archive, 0);
    return archive;
}

// The hash of a piece as the journals hold it, sixteen hexadecimal digits.
QString hexOf(const QByteArray &piece)
{
    return QStringLiteral("%1").arg(ContentHash::hash(piece), 16, 16, QLatin1Char('0'));
}

// The lines of `bytes` as a reader of a text library takes them, byte by byte: cut at LF or
// CR, the blanks (space, tab, form and vertical feed) around each dropped and each run of them
// inside it one space; a line of blanks alone is none.
QList<QByteArray> normalLines(const QByteArray &bytes)
{
    QList<QByteArray> found;
    QByteArray line;
    bool blank = false;
    for (const char byte : bytes) {
        if (byte == '\n' || byte == '\r') {
            if (!line.isEmpty())
                found.append(line);
            line.clear();
            blank = false;
        } else if (byte == ' ' || byte == '\t' || byte == '\f' || byte == '\v') {
            blank = !line.isEmpty();
        } else {
            if (blank)
                line += ' ';
            blank = false;
            line += byte;
        }
    }
    if (!line.isEmpty())
        found.append(line);
    return found;
}

// One side of a comparison: the files of a folder, as written, and the hashes of the pieces
// each holds, by the rule the sketch reads them (a file's lines after its path; an archive's
// members' lines after its path and the member's name; an archive that cannot be read whole,
// its bytes' lines).
struct ModelSide
{
    QList<std::pair<QString, QByteArray>> files;
    std::set<quint64> pieces;

    void addText(const QByteArray &name, const QByteArray &bytes)
    {
        files.append({QString::fromLatin1(name), bytes});
        for (const QByteArray &line : normalLines(bytes))
            pieces.insert(ContentHash::hash(name + '\0' + line));
    }
    // `members` stored; with `damaged`, the last member's check fails and the archive is its
    // bytes.
    void addArchive(const QByteArray &name, const QList<std::pair<QByteArray, QByteArray>> &members,
                    bool damaged)
    {
        QList<RawMember> raw;
        for (const auto &[member, bytes] : members)
            raw.append(rawMember(member, bytes, false));
        if (damaged)
            raw.last().crc ^= 1;
        const QByteArray archive = rawZip(raw);
        if (damaged) {
            addText(name, archive);
            return;
        }
        files.append({QString::fromLatin1(name), archive});
        for (const auto &[member, bytes] : members) {
            for (const QByteArray &line : normalLines(bytes))
                pieces.insert(ContentHash::hash(name + '\0' + member + '\0' + line));
        }
    }
};

// The sketch of a side, from every piece of it.
QString modelSketch(const ModelSide &side)
{
    QStringList hashes;
    for (const quint64 hash : side.pieces) {
        if (hashes.size() == ContentSketch::kSize)
            break;
        hashes.append(QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0')));
    }
    return QStringLiteral("normal-sketch:") + hashes.join(QLatin1Char('.'));
}

// The differences of two sides as a sketch gives them, from every piece of both.
QString modelDifferences(const ModelSide &first, const ModelSide &second)
{
    const auto only = [](const std::set<quint64> &of, const std::set<quint64> &notOf) {
        QStringList hashes;
        for (const quint64 hash : of) {
            if (notOf.count(hash) == 0)
                hashes.append(QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0')));
            if (hashes.size() == ContentSketch::kSize)
                break;
        }
        return hashes.join(QLatin1Char('.'));
    };
    return QStringLiteral("normal-differs:") + only(first.pieces, second.pieces) +
           QLatin1Char('/') + only(second.pieces, first.pieces);
}

} // namespace

// What a sketch tells of two contents: how much of them is the same, by their lines, whatever
// the file or folder and however large.
class TestContentSketch : public QObject
{
    Q_OBJECT

private slots:
    void resemblanceOfTwoContents_data();
    void resemblanceOfTwoContents();
    void folderLinesCarryTheirFile();
    void folderWithANameThatIsNotUtf8();
    void nothingThere();
    void nearerVersionOfALibrary_data();
    void nearerVersionOfALibrary();
    void nearerVersionOfAFolder();
    void differencesOfLargeFilesAreSmall();
    void replacedContentIsReadNoFurtherThanTheRuns();
    void savedAgainIsTheSameContent_data();
    void savedAgainIsTheSameContent();
    void folderSavedAgainIsTheSameContent();
    void archivePackedAnewIsTheSameContent();
    void compoundDocumentLaidOutAnewIsTheSameContent();
    void sketchesOfEarlierVersionsAreReadAsTheirBytes();
    void piecesAreTheHashesJournalsHold();
    void archiveIsReadOnce();
    void archiveOfShortLinesCostsItsSize_data();
    void archiveOfShortLinesCostsItsSize();
    void manyEqualMembersAreOneContent();
    void archiveWithoutEndIsReadAsBytes_data();
    void archiveWithoutEndIsReadAsBytes();
    void mutatedContainersAreReadWithinTheirBounds();
    void differencesAreThoseOfEveryPiece_data();
    void differencesAreThoseOfEveryPiece();
    void fileMetByTheSameBytes_data();
    void fileMetByTheSameBytes();

private:
    // The archive of short lines, made once: 2 MB of noise, 120 MB of two-byte lines.
    QString shortLines();

    QTemporaryDir m_made;
};

void TestContentSketch::resemblanceOfTwoContents_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");
    QTest::addRow("the same") << lines(0, 10) << lines(0, 10) << 1.0 << 1.0;
    QTest::addRow("nothing in common") << lines(0, 10) << lines(10, 10) << 0.0 << 0.0;
    // A line added after the last one leaves that one as it was.
    QTest::addRow("a line added") << lines(0, 10) << lines(0, 10) + "mine\n" << 0.9 << 0.95;
    QTest::addRow("a line added without a line end")
        << lines(0, 10).chopped(1) << lines(0, 10) + "mine" << 0.9 << 0.95;
    QTest::addRow("half of it") << lines(0, 10) << lines(0, 5) << 0.5 << 0.5;
    // More lines than a sketch keeps: estimated from the smallest hashes of both.
    QTest::addRow("large, a tenth changed")
        << lines(0, 5000) << lines(0, 4500) + lines(9000, 500) << 0.7 << 0.95;
    QTest::addRow("large, nothing in common") << lines(0, 5000) << lines(5000, 5000) << 0.0 << 0.0;
}

void TestContentSketch::resemblanceOfTwoContents()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(double, least);
    QFETCH(double, most);
    QTemporaryDir dir;
    QVERIFY(Test::writeFile(dir.filePath("first"), first));
    QVERIFY(Test::writeFile(dir.filePath("second"), second));
    const QString a = ContentSketch::of(dir.filePath("first"));
    const QString b = ContentSketch::of(dir.filePath("second"));
    QVERIFY(a.startsWith("normal-sketch:"));
    // Never longer than its size, however large the content.
    QVERIFY(a.count(QLatin1Char('.')) < ContentSketch::kSize);
    const double resemblance = ContentSketch::resemblance(a, b);
    QVERIFY2(resemblance >= least && resemblance <= most, qPrintable(QString::number(resemblance)));
    QCOMPARE(ContentSketch::resemblance(b, a), resemblance);
}

// A folder is the lines of its files, each with the file's name: the same lines in another
// file are other content, and a folder shares with its edit all but the line changed.
void TestContentSketch::folderLinesCarryTheirFile()
{
    QTemporaryDir dir;
    QVERIFY(Test::writeTree(dir.path(), {{"runs/a.d", lines(0, 10)},
                                         {"runs/b.d", lines(10, 10)},
                                         {"moved/c.d", lines(0, 10)},
                                         {"moved/d.d", lines(10, 10)},
                                         {"nested/a.d", lines(0, 10)},
                                         {"nested/sub/b.d", lines(10, 10)},
                                         {"edited/a.d", lines(0, 10)},
                                         {"edited/b.d", lines(10, 9) + "TIMESTAMP 2001\n"}}));
    const QString runs = ContentSketch::of(dir.filePath("runs"));
    QCOMPARE(ContentSketch::resemblance(runs, ContentSketch::of(dir.filePath("moved"))), 0.0);
    QCOMPARE(ContentSketch::resemblance(runs, ContentSketch::of(dir.filePath("nested"))),
             10.0 / 30.0);
    const double edited =
        ContentSketch::resemblance(runs, ContentSketch::of(dir.filePath("edited")));
    QVERIFY2(edited > 0.85, qPrintable(QString::number(edited)));
}

// A file whose name is not UTF-8 is read by its bytes, as any other.
void TestContentSketch::folderWithANameThatIsNotUtf8()
{
    // QTemporaryDir would leave the file it cannot name.
    Test::RawTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("lib")));
    const QByteArray name = QFile::encodeName(dir.filePath("lib")) + "/d\xe9.d";
    const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(file >= 0);
    const QByteArray text = lines(0, 3);
    QCOMPARE(::write(file, text.constData(), size_t(text.size())), ssize_t(text.size()));
    ::close(file);
    const QString sketch = ContentSketch::of(dir.filePath("lib"));
    QCOMPARE(sketch.count(QLatin1Char('.')), 2); // three lines
    QVERIFY(Test::writeTree(dir.path(), {{"other/d.d", text}}));
    QCOMPARE(ContentSketch::resemblance(sketch, ContentSketch::of(dir.filePath("other"))), 0.0);
}

void TestContentSketch::nothingThere()
{
    QTemporaryDir dir;
    QCOMPARE(ContentSketch::of(dir.filePath("none")), QString());
    QCOMPARE(ContentSketch::of(QString()), QString());
    QVERIFY(Test::writeFile(dir.filePath("a"), lines(0, 3)));
    QCOMPARE(ContentSketch::resemblance(ContentSketch::of(dir.filePath("a")), QString()), 0.0);
    QCOMPARE(ContentSketch::resemblance(QString(), QString()), 0.0);
}

// A library of many parts written again with one part more: the two versions share all but a
// few lines (its header and the new part's), and what the user left is told by those.
void TestContentSketch::nearerVersionOfALibrary_data()
{
    QTest::addColumn<QByteArray>("runs");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<int>("nearer"); // ContentSketch::Nearer

    const QByteArray before = "LIBRARY 200 PARTS\n" + lines(0, 200);
    const QByteArray runs = "LIBRARY 201 PARTS\n" + lines(0, 200) + lines(1000, 1);
    const int first = int(ContentSketch::Nearer::First);
    const int second = int(ContentSketch::Nearer::Second);
    const int neither = int(ContentSketch::Nearer::Neither);
    QTest::addRow("the run's, a line added") << runs << before << runs + "mine\n" << first;
    QTest::addRow("the run's, a part removed")
        << runs << before << "LIBRARY 201 PARTS\n" + lines(1, 199) + lines(1000, 1) << first;
    QTest::addRow("a copy from before the run") << runs << before << before << second;
    QTest::addRow("from before the run, a line added") << runs << before << before + "mine\n"
                                                       << second;
    QTest::addRow("the user's own") << runs << before << lines(5000, 20) << neither;
    QTest::addRow("empty") << runs << before << QByteArray() << neither;
    // Both versions' own lines: what it names of the run's content must stay there.
    QTest::addRow("merged by hand")
        << runs << before << "LIBRARY 200 PARTS\n" + lines(0, 200) + lines(1000, 1) << first;
    // A run that only took lines away: what the content lacks of them tells it.
    QTest::addRow("a run that only removed, its content edited")
        << lines(0, 150) << lines(0, 200) << lines(0, 150) + "mine\n"
        << first;
    QTest::addRow("a run that only removed, a copy from before")
        << lines(0, 150) << lines(0, 200) << lines(0, 200) << second;
    QTest::addRow("a run that only added, a copy from before")
        << lines(0, 210) << lines(0, 200) << lines(0, 200) << second;
    QTest::addRow("the same lines in another order")
        << lines(0, 10) << lines(0, 10) << lines(5, 5) + lines(0, 5) << neither;
    // More lines of its own than a sketch keeps: a sample of them tells it.
    QTest::addRow("large, a tenth new, the run's edited")
        << lines(0, 4500) + lines(9000, 500) << lines(0, 5000)
        << lines(0, 4500) + lines(9000, 480) + "mine\n"
        << first;
    QTest::addRow("large, a tenth new, from before")
        << lines(0, 4500) + lines(9000, 500) << lines(0, 5000) << lines(0, 5000) << second;
}

void TestContentSketch::nearerVersionOfALibrary()
{
    QFETCH(QByteArray, runs);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, users);
    QFETCH(int, nearer);
    QTemporaryDir dir;
    QVERIFY(Test::writeFile(dir.filePath("runs"), runs));
    QVERIFY(Test::writeFile(dir.filePath("before"), before));
    QVERIFY(Test::writeFile(dir.filePath("users"), users));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs"), dir.filePath("before"));
    QVERIFY(differences.startsWith("normal-differs:"));
    // Each side's own lines at most a sketch's size, however many.
    for (const QString &side : differences.section(QLatin1Char(':'), 1).split('/'))
        QVERIFY(side.isEmpty() || side.count('.') < ContentSketch::kSize);
    QCOMPARE(int(ContentSketch::nearer(dir.filePath("users"), differences)), nearer);
}

// A folder library (one file a part): the pieces are its files' lines with their paths, so a
// part's file moved under another name is other content.
void TestContentSketch::nearerVersionOfAFolder()
{
    QTemporaryDir dir;
    QVERIFY(Test::writeTree(dir.path(), {{"before/a.d", lines(0, 10)},
                                         {"before/b.d", lines(10, 10)},
                                         {"runs/a.d", lines(0, 10)},
                                         {"runs/b.d", lines(10, 10)},
                                         {"runs/c.d", lines(20, 10)},
                                         {"edited/a.d", lines(0, 10)},
                                         {"edited/b.d", lines(10, 10)},
                                         {"edited/c.d", lines(20, 9) + "TIMESTAMP 2001\n"},
                                         {"renamed/a.d", lines(0, 10)},
                                         {"renamed/b.d", lines(10, 10)},
                                         {"renamed/x.d", lines(20, 10)}}));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs"), dir.filePath("before"));
    QCOMPARE(ContentSketch::nearer(dir.filePath("edited"), differences),
             ContentSketch::Nearer::First);
    QCOMPARE(ContentSketch::nearer(dir.filePath("before"), differences),
             ContentSketch::Nearer::Second);
    QCOMPARE(ContentSketch::nearer(dir.filePath("renamed"), differences),
             ContentSketch::Nearer::Second);
    QCOMPARE(ContentSketch::nearer(dir.filePath("none"), differences),
             ContentSketch::Nearer::Neither);
}

// Read a block at a time: a line across the blocks is one piece, and a file much larger than a
// block costs no more than its lines' hashes. The version it replaces cannot be read: the
// sketch of the run's content alone.
void TestContentSketch::differencesOfLargeFilesAreSmall()
{
    QTemporaryDir dir;
    const QByteArray longLine(3 << 20, 'x');
    const QByteArray runs = lines(0, 10) + longLine + "\n" + lines(10, 10);
    QVERIFY(Test::writeFile(dir.filePath("runs"), runs));
    QVERIFY(Test::writeFile(dir.filePath("before"), lines(0, 20)));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs"), dir.filePath("before"));
    // The long line is the run's only own piece, read whole across blocks.
    QCOMPARE(differences.section('/', 0, 0).count('.'), 0);
    QCOMPARE(differences.section('/', 1), QString());
    QVERIFY(Test::writeFile(dir.filePath("users"), runs + "mine\n"));
    QCOMPARE(ContentSketch::nearer(dir.filePath("users"), differences),
             ContentSketch::Nearer::First);
    QVERIFY(Test::writeFile(dir.filePath("cut"), lines(0, 10) + longLine.left(kCut) + "\n"));
    QCOMPARE(ContentSketch::nearer(dir.filePath("cut"), differences),
             ContentSketch::Nearer::Second);
    QCOMPARE(ContentSketch::of(dir.filePath("runs")).count('.'), 20);
    QCOMPARE(ContentSketch::differences(dir.filePath("runs"), dir.filePath("none")),
             ContentSketch::of(dir.filePath("runs")));
    QCOMPARE(ContentSketch::differences(dir.filePath("none"), dir.filePath("runs")), QString());
}

// A run that replaces a large library by a small one: what it replaces is read only as far as
// it could share most of its content with the run's; past that the sketch of the run's content
// alone tells the two apart, and a commit costs what the run wrote, however large the library.
void TestContentSketch::replacedContentIsReadNoFurtherThanTheRuns()
{
    QTemporaryDir dir;
    QVERIFY(Test::writeFile(dir.filePath("runs"), lines(0, 10)));
    // A library of 256 MiB (sparse: no disk is spent on it).
    QFile large(dir.filePath("large"));
    QVERIFY(large.open(QIODevice::WriteOnly));
    QVERIFY(large.resize(qint64(256) << 20));
    large.close();
    const qint64 before = Test::bytesReadSoFar();
    QVERIFY(before >= 0);
    const QString replacingLarge =
        ContentSketch::differences(dir.filePath("runs"), dir.filePath("large"));
    QVERIFY2(Test::bytesReadSoFar() - before < (qint64(4) << 20),
             qPrintable(QString::number(Test::bytesReadSoFar() - before)));
    QCOMPARE(replacingLarge, ContentSketch::of(dir.filePath("runs")));
    // One of about its size is told by the lines each holds of its own.
    QVERIFY(Test::writeFile(dir.filePath("similar"), lines(0, 12)));
    QVERIFY(ContentSketch::differences(dir.filePath("runs"), dir.filePath("similar"))
                .startsWith("normal-differs:"));

    // A folder of many more entries is listed no further either.
    QMap<QString, QByteArray> many;
    for (int i = 0; i < 100; ++i)
        many.insert(QStringLiteral("many/p%1.d").arg(i), lines(i, 1));
    QVERIFY(Test::writeTree(dir.path(), many));
    QVERIFY(Test::writeTree(dir.path(), {{"few/a.d", lines(0, 1)},
                                         {"few/b.d", lines(1, 1)},
                                         {"some/a.d", lines(0, 1)},
                                         {"some/c.d", lines(2, 1)},
                                         {"some/d.d", lines(3, 1)}}));
    QCOMPARE(ContentSketch::differences(dir.filePath("few"), dir.filePath("many")),
             ContentSketch::of(dir.filePath("few")));

    // An archive is what its members hold: one that inflates past twice the run's content is
    // read no further, however small it is packed.
    QVERIFY(writeArchive(dir.filePath("runs.zip"), 0, 40));
    StoredZipWriter packed;
    QVERIFY(packed.addFile(QStringLiteral("cells/all.hkp"), lines(0, 80000)));
    QVERIFY(packed.writeTo(dir.filePath("packed.zip")));
    QString error;
    QVERIFY2(Test::saveAgain(dir.filePath("packed.zip"), Test::ToolSave::Repacked, &error),
             qPrintable(error));
    QVERIFY(QFileInfo(dir.filePath("packed.zip")).size() * 2 <
            QFileInfo(dir.filePath("runs.zip")).size() + (1 << 20));
    QCOMPARE(ContentSketch::differences(dir.filePath("runs.zip"), dir.filePath("packed.zip")),
             ContentSketch::of(dir.filePath("runs.zip")));
    QVERIFY(ContentSketch::differences(dir.filePath("few"), dir.filePath("some"))
                .startsWith("normal-differs:"));
}

// A library the user's tool saved again, keeping what it holds (other line ends, lines indented
// otherwise, blanks after them), is the same content: the run's saved again is nearer the run's,
// what it held before saved again nearer that. By bytes, no line of it is the same.
void TestContentSketch::savedAgainIsTheSameContent_data()
{
    QTest::addColumn<int>("save");  // Test::ToolSave
    QTest::addColumn<bool>("runs"); // the run's content saved again, else what it replaced
    for (const auto &[name, save] : {std::pair{"CR LF", Test::ToolSave::CrLf},
                                     std::pair{"re-indented", Test::ToolSave::Reindented}}) {
        QTest::addRow("the run's, %s", name) << int(save) << true;
        QTest::addRow("from before the run, %s", name) << int(save) << false;
    }
}

void TestContentSketch::savedAgainIsTheSameContent()
{
    QFETCH(int, save);
    QFETCH(bool, runs);
    QTemporaryDir dir;
    const QByteArray before = "(library 200)\n" + indented(0, 200);
    const QByteArray run = "(library 201)\n" + indented(0, 200) + indented(1000, 1);
    QVERIFY(Test::writeFile(dir.filePath("runs"), run));
    QVERIFY(Test::writeFile(dir.filePath("before"), before));
    QVERIFY(Test::writeFile(dir.filePath("users"), runs ? run : before));
    QString error;
    QVERIFY2(Test::saveAgain(dir.filePath("users"), Test::ToolSave(save), &error),
             qPrintable(error));
    QVERIFY(Test::readFile(dir.filePath("users")) != (runs ? run : before));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs"), dir.filePath("before"));
    QCOMPARE(ContentSketch::nearer(dir.filePath("users"), differences),
             runs ? ContentSketch::Nearer::First : ContentSketch::Nearer::Second);
    QCOMPARE(ContentSketch::resemblance(ContentSketch::of(dir.filePath("users")),
                                        ContentSketch::of(dir.filePath(runs ? "runs" : "before"))),
             1.0);
}

// A folder library whose every file the user's tool saved again.
void TestContentSketch::folderSavedAgainIsTheSameContent()
{
    QTemporaryDir dir;
    QVERIFY(Test::writeTree(dir.path(), {{"before/a.d", indented(0, 10)},
                                         {"before/b.d", indented(10, 10)},
                                         {"runs/a.d", indented(0, 10)},
                                         {"runs/b.d", indented(10, 10)},
                                         {"runs/c.d", indented(20, 10)}}));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs"), dir.filePath("before"));
    for (const Test::ToolSave save : {Test::ToolSave::CrLf, Test::ToolSave::Reindented}) {
        for (const char *version : {"runs", "before"}) {
            const QString users = dir.filePath(QStringLiteral("users-%1").arg(version));
            QDir(users).removeRecursively();
            QVERIFY(QDir().mkpath(users));
            for (const QString &file : QDir(dir.filePath(version)).entryList(QDir::Files))
                QVERIFY(QFile::copy(dir.filePath(version) + '/' + file, users + '/' + file));
            QString error;
            QVERIFY2(Test::saveAgain(users, save, &error), qPrintable(error));
            QCOMPARE(ContentSketch::nearer(users, differences),
                     qstrcmp(version, "runs") == 0 ? ContentSketch::Nearer::First
                                                   : ContentSketch::Nearer::Second);
        }
    }
}

// An archive packed anew by `zip` (deflated, its members in another order) holds what it held:
// the run's is nearer the run's, also with one member changed, and what it replaced nearer that.
// One that cannot be read as an archive is read as bytes, and is no edit of the run's.
void TestContentSketch::archivePackedAnewIsTheSameContent()
{
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.filePath("runs.zip"), 0, 40));
    QVERIFY(writeArchive(dir.filePath("before.zip"), 0, 30));
    QVERIFY(writeArchive(dir.filePath("runs-edited.zip"), 0, 40, "(part P0 mine)\n"));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs.zip"), dir.filePath("before.zip"));
    const QList<std::pair<const char *, ContentSketch::Nearer>> rows{
        {"runs.zip", ContentSketch::Nearer::First},
        {"runs-edited.zip", ContentSketch::Nearer::First},
        {"before.zip", ContentSketch::Nearer::Second}};
    for (const auto &[name, nearer] : rows) {
        const QString users = dir.filePath(QStringLiteral("users-") + name);
        QVERIFY(QFile::copy(dir.filePath(name), users));
        QString error;
        QVERIFY2(Test::saveAgain(users, Test::ToolSave::Repacked, &error), qPrintable(error));
        QVERIFY(Test::readFile(users) != Test::readFile(dir.filePath(name)));
        QCOMPARE(ContentSketch::nearer(users, differences), nearer);
    }
    QCOMPARE(ContentSketch::resemblance(ContentSketch::of(dir.filePath("users-runs.zip")),
                                        ContentSketch::of(dir.filePath("runs.zip"))),
             1.0);
    // Cut short: no archive, its bytes are its lines.
    const QByteArray packed = Test::readFile(dir.filePath("users-runs.zip"));
    QVERIFY(Test::writeFile(dir.filePath("cut.zip"), packed.left(packed.size() / 2)));
    QVERIFY(ContentSketch::of(dir.filePath("cut.zip")).startsWith("normal-sketch:"));
    QVERIFY(ContentSketch::nearer(dir.filePath("cut.zip"), differences) !=
            ContentSketch::Nearer::First);
}

// A compound document laid out anew by another writer (libgsf) holds what it held.
void TestContentSketch::compoundDocumentLaidOutAnewIsTheSameContent()
{
    REQUIRE_COMPOUND_READERS();
    QTemporaryDir dir;
    QVERIFY(writeCompound(dir.filePath("runs.lib"), 0, 12));
    QVERIFY(writeCompound(dir.filePath("before.lib"), 0, 10));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs.lib"), dir.filePath("before.lib"));
    for (const char *name : {"runs.lib", "before.lib"}) {
        const QString users = dir.filePath(QStringLiteral("users-") + name);
        QVERIFY(QFile::copy(dir.filePath(name), users));
        QString error;
        QVERIFY2(Test::saveAgain(users, Test::ToolSave::Repacked, &error), qPrintable(error));
        QVERIFY(Test::readFile(users) != Test::readFile(dir.filePath(name)));
        QCOMPARE(ContentSketch::nearer(users, differences), qstrcmp(name, "runs.lib") == 0
                                                                ? ContentSketch::Nearer::First
                                                                : ContentSketch::Nearer::Second);
        QCOMPARE(ContentSketch::resemblance(ContentSketch::of(users),
                                            ContentSketch::of(dir.filePath(name))),
                 1.0);
    }
}

// A journal of an earlier version holds hashes of lines as their bytes are: what is compared with
// them is read so too, and an indented line is found by its indentation.
void TestContentSketch::sketchesOfEarlierVersionsAreReadAsTheirBytes()
{
    const auto hex = [](const QByteArray &line) {
        return QStringLiteral("%1").arg(ContentHash::hash(line), 16, 16, QLatin1Char('0'));
    };
    const QByteArray runsOwn = "  (part P1000 (decal D1000))";
    const QByteArray beforeOwn = "(library 200)";
    const QString differences = QStringLiteral("differs:") + hex(runsOwn) + '/' + hex(beforeOwn);
    QTemporaryDir dir;
    QVERIFY(Test::writeFile(dir.filePath("users"), "(library 201)\n" + runsOwn + "\n"));
    QVERIFY(Test::writeFile(dir.filePath("before"), beforeOwn + "\n"));
    QCOMPARE(ContentSketch::nearer(dir.filePath("users"), differences),
             ContentSketch::Nearer::First);
    QCOMPARE(ContentSketch::nearer(dir.filePath("before"), differences),
             ContentSketch::Nearer::Second);
    // The sketch of the run's content alone, as an earlier version kept it.
    const QString sketch = QStringLiteral("sketch:") + hex(runsOwn);
    QVERIFY(ContentSketch::isSketch(sketch));
    QVERIFY(!ContentSketch::isSketch(differences));
    QVERIFY(ContentSketch::like(dir.filePath("users"), sketch).startsWith("sketch:"));
    QVERIFY(ContentSketch::resemblance(ContentSketch::like(dir.filePath("users"), sketch), sketch) >
            0.0);
    QCOMPARE(ContentSketch::resemblance(ContentSketch::of(dir.filePath("users")), sketch), 0.0);
}

// A piece is the hash of its member's or file's path and its line in the normal form, whatever
// the blocks it was read in: the journals of this version and those a start reads keep these.
void TestContentSketch::piecesAreTheHashesJournalsHold()
{
    QTemporaryDir dir;
    const QByteArray words = QByteArray("word \t ").repeated(3000);
    const QByteArray text = "  (part  P1 \t)\r\n\r\n" + words + "\n(x)";
    const QByteArray wordsNormal = QByteArray("word ").repeated(3000).chopped(1);
    QVERIFY(Test::writeFile(dir.filePath("text"), text));
    StoredZipWriter writer;
    QVERIFY(writer.addFile(QStringLiteral("cells/a.hkp"), text));
    QVERIFY(writer.writeTo(dir.filePath("a.zip")));
    const auto sketchOf = [](QStringList hashes) {
        std::sort(hashes.begin(), hashes.end());
        return QStringLiteral("normal-sketch:") + hashes.join('.');
    };
    QCOMPARE(ContentSketch::of(dir.filePath("text")),
             sketchOf({hexOf("(part P1 )"), hexOf(wordsNormal), hexOf("(x)")}));
    const QByteArray member("cells/a.hkp\0", 12);
    QCOMPARE(ContentSketch::of(dir.filePath("a.zip")),
             sketchOf({hexOf(member + "(part P1 )"), hexOf(member + wordsNormal),
                       hexOf(member + "(x)")}));
    QVERIFY(Test::writeFile(dir.filePath("deflated.zip"),
                            rawZip({rawMember("cells/a.hkp", text, true)})));
    QCOMPARE(ContentSketch::of(dir.filePath("deflated.zip")),
             ContentSketch::of(dir.filePath("a.zip")));
}

// An archive is read once for its sketch, from its start to its end, a large block at a time:
// not again for each member's header.
void TestContentSketch::archiveIsReadOnce()
{
    QTemporaryDir dir;
    StoredZipWriter runs;
    StoredZipWriter before;
    for (int i = 0; i < 600; ++i) {
        QVERIFY(runs.addFile(QStringLiteral("P%1_Cell.hkp").arg(i), indented(i, 20)));
        if (i < 550)
            QVERIFY(before.addFile(QStringLiteral("P%1_Cell.hkp").arg(i), indented(i, 20)));
    }
    QVERIFY(runs.writeTo(dir.filePath("runs.zip")));
    QVERIFY(before.writeTo(dir.filePath("before.zip")));
    const qint64 size =
        QFileInfo(dir.filePath("runs.zip")).size() + QFileInfo(dir.filePath("before.zip")).size();
    QString differences;
    const Cost cost = costOf([&] {
        differences =
            ContentSketch::differences(dir.filePath("runs.zip"), dir.filePath("before.zip"));
    });
    QVERIFY(differences.startsWith("normal-differs:"));
    QVERIFY(differences.section('/', 0, 0).count('.') > 0);
    QCOMPARE(differences.section('/', 1), QString());
    QVERIFY2(cost.bytesRead < 2 * size,
             qPrintable(QStringLiteral("%1 bytes read of %2").arg(cost.bytesRead).arg(size)));
    QVERIFY2(cost.reads < 40, qPrintable(QStringLiteral("%1 reads").arg(cost.reads)));
}

QString TestContentSketch::shortLines()
{
    const QString path = m_made.filePath(QStringLiteral("short-lines.zip"));
    if (!QFileInfo::exists(path) && !Test::writeZipOfShortLines(path, 2 << 20, qint64(120) << 20))
        return QString();
    return path;
}

// A zip archive of short lines within the inflation its size allows (2 MB packing 120 MB of
// two-byte lines, sixty million of them) costs what a sketch keeps, not a hash a line, however
// it is read: its sketch, which version a start finds it nearer, its differences from the run's
// content or the run's from it. And it is read once.
void TestContentSketch::archiveOfShortLinesCostsItsSize_data()
{
    QTest::addColumn<QString>("read");
    for (const char *read : {"of", "nearer", "differences from it", "differences to it"})
        QTest::addRow("%s", read) << QString::fromLatin1(read);
}

void TestContentSketch::archiveOfShortLinesCostsItsSize()
{
    QFETCH(QString, read);
    const QString crafted = shortLines();
    QVERIFY(!crafted.isEmpty());
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.filePath("runs.zip"), 0, 40));
    QVERIFY(writeArchive(dir.filePath("before.zip"), 0, 30));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs.zip"), dir.filePath("before.zip"));
    QString result;
    const Cost cost = costOf([&] {
        if (read == QLatin1String("of"))
            result = ContentSketch::of(crafted);
        else if (read == QLatin1String("nearer"))
            result = QString::number(int(ContentSketch::nearer(crafted, differences)));
        else if (read == QLatin1String("differences from it"))
            result = ContentSketch::differences(crafted, dir.filePath("runs.zip"));
        else
            result = ContentSketch::differences(dir.filePath("runs.zip"), crafted);
    });
    const qint64 size = QFileInfo(crafted).size();
    qInfo("%s: %lld bytes read of %lld, %lld reads, %lld bytes of memory at most", qPrintable(read),
          cost.bytesRead, size, cost.reads, cost.peakAdded);
    if (read == QLatin1String("of") || read == QLatin1String("differences from it"))
        QVERIFY(result.section(':', 1).count('.') >= 26); // each letter's line, and the noise
    if (read == QLatin1String("nearer"))
        QVERIFY(result != QString::number(int(ContentSketch::Nearer::First)));
    // The run's archive alone tells it from one far larger.
    if (read == QLatin1String("differences to it"))
        QCOMPARE(result, ContentSketch::of(dir.filePath("runs.zip")));
    QVERIFY2(cost.bytesRead < size + (2 << 20), qPrintable(QString::number(cost.bytesRead)));
    // The peak is told: memory taken and touched while it is measured shows.
    const Cost touched = costOf([] {
        std::vector<char> memory(size_t(64) << 20);
        for (size_t at = 0; at < memory.size(); at += 4096)
            memory[at] = char(at);
        QVERIFY(memory[4096] == char(4096));
    });
    if (cost.peakAdded < 0 || touched.peakAdded < (32 << 20))
        QSKIP("the kernel cannot set the peak of memory back");
    // A hash a line would be 480 MB.
    QVERIFY2(cost.peakAdded < (48 << 20), qPrintable(QString::number(cost.peakAdded)));
}

// Members of one name holding the same lines are one content, however many: an archive of
// twenty thousand of them is the one member's lines, at the cost of its size.
void TestContentSketch::manyEqualMembersAreOneContent()
{
    QTemporaryDir dir;
    QList<std::pair<QString, QByteArray>> many;
    for (int i = 0; i < 20000; ++i)
        many.append({QStringLiteral("cells/same.hkp"), indented(0, 30)});
    QVERIFY(Test::writeDeflatedZip(dir.filePath("many.zip"), many));
    QVERIFY(Test::writeDeflatedZip(dir.filePath("one.zip"), many.mid(0, 1)));
    QString sketch;
    const Cost cost = costOf([&] { sketch = ContentSketch::of(dir.filePath("many.zip")); });
    QCOMPARE(sketch, ContentSketch::of(dir.filePath("one.zip")));
    QCOMPARE(sketch.count('.'), 63); // ninety distinct lines, the smallest sixty-four
    const qint64 size = QFileInfo(dir.filePath("many.zip")).size();
    QVERIFY2(cost.bytesRead < 3 * size + (1 << 20), qPrintable(QString::number(cost.bytesRead)));
    const QString differences =
        ContentSketch::differences(dir.filePath("many.zip"), dir.filePath("one.zip"));
    QCOMPARE(differences, QStringLiteral("normal-differs:/"));
}

// An archive whose entries have no end where they say (a deflate stream without its last block,
// a directory naming more entries than it holds, or one stretch of bytes many times, a member
// larger than the file) is no archive: it is read as its bytes, once, and is no edit of the
// run's content.
void TestContentSketch::archiveWithoutEndIsReadAsBytes_data()
{
    QTest::addColumn<QByteArray>("archive");
    const QByteArray text = indented(0, 2000);
    QTest::addRow("a deflate stream that never ends")
        << rawZip({rawMember("P0_Cell.hkp", text, true, true)});
    QTest::addRow("more entries than the directory holds")
        << rawZip({rawMember("P0_Cell.hkp", text, true)}, 1, 65535);
    QTest::addRow("one member named by every entry")
        << rawZip({rawMember("P0_Cell.hkp", text, true)}, 3000);
    RawMember larger = rawMember("P0_Cell.hkp", text, false);
    larger.packedSize = larger.size = 0x7FFFFFFF;
    QTest::addRow("a member larger than the file") << rawZip({larger});
    RawMember zip64 = rawMember("P0_Cell.hkp", text, false);
    zip64.packedSize = zip64.size = 0xFFFFFFFF;
    zip64.centralExtra = QByteArray::fromHex("01001000") + QByteArray(8, '\xff') +
                         QByteArray::fromHex("ffffffffffffff0f");
    QTest::addRow("a Zip64 member of an exabyte") << rawZip({zip64});
    RawMember lying = rawMember("P0_Cell.hkp", text, true);
    lying.size = 100;
    QTest::addRow("a member inflating past its size") << rawZip({lying});
}

void TestContentSketch::archiveWithoutEndIsReadAsBytes()
{
    QFETCH(QByteArray, archive);
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.filePath("runs.zip"), 0, 40));
    QVERIFY(writeArchive(dir.filePath("before.zip"), 0, 30));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs.zip"), dir.filePath("before.zip"));
    QVERIFY(Test::writeFile(dir.filePath("crafted.zip"), archive));
    QString sketch;
    ContentSketch::Nearer nearer = ContentSketch::Nearer::First;
    const Cost cost = costOf([&] {
        sketch = ContentSketch::of(dir.filePath("crafted.zip"));
        nearer = ContentSketch::nearer(dir.filePath("crafted.zip"), differences);
    });
    // Its bytes: the lines of the text stored in it, none of a member.
    QVERIFY(sketch.startsWith("normal-sketch:"));
    QVERIFY(sketch != ContentSketch::of(dir.filePath("runs.zip")));
    QVERIFY(nearer != ContentSketch::Nearer::First);
    QVERIFY2(cost.bytesRead < 6 * archive.size() + (1 << 20),
             qPrintable(QString::number(cost.bytesRead)));
}

// Archives and compound documents as the run writes them and as the user's tools pack them
// again, with bytes changed, cut or repeated at random (seeded): each is read, as one or as its
// bytes, at the cost of its size, and never taken for the run's content it was made from
// unless it still holds it.
void TestContentSketch::mutatedContainersAreReadWithinTheirBounds()
{
    QTemporaryDir dir;
    QVERIFY(writeArchive(dir.filePath("runs.zip"), 0, 40));
    QVERIFY(writeArchive(dir.filePath("before.zip"), 0, 30));
    QVERIFY(QFile::copy(dir.filePath("runs.zip"), dir.filePath("repacked.zip")));
    QString error;
    QVERIFY2(Test::saveAgain(dir.filePath("repacked.zip"), Test::ToolSave::Repacked, &error),
             qPrintable(error));
    QVERIFY(writeCompound(dir.filePath("runs.lib"), 0, 12));
    const QString differences =
        ContentSketch::differences(dir.filePath("runs.zip"), dir.filePath("before.zip"));
    QRandomGenerator random(95);
    int rounds = 0;
    for (const char *name : {"runs.zip", "repacked.zip", "runs.lib"}) {
        const QByteArray original = Test::readFile(dir.filePath(name));
        QVERIFY(!original.isEmpty());
        for (int seed = 0; seed < 150; ++seed, ++rounds) {
            QByteArray mutated = original;
            const int kind = random.bounded(4);
            if (kind == 0 || kind == 1) {
                // Bytes changed, half of the time in the directory at the end.
                const int count = 1 + random.bounded(16);
                for (int i = 0; i < count; ++i) {
                    const int at = kind == 0 ? random.bounded(mutated.size())
                                             : mutated.size() - 1 -
                                                   random.bounded(qMin(512, int(mutated.size())));
                    mutated[at] = char(random.bounded(256));
                }
            } else if (kind == 2) {
                mutated.truncate(random.bounded(mutated.size()));
            } else {
                const int from = random.bounded(mutated.size());
                const int length = 1 + random.bounded(qMin(4096, int(mutated.size()) - from));
                mutated.insert(random.bounded(mutated.size()), mutated.mid(from, length));
            }
            const QString path = dir.filePath(QStringLiteral("mutated"));
            QVERIFY(Test::writeFile(path, mutated));
            QString sketch;
            const Cost cost = costOf([&] {
                sketch = ContentSketch::of(path);
                ContentSketch::nearer(path, differences);
                ContentSketch::differences(path, dir.filePath("before.zip"));
            });
            QVERIFY2(sketch.startsWith("normal-sketch:"), name);
            // Three reads, each once as a container and once as bytes at most.
            QVERIFY2(cost.bytesRead < 8 * mutated.size() + (4 << 20),
                     qPrintable(QStringLiteral("%1, seed %2: %3 bytes read")
                                    .arg(QString::fromLatin1(name))
                                    .arg(seed)
                                    .arg(cost.bytesRead)));
        }
    }
    QCOMPARE(rounds, 450);
}

// The differences of two contents are those of every piece of each, whatever their number and
// order, held once or many times, against many or few of the other's; the pieces of an archive
// that cannot be read whole are none of its members', on either side. Each side is as many
// pieces as the sketch gathers and sorts several times over, and each content is told from a
// model that keeps every piece.
void TestContentSketch::differencesAreThoseOfEveryPiece_data()
{
    QTest::addColumn<QString>("layout");
    for (const char *layout :
         {"text", "archives", "damaged archive in the first", "damaged archive in the second",
          "few against many", "many against few"})
        QTest::addRow("%s", layout) << QString::fromLatin1(layout);
}

void TestContentSketch::differencesAreThoseOfEveryPiece()
{
    QFETCH(QString, layout);
    QRandomGenerator random(quint32(qHash(layout)));
    // Line `i` of a part library, with the blanks a tool may lay out otherwise.
    const auto line = [&random](int i) {
        static const char *const blanks[] = {" ", "  ", "\t", " \t "};
        const QByteArray blank = blanks[random.bounded(4)];
        return blank + "(pad P" + QByteArray::number(i) + blank + "(at " +
               QByteArray::number(i % 97) + " " + QByteArray::number(i % 89) + "))" +
               (random.bounded(3) == 0 ? "\r\n" : "\n");
    };
    // Lines `from` to `to` in a shuffled order, a tenth of them twice.
    const auto text = [&](int from, int to) {
        std::vector<int> order;
        for (int i = from; i < to; ++i) {
            order.push_back(i);
            if (i % 10 == 0)
                order.push_back(i);
        }
        std::shuffle(order.begin(), order.end(), random);
        QByteArray bytes;
        for (const int i : order)
            bytes += line(i);
        return bytes;
    };
    const auto side = [&](int from, int to, bool damaged) {
        ModelSide made;
        if (!layout.contains(QLatin1String("archive"))) {
            const int middle = from + (to - from) / 2;
            made.addText("a.txt", text(from, middle));
            made.addText("b.txt", text(middle, to));
            return made;
        }
        QList<std::pair<QByteArray, QByteArray>> members;
        for (int at = from; at < to; at += 1000) {
            members.append(
                {"P" + QByteArray::number(at / 1000) + "_Cell.hkp", text(at, qMin(to, at + 1000))});
        }
        made.addArchive("cells.zip", members, false);
        // The same parts on both sides, so that what a damaged copy holds is the other's.
        QList<std::pair<QByteArray, QByteArray>> same;
        for (int at = 0; at < 3000; at += 1000)
            same.append({"P" + QByteArray::number(at / 1000) + "_Cell.hkp", text(at, at + 1000)});
        made.addArchive("more.zip", same, damaged);
        made.addText("index.txt", text(from, from + 500));
        return made;
    };
    ModelSide first;
    ModelSide second;
    if (layout == QLatin1String("few against many")) {
        first = side(0, 150000, false);
        second = side(140000, 141000, false);
    } else if (layout == QLatin1String("many against few")) {
        first = side(100000, 102000, false);
        second = side(100500, 103000, false);
        second.addText("c.txt", text(0, 1000));
    } else {
        first = side(0, 120000, layout.contains(QLatin1String("first")));
        second = side(10000, 125000, layout.contains(QLatin1String("second")));
    }
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("first")) && QDir().mkpath(dir.filePath("second")));
    for (const auto &[name, bytes] : std::as_const(first.files))
        QVERIFY(Test::writeFile(dir.filePath(QStringLiteral("first/") + name), bytes));
    for (const auto &[name, bytes] : std::as_const(second.files))
        QVERIFY(Test::writeFile(dir.filePath(QStringLiteral("second/") + name), bytes));
    QVERIFY(first.pieces.size() > 1000);
    QCOMPARE(ContentSketch::differences(dir.filePath("first"), dir.filePath("second")),
             modelDifferences(first, second));
    // Many read against few: the few alone tell them apart, the many read no further.
    QCOMPARE(ContentSketch::differences(dir.filePath("second"), dir.filePath("first")),
             layout == QLatin1String("few against many") ? modelSketch(second)
                                                         : modelDifferences(second, first));
}

void TestContentSketch::fileMetByTheSameBytes_data()
{
    QTest::addColumn<QString>("layout");
    for (const char *layout : {"text", "empty", "stored archive", "damaged archive",
                               "archive inflating past its bound", "compound document"})
        QTest::addRow("%s", layout) << QString::fromLatin1(layout);
}

// A library written again as it was meets the same bytes: each holds all the other's pieces and
// none of its own, as they are read; an archive read as bytes where the first is, and past the
// second's bound there, is told by the first's sketch alone. Read as far as telling that takes.
void TestContentSketch::fileMetByTheSameBytes()
{
    QFETCH(QString, layout);
    if (layout == QLatin1String("compound document"))
        REQUIRE_COMPOUND_READERS();
    QTemporaryDir dir;
    const QString file = dir.filePath("runs.lib");
    if (layout == QLatin1String("text")) {
        QVERIFY(Test::writeFile(file, lines(0, 20000)));
    } else if (layout == QLatin1String("empty")) {
        QVERIFY(Test::writeFile(file, QByteArray()));
    } else if (layout == QLatin1String("stored archive")) {
        QVERIFY(writeArchive(file, 0, 4000));
    } else if (layout == QLatin1String("damaged archive")) {
        QList<RawMember> members = {rawMember("a.hkp", lines(0, 5000), false),
                                    rawMember("b.hkp", lines(5000, 5000), true)};
        members.last().crc ^= 1;
        QVERIFY(Test::writeFile(file, rawZip(members)));
    } else if (layout == QLatin1String("archive inflating past its bound")) {
        // Past 64 times its size: read as bytes by the first, and past twice its size (all the
        // second may take then) by the second.
        QByteArray repeated;
        for (int i = 0; i < (1 << 20); ++i)
            repeated += "ab\n";
        QVERIFY(Test::writeFile(file, rawZip({rawMember("bomb.hkp", repeated, true)})));
    } else {
        QVERIFY(writeCompound(file, 0, 4000));
    }
    const QString copy = dir.filePath("copy.lib");
    QVERIFY(QFile::copy(file, copy));
    const qint64 size = QFileInfo(file).size();
    const QString expected = layout == QLatin1String("archive inflating past its bound")
                                 ? ContentSketch::of(file)
                                 : QStringLiteral("normal-differs:/");
    QVERIFY(expected.startsWith(QLatin1String("normal-")));
    QString result;
    const Cost copied = costOf([&] { result = ContentSketch::differences(file, copy); });
    QCOMPARE(result, expected);
    const Cost itself = costOf([&] { result = ContentSketch::differences(file, file); });
    QCOMPARE(result, expected);
    QCOMPARE(ContentSketch::differences(copy, file), expected);
    if (expected.startsWith(QLatin1String("normal-differs"))) {
        // The two compared, then one read as its sketch reads it, never each.
        const Cost once = costOf([&] { ContentSketch::of(file); });
        QVERIFY2(copied.bytesRead <= 2 * size + once.bytesRead + 4096,
                 qPrintable(QStringLiteral("%1 of %2").arg(copied.bytesRead).arg(size)));
        QVERIFY2(itself.bytesRead <= once.bytesRead + 4096,
                 qPrintable(QStringLiteral("%1 of %2").arg(itself.bytesRead).arg(size)));
    }
}

CORVANE_TEST_GUILESS_MAIN(TestContentSketch)

#include "tst_ContentSketch.moc"
