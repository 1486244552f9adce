#include "services/export/commit/ContentSketch.h"
#include "support/ExportTestSupport.h"
#include "support/RawNameFiles.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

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

// A length inside the second block of a file read a block at a time.
constexpr int kCut = (1 << 20) + 17;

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
    QVERIFY(a.startsWith("sketch:"));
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
    QVERIFY(differences.startsWith("differs:"));
    // Each side's own lines at most a sketch's size, however many.
    for (const QString &side : differences.mid(8).split('/'))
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
                .startsWith("differs:"));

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
    QVERIFY(ContentSketch::differences(dir.filePath("few"), dir.filePath("some"))
                .startsWith("differs:"));
}

CORVANE_TEST_GUILESS_MAIN(TestContentSketch)

#include "tst_ContentSketch.moc"
