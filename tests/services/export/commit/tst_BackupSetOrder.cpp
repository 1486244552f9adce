#include "services/export/commit/BackupSetOrder.h"

#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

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
    void setsAreNumberedInTheOrderTheyAreMade();
    void lostCounterGoesOnFromTheSets();
    void runsNumberingAtOnceGetDistinctNumbers();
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
    QCOMPARE(BackupSetOrder::setsToPrune(parseSets(sets, now), now), pruned);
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
        QCOMPARE(BackupSetOrder::numberNewSet(root.path(), set), qint64(sets.size()));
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
        const qint64 number = BackupSetOrder::numberNewSet(root.path(), set);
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
            numbers[i] = BackupSetOrder::numberNewSet(root.path(), set);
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
