#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/InterruptedRunFixture.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/ZipTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The most resident memory a program run of this test may take: a library of a few parts
// takes tens of megabytes; a hash kept for each line of the crafted archive, over half a
// gigabyte. Under a sanitizer's runtime (its shadow memory and the freed blocks it holds back)
// the program takes more of everything.
qint64 mostResidentKiB()
{
    return qEnvironmentVariableIsEmpty("CORVANE_TEST_OWN_PRELOAD") ? 400 * 1024 : 1200 * 1024;
}

// Whether a file below `folder` holds `bytes`.
bool keptBelow(const QString &folder, const QByteArray &bytes)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).size() == bytes.size() && readBytes(path) == bytes)
            return true;
    }
    return false;
}

// The files below `folder` (not hidden), by their path below it.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readBytes(path));
    }
    return files;
}

// A library folder and a conversion into it that was killed (KilledXpeditionRun).
struct KilledXpeditionRun
{
    QString output;
    QString home;
    QStringList second; // the killed conversion's arguments
};

} // namespace

// A zip archive crafted of short lines (2 MB packing 120 MB of two-byte lines, within what an
// archive's size lets it inflate to), left by the user where a killed Xpedition conversion had
// put its footprint archive, or was about to: the next start and the next conversion into the
// folder read it at the cost of its size, keep it, and finish, each within a bound of memory
// and a bounded wait.
class TestCraftedZipArchives : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { prepareCache(); }
    void shortLinesWhereAKilledRunPutItsArchive_data();
    void shortLinesWhereAKilledRunPutItsArchive();
    void runsArchivePaddedWhereAKilledRunPutIt();

private:
    // Converts the first parts into an Xpedition library below `work`, then kills a conversion
    // of one more part into it at `point`.
    void killXpeditionRunAt(const QTemporaryDir &work, const QString &point,
                            KilledXpeditionRun *run);
};

void TestCraftedZipArchives::killXpeditionRunAt(const QTemporaryDir &work, const QString &point,
                                                KilledXpeditionRun *run)
{
    QVERIFY(work.isValid());
    run->output = work.filePath(QStringLiteral("lib"));
    run->home = work.filePath(QStringLiteral("home"));
    QVERIFY(writeBytes(run->home + QStringLiteral("/.config/Corvane/Corvane/config.json"), "{}"));
    const QStringList xpedition{QStringLiteral("--target-format"), QStringLiteral("xpedition")};
    QVERIFY(writeList(work.filePath(QStringLiteral("first.txt")), kFirstParts));
    QVERIFY(writeList(work.filePath(QStringLiteral("second.txt")), kSecondParts.mid(0, 1)));
    const ChildRun first = runCorvane(
        arguments(work.filePath(QStringLiteral("first.txt")), run->output) + xpedition, run->home);
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    run->second = arguments(work.filePath(QStringLiteral("second.txt")), run->output) + xpedition;
    killRunAt(work.path(), run->second, point, consoleEnvironment(run->home), false);
}

void TestCraftedZipArchives::shortLinesWhereAKilledRunPutItsArchive_data()
{
    QTest::addColumn<QString>("point");
    // Before the run's archive was put in place, and after.
    for (const char *point : {"manifest-written", "before-final-manifest"})
        QTest::addRow("%s", point) << QString::fromLatin1(point);
}

void TestCraftedZipArchives::shortLinesWhereAKilledRunPutItsArchive()
{
    QFETCH(QString, point);
    QTemporaryDir work;
    KilledXpeditionRun killed;
    killXpeditionRunAt(work, point, &killed);
    if (QTest::currentTestFailed())
        return;
    const QString &output = killed.output;
    const QString &home = killed.home;
    const QStringList &second = killed.second;

    const QString archive = output + QStringLiteral("/M_Footprints.zip");
    QVERIFY(QFile::remove(archive));
    QVERIFY(writeZipOfShortLines(archive, 2 << 20, qint64(120) << 20));
    const QByteArray users = readBytes(archive);
    QVERIFY(users.size() < (4 << 20));

    // The next start finishes the killed run's commit, and leaves the user's archive.
    const ChildRun start = runCorvane(kEnglishVersionStart, home);
    QVERIFY2(start.finished, "the start did not end");
    QVERIFY2(start.exitCode == 0, start.standardError.constData());
    QVERIFY2(readBytes(archive) == users, "the user's archive was not kept by the start");
    const qint64 afterStart = childrensPeakKiB();
    QVERIFY2(afterStart < mostResidentKiB(), qPrintable(QString::number(afterStart)));

    // A conversion into the folder replaces it, keeping it where it keeps what it replaces.
    const ChildRun again = runCorvane(second, home);
    QVERIFY2(again.finished, "the conversion did not end");
    QVERIFY2(again.exitCode == 0, again.standardError.constData());
    QVERIFY2(keptBelow(output, users) || keptBelow(home, users),
             "the user's archive was not kept by the conversion");
    const qint64 afterConversion = childrensPeakKiB();
    qInfo("peak of the program's runs so far: %lld KiB", afterConversion);
    QVERIFY2(afterConversion < mostResidentKiB(), qPrintable(QString::number(afterConversion)));
}

// The run's own archive, packed again by a tool that leaves bytes after each member's deflate
// stream (legal: `unzip -t` finds no fault), put back where the killed run had put it: the next
// start reads each member from its own bytes, takes the archive for the run's content as the
// user changed it, and keeps it; the rest of the run's library stays in place with it, none of
// it taken back.
void TestCraftedZipArchives::runsArchivePaddedWhereAKilledRunPutIt()
{
    QTemporaryDir work;
    KilledXpeditionRun killed;
    killXpeditionRunAt(work, QStringLiteral("before-final-manifest"), &killed);
    if (QTest::currentTestFailed())
        return;
    const QString &output = killed.output;
    const QString &home = killed.home;

    const QString archive = output + QStringLiteral("/M_Footprints.zip");
    QStringList names;
    QMap<QString, QByteArray> members;
    QString error;
    QVERIFY2(readZipWithPython(archive, names, members, &error), qPrintable(error));
    QVERIFY(names.size() > 1);
    QList<std::pair<QString, QByteArray>> repacked;
    for (const QString &name : std::as_const(names))
        repacked.append({name, members.value(name)});
    QVERIFY(QFile::remove(archive));
    QVERIFY(writePaddedZip(archive, repacked, 7));
    QString unzipped;
    const int unzip = unzipTest(archive, &unzipped);
    if (unzip >= 0)
        QVERIFY2(unzip == 0, qPrintable(unzipped));
    const QByteArray users = readBytes(archive);
    const QMap<QString, QByteArray> placed = filesBelow(output);

    const ChildRun start = runCorvane(kEnglishVersionStart, home);
    QVERIFY2(start.finished, "the start did not end");
    QVERIFY2(start.exitCode == 0, start.standardError.constData());
    const QString said = QString::fromUtf8(start.standardError);
    QVERIFY2(readBytes(archive) == users, "the user's archive was not kept by the start");
    QVERIFY2(said.contains(QStringLiteral("was interrupted; it was finished at this start")) &&
                 !said.contains(QStringLiteral("because they name what was not put in place")),
             qPrintable(said));
    QCOMPARE(filesBelow(output), placed);
}

CORVANE_TEST_GUILESS_MAIN(TestCraftedZipArchives)

#include "tst_CraftedZipArchives.moc"
