#include "export/ascii/AsciiSpool.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

// Sections of a library file written piece by piece: small ones stay in memory, large ones
// wait in a temporary file; either way the file holds the sections' bytes in order.

class TestAsciiSpool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void sectionsJoinInOrder_data();
    void sectionsJoinInOrder();
    void writeFailures();
    void sectionKeepingNothing();

private:
    QTemporaryDir m_dir;
};

void TestAsciiSpool::sectionsJoinInOrder_data()
{
    QTest::addColumn<int>("pieces");
    // A few pieces stay in memory; 40,000 (some 1.7 MB) pass the megabyte at which a section
    // is set aside, with a remainder still in memory at the end.
    QTest::newRow("small") << 3;
    QTest::newRow("set aside") << 40000;
}

void TestAsciiSpool::sectionsJoinInOrder()
{
    QFETCH(int, pieces);
    AsciiSpool first;
    AsciiSpool second;
    QByteArray expectedFirst;
    QByteArray expectedSecond;
    for (int i = 0; i < pieces; ++i) {
        const QString piece = QStringLiteral("第%1行 ")
                                  .arg(i, 8, 10, QLatin1Char('0'))
                                  .leftJustified(40, QLatin1Char('.'));
        first += piece;
        expectedFirst += piece.toUtf8();
        const QByteArray bytes = QByteArray::number(i).rightJustified(10, '0') + '\n';
        second.append(bytes);
        expectedSecond += bytes;
    }
    QVERIFY(!first.failed());
    QVERIFY(!second.failed());
    const QString path = m_dir.filePath(QStringLiteral("%1.lib").arg(pieces));
    QStringList messages;
    QVERIFY(writeSpooledFile(path, {&first, &second}, false, "open %1", "io %1", messages));
    QVERIFY(messages.isEmpty());
    QCOMPARE(Test::readFile(path), expectedFirst + expectedSecond);
    // A section can be copied again, and read back as text.
    QCOMPARE(spooledText({&second, &first}), QString::fromUtf8(expectedSecond + expectedFirst));
}

void TestAsciiSpool::writeFailures()
{
    AsciiSpool section;
    section += QStringLiteral("PAD \"A\"\n");
    QStringList messages;
    QVERIFY(!writeSpooledFile(m_dir.filePath("missing/a.lib"), {&section}, true, "open %1", "io %1",
                              messages));
    QCOMPARE(messages, QStringList{"open " + m_dir.filePath("missing/a.lib") +
                                   " (No such file or directory)"});
    if (QFile::exists("/dev/full")) {
        messages.clear();
        AsciiSpool large;
        large.append(QByteArray(3 * 1024 * 1024, 'x'));
        QVERIFY(!writeSpooledFile("/dev/full", {&large}, false, "open", "io", messages));
        QCOMPARE(messages, QStringList{"io (No space left on device)"});
    }
}

// A section that keeps nothing (the check of a part) sets nothing aside, however much text
// passes through it, and gives an empty text.
void TestAsciiSpool::sectionKeepingNothing()
{
    QTemporaryDir temporaries;
    QVERIFY(temporaries.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporaries.path()));
    QCOMPARE(QDir::tempPath(), temporaries.path());
    {
        AsciiSpool section(AsciiSpool::Keep::Nothing);
        for (int i = 0; i < 3; ++i) {
            section.append(QByteArray(1024 * 1024, 'x'));
            section += QString(512 * 1024, QLatin1Char('y'));
        }
        QVERIFY(!section.failed());
        QCOMPARE(QDir(temporaries.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(spooledText({&section}).isEmpty());
        QStringList messages;
        const QString path = m_dir.filePath(QStringLiteral("nothing.lib"));
        QVERIFY(writeSpooledFile(path, {&section}, false, "open %1", "io %1", messages));
        QVERIFY(messages.isEmpty());
        QCOMPARE(Test::readFile(path), QByteArray());
    }
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

CORVANE_TEST_GUILESS_MAIN(TestAsciiSpool)
#include "tst_AsciiSpool.moc"
