#include "bom/BomParser.h"
#include "bom/LineFileReader.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Corvane;

using Status = LineFileReader::Status;

namespace {

// The text as UTF-16 in the byte order asked for, with its byte order mark.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                              : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

// Small bounds stand for the real ones, so that each edge is a few bytes away.
class TestLineFileReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsLines_data();
    void readsLines();
    void boundsAreExact_data();
    void boundsAreExact();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void bomParserSaysWhyItRefused();
    void unclosedQuoteOverManyLinesStaysLinear();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    QTemporaryDir m_dir;
};

void TestLineFileReader::init()
{
    QVERIFY(m_dir.isValid());
}

QString TestLineFileReader::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        return {};
    return path;
}

void TestLineFileReader::readsLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");
    QTest::addRow("empty") << QByteArray() << QStringList();
    QTest::addRow("no final line end")
        << QByteArray("C2040\nC8545") << QStringList{"C2040", "C8545"};
    QTest::addRow("CRLF") << QByteArray("C2040\r\nC8545\r\n") << QStringList{"C2040", "C8545"};
    QTest::addRow("empty lines kept") << QByteArray("\n\nC2040\n") << QStringList{"", "", "C2040"};
    // Older Mac programs end lines with a lone CR; a file may mix the three kinds.
    QTest::addRow("CR only") << QByteArray("C2040\rC8545\rC25744")
                             << QStringList{"C2040", "C8545", "C25744"};
    QTest::addRow("CR at the end") << QByteArray("C2040\rC8545\r") << QStringList{"C2040", "C8545"};
    QTest::addRow("mixed line ends")
        << QByteArray("C1\nC2\r\nC3\rC4\n") << QStringList{"C1", "C2", "C3", "C4"};
    QTest::addRow("CR CR LF is an empty line")
        << QByteArray("C1\r\r\nC2") << QStringList{"C1", "", "C2"};
    QTest::addRow("LF CR is two line ends")
        << QByteArray("C1\n\rC2") << QStringList{"C1", "", "C2"};
    QTest::addRow("empty CR lines kept") << QByteArray("\r\rC2040") << QStringList{"", "", "C2040"};
    QTest::addRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "C2040\n")
                                     << QStringList{"C2040"};
    QTest::addRow("UTF-8") << QByteArray("电阻,C2040\n")
                           << QStringList{QStringLiteral("电阻,C2040")};
    // What Windows Notepad saves as "Unicode" (little endian) and "Unicode big endian".
    const QString text = QStringLiteral("电阻,C2040\r\nC8545\r😀\n");
    const QStringList textLines{QStringLiteral("电阻,C2040"), QStringLiteral("C8545"),
                                QStringLiteral("😀")};
    QTest::addRow("UTF-16 LE with byte order mark") << utf16(text, true) << textLines;
    QTest::addRow("UTF-16 BE with byte order mark") << utf16(text, false) << textLines;
    QTest::addRow("UTF-16 byte order mark alone") << QByteArray("\xFF\xFE") << QStringList();
}

void TestLineFileReader::readsLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    const LineFileReader::Result result = LineFileReader::read(writeFile("list.txt", content));
    QCOMPARE(result.status, Status::Ok);
    QCOMPARE(result.lines, lines);
}

void TestLineFileReader::boundsAreExact_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Status>("status");
    QTest::addColumn<qint64>("lineNumber");
    // Bounds: 20 bytes, lines of 6 characters.
    QTest::addRow("20 bytes") << QByteArray("C2040\nC8545\nC25744\n\n") << Status::Ok << qint64(0);
    QTest::addRow("21 bytes") << QByteArray("C2040\nC8545\nC25744\n\n\n") << Status::TooLarge
                              << qint64(0);
    QTest::addRow("line of 6, CRLF") << QByteArray("C25744\r\n") << Status::Ok << qint64(0);
    QTest::addRow("lines of 6, CR only")
        << QByteArray("C25744\rC25744\rC2574") << Status::Ok << qint64(0);
    QTest::addRow("line of 7 after CR line ends")
        << QByteArray("C2040\rC8545\rC257444\r") << Status::LineTooLong << qint64(3);
    QTest::addRow("line of 7 on line 2")
        << QByteArray("C2040\nC257444\nC1\n") << Status::LineTooLong << qint64(2);
    QTest::addRow("last line of 7 without line end")
        << QByteArray("C2040\nC257444") << Status::LineTooLong << qint64(2);
    // UTF-16 is bounded by its bytes and its characters alike.
    QTest::addRow("UTF-16, line of 6") << utf16("C25744", true) << Status::Ok << qint64(0);
    QTest::addRow("UTF-16, line of 7 on line 2")
        << utf16("C\nC257444", false) << Status::LineTooLong << qint64(2);
    QTest::addRow("UTF-16 over 20 bytes")
        << utf16("C1\nC2\nC3\nC4\n", true) << Status::TooLarge << qint64(0);
    // Broken UTF-16: cut off in the middle of a code unit, or half of a surrogate pair.
    QTest::addRow("UTF-16 LE of an odd byte count")
        << utf16("C1", true) + QByteArray("\x00", 1) << Status::Utf16Truncated << qint64(0);
    QTest::addRow("UTF-16 BE of an odd byte count")
        << utf16("C1\n", false).chopped(1) << Status::Utf16Truncated << qint64(0);
    QTest::addRow("UTF-16, high surrogate alone at a line end")
        << utf16(QStringLiteral("C1\nC2") + QChar(0xD83D) + QStringLiteral("\nC3"), true)
        << Status::Utf16BadSurrogate << qint64(2);
    QTest::addRow("UTF-16, low surrogate alone")
        << utf16(QChar(0xDE00) + QStringLiteral("C1"), false) << Status::Utf16BadSurrogate
        << qint64(1);
    QTest::addRow("UTF-16, surrogate pair cut by a line end")
        << utf16(QStringLiteral("C1") + QChar(0xD83D) + QStringLiteral("\n") + QChar(0xDE00), true)
        << Status::Utf16BadSurrogate << qint64(1);
}

void TestLineFileReader::boundsAreExact()
{
    QFETCH(QByteArray, content);
    QFETCH(Status, status);
    QFETCH(qint64, lineNumber);
    const LineFileReader::Result result =
        LineFileReader::read(writeFile("list.txt", content), 20, 6);
    QCOMPARE(result.status, status);
    QCOMPARE(result.lineNumber, lineNumber);
    if (status != Status::Ok)
        QVERIFY(result.lines.isEmpty());
}

void TestLineFileReader::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Status>("status");
    QTest::addRow("missing") << "missing" << Status::Missing;
    QTest::addRow("folder") << "folder" << Status::NotRegularFile;
    QTest::addRow("device") << "device" << Status::NotRegularFile;
    QTest::addRow("link to a device") << "link" << Status::NotRegularFile;
    QTest::addRow("FIFO") << "fifo" << Status::NotRegularFile;
    QTest::addRow("sparse file over the bound") << "sparse" << Status::TooLarge;
}

void TestLineFileReader::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(Status, status);
    QString path = m_dir.filePath(kind);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("fifo")) {
        // Opening a FIFO with no writer would block: the reader must not open it.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("sparse")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(LineFileReader::MaxFileBytes + 1));
    }
    const LineFileReader::Result result = LineFileReader::read(path);
    QCOMPARE(result.status, status);
    QVERIFY(result.lines.isEmpty());
}

void TestLineFileReader::bomParserSaysWhyItRefused()
{
    const QString fifo = m_dir.filePath("bom.csv");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString workbook = m_dir.filePath("bom.xlsx");
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), workbook));
    const QString large = m_dir.filePath("big.txt");
    {
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(LineFileReader::MaxFileBytes + 1));
    }
    const QString good = writeFile("good.csv", "Ref,LCSC\nU1,C2040\n");

    BomParser parser;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: Refused "));
    QVERIFY(parser.parse(fifo).isEmpty());
    QCOMPARE(parser.refusal().status, Status::NotRegularFile);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: Refused "));
    QVERIFY(parser.parse(workbook).isEmpty());
    QCOMPARE(parser.refusal().status, Status::NotRegularFile);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: Refused "));
    QVERIFY(parser.parse(large).isEmpty());
    QCOMPARE(parser.refusal().status, Status::TooLarge);
    // A CSV BOM in UTF-16 that was cut off is refused with its reason, not read as no parts.
    const QString cutOff = writeFile("cut.csv", utf16("R1,C2040\n", true).chopped(1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BomParser: Refused "));
    QVERIFY(parser.parse(cutOff).isEmpty());
    QCOMPARE(parser.refusal().status, Status::Utf16Truncated);
    // The next parse starts afresh.
    QCOMPARE(parser.parse(good), QStringList{"C2040"});
    QCOMPARE(parser.refusal().status, Status::Ok);
}

void TestLineFileReader::unclosedQuoteOverManyLinesStaysLinear()
{
    // An unbalanced quote on the first of 200000 lines: the rest is one field, read in one
    // pass (rescanning the growing record at every line would take minutes).
    QByteArray content = "\"C2040,\n";
    content.reserve(200000 * 8);
    for (int i = 0; i < 200000; ++i)
        content += "C8545,x\n";
    const QString path = writeFile("open.csv", content);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^BomParser: Unclosed quote opened on line 1 of "));
    BomParser parser;
    QCOMPARE(parser.parse(path), QStringList());
}

CORVANE_TEST_GUILESS_MAIN(TestLineFileReader)
#include "tst_LineFileReader.moc"
