/*
 * Exercises ComponentData as a plain value: what a fresh one holds, when it counts as valid, how
 * its preview slots fill, what copies share, and whether it survives a trip between threads. Most
 * tests build a value on the spot and compare its fields. The last one moves a sender object to a
 * worker thread and lets a receiver on the test's thread store what arrives through queued
 * connections. Those connections depend on the meta-type system, whose names for the type are
 * checked just before.
 */
#include "model/ComponentData.h"
#include "support/TestSupport.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace Corvane;

// Emits a ComponentData from a worker thread; the receiver lives on the test's thread.
class ComponentSender : public QObject
{
    Q_OBJECT
signals:
    // The parameter types carry their namespace, the same spelling that metaTypeNames() looks up.
    void componentReady(const Corvane::ComponentData &data);
    void componentsReady(const QList<Corvane::ComponentData> &list);
};

// Stores what arrives so the test can compare it afterwards. The slots run in the test thread's
// event loop, so the fields need no lock.
class ComponentReceiver : public QObject
{
    Q_OBJECT
public:
    ComponentData received;
    QList<ComponentData> receivedList;
    // Stays null until takeComponent() runs, so a delivery that never came cannot pass for one on
    // the right thread.
    QThread *deliveredOn = nullptr;
public slots:
    void takeComponent(const Corvane::ComponentData &data)
    {
        received = data;
        deliveredOn = QThread::currentThread();
    }
    void takeComponents(const QList<Corvane::ComponentData> &list) { receivedList = list; }
};

class TestComponentData : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const ComponentData data;
        QCOMPARE(data.datasheetFormat, QStringLiteral("pdf"));
        QVERIFY(data.lcscId.isEmpty());
        QVERIFY(data.symbolData.isNull());
        QVERIFY(data.footprintData.isNull());
        QVERIFY(data.model3DData.isNull());
        // The list starts with no slots at all, not with empty ones.
        QVERIFY(data.previewImageData.isEmpty());
        QVERIFY(!data.isValid());
    }

    void isValid_data()
    {
        QTest::addColumn<QString>("lcscId");
        QTest::addColumn<bool>("symbol");
        QTest::addColumn<bool>("footprint");
        QTest::addColumn<bool>("valid");

        QTest::addRow("symbol only") << "C2040" << true << false << true;
        QTest::addRow("lower case, footprint only") << "c2040" << false << true << true;
        QTest::addRow("both records") << "C2040" << true << true << true;
        QTest::addRow("no records") << "C2040" << false << false << false;
        // From here on both records are present, so a refusal can come from the id alone.
        QTest::addRow("letter alone") << "C" << true << true << false;
        QTest::addRow("letter inside the digits") << "C12X4" << true << true << false;
        QTest::addRow("wrong letter") << "X2040" << true << true << false;
        QTest::addRow("empty") << "" << true << true << false;
        // 99999999999 is above 4294967295, the largest unsigned 32-bit number, so the id has to be
        // judged as text or in a wider type.
        QTest::addRow("beyond 32 bits") << "C99999999999" << true << true << true;
        // What a number conversion would let through, and what the part-number rule refuses.
        QTest::addRow("minus sign") << "C-5" << true << true << false;
        QTest::addRow("plus sign") << "C+12" << true << true << false;
        QTest::addRow("space") << "C 12" << true << true << false;
        QTest::addRow("lower case zero") << "c0" << true << true << false;
        QTest::addRow("under four digits") << "C123" << true << true << false;
        // Has the four digits that C2040 has, yet is refused because it reads as a package size.
        QTest::addRow("package code") << "C0603" << true << true << false;
        QTest::addRow("trailing line feed") << "C2040\n" << true << true << false;
    }

    void isValid()
    {
        QFETCH(QString, lcscId);
        QFETCH(bool, symbol);
        QFETCH(bool, footprint);
        QFETCH(bool, valid);
        ComponentData data;
        data.lcscId = lcscId;
        // A default-constructed record is enough: validity asks whether a record is there, not
        // what it contains.
        if (symbol)
            data.symbolData = QSharedPointer<SymbolData>::create();
        if (footprint)
            data.footprintData = QSharedPointer<FootprintData>::create();
        QCOMPARE(data.isValid(), valid);
    }

    void previewSlots()
    {
        const Test::DebugMessages debug; // checks the debug lines of the skipped slots
        ComponentData data;
        // Writing to index 2 of an empty list grows it to three slots, with empty arrays at 0 and
        // 1.
        data.addPreviewImageData(QByteArrayLiteral("third"), 2);
        QCOMPARE(data.previewImageData,
                 (QList<QByteArray>{QByteArray(), QByteArray(), QByteArrayLiteral("third")}));

        // The expected message must be announced before the call that prints it, and the test
        // fails if it never comes. Both texts are five bytes long, so the count in the message
        // fits either of them.
        QTest::ignoreMessage(QtDebugMsg, "  Skipping: index 2 already has data ( 5 bytes)");
        data.addPreviewImageData(QByteArrayLiteral("other"), 2);
        QCOMPARE(data.previewImageData.at(2), QByteArrayLiteral("third"));

        // Slot 0 exists but is empty, so it is filled in place and the list keeps its three slots.
        data.addPreviewImageData(QByteArrayLiteral("first"), 0);
        QCOMPARE(data.previewImageData.at(0), QByteArrayLiteral("first"));

        // Empty data is dropped both when appending (-1) and when aimed at the free slot 1, so the
        // size stays 3.
        QTest::ignoreMessage(QtDebugMsg, "  Skipping: data is empty");
        data.addPreviewImageData(QByteArray(), -1);
        QTest::ignoreMessage(QtDebugMsg, "  Skipping: data is empty");
        data.addPreviewImageData(QByteArray(), 1);
        QCOMPARE(data.previewImageData.size(), 3);
        QVERIFY(data.previewImageData.at(1).isEmpty());

        // Index -1 adds at the end even though slot 1 is still free: the new image lands at index
        // 3.
        QTest::ignoreMessage(QtDebugMsg, "  Appending data, new count: 4");
        data.addPreviewImageData(QByteArrayLiteral("appended"), -1);
        QCOMPARE(data.previewImageData.size(), 4);
        QCOMPARE(data.previewImageData.at(3), QByteArrayLiteral("appended"));
    }

    void copiesShareRecordsButNotModelReplacements()
    {
        ComponentData original;
        original.lcscId = QStringLiteral("C2040");
        original.symbolData = QSharedPointer<SymbolData>::create();
        auto model = QSharedPointer<Model3DData>::create();
        model->uuid = QStringLiteral("first");
        original.setModel3DData(model);

        ComponentData copy = original;
        auto other = QSharedPointer<Model3DData>::create();
        other->uuid = QStringLiteral("second");
        // Must swap the copy's pointer, not write into the shared record; otherwise the original's
        // uuid would turn into "second" as well.
        copy.setModel3DData(other);
        copy.name = QStringLiteral("changed");

        QCOMPARE(original.model3DData->uuid, QStringLiteral("first"));
        QCOMPARE(copy.model3DData->uuid, QStringLiteral("second"));
        // Compares addresses: copying a ComponentData copies the pointer, so both values refer to
        // one symbol record.
        QCOMPARE(copy.symbolData.data(), original.symbolData.data());
        QVERIFY(original.name.isEmpty());
    }

    void metaTypeNames()
    {
        // fromName() gives an invalid type for a name nobody registered. Qt Test runs the slots in
        // the order they are declared, so this lookup happens before the queued connections below
        // use the types.
        QVERIFY(QMetaType::fromName("Corvane::ComponentData").isValid());
        QCOMPARE(QMetaType::fromName("Corvane::ComponentData"),
                 QMetaType::fromType<ComponentData>());
        QVERIFY(QMetaType::fromName("QList<Corvane::ComponentData>").isValid());
    }

    void travelsThroughQueuedSignals()
    {
        QThread worker;
        ComponentSender sender;
        ComponentReceiver receiver;
        sender.moveToThread(&worker);
        connect(&sender, &ComponentSender::componentReady, &receiver,
                &ComponentReceiver::takeComponent, Qt::QueuedConnection);
        connect(&sender, &ComponentSender::componentsReady, &receiver,
                &ComponentReceiver::takeComponents, Qt::QueuedConnection);
        worker.start();

        ComponentData data;
        data.lcscId = QStringLiteral("C6186");
        data.footprintData = QSharedPointer<FootprintData>::create();
        data.footprintData->info.name = QStringLiteral("SOT-223");
        // Queued to the sender's thread, so the lambda and both emits run in the worker. It
        // captures its own copy of data, whose footprint record is still shared with the test's.
        QMetaObject::invokeMethod(
            &sender,
            [&sender, data] {
                emit sender.componentReady(data);
                emit sender.componentsReady({data, data});
            },
            Qt::QueuedConnection);

        // Runs the event loop while waiting, without which no queued slot would be called. Events
        // for one receiver arrive in the order they were posted, so once the list has its two
        // entries the single component is already there.
        QTRY_COMPARE(receiver.receivedList.size(), 2);
        QCOMPARE(receiver.received.lcscId, QStringLiteral("C6186"));
        QCOMPARE(receiver.received.footprintData->info.name, QStringLiteral("SOT-223"));
        QCOMPARE(receiver.deliveredOn, QThread::currentThread());
        // Destroying a QThread that is still running aborts the program, so the event loop is
        // ended and the thread joined first.
        worker.quit();
        worker.wait();
    }
};

CORVANE_TEST_GUILESS_MAIN(TestComponentData)
#include "tst_ComponentData.moc"
