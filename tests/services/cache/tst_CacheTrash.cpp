#include "services/cache/CacheTrash.h"

#include "support/CacheTestSupport.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QUrl>

#include <memory>

#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Test;

CORVANE_TEST_SMALL_FILE_SYSTEMS()

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What the info file of the trash `trash` says of the entry stored as `name`: its Path, decoded,
// and its DeletionDate.
QPair<QString, QString> infoOf(const QString &trash, const QString &name)
{
    QPair<QString, QString> said;
    const QList<QByteArray> lines = readBytes(trash + "/info/" + name + ".trashinfo").split('\n');
    if (lines.value(0) != "[Trash Info]")
        return said;
    for (const QByteArray &line : lines) {
        if (line.startsWith("Path="))
            said.first = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5)));
        else if (line.startsWith("DeletionDate="))
            said.second = QString::fromLatin1(line.mid(13));
    }
    return said;
}

} // namespace

// The cache's trash: each entry in the trash of its file system, beside an info file that says
// where it was and when it went, under a name of its own whatever the trash holds already.
class TestCacheTrash : public QObject
{
    Q_OBJECT

private slots:
    void entryGoesUnderANameOfItsOwn_data();
    void entryGoesUnderANameOfItsOwn();
    void entryOfAnotherFileSystemGoesToItsTopTrash();
};

void TestCacheTrash::entryGoesUnderANameOfItsOwn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addRow("metadata") << "component.json" << false;
    QTest::addRow("a part's folder") << "C2040" << true;
    QTest::addRow("a name with a space and letters beyond ASCII") << "模型 ü.obj" << false;
}

// Every entry the trash holds already under the same name (as earlier trims left them, one
// "component.json-NNNN" after another) stays as it is; the entry goes under a new name, and its
// info file names where it was and when.
void TestCacheTrash::entryGoesUnderANameOfItsOwn()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    const QString trash = trashDir();
    QVERIFY(QDir(trash).removeRecursively());
    QVERIFY(QDir().mkpath(trash + "/files") && QDir().mkpath(trash + "/info"));
    for (int i = 0; i < 20; ++i) {
        const QString kept = i == 0 ? name : name + QStringLiteral("-%1").arg(i, 4, 10, QChar('0'));
        QVERIFY(writeBytes(trash + "/files/" + kept, "earlier"));
        QVERIFY(writeBytes(trash + "/info/" + kept + ".trashinfo",
                           "[Trash Info]\nPath=/earlier\nDeletionDate=2024-01-01T00:00:00\n"));
    }
    const QStringList filesBefore = entriesOf(trash + "/files");
    const QStringList infoBefore = entriesOf(trash + "/info");

    const QString part = makeSandbox("trash-name") + "/C2040";
    const QString path = folder ? part : part + "/" + name;
    QVERIFY(QDir().mkpath(part));
    if (folder)
        QVERIFY(writeBytes(part + "/cad_data.json", "cad"));
    else
        QVERIFY(writeBytes(path, "moved"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QString reason;
    QVERIFY2(CacheTrash::move(path, &reason), qPrintable(reason));
    QVERIFY(!QFileInfo::exists(path));

    QStringList added = entriesOf(trash + "/files");
    for (const QString &kept : filesBefore)
        QVERIFY(added.removeOne(kept));
    QCOMPARE(added.size(), 1);
    const QString stored = added.first();
    QVERIFY2(stored.contains(name) && !filesBefore.contains(stored), qPrintable(stored));
    QStringList infoAdded = entriesOf(trash + "/info");
    for (const QString &kept : infoBefore)
        QVERIFY(infoAdded.removeOne(kept));
    QCOMPARE(infoAdded, QStringList{stored + ".trashinfo"});
    for (const QString &kept : filesBefore)
        QCOMPARE(readBytes(trash + "/files/" + kept), QByteArray("earlier"));

    const QPair<QString, QString> info = infoOf(trash, stored);
    QCOMPARE(info.first, QFileInfo(path).absoluteFilePath());
    const QDateTime deleted = QDateTime::fromString(info.second, Qt::ISODate);
    QVERIFY2(deleted.isValid() && deleted >= before &&
                 deleted <= QDateTime::currentDateTime().addSecs(1),
             qPrintable(info.second));
    if (folder)
        QCOMPARE(readBytes(trash + "/files/" + stored + "/cad_data.json"), QByteArray("cad"));
    else
        QCOMPARE(readBytes(trash + "/files/" + stored), QByteArray("moved"));
    QVERIFY(isInTrash(QFileInfo(path).absoluteFilePath()));
}

// An entry on another file system than the home goes to the trash at the top of its own (a
// move into the home's would have to copy it, and fails across file systems), with its info
// file; the home's trash is not touched.
void TestCacheTrash::entryOfAnotherFileSystemGoesToItsTopTrash()
{
    CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS();
    SmallFileSystem other(1024);
    QVERIFY2(other.isMounted(), qPrintable(other.error()));
    const QString file = other.filePath("cache/C2040/component.json");
    QVERIFY(writeBytes(file, "moved"));
    const QStringList homeBefore = entriesOf(trashDir() + "/files");

    for (int round = 0; round < 2; ++round) {
        QString reason;
        QVERIFY2(CacheTrash::move(file, &reason), qPrintable(reason));
        QVERIFY(!QFileInfo::exists(file));
        if (round == 0)
            QVERIFY(writeBytes(file, "moved"));
    }
    const QString trash = other.filePath(QStringLiteral(".Trash-%1").arg(::getuid()));
    const QStringList stored = entriesOf(trash + "/files");
    QCOMPARE(stored.size(), 2);
    for (const QString &name : stored) {
        QCOMPARE(readBytes(trash + "/files/" + name), QByteArray("moved"));
        QCOMPARE(infoOf(trash, name).first, file);
    }
    QCOMPARE(entriesOf(trashDir() + "/files"), homeBefore);
}

CORVANE_TEST_GUILESS_MAIN(TestCacheTrash)
#include "tst_CacheTrash.moc"
