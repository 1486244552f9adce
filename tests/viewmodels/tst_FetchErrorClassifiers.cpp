/*
 * Feeds error texts to three classifiers and compares their answers with a table. In the table the
 * answers nest: a not-found text is also non-retryable, and a non-retryable one is also a CAD data
 * error. Several rows pin down that 403 or 404 counts as a status, not as digits inside an
 * address.
 */
#include "viewmodels/FetchErrorClassifiers.h"

#include "support/TestSupport.h"

#include <QtTest>

using namespace Corvane;

class TestFetchErrorClassifiers : public QObject
{
    Q_OBJECT

private slots:
    void readsTheTexts_data();
    void readsTheTexts();
};

void TestFetchErrorClassifiers::readsTheTexts_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("cadData");
    QTest::addColumn<bool>("nonRetryable");
    QTest::addColumn<bool>("notFound");
    QTest::addRow("service's not-found text") << "元器件不存在（404）" << true << true << true;
    QTest::addRow("English not-found text") << "Component not found (404)" << true << true << true;
    QTest::addRow("HTTP 404") << "HTTP 404: Not Found" << true << true << true;
    QTest::addRow("no result") << "no RESULT for part" << true << true << true;
    // The one row where non-retryable and not-found differ.
    QTest::addRow("marked") << "[NO_RETRY] Empty CAD data" << true << true << false;
    QTest::addRow("timeout") << "Timeout" << true << false << false;
    QTest::addRow("forbidden") << "HTTP 403: Access forbidden" << true << false << false;
    // As a regular expression, parse.*EasyEDA would match this text; the false shows a literal
    // comparison, and the next row contains the characters .* themselves.
    QTest::addRow("pattern text is literal") << "parse EasyEDA" << false << false << false;
    QTest::addRow("literal pattern") << "cannot parse.*EasyEDA" << true << false << false;
    // Case matters for this text, while "no RESULT" above is accepted in mixed case.
    QTest::addRow("case of CAD data") << "cad data broken" << false << false << false;
    QTest::addRow("parse failure")
        << "Failed to parse CAD response JSON" << false << false << false;
    QTest::addRow("HTTP 500") << "HTTP 500: Internal Server Error" << false << false << false;
    // The address of a failed request is no status: a port or part number with the same digits.
    QTest::addRow("server error on port 40435")
        << "HTTP 500: Error transferring https://127.0.0.4:40435/api/products/C8545/components - "
           "server replied: Internal Server Error"
        << false << false << false;
    // C4040 contains 404, just as port 40435 does above, but the status is 502, so all three
    // answers stay false.
    QTest::addRow("server error for part C4040")
        << "HTTP 502: Error transferring https://easyeda.com/api/products/C4040/components" << false
        << false << false;
    QTest::addRow("server error for part C403")
        << "HTTP 503: /api/products/C403/components" << false << false << false;
    // Here 404 is the status as well as part of the number, and the status decides.
    QTest::addRow("not found for part C4040")
        << "HTTP 404: Error transferring https://easyeda.com/api/products/C4040/components" << true
        << true << true;
    QTest::addRow("cancelled") << "Request cancelled" << true << false << false;
}

void TestFetchErrorClassifiers::readsTheTexts()
{
    QFETCH(QString, error);
    QFETCH(bool, cadData);
    QFETCH(bool, nonRetryable);
    QFETCH(bool, notFound);
    QCOMPARE(isCadDataFetchError(error), cadData);
    QCOMPARE(isNonRetryableFetchError(error), nonRetryable);
    QCOMPARE(isNotFoundFetchError(error), notFound);
}

CORVANE_TEST_GUILESS_MAIN(TestFetchErrorClassifiers)
#include "tst_FetchErrorClassifiers.moc"
