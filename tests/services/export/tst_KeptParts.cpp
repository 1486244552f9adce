#include "services/export/KeptParts.h"

#include <QStringList>
#include <QTest>
#include <QtConcurrent>

#include <atomic>
#include <numeric>

using namespace Corvane;

class TestKeptParts : public QObject
{
    Q_OBJECT

private slots:
    void keptWithinTheBudget();
    void keptFromSeveralThreads();
};

void TestKeptParts::keptWithinTheBudget()
{
    KeptParts<QStringList> kept(100);
    kept.keep(QStringLiteral("C1"), {QStringLiteral("a")}, 60);
    // Beyond what is left of the budget: read back again when asked for.
    kept.keep(QStringLiteral("C2"), {QStringLiteral("b")}, 50);
    kept.keep(QStringLiteral("C3"), {QStringLiteral("c")}, 40);
    // Read from no cached file: nothing to save.
    kept.keep(QStringLiteral("C4"), {QStringLiteral("d")}, 0);
    // A part is kept once: the first one stays.
    kept.keep(QStringLiteral("C1"), {QStringLiteral("other")}, 1);
    QCOMPARE(kept.part(QStringLiteral("C1")), QStringList{QStringLiteral("a")});
    QVERIFY(!kept.part(QStringLiteral("C2")));
    QCOMPARE(kept.part(QStringLiteral("C3")), QStringList{QStringLiteral("c")});
    QVERIFY(!kept.part(QStringLiteral("C4")));
    // Given as often as asked for: a library written again takes it again.
    QCOMPARE(kept.part(QStringLiteral("C1")), QStringList{QStringLiteral("a")});

    kept.clear();
    QVERIFY(!kept.part(QStringLiteral("C1")));
    // The budget is whole again.
    kept.keep(QStringLiteral("C2"), {QStringLiteral("b")}, 100);
    QCOMPARE(kept.part(QStringLiteral("C2")), QStringList{QStringLiteral("b")});
}

void TestKeptParts::keptFromSeveralThreads()
{
    // The checks keep parts from the pool's threads while the write's read-ahead asks.
    KeptParts<QStringList> kept(1000);
    QList<int> indexes(2000);
    std::iota(indexes.begin(), indexes.end(), 0);
    std::atomic<int> wrong{0};
    QtConcurrent::blockingMap(indexes, [&kept, &wrong](int i) {
        const QString id = QStringLiteral("C%1").arg(i);
        kept.keep(id, {id}, 1);
        if (const std::optional<QStringList> part = kept.part(id); part && *part != QStringList{id})
            ++wrong;
    });
    QCOMPARE(wrong.load(), 0);
    int found = 0;
    for (int i : std::as_const(indexes))
        found += kept.part(QStringLiteral("C%1").arg(i)) ? 1 : 0;
    QCOMPARE(found, 1000);
}

QTEST_GUILESS_MAIN(TestKeptParts)
#include "tst_KeptParts.moc"
