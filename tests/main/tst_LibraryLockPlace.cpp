#include "support/ConsoleProgram.h"
#include "support/HorizonTestSupport.h"
#include "support/SpecialFiles.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Corvane;
using namespace Corvane::Test;

// Whatever stands where the library's lock file goes and is no regular file (a symbolic link,
// dangling or not, which the lock never follows; a folder; a FIFO, a socket, a device) stops the
// real console program at once with exit code 1 and a message in the language of the run that
// names the path and what stands there: never as a conversion that holds the library, since
// none runs. The library, its project and what a link leads to are left as they were.
//
// Every target takes its lock through the one export service, so the rows spread the kinds over
// a few targets rather than repeating every kind for each of them.

namespace {

const QString kLockPart = QStringLiteral("C6186");
const QString kLockLibrary = QStringLiteral("M");

} // namespace

class TestLibraryLockPlace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void whatStandsInTheLockPlaceIsNamed_data();
    void whatStandsInTheLockPlaceIsNamed();

private:
    QTemporaryDir m_root;
    QString m_cache;
};

void TestLibraryLockPlace::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(
        makeCacheOfFixtureParts({kLockPart}, m_root.filePath(QStringLiteral("answers")), m_cache));
    qputenv("CORVANE_HORIZON_PYTHON", horizonPython().toLocal8Bit());
}

void TestLibraryLockPlace::whatStandsInTheLockPlaceIsNamed_data()
{
    QTest::addColumn<QString>("target");
    // "dangling link", "link to a file", "link to a folder", "link to a FIFO", "folder",
    // "full folder", "fifo", "socket" or "device"
    QTest::addColumn<QString>("standing");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("written"); // the library is written once before
    // What the message says right after the path.
    QTest::addColumn<QString>("said");

    const QString linkEn =
        QStringLiteral(" is a symbolic link, not a lock file: library \"M\" in ");
    const QString linkZh = QStringLiteral(" 是一个符号链接，不是锁文件：无法锁定库“M”（");
    const QString folderEn = QStringLiteral(" is a folder, not a lock file: library \"M\" in ");
    const QString folderZh = QStringLiteral(" 是一个文件夹，不是锁文件：无法锁定库“M”（");

    // The issue as it was met: a dangling link, taken for a running conversion.
    QTest::addRow("dangling link") << "kicad"
                                   << "dangling link"
                                   << "en" << true << linkEn;
    QTest::addRow("dangling link, Altium, zh_CN") << "altium"
                                                  << "dangling link"
                                                  << "zh_CN" << true << linkZh;
    // A link is named as a link whatever it leads to, and what it leads to stays.
    QTest::addRow("link to a file, Eagle") << "eagle"
                                           << "link to a file"
                                           << "en" << true << linkEn;
    QTest::addRow("link to a folder, LibrePCB, zh_CN") << "librepcb"
                                                       << "link to a folder"
                                                       << "zh_CN" << false << linkZh;
    QTest::addRow("link to a FIFO, CADSTAR") << "cadstar"
                                             << "link to a FIFO"
                                             << "en" << false << linkEn;
    QTest::addRow("folder, PADS") << "pads"
                                  << "folder"
                                  << "en" << false << folderEn;
    QTest::addRow("folder with a file, Horizon, zh_CN") << "horizon"
                                                        << "full folder"
                                                        << "zh_CN" << true << folderZh;
    QTest::addRow("FIFO, Xpedition, zh_CN")
        << "xpedition"
        << "fifo"
        << "zh_CN" << false
        << QStringLiteral(" 是一个 FIFO（命名管道），不是锁文件：无法锁定库“M”（");
    QTest::addRow("socket, OrCAD")
        << "orcad"
        << "socket"
        << "en" << false << QStringLiteral(" is a socket, not a lock file: library \"M\" in ");
    QTest::addRow("device, Allegro, zh_CN")
        << "allegro"
        << "device"
        << "zh_CN" << false << QStringLiteral(" 是一个设备文件，不是锁文件：无法锁定库“M”（");
    QTest::addRow("device, P-CAD")
        << "pcad"
        << "device"
        << "en" << false << QStringLiteral(" is a device file, not a lock file: library \"M\" in ");
}

void TestLibraryLockPlace::whatStandsInTheLockPlaceIsNamed()
{
    QFETCH(QString, target);
    QFETCH(QString, standing);
    QFETCH(QString, language);
    QFETCH(bool, written);
    QFETCH(QString, said);
    if (target == QLatin1String("horizon"))
        REQUIRE_HORIZON_MODULE();

    const QString work = m_root.filePath(QStringLiteral("row %1").arg(QTest::currentDataTag()));
    const QString project = work + QStringLiteral("/proj");
    const QString output = project + QStringLiteral("/libs");
    // What the links lead to, outside the project.
    const QString elsewhere = work + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(output));
    QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/folder")));
    QVERIFY(writeFile(project + QStringLiteral("/p.kicad_pro"), "{}\n"));
    QVERIFY(writeFile(elsewhere + QStringLiteral("/notes.txt"), "the user's own notes\n"));
    QVERIFY(::mkfifo(QFile::encodeName(elsewhere + QStringLiteral("/fifo")).constData(), 0600) ==
            0);

    ProgramRun run;
    run.program = corvaneExecutable();
    run.environment = consoleEnvironment(work + QStringLiteral("/home"));
    auto convert = [&](const QString &inLanguage) {
        run.arguments = {
            "convert",         "component",  "-c",          kLockPart, "-o",         output,
            "--lib-name",      kLockLibrary, "--cache-dir", m_cache,   "--language", inLanguage,
            "--target-format", target};
        return runProgram(run);
    };
    if (written) {
        const ChildRun first = convert(QStringLiteral("en"));
        QVERIFY2(first.finished && first.exitCode == 0, first.standardError.constData());
    }

    const QString lock = output + QStringLiteral("/.M.corvane-lock");
    const QByteArray name = QFile::encodeName(lock);
    if (standing == QLatin1String("dangling link"))
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/gone"), lock));
    else if (standing == QLatin1String("link to a file"))
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/notes.txt"), lock));
    else if (standing == QLatin1String("link to a folder"))
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/folder"), lock));
    else if (standing == QLatin1String("link to a FIFO"))
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/fifo"), lock));
    else if (standing == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(lock));
    else if (standing == QLatin1String("full folder"))
        QVERIFY(QDir().mkdir(lock) && writeFile(lock + QStringLiteral("/kept"), "kept\n"));
    else if (standing == QLatin1String("fifo"))
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    else if (standing == QLatin1String("socket"))
        QVERIFY2(makeSocket(lock), "no socket could be made there");
    else if (!makeDevice(lock))
        QSKIP("this account may not make a device here");
    const QMap<QString, QString> before = entriesBelow(project);
    const QMap<QString, QString> elsewhereBefore = entriesBelow(elsewhere);

    const ChildRun refused = convert(language);
    QVERIFY2(refused.finished, "the run did not end: it waits on what stands in the lock's place");
    QCOMPARE(refused.exitStatus, QProcess::NormalExit);
    const QString text = QString::fromUtf8(refused.standardError);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(text.contains(QDir::toNativeSeparators(lock) + said), qPrintable(text));
    const QString error =
        language == QLatin1String("en") ? QStringLiteral("Error: ") : QStringLiteral("错误: ");
    QVERIFY2(text.startsWith(error) || text.contains(QLatin1Char('\n') + error), qPrintable(text));
    // No conversion runs, and none is named.
    for (const char *running : {"being written by another conversion", "正在被另一个转换写入",
                                "Run again when it has finished", "请在它完成后重试"})
        QVERIFY2(!text.contains(QString::fromUtf8(running)), qPrintable(text));

    // Nothing of the user's is changed or removed: not the library, not what stands in the
    // lock's place, not what a link leads to.
    QCOMPARE(entriesBelow(project), before);
    QCOMPARE(entriesBelow(elsewhere), elsewhereBefore);
    QCOMPARE(readFile(elsewhere + QStringLiteral("/notes.txt")),
             QByteArray("the user's own notes\n"));
    struct stat status = {};
    QVERIFY(::lstat(name.constData(), &status) == 0);
    QVERIFY(!S_ISREG(status.st_mode));
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryLockPlace)
#include "tst_LibraryLockPlace.moc"
