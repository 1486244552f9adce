/*
 * Checks, row by row, which way a pad's slot runs, once as seen on the board and once in the pad's
 * own frame. slotAxes_data() supplies size, rotation and hole points with the expected answers;
 * slotAxes() fills one IrPad from them and asks its three slot methods. The two angles differ by
 * the pad's rotation and are taken modulo 180, since a slot looks the same from either end.
 */
#include "export/core/FootprintIr.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>

using namespace Corvane;

// Where a pad's slot lies: along the hole points of the answer (y down in the IR, so an axis
// at 36 degrees on those axes is at 144 counter-clockwise as seen), else along the pad's
// longer side.

class TestFootprintIr : public QObject
{
    Q_OBJECT

private slots:
    void slotAxes_data();
    void slotAxes();
};

void TestFootprintIr::slotAxes_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<QList<QPointF>>("holePoints");
    QTest::addColumn<double>("onBoard");
    QTest::addColumn<double>("inPad");
    QTest::addColumn<bool>("alongPadY");

    const QSizeF round(2.0, 2.0);
    const QSizeF tall(1.2, 2.5);
    const QSizeF wide(2.5, 1.2);
    const QList<QPointF> alongY{{5.0, 3.0}, {5.0, 1.0}};
    const QList<QPointF> alongX{{4.0, 2.0}, {6.0, 2.0}};
    const double c = std::cos(M_PI / 5); // 36 degrees
    const double s = std::sin(M_PI / 5);
    // Two opposite unit vectors: the axis passes through the origin and drops to the right at 36
    // degrees with y down, which with y up is 180 - 36 = 144.
    const QList<QPointF> at36{{-c, -s}, {c, s}};
    QTest::addRow("round, points along y") << round << 0.0 << alongY << 90.0 << 90.0 << true;
    QTest::addRow("round, points along x") << round << 0.0 << alongX << 0.0 << 0.0 << false;
    QTest::addRow("round, no points") << round << 0.0 << QList<QPointF>{} << 0.0 << 0.0 << false;
    QTest::addRow("wide, points along y") << wide << 0.0 << alongY << 90.0 << 90.0 << true;
    QTest::addRow("wide, no points") << wide << 0.0 << QList<QPointF>{} << 0.0 << 0.0 << false;
    QTest::addRow("tall, no points") << tall << 0.0 << QList<QPointF>{} << 90.0 << 90.0 << true;
    // The long side is at 90 in the pad; on the board 90 + 270 = 360 folds to 0.
    QTest::addRow("tall turned, no points")
        << tall << 270.0 << QList<QPointF>{} << 0.0 << 90.0 << true;
    QTest::addRow("tall turned, points along x") << tall << 90.0 << alongX << 0.0 << 90.0 << true;
    QTest::addRow("points reversed")
        << round << 0.0 << QList<QPointF>{{5.0, 1.0}, {5.0, 3.0}} << 90.0 << 90.0 << true;
    // 144 lies 36 degrees from the pad's x axis but 54 from its y axis, so this slot does not
    // count as along y.
    QTest::addRow("36 degrees down") << round << 0.0 << at36 << 144.0 << 144.0 << false;
    QTest::addRow("tall pad along it") << tall << 54.0 << at36 << 144.0 << 90.0 << true;
    // Equal points give no direction, so the longer side decides, as with an empty list.
    QTest::addRow("one point twice")
        << wide << 0.0 << QList<QPointF>{{1.0, 1.0}, {1.0, 1.0}} << 0.0 << 0.0 << false;
    QTest::addRow("negative rotation")
        << wide << -30.0 << QList<QPointF>{} << 150.0 << 0.0 << false;
}

void TestFootprintIr::slotAxes()
{
    QFETCH(QSizeF, size);
    QFETCH(double, rotation);
    QFETCH(QList<QPointF>, holePoints);
    QFETCH(double, onBoard);
    QFETCH(double, inPad);
    QFETCH(bool, alongPadY);
    IrPad pad;
    pad.kind = IrPadKind::ThroughHole;
    pad.size = size;
    pad.rotation = rotation;
    pad.holeDiameter = 1.0;
    pad.holeLength = 2.0;
    pad.holePoints = holePoints;
    QVERIFY2(std::abs(pad.slotAngle() - onBoard) < 1e-9,
             qPrintable(QString::number(pad.slotAngle())));
    QVERIFY2(std::abs(pad.slotAngleInPad() - inPad) < 1e-9,
             qPrintable(QString::number(pad.slotAngleInPad())));
    // The range is half-open: 180 has to come back as 0, or one axis would have two values.
    QVERIFY(pad.slotAngle() >= 0.0 && pad.slotAngle() < 180.0);
    QCOMPARE(pad.slotAlongPadY(), alongPadY);
}

CORVANE_TEST_GUILESS_MAIN(TestFootprintIr)
#include "tst_FootprintIr.moc"
