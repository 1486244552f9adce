/*
 * Checks the in-memory side of the component cache and the rule that decides whether a late write
 * may still land. The memory tests put values of known size and compare the total cost in bytes,
 * so that replacement, eviction and the refusal of oversized values show up as plain sums. The
 * others drive a record of invalidated part numbers, alone and then together with the current
 * generation and the generation of a write. Each test builds its own objects, so none depends on
 * another having run.
 */
#include "services/cache/CacheInvalidation.h"
#include "services/cache/ComponentCacheMemory.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QTest>

using namespace Corvane;

namespace {

const qint64 kMiB = 1048576;

} // namespace

class TestComponentCacheMemory : public QObject
{
    Q_OBJECT

private slots:
    void replacesValueUnderSameKey();
    void oversizedValueDropsOlderEntry();
    void evictsOldestInsertionFirst();
    void metadataKeyIgnoresCase();
    void invalidation();
    void writeIsCurrent_data();
    void writeIsCurrent();
};

void TestComponentCacheMemory::replacesValueUnderSameKey()
{
    ComponentCacheMemory memory(50 * kMiB);
    QCOMPARE(memory.put("C1:metadata", QByteArray(100, 'a')), 100);
    // The old value's cost has to come off when its key is reused: 30 bytes replace 100, so the
    // total is 30 and not 130.
    QCOMPARE(memory.put("C1:metadata", QByteArray(30, 'b')), 30);
    QVERIFY(memory.contains("C1:metadata"));
    QCOMPARE(memory.totalCost(), 30);
    memory.clear();
    QCOMPARE(memory.totalCost(), 0);
    QVERIFY(!memory.contains("C1:metadata"));
}

void TestComponentCacheMemory::oversizedValueDropsOlderEntry()
{
    ComponentCacheMemory memory(50 * kMiB);
    memory.put("C2040:metadata", QByteArray(10, 'a'));
    memory.put("C1:metadata", QByteArray(20, 'b'));
    // 60 MiB cannot fit under the 50 MiB limit, so the value is not kept. The 10 bytes held before
    // under that key go as well, or a reader would still get outdated data; only the 20 bytes of
    // C1 remain.
    QCOMPARE(memory.put("C2040:metadata", QByteArray(60 * kMiB, 'x')), 20);
    QVERIFY(!memory.contains("C2040:metadata"));
    QVERIFY(memory.contains("C1:metadata"));
}

void TestComponentCacheMemory::evictsOldestInsertionFirst()
{
    ComponentCacheMemory memory(100);
    memory.put("a", QByteArray(40, 'a'));
    memory.put("b", QByteArray(40, 'b'));
    // A lookup does not count as use: "a" is still the oldest and goes first.
    QVERIFY(memory.contains("a"));
    // 40 + 40 + 40 = 120 exceeds the limit of 100; dropping "a" alone brings the total to 80.
    QCOMPARE(memory.put("c", QByteArray(40, 'c')), 80);
    QVERIFY(!memory.contains("a"));
    QVERIFY(memory.contains("b"));
    QVERIFY(memory.contains("c"));
}

void TestComponentCacheMemory::metadataKeyIgnoresCase()
{
    ComponentCacheMemory memory(50 * kMiB);
    const QJsonObject metadata{{"lcscId", "c2040"}, {"name", "RP2040"}};
    const qint64 total = memory.putMetadata("c2040", metadata);
    // The cost is the size of the compact JSON text alone; the key is not counted.
    QCOMPARE(total, QJsonDocument(metadata).toJson(QJsonDocument::Compact).size());
    QVERIFY(memory.contains("C2040:metadata"));
    QVERIFY(memory.containsMetadata("C2040"));
    QVERIFY(!memory.containsMetadata("C2041"));
}

void TestComponentCacheMemory::invalidation()
{
    CacheInvalidation record;
    QVERIFY(!record.isInvalidated("C2040"));
    record.invalidate("c2040");
    QVERIFY(record.isInvalidated("C2040"));
    QVERIFY(!record.isInvalidated("C2041"));
    record.revalidate("C2040");
    QVERIFY(!record.isInvalidated("c2040"));

    // C1 is invalidated by itself before the flag for all numbers is set, so that the lines below
    // can tell the two apart once the flag is lifted.
    record.invalidate("C1");
    record.invalidateAll();
    QVERIFY(record.isInvalidated("C2041"));
    record.revalidate("C2041"); // does not lift the flag for all numbers
    QVERIFY(record.isInvalidated("C2041"));
    record.clearInvalidateAll();
    QVERIFY(!record.isInvalidated("C2041"));
    QVERIFY(record.isInvalidated("C1")); // single numbers stay
    record.reset();
    QVERIFY(!record.isInvalidated("C1"));
}

void TestComponentCacheMemory::writeIsCurrent_data()
{
    QTest::addColumn<quint64>("current");
    QTest::addColumn<quint64>("write");
    QTest::addColumn<QString>("invalidated");
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("expected");
    QTest::addRow("current generation") << quint64(3) << quint64(3) << "" << false << true;
    QTest::addRow("older generation") << quint64(3) << quint64(2) << "" << false << false;
    QTest::addRow("newer generation") << quint64(3) << quint64(4) << "" << false << false;
    // A write of generation 0 skips both checks: it passes although its generation is not 3 and
    // both C2040 and all numbers are invalidated.
    QTest::addRow("unchecked") << quint64(3) << quint64(0) << "C2040" << true << true;
    QTest::addRow("part invalidated") << quint64(3) << quint64(3) << "c2040" << false << false;
    QTest::addRow("other part invalidated") << quint64(3) << quint64(3) << "C1" << false << true;
    QTest::addRow("all invalidated") << quint64(3) << quint64(3) << "" << true << false;
}

void TestComponentCacheMemory::writeIsCurrent()
{
    QFETCH(quint64, current);
    QFETCH(quint64, write);
    QFETCH(QString, invalidated);
    QFETCH(bool, all);
    QFETCH(bool, expected);
    CacheInvalidation record;
    if (!invalidated.isEmpty())
        record.invalidate(invalidated);
    if (all)
        record.invalidateAll();
    // The write is for C2040 in each row, so an invalidated "c2040" blocks it and an invalidated
    // "C1" does not.
    QCOMPARE(isCacheWriteCurrent(current, write, record, "C2040"), expected);
}

CORVANE_TEST_GUILESS_MAIN(TestComponentCacheMemory)
#include "tst_ComponentCacheMemory.moc"
