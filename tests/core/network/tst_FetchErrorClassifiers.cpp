/*
 * Compares four yes-or-no readings of an error text with a table: whether it is a CAD data error,
 * one that is not worth a retry, a not-found error or a network error. The four are judged
 * separately, so a text can fit several of them or none. Many rows are near misses, texts that
 * look like a match but must not count as one.
 */
#include "core/network/FetchErrorClassifiers.h"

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
    // The four flags in each row follow this order: CAD data, not retryable, not found, network.
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("cadData");
    QTest::addColumn<bool>("nonRetryable");
    QTest::addColumn<bool>("notFound");
    QTest::addColumn<bool>("network");
    QTest::addRow("service's not-found text")
        << "元器件不存在（404）" << true << true << true << false;
    QTest::addRow("English not-found text")
        << "Component not found (404)" << true << true << true << false;
    QTest::addRow("HTTP 404") << "HTTP 404: Not Found" << true << true << true << false;
    // Found in spite of the capitals in "RESULT", so letter case does not matter for this phrase.
    QTest::addRow("no result") << "no RESULT for part" << true << true << true << false;
    // The marker alone rules out a retry; the part does not count as not found.
    QTest::addRow("marked") << "[NO_RETRY] Empty CAD data" << true << true << false << false;
    QTest::addRow("timeout") << "Timeout" << true << false << false << true;
    QTest::addRow("forbidden") << "HTTP 403: Access forbidden" << true << false << false << false;
    // Read as a regular expression, "parse.*EasyEDA" would match this text. It is searched for as
    // plain characters, so only the next row, which contains the dot and the star, fits.
    QTest::addRow("pattern text is literal") << "parse EasyEDA" << false << false << false << false;
    QTest::addRow("literal pattern") << "cannot parse.*EasyEDA" << true << false << false << false;
    // Unlike "no result", the words "CAD data" must have their capitals.
    QTest::addRow("case of CAD data") << "cad data broken" << false << false << false << false;
    QTest::addRow("parse failure")
        << "Failed to parse CAD response JSON" << false << false << false << false;
    QTest::addRow("HTTP 500") << "HTTP 500: Internal Server Error" << false << false << false
                              << false;
    // The address of a failed request is no status: a port or part number with the same digits.
    QTest::addRow("server error on port 40435")
        << "HTTP 500: Error transferring https://127.0.0.4:40435/api/products/C8545/components - "
           "server replied: Internal Server Error"
        << false << false << false << false;
    // C4040 contains 404, but the status is 502, so the part is not reported as missing.
    QTest::addRow("server error for part C4040")
        << "HTTP 502: Error transferring https://easyeda.com/api/products/C4040/components" << false
        << false << false << false;
    // The same trap with 403: a real "HTTP 403" counts as a CAD data error, a part number with
    // those digits does not.
    QTest::addRow("server error for part C403")
        << "HTTP 503: /api/products/C403/components" << false << false << false << false;
    // The reverse case: the real status 404 is still recognised with the part number in the
    // address.
    QTest::addRow("not found for part C4040")
        << "HTTP 404: Error transferring https://easyeda.com/api/products/C4040/components" << true
        << true << true << false;
    // Failures to reach the service: the part may well exist, and a retry can help.
    QTest::addRow("host name not resolved")
        << "Host easyeda.com not found" << true << false << false << true;
    // "not found" here is about the host, not the part. Taking it for a missing part would rule
    // out a retry after a passing name lookup failure.
    QTest::addRow("host name not resolved, with the address")
        << "Error transferring https://easyeda.com/api/products/C165948/components - server "
           "replied: Host easyeda.com not found"
        << true << false << false << true;
    QTest::addRow("connection refused") << "Connection refused" << true << false << false << true;
    QTest::addRow("proxy refused") << "Proxy connection refused" << true << false << false << true;
    QTest::addRow("TLS") << "SSL handshake failed: The certificate has expired" << true << false
                         << false << true;
    QTest::addRow("network unreachable") << "Network unreachable" << true << false << false << true;
    // A cancelled request is a CAD data error but not a network one, as the service was not out of
    // reach.
    QTest::addRow("cancelled") << "Request cancelled" << true << false << false << false;
}

void TestFetchErrorClassifiers::readsTheTexts()
{
    QFETCH(QString, error);
    QFETCH(bool, cadData);
    QFETCH(bool, nonRetryable);
    QFETCH(bool, notFound);
    QFETCH(bool, network);
    // All four functions see the same text, so a row also fixes which readings must stay false.
    QCOMPARE(isCadDataFetchError(error), cadData);
    QCOMPARE(isNonRetryableFetchError(error), nonRetryable);
    QCOMPARE(isNotFoundFetchError(error), notFound);
    QCOMPARE(isNetworkFetchError(error), network);
}

CORVANE_TEST_GUILESS_MAIN(TestFetchErrorClassifiers)
#include "tst_FetchErrorClassifiers.moc"
