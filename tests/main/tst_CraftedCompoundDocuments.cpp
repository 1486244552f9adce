#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/CraftedCompoundDocument.h"
#include "support/InterruptedRunFixture.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

// A compound document no tool makes, standing where a conversion puts its Altium footprint
// library: storages nested thousands deep, each holding a stream, or hundreds of streams
// sharing one chain, thousands deep. The real program reads what a library file holds before
// it replaces it, and again at the next start after a kill; that reading costs at most a fixed
// amount per byte of the file, so the conversion into the folder, and the start after the kill
// (`corvane --version` alone, then a conversion), end as they do with a real library, within a
// bound of memory, and the user's file is never lost. Each run is given a generous time and
// fails the test when it has not ended.

namespace {

const QString kFootprints = QStringLiteral("M.PcbLib");

// 1 MB of storages nested 8,000 deep, each name 31 characters of three bytes, a stream at the
// bottom: a walk that keeps every ancestor's path holds gigabytes.
QByteArray deepDocument()
{
    return nestedCompoundDocument(8000, QString(31, QChar(0x4E2D)), "LINE\n", 1);
}

// 2,000 storages deep, the 380 deepest holding a stream each of 64 KiB of two-byte lines, all
// sharing one chain (370 KB): every stream's path is some 60 KB long, and a reading that takes
// it again for each line, or hands out every stream's path uncounted, does not end.
QByteArray sharedChainDocument()
{
    QByteArray lines;
    for (int i = 0; i < 32768; ++i)
        lines += "x\n";
    return nestedCompoundDocument(2000, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE"), lines,
                                  380);
}

// Far more than a run of a few parts takes on a busy two-core machine: a run that reads a
// crafted document at the cost of its square does not end in it, and fails the test.
constexpr int kRunTimeoutMs = 180000;

// What the largest process the test has started and waited for held in memory at its peak, in
// MiB: the kernel keeps it for the children a process has reaped, whenever they peaked.
qint64 peakOfChildrenMiB()
{
    struct rusage usage = {};
    if (::getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return -1;
    return qint64(usage.ru_maxrss) / 1024; // KiB on Linux
}

// The bound of a conversion's peak: some 100 MiB for the conversions of a few parts, and room
// for a busy machine. Under AddressSanitizer (the program started with the sanitizer's runtime)
// each freed block waits in its quarantine of 256 MiB, and its shadow memory counts besides.
// Reading these documents at the cost of their square took gigabytes.
qint64 peakBoundMiB()
{
    return qEnvironmentVariableIsEmpty("CORVANE_TEST_OWN_PRELOAD") ? 400 : 1000;
}

// Where below `roots` a file holds `bytes`; empty when none does.
QString whereKept(const QByteArray &bytes, const QStringList &roots)
{
    for (const QString &root : roots) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).size() == bytes.size() && readBytes(path) == bytes)
                return path;
        }
    }
    return {};
}

} // namespace

class TestCraftedCompoundDocuments : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void conversionIntoAFolderWithACraftedLibrary_data();
    void conversionIntoAFolderWithACraftedLibrary();
    void startAfterAKillMeetsACraftedLibrary_data();
    void startAfterAKillMeetsACraftedLibrary();

private:
    // An Altium conversion of `parts` into the library "M" of `output`, in the home of the row.
    ChildRun convert(const QString &work, const QString &name, const QStringList &parts,
                     const QString &output, const QString &home) const;
    // `corvane` with `arguments`, in the console environment of `home`, ended after
    // kRunTimeoutMs at most.
    static ChildRun run(const QStringList &arguments, const QString &home);
};

void TestCraftedCompoundDocuments::initTestCase()
{
    prepareCache();
}

ChildRun TestCraftedCompoundDocuments::run(const QStringList &arguments, const QString &home)
{
    ProgramRun program;
    program.program = corvaneExecutable();
    program.arguments = arguments;
    program.environment = consoleEnvironment(home);
    program.timeoutMs = kRunTimeoutMs;
    return runProgram(program);
}

ChildRun TestCraftedCompoundDocuments::convert(const QString &work, const QString &name,
                                               const QStringList &parts, const QString &output,
                                               const QString &home) const
{
    return run(conversion(work, name, parts, output)
                   << QStringLiteral("--target-format") << QStringLiteral("altium"),
               home);
}

void TestCraftedCompoundDocuments::conversionIntoAFolderWithACraftedLibrary_data()
{
    QTest::addColumn<QByteArray>("crafted");
    QTest::addRow("8,000 deep") << deepDocument();
    QTest::addRow("380 streams sharing one chain, 2,000 deep") << sharedChainDocument();
}

// The conversion reads the library it replaces, to tell later what the run changed.
void TestCraftedCompoundDocuments::conversionIntoAFolderWithACraftedLibrary()
{
    QFETCH(QByteArray, crafted);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString output = work.filePath(QStringLiteral("lib"));
    QVERIFY(!crafted.isEmpty());
    QVERIFY(writeBytes(output + QLatin1Char('/') + kFootprints, crafted));

    const ChildRun conversion =
        convert(work.path(), QStringLiteral("parts"), kFirstParts + kSecondParts, output, home());
    QVERIFY2(conversion.finished, "the conversion did not end");
    QVERIFY2(conversion.exitCode == 0, conversion.standardError.constData());
    const qint64 peak = peakOfChildrenMiB();
    qInfo("the largest run peaked at %lld MiB", peak);
    QVERIFY2(peak >= 0 && peak < peakBoundMiB(),
             qPrintable(QStringLiteral("a run peaked at %1 MiB").arg(peak)));
    // The run's library is in place; what stood there is kept with what it replaced.
    QVERIFY(readBytes(output + QLatin1Char('/') + kFootprints) != crafted);
    QVERIFY2(!whereKept(crafted, {output, home()}).isEmpty(), "the crafted library is gone");
}

void TestCraftedCompoundDocuments::startAfterAKillMeetsACraftedLibrary_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<QByteArray>("crafted");
    // After the first file of the run was put in place, and after every one.
    QTest::addRow("promoted:1, 8,000 deep") << QStringLiteral("promoted:1") << deepDocument();
    QTest::addRow("before-final-manifest, 8,000 deep")
        << QStringLiteral("before-final-manifest") << deepDocument();
    QTest::addRow("promoted:1, 380 streams sharing one chain")
        << QStringLiteral("promoted:1") << sharedChainDocument();
    QTest::addRow("before-final-manifest, 380 streams sharing one chain")
        << QStringLiteral("before-final-manifest") << sharedChainDocument();
}

// A run killed inside its commit, after it had put its files in place; then, where it had put
// its footprint library, the user's file is a crafted document. Every start reads it to tell
// whether it is the run's: `corvane --version` ends, a conversion into the folder ends, within
// the bound of memory, and the user's file is kept.
void TestCraftedCompoundDocuments::startAfterAKillMeetsACraftedLibrary()
{
    QFETCH(QString, point);
    QFETCH(QByteArray, crafted);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString output = work.filePath(QStringLiteral("lib"));
    // A home of the row's own: its starts finish its run alone.
    const QString home = work.filePath(QStringLiteral("home"));
    QVERIFY(writeBytes(home + QStringLiteral("/.config/Corvane/Corvane/config.json"), "{}"));
    const ChildRun first = convert(work.path(), QStringLiteral("first"), kFirstParts, output, home);
    QVERIFY2(first.finished && first.exitCode == 0, first.standardError.constData());

    QProcess killed;
    startPausedCorvane(killed, consoleEnvironment(home),
                       conversion(work.path(), QStringLiteral("second"), kSecondParts, output)
                           << QStringLiteral("--target-format") << QStringLiteral("altium"),
                       point, work.filePath(QStringLiteral("paused")));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(::kill(pid_t(killed.processId()), SIGKILL), 0);
    QVERIFY(killed.waitForFinished(60000));

    QVERIFY(!crafted.isEmpty());
    const QString footprints = output + QLatin1Char('/') + kFootprints;
    QFile::remove(footprints);
    QVERIFY(writeBytes(footprints, crafted));

    const ChildRun start = run(kEnglishVersionStart, home);
    QVERIFY2(start.finished, "the start did not end");
    QVERIFY2(start.exitCode == 0, start.standardError.constData());
    // The user's file wins over the run's: it stays where the user put it.
    QVERIFY2(readBytes(footprints) == crafted, start.standardError.constData());

    const ChildRun again =
        convert(work.path(), QStringLiteral("again"), kSecondParts, output, home);
    QVERIFY2(again.finished, "the conversion after the start did not end");
    QVERIFY2(again.exitCode == 0, again.standardError.constData());
    QVERIFY2(!whereKept(crafted, {output, home}).isEmpty(), "the user's library is gone");
    const qint64 peak = peakOfChildrenMiB();
    qInfo("the largest run peaked at %lld MiB", peak);
    QVERIFY2(peak >= 0 && peak < peakBoundMiB(),
             qPrintable(QStringLiteral("a run peaked at %1 MiB").arg(peak)));
}

CORVANE_TEST_GUILESS_MAIN(TestCraftedCompoundDocuments)

#include "tst_CraftedCompoundDocuments.moc"
