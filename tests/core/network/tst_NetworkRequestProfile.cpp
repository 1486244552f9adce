#include "core/network/NetworkRequestProfile.h"
#include "core/network/RetryPolicy.h"

#include "support/TestSupport.h"

#include <QtTest>

using namespace Corvane;

class TestNetworkRequestProfile : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void otherValuesTakeTheComponentInfoRow_data();
    void otherValuesTakeTheComponentInfoRow();
    void policyFromProfile_data();
    void policyFromProfile();
    void policyWithoutRetriesHasNoDelays();
    void shorthandsMatchTheirRows();
};

void TestNetworkRequestProfile::rows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("maxTimeoutMs");
    QTest::addColumn<int>("maxRetries");
    QTest::addColumn<double>("baseDelayMs");
    QTest::addColumn<double>("backoffMultiplier");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<int>("weakNetworkRetries");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("maxConcurrent");
    QTest::addColumn<qint64>("maxResponseBytes");

    QTest::addRow("ComponentInfo") << 0 << "ComponentInfo" << 15000 << 30000 << 3 << 1000.0 << 2.0
                                   << 0.2 << 5 << 10 << 10 << qint64(20971520);
    QTest::addRow("CadData") << 1 << "CadData" << 15000 << 45000 << 3 << 1000.0 << 2.0 << 0.2 << 5
                             << 10 << 10 << qint64(20971520);
    QTest::addRow("ProductSearch") << 2 << "ProductSearch" << 15000 << 30000 << 3 << 1000.0 << 2.0
                                   << 0.2 << 5 << 20 << 5 << qint64(20971520);
    QTest::addRow("PreviewImage") << 3 << "PreviewImage" << 20000 << 40000 << 2 << 2000.0 << 2.0
                                  << 0.3 << 3 << 50 << 5 << qint64(10485760);
    QTest::addRow("Datasheet") << 4 << "Datasheet" << 20000 << 120000 << 2 << 2000.0 << 2.0 << 0.3
                               << 3 << 60 << 3 << qint64(209715200);
    QTest::addRow("Model3DObj") << 5 << "Model3DObj" << 20000 << 120000 << 2 << 2000.0 << 2.0 << 0.3
                                << 3 << 40 << 3 << qint64(209715200);
    QTest::addRow("Model3DStep") << 6 << "Model3DStep" << 20000 << 120000 << 2 << 2000.0 << 2.0
                                 << 0.3 << 3 << 30 << 3 << qint64(209715200);
    QTest::addRow("UpdateCheck") << 7 << "UpdateCheck" << 10000 << 15000 << 2 << 1500.0 << 2.0
                                 << 0.2 << 3 << 80 << 2 << qint64(5242880);
    QTest::addRow("WorkerRequest") << 8 << "WorkerRequest" << 30000 << 45000 << 3 << 3000.0 << 1.7
                                   << 0.2 << 5 << 20 << 5 << qint64(52428800);
}

void TestNetworkRequestProfile::rows()
{
    QFETCH(int, type);
    const NetworkRequestProfile row =
        NetworkRequestProfile::forType(static_cast<ResourceType>(type));
    QCOMPARE(row.resourceType, type);
    QTEST(row.name, "name");
    QTEST(row.timeoutMs, "timeoutMs");
    QTEST(row.maxTimeoutMs, "maxTimeoutMs");
    QTEST(row.maxRetries, "maxRetries");
    QTEST(row.baseDelayMs, "baseDelayMs");
    QTEST(row.backoffMultiplier, "backoffMultiplier");
    QTEST(row.jitter, "jitter");
    QTEST(row.weakNetworkRetries, "weakNetworkRetries");
    QCOMPARE(row.weakNetworkTimeoutFactor, 2);
    QTEST(row.priority, "priority");
    QTEST(row.maxConcurrent, "maxConcurrent");
    QTEST(row.maxResponseBytes, "maxResponseBytes");
}

void TestNetworkRequestProfile::otherValuesTakeTheComponentInfoRow_data()
{
    QTest::addColumn<int>("type");
    QTest::addRow("Generic") << 9;
    QTest::addRow("zero") << 0;
    QTest::addRow("minus one") << -1;
    QTest::addRow("ten") << 10;
}

void TestNetworkRequestProfile::otherValuesTakeTheComponentInfoRow()
{
    QFETCH(int, type);
    const NetworkRequestProfile row =
        NetworkRequestProfile::forType(static_cast<ResourceType>(type));
    QCOMPARE(row.resourceType, 0);
    QCOMPARE(row.name, QStringLiteral("ComponentInfo"));
    QCOMPARE(row.priority, 10);
    QCOMPARE(row.maxConcurrent, 10);
    QCOMPARE(row.maxTimeoutMs, 30000);
}

void TestNetworkRequestProfile::policyFromProfile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("weak");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QList<int>>("delaysMs");
    QTest::addColumn<double>("jitter");

    using L = QList<int>;
    const L normal3{1000, 2000, 4000};
    const L weak5{1000, 2000, 4000, 8000, 16000};
    QTest::addRow("ComponentInfo") << 0 << false << 30000 << normal3 << 0.2;
    QTest::addRow("ComponentInfo weak") << 0 << true << 60000 << weak5 << 0.2;
    QTest::addRow("CadData") << 1 << false << 45000 << normal3 << 0.2;
    QTest::addRow("CadData weak") << 1 << true << 90000 << weak5 << 0.2;
    QTest::addRow("ProductSearch") << 2 << false << 30000 << normal3 << 0.2;
    QTest::addRow("ProductSearch weak") << 2 << true << 60000 << weak5 << 0.2;
    QTest::addRow("PreviewImage") << 3 << false << 40000 << L{2000, 4000} << 0.3;
    QTest::addRow("PreviewImage weak") << 3 << true << 80000 << L{2000, 4000, 8000} << 0.3;
    for (int type : {4, 5, 6}) {
        QTest::addRow("type %d", type) << type << false << 120000 << L{2000, 4000} << 0.3;
        // The larger time-out doubled, not the base one.
        QTest::addRow("type %d weak", type) << type << true << 240000 << L{2000, 4000, 8000} << 0.3;
    }
    QTest::addRow("UpdateCheck") << 7 << false << 15000 << L{1500, 3000} << 0.2;
    QTest::addRow("UpdateCheck weak") << 7 << true << 30000 << L{1500, 3000, 6000} << 0.2;
    // Truncated after every multiplication by 1.7.
    QTest::addRow("WorkerRequest") << 8 << false << 45000 << L{3000, 5100, 8670} << 0.2;
    QTest::addRow("WorkerRequest weak")
        << 8 << true << 90000 << L{3000, 5100, 8670, 14739, 25056} << 0.2;
}

void TestNetworkRequestProfile::policyFromProfile()
{
    QFETCH(int, type);
    QFETCH(bool, weak);
    QFETCH(QList<int>, delaysMs);

    const RetryPolicy policy = RetryPolicy::fromProfile(
        NetworkRequestProfile::forType(static_cast<ResourceType>(type)), weak);
    QTEST(policy.timeoutMs, "timeoutMs");
    QCOMPARE(policy.maxRetries, delaysMs.size());
    QCOMPARE(policy.delaysMs, delaysMs);
    QTEST(policy.jitter, "jitter");
    QCOMPARE(policy.retryableHttpStatus, (QList<int>{429, 500, 502, 503, 504}));
}

void TestNetworkRequestProfile::policyWithoutRetriesHasNoDelays()
{
    NetworkRequestProfile profile = NetworkRequestProfile::forType(ResourceType::CadData);
    profile.maxRetries = 0;
    const RetryPolicy policy = RetryPolicy::fromProfile(profile, false);
    QCOMPARE(policy.maxRetries, 0);
    QVERIFY(policy.delaysMs.isEmpty());
    QCOMPARE(policy.timeoutMs, 45000);
}

void TestNetworkRequestProfile::shorthandsMatchTheirRows()
{
    QCOMPARE(NetworkRequestProfile::cadData().name, QStringLiteral("CadData"));
    QCOMPARE(NetworkRequestProfile::cadData().maxTimeoutMs, 45000);
    QCOMPARE(NetworkRequestProfile::productSearch().name, QStringLiteral("ProductSearch"));
    QCOMPARE(NetworkRequestProfile::productSearch().maxConcurrent, 5);
}

CORVANE_TEST_GUILESS_MAIN(TestNetworkRequestProfile)
#include "tst_NetworkRequestProfile.moc"
