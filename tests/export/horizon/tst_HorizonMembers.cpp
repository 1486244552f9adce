/*
 * Gathers members in HorizonMembers and checks that the object built from them equals one made by
 * inserting straight into a QJsonObject, repeated keys included.
 */
#include "export/horizon/HorizonMembers.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using namespace Corvane;

class TestHorizonMembers : public QObject
{
    Q_OBJECT

private slots:
    void sameObjectAsInsertingOneByOne();
    void laterValueOfAKeyWins();
};

// Members given in any order, keys repeated among them, make the very object (and document)
// that inserting them one by one into a QJsonObject makes.
void TestHorizonMembers::sameObjectAsInsertingOneByOne()
{
    QRandomGenerator random(20261213);
    HorizonMembers members;
    QJsonObject direct;
    for (int i = 0; i < 2000; ++i) {
        // 2000 draws from 1500 possible keys must repeat at least 500 times; the index stored in
        // the value shows which insertion won.
        const QString key = QString::number(random.bounded(1500), 16);
        const QJsonObject value{{QStringLiteral("n"), i}};
        members.insert(key, value);
        direct.insert(key, value);
    }
    // size() counts insertions, repeats included, so it can exceed the number of members in the
    // built object.
    QCOMPARE(members.size(), 2000);
    const QJsonObject built = members.toObject();
    QCOMPARE(built, direct);
    QCOMPARE(QJsonDocument(built).toJson(), QJsonDocument(direct).toJson());
}

void TestHorizonMembers::laterValueOfAKeyWins()
{
    HorizonMembers members;
    QVERIFY(members.isEmpty());
    QVERIFY(members.toObject().isEmpty());
    members.insert(QStringLiteral("b"), 1);
    members.insert(QStringLiteral("a"), 2);
    members.insert(QStringLiteral("b"), 3);
    const QJsonObject object = members.toObject();
    // QJsonObject lists its keys sorted, so a comes first although b was given first.
    QCOMPARE(object.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(object.value(QStringLiteral("b")).toInt(), 3);
}

CORVANE_TEST_GUILESS_MAIN(TestHorizonMembers)

#include "tst_HorizonMembers.moc"
