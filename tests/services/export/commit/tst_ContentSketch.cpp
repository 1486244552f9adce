#include "services/export/commit/ContentSketch.h"
#include "support/ExportTestSupport.h"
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
    QTemporaryDir dir;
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

CORVANE_TEST_GUILESS_MAIN(TestContentSketch)

#include "tst_ContentSketch.moc"
