#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/HorizonTestSupport.h"
#include "support/InterruptedRunFixture.h"
#include "support/RawNameFiles.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The part with a 3D model, whose footprint names its model file in "M.3dmodels".
const QString kModelPart = QStringLiteral("C6186");

// A name a file of the user's may have on a POSIX file system: bytes that are not UTF-8 text
// (Latin-1 "é"). Read as text it is "user\uFFFD.txt", which no path leads back to.
const QByteArray kLatin1Name = QByteArrayLiteral("user\xe9.txt");

} // namespace

// Files whose names are not UTF-8 text, through the real program: a library merged from the
// user's (Horizon with --no-overwrite or --update-mode, a LibrePCB project library) keeps every
// one; a KiCad footprint of such a name owns the model file it links; a cache folder that holds
// only such names is neither empty nor the cache's; and a current folder or home folder whose
// path is no text is refused before anything is written.
class TestNamesNotText : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mergedLibraryKeepsEveryName_data();
    void mergedLibraryKeepsEveryName();
    void footprintNamedInBytesOwnsItsModel_data();
    void footprintNamedInBytesOwnsItsModel();
    void cacheFolderOfSuchNamesIsNotTaken();
    void folderWhosePathIsNoTextIsRefused_data();
    void folderWhosePathIsNoTextIsRefused();

private:
    ChildRun convert(const QStringList &parts, const QString &output,
                     const QStringList &more = {}) const;
};

void TestNamesNotText::initTestCase()
{
    prepareCache({kModelPart});
    // Horizon pools are refreshed by the interpreter that has Horizon's module.
    qputenv("CORVANE_HORIZON_PYTHON", horizonPython().toLocal8Bit());
}

ChildRun TestNamesNotText::convert(const QStringList &parts, const QString &output,
                                   const QStringList &more) const
{
    const QString list = output + QStringLiteral(".txt");
    if (!writeList(list, parts))
        return {};
    return runCorvane(arguments(list, output) + more, home());
}

void TestNamesNotText::mergedLibraryKeepsEveryName_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("folder"); // where the user's files lie, below the output
    QTest::addRow("Horizon, no overwrite")
        << "horizon" << QStringList{"--no-overwrite"} << "M.pool";
    QTest::addRow("Horizon, update mode") << "horizon" << QStringList{"--update-mode"} << "M.pool";
    QTest::addRow("LibrePCB project library") << "librepcb" << QStringList() << "library/pkg";
}

// The second run merges its parts into the library the first made and the user added to: every
// file of the user's is there after it, under its own name, with its content.
void TestNamesNotText::mergedLibraryKeepsEveryName()
{
    QFETCH(QString, target);
    QFETCH(QStringList, options);
    QFETCH(QString, folder);
    QString why;
    if (target == QLatin1String("horizon") && !horizonModuleAvailable(&why)) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(why + " (scripts/setup-debian.sh installs it)"));
        QSKIP(qPrintable(why));
    }
    RawTemporaryDir work;
    QVERIFY(work.isValid());
    QString output = work.filePath(QStringLiteral("out"));
    if (target == QLatin1String("librepcb")) {
        // A LibrePCB project: its library merges every run's elements.
        QVERIFY(writeBytes(output + QStringLiteral("/.librepcb-project"), QByteArray()));
        output += QStringLiteral("/library");
    }
    const QStringList targetOption{QStringLiteral("--target-format"), target};
    const ChildRun first = convert(kFirstParts, output, targetOption);
    QVERIFY2(first.exitCode == 0, first.standardError.constData());

    const QString base = work.filePath(QStringLiteral("out/") + folder);
    QVERIFY(QDir().mkpath(base));
    const QByteArray root = QFile::encodeName(base);
    QVERIFY(RawNameFiles::writeFile(root + '/' + kLatin1Name, "mine"));
    QVERIFY(RawNameFiles::writeFile(root + "/\xe9.lp", "my element"));
    QVERIFY(RawNameFiles::makeFolder(root + "/dir\xff"));
    QVERIFY(RawNameFiles::writeFile(root + "/dir\xff/\xc0\xaf.json", "{}"));
    QVERIFY(RawNameFiles::writeFile(root + "/plain.txt", "plain"));
    const QMap<QByteArray, QByteArray> before{{kLatin1Name, "mine"},
                                              {"\xe9.lp", "my element"},
                                              {"dir\xff", "<folder>"},
                                              {"dir\xff/\xc0\xaf.json", "{}"},
                                              {"plain.txt", "plain"}};

    const ChildRun second = convert(kSecondParts, output, targetOption + options);
    QVERIFY2(second.exitCode == 0, second.standardError.constData());
    const auto after = RawNameFiles::tree(root);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(after.contains(it.key()), it.key().constData());
        QCOMPARE(after.value(it.key()), it.value());
    }
    // Nothing under the text that such a name reads as.
    QVERIFY(!RawNameFiles::exists(root + "/user\xef\xbf\xbd.txt"));
}

void TestNamesNotText::footprintNamedInBytesOwnsItsModel_data()
{
    QTest::addColumn<QByteArray>("footprint");
    QTest::addRow("name in bytes") << QByteArray("\xe9.kicad_mod");
    QTest::addRow("name in text") << QByteArray("mine.kicad_mod");
}

// A model file that a footprint of the user's links is the user's: a part whose model would
// take its name leaves it as it is, whatever bytes the footprint's name holds.
void TestNamesNotText::footprintNamedInBytesOwnsItsModel()
{
    QFETCH(QByteArray, footprint);
    CORVANE_REQUIRE_KICAD();
    RawTemporaryDir work;
    QVERIFY(work.isValid());
    const QStringList withModels{QStringLiteral("--3d-model")};
    // The model files the part's own run writes, found by converting it once.
    const QString probe = work.filePath(QStringLiteral("probe"));
    const ChildRun probed = convert({kModelPart}, probe, withModels);
    QVERIFY2(probed.exitCode == 0, probed.standardError.constData());
    const QStringList models = QDir(probe + QStringLiteral("/M.3dmodels"))
                                   .entryList({QStringLiteral("*.wrl"), QStringLiteral("*.step")},
                                              QDir::Files, QDir::Name);
    QVERIFY(!models.isEmpty());

    const QString output = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(output + QStringLiteral("/M.3dmodels")));
    QVERIFY(QDir().mkpath(output + QStringLiteral("/M.pretty")));
    QByteArray document = "(footprint \"MINE\"\n";
    for (const QString &model : models) {
        QVERIFY(writeBytes(output + QStringLiteral("/M.3dmodels/") + model, "my model"));
        document += "  (model \"${KIPRJMOD}/M.3dmodels/" + model.toUtf8() + "\")\n";
    }
    document += ")\n";
    QVERIFY(RawNameFiles::writeFile(
        QFile::encodeName(output + QStringLiteral("/M.pretty/")) + footprint, document));

    const ChildRun run = convert({kModelPart}, output, withModels);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    for (const QString &model : models)
        QCOMPARE(readBytes(output + QStringLiteral("/M.3dmodels/") + model), "my model");
    QCOMPARE(RawNameFiles::readFile(QFile::encodeName(output + QStringLiteral("/M.pretty/")) +
                                    footprint),
             document);
}

// A folder that holds a file of the user's is not the cache's to write into, whatever bytes the
// file's name holds.
void TestNamesNotText::cacheFolderOfSuchNamesIsNotTaken()
{
    RawTemporaryDir work;
    QVERIFY(work.isValid());
    const QString cache = work.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(cache));
    const QByteArray mine = QFile::encodeName(cache) + '/' + kLatin1Name;
    QVERIFY(RawNameFiles::writeFile(mine, "mine"));
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeList(list, kFirstParts));
    QStringList convert = arguments(list, work.filePath(QStringLiteral("out")));
    convert[convert.indexOf(QStringLiteral("--cache-dir")) + 1] = cache;
    const ChildRun run = runCorvane(convert, home());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.contains("Cannot use the cache folder"),
             run.standardError.constData());
    QCOMPARE(RawNameFiles::names(QFile::encodeName(cache)), QList<QByteArray>{kLatin1Name});
    QCOMPARE(RawNameFiles::readFile(mine), "mine");
}

void TestNamesNotText::folderWhosePathIsNoTextIsRefused_data()
{
    QTest::addColumn<QString>("where");    // "current" folder or "home"
    QTest::addColumn<QString>("variable"); // the variable that names the home folder
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("said");
    const QString current = QStringLiteral("path of the current folder holds bytes that are not "
                                           "UTF-8 text and cannot be used as it is: ");
    QTest::addRow("relative output")
        << "current" << QString() << QStringList{"-o", "libs"} << "en" << current;
    QTest::addRow("relative cache")
        << "current" << QString() << QStringList{"--cache-dir", "cache"} << "en" << current;
    QTest::addRow("relative log file")
        << "current" << QString() << QStringList{"--log-file", "run.log"} << "zh_CN"
        << QStringLiteral("当前文件夹的路径中有不是 UTF-8 文本的字节，无法按原样使用: ");
    QTest::addRow("home") << "home"
                          << "HOME" << QStringList() << "en"
                          << QStringLiteral("The path in HOME holds bytes that are not UTF-8 "
                                            "text and cannot be used as it is: ");
    QTest::addRow("configuration folder")
        << "home"
        << "XDG_CONFIG_HOME" << QStringList() << "zh_CN"
        << QStringLiteral("XDG_CONFIG_HOME 的路径中有不是 UTF-8 文本的字节，无法按原样使用: ");
}

// The program holds paths as text: below a folder whose path is not, what it writes would land
// in a new folder named with U+FFFD. It says so and writes nothing.
void TestNamesNotText::folderWhosePathIsNoTextIsRefused()
{
    QFETCH(QString, where);
    QFETCH(QString, variable);
    QFETCH(QStringList, options);
    QFETCH(QString, language);
    QFETCH(QString, said);
    RawTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray folder = QFile::encodeName(work.path()) + "/w\xe9";
    QVERIFY(RawNameFiles::makeFolder(folder));
    QVERIFY(RawNameFiles::makeLink("w\xe9", QFile::encodeName(work.filePath("link"))));
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeList(list, kFirstParts));
    QStringList convert{QStringLiteral("convert"),    QStringLiteral("batch"),
                        QStringLiteral("-i"),         list,
                        QStringLiteral("--language"), language};
    if (!options.contains(QStringLiteral("-o")))
        convert << QStringLiteral("-o") << work.filePath(QStringLiteral("out"));
    if (!options.contains(QStringLiteral("--cache-dir")))
        convert << QStringLiteral("--cache-dir") << m_cache;
    convert << options;

    // The shell enters the folder through the link and names it by its bytes: no path that
    // passes through text reaches it.
    ProgramRun run;
    run.program = QStringLiteral("/bin/sh");
    run.environment = consoleEnvironment(home());
    const QString script =
        where == QLatin1String("current")
            ? QStringLiteral("cd -P \"$1\" && shift && exec \"$@\"")
            : QStringLiteral("export %1=\"$(cd -P \"$1\" && pwd -P)\" && shift && exec \"$@\"")
                  .arg(variable);
    run.arguments = QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"),
                                work.filePath(QStringLiteral("link")), corvaneExecutable()} +
                    convert;
    run.workingDirectory = work.path();
    const ChildRun ran = runProgram(run);
    QCOMPARE(ran.exitCode, 1);
    const QString text = QString::fromUtf8(ran.standardError);
    QVERIFY2(text.contains(said + QFile::decodeName(QFile::encodeName(work.path())) +
                           QStringLiteral("/w\\xe9")),
             qPrintable(text));
    // Nothing written: no folder named with U+FFFD beside it, nothing in it or in the output.
    QCOMPARE(RawNameFiles::names(QFile::encodeName(work.path())),
             (QList<QByteArray>{"link", "parts.txt", "w\xe9"}));
    QVERIFY(RawNameFiles::names(folder).isEmpty());
}

CORVANE_TEST_GUILESS_MAIN(TestNamesNotText)

#include "tst_NamesNotText.moc"
