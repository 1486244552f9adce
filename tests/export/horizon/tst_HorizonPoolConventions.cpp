/*
 * Pins down the small conversions behind a Horizon pool export, from name-based identifiers, file
 * stems and pad keys to nanometre rounding, length text, the JSON writer and the folder skeleton.
 * The table-driven conversions come in pairs, where a _data slot fills the rows that the slot of
 * the same name fetches and compares. The last three slots write to disk, each in a temporary
 * folder of its own, and look at the returned flag, the message list and what lies on disk
 * afterwards. initTestCase runs first and changes the default locale of the whole process, so the
 * expected texts hold under a comma-decimal locale.
 */
#include "export/horizon/HorizonPoolConventions.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Corvane;

class TestHorizonPoolConventions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uuidIsNameBasedVersionFive();
    void cleanName_data();
    void cleanName();
    void padKey_data();
    void padKey();
    void nanometres_data();
    void nanometres();
    void lengthText_data();
    void lengthText();
    void jsonDocumentReplacesWholeFiles();
    void jsonDocumentReportsAnUnwritablePath();
    void poolDirectories();
};

void TestHorizonPoolConventions::initTestCase()
{
    // A comma-decimal locale: a number written through the locale would show up at once.
    QLocale::setDefault(QLocale(QLocale::German));
}

void TestHorizonPoolConventions::uuidIsNameBasedVersionFive()
{
    // The literal pins the exact derivation. The two comparisons after it would still pass if the
    // hashing changed, as they ask just for repeatability and for the first argument to matter.
    QCOMPARE(horizonUuid("pool", "abc"), QStringLiteral("e04323f7-188e-51f0-b0fe-ac249418151a"));
    QCOMPARE(horizonUuid("pool", "abc"), horizonUuid("pool", "abc"));
    QVERIFY(horizonUuid("pool", "abc") != horizonUuid("package", "abc"));
    // The version digit 5 opens the third group and the variant digit 8, 9, a or b the fourth; the
    // pinned value above has 51f0 and b0fe there.
    const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // An empty key, slashes, non-ASCII text and a line break must still give a well-formed
    // identifier.
    for (const QString &key : {QString(), QStringLiteral("C2040/part/0"), QStringLiteral("电阻/1"),
                               QStringLiteral("x\ny")})
        QVERIFY2(form.match(horizonUuid("unit", key)).hasMatch(), qPrintable(key));
}

void TestHorizonPoolConventions::cleanName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stem");
    // The outer spaces go, the inner one stays, and the slash and the percent sign each turn into
    // one underscore.
    QTest::addRow("separators and percent") << "  R 0603/1% "
                                            << "R 0603_1_";
    QTest::addRow("white space runs") << "a   b"
                                      << "a b";
    // A tab is replaced like a forbidden character; it is not folded into a space as a run of
    // spaces is.
    QTest::addRow("a tab inside") << "a\tb"
                                  << "a_b";
    QTest::addRow("blank") << "   "
                           << "unnamed";
    QTest::addRow("empty") << ""
                           << "unnamed";
    QTest::addRow("one dot") << "."
                             << "unnamed";
    // Trimming has to come before the check for dot names: " .. " is harmless as written but
    // becomes ".." once trimmed.
    QTest::addRow("two dots") << " .. "
                              << "unnamed";
    // "." and ".." are refused because they name folders; three dots are an ordinary file name.
    QTest::addRow("three dots stay") << "..."
                                     << "...";
    // The dots may stay, since without the slashes they no longer act as path steps.
    QTest::addRow("a path") << "../../etc/passwd"
                            << ".._.._etc_passwd";
    QTest::addRow("Chinese stays") << "贴片电阻 0603"
                                   << "贴片电阻 0603";
    QTest::addRow("kept punctuation") << "SOT-23-5_L2.9.x"
                                      << "SOT-23-5_L2.9.x";
    QTest::addRow("quotes and colons") << "a\"b:c*d"
                                       << "a_b_c_d";
    // Stems are cut to 120 characters, so ten of the 130 are dropped.
    QTest::addRow("130 letters") << QString(130, QLatin1Char('x'))
                                 << QString(120, QLatin1Char('x'));
}

void TestHorizonPoolConventions::cleanName()
{
    QFETCH(QString, text);
    QFETCH(QString, stem);
    QCOMPARE(cleanHorizonName(text), stem);
}

void TestHorizonPoolConventions::padKey_data()
{
    QTest::addColumn<QString>("number");
    // The kind travels as a plain number and is cast back to IrPadKind in the test; the rows use 1
    // for pads with a hole and 0 for surface pads.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("plated");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    // The index counts from zero and the generated key from one: index 0 gives NPTH1, 2 gives
    // NPTH3 and 4 gives VIA5.
    QTest::addRow("unnumbered unplated hole") << "" << 1 << false << 0 << "NPTH1";
    QTest::addRow("third pad, blank number") << "  " << 1 << false << 2 << "NPTH3";
    QTest::addRow("unnumbered via") << "" << 1 << true << 4 << "VIA5";
    // A pad's own number wins over the generated key, even for an unplated hole.
    QTest::addRow("numbered unplated hole") << "7" << 1 << false << 0 << "7";
    QTest::addRow("plated pad with a space") << "A 1" << 1 << true << 0 << "A 1";
    QTest::addRow("slash") << "1/2" << 0 << true << 0 << "1_2";
    // A blank surface pad gets no generated prefix; its key equals the fallback that
    // cleanHorizonName gives for blank text.
    QTest::addRow("blank SMD pad") << "" << 0 << true << 0 << "unnamed";
}

void TestHorizonPoolConventions::padKey()
{
    QFETCH(QString, number);
    QFETCH(int, kind);
    QFETCH(bool, plated);
    QFETCH(int, index);
    QFETCH(QString, key);
    IrPad pad;
    pad.number = number;
    pad.kind = static_cast<IrPadKind>(kind);
    pad.plated = plated;
    QCOMPARE(horizonPadKey(pad, index), key);
}

void TestHorizonPoolConventions::nanometres_data()
{
    QTest::addColumn<double>("mm");
    QTest::addColumn<qint64>("nm");
    // Halves round away from zero: 0.0000005 mm is 0.5 nm and gives 1, its negative gives -1.
    QTest::addRow("half rounds up") << 0.0000005 << qint64(1);
    QTest::addRow("negative half rounds down") << -0.0000005 << qint64(-1);
    QTest::addRow("just below half") << 0.00000049 << qint64(0);
    QTest::addRow("pad offset") << 1.25 << qint64(1250000);
    QTest::addRow("negative") << -0.5 << qint64(-500000);
    QTest::addRow("EasyEDA canvas x") << 1016.0 << qint64(1016000000);
    // Values that no 64-bit integer can hold become 0 instead of an undefined cast; 1.0e13 mm
    // would be 1.0e19 nm, above the limit of about 9.22e18.
    QTest::addRow("NaN") << std::nan("") << qint64(0);
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << qint64(0);
    QTest::addRow("beyond 64 bits") << 1.0e13 << qint64(0);
}

void TestHorizonPoolConventions::nanometres()
{
    QFETCH(double, mm);
    QFETCH(qint64, nm);
    QCOMPARE(toHorizonNanometres(mm), nm);
}

void TestHorizonPoolConventions::lengthText_data()
{
    QTest::addColumn<double>("mm");
    QTest::addColumn<QString>("text");
    QTest::addRow("half") << 0.5 << "0.500000mm";
    // Six decimals of a millimetre are whole nanometres, so 0.4 nm disappears.
    QTest::addRow("below a nanometre") << 0.0000004 << "0.000000mm";
    // The sign has to go together with the digits, or the text would read "-0.000000mm".
    QTest::addRow("tiny negative is zero") << -0.0000004 << "0.000000mm";
    QTest::addRow("negative") << -0.1 << "-0.100000mm";
    QTest::addRow("1.2 mm") << 1.2 << "1.200000mm";
}

void TestHorizonPoolConventions::lengthText()
{
    QFETCH(double, mm);
    QFETCH(QString, text);
    QCOMPARE(horizonLengthText(mm), text);
}

void TestHorizonPoolConventions::jsonDocumentReplacesWholeFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.json");
    QStringList messages;
    // The old file is far longer than the new document, so a writer that did not replace it whole
    // would leave a tail of x behind.
    QVERIFY(Test::writeFile(path, QByteArray(4096, 'x')));
    QVERIFY(
        writeJsonDocument(path, QJsonObject{{"z", 1}, {"a", QJsonObject{{"b", true}}}}, messages));
    QVERIFY(messages.isEmpty());
    // Four spaces per level, members in key order, nothing of the old file left.
    QCOMPARE(Test::readFile(path),
             QByteArray("{\n    \"a\": {\n        \"b\": true\n    },\n    \"z\": 1\n}\n"));
}

void TestHorizonPoolConventions::jsonDocumentReportsAnUnwritablePath()
{
    QTemporaryDir dir;
    // The parent of the target is a file: no save-file can open there, root or not.
    QVERIFY(Test::writeFile(dir.filePath("parent"), "not a folder"));
    const QString path = dir.filePath("parent/pool.json");
    QStringList messages;
    QVERIFY(!writeJsonDocument(path, QJsonObject{{"a", 1}}, messages));
    QCOMPARE(messages,
             QStringList{QStringLiteral("Horizon: 无法写入文件：%1 (Not a directory)").arg(path)});
    // The failed write must not have touched the file that stood in the way.
    QCOMPARE(Test::readFile(dir.filePath("parent")), QByteArray("not a folder"));
}

void TestHorizonPoolConventions::poolDirectories()
{
    QTemporaryDir dir;
    QStringList messages;
    const QString pool = dir.filePath("lib.pool");
    QVERIFY(createHorizonPoolDirectories(pool, messages));
    QVERIFY(createHorizonPoolDirectories(pool, messages)); // existing folders are fine
    QVERIFY(messages.isEmpty());
    for (const char *folder :
         {"units", "symbols", "entities", "padstacks", "packages", "parts", "3d_models"})
        QVERIFY2(QFileInfo(pool + '/' + folder).isDir(), folder);

    // A file where a folder must go stops the creation with one message naming it and the
    // system's reason.
    const QString other = dir.filePath("other.pool");
    // The pool folder has to exist first, or there would be no place to put the blocking file.
    QVERIFY(QDir().mkpath(other));
    QVERIFY(Test::writeFile(other + "/padstacks", "file"));
    QVERIFY(!createHorizonPoolDirectories(other, messages));
    // The list was still empty after the two successful calls, so comparing it whole also proves
    // that just one message was added.
    QCOMPARE(messages,
             QStringList{QStringLiteral("Horizon: 无法创建 Pool 目录：%1 (Not a directory)")
                             .arg(QDir(other).filePath("padstacks"))});
    QVERIFY(!QFileInfo::exists(other + "/packages")); // the rest is not tried
}

CORVANE_TEST_GUILESS_MAIN(TestHorizonPoolConventions)

#include "tst_HorizonPoolConventions.moc"
