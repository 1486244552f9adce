#include "services/export/KiCadLibraryTableManager.h"

#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/ExportTestSupport.h"
#include "support/InterruptedRunFixture.h"
#include "support/KicadLibraryLoad.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

const QStringList kTables{QStringLiteral("sym-lib-table"), QStringLiteral("fp-lib-table")};

// A table of the user's own, with one row.
QByteArray usersTable(const QString &table)
{
    const QString kind = table.section(QLatin1Char('-'), 0, 0);
    return QStringLiteral("(%1_lib_table\n  (version 7)\n  (lib (name \"Mine\")(type \"KiCad\")"
                          "(uri \"${KIPRJMOD}/Mine\")(options \"\")(descr \"\"))\n)\n")
        .arg(kind)
        .toUtf8();
}

// The line that asks the user to add the library `library` to the linked table `path` by hand.
QString linkByHandLine(const QString &path, const QString &library, const QString &language)
{
    const QString shown = QDir::toNativeSeparators(path);
    return language == QLatin1String("en")
               ? QStringLiteral("The library table %1 was left unchanged: it is a link. Add the "
                                "library \"%2\" to it by hand.")
                     .arg(shown, library)
               : QStringLiteral("未修改库表 %1：它是一个链接。请手动将库“%2”添加到该表中。")
                     .arg(shown, library);
}

// The footprints the symbols of the KiCad library `library` in `output` name that its
// ".pretty" lacks; a symbol library that names none counts as one.
QStringList danglingFootprints(const QString &output, const QString &library)
{
    static const QRegularExpression named(
        QStringLiteral("\\(property\\s+\"Footprint\"\\s+\"([^\":]+):([^\"]+)\""));
    const QString symbols =
        QString::fromUtf8(readBytes(output + QLatin1Char('/') + library + ".kicad_sym"));
    QStringList missing;
    int links = 0;
    for (auto it = named.globalMatch(symbols); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ++links;
        if (!QFileInfo::exists(output + QLatin1Char('/') + match.captured(1) + ".pretty/" +
                               match.captured(2) + ".kicad_mod"))
            missing << match.captured(2);
    }
    if (links == 0)
        missing << library + QStringLiteral(".kicad_sym names no footprint");
    return missing;
}

// The lines of `said` that the log writes ("[WARN] ...") or that carry a class name.
QStringList logLines(const QString &said)
{
    QStringList lines;
    for (const QString &line : said.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) || line.contains(QStringLiteral("Recovery:")) ||
            line.contains(QStringLiteral("Refusing")))
            lines << line;
    }
    return lines;
}

} // namespace

// What a start says of a conversion killed in its commit, and what it leaves, where the start
// cannot do all of it: a KiCad project whose library tables the user made links, a conversion
// that is the next start and meets the same table, a killed PADS or Altium commit that another
// account's conversion finished and replaced. Each notice says only what is true, once, in the
// run's language; what can go in goes in, and KiCad reads it.
class TestKilledRunNoticesIntegration : public QObject, public InterruptedRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linkedTablesAfterTheKill_data();
    void linkedTablesAfterTheKill();
    void refusedCommitStaysUntilAStartCanFinishIt_data();
    void refusedCommitStaysUntilAStartCanFinishIt();
    void quietConversionSaysEachByHandLineOnce_data();
    void quietConversionSaysEachByHandLineOnce();
    void finishReplacedSinceIsNotSaidToHoldTheRunsContent_data();
    void finishReplacedSinceIsNotSaidToHoldTheRunsContent();
    void noticeNamesWhereTheLibraryBeforeTheRunIsKept_data();
    void noticeNamesWhereTheLibraryBeforeTheRunIsKept();

private:
    // A KiCad project "proj" in `work` with the user's own tables, its libraries going into
    // "libs"; run A of the first parts into it killed at `point` with `home`. The tables are
    // then made links to files beside them, as the user does: `heldRow` tells, by table,
    // whether the table held A's row then.
    void killIntoProjectThenLinkTables(const QString &work, const QString &home,
                                       const QString &point, QMap<QString, bool> *heldRow);
};

void TestKilledRunNoticesIntegration::initTestCase()
{
    prepareCache();
}

void TestKilledRunNoticesIntegration::killIntoProjectThenLinkTables(const QString &work,
                                                                    const QString &home,
                                                                    const QString &point,
                                                                    QMap<QString, bool> *heldRow)
{
    const QString project = work + QStringLiteral("/proj");
    QVERIFY(writeBytes(project + QStringLiteral("/proj.kicad_pro"),
                       kicadProjectFile(QStringLiteral("proj"))));
    for (const QString &table : kTables)
        QVERIFY(writeBytes(project + QLatin1Char('/') + table, usersTable(table)));
    QVERIFY(makeHome(home));
    killRunAt(work,
              projectConversion(work, QStringLiteral("A"), kFirstParts,
                                project + QStringLiteral("/libs"), false),
              point, consoleEnvironment(home), false);
    if (QTest::currentTestFailed())
        return;
    for (const QString &table : kTables) {
        const QString path = project + QLatin1Char('/') + table;
        heldRow->insert(table, readBytes(path).contains("(name \"A\")"));
        QVERIFY(QFile::rename(path, path + QStringLiteral(".real")));
        QVERIFY(QFile::link(table + QStringLiteral(".real"), path));
    }
}

void TestKilledRunNoticesIntegration::linkedTablesAfterTheKill_data()
{
    QTest::addColumn<QString>("point"); // where run A is killed
    QTest::addColumn<QString>("language");
    QTest::addRow("before anything moved, en") << "manifest-written"
                                               << "en";
    QTest::addRow("before anything moved, zh_CN") << "manifest-written"
                                                  << "zh_CN";
    QTest::addRow("after the first table's swap, en") << "exchanged:1"
                                                      << "en";
    QTest::addRow("after the first table's swap, zh_CN") << "exchanged:1"
                                                         << "zh_CN";
    QTest::addRow("after the second table's swap, en") << "exchanged:2"
                                                       << "en";
    QTest::addRow("before its last record, en") << "before-final-manifest"
                                                << "en";
}

// Run A into a folder of a KiCad project is killed in its commit; the user then makes the
// project's tables links to files beside them. The next start puts A's libraries in (KiCad
// reads them, every footprint a symbol names is there), never writes through or over a link,
// and says, once and in the start's language, which library to add by hand to each table that
// lacks A's row; it does not say that nothing of the conversion was changed, and no log line
// reaches the user. Nothing of the commit is left, and the next start says nothing. With the
// rows added by hand, KiCad finds A through the linked tables.
void TestKilledRunNoticesIntegration::linkedTablesAfterTheKill()
{
    QFETCH(QString, point);
    QFETCH(QString, language);
    CORVANE_REQUIRE_KICAD();
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("proj"));
    const QString output = project + QStringLiteral("/libs");
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QMap<QString, bool> heldRow;
    killIntoProjectThenLinkTables(work.path(), ownHome, point, &heldRow);
    if (QTest::currentTestFailed())
        return;
    QMap<QString, QByteArray> linked; // what each link leads to, before the start
    for (const QString &table : kTables)
        linked.insert(table, readBytes(project + QLatin1Char('/') + table + ".real"));

    const ChildRun start =
        runCorvane({QStringLiteral("--version"), QStringLiteral("--language"), language}, ownHome);
    QCOMPARE(start.exitCode, 0);
    const QString said = QString::fromUtf8(start.standardOutput + start.standardError);
    const bool english = language == QLatin1String("en");
    const QString interrupted = english ? QStringLiteral("A conversion into %1 was interrupted")
                                        : QStringLiteral("转换到 %1 的过程曾被中断");
    QVERIFY2(said.contains(interrupted.arg(QDir::toNativeSeparators(output))), qPrintable(said));
    for (const QString &untrue :
         {QStringLiteral("nothing of it was changed"), QStringLiteral("其中任何内容都没有被更改"),
          QStringLiteral("could not be finished"), QStringLiteral("无法完成")})
        QVERIFY2(!said.contains(untrue), qPrintable(said));
    QVERIFY2(logLines(said).isEmpty(), qPrintable(said));
    for (const QString &table : kTables) {
        const QString path = project + QLatin1Char('/') + table;
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(readBytes(path + ".real"), linked.value(table));
        QCOMPARE(said.count(linkByHandLine(path, QStringLiteral("A"), language)),
                 heldRow.value(table) ? 0 : 1);
    }
    const QString symbols = QString::fromUtf8(readBytes(output + QStringLiteral("/A.kicad_sym")));
    for (const QString &part : kFirstParts)
        QVERIFY2(symbols.contains(QStringLiteral("\"%1\"").arg(part)), qPrintable(part));
    QCOMPARE(danglingFootprints(output, QStringLiteral("A")), QStringList());
    QString log;
    QVERIFY2(kicadLibrarySvgCount(output, QStringLiteral("A"), &log) > 0, qPrintable(log));
    // Nothing of the commit waits: no staging, no journal.
    const QStringList left = QDir(output + QStringLiteral("/.tmp"))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(left.filter(QStringLiteral("corvane-run-")).isEmpty(), qPrintable(left.join(' ')));
    for (const QString &folder : left)
        QVERIFY(!QFileInfo::exists(output + "/.tmp/" + folder + "/journal.json"));

    const ChildRun next =
        runCorvane({QStringLiteral("--version"), QStringLiteral("--language"), language}, ownHome);
    QVERIFY2(!QString::fromUtf8(next.standardError)
                  .contains(interrupted.arg(QString()).section(QLatin1Char(' '), 0, 2)),
             next.standardError.constData());
    QVERIFY2(!next.standardError.contains("by hand") && !next.standardError.contains("手动"),
             next.standardError.constData());

    // The user adds the rows the start asked for: KiCad finds A through the linked tables.
    for (const QString &table : kTables) {
        if (heldRow.value(table))
            continue;
        const QString real = project + QLatin1Char('/') + table + ".real";
        QByteArray bytes = readBytes(real);
        const QString library = table == kTables.first() ? QStringLiteral("libs/A.kicad_sym")
                                                         : QStringLiteral("libs/A.pretty");
        const QString row = KiCadLibraryTableManager::buildLibraryRow(
            QStringLiteral("A"), QStringLiteral("${KIPRJMOD}/") + library, QStringLiteral("A"));
        bytes.insert(bytes.lastIndexOf(')'), row.toUtf8() + '\n');
        QVERIFY(writeBytes(real, bytes));
    }
    checkLinkedByTables(project, output, {QStringLiteral("A")});
}

void TestKilledRunNoticesIntegration::refusedCommitStaysUntilAStartCanFinishIt_data()
{
    QTest::addColumn<QString>("language");
    QTest::addRow("en") << "en";
    QTest::addRow("zh_CN") << "zh_CN";
}

// Run A into a folder of a KiCad project is killed before anything of its commit moved, and its
// journal beside the output is changed by hand to name a path outside the folder. The next
// start refuses it without writing that path, says so once in its language (that nothing of it
// was changed, which is true, and where its record is), with no log line; neither a later start
// nor a conversion of another library into the folder removes the record or what A staged. Once
// the journal is put back, a start finishes A: KiCad finds A and B through the tables.
void TestKilledRunNoticesIntegration::refusedCommitStaysUntilAStartCanFinishIt()
{
    QFETCH(QString, language);
    CORVANE_REQUIRE_KICAD();
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("proj"));
    const QString output = project + QStringLiteral("/libs");
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QVERIFY(writeBytes(project + QStringLiteral("/proj.kicad_pro"),
                       kicadProjectFile(QStringLiteral("proj"))));
    QVERIFY(makeHome(ownHome));
    killRunAt(work.path(),
              projectConversion(work.path(), QStringLiteral("A"), kFirstParts, output, false),
              QStringLiteral("manifest-written"), consoleEnvironment(ownHome), false);
    if (QTest::currentTestFailed())
        return;
    const QStringList beside = QDir(output + QStringLiteral("/.tmp"))
                                   .entryList({QStringLiteral("corvane-backup-*")},
                                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(beside.size(), 1);
    const QString journal = output + "/.tmp/" + beside.first() + "/journal.json";
    const QByteArray recorded = readBytes(journal);
    QJsonObject changed = QJsonDocument::fromJson(recorded).object();
    QJsonArray entries = changed.value(QStringLiteral("entries")).toArray();
    const QString outside = work.filePath(QStringLiteral("elsewhere/A.kicad_sym"));
    QStringList staged;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries.at(i).toObject();
        staged << entry.value(QStringLiteral("tempPath")).toString();
        if (entry.value(QStringLiteral("finalPath")).toString().endsWith("/A.kicad_sym")) {
            entry.insert(QStringLiteral("finalPath"), outside);
            entries[i] = entry;
        }
    }
    changed.insert(QStringLiteral("entries"), entries);
    QVERIFY(writeBytes(journal, QJsonDocument(changed).toJson()));
    QVERIFY(QDir().mkpath(QFileInfo(outside).path()));

    const QStringList ownStart{QStringLiteral("--version"), QStringLiteral("--language"), language};
    const ChildRun start = runCorvane(ownStart, ownHome);
    QCOMPARE(start.exitCode, 0);
    const QString said = QString::fromUtf8(start.standardOutput + start.standardError);
    const bool english = language == QLatin1String("en");
    const QString refused =
        english ? QStringLiteral("A conversion into %1 was interrupted and could not be finished")
                : QStringLiteral("转换到 %1 的过程曾被中断，且无法完成");
    QCOMPARE(said.count(refused.arg(QDir::toNativeSeparators(output))), 1);
    QVERIFY2(said.contains(english ? QStringLiteral("nothing of it was changed")
                                   : QStringLiteral("其中任何内容都没有被更改")),
             qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(journal)), qPrintable(said));
    QVERIFY2(logLines(said).isEmpty(), qPrintable(said));
    QVERIFY(!QFileInfo::exists(outside));
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/A.kicad_sym")));

    // Kept: said no more, and left to a later start.
    const ChildRun again = runCorvane(ownStart, ownHome);
    QVERIFY2(again.standardError.trimmed().isEmpty(), again.standardError.constData());
    const ChildRun convertB = runCorvane(
        projectConversion(work.path(), QStringLiteral("B"), kSecondParts, output, false), ownHome);
    QVERIFY2(convertB.exitCode == 0, convertB.standardError.constData());
    QVERIFY2(!QString::fromUtf8(convertB.standardOutput + convertB.standardError)
                  .contains(QStringLiteral("could not be finished")),
             convertB.standardOutput.constData());
    QVERIFY(QFileInfo::exists(journal));
    for (const QString &path : std::as_const(staged))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    // The journal put back: the next start finishes A.
    QVERIFY(writeBytes(journal, recorded));
    const ChildRun finishing = runCorvane(ownStart, ownHome);
    QCOMPARE(finishing.exitCode, 0);
    QVERIFY2(finishing.standardError.contains(english ? "it was finished at this start"
                                                      : "已在本次启动时完成"),
             finishing.standardError.constData());
    QCOMPARE(danglingFootprints(output, QStringLiteral("A")), QStringList());
    checkLinkedByTables(project, output, {QStringLiteral("A"), QStringLiteral("B")});
}

void TestKilledRunNoticesIntegration::quietConversionSaysEachByHandLineOnce_data()
{
    QTest::addColumn<QString>("language");
    QTest::addRow("en") << "en";
    QTest::addRow("zh_CN") << "zh_CN";
}

// Run A is killed before anything of its commit moved, and the user makes the project's tables
// links. The next start is a quiet conversion of A again: the start finishes the killed commit
// and asks for A's rows by hand, and the conversion meets the same links. Each table's line is
// said once, on standard error, and A is whole.
void TestKilledRunNoticesIntegration::quietConversionSaysEachByHandLineOnce()
{
    QFETCH(QString, language);
    QTemporaryDir work;
    const QString project = work.filePath(QStringLiteral("proj"));
    const QString output = project + QStringLiteral("/libs");
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QMap<QString, bool> heldRow;
    killIntoProjectThenLinkTables(work.path(), ownHome, QStringLiteral("manifest-written"),
                                  &heldRow);
    if (QTest::currentTestFailed())
        return;
    QStringList again =
        projectConversion(work.path(), QStringLiteral("A"), kFirstParts, output, false);
    again[again.indexOf(QStringLiteral("--language")) + 1] = language;
    const ChildRun run = runCorvane(again << QStringLiteral("-q"), ownHome);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    QVERIFY2(run.standardOutput.isEmpty(), run.standardOutput.constData());
    const QString said = QString::fromUtf8(run.standardError);
    for (const QString &table : kTables) {
        const QString line =
            linkByHandLine(project + QLatin1Char('/') + table, QStringLiteral("A"), language);
        QVERIFY2(said.count(line) == 1, qPrintable(said));
    }
    QCOMPARE(danglingFootprints(output, QStringLiteral("A")), QStringList());
}

void TestKilledRunNoticesIntegration::finishReplacedSinceIsNotSaidToHoldTheRunsContent_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("moved"); // the folder moved before the other account's conversion
    QTest::addColumn<QString>("language");
    QTest::addRow("PADS, en") << "pads" << false << "en";
    QTest::addRow("PADS, moved folder, zh_CN") << "pads" << true << "zh_CN";
    QTest::addRow("Altium, en") << "altium" << false << "en";
    QTest::addRow("Altium, moved folder, en") << "altium" << true << "en";
}

// A PADS or Altium conversion is killed after its first swap; another account's conversion into
// the folder (or into the folder moved since) finishes the killed commit, says so, and then
// replaces the library with its own. The owner's next start tells what that conversion made of
// the commit: finished by another conversion, the files since replaced; never that they hold
// what the killed run wrote, nor that this start finished it. Said once.
void TestKilledRunNoticesIntegration::finishReplacedSinceIsNotSaidToHoldTheRunsContent()
{
    QFETCH(QString, target);
    QFETCH(bool, moved);
    QFETCH(QString, language);
    QTemporaryDir work;
    QString output = work.filePath(QStringLiteral("lib"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    const QString anotherHome = work.filePath(QStringLiteral("another-home"));
    QVERIFY(makeHome(ownHome));
    QVERIFY(makeHome(anotherHome));
    const QStringList format{QStringLiteral("--target-format"), target};
    const QStringList first =
        conversion(work.path(), QStringLiteral("first"), {kFirstParts.first()}, output, format);
    const ChildRun made = runCorvane(first, ownHome);
    QVERIFY2(made.exitCode == 0, made.standardError.constData());
    killRunAt(
        work.path(),
        conversion(work.path(), QStringLiteral("second"), {kSecondParts.first()}, output, format),
        QStringLiteral("exchanged:1"), consoleEnvironment(ownHome), false);
    if (QTest::currentTestFailed())
        return;
    if (moved) {
        const QString elsewhere = work.filePath(QStringLiteral("moved"));
        QVERIFY(QDir().rename(output, elsewhere));
        output = elsewhere;
    }
    const ChildRun other = runCorvane(
        conversion(work.path(), QStringLiteral("other"), {kFirstParts.first()}, output, format),
        anotherHome);
    QVERIFY2(other.exitCode == 0, other.standardError.constData());
    const QString otherSaid = QString::fromUtf8(other.standardOutput + other.standardError);
    const QString shown = QDir::toNativeSeparators(output);
    QVERIFY2(otherSaid.contains(QStringLiteral("A conversion into %1 was interrupted").arg(shown)),
             qPrintable(otherSaid));

    const QStringList ownStart{QStringLiteral("--version"), QStringLiteral("--language"), language};
    const ChildRun start = runCorvane(ownStart, ownHome);
    QCOMPARE(start.exitCode, 0);
    const QString said = QString::fromUtf8(start.standardError);
    const bool english = language == QLatin1String("en");
    const QString told =
        english ? QStringLiteral("A conversion into %1 was interrupted; it was "
                                 "finished by another conversion into the folder")
                : QStringLiteral("转换到 %1 的过程曾被中断，已由另一个转换到该文件夹的运行完成");
    QVERIFY2(said.count(told.arg(shown)) == 1, qPrintable(said));
    for (const QString &untrue :
         {QStringLiteral("now hold what it wrote"), QStringLiteral(") hold what it wrote"),
          QStringLiteral("现已是它写入的内容"), QStringLiteral("个路径） 是它写入的内容"),
          QStringLiteral("at this start"), QStringLiteral("本次启动")})
        QVERIFY2(!said.contains(untrue), qPrintable(said));
    QVERIFY2(said.contains(english ? QStringLiteral("have been replaced since")
                                   : QStringLiteral("此后已被替换")),
             qPrintable(said));
    const ChildRun after = runCorvane(ownStart, ownHome);
    QVERIFY2(after.standardError.trimmed().isEmpty(), after.standardError.constData());
}

void TestKilledRunNoticesIntegration::noticeNamesWhereTheLibraryBeforeTheRunIsKept_data()
{
    QTest::addColumn<QString>("point");    // where the second run is killed
    QTest::addColumn<QString>("next");     // "start", or "convert" into the folder again
    QTest::addColumn<QString>("language"); // of the next start or conversion
    for (const QString &point :
         {QStringLiteral("manifest-written"), QStringLiteral("promoted:1"),
          QStringLiteral("exchanged:1"), QStringLiteral("before-final-manifest")}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")})
            QTest::addRow("%s, start, %s", qPrintable(point), qPrintable(language))
                << point << "start" << language;
    }
    QTest::addRow("before-final-manifest, convert, en") << "before-final-manifest"
                                                        << "convert"
                                                        << "en";
}

// A second run into a KiCad library is killed at each step of its commit; the next start (or
// conversion into the folder) finishes it, whoever of the two put each file in place, and says
// in its language where the library before the run is kept, as the uninterrupted run would
// have: the place it names holds the symbol library as it was before the run.
void TestKilledRunNoticesIntegration::noticeNamesWhereTheLibraryBeforeTheRunIsKept()
{
    QFETCH(QString, point);
    QFETCH(QString, next);
    QFETCH(QString, language);
    QTemporaryDir work;
    const QString output = work.filePath(QStringLiteral("lib"));
    const QString ownHome = work.filePath(QStringLiteral("home"));
    QVERIFY(makeHome(ownHome));
    const ChildRun first =
        runCorvane(conversion(work.path(), QStringLiteral("first"), kFirstParts, output), ownHome);
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    const QByteArray before = readBytes(output + QStringLiteral("/M.kicad_sym"));
    QStringList second = conversion(work.path(), QStringLiteral("second"), kSecondParts, output);
    killRunAt(work.path(), second, point, consoleEnvironment(ownHome), false);
    if (QTest::currentTestFailed())
        return;

    second[second.indexOf(QStringLiteral("--language")) + 1] = language;
    const ChildRun run = runCorvane(
        next == QLatin1String("convert")
            ? second
            : QStringList{QStringLiteral("--version"), QStringLiteral("--language"), language},
        ownHome);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());
    const QString said = QString::fromUtf8(run.standardOutput + run.standardError);
    const bool english = language == QLatin1String("en");
    const QString interrupted = english ? QStringLiteral("A conversion into %1 was interrupted")
                                        : QStringLiteral("转换到 %1 的过程曾被中断");
    QVERIFY2(said.contains(interrupted.arg(QDir::toNativeSeparators(output))), qPrintable(said));
    qInfo("%s", qPrintable(said.trimmed()));
    const QString keptIn = english ? QStringLiteral("What they held before is kept for three "
                                                    "days in ")
                                   : QStringLiteral("它们之前的内容保留三天，位于 ");
    const qsizetype at = said.indexOf(keptIn);
    QVERIFY2(at >= 0, qPrintable(said));
    // The places named, up to the end of the sentence.
    QString named = said.mid(at + keptIn.size()).section(QLatin1Char('\n'), 0, 0);
    named = named.section(english ? QStringLiteral(". ") : QStringLiteral("。"), 0, 0);
    QStringList places = named.split(english ? QStringLiteral(", ") : QStringLiteral("、"));
    bool found = false;
    for (QString place : std::as_const(places)) {
        if (place.endsWith(QLatin1Char('.')))
            place.chop(1);
        QVERIFY2(QFileInfo::exists(place), qPrintable(place + QStringLiteral(" in: ") + said));
        found = found || readBytes(place) == before;
    }
    QVERIFY2(found, qPrintable(said));
    QVERIFY2(!said.contains(english ? QStringLiteral("is gone") : QStringLiteral("已不存在")),
             qPrintable(said));
    QCOMPARE(danglingFootprints(output, QStringLiteral("M")), QStringList());
}

CORVANE_TEST_GUILESS_MAIN(TestKilledRunNoticesIntegration)

#include "tst_KilledRunNoticesIntegration.moc"
