#include "services/export/commit/BackupSetOrder.h"

#include "services/export/commit/CommitLock.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr qint64 kHourMs = 3600 * 1000;

// "<name>@<hours from now>[#<number>]:<target>,<target>"; no targets: none known.
QList<BackupSetOrder::Set> parseSets(const QStringList &lines, const QDateTime &now)
{
    QList<BackupSetOrder::Set> sets;
    for (const QString &line : lines) {
        BackupSetOrder::Set set;
        const QString head = line.section(QLatin1Char(':'), 0, 0);
        const QString targets = line.section(QLatin1Char(':'), 1);
        set.path = head.section(QLatin1Char('@'), 0, 0);
        const QString when = head.section(QLatin1Char('@'), 1);
        set.madeAt = now.addSecs(qint64(when.section(QLatin1Char('#'), 0, 0).toDouble() * 3600));
        set.number = when.section(QLatin1Char('#'), 1).toLongLong();
        if (!targets.isEmpty())
            set.targets = targets.split(QLatin1Char(','));
        sets.append(set);
    }
    return sets;
}

// A machine whose boot "B" has run 80 hours; the start's wall clock is right.
BackupSetOrder::Clock clockAt(const QDateTime &now)
{
    return {now, {QStringLiteral("B"), 80 * kHourMs}, {}};
}

// "<name>#<number>~<boot>@<hours it had run>:<target>,<target>", made when the wall clock said
// `madeAt`.
QList<BackupSetOrder::Set> parseRunningSets(const QStringList &lines, const QDateTime &madeAt)
{
    QList<BackupSetOrder::Set> sets;
    for (const QString &line : lines) {
        BackupSetOrder::Set set;
        const QString head = line.section(QLatin1Char(':'), 0, 0);
        set.path = head.section(QLatin1Char('#'), 0, 0);
        const QString rest = head.section(QLatin1Char('#'), 1);
        set.number = rest.section(QLatin1Char('~'), 0, 0).toLongLong();
        const QString made = rest.section(QLatin1Char('~'), 1);
        if (!made.isEmpty()) {
            set.made.boot = made.section(QLatin1Char('@'), 0, 0);
            set.made.ms = qint64(made.section(QLatin1Char('@'), 1).toDouble() * kHourMs);
        }
        set.madeAt = madeAt;
        set.targets = line.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
        sets.append(set);
    }
    return sets;
}

// "<boot>@<hours>".
BackupSetOrder::Uptime uptimeOf(const QString &text)
{
    return {text.section(QLatin1Char('@'), 0, 0),
            qint64(text.section(QLatin1Char('@'), 1).toDouble() * kHourMs)};
}

} // namespace

// Which backup sets a start prunes: by the order in which they were made, whatever the clocks
// of the runs that made them said, never the newest of a target, and none that a notice
// promised for three days before three newer sets of its target exist.
class TestBackupSetOrder : public QObject
{
    Q_OBJECT

private slots:
    void pruning_data();
    void pruning();
    void pruningByRunningTime_data();
    void pruningByRunningTime();
    void bootsAreRecordedAsTheyAreSeen();
    void recordsOfTheRunningClockAreReadWithCare_data();
    void recordsOfTheRunningClockAreReadWithCare();
    void setsAreNumberedInTheOrderTheyAreMade();
    void lostCounterGoesOnFromTheSets();
    void runsNumberingAtOnceGetDistinctNumbers();
    void stopEndsTheWaitForAHeldCounter();
};

void TestBackupSetOrder::pruning_data()
{
    QTest::addColumn<QStringList>("sets");   // see parseSets; in no particular order
    QTest::addColumn<QStringList>("pruned"); // newest first

    const int day = 24;
    QTest::addRow("three newest of a library within three days stay")
        << QStringList{"a@-5#1:L", "b@-4#2:L", "c@-3#3:L", "d@-2#4:L", "e@-1#5:L"}
        << QStringList{"b", "a"};
    QTest::addRow("old sets go, the newest of a library stays")
        << QStringList{"a@-100#1:L", "b@-99#2:L", "c@-98#3:L"} << QStringList{"b", "a"};
    QTest::addRow("the newest of each library stays, however old")
        << QStringList{"a@-200#1:L", "b@-100#2:M", "c@-99#3:L,M"} << QStringList{"b", "a"};
    // The last run's clock was a day behind: by time it is the oldest of four.
    QTest::addRow("last set made with the clock a day behind")
        << QStringList{"a@-3#1:L", "b@-2#2:L", "c@-1#3:L", "d@-25#4:L"} << QStringList{"a"};
    // Four runs with the clock 30 days ahead, then one with the clock right again.
    QTest::addRow("four sets 30 days ahead, then the clock right again")
        << QStringList{QStringLiteral("a@%1#1:L").arg(30 * day),
                       QStringLiteral("b@%1#2:L").arg(30 * day + 1),
                       QStringLiteral("c@%1#3:L").arg(30 * day + 2),
                       QStringLiteral("d@%1#4:L").arg(30 * day + 3), "e@-1#5:L"}
        << QStringList{"b", "a"};
    // Made with the clock four days behind and followed by a set made now: not yet three days
    // old, whatever its name says.
    QTest::addRow("set made with the clock four days behind, a newer one after it")
        << QStringList{QStringLiteral("a@%1#1:L").arg(-4 * day - 1), "b@-1#2:L"} << QStringList{};
    QTest::addRow("every set older than three days but the newest")
        << QStringList{QStringLiteral("a@%1#1:L").arg(-6 * day),
                       QStringLiteral("b@%1#2:L").arg(-5 * day),
                       QStringLiteral("c@%1#3:L").arg(-4 * day)}
        << QStringList{"b", "a"};
    // Many small commits of other targets keep a library's backup (one per model file).
    QTest::addRow("library among model files")
        << QStringList{"lib@-5#1:L", "m0@-4#2:m0", "m1@-3#3:m1", "m2@-2#4:m2", "m3@-1#5:m3"}
        << QStringList{};
    // Sets of an earlier version have no number: they are older than every numbered one.
    QTest::addRow("unnumbered sets count as older")
        << QStringList{"old1@-1:L", "old2@-2:L", "new1@-48#1:L", "new2@-47#2:L", "new3@-46#3:L"}
        << QStringList{"old1", "old2"};
    QTest::addRow("unnumbered sets ordered by their time")
        << QStringList{"a@-5:L", "b@-4:L", "c@-3:L", "d@-2:L"} << QStringList{"a"};
    // A set whose manifest is lost keeps no known target: it goes by age alone.
    QTest::addRow("set of no known target, young")
        << QStringList{"x@-2#1", "a@-1#2:L"} << QStringList{};
    QTest::addRow("set of no known target, old")
        << QStringList{QStringLiteral("x@%1#1").arg(-4 * day),
                       QStringLiteral("a@%1#2:L").arg(-4 * day)}
        << QStringList{"x"};
}

void TestBackupSetOrder::pruning()
{
    QFETCH(QStringList, sets);
    QFETCH(QStringList, pruned);
    const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    QCOMPARE(BackupSetOrder::setsToPrune(parseSets(sets, now), clockAt(now)), pruned);
}

void TestBackupSetOrder::pruningByRunningTime_data()
{
    QTest::addColumn<QStringList>("sets");   // see parseRunningSets; in no particular order
    QTest::addColumn<int>("clockDays");      // how far the start's wall clock is ahead (days)
    QTest::addColumn<QString>("now");        // this boot, now: "<boot>@<hours>"
    QTest::addColumn<QStringList>("boots");  // the boots recorded, as "now" is written
    QTest::addColumn<QStringList>("pruned"); // newest first

    const QStringList minutesApart{"a#1~B@10:L", "b#2~B@10.02:L", "c#3~B@10.04:L"};
    // The sets a start prunes with its wall clock 10 days ahead, or behind, were made minutes
    // before it in this boot: none is pruned early, whatever that clock reads.
    QTest::addRow("sets made minutes before, the start's clock 10 days ahead")
        << minutesApart << 10 << "B@10.1" << QStringList{"B@10.04"} << QStringList{};
    QTest::addRow("sets made minutes before, the start's clock 10 days behind")
        << minutesApart << -10 << "B@10.1" << QStringList{"B@10.04"} << QStringList{};
    // Three days of running since a set was made, in this boot: it goes (the newest stays).
    QTest::addRow("three days of running in this boot")
        << QStringList{"a#1~B@1:L", "b#2~B@70:L", "c#3~B@74:L"} << 0 << "B@74"
        << QStringList{"B@74"} << QStringList{"a"};
    QTest::addRow("a little less than three days of running")
        << QStringList{"a#1~B@2.5:L", "b#2~B@70:L", "c#3~B@74:L"} << 0 << "B@74"
        << QStringList{"B@74"} << QStringList{};
    // Across boots, what the starts saw of each boot counts: of the set's own boot after it,
    // of every boot after, and of this one.
    QTest::addRow("made before two reboots, three days of running seen since")
        << QStringList{"a#1~A@5:L", "b#2~C@1:L", "c#3~D@0.5:L"} << 0 << "D@24"
        << QStringList{"A@30", "C@25", "D@1"} << QStringList{"a"};
    // The days the machine was off are not seen: the set stays, though the wall clock says
    // ten days passed.
    QTest::addRow("made before two reboots, two days of running seen since")
        << QStringList{"a#1~A@5:L", "b#2~C@1:L", "c#3~D@0.5:L"} << 10 << "D@10"
        << QStringList{"A@30", "C@15", "D@1"} << QStringList{};
    // A boot that no start recorded (the record was lost): only this boot's running counts.
    QTest::addRow("made in a boot not recorded, this boot young")
        << QStringList{"a#1~X@5:L", "b#2~D@0.5:L"} << 30 << "D@71" << QStringList{"D@1"}
        << QStringList{};
    QTest::addRow("made in a boot not recorded, this boot three days old")
        << QStringList{"a#1~X@5:L", "b#2~D@0.5:L"} << 0 << "D@73" << QStringList{"D@1"}
        << QStringList{"a"};
    // A set made later on the running clock than the start reads it (a time namespace that
    // moved the clock) is no age at all.
    QTest::addRow("made later than now on the running clock")
        << QStringList{"a#1~B@90:L", "b#2~B@91:L"} << 10 << "B@50" << QStringList{"B@91"}
        << QStringList{};
    // A set is at least as old as any set made after it: an earlier version's set before a
    // set whose three days of running are seen goes with it, though the wall clock is behind.
    QTest::addRow("an earlier version's set before a set three days old")
        << QStringList{"old#1:L", "b#2~A@5:L", "c#3~C@1:L"} << -10 << "C@80"
        << QStringList{"A@6", "C@1"} << QStringList{"b", "old"};
    // The newest backup of a library stays, however long ago it was made.
    QTest::addRow("the newest of a library stays")
        << QStringList{"a#1~A@0:L", "b#2~C@0:M"} << 0 << "C@1000" << QStringList{"A@500"}
        << QStringList{};
    // More than three newer sets of each library: they go at once.
    QTest::addRow("three newer sets, made minutes apart")
        << QStringList{"a#1~B@10:L", "b#2~B@10.01:L", "c#3~B@10.02:L", "d#4~B@10.03:L"} << 10
        << "B@10.1" << QStringList{"B@10.03"} << QStringList{"a"};
}

// How old a set is, is told by the machine's running clock, never by a wall clock: the clock
// of the start that prunes (ahead or behind) cannot prune a set early, nor can the one that
// made it, and days the machine was off only keep sets longer.
void TestBackupSetOrder::pruningByRunningTime()
{
    QFETCH(QStringList, sets);
    QFETCH(int, clockDays);
    QFETCH(QString, now);
    QFETCH(QStringList, boots);
    QFETCH(QStringList, pruned);
    const QDateTime wall = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    BackupSetOrder::Clock clock{wall.addDays(clockDays), uptimeOf(now), {}};
    for (const QString &boot : boots)
        clock.boots.append(uptimeOf(boot));
    // The sets' names say they were made minutes before the true time.
    QCOMPARE(BackupSetOrder::setsToPrune(parseRunningSets(sets, wall.addSecs(-300)), clock),
             pruned);
}

// A commit that numbers a set records when it was made on the running clock, and the backup
// root records the boots its commits and starts saw, each with the longest it was seen running.
void TestBackupSetOrder::bootsAreRecordedAsTheyAreSeen()
{
    QTemporaryDir root;
    const BackupSetOrder::Uptime before = BackupSetOrder::uptimeNow();
    QVERIFY(before.isKnown());
    QVERIFY(writeBytes(root.filePath(".boots"), "earlier-boot 5000\n"));
    const QString set = root.filePath("s1");
    QVERIFY(QDir().mkpath(set));
    BackupSetOrder::Uptime made;
    QCOMPARE(BackupSetOrder::numberNewSet(root.path(), set, &made, RunStop::make()), qint64(1));
    QCOMPARE(made.boot, before.boot);
    QVERIFY(made.ms >= before.ms);
    BackupSetOrder::Clock clock = BackupSetOrder::clockOf(root.path());
    QCOMPARE(clock.boots, (QList<BackupSetOrder::Uptime>{{"earlier-boot", 5000}, made}));
    QVERIFY(clock.uptime.ms >= made.ms);

    // A start sees the boot run longer; the earlier boot keeps its place and its time.
    QTest::qWait(20);
    const BackupSetOrder::Clock start = BackupSetOrder::witness(root.path(), RunStop::make());
    QCOMPARE(start.boots.size(), 2);
    QCOMPARE(start.boots.first(), (BackupSetOrder::Uptime{"earlier-boot", 5000}));
    QVERIFY(start.boots.last().ms > made.ms);
    QCOMPARE(BackupSetOrder::clockOf(root.path()).boots, start.boots);
    QVERIFY(BackupSetOrder::runningSince(made, start) >= 0);
    QVERIFY(BackupSetOrder::runningSince(made, start) <= start.uptime.ms - made.ms);
}

void TestBackupSetOrder::recordsOfTheRunningClockAreReadWithCare_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("boot"); // empty: read as not known
    QTest::addColumn<qint64>("ms");
    QTest::addRow("a boot id and a time") << "0b0e4d0a-8f5c-4a3e-9f1e-2b8c1d6e7f80 1234"
                                          << "0b0e4d0a-8f5c-4a3e-9f1e-2b8c1d6e7f80" << qint64(1234);
    QTest::addRow("nothing") << ""
                             << "" << qint64(0);
    QTest::addRow("no time") << "abc"
                             << "" << qint64(0);
    QTest::addRow("a time that is none") << "abc 12x"
                                         << "" << qint64(0);
    QTest::addRow("a negative time") << "abc -5"
                                     << "" << qint64(0);
    QTest::addRow("a boot id with a slash") << "../x 5"
                                            << "" << qint64(0);
    QTest::addRow("a boot id beyond ASCII") << QString::fromUtf8("\xc3\xbc 5") << "" << qint64(0);
}

// A record of the running clock (in a manifest, the summary or the root's list of boots) that
// is not one reads as not known: the set is then aged as an earlier version's was.
void TestBackupSetOrder::recordsOfTheRunningClockAreReadWithCare()
{
    QFETCH(QString, text);
    QFETCH(QString, boot);
    QFETCH(qint64, ms);
    const BackupSetOrder::Uptime read = BackupSetOrder::uptimeFromText(text);
    QCOMPARE(read.boot, boot);
    QCOMPARE(read.ms, ms);
    if (read.isKnown())
        QCOMPARE(BackupSetOrder::toText(read), text);
}

// Another run holds the counter: a stopped run gives up its wait at once (not after the counter's
// ten seconds), says what it left, and its set stays unnumbered; the clock of a stopped start
// records nothing.
void TestBackupSetOrder::stopEndsTheWaitForAHeldCounter()
{
    QTemporaryDir root;
    const QString set = root.filePath(QStringLiteral("20260601T120000000Z_a"));
    QVERIFY(QDir().mkpath(set));
    CommitLock other(root.filePath(QStringLiteral(".sequence.lock")));
    QVERIFY(other.tryLock());

    const RunStop stop = RunStop::make();
    QStringList said;
    // Stopped once the wait is said.
    stop.setReporter([&said, &stop](const QString &line) {
        said << line;
        stop.requestStop();
    });
    const qint64 number = BackupSetOrder::numberNewSet(root.path(), set, nullptr, stop);
    QCOMPARE(number, qint64(0));
    QCOMPARE(BackupSetOrder::numberOf(set), qint64(0));
    QCOMPARE(said.size(), 2);
    QVERIFY2(said.at(0).startsWith(QStringLiteral("Waiting for the conversion that holds the "
                                                  "counter of the backup sets in")),
             qPrintable(said.at(0)));
    QVERIFY2(said.at(1).contains(QStringLiteral("this commit's backup set was left unnumbered")),
             qPrintable(said.at(1)));

    // A start already stopped: asks once, records nothing.
    said.clear();
    const BackupSetOrder::Clock clock = BackupSetOrder::witness(root.path(), stop);
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral(".boots"))));
    QVERIFY(clock.boots.isEmpty());
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.at(0).contains(QStringLiteral("this start's running time was not recorded")),
             qPrintable(said.at(0)));

    other.unlock();
    QCOMPARE(BackupSetOrder::numberNewSet(root.path(), set, nullptr, stop), qint64(1));
}

void TestBackupSetOrder::setsAreNumberedInTheOrderTheyAreMade()
{
    QTemporaryDir root;
    QStringList sets;
    for (const char *name :
         {"20260601T120000000Z_b", "20260601T110000000Z_a", "20260601T130000000Z_c"}) {
        const QString set = root.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(set));
        sets << set;
        QCOMPARE(BackupSetOrder::numberNewSet(root.path(), set, nullptr, RunStop::make()),
                 qint64(sets.size()));
    }
    for (int i = 0; i < sets.size(); ++i)
        QCOMPARE(BackupSetOrder::numberOf(sets.at(i)), qint64(i + 1));
    QCOMPARE(BackupSetOrder::numberOf(root.filePath("missing")), qint64(0));
}

void TestBackupSetOrder::lostCounterGoesOnFromTheSets()
{
    QTemporaryDir root;
    const QString first = root.filePath("s1");
    QVERIFY(QDir().mkpath(first));
    QVERIFY(writeBytes(first + QStringLiteral("/.number"), "41\n"));
    // The counter file is gone, or holds no number.
    for (const QByteArray &counter : {QByteArray(), QByteArray("garbage")}) {
        if (!counter.isNull())
            QVERIFY(writeBytes(root.filePath(".sequence"), counter));
        const QString set = root.filePath(QStringLiteral("s%1").arg(counter.size() + 2));
        QVERIFY(QDir().mkpath(set));
        const qint64 number =
            BackupSetOrder::numberNewSet(root.path(), set, nullptr, RunStop::make());
        QVERIFY2(number > 41, qPrintable(QString::number(number)));
        QVERIFY(QFile::remove(root.filePath(".sequence")));
    }
}

void TestBackupSetOrder::runsNumberingAtOnceGetDistinctNumbers()
{
    QTemporaryDir root;
    constexpr int kSets = 40;
    std::vector<std::thread> runs;
    QList<qint64> numbers(kSets);
    for (int i = 0; i < kSets; ++i) {
        const QString set = root.filePath(QString::number(i));
        QVERIFY(QDir().mkpath(set));
        runs.emplace_back([&numbers, i, set, &root] {
            numbers[i] = BackupSetOrder::numberNewSet(root.path(), set, nullptr, RunStop::make());
        });
    }
    for (std::thread &run : runs)
        run.join();
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < kSets; ++i)
        QCOMPARE(numbers.at(i), qint64(i + 1));
}

CORVANE_TEST_GUILESS_MAIN(TestBackupSetOrder)

#include "tst_BackupSetOrder.moc"
