#include "export/core/RightAngle.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Corvane;

// An angle within rounding noise of a multiple of 90 degrees is that multiple; any other stays
// as it is.

class TestRightAngle : public QObject
{
    Q_OBJECT

private slots:
    void snap_data();
    void snap();
};

void TestRightAngle::snap_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("written");
    QTest::addColumn<bool>("rightAngle");

    // The hole rotations that a real answer's hole points give for slots along their pads.
    QTest::addRow("89.99948") << 89.99948 << 90.0 << true;
    QTest::addRow("90.00027") << 90.00027 << 90.0 << true;
    QTest::addRow("exact 90") << 90.0 << 90.0 << true;
    QTest::addRow("zero") << 0.0 << 0.0 << true;
    QTest::addRow("just below zero") << -0.004 << 0.0 << true;
    QTest::addRow("just below 180") << 179.996 << 180.0 << true;
    QTest::addRow("just above 270") << 270.003 << 270.0 << true;
    QTest::addRow("just below 360") << 359.9999 << 360.0 << true;
    QTest::addRow("below -90") << -90.002 << -90.0 << true;
    QTest::addRow("within the noise") << 90.0099 << 90.0 << true;
    // Beyond the noise: a real angle, kept to the last digit.
    QTest::addRow("past the noise") << 90.011 << 90.011 << false;
    QTest::addRow("36") << 36.0 << 36.0 << false;
    QTest::addRow("144.0004") << 144.0004 << 144.0004 << false;
    QTest::addRow("0.02") << 0.02 << 0.02 << false;
    QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN()
                         << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity()
                              << std::numeric_limits<double>::infinity() << false;
}

void TestRightAngle::snap()
{
    QFETCH(double, degrees);
    QFETCH(double, written);
    QFETCH(bool, rightAngle);
    const double snapped = snapToRightAngle(degrees);
    if (std::isnan(written))
        QVERIFY(std::isnan(snapped));
    else
        QCOMPARE(snapped, written);
    // Never "-0": a writer would print it as such.
    QVERIFY(!(snapped == 0.0 && std::signbit(snapped)));
    QCOMPARE(isRightAngleMultiple(degrees), rightAngle);
}

CORVANE_TEST_GUILESS_MAIN(TestRightAngle)
#include "tst_RightAngle.moc"
