#include "cli/CommandLineParser.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentService.h"
#include "services/export/ParallelExportService.h"

#include "support/CachedParts.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/FixtureComponents.h"
#include "support/HorizonTestSupport.h"
#include "support/KicadLibraryLoad.h"
#include "support/LibrePcbLibraryChecker.h"
#include "support/PadsReader.h"
#include "support/PcbRndDecalReader.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr int kOrcad = 8;

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The options of a console conversion with the default switches into `target`.
ExportOptions consoleOptions(int target, const QString &output)
{
    ExportOptions options;
    options.outputPath = output;
    options.libName = QStringLiteral("Corvane");
    options.targetFormat = target;
    options.exportSymbol = true;
    options.exportFootprint = target != kOrcad; // OrCAD libraries hold symbols only
    options.overwriteExistingFiles = true;
    options.exportSymbolDescription = true;
    options.exportFootprintDescription = true;
    return options;
}

// Everything below `path` that is a file, counted.
int fileCount(const QString &path)
{
    if (QFileInfo(path).isFile())
        return QFileInfo(path).size() > 0 ? 1 : 0;
    int count = 0;
    for (QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++count;
    return count;
}

// The footprint links of the symbols (KiCad), part types (PADS) or components (P-CAD) of the
// library "Corvane" in `output` that name a footprint, decal or pattern the library does not
// hold: empty when every link is there. `read` is set to the number of links read.
QStringList danglingLinks(const QString &target, const QString &output, int *read)
{
    const QDir folder(output);
    QStringList links;
    QSet<QString> held;
    const auto matches = [](const QString &pattern, const QString &text) {
        QStringList found;
        const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
        for (auto it = expression.globalMatch(text); it.hasNext();)
            found << it.next().captured(1);
        return found;
    };
    if (target == QLatin1String("kicad")) {
        links = matches(QStringLiteral("\\(property\\s+\"Footprint\"\\s+\"Corvane:([^\"]*)\""),
                        QString::fromUtf8(readFile(folder.filePath("Corvane.kicad_sym"))));
        for (const QString &file :
             QDir(folder.filePath("Corvane.pretty")).entryList({"*.kicad_mod"}, QDir::Files))
            held.insert(QFileInfo(file).completeBaseName());
    } else if (target == QLatin1String("pads")) {
        for (const QString &file : folder.entryList({"*.p"}, QDir::Files)) {
            QList<PadsPartType> types;
            QString error;
            if (!readPadsPartTypes(QString::fromUtf8(readFile(folder.filePath(file))), types,
                                   &error))
                return {file + QStringLiteral(": ") + error};
            for (const PadsPartType &type : std::as_const(types))
                links << type.pcbDecal;
        }
        const QDir decals(folder.filePath("Corvane_PADS"));
        for (const QString &file : decals.entryList({"*.d"}, QDir::Files)) {
            PadsDecal decal;
            QString error;
            if (!readPadsDecal(QString::fromUtf8(readFile(decals.filePath(file))), decal, &error))
                return {file + QStringLiteral(": ") + error};
            held.insert(decal.name);
        }
    } else if (target == QLatin1String("pcad")) {
        links = matches(QStringLiteral("\\(patternName \"([^\"]*)\"\\)"),
                        QString::fromUtf8(readFile(folder.filePath("Corvane_PCAD_SCH.lia"))));
        const QStringList patterns =
            matches(QStringLiteral("^\\s*\\(patternDef \"([^\"]*)\""),
                    QString::fromUtf8(readFile(folder.filePath("Corvane.lia"))));
        held = QSet<QString>(patterns.cbegin(), patterns.cend());
    }
    *read = int(links.size());
    QStringList dangling;
    for (const QString &link : std::as_const(links)) {
        if (!held.contains(link))
            dangling << link;
    }
    return dangling;
}

// The names of the decals (PADS) or patterns (P-CAD) of the library "Corvane" in `output`;
// empty when there is none. A decal that the strict reader refuses is named with its error.
QSet<QString> footprintNames(const QString &target, const QString &output)
{
    QSet<QString> names;
    const QDir folder(output);
    if (target == QLatin1String("pads")) {
        const QDir decals(folder.filePath("Corvane_PADS"));
        for (const QString &file : decals.entryList({"*.d"}, QDir::Files)) {
            PadsDecal decal;
            QString error;
            names.insert(
                readPadsDecal(QString::fromUtf8(readFile(decals.filePath(file))), decal, &error)
                    ? decal.name
                    : file + QStringLiteral(": ") + error);
        }
    } else {
        static const QRegularExpression pattern(QStringLiteral("^\\s*\\(patternDef \"([^\"]*)\""),
                                                QRegularExpression::MultilineOption);
        const QString text = QString::fromUtf8(readFile(folder.filePath("Corvane.lia")));
        for (auto it = pattern.globalMatch(text); it.hasNext();)
            names.insert(it.next().captured(1));
    }
    return names;
}

// The footprints kicad-cli reads from a library of another tool (`fp upgrade`), or -1 when it
// fails (its output in `log`).
int kicadReadFootprints(const QString &library, const QString &pretty, QString *log)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(kicadEnvironment());
    process.start(kicadCli(), {"fp", "upgrade", library, "-o", pretty});
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *log = QString::fromLocal8Bit(process.readAll());
        return -1;
    }
    return int(QDir(pretty).entryList({QStringLiteral("*.kicad_mod")}, QDir::Files).size());
}

} // namespace

// One batch of every saved answer through the real `corvane` executable into each target:
// a part a writer cannot express fails alone, with one reason of its own, and the library holds
// every other part, exactly those that a run of the part alone accepts.
class TestEveryTargetBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void batchWritesWhatSinglePartsAccept_data();
    void batchWritesWhatSinglePartsAccept();
    void aPartFailsAlikeInABatchAndAlone_data();
    void aPartFailsAlikeInABatchAndAlone();

private:
    // The parts a run of each part alone accepts into `target`, through the export service.
    QSet<QString> acceptedOneByOne(int target);
    QString home() const { return m_root.filePath(QStringLiteral("home")); }

    ServiceTestEnvironment m_env;
    QTemporaryDir m_root;
    QStringList m_parts;
};

void TestEveryTargetBatch::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    // Horizon pools are refreshed by the interpreter that has Horizon's module, here and in
    // the children.
    qputenv("CORVANE_HORIZON_PYTHON", horizonPython().toLocal8Bit());
    QString error;
    QVERIFY2(m_env.start(&error), qPrintable(error));
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
    // Every saved answer that parses, cached as a finished fetch leaves it: no run below makes
    // a request.
    for (const QString &answer : componentAnswers()) {
        const QString part = QFileInfo(answer).completeBaseName();
        if (cacheSavedPart(part, part, false))
            m_parts << part;
    }
    ComponentCacheService::instance()->waitForPendingSaves();
    QVERIFY(m_parts.size() >= 2);
    const QString configDir = home() + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeText(configDir + QStringLiteral("/config.json"), "{}"));
}

void TestEveryTargetBatch::cleanupTestCase()
{
    m_env.endTest();
}

QSet<QString> TestEveryTargetBatch::acceptedOneByOne(int target)
{
    QSet<QString> accepted;
    ComponentService components;
    for (const QString &part : std::as_const(m_parts)) {
        QTemporaryDir output;
        ParallelExportService service;
        service.setComponentService(&components);
        service.setOptions(consoleOptions(target, output.path()));
        QList<QPair<int, int>> preloads;
        QList<QPair<int, int>> completions;
        int failures = 0;
        connect(&service, &ParallelExportService::preloadCompleted, this,
                [&preloads](int ok, int bad) { preloads << qMakePair(ok, bad); });
        connect(&service, &ParallelExportService::completed, this,
                [&completions](int ok, int bad) { completions << qMakePair(ok, bad); });
        connect(&service, &ParallelExportService::failed, this, [&failures] { ++failures; });
        service.startPreload({part});
        if (!QTest::qWaitFor([&] { return !preloads.isEmpty(); }, 120000) ||
            preloads.first() != qMakePair(1, 0))
            continue;
        service.startExport();
        if (!QTest::qWaitFor([&] { return !completions.isEmpty() || failures > 0; }, 180000))
            continue;
        if (failures == 0 && completions.first() == qMakePair(1, 0))
            accepted.insert(part);
    }
    return accepted;
}

void TestEveryTargetBatch::batchWritesWhatSinglePartsAccept_data()
{
    QTest::addColumn<int>("target");
    const QStringList names = CommandLineParser::targetFormatNames();
    for (int i = 0; i < names.size(); ++i)
        QTest::addRow("%s", qPrintable(names.at(i))) << i;
}

void TestEveryTargetBatch::batchWritesWhatSinglePartsAccept()
{
    QFETCH(int, target);
    const QString name = CommandLineParser::targetFormatNames().at(target);
    if (name == QLatin1String("kicad"))
        CORVANE_REQUIRE_KICAD();
    QString why;
    if (name == QLatin1String("horizon") && !horizonModuleAvailable(&why)) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(why + " (scripts/setup-debian.sh installs it)"));
        QSKIP(qPrintable(why));
    }

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, m_parts.join(QLatin1Char('\n')).toUtf8() + '\n'));
    const QString output = work.filePath(QStringLiteral("libs"));
    const ChildRun run =
        runCorvane({"convert", "batch", "-i", list, "-o", output, "--cache-dir",
                    ComponentCacheService::instance()->cacheDirectory(), "--target-format", name},
                   home());
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    const QString console =
        QString::fromUtf8(run.standardOutput) + QString::fromUtf8(run.standardError);

    // The parts the batch wrote: all but the ones it names as failed, and it says so in its
    // exit code and its counts.
    const QMap<QString, QString> failed = failedLines(console);
    QSet<QString> written(m_parts.cbegin(), m_parts.cend());
    for (auto it = failed.cbegin(); it != failed.cend(); ++it)
        written.remove(it.key());
    QCOMPARE(run.exitCode, failed.isEmpty() ? 0 : 1);
    QVERIFY2(
        console.contains(
            QStringLiteral("转换完成: 成功 %1, 失败 %2").arg(written.size()).arg(failed.size())),
        qPrintable(console.right(3000)));
    QVERIFY2(!written.isEmpty(), qPrintable(console.right(3000)));
    qInfo("%s: batch of %lld parts: %lld written, %lld failed", qPrintable(name),
          static_cast<long long>(m_parts.size()), static_cast<long long>(written.size()),
          static_cast<long long>(failed.size()));

    // Each failure line holds its part's own reasons, each once, and no note that is not a
    // failure.
    for (auto it = failed.cbegin(); it != failed.cend(); ++it) {
        const QString &line = it.value();
        QVERIFY2(!line.isEmpty() && line.size() < 600, qPrintable(it.key() + ": " + line));
        QVERIFY2(!line.contains(QStringLiteral("不包含三维模型关联")), qPrintable(line));
        const QStringList reasons = line.split(QStringLiteral("; "));
        QCOMPARE(QSet<QString>(reasons.cbegin(), reasons.cend()).size(), reasons.size());
        QVERIFY2(reasons.size() <= 2, qPrintable(line)); // one per library stage at most
        for (const QString &reason : reasons)
            QVERIFY2(reason != QStringLiteral("Symbol: Failed to export symbol library"),
                     qPrintable(line));
    }

    // The library is there and holds what the one-part runs accept.
    const QStringList entries = QDir(output).entryList({QStringLiteral("Corvane*")},
                                                       QDir::AllEntries | QDir::NoDotAndDotDot);
    int files = 0;
    for (const QString &entry : entries)
        files += fileCount(QDir(output).filePath(entry));
    QVERIFY2(files > 0, qPrintable(entries.join(", ") + "\n" + console.right(3000)));
    QCOMPARE(written, acceptedOneByOne(target));

    // No symbol names a footprint the library lacks: a part whose footprint failed is not
    // written at all.
    if (name == QLatin1String("kicad") || name == QLatin1String("pads") ||
        name == QLatin1String("pcad")) {
        int links = 0;
        const QStringList dangling = danglingLinks(name, output, &links);
        QVERIFY2(dangling.isEmpty(), qPrintable(dangling.join(", ")));
        QVERIFY2(links > 0, "no footprint link read");
    }

    // Read back with the real readers where they are cheap.
    if (name == QLatin1String("kicad")) {
        QString log;
        QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("Corvane"), &log) >= written.size(),
                 qPrintable(log));
    } else if ((name == QLatin1String("altium") || name == QLatin1String("eagle")) &&
               !kicadCli().isEmpty()) {
        // Every written part's footprint, once per name at least and at most once per part.
        QSet<QString> footprintNames;
        for (const QString &part : std::as_const(written)) {
            const QSharedPointer<ComponentData> saved = savedComponent(part);
            if (saved && saved->footprintData)
                footprintNames.insert(saved->footprintData->info.name.toCaseFolded());
        }
        const QString library = QDir(output).filePath(
            name == QLatin1String("altium") ? "Corvane.PcbLib" : "Corvane.lbr");
        QString log;
        const int read = kicadReadFootprints(library, work.filePath("read.pretty"), &log);
        QVERIFY2(read >= footprintNames.size() && read <= written.size(), qPrintable(log));
    } else if (name == QLatin1String("pads")) {
        const QDir decals(QDir(output).filePath("Corvane_PADS"));
        const QStringList files = decals.entryList({QStringLiteral("*.d")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        QHash<QString, qsizetype> terminals;
        for (const QString &file : files) {
            QFile decal(decals.filePath(file));
            QVERIFY(decal.open(QIODevice::ReadOnly));
            PadsDecal read;
            QString error;
            QVERIFY2(readPadsDecal(QString::fromUtf8(decal.readAll()), read, &error),
                     qPrintable(file + ": " + error));
            terminals.insert(read.name, read.terminals.size());
        }
        // pcb-rnd's PADS reader loads every decal with a pad for each terminal.
        CORVANE_REQUIRE_PCB_RND();
        PcbRndDecalReader reader;
        QVERIFY2(reader.read(decals.path(), work.filePath(QStringLiteral("pcb-rnd"))),
                 qPrintable(reader.error()));
        QCOMPARE(reader.decals().size(), terminals.size());
        for (auto it = terminals.cbegin(); it != terminals.cend(); ++it)
            QCOMPARE(reader.decals().value(it.key()).size(), it.value());
    } else if (name == QLatin1String("librepcb")) {
        for (const QString &entry : entries) {
            if (QFileInfo(QDir(output).filePath(entry)).isDir()) {
                const QStringList faults = checkLibrePcbLibrary(QDir(output).filePath(entry));
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
            }
        }
    }
}

void TestEveryTargetBatch::aPartFailsAlikeInABatchAndAlone_data()
{
    // The targets whose symbol writer refuses real parts whose footprint it takes.
    QTest::addColumn<QString>("target");
    QTest::addRow("pads") << "pads";
    QTest::addRow("pcad") << "pcad";
}

// A part that fails in a batch fails alone with the same line, and leaves nothing of it in
// either library: the batch's decals or patterns are exactly those the one-part runs write.
void TestEveryTargetBatch::aPartFailsAlikeInABatchAndAlone()
{
    QFETCH(QString, target);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString cache = ComponentCacheService::instance()->cacheDirectory();
    const QString list = work.filePath(QStringLiteral("parts.txt"));
    QVERIFY(writeText(list, m_parts.join(QLatin1Char('\n')).toUtf8() + '\n'));
    const QString output = work.filePath(QStringLiteral("batch"));
    const ChildRun batch = runCorvane({"convert", "batch", "-i", list, "-o", output, "--cache-dir",
                                       cache, "--target-format", target},
                                      home());
    QVERIFY(batch.finished);
    const QMap<QString, QString> failed =
        failedLines(QString::fromUtf8(batch.standardOutput + batch.standardError));
    QVERIFY2(!failed.isEmpty(), "no part fails: the table shows nothing");
    qInfo("%s: %lld of %lld parts fail in the batch", qPrintable(target),
          static_cast<long long>(failed.size()), static_cast<long long>(m_parts.size()));

    QSet<QString> alone;
    QStringList wrong;
    for (const QString &part : std::as_const(m_parts)) {
        const QString folder = work.filePath(QStringLiteral("alone-") + part);
        const ChildRun run = runCorvane({"convert", "component", "-c", part, "-o", folder,
                                         "--cache-dir", cache, "--target-format", target},
                                        home());
        QVERIFY(run.finished);
        const QString console = QString::fromUtf8(run.standardOutput + run.standardError);
        const QString line = failedLines(console).value(part);
        if (line != failed.value(part))
            wrong << QStringLiteral("%1: in the batch \"%2\", alone \"%3\"")
                         .arg(part, failed.value(part), line);
        const QSet<QString> written = footprintNames(target, folder);
        if (!line.isEmpty() && !written.isEmpty())
            wrong << QStringLiteral("%1 failed alone but wrote %2")
                         .arg(part, QStringList(written.cbegin(), written.cend()).join(", "));
        alone.unite(written);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    const QSet<QString> inBatch = footprintNames(target, output);
    QVERIFY(!inBatch.isEmpty());
    QCOMPARE(inBatch, alone);
}

CORVANE_TEST_GUILESS_MAIN(TestEveryTargetBatch)
#include "tst_EveryTargetBatch.moc"
