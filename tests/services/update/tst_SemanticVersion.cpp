/*
 * Checks how version texts are parsed, ordered and brought to one form, and how the update
 * decision follows from that. Each test is driven by a table: the slot ending in _data fills the
 * rows, and Qt Test then runs the slot of the same name once for each row. A text that is no
 * version gives an invalid object, an empty normalized text and never counts as newer.
 */
#include "services/update/SemanticVersion.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>

using namespace Corvane;

class TestSemanticVersion : public QObject
{
    Q_OBJECT

private slots:
    void precedence_data();
    void precedence();
    void normalize_data();
    void normalize();
    void newerThanRunning_data();
    void newerThanRunning();
};

// Each row holds two versions where the first must rank strictly below the second. The test checks
// the pair in both directions, so no mirrored rows are needed.
void TestSemanticVersion::precedence_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("higher");
    // The precedence list of Semantic Versioning, lowest first, one neighbouring pair a row.
    const QStringList chain{"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                            "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                            "1.0.0"};
    for (int i = 0; i + 1 < chain.size(); ++i)
        QTest::addRow("%s < %s", qPrintable(chain.at(i)), qPrintable(chain.at(i + 1)))
            << chain.at(i) << chain.at(i + 1);
    // As text, "1.10.0" would sort before "1.9.0", because '1' is below '9'.
    QTest::addRow("numbers, not text") << "1.9.0"
                                       << "1.10.0";
    QTest::addRow("patch") << "3.1.12"
                           << "3.1.13";
    QTest::addRow("pre-release below its release") << "3.1.13-rc.1"
                                                   << "3.1.13";
    QTest::addRow("numeric identifier below a word") << "1.0.0-2"
                                                     << "1.0.0-a";
    // Read as numbers, both identifiers would be 1 and the versions equal. Compared as text, '0'
    // is below '1', so they still have a fixed order.
    QTest::addRow("leading zeros by text") << "1.0.0-01"
                                           << "1.0.0-1";
    // Neither identifier fits a 64-bit integer, and plain text order would put the higher one
    // first. The comparison has to manage without both.
    QTest::addRow("beyond 64 bits") << "1.0.0-99999999999999999999"
                                    << "1.0.0-100000000000000000000";
    QTest::addRow("upper case sorts first") << "1.0.0-RC"
                                            << "1.0.0-rc";
}

// The results are compared with exactly -1, 0 and 1, so a comparison returning some other negative
// or positive number would fail.
void TestSemanticVersion::precedence()
{
    QFETCH(QString, lower);
    QFETCH(QString, higher);
    const SemanticVersion a = SemanticVersion::parse(lower);
    const SemanticVersion b = SemanticVersion::parse(higher);
    QVERIFY(a.valid);
    QVERIFY(b.valid);
    QCOMPARE(a.compare(b), -1);
    QCOMPARE(b.compare(a), 1);
    QCOMPARE(a.compare(a), 0);
}

// An empty second column means that the text must be refused.
void TestSemanticVersion::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::addRow("plain") << "3.1.13"
                           << "3.1.13";
    // Missing parts are filled with 0 and the prefix is dropped, so "v1.2" becomes "1.2.0".
    QTest::addRow("v prefix, short") << "v1.2"
                                     << "1.2.0";
    QTest::addRow("major only") << "v3"
                                << "3.0.0";
    QTest::addRow("pre-release and build kept") << "1.4.0-rc.1+build.7"
                                                << "1.4.0-rc.1+build.7";
    QTest::addRow("surrounding blanks") << "  v3.2.0 \n"
                                        << "3.2.0";
    QTest::addRow("capital V is no version") << "V3.2.0"
                                             << "";
    QTest::addRow("empty") << ""
                           << "";
    QTest::addRow("words") << "latest"
                           << "";
    QTest::addRow("four numbers") << "1.2.3.4"
                                  << "";
    QTest::addRow("empty identifier") << "1.2.3-rc..1"
                                      << "";
    QTest::addRow("empty build") << "1.2.3+"
                                 << "";
    // The major number is above 2147483647. The whole text is refused instead of the number
    // wrapping, whereas an overlong pre-release identifier is accepted.
    QTest::addRow("number beyond int") << "99999999999.0.0"
                                       << "";
}

void TestSemanticVersion::normalize()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(normalizeVersion(text), normalized);
    // Ties the two functions together: a text parses as valid exactly when its normalized form is
    // not empty.
    QCOMPARE(SemanticVersion::parse(text).valid, !normalized.isEmpty());
}

// The candidates are judged against 3.1.13 as the running version.
void TestSemanticVersion::newerThanRunning_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("newer");
    QTest::addRow("same version") << "3.1.13" << false;
    QTest::addRow("same with v") << "v3.1.13" << false;
    // Build metadata plays no part in the order, so this equals the running version and is not
    // newer.
    QTest::addRow("build metadata does not count") << "3.1.13+build.9" << false;
    QTest::addRow("beta of the next minor") << "3.2.0-beta.1" << true;
    QTest::addRow("rc of the running one") << "3.1.13-rc.1" << false;
    QTest::addRow("next patch") << "v3.1.14" << true;
    QTest::addRow("older") << "3.0.9" << false;
    QTest::addRow("capital V") << "V3.2.0" << false;
    QTest::addRow("no version") << "nightly" << false;
}

void TestSemanticVersion::newerThanRunning()
{
    QFETCH(QString, candidate);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(QStringLiteral("3.1.13"), candidate), newer);
    // When the running version can't be parsed, nothing counts as newer, not even 9.0.0.
    QVERIFY(!isNewerVersion(QStringLiteral("not a version"), QStringLiteral("9.0.0")));
}

CORVANE_TEST_GUILESS_MAIN(TestSemanticVersion)

#include "tst_SemanticVersion.moc"
